// The tokenizer that splits definition-file records (fields separated by chr(1)) and comma lists.
// It keeps one cursor for the whole process: read every field of one text before the next
// TokenInit. Positions are 1-based, as the host and the designer see them.
#pragma once

#include <cstdint>
#include <string>

namespace kw {

// Rewrites every separator of text (one of the separators) to chr(1) in place and resets the
// cursor. With quotes, parts in '...', "..." and [...] keep their separators (and their quotes).
// Answers true.
bool TokenInit(std::string& text, const std::string& separators, bool quotes = false);
// The next field of text (the text given to TokenInit); empty once the last field was returned.
std::string TokenNext(const std::string& text);
// True when the last field has been returned.
bool TokenEnd();
// 1-based position of the separator in front of the last field returned (0 before the first).
uint32_t LeftTokenSepPos();
// 1-based position of the separator behind the last field (text length + 1 at the end).
uint32_t RightTokenSepPos();

// Float to signed 32-bit as Windows calls take it: rounded half away from zero, saturating.
int32_t WinInt(double n);
// The same 32 bits, read as signed.
int32_t WinUInt(uint32_t n);
// Two bytes: the low byte of w, then the high byte.
std::string kwchrWord(uint16_t w);

}  // namespace kw
