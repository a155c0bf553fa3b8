// Rewrites any expression text against a name list taken from the input: the first line is the
// expression, every further line "name=call" a field (when the name holds a point) or a
// variable. The rewrite must end and give text the macro compiler can take or refuse cleanly.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ExpressionRewriter.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/MacroCompiler.h"
#include "platform/runtime/RuntimeFunctions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (rt::RegisterRuntimeFunctions(), true);
  (void)registered;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t at = input.find('\n');
  const std::string_view text = input.substr(0, at);
  std::vector<kw::ExpressionName> fields, variables;
  while (at != std::string_view::npos && fields.size() + variables.size() < 64) {
    const size_t next = input.find('\n', at + 1);
    const std::string_view line =
        input.substr(at + 1, next == input.npos ? input.npos : next - at - 1);
    at = next;
    const size_t eq = line.find('=');
    kw::ExpressionName n{std::string(line.substr(0, eq)), eq == line.npos
                                                              ? std::string("kwVarValue(1,1)")
                                                              : std::string(line.substr(eq + 1))};
    (n.name.find('.') != std::string::npos ? fields : variables).push_back(std::move(n));
  }
  (void)kw::IsBlankExpression(text);
  const std::string rewritten = kw::RewriteExpression(text, fields, variables);
  const std::string block = kw::ExpressionBlockText(text, fields, variables);
  if (block.size() < rewritten.size()) __builtin_trap();
  rt::BlockRef compiled;
  std::string error;
  (void)rt::MacroCompileNoRaise(block, compiled, error);
  return 0;
}
