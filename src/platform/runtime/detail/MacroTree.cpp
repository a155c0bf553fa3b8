/*
 * Runs a compiled macro by walking a tree of nodes: a node evaluates its children through the
 * shared Frame and hands their values to an operator, a registered function, a method or a work
 * area. The node classes are private to this unit, so trees are built bottom-up through the Make
 * functions at the end, each child being owned by its parent. Assignments go through AssignNode to
 * the Update of a TargetNode, which finds the place, evaluates the right-hand side and stores the
 * combined value. Raising an error yields a value, the error handler's answer, and nodes return it
 * as their own result. The other state shared by nodes is the selected work area, which the alias
 * expressions switch for the duration of their body.
 */
#include "platform/runtime/detail/MacroTree.h"

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>
#include <system_error>

#include "platform/runtime/Error.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Limits.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Operators.h"
#include "platform/runtime/WorkAreaAccess.h"
#include "platform/runtime/detail/MacroBlock.h"

namespace rt::detail {

namespace {

// Arguments of up to this many values are passed from the C++ stack, without allocating.
constexpr size_t kInlineArgs = 6;

// Null entries stand for omitted arguments or elements and add no height, so an empty or all-null
// list gives 0 and its owner ends up with height 1.
int MaxHeight(const std::vector<NodePtr>& nodes) {
  int h = 0;
  for (const NodePtr& n : nodes)
    if (n) h = std::max(h, n->Height());
  return h;
}
// Node constructors call this in the base initializer, which runs before the members are
// initialized, so the child pointer is still intact when its height is read and is moved away only
// afterwards.
int HeightOf(const NodePtr& n) {
  return n ? n->Height() : 0;
}

// ---- Work areas ---------------------------------------------------------------------------------

Value NoVariable(const std::string& name) {
  return RaiseError(MakeError(EG_NOVAR, name));
}

// The alias is wrapped in a Value because Args only points at its values; arg has to stay alive
// until RaiseError returns.
Value NoAlias(std::string_view alias) {
  Value arg{std::string(alias)};
  return RaiseError(MakeError(EG_NOALIAS, alias, {}, Args(&arg, 1)));
}

// The area an alias names; 0 (after raising the error, whose answer is in failure) when none.
int AreaOfAlias(std::string_view alias, Value& failure) {
  WorkAreaAccess* wa = GetWorkAreaAccess();
  // Without work area support no alias can resolve, so this case takes the same error path as an
  // unknown alias.
  int area = wa ? wa->AreaOfAlias(alias) : 0;
  if (area <= 0) failure = NoAlias(alias);
  return area;
}

// The area a computed alias names: a number is the area itself, a text an alias.
int AreaOfValue(const Value& v, Value& failure) {
  if (v.IsNumber()) {
    int area = v.AsLong();
    // A number is not checked against the areas in use, only for being positive and for work area
    // support being present. EvalInArea relies on the latter, since it uses the access object
    // without a null test.
    if (area > 0 && GetWorkAreaAccess()) return area;
    failure = RaiseError(MakeError(EG_BADALIAS, "->", {}, Args(&v, 1)));
    return 0;
  }
  if (v.IsString()) {
    std::string_view s = v.AsString();
    size_t b = s.find_first_not_of(' ');
    size_t e = s.find_last_not_of(' ');
    // Blanks around the alias are dropped: " CUST " gives b = 1 and e = 4, hence substr(1, 4) =
    // "CUST". A text of blanks only has no first non-blank, and substr must not be called with
    // npos, so it becomes an empty alias.
    s = b == std::string_view::npos ? std::string_view{} : s.substr(b, e - b + 1);
    return AreaOfAlias(s, failure);
  }
  failure = RaiseArgError("->", Args(&v, 1));
  return 0;
}

// Reads a field of an area; answers the error handler's value when the area has no such field.
Value ReadField(int area, const std::string& name) {
  WorkAreaAccess* wa = GetWorkAreaAccess();
  // Position 0 covers a missing access object, no area and an unknown field alike, so the test
  // below also guarantees that wa is not null when the field is read.
  int pos = (wa && area > 0) ? wa->FieldPos(area, name) : 0;
  if (pos <= 0) return NoVariable(name);
  return wa->FieldGet(area, pos);
}

// Shared by the three field nodes. Area and position are fixed before the right-hand side runs, so
// an rhs that selects another area does not redirect the store. An unknown field ends the update
// before rhs is evaluated, so the side effects of rhs do not happen then.
Value UpdateField(Frame& f, int area, const std::string& name, AssignOp op, const Node* rhs,
                  bool answerOld) {
  WorkAreaAccess* wa = GetWorkAreaAccess();
  int pos = (wa && area > 0) ? wa->FieldPos(area, name) : 0;
  if (pos <= 0) return NoVariable(name);
  Value old;
  // A plain assignment that answers the new value never needs the old one, so the field read is
  // saved.
  if (op != AssignOp::Set || answerOld) old = wa->FieldGet(area, pos);
  Value r = rhs ? rhs->Eval(f) : Value();
  Value next = CombineForAssign(op, old, r);
  wa->FieldPut(area, pos, next);
  return answerOld ? old : next;
}

// Answers 0 without work area support, which ReadField and UpdateField turn into the no-variable
// error.
int SelectedArea() {
  WorkAreaAccess* wa = GetWorkAreaAccess();
  return wa ? wa->Selected() : 0;
}

// Selects an area for the guard's lifetime; the previous selection is back on every path out,
// errors and breaks included.
class SelectGuard {
 public:
  // Select answers the area selected before, so switching and remembering are one step. The access
  // object must not be null.
  SelectGuard(WorkAreaAccess* wa, int area) : wa_(wa), previous_(wa->Select(area)) {}
  ~SelectGuard() {
    // A destructor is noexcept by default, so an exception leaving it would end the program, even
    // when no other error is under way.
    try {
      wa_->Select(previous_);
    } catch (...) {
      // Restoring the old selection cannot fail in a way the caller could act on.
    }
  }
  SelectGuard(const SelectGuard&) = delete;
  SelectGuard& operator=(const SelectGuard&) = delete;

