// Miscellaneous functions of the runtime library (type tests, Empty, IIf, Between, Transform)
// and the registration of the whole library.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/runtime/Error.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/MacroCompiler.h"
#include "platform/runtime/Operators.h"
#include "platform/runtime/RuntimeFunctions.h"
#include "platform/runtime/detail/FunctionArgs.h"
#include "platform/runtime/detail/MacroBlock.h"

namespace rt {

namespace detail {

namespace {

// Empty: NIL, a text of blanks, tabs and line ends only, 0, the empty date, FALSE, an empty or
// null array, a null object or pointer and an empty symbol are empty; codeblocks never are.
bool IsEmptyValue(const Value& v) {
  switch (v.type()) {
    case Type::Nil:
      return true;
    case Type::Logical:
      return !v.AsLogical();
    case Type::Long:
    case Type::Float:
      return v.AsDouble() == 0;
    case Type::String:
      return v.AsString().find_first_not_of(" \t\r\n") == std::string::npos;
    case Type::Date:
      return v.AsDate().IsEmpty();
    case Type::Array:
      return v.AsArray().Len() == 0;
    case Type::Object:
      return !v.AsObject();
    case Type::Block:
      return false;
    case Type::Symbol:
      return v.AsSymbol().Name().empty();
    case Type::Pointer:
      return v.AsPointer().ptr == nullptr;
  }
  return true;
}

Value FnEmpty(Args args) {
  return Value(IsEmptyValue(Arg(args, 0)));
}

Value FnIsNil(Args args) {
  return Value(Arg(args, 0).IsNil());
}

Value FnValType(Args args) {
  return Value(std::string(1, Arg(args, 0).ValType()));
}

// The eager form of IIf, for calls that reach it by name; compiled expressions evaluate only
// the branch that is taken.
Value FnIIf(Args args) {
  const Value& c = Arg(args, 0);
  if (!c.IsLogical()) return ArgError("IIF", args);
  return c.AsLogical() ? Arg(args, 1) : Arg(args, 2);
}

// The texts that enclosing Type() calls are evaluating, innermost last, and how many Type()
// calls the outermost one has run in all.
struct TypeCalls {
  std::vector<std::string> texts;
  uint64_t inAll = 0;
};
TypeCalls& TypeState() {
  static TypeCalls state;
  return state;
}
// A Type() within this many enclosing ones answers "UE", and so does every one past this many
// under one outermost call: a text that builds a new text for its inner Type() (so no text
// repeats) would otherwise nest, or fan out, until the process gave up.
constexpr size_t kMaxTypeNesting = 16;
constexpr uint64_t kMaxTypeCalls = 4096;

// Type(text): the type letter of what the expression text evaluates to; "UE" when it does not
// compile and "U" when its evaluation fails. The text is evaluated, with any side effects. A text
// that an enclosing Type() is already evaluating answers "UE": evaluating it again would recurse
// without end (a field whose text asks for its own type). Nesting and fan-out are bounded too.
Value FnType(Args args) {
  const std::string* s = StringArg(args, 0);
  if (!s) return ArgError("TYPE", args);
  TypeCalls& state = TypeState();
  std::vector<std::string>& texts = state.texts;
  if (texts.empty()) state.inAll = 0;
  if (texts.size() >= kMaxTypeNesting || ++state.inAll > kMaxTypeCalls) return Value("UE");
  if (std::find(texts.begin(), texts.end(), *s) != texts.end()) return Value("UE");
  // Compiling and guarding take far more stack than one tree level: each Type() counts as many
  // levels against the evaluation depth limit.
  const EvalLevelCharge charge(kTypeEvalLevels, "TYPE");
  BlockRef block;
  std::string error;
  if (!MacroCompileNoRaise(*s, block, error) || !block) return Value("UE");
  texts.push_back(*s);
  struct Pop {
    std::vector<std::string>& texts;
    ~Pop() { texts.pop_back(); }
  } pop{texts};
  ErrorBlockGuard trap(TrapErrorBlock());
  return Sequence([&] { return Value(std::string(1, block->Eval().ValType())); },
                  [](const Value&) { return Value("U"); });
}

bool Comparable(const Value& a, const Value& b) {
  return (a.IsNumber() && b.IsNumber()) || (a.IsDate() && b.IsDate()) ||
         (a.IsString() && b.IsString()) || (a.IsLogical() && b.IsLogical());
}

// Between(x, low, high): low <= x <= high under the comparison operators (inclusive).
Value FnBetween(Args args) {
  const Value& x = Arg(args, 0);
  const Value& lo = Arg(args, 1);
  const Value& hi = Arg(args, 2);
  if (!Comparable(x, lo) || !Comparable(x, hi)) return ArgError("BETWEEN", args);
  return Value(GreaterEq(x, lo).AsLogical() && LessEq(x, hi).AsLogical());
}

// Transform(value, picture): a numeric picture is taken as its digits (999 is "999").
Value FnTransform(Args args) {
  const Value& pic = Arg(args, 1);
  if (pic.IsString()) return Value(Transform(Arg(args, 0), pic.AsString()));
  if (pic.IsNil()) return Value(Transform(Arg(args, 0), ""));
  if (pic.IsNumber()) return Value(Transform(Arg(args, 0), NumTrim(pic)));
  return ArgError("TRANSFORM", args);
}

Value FnLToC(Args args) {
  const Value& v = Arg(args, 0);
  if (!v.IsLogical()) return ArgError("LTOC", args);
  return Value(v.AsLogical() ? "T" : "F");
}

}  // namespace

void RegisterMiscFunctions(FunctionRegistry& r) {
  r.Register("Empty", FnEmpty, 1);
  r.Register("IsNil", FnIsNil, 1);
  r.Register("ValType", FnValType, 1);
  r.Register("IIf", FnIIf, 3);  // names are case-insensitive: this is iif as well
  r.Register("Type", FnType, 1);
  r.Register("Between", FnBetween, 3);
  r.Register("Transform", FnTransform, 2);
  r.Register("LToC", FnLToC, 1);
}

}  // namespace detail

void RegisterRuntimeFunctions(FunctionRegistry& registry) {
  detail::RegisterStringFunctions(registry);
  detail::RegisterNumberFunctions(registry);
  detail::RegisterDateFunctions(registry);
  detail::RegisterMemoFunctions(registry);
  detail::RegisterMiscFunctions(registry);
}

}  // namespace rt
