// The codeblock the macro compiler answers: a block definition of a compiled program, together
// with the parameters it captured from the blocks it was made in.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/detail/MacroTree.h"

namespace rt::detail {

// How deep evaluations may nest, counted in tree levels summed over every compiled block that is
// running on this thread (a block calling a function that evaluates a block, and so on). Deeper
// evaluation raises EG_COMPLEXITY instead of exhausting the stack.
inline constexpr int kMaxEvalLevels = 1024;
// The levels one Type() call counts: it compiles and guards its text on the stack besides.
inline constexpr int kTypeEvalLevels = 16;

// Counts levels against the limit for a native function that compiles and evaluates a text
// itself (Type), for the guard's lifetime; raises EG_COMPLEXITY for op when they do not fit.
class EvalLevelCharge {
 public:
  EvalLevelCharge(int levels, std::string_view op);
  ~EvalLevelCharge();
  EvalLevelCharge(const EvalLevelCharge&) = delete;
  EvalLevelCharge& operator=(const EvalLevelCharge&) = delete;

 private:
  int levels_ = 0;
};

class MacroBlock final : public CodeBlock {
 public:
  // def must belong to program; outers holds one entry per nesting level above def (def->level
  // entries). text is what Text() answers and must live as long as program.
  MacroBlock(std::shared_ptr<const Program> program, const BlockDef* def,
             std::vector<EnvRef> outers, const std::string* text)
      : program_(std::move(program)), def_(def), outers_(std::move(outers)), text_(text) {}

  // Binds the arguments to the parameters (missing ones NIL, extra ones ignored) and evaluates
  // the body; an empty body answers NIL.
  Value Eval(Args args) override;
  int ParamCount() const override { return def_->paramCount; }
  const std::string& Text() const override { return *text_; }
  // The body's node; null for an empty body.
  const Node* Body() const { return def_->body.get(); }

 private:
  std::shared_ptr<const Program> program_;
  const BlockDef* def_;
  std::vector<EnvRef> outers_;
  const std::string* text_;
};

}  // namespace rt::detail