 private:
  WorkAreaAccess* wa_;
  int previous_;
};

// Calls fn and turns the failures of the C++ library inside it (allocation, bad arguments to
// containers and conversions, system calls) into a runtime error of the call, so a guarded
// evaluation recovers from them like from any other error. Other exceptions may be some caller's
// own control flow and pass through unchanged.
template <class Fn>
Value CallGuarded(std::string_view operation, Fn&& fn) {
  // The code for everything but exhausted memory: logic_error and system_error both report as an
  // argument error.
  int32_t genCode = EG_ARG;
  std::string what;
  try {
    // The handlers only record what went wrong. std::system_error is the one branch of
    // runtime_error caught here; another runtime_error passes through.
    return fn();
  } catch (const std::bad_alloc& e) {
    genCode = EG_MEM;
    what = e.what();
  } catch (const std::logic_error& e) {
    what = e.what();
  } catch (const std::system_error& e) {
    what = e.what();
  }
  // Raised after the try block has ended, so whatever the error handler throws is not caught and
  // converted a second time here. The message was copied into what because the exception object is
  // gone by now.
  return RaiseError(MakeError(genCode, operation, what));
}

// ---- Leaves -------------------------------------------------------------------------------------

class LiteralNode final : public Node {
 public:
  explicit LiteralNode(Value v) : Node(1), value_(std::move(v)) {}
  Value Eval(Frame&) const override { return value_; }
  const Value* Constant() const override { return &value_; }

 private:
  Value value_;
};

// Literals of the plain types are built directly, without a generic copy of a value.
class LongLiteralNode final : public Node {
 public:
  // The number is kept twice: n_ makes the result of Eval cheap to build, while value_ gives
  // Constant() something to point at that lives as long as the node.
  explicit LongLiteralNode(int32_t n) : Node(1), n_(n), value_(n) {}
  Value Eval(Frame&) const override { return Value(n_); }
  const Value* Constant() const override { return &value_; }

 private:
  int32_t n_;
  Value value_;
};

class FloatLiteralNode final : public Node {
 public:
  explicit FloatLiteralNode(Float x) : Node(1), x_(x), value_(x) {}
  Value Eval(Frame&) const override { return Value(x_); }
  const Value* Constant() const override { return &value_; }

 private:
  Float x_;
  Value value_;
};

class LogicalLiteralNode final : public Node {
 public:
  explicit LogicalLiteralNode(bool b) : Node(1), b_(b), value_(b) {}
  Value Eval(Frame&) const override { return Value(b_); }
  const Value* Constant() const override { return &value_; }

 private:
  bool b_;
  Value value_;
};

// A parameter of this block or of an enclosing one. The level was fixed when compiling: equal to
// the frame's own level it means the running block's slots, a lower one indexes the captured
// stores.
class LocalNode final : public TargetNode {
 public:
  LocalNode(int level, int index) : TargetNode(1), level_(level), index_(index) {}
  Value Eval(Frame& f) const override {
    // A block may run with fewer slots than it has parameters; reading one beyond slotCount
    // answers NIL. With slotCount = 1, the second parameter (index 1) fails the test and reads as
    // NIL.
    if (level_ == f.level) return index_ < f.slotCount ? f.slots[index_] : Value();
    // There is no check here: the store of that level must exist and hold a full set of slots,
    // which is why a block whose parameters are used by nested blocks has to be marked as
    // captured.
    return f.outers[level_]->slots[index_];
  }
  Value Update(Frame& f, AssignOp op, const Node* rhs, bool answerOld) const override {
    // Blocks that assign their parameters always own a full set of slots.
    Value& slot = level_ == f.level ? f.slots[index_] : f.outers[level_]->slots[index_];
    // The old value is copied before the right-hand side runs, so an assignment inside rhs does
    // not change the left operand. With a = 1, a += (a := 5) combines 1 and 5 and stores 6. The
    // slot reference is held meanwhile, so the slots must not be reallocated during a run.
    Value old = slot;
    Value r = rhs ? rhs->Eval(f) : Value();
    Value next = CombineForAssign(op, old, r);
    slot = next;
    return answerOld ? old : next;
  }

