/*
 * Copies an expression from left to right, token by token, and puts the call text of a field or
 * variable in place of each token that names one. A token followed by a dot is tried as a field
 * first, then as a variable, and is otherwise copied with its delimiter. Positions are 1-based
 * throughout, and the loop moves past one delimiter at a time.
 */
#include "engine/ExpressionRewriter.h"

#include "data/kwRDDTable.h"
#include "platform/runtime/Text.h"

namespace kw {

namespace {

const ExpressionName* Find(const std::vector<ExpressionName>& names, std::string_view token) {
  // Two delimiters in a row give an empty token, which must not match an entry with an empty name.
  if (token.empty()) return nullptr;
  for (const ExpressionName& n : names)
    if (rt::EqualsNoCase(n.name, token)) return &n;
  return nullptr;
}

}  // namespace

std::string RewriteExpression(std::string_view text, const std::vector<ExpressionName>& fields,
                              const std::vector<ExpressionName>& variables) {
  // Texts are bounded far below 4 GiB by the runtime's string limit.
  const size_t n = text.size();
  // The work copy ends in a blank, so that the last token has a delimiter to be copied with.
  std::string copy(text);
  copy.push_back(' ');
  auto at = [&](size_t pos) { return copy[pos - 1]; };
  auto next = [&](size_t from) -> size_t {
    return NextTokenPos(copy, static_cast<uint32_t>(from), static_cast<uint32_t>(n));
  };
  auto span = [&](size_t from, size_t to) {  // 1-based, from..to-1
    return std::string_view(copy).substr(from - 1, to - from);
  };

  std::string out;
  out.reserve(n + 16);
  size_t p = 1;
  while (p <= n) {
    const size_t d = next(p);
    bool replaced = false;
    if (at(d) == '.') {
      size_t e = d;
      // Tries the shortest dotted name first: for "a.b.c" that is "a.b", then "a.b.c". If none
      // matches, only "a" is consumed and "b" starts a token of its own.
      for (int dots = 0; dots < 3; ++dots) {
        e = next(e + 1);
        if (const ExpressionName* f = Find(fields, span(p, e))) {
          out += f->macro;
          out += at(e);
          p = e + 1;
          replaced = true;
          break;
        }
        if (e > n || at(e) != '.') break;
      }
    }
    if (replaced) continue;
    if (const ExpressionName* v = Find(variables, span(p, d))) {
      out += v->macro;
      out += at(d);
      p = d + 1;
      continue;
    }
    out += span(p, d + 1);
    p = d + 1;
  }
  return out;
}

std::string ExpressionBlockText(std::string_view text, const std::vector<ExpressionName>& fields,
                                const std::vector<ExpressionName>& variables) {
  return "{ || " + RewriteExpression(text, fields, variables) + " }";
}

bool IsBlankExpression(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace kw
