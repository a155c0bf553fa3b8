#include "platform/runtime/MacroCompiler.h"

#include "platform/runtime/Error.h"
#include "platform/runtime/detail/MacroBlock.h"
#include "platform/runtime/detail/MacroParser.h"

namespace rt {

namespace {

BlockRef MakeCompiledBlock(std::shared_ptr<detail::Program> program, const detail::BlockDef* top) {
  // The outermost block needs no captured levels; a block literal standing for the whole text
  // sits one level down, below an outer block without parameters.
  std::vector<detail::EnvRef> outers(static_cast<size_t>(top->level));
  const std::string* text = &program->source;
  return std::make_shared<detail::MacroBlock>(std::move(program), top, std::move(outers), text);
}

}  // namespace

BlockRef MacroCompile(std::string_view text) {
  std::shared_ptr<detail::Program> program;
  const detail::BlockDef* top = nullptr;
  detail::ParseFailure failure;
  if (detail::ParseMacro(text, program, top, failure))
    return MakeCompiledBlock(std::move(program), top);
  Value arg{std::string(text)};
  // "&" is the operation of the macro operator, which compiles text at run time. There is no
  // block to go on with, so an error block that answers still ends in a break.
  RaiseFatal(MakeError(failure.genCode, "&", failure.description, Args(&arg, 1)));
}

bool MacroCompileNoRaise(std::string_view text, BlockRef& out, std::string& error) {
  std::shared_ptr<detail::Program> program;
  const detail::BlockDef* top = nullptr;
  detail::ParseFailure failure;
  out.reset();
  if (!detail::ParseMacro(text, program, top, failure)) {
    error = failure.description;
    return false;
  }
  out = MakeCompiledBlock(std::move(program), top);
  error.clear();
  return true;
}

std::optional<ConstantCall> ConstantCallOf(const CodeBlock& block) {
  const auto* compiled = dynamic_cast<const detail::MacroBlock*>(&block);
  if (!compiled || !compiled->Body()) return std::nullopt;
  ConstantCall call;
  if (!compiled->Body()->ConstantCall(&call.fn, &call.args)) return std::nullopt;
  return call;
}

}  // namespace rt
