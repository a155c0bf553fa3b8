// Windows-1252 text: case mapping, character classes, case-insensitive comparison and the
// conversion to and from UTF-8 for text that leaves the engine (fonts, files, the screen).
#pragma once

#include <string>
#include <string_view>

namespace rt {

// Upper / lower case of one cp1252 byte: a-z, the accented letters 0xE0-0xFE (except 0xF7) and
// the pairs 0x9A/0x8A (s caron), 0x9C/0x8C (oe), 0x9E/0x8E (z caron), 0xFF/0x9F (y diaeresis).
// Other bytes answer themselves. 0xDF (sharp s) and 0xB5 (micro) have no single-byte upper case.
char UpperChar(char c);
char LowerChar(char c);

// The text with every byte mapped by UpperChar / LowerChar; same length, binary safe.
std::string Upper(std::string_view s);
std::string Lower(std::string_view s);
// The text without its leading and trailing blanks (spaces only, as the runtime's AllTrim).
std::string AllTrim(std::string_view s);
// Maps in place.
void UpperInPlace(std::string& s);
void LowerInPlace(std::string& s);

// Character classes of one cp1252 byte. Letters are A-Z, a-z, the accented letters above, 0x83
// (f hook), 0xB5 (micro) and 0xAA / 0xBA (ordinal indicators, neither upper nor lower case);
// digits are 0-9 only.
bool IsAlpha(char c);
bool IsUpper(char c);
bool IsLower(char c);
bool IsDigit(char c);

// Compares byte by byte after folding both to upper case; a shorter text that is a prefix of the
// longer one sorts first. Answers <0, 0 or >0.
int CompareNoCase(std::string_view a, std::string_view b);
// True when both have the same length and are equal after case folding.
bool EqualsNoCase(std::string_view a, std::string_view b);

// cp1252 bytes to UTF-8. The five bytes cp1252 leaves undefined (0x81 0x8D 0x8F 0x90 0x9D) map
// to the C1 control of the same number, so every byte survives a round trip.
std::string ToUtf8(std::string_view cp1252);
// UTF-8 to cp1252. Characters cp1252 cannot hold, and malformed sequences (each bad byte), become
// '?'.
std::string FromUtf8(std::string_view utf8);

}  // namespace rt