 private:
  int level_;
  int index_;
};

// The area is looked up on each evaluation, so the same block reads different tables depending on
// the selection at that moment.
class FieldNode final : public TargetNode {
 public:
  explicit FieldNode(std::string name) : TargetNode(1), name_(std::move(name)) {}
  Value Eval(Frame&) const override { return ReadField(SelectedArea(), name_); }
  Value Update(Frame& f, AssignOp op, const Node* rhs, bool answerOld) const override {
    return UpdateField(f, SelectedArea(), name_, op, rhs, answerOld);
  }

 private:
  std::string name_;
};

// Addresses the field by area number and leaves the selection alone, unlike AliasExprNode. The
// alias is resolved anew on each evaluation, so it may name a different area from one run to the
// next.
class AliasFieldNode final : public TargetNode {
 public:
  AliasFieldNode(std::string alias, std::string name)
      : TargetNode(1), alias_(std::move(alias)), name_(std::move(name)) {}
  Value Eval(Frame&) const override {
    Value failure;
    int area = AreaOfAlias(alias_, failure);
    return area ? ReadField(area, name_) : failure;
  }
  Value Update(Frame& f, AssignOp op, const Node* rhs, bool answerOld) const override {
    Value failure;
    int area = AreaOfAlias(alias_, failure);
    return area ? UpdateField(f, area, name_, op, rhs, answerOld) : failure;
  }

 private:
  std::string alias_;
  std::string name_;
};

class AreaFieldNode final : public TargetNode {
 public:
  AreaFieldNode(NodePtr area, std::string name)
      : TargetNode(HeightOf(area) + 1), area_(std::move(area)), name_(std::move(name)) {}
  Value Eval(Frame& f) const override {
    Value failure;
    int area = AreaOfValue(area_->Eval(f), failure);
    return area ? ReadField(area, name_) : failure;
  }
  Value Update(Frame& f, AssignOp op, const Node* rhs, bool answerOld) const override {
    Value failure;
    // The area expression runs once and before the right-hand side, so a side effect in it happens
    // a single time even for a compound assignment.
    int area = AreaOfValue(area_->Eval(f), failure);
    return area ? UpdateField(f, area, name_, op, rhs, answerOld) : failure;
  }

 private:
  NodePtr area_;
  std::string name_;
};

// ---- Area switches ------------------------------------------------------------------------------

Value EvalInArea(Frame& f, int area, const Node& body) {
  // Callers come here only with an area that AreaOfAlias or AreaOfValue has resolved, and neither
  // resolves one without an access object, so the guard gets a valid pointer.
  SelectGuard guard(GetWorkAreaAccess(), area);
  return body.Eval(f);
}

class AliasExprNode final : public Node {
 public:
  AliasExprNode(std::string alias, NodePtr body)
      : Node(HeightOf(body) + 1), alias_(std::move(alias)), body_(std::move(body)) {}
  Value Eval(Frame& f) const override {
    Value failure;
    int area = AreaOfAlias(alias_, failure);
    return area ? EvalInArea(f, area, *body_) : failure;
  }

 private:
  std::string alias_;
  NodePtr body_;
};

// The area expression still runs under the old selection; only the body sees the new one. Nested
// switches unwind in reverse order, since each guard restores what it found.
class AreaExprNode final : public Node {
 public:
  AreaExprNode(NodePtr area, NodePtr body)
      : Node(std::max(HeightOf(area), HeightOf(body)) + 1),
        area_(std::move(area)),
        body_(std::move(body)) {}
  Value Eval(Frame& f) const override {
    Value failure;
    int area = AreaOfValue(area_->Eval(f), failure);
    return area ? EvalInArea(f, area, *body_) : failure;
  }

 private:
  NodePtr area_;
  NodePtr body_;
};

// ---- Operators ----------------------------------------------------------------------------------

using UnaryFn = Value (*)(const Value&);
using BinaryFn = Value (*)(const Value&, const Value&);

// The operator is a template argument, so each operator has its own node class and Eval calls it
// directly, with no stored function pointer or switch at run time.
template <UnaryFn Fn>
class UnaryNode final : public Node {
 public:
  explicit UnaryNode(NodePtr x) : Node(HeightOf(x) + 1), x_(std::move(x)) {}
  Value Eval(Frame& f) const override { return Fn(x_->Eval(f)); }

