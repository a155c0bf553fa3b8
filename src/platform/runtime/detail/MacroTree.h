// The compiled form of a macro: a tree of nodes evaluated by recursive descent. Names are
// resolved while compiling (block parameters to slots, functions to pointers, method names to
// symbols); only field names are looked up when the block runs, in the area selected then.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/FunctionRegistry.h"
#include "platform/runtime/Value.h"

namespace rt::detail {

struct BlockDef;
struct Program;

// The parameters of a running block that nested blocks refer to outlive the run (a nested block
// may be kept and evaluated later), so they live on the heap, shared by every block made there.
struct EnvStore {
  std::vector<Value> slots;
};
using EnvRef = std::shared_ptr<EnvStore>;

// What a node sees while it runs: the parameters of its own block and the captured parameters
// of the enclosing blocks (one entry per nesting level above; null for levels nobody captures).
struct Frame {
  Value* slots = nullptr;
  int slotCount = 0;
  int level = 0;
  const EnvRef* outers = nullptr;  // outers[0 .. level-1]
  const EnvRef* own = nullptr;     // the heap store of this frame when its block is captured
  const std::shared_ptr<const Program>* program = nullptr;
};

class Node {
 public:
  explicit Node(int height) : height_(height) {}
  virtual ~Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  virtual Value Eval(Frame& f) const = 0;
  // The value of a literal, which every evaluation answers unchanged; null for other nodes.
  virtual const Value* Constant() const { return nullptr; }
  // For a call of a registered function whose arguments are all literals: the function and the
  // arguments as compiled. False for every other node.
  virtual bool ConstantCall(NativeFunction*, Args*) const { return false; }
  // How deep evaluation recurses below and including this node.
  int Height() const { return height_; }

 private:
  int height_;
};
using NodePtr = std::unique_ptr<Node>;

enum class AssignOp { Set, Add, Sub, Mul, Div, Inc, Dec };

// A node that names a storage place: a parameter, a field, an array element, an object's
// instance variable.
class TargetNode : public Node {
 public:
  using Node::Node;
  // Locates the place once (evaluating its subexpressions once), combines the old value with rhs
  // by op (rhs is unused for Inc/Dec), stores the result and answers the old value when
  // answerOld, else the stored one.
  virtual Value Update(Frame& f, AssignOp op, const Node* rhs, bool answerOld) const = 0;
};

// Combines the old value of a place with the right-hand value for an assignment operator.
Value CombineForAssign(AssignOp op, const Value& old, const Value& rhs);

enum class BinOp {
  Add,
  Sub,
  Mul,
  Div,
  Mod,
  Pow,
  Equal,
  ExactEqual,
  NotEqual,
  Less,
  LessEq,
  Greater,
  GreaterEq,
  Contains,
};

// Factory functions for every kind of node. Each computes the node's height from its children.
NodePtr MakeLiteral(Value v);
NodePtr MakeLocal(int level, int index);  // a TargetNode
NodePtr MakeField(std::string name);      // bare name: a field of the selected area; a TargetNode
NodePtr MakeAliasField(std::string alias, std::string name);  // alias->name; a TargetNode
NodePtr MakeAreaField(NodePtr area, std::string name);        // (area)->name; a TargetNode
NodePtr MakeAliasExpr(std::string alias, NodePtr body);       // alias->(body)
NodePtr MakeAreaExpr(NodePtr area, NodePtr body);             // (area)->(body)
NodePtr MakeNegate(NodePtr x);
NodePtr MakeUnaryPlus(NodePtr x);
NodePtr MakeNot(NodePtr x);
NodePtr MakeBinary(BinOp op, NodePtr a, NodePtr b);
NodePtr MakeAnd(NodePtr a, NodePtr b);
NodePtr MakeOr(NodePtr a, NodePtr b);
NodePtr MakeIIf(NodePtr cond, NodePtr then, NodePtr otherwise);
NodePtr MakeCall(NativeFunction fn, std::string name, std::vector<NodePtr> args);
NodePtr MakeSend(NodePtr receiver, Symbol message, std::vector<NodePtr> args);
NodePtr MakeIVar(NodePtr receiver, Symbol name);  // a TargetNode
NodePtr MakeIndex(NodePtr array, NodePtr index);  // a TargetNode
NodePtr MakeArrayLiteral(std::vector<NodePtr> items);
NodePtr MakeBlockLiteral(const BlockDef* def);
NodePtr MakeSequence(std::vector<NodePtr> items);  // answers the last value
// Answers null when target is not a TargetNode. Inc/Dec take no rhs.
NodePtr MakeAssign(NodePtr target, AssignOp op, NodePtr rhs, bool answerOld);

// A block of the program: the outermost (level 0) or a literal {|...| ...} nested in it.
struct BlockDef {
  int level = 0;
  int paramCount = 0;
  bool captured = false;      // a nested block reads or writes these parameters
  bool writesParams = false;  // an assignment or ++/-- targets one of these parameters
  NodePtr body;               // null for an empty body (the block answers NIL)
  int height = 0;
  std::string text;  // source text of this block
};

// Everything one compile produced; blocks keep it alive.
struct Program {
  std::string source;                             // the text as given to the compiler
  std::vector<std::unique_ptr<BlockDef>> blocks;  // blocks[0] is the outermost
};

}  // namespace rt::detail
