// Parses xBase expression or block text into a compiled program (see MacroTree.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/detail/MacroTree.h"

namespace rt::detail {

// Nesting allowed while parsing (parentheses, calls, prefix operators, blocks) and the deepest
// tree a compile may produce; both keep hostile text from exhausting the stack.
inline constexpr int kMaxParseDepth = 128;
inline constexpr int kMaxTreeHeight = 256;

struct ParseFailure {
  int32_t genCode = 0;  // EG_SYNTAX, EG_NOFUNC or EG_COMPLEXITY
  std::string
      description;  // what is wrong and where, e.g. "Syntax error: unterminated string at column 5"
};

// Compiles text. On success answers true, the program and the block the compile stands for:
// the outermost block, or the block literal when the whole text is one ("{|a| a + 1}").
// Functions are resolved against FunctionRegistry::Global() now. Touches nothing else.
bool ParseMacro(std::string_view text, std::shared_ptr<Program>& program, const BlockDef*& top,
                ParseFailure& failure);

// The text for messages: cut to a readable length.
std::string MacroTextForMessage(std::string_view text);

}  // namespace rt::detail
