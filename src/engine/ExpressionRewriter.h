// Rewriting of report expression text: references to table fields (table.field) and to report
// variables (plain names) become calls of the engine's access functions, so that the macro
// compiler sees only function calls it knows. Quoted and bracketed text is never rewritten.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

// One name an expression may use and the call text that replaces it.
struct ExpressionName {
  std::string name;   // reference text, matched ignoring case ("Customer.Name", "nTotal")
  std::string macro;  // replacement ("kwFieldGet(1,2)", "kwVarValue(3,1)")
};

// The rewritten expression (without block braces). Tokens end at the delimiters of
// NextTokenPos (data/kwRDDTable.h); quoted and bracketed runs never end one. Every token that
// names a field (with one, two or three dots) becomes that field's call text, every token that
// names a variable the variable's, in list order, first match winning; everything else is copied.
// The text gets one trailing blank before tokenizing, which stays in the output after a last token.
std::string RewriteExpression(std::string_view text, const std::vector<ExpressionName>& fields,
                              const std::vector<ExpressionName>& variables);

// "{ || " + the rewritten text + " }".
std::string ExpressionBlockText(std::string_view text, const std::vector<ExpressionName>& fields,
                                const std::vector<ExpressionName>& variables);

// True when the text holds nothing but blanks, tabs and line ends.
bool IsBlankExpression(std::string_view text);

}  // namespace kw
