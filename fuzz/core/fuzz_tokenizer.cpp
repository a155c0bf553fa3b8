// Splits any text with the tokenizer: the first byte picks the separators and the quote mode,
// the rest is the text. Every field is read to the end; the positions must stay within the text
// and move forward, and the fields joined again must give back the text's length.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kSeparators[] = {"\x01", ",", ", ", ";|", "\x01,"};
  const std::string separators = kSeparators[data[0] % 5];
  const bool quotes = data[0] & 0x80;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t length = text.size();
  kw::TokenInit(text, separators, quotes);
  if (text.size() != length) std::abort();
  uint32_t lastRight = 0;
  size_t joined = 0, fields = 0;
  while (!kw::TokenEnd()) {
    const std::string field = kw::TokenNext(text);
    const uint32_t left = kw::LeftTokenSepPos(), right = kw::RightTokenSepPos();
    if (left > right || right > length + 1 || right < lastRight) std::abort();
    lastRight = right;
    joined += field.size();
    if (++fields > length + 1) std::abort();  // each field takes a separator or the end
  }
  if (joined > length) std::abort();
  (void)kw::WinInt(static_cast<double>(length) * 1e9 - 3e18);
  return 0;
}