 private:
  NodePtr x_;
};

// Leaves a number unchanged but still rejects other types, so the sign cannot simply be dropped
// when compiling.
Value UnaryPlus(const Value& v) {
  if (v.IsNumber()) return v;
  return RaiseArgError("+", Args(&v, 1));
}

template <BinaryFn Fn>
class BinaryNode final : public Node {
 public:
  BinaryNode(NodePtr a, NodePtr b)
      : Node(std::max(HeightOf(a), HeightOf(b)) + 1), a_(std::move(a)), b_(std::move(b)) {}
  Value Eval(Frame& f) const override {
    // The left operand gets its own statement because C++ does not fix the order in which the
    // arguments of one call are evaluated, and operands with side effects must run left to right.
    Value a = a_->Eval(f);
    return Fn(a, b_->Eval(f));
  }

 private:
  NodePtr a_;
  NodePtr b_;
};

// Looks at the finished result, so one step may briefly build a text above the limit before it is
// refused. Values other than texts pass through. From one character, 30 doublings would ask for
// 2^30 characters; here the chain stops at the first result over MaxStringLength().
Value CheckLength(Value v, std::string_view operation, const Value& a, const Value& b) {
  // + and - build texts no longer than the library's functions do. Doubling a text in every step
  // of one expression would otherwise need memory exponential in the length of the expression.
  if (v.IsString() && v.AsString().size() > MaxStringLength()) {
    Value both[2] = {a, b};
    return RaiseError(MakeError(EG_STROVERFLOW, operation, {}, Args(both, 2)));
  }
  return v;
}
Value PlusChecked(const Value& a, const Value& b) {
  return CheckLength(Plus(a, b), "+", a, b);
}
Value MinusChecked(const Value& a, const Value& b) {
  return CheckLength(Minus(a, b), "-", a, b);
}

// Wraps the answer of ExactEqual in a Value so that it fits the signature BinaryNode expects.
Value ExactEqualValue(const Value& a, const Value& b) {
  return Value(ExactEqual(a, b));
}

// A logical operand of .AND., .OR. or IIF; anything else raises an argument error, and a logical
// answer of the error handler takes the operand's place. Answers false when there is no logical
// to go on with; result then holds the handler's answer.
bool LogicalOperand(std::string_view operation, Value v, bool& out, Value& result) {
  // The handler's answer replaces the operand, and the second test decides whether it can be used:
  // a logical lets the expression go on, anything else becomes the result of the whole node.
  if (!v.IsLogical()) v = RaiseArgError(operation, Args(&v, 1));
  if (!v.IsLogical()) {
    result = std::move(v);
    return false;
  }
  out = v.AsLogical();
  return true;
}

// The right side runs only when the left is true, so .F. .AND. 5 answers false without an error,
// while .T. .AND. 5 raises one for the 5.
class AndNode final : public Node {
 public:
  AndNode(NodePtr a, NodePtr b)
      : Node(std::max(HeightOf(a), HeightOf(b)) + 1), a_(std::move(a)), b_(std::move(b)) {}
  Value Eval(Frame& f) const override {
    bool l = false;
    Value result;
    if (!LogicalOperand(".AND.", a_->Eval(f), l, result)) return result;
    if (!l) return Value(false);
    if (!LogicalOperand(".AND.", b_->Eval(f), l, result)) return result;
    return Value(l);
  }

 private:
  NodePtr a_;
  NodePtr b_;
};

class OrNode final : public Node {
 public:
  OrNode(NodePtr a, NodePtr b)
      : Node(std::max(HeightOf(a), HeightOf(b)) + 1), a_(std::move(a)), b_(std::move(b)) {}
  Value Eval(Frame& f) const override {
    bool l = false;
    Value result;
    if (!LogicalOperand(".OR.", a_->Eval(f), l, result)) return result;
    // A true left side settles the answer, so the right side is neither evaluated nor checked for
    // its type.
    if (l) return Value(true);
    if (!LogicalOperand(".OR.", b_->Eval(f), l, result)) return result;
    return Value(l);
  }

 private:
  NodePtr a_;
  NodePtr b_;
};

class IIfNode final : public Node {
 public:
  IIfNode(NodePtr c, NodePtr t, NodePtr e)
      : Node(std::max({HeightOf(c), HeightOf(t), HeightOf(e)}) + 1),
        c_(std::move(c)),
        t_(std::move(t)),
        e_(std::move(e)) {}
  Value Eval(Frame& f) const override {
    bool l = false;
    Value result;
    if (!LogicalOperand("IIF", c_->Eval(f), l, result)) return result;
    // Only the chosen branch is evaluated, so the side effects and errors of the other one do not
    // occur.
    const NodePtr& branch = l ? t_ : e_;
    return branch ? branch->Eval(f) : Value();
  }

