#include "core/Tokenizer.h"

#include <cmath>
#include <limits>

namespace kw {

namespace {
// The one process-wide cursor; element readers read a whole payload before the next TokenInit.
struct Cursor {
  uint32_t left = 0;
  uint32_t right = 0;
  uint32_t length = 0;
};
Cursor gCursor;
constexpr char kSeparator = '\x01';
}  // namespace

bool TokenInit(std::string& text, const std::string& separators, bool quotes) {
  gCursor = Cursor{0, 0, static_cast<uint32_t>(text.size())};
  char open = 0;  // the quote character of the part we are in, 0 outside
  for (char& ch : text) {
    bool isSeparator = separators.find(ch) != std::string::npos;
    if (!quotes) {
      if (isSeparator) ch = kSeparator;
      continue;
    }
    if (ch == '"' || ch == '\'') {
      if (open == 0)
        open = ch;
      else if (open == ch)
        open = 0;
    } else if (ch == '[') {
      if (open == 0) open = '[';
    } else if (ch == ']') {
      if (open == '[') open = 0;
    } else if (open == 0 && isSeparator) {
      ch = kSeparator;
    }
  }
  return true;
}

std::string TokenNext(const std::string& text) {
  // The field lies between the right separator and the next chr(1), both excluded.
  uint32_t length = gCursor.length;
  if (length > text.size()) length = static_cast<uint32_t>(text.size());
  uint32_t start = gCursor.right;  // 0-based index of the first byte of the field
  uint32_t found = length + 1;
  if (start < length) {
    size_t at = text.find(kSeparator, start);
    if (at != std::string::npos && at < length) found = static_cast<uint32_t>(at) + 1;
  }
  std::string field;
  if (start < found - 1) field = text.substr(start, found - 1 - start);
  gCursor.left = gCursor.right;
  gCursor.right = found > gCursor.length + 1 ? gCursor.length + 1 : found;
  return field;
}

bool TokenEnd() {
  return gCursor.right > gCursor.length;
}
uint32_t LeftTokenSepPos() {
  return gCursor.left;
}
uint32_t RightTokenSepPos() {
  return gCursor.right;
}

int32_t WinInt(double n) {
  if (!(n == n)) return 0;
  double r = std::round(n);
  if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

int32_t WinUInt(uint32_t n) {
  return static_cast<int32_t>(n);
}

std::string kwchrWord(uint16_t w) {
  return std::string{static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
}

}  // namespace kw
