// Runtime errors and recover points: the error object, the installable error block,
// BEGIN SEQUENCE / RECOVER USING / BREAK as C++ exceptions, and RAII guards that restore the
// error block and the evaluation depth on every path.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "CodeBlock.h"
#include "Object.h"
#include "Value.h"

namespace rt {

// General error codes (Error:GenCode) with their usual xBase meanings.
enum GenCode : int32_t {
  EG_ARG = 1,           // argument error (wrong type for an operator or a function)
  EG_BOUND = 2,         // array index out of bounds
  EG_STROVERFLOW = 3,   // string too long
  EG_NUMOVERFLOW = 4,   // numeric overflow
  EG_ZERODIV = 5,       // division by zero
  EG_NUMERR = 6,        // numeric error (domain)
  EG_SYNTAX = 7,        // syntax error (macro compiler)
  EG_COMPLEXITY = 8,    // expression too complex (nesting limit)
  EG_MEM = 11,          // memory
  EG_NOFUNC = 12,       // undefined function
  EG_NOMETHOD = 13,     // no exported method
  EG_NOVAR = 14,        // variable does not exist
  EG_NOALIAS = 15,      // alias does not exist
  EG_NOVARMETHOD = 16,  // no exported access / assign
  EG_BADALIAS = 17,     // invalid alias
  EG_DUPALIAS = 18,     // alias already in use
  EG_CREATE = 20,       // create error
  EG_OPEN = 21,         // open error
  EG_CLOSE = 22,        // close error
  EG_READ = 23,         // read error
  EG_WRITE = 24,        // write error
  EG_PRINT = 25,        // print error
  EG_UNSUPPORTED = 30,  // operation not supported
  EG_LIMIT = 31,        // limit exceeded
  EG_CORRUPTION = 32,   // corruption detected
  EG_DATATYPE = 33,     // data type error
  EG_DATAWIDTH = 34,    // data width error
  EG_NOTABLE = 35,      // work area not in use
  EG_NOORDER = 36,      // no order
  EG_SHARED = 37,       // exclusive use required
  EG_UNLOCKED = 38,     // lock required
  EG_READONLY = 39,     // write not allowed
  EG_APPENDLOCK = 40,   // append lock failed
  EG_LOCK = 41,         // lock failure
  EG_NOCLASS = 50,      // class not found (create by name)
  EG_WRONGCLASS = 51,   // object of the wrong class
};

// Severity (Error:Severity).
enum Severity : int32_t {
  ES_WHOCARES = 0,
  ES_WARNING = 1,
  ES_ERROR = 2,
  ES_CATASTROPHIC = 3,
};

// The standard description of a general code ("Argument error", ...); "" for unknown codes.
std::string_view GenCodeText(int32_t genCode);

// The runtime error object. Fields may be set freely; the object also answers each of them as an
// access by name (#GENCODE, #DESCRIPTION, ...), and takes assigns, so runtime code can use it
// like any object.
class Error : public Object {
  RT_DECLARE_CLASS()

 public:
  Error() = default;
  Error(int32_t genCode, std::string operation, std::string description = {});

  int32_t genCode = 0;
  int32_t subCode = 0;
  std::string subSystem;  // "BASE" for errors the runtime raises itself
  int32_t severity = ES_ERROR;
  std::string description;  // set by library code: a message text plus the failing detail
  std::string operation;
  std::string fileName;
  Array args;
  bool canRetry = false;
  bool canDefault = false;
  bool canSubstitute = false;
  int32_t tries = 0;
  int32_t osCode = 0;
  // The text of errors the runtime raises itself (MakeError fills it); shown when the description
  // is empty.
  std::string subCodeText;

  // The text to show: the description, else the subcode text, else the gencode's standard text.
  std::string Description() const;
  // One line for logs: "SUBSYSTEM/genCode[/subCode]  text: operation  (filename)".
  std::string Message() const;
};

using ErrorRef = std::shared_ptr<Error>;

// The error object a value holds, or null when it holds no Error (a recover value, an argument).
ErrorRef AsError(const Value& v);

// A BREAK in flight to the innermost recover point. It carries the break value: an error object,
// any other value, or NIL (a cancel with no error object). It deliberately does not derive from
// std::exception, so handlers of C++ failures do not swallow the runtime's control flow.
class BreakException {
 public:
  explicit BreakException(Value value) : value_(std::move(value)) {}
  const Value& value() const { return value_; }
  Value& value() { return value_; }
  // The carried error object, or null when the value is not an Error.
  ErrorRef error() const;

