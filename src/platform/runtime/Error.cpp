/*
 * Builds error objects and delivers them either to the installed error block or to a recover
 * point. MakeError fills an Error, and RaiseError runs the block and hands its answer back to the
 * caller, or throws a BreakException when no block is installed or too many are already running.
 * RaiseFatal is for callers that cannot use an answer, so it breaks even after the block returns
 * one. The installed block and the count of running handlers are globals that every raise shares.
 */
#include "platform/runtime/Error.h"

#include <string>

namespace rt {

// ---- The error class --------------------------------------------------------------------------

std::string_view GenCodeText(int32_t genCode) {
  // The answers view string literals, so they stay valid for the life of the process.
  switch (genCode) {
    case EG_ARG:
      return "Argument error";
    case EG_BOUND:
      return "Bound error";
    case EG_STROVERFLOW:
      return "String overflow";
    case EG_NUMOVERFLOW:
      return "Numeric overflow";
    case EG_ZERODIV:
      return "Zero divide";
    case EG_NUMERR:
      return "Numeric error";
    case EG_SYNTAX:
      return "Syntax error";
    case EG_COMPLEXITY:
      return "Operation too complex";
    case EG_MEM:
      return "Memory low";
    case EG_NOFUNC:
      return "Undefined function";
    case EG_NOMETHOD:
      return "No exported method";
    case EG_NOVAR:
      return "Variable does not exist";
    case EG_NOALIAS:
      return "Alias does not exist";
    case EG_NOVARMETHOD:
      return "No exported variable";
    case EG_BADALIAS:
      return "Illegal characters in alias";
    case EG_DUPALIAS:
      return "Alias already in use";
    case EG_CREATE:
      return "Create error";
    case EG_OPEN:
      return "Open error";
    case EG_CLOSE:
      return "Close error";
    case EG_READ:
      return "Read error";
    case EG_WRITE:
      return "Write error";
    case EG_PRINT:
      return "Print error";
    case EG_UNSUPPORTED:
      return "Operation not supported";
    case EG_LIMIT:
      return "Limit exceeded";
    case EG_CORRUPTION:
      return "Corruption detected";
    case EG_DATATYPE:
      return "Data type error";
    case EG_DATAWIDTH:
      return "Data width error";
    case EG_NOTABLE:
      return "Workarea not in use";
    case EG_NOORDER:
      return "Workarea not indexed";
    case EG_SHARED:
      return "Exclusive required";
    case EG_UNLOCKED:
      return "Lock required";
    case EG_READONLY:
      return "Write not allowed";
    case EG_APPENDLOCK:
      return "Append lock failed";
    case EG_LOCK:
      return "Lock failure";
    case EG_NOCLASS:
      return "Class not found";
    case EG_WRONGCLASS:
      return "Wrong class";
    default:
      return "";
  }
}

// Leaves subSystem and subCodeText empty; MakeError fills them for the runtime's own errors.
Error::Error(int32_t code, std::string op, std::string text)
    : genCode(code), description(std::move(text)), operation(std::move(op)) {}

const ClassInfo& Error::StaticClass() {
  // Looked up once, on the first call. The result of Find is dereferenced unchecked, which relies
  // on the registry having described "ERROR" while it was built.
  static const ClassInfo& info = *ClassRegistry::Global().Find("ERROR");
  return info;
}

std::string Error::Description() const {
  if (!description.empty()) return description;
  if (!subCodeText.empty()) return subCodeText;
  // Reached when subCodeText was not filled either, as in an error made with the constructor
  // alone.
  return std::string(GenCodeText(genCode));
}

std::string Error::Message() const {
  // An empty subsystem shows as "?", and a zero subCode is left out. A bound error from
  // RaiseArrayBoundError reads "BASE/2  Bound error: array access".
  std::string text =
      (subSystem.empty() ? std::string("?") : subSystem) + "/" + std::to_string(genCode);
  if (subCode != 0) text += "/" + std::to_string(subCode);
  text += "  " + Description();
  if (!operation.empty()) text += ": " + operation;
  if (!fileName.empty()) text += "  (" + fileName + ")";
  return text;
}

namespace detail {

namespace {
// Registers a getter and a setter that reach the field through a member pointer. The cast to Error
// is unchecked, so info must describe Error or a class derived from it.
template <class Field>
void Expose(ClassInfo& info, std::string_view name, Field Error::*field) {
  info.Access(name, [field](Object& self) { return Value(static_cast<Error&>(self).*field); });
  info.Assign(name, [field](Object& self, const Value& v) {
    Error& e = static_cast<Error&>(self);
    // The field's type picks the conversion at compile time; branches not taken are discarded, so
    // they need not compile for that type. The integer fields use the last one.
    if constexpr (std::is_same_v<Field, std::string>)
      e.*field = v.AsString();
    else if constexpr (std::is_same_v<Field, bool>)
      e.*field = v.AsLogical();
    else if constexpr (std::is_same_v<Field, Array>)
      e.*field = v.AsArray();
    else
      e.*field = v.AsLong();
  });
}
}  // namespace

// Called by the class registry when it is built, so "Error" exists before any other class.
void DescribeErrorClass(ClassInfo& info) {
  // A field is reachable by name only through its line here, so a new field of Error needs one
  // too.
  Expose(info, "GenCode", &Error::genCode);
  Expose(info, "SubCode", &Error::subCode);
  Expose(info, "SubSystem", &Error::subSystem);
  Expose(info, "Severity", &Error::severity);
  Expose(info, "Operation", &Error::operation);
  Expose(info, "FileName", &Error::fileName);
  Expose(info, "Args", &Error::args);
  Expose(info, "CanRetry", &Error::canRetry);
  Expose(info, "CanDefault", &Error::canDefault);
  Expose(info, "CanSubstitute", &Error::canSubstitute);
  Expose(info, "Tries", &Error::tries);
  Expose(info, "OsCode", &Error::osCode);
  Expose(info, "SubCodeText", &Error::subCodeText);
  Expose(info, "Description", &Error::description);
}

}  // namespace detail

// ---- Breaks and the error block ---------------------------------------------------------------

ErrorRef AsError(const Value& v) {
  if (!v.IsObject()) return nullptr;
  // The result shares ownership with the value, and an object of another class gives null.
  return std::dynamic_pointer_cast<Error>(v.AsObject());
}

ErrorRef BreakException::error() const {
  return AsError(value_);
}

void Break(Value v) {
  throw BreakException(std::move(v));
}

namespace detail {
// Constant initialization means that static initializers in other files find a null block here,
// not one still to be constructed.
constinit BlockRef gErrorBlock;
constinit int gEvalDepth = 0;
}  // namespace detail

namespace {
int gHandlerDepth = 0;  // error blocks running, one inside the other
constexpr int kMaxHandlerDepth = 8;

class TrapBlock final : public CodeBlock {
 public:
  // Break never returns, so no return statement is needed. Without an argument the break carries
  // NIL.
  Value Eval(Args args) override { Break(args.empty() ? Value() : args[0]); }
  const std::string& Text() const override { return text_; }