 private:
  NodePtr c_;
  NodePtr t_;
  NodePtr e_;  // null: IIF(c, x) answers NIL when c is false
};

// ---- Calls --------------------------------------------------------------------------------------

// Values built in place in raw storage; destroys the ones built so far on every path out.
class InlineValues {
 public:
  explicit InlineValues(Value* storage) : items_(storage) {}
  // Destroys in reverse order of building, as C++ does for local objects.
  ~InlineValues() {
    while (count_ > 0) items_[--count_].~Value();
  }
  InlineValues(const InlineValues&) = delete;
  InlineValues& operator=(const InlineValues&) = delete;
  void Emplace(Frame& f, const Node* node) {
    if (node)
      new (&items_[count_]) Value(node->Eval(f));
    else
      new (&items_[count_]) Value();
    // Counted only once the value is complete. If Eval throws, the slot was never built and the
    // destructor leaves it alone.
    ++count_;
  }
  // The view points into the storage, so it is valid only while this object lives; the called
  // function must not keep it.
  Args View() const { return Args(items_, count_); }

 private:
  Value* items_;
  size_t count_ = 0;
};

// Evaluates argument nodes (a null node is an omitted argument: NIL) and calls fn with them.
template <class Fn>
Value WithArgs(Frame& f, const std::vector<NodePtr>& nodes, Fn&& fn) {
  const size_t n = nodes.size();
  // Six arguments still use the stack; the seventh makes the call take the vector path below.
  if (n <= kInlineArgs) {
    // Raw storage: only the arguments there are get built, each straight from its node.
    alignas(Value) unsigned char storage[kInlineArgs * sizeof(Value)];
    InlineValues argv(reinterpret_cast<Value*>(storage));
    for (size_t i = 0; i < n; ++i) argv.Emplace(f, nodes[i].get());
    return fn(argv.View());
  }
  std::vector<Value> argv;
  argv.reserve(n);
  for (size_t i = 0; i < n; ++i) argv.push_back(nodes[i] ? nodes[i]->Eval(f) : Value());
  return fn(Args(argv.data(), n));
}

// The general call. Arguments are evaluated in order, left to right, on every run.
class CallNode final : public Node {
 public:
  CallNode(NativeFunction fn, std::string name, std::vector<NodePtr> args)
      : Node(MaxHeight(args) + 1), fn_(fn), name_(std::move(name)), args_(std::move(args)) {}
  Value Eval(Frame& f) const override {
    return WithArgs(f, args_, [this](Args args) -> Value {
      // Only the function itself is guarded. A library failure while evaluating an argument is
      // therefore not reported under this function's name.
      return CallGuarded(name_, [&] { return fn_(args); });
    });
  }

 private:
  NativeFunction fn_;
  std::string name_;
  std::vector<NodePtr> args_;
};

// A call whose arguments are all literals (kwFieldGet(1,4), the references the report compiler
// writes): the arguments are built once, when compiling, and passed as they are on every call.
class ConstArgsCallNode final : public Node {
 public:
  ConstArgsCallNode(NativeFunction fn, std::string name, std::vector<Value> args, int height)
      : Node(height), fn_(fn), name_(std::move(name)), args_(std::move(args)) {}
  Value Eval(Frame&) const override {
    return CallGuarded(name_, [&] { return fn_(Args(args_.data(), args_.size())); });
  }
  // Exposes the call so that a caller can make it without going through Eval. The arguments point
  // into this node and stay valid only as long as the tree does.
  bool ConstantCall(NativeFunction* fn, Args* args) const override {
    *fn = fn_;
    *args = Args(args_.data(), args_.size());
    return true;
  }

 private:
  NativeFunction fn_;
  std::string name_;
  std::vector<Value> args_;
};

class SendNode final : public Node {
 public:
  SendNode(NodePtr receiver, Symbol message, std::vector<NodePtr> args)
      : Node(std::max(HeightOf(receiver), MaxHeight(args)) + 1),
        receiver_(std::move(receiver)),
        message_(message),
        args_(std::move(args)) {}
  Value Eval(Frame& f) const override {
    // The receiver is evaluated before the arguments and held in a local, so an argument that
    // reassigns the variable it came from does not change which value gets the message.
    Value receiver = receiver_->Eval(f);
    return WithArgs(f, args_, [&](Args args) -> Value {
      return CallGuarded(message_.Name(), [&] { return Send(receiver, message_, args); });
    });
  }

 private:
  NodePtr receiver_;
  Symbol message_;
  std::vector<NodePtr> args_;
};

// An instance variable of whatever the receiver expression answers. Update evaluates that
// expression once and uses the same value for reading and storing, so a receiver with side effects
// is not run twice.
class IVarNode final : public TargetNode {
 public:
  IVarNode(NodePtr receiver, Symbol name)
      : TargetNode(HeightOf(receiver) + 1), receiver_(std::move(receiver)), name_(name) {}
  Value Eval(Frame& f) const override { return IVarGet(receiver_->Eval(f), name_); }
  Value Update(Frame& f, AssignOp op, const Node* rhs, bool answerOld) const override {
    Value receiver = receiver_->Eval(f);
    Value old;
    if (op != AssignOp::Set || answerOld) old = IVarGet(receiver, name_);
    Value r = rhs ? rhs->Eval(f) : Value();
    Value next = CombineForAssign(op, old, r);
    IVarPut(receiver, name_, next);
    return answerOld ? old : next;
  }