 private:
  Value value_;
};

// Leaves to the innermost recover point with the value (BREAK(v)).
[[noreturn]] void Break(Value v = {});

namespace detail {
// The installed error block and the depth of guarded evaluations. Evaluation runs on one thread;
// the guards below read and write these inline because they run around every expression.
extern constinit BlockRef gErrorBlock;
extern constinit int gEvalDepth;
}  // namespace detail

// The installed error block (null when none) and installing one; answers the previous block.
inline BlockRef ErrorBlock() {
  return detail::gErrorBlock;
}
inline BlockRef SetErrorBlock(BlockRef block) {
  return std::exchange(detail::gErrorBlock, std::move(block));
}

// The standard trapping block {|e| Break(e)}: every error raised under it breaks with the error
// object to the innermost recover point. It lives as long as the process, so copies of it count
// no references.
const BlockRef& TrapErrorBlock();

// Raises the error: evaluates the installed error block with the error and answers what the
// block answers (a default or substitute value). With no block installed the error breaks to the
// innermost recover point. Increments the error's tries first. An error raised while 8 error
// blocks are already running (a handler that fails in itself) breaks without calling the block.
Value RaiseError(const ErrorRef& error);
// Raises the error for an operation that cannot continue: when the error block answers instead of
// breaking, breaks with the error object anyway.
[[noreturn]] void RaiseFatal(const ErrorRef& error);

// Builds an error of the runtime ("BASE" subsystem) with the gencode's standard text as subcode
// text and the given description (usually empty: the runtime's own errors carry their text in the
// subcode text).
ErrorRef MakeError(int32_t genCode, std::string_view operation, std::string_view description = {},
                   Args args = {});
// Raise an argument error / a bound error for the operation with the offending arguments, and
// answer the error block's value (can substitute).
Value RaiseArgError(std::string_view operation, Args args = {}, int32_t subCode = 0);
Value RaiseBoundError(std::string_view operation, Args args = {});
// The error of an array index outside 1..len; never returns.
[[noreturn]] void RaiseArrayBoundError(size_t index1, size_t len);

// BEGIN SEQUENCE body RECOVER USING v recover END. Runs body(); when a break reaches this point,
// runs recover(value) with the break value and answers its result. Only breaks are caught; C++
// exceptions pass through. A void body needs a void-compatible recover.
template <class Body, class Recover>
auto Sequence(Body&& body, Recover&& recover) -> std::invoke_result_t<Body&> {
  using R = std::invoke_result_t<Body&>;
  Value broken;
  try {
    if constexpr (std::is_void_v<R>) {
      body();
      return;
    } else {
      return body();
    }
  } catch (BreakException& e) {
    broken = std::move(e.value());
  }
  // The recover part runs outside the handler so a break from it travels like any other.
  if constexpr (std::is_void_v<R>)
    recover(broken);
  else
    return static_cast<R>(recover(broken));
}

// Installs an error block for the guard's lifetime; the previous block is back on every path.
class ErrorBlockGuard {
 public:
  explicit ErrorBlockGuard(BlockRef block) : previous_(SetErrorBlock(std::move(block))) {}
  ~ErrorBlockGuard() { SetErrorBlock(std::move(previous_)); }
  ErrorBlockGuard(const ErrorBlockGuard&) = delete;
  ErrorBlockGuard& operator=(const ErrorBlockGuard&) = delete;
  const BlockRef& Previous() const { return previous_; }

 private:
  BlockRef previous_;
};

// The process-wide evaluation depth: how many guarded evaluations are under way.
inline int EvalDepth() {
  return detail::gEvalDepth;
}
// Sets the depth and answers the previous one.
inline int SetEvalDepth(int depth) {
  return std::exchange(detail::gEvalDepth, depth);
}

// Raises the evaluation depth by one for the guard's lifetime; the saved depth is back on every
// path.
class EvalDepthGuard {
 public:
  EvalDepthGuard() : saved_(detail::gEvalDepth++) {}
  ~EvalDepthGuard() { detail::gEvalDepth = saved_; }
  EvalDepthGuard(const EvalDepthGuard&) = delete;
  EvalDepthGuard& operator=(const EvalDepthGuard&) = delete;

 private:
  int saved_;
};

// A guarded region: raises the evaluation depth by one, installs the trapping block when
// `installTrap` (otherwise the installed handler decides whether an error breaks), runs body and
// answers its result, or `failure` when a break ends it. The depth and the error block are back
// on every path, C++ exceptions included.
template <class Body, class R = std::invoke_result_t<Body&>>
R Guarded(Body&& body, R failure, bool installTrap = false) {
  EvalDepthGuard depth;
  ErrorBlockGuard trap(installTrap ? TrapErrorBlock() : ErrorBlock());
  return Sequence(body, [&](const Value&) -> R { return std::move(failure); });
}

}  // namespace rt