 private:
  std::string text_ = "{|e| Break(e)}";
};
}  // namespace

const BlockRef& TrapErrorBlock() {
  // Never destroyed, so the reference may own nothing: installing the trap around every guarded
  // field read then costs no reference counting.
  static TrapBlock& block = *new TrapBlock;
  // This constructor pairs an empty owner with a real pointer: the use count is 0, yet the
  // reference tests as set, so RaiseError treats the trap as an installed block.
  static const BlockRef trap(BlockRef(), &block);
  return trap;
}

Value RaiseError(const ErrorRef& error) {
  // A null error is passed on as NIL, both to the block and in a break.
  Value e = error ? Value(ObjectRef(error)) : Value();
  if (error) ++error->tries;
  // Hold the block while it runs: the handler may install another one.
  BlockRef block = detail::gErrorBlock;
  // A handler that keeps failing inside itself would recurse until the stack runs out; past a
  // few nested errors the error goes straight to the recover point instead.
  if (!block || gHandlerDepth >= kMaxHandlerDepth) Break(std::move(e));
  // The count must drop in a destructor because a handler often leaves by an exception, as
  // TrapBlock does each time. Otherwise eight such breaks would bring the count to its limit and
  // later errors would bypass the installed block.
  struct DepthGuard {
    DepthGuard() { ++gHandlerDepth; }
    ~DepthGuard() { --gHandlerDepth; }
  } depth;
  return block->Eval(Args(&e, 1));
}

void RaiseFatal(const ErrorRef& error) {
  // The block's answer is dropped; the break below is reached only when the block returned.
  RaiseError(error);
  Break(error ? Value(ObjectRef(error)) : Value());
}

ErrorRef MakeError(int32_t genCode, std::string_view operation, std::string_view description,
                   Args args) {
  auto e = std::make_shared<Error>(genCode, std::string(operation), std::string(description));
  e->subSystem = "BASE";
  e->subCodeText = std::string(GenCodeText(genCode));
  if (!args.empty()) {
    // Without arguments, args stays the null array.
    e->args = Array::New();
    for (const Value& a : args) e->args.Add(a);
  }
  return e;
}

Value RaiseArgError(std::string_view operation, Args args, int32_t subCode) {
  ErrorRef e = MakeError(EG_ARG, operation, {}, args);
  e->subCode = subCode;
  // Tells the handler that its answer will be used: RaiseError's result goes back to the caller as
  // the value of the failed operation.
  e->canSubstitute = true;
  return RaiseError(e);
}

Value RaiseBoundError(std::string_view operation, Args args) {
  ErrorRef e = MakeError(EG_BOUND, operation, {}, args);
  e->canSubstitute = true;
  return RaiseError(e);
}

void RaiseArrayBoundError(size_t index1, size_t len) {
  // The handler gets the 1-based index and then the length: position 5 in an array of 3 gives {5,
  // 3}.
  const Value args[] = {Value(static_cast<int64_t>(index1)), Value(static_cast<int64_t>(len))};
  ErrorRef e = MakeError(EG_BOUND, "array access", {}, args);
  // An element reference cannot be substituted: the error ends the operation.
  RaiseFatal(e);
}

}  // namespace rt