 private:
  NodePtr receiver_;
  Symbol name_;
};

// ---- Arrays -------------------------------------------------------------------------------------

// Checks an array access; answers false (with the error handler's answer in failure) when the
// subscripted value is no array, the index no number, or the index outside 1..Len().
bool CheckIndex(const Value& array, const Value& index, size_t& index1, Value& failure) {
  Value both[2] = {array, index};
  // The order of the tests matters: AsArray() is reached only for an array, and a null array is
  // refused before its length is asked for.
  if (!array.IsArray() || array.AsArray().IsNull() || !index.IsNumber()) {
    failure = RaiseArgError("array access", Args(both, 2));
    return false;
  }
  double d = index.AsDouble();
  size_t len = array.AsArray().Len();
  // Written as a negated comparison so that NaN fails too. With 3 elements, 0.9 and 4 are refused,
  // while 3.9 passes and is cut to 3 below.
  if (!(d >= 1) || d >= static_cast<double>(len) + 1) {
    failure = RaiseBoundError("array access", Args(both, 2));
    return false;
  }
  index1 = static_cast<size_t>(d);
  return true;
}

class IndexNode final : public TargetNode {
 public:
  IndexNode(NodePtr array, NodePtr index)
      : TargetNode(std::max(HeightOf(array), HeightOf(index)) + 1),
        array_(std::move(array)),
        index_(std::move(index)) {}
  Value Eval(Frame& f) const override {
    Value array = array_->Eval(f);
    Value index = index_->Eval(f);
    size_t i = 0;
    Value failure;
    if (!CheckIndex(array, index, i, failure)) return failure;
    return array.AsArray().At(i);
  }
  // Array and index expressions run once, before the right-hand side; a bad index returns early,
  // so rhs is then not evaluated at all.
  Value Update(Frame& f, AssignOp op, const Node* rhs, bool answerOld) const override {
    Value array = array_->Eval(f);
    Value index = index_->Eval(f);
    size_t i = 0;
    Value failure;
    if (!CheckIndex(array, index, i, failure)) return failure;
    Value old = array.AsArray().At(i);
    Value r = rhs ? rhs->Eval(f) : Value();
    Value next = CombineForAssign(op, old, r);
    // The right-hand side may have resized the array: look the element up again.
    if (!CheckIndex(array, index, i, failure)) return failure;
    // Uses the index from the second check. If rhs shrank a 3-element array to 2, storing to
    // element 3 ends in the bound error above instead of writing past the end.
    array.AsArray().At(i) = next;
    return answerOld ? old : next;
  }

 private:
  NodePtr array_;
  NodePtr index_;
};

class ArrayLiteralNode final : public Node {
 public:
  explicit ArrayLiteralNode(std::vector<NodePtr> items)
      : Node(MaxHeight(items) + 1), items_(std::move(items)) {}
  Value Eval(Frame& f) const override {
    // No script code can reach the new array while its elements are evaluated, so the reference to
    // its storage stays valid throughout the loop.
    Array a = Array::New(items_.size());
    auto& storage = a.Items();
    uint64_t bytes = items_.size() * sizeof(Value);
    for (size_t i = 0; i < items_.size(); ++i) {
      // An omitted element keeps the value Array::New gave it; its room is already part of bytes.
      if (!items_[i]) continue;
      storage[i] = items_[i]->Eval(f);
      // Elements are copies: {x, x, x} holds three of a long text.
      if (storage[i].IsString()) bytes += storage[i].AsString().size();
    }
    // Charges the slots plus the characters of text elements: three texts of 1000 characters count
    // 3 * sizeof(Value) + 3000. The contents of nested arrays are not added here, since an inner
    // literal charges for itself.
    ChargeEvalMemory(bytes, "{}");
    return Value(std::move(a));
  }

