// The evaluator every report expression runs through, and guarded evaluation: an error raised
// while a guarded expression runs never reaches the host; the evaluation answers NIL instead.
#pragma once

#include <string>

#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Object.h"

namespace kw {

class KwEval : public rt::Object {
  RT_DECLARE_CLASS()

 public:
  KwEval() = default;
  // NIL for a NIL block (or a value that is no block); otherwise the block's value. Not guarded.
  virtual rt::Value Eval(const rt::Value& block);
  // "" for a NIL block; the value's plain text with an empty picture, else the value formatted
  // with the picture. Not guarded.
  virtual std::string EvalTransform(const rt::Value& block, const std::string& picture);
};

// A value's text as EvalTransform answers it for a block that answered `value`: its plain text
// with an empty picture (a text as it is), else the value formatted with the picture.
std::string TransformedText(rt::Value value, const std::string& picture);
// The same with a picture taken apart once (a field's, formatting record after record).
std::string TransformedText(rt::Value value, const rt::PreparedPicture& picture);

// Start-up: creates the one evaluator.
KwEval& InitKwEvalObject();
// The evaluator (created on first use when start-up has not run).
KwEval& EvalObject();

// Guarded evaluation: NIL for a NIL block (no region opened) and for an evaluation that fails;
// otherwise the block's value. The depth of guarded regions is back on every path. A failure
// during a run reaches the error dialog once per block and run (core/RunErrors.h).
rt::Value ExecuteCodeBlock(const rt::Value& block);
// Breaks with the error to the innermost open recover point; never returns.
[[noreturn]] void TrapError(const rt::Value& error);

}  // namespace kw
