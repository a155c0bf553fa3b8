// Argument access shared by the runtime function library. A function checks its arguments
// with these and, when one has the wrong type, answers ArgError(...): the error goes through the
// error block, and a substituting handler's value becomes the function's result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/Error.h"
#include "platform/runtime/FunctionRegistry.h"
#include "platform/runtime/Value.h"

namespace rt::detail {

// The i-th argument (0-based); NIL when the call passed fewer.
inline const Value& Arg(Args args, size_t i) {
  return i < args.size() ? args[i] : NilValue();
}

// The argument as text, or nullptr when it is not a string.
inline const std::string* StringArg(Args args, size_t i) {
  const Value& v = Arg(args, i);
  return v.IsString() ? &v.AsString() : nullptr;
}

// The argument as an integer (floats truncated toward zero, saturating at the 32-bit range), or
// nothing when it is not a number.
inline std::optional<int64_t> IntArg(Args args, size_t i) {
  const Value& v = Arg(args, i);
  if (!v.IsNumber()) return std::nullopt;
  return static_cast<int64_t>(v.AsLong());
}

// The same, with a default for a missing or NIL argument.
inline std::optional<int64_t> IntArgOr(Args args, size_t i, int64_t dflt) {
  if (Arg(args, i).IsNil()) return dflt;
  return IntArg(args, i);
}

// A logical argument with a default for a missing or NIL one; nothing for other types.
inline std::optional<bool> LogicalArgOr(Args args, size_t i, bool dflt) {
  const Value& v = Arg(args, i);
  if (v.IsNil()) return dflt;
  if (!v.IsLogical()) return std::nullopt;
  return v.AsLogical();
}

// Raises the argument error of the operation with the call's arguments.
inline Value ArgError(std::string_view operation, Args args) {
  return RaiseArgError(operation, args);
}

// Raises a string-overflow error: a result would exceed kMaxTextLength.
inline Value TooLong(std::string_view operation, Args args) {
  return RaiseError(MakeError(EG_STROVERFLOW, operation, {}, args));
}

// Registration of each group of the library (one per source file).
void RegisterStringFunctions(FunctionRegistry& registry);
void RegisterNumberFunctions(FunctionRegistry& registry);
void RegisterDateFunctions(FunctionRegistry& registry);
void RegisterMemoFunctions(FunctionRegistry& registry);
void RegisterMiscFunctions(FunctionRegistry& registry);

}  // namespace rt::detail