 private:
  std::vector<NodePtr> items_;
};

class BlockLiteralNode final : public Node {
 public:
  // Height 1, whatever the block contains, because evaluating the literal only creates the block
  // and does not recurse into its body.
  explicit BlockLiteralNode(const BlockDef* def) : Node(1), def_(def) {}
  Value Eval(Frame& f) const override {
    // Builds the environment of the new block, one entry per enclosing level. For a block of level
    // 2 created in a frame of level 1, outers[0] is shared from the frame and outers[1] is the
    // frame's own store.
    std::vector<EnvRef> outers(static_cast<size_t>(def_->level));
    for (int i = 0; i < f.level && i < def_->level; ++i) outers[i] = f.outers[i];
    // own is set only when the running block's parameters are captured; otherwise the entry stays
    // null, which is fine because no nested block refers to that level.
    if (f.level < def_->level && f.own) outers[f.level] = *f.own;
    // The block receives the program along with def_, since the definition and its text belong to
    // the program and the raw pointers need it alive. The environment stores are shared, not
    // copied, so blocks made in the same run see each other's assignments.
    return Value(
        BlockRef(std::make_shared<MacroBlock>(*f.program, def_, std::move(outers), &def_->text)));
  }

 private:
  const BlockDef* def_;
};

class SequenceNode final : public Node {
 public:
  explicit SequenceNode(std::vector<NodePtr> items)
      : Node(MaxHeight(items) + 1), items_(std::move(items)) {}
  Value Eval(Frame& f) const override {
    Value last;
    // Items are not tested for null, so unlike argument lists a sequence must not contain omitted
    // entries. An empty sequence answers NIL.
    for (const NodePtr& n : items_) last = n->Eval(f);
    return last;
  }

 private:
  std::vector<NodePtr> items_;
};

// Covers plain and compound assignment as well as increment and decrement. Inc on a place holding
// 5 stores 6 and answers 5 when answerOld is set, otherwise 6. A missing right-hand side reaches
// Update as null.
class AssignNode final : public Node {
 public:
  AssignNode(std::unique_ptr<TargetNode> target, AssignOp op, NodePtr rhs, bool answerOld)
      : Node(std::max(HeightOf(rhs), target->Height()) + 1),
        target_(std::move(target)),
        op_(op),
        rhs_(std::move(rhs)),
        answerOld_(answerOld) {}
  Value Eval(Frame& f) const override { return target_->Update(f, op_, rhs_.get(), answerOld_); }

 private:
  std::unique_ptr<TargetNode> target_;
  AssignOp op_;
  NodePtr rhs_;
  bool answerOld_;
};

}  // namespace

// Add and Sub use the length-checked forms, so s += s is held to the same limit as s + s. Inc and
// Dec ignore rhs.
Value CombineForAssign(AssignOp op, const Value& old, const Value& rhs) {
  switch (op) {
    case AssignOp::Set:
      return rhs;
    case AssignOp::Add:
      return PlusChecked(old, rhs);
    case AssignOp::Sub:
      return MinusChecked(old, rhs);
    case AssignOp::Mul:
      return Times(old, rhs);
    case AssignOp::Div:
      return Divide(old, rhs);
    case AssignOp::Inc:
      return Increment(old);
    case AssignOp::Dec:
      return Decrement(old);
  }
  return rhs;
}

// Each node made here answers Constant(), which is how MakeCall recognises literal arguments.
// Types without a node of their own, such as texts, fall back to LiteralNode, which copies its
// value on every evaluation.
NodePtr MakeLiteral(Value v) {
  switch (v.type()) {
    case Type::Long:
      return std::make_unique<LongLiteralNode>(v.AsLong());
    case Type::Float:
      return std::make_unique<FloatLiteralNode>(*v.FloatPtr());
    case Type::Logical:
      return std::make_unique<LogicalLiteralNode>(v.AsLogical());
    default:
      return std::make_unique<LiteralNode>(std::move(v));
  }
}
NodePtr MakeLocal(int level, int index) {
  return std::make_unique<LocalNode>(level, index);
}
NodePtr MakeField(std::string name) {
  return std::make_unique<FieldNode>(std::move(name));
}
NodePtr MakeAliasField(std::string alias, std::string name) {
  return std::make_unique<AliasFieldNode>(std::move(alias), std::move(name));
}
NodePtr MakeAreaField(NodePtr area, std::string name) {
  return std::make_unique<AreaFieldNode>(std::move(area), std::move(name));
}
NodePtr MakeAliasExpr(std::string alias, NodePtr body) {
  return std::make_unique<AliasExprNode>(std::move(alias), std::move(body));
}
NodePtr MakeAreaExpr(NodePtr area, NodePtr body) {
  return std::make_unique<AreaExprNode>(std::move(area), std::move(body));
}
NodePtr MakeNegate(NodePtr x) {
  return std::make_unique<UnaryNode<&Negate>>(std::move(x));
}
NodePtr MakeUnaryPlus(NodePtr x) {
  return std::make_unique<UnaryNode<&UnaryPlus>>(std::move(x));
}
NodePtr MakeNot(NodePtr x) {
  return std::make_unique<UnaryNode<&rt::Not>>(std::move(x));
}

// The one place where an operator code is chosen; afterwards the choice is part of the node's
// type. A new BinOp needs a case here, otherwise the function answers null.
NodePtr MakeBinary(BinOp op, NodePtr a, NodePtr b) {
  switch (op) {
    case BinOp::Add:
      return std::make_unique<BinaryNode<&PlusChecked>>(std::move(a), std::move(b));
    case BinOp::Sub:
      return std::make_unique<BinaryNode<&MinusChecked>>(std::move(a), std::move(b));
    case BinOp::Mul:
      return std::make_unique<BinaryNode<&Times>>(std::move(a), std::move(b));
    case BinOp::Div:
      return std::make_unique<BinaryNode<&Divide>>(std::move(a), std::move(b));
    case BinOp::Mod:
      return std::make_unique<BinaryNode<&Modulo>>(std::move(a), std::move(b));
    case BinOp::Pow:
      return std::make_unique<BinaryNode<&rt::Power>>(std::move(a), std::move(b));
    case BinOp::Equal:
      return std::make_unique<BinaryNode<&Equal>>(std::move(a), std::move(b));
    case BinOp::ExactEqual:
      return std::make_unique<BinaryNode<&ExactEqualValue>>(std::move(a), std::move(b));
    case BinOp::NotEqual:
      return std::make_unique<BinaryNode<&NotEqual>>(std::move(a), std::move(b));
    case BinOp::Less:
      return std::make_unique<BinaryNode<&Less>>(std::move(a), std::move(b));
    case BinOp::LessEq:
      return std::make_unique<BinaryNode<&LessEq>>(std::move(a), std::move(b));
    case BinOp::Greater:
      return std::make_unique<BinaryNode<&Greater>>(std::move(a), std::move(b));
    case BinOp::GreaterEq:
      return std::make_unique<BinaryNode<&GreaterEq>>(std::move(a), std::move(b));
    case BinOp::Contains:
      return std::make_unique<BinaryNode<&Contains>>(std::move(a), std::move(b));
  }
  return nullptr;
}

NodePtr MakeAnd(NodePtr a, NodePtr b) {
  return std::make_unique<AndNode>(std::move(a), std::move(b));
}
NodePtr MakeOr(NodePtr a, NodePtr b) {
  return std::make_unique<OrNode>(std::move(a), std::move(b));
}
NodePtr MakeIIf(NodePtr cond, NodePtr then, NodePtr otherwise) {
  return std::make_unique<IIfNode>(std::move(cond), std::move(then), std::move(otherwise));
}
NodePtr MakeCall(NativeFunction fn, std::string name, std::vector<NodePtr> args) {
  // One omitted or computed argument is enough to need the general node. A call without arguments
  // also gets a CallNode, so ConstantCall answers false for it.
  if (!args.empty() &&
      std::all_of(args.begin(), args.end(), [](const NodePtr& n) { return n && n->Constant(); })) {
    std::vector<Value> values;
    values.reserve(args.size());
    // The values are copied because the literal nodes die with args when this function returns.
    for (const NodePtr& n : args) values.push_back(*n->Constant());
    // Keeps the height the general node would have had, 2 for literal arguments, so the choice of
    // node does not affect the limit on tree height.
    return std::make_unique<ConstArgsCallNode>(fn, std::move(name), std::move(values),
                                               MaxHeight(args) + 1);
  }
  return std::make_unique<CallNode>(fn, std::move(name), std::move(args));
}
NodePtr MakeSend(NodePtr receiver, Symbol message, std::vector<NodePtr> args) {
  return std::make_unique<SendNode>(std::move(receiver), message, std::move(args));
}
NodePtr MakeIVar(NodePtr receiver, Symbol name) {
  return std::make_unique<IVarNode>(std::move(receiver), name);
}
NodePtr MakeIndex(NodePtr array, NodePtr index) {
  return std::make_unique<IndexNode>(std::move(array), std::move(index));
}
NodePtr MakeArrayLiteral(std::vector<NodePtr> items) {
  return std::make_unique<ArrayLiteralNode>(std::move(items));
}
NodePtr MakeBlockLiteral(const BlockDef* def) {
  return std::make_unique<BlockLiteralNode>(def);
}
NodePtr MakeSequence(std::vector<NodePtr> items) {
  // A single item is passed on as it is, which saves a level of height and keeps its nature: a
  // lone literal still counts as constant and a lone target can still be assigned to.
  if (items.size() == 1) return std::move(items.front());
  return std::make_unique<SequenceNode>(std::move(items));
}
NodePtr MakeAssign(NodePtr target, AssignOp op, NodePtr rhs, bool answerOld) {
  // Tested before ownership is released, so on refusal the target is still freed with the
  // parameter. The null answer tells the caller that the left side cannot be assigned to, and it
  // must be checked before the node is used.
  if (!dynamic_cast<TargetNode*>(target.get())) return nullptr;
  std::unique_ptr<TargetNode> t(static_cast<TargetNode*>(target.release()));
  return std::make_unique<AssignNode>(std::move(t), op, std::move(rhs), answerOld);
}

}  // namespace rt::detail
