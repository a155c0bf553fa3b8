/*
 * Supplies the byte-level text primitives: case mapping, character classes, comparison without
 * case, and conversion between cp1252 and UTF-8. Case work rests on one pair of 256-entry tables,
 * from which IsUpper and IsLower also derive their answers. The conversions share kHigh for the
 * range 0x80 to 0x9F, where cp1252 and Unicode differ. Converting any cp1252 text to UTF-8 and
 * back gives the same bytes.
 */
#include "platform/runtime/Text.h"

#include <array>
#include <cstdint>

namespace rt {

namespace {

struct CaseTables {
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};
  CaseTables() {
    // Every byte starts out mapped to itself, so one without a partner passes through unchanged.
    // IsUpper and IsLower depend on this, as they test whether the mapping alters the byte.
    for (int i = 0; i < 256; ++i) upper[i] = lower[i] = static_cast<unsigned char>(i);
    auto pair = [this](int up, int low) {
      upper[low] = static_cast<unsigned char>(up);
      lower[up] = static_cast<unsigned char>(low);
    };
    for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
    // These letters lie 32 below their lower-case forms, as in ASCII. 0xD7 and 0xF7 are the
    // multiplication and division signs, not a case pair.
    for (int c = 0xC0; c <= 0xDE; ++c)
      if (c != 0xD7) pair(c, c + 32);
    // Pairs whose distance is not 32, so the loops above cannot produce them.
    pair(0x8A, 0x9A);
    pair(0x8C, 0x9C);
    pair(0x8E, 0x9E);
    pair(0x9F, 0xFF);
  }
};

const CaseTables& Tables() {
  static const CaseTables tables;
  return tables;
}

// A plain char may be signed; without this cast bytes from 128 up would index the tables with
// negative numbers.
unsigned char U(char c) {
  return static_cast<unsigned char>(c);
}

// Unicode code points of the cp1252 bytes 0x80-0x9F; 0 marks the five undefined bytes.
constexpr uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Three bytes are enough for the callers, whose largest value comes from kHigh. 0x20AC becomes E2
// 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The cp1252 byte of a code point, or '?' when cp1252 has none.
char ToCp1252(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  // Only the undefined bytes stand for themselves: U+0081 gives byte 0x81, but U+0080 gives '?',
  // because byte 0x80 already means U+20AC.
  if (cp >= 0x80 && cp <= 0x9F) return kHigh[cp - 0x80] == 0 ? static_cast<char>(cp) : '?';
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == cp) return static_cast<char>(0x80 + i);
  return '?';
}

}  // namespace

char UpperChar(char c) {
  return static_cast<char>(Tables().upper[U(c)]);
}
char LowerChar(char c) {
  return static_cast<char>(Tables().lower[U(c)]);
}

void UpperInPlace(std::string& s) {
  const auto& t = Tables().upper;
  for (char& c : s) c = static_cast<char>(t[U(c)]);
}

void LowerInPlace(std::string& s) {
  const auto& t = Tables().lower;
  for (char& c : s) c = static_cast<char>(t[U(c)]);
}

std::string AllTrim(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

std::string Upper(std::string_view s) {
  std::string out(s);
  UpperInPlace(out);
  return out;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  LowerInPlace(out);
  return out;
}

bool IsUpper(char c) {
  unsigned char u = U(c);
  return Tables().lower[u] != u;
}

bool IsLower(char c) {
  unsigned char u = U(c);
  // Sharp s and micro are lower-case letters without a single-byte upper case.
  return Tables().upper[u] != u || u == 0xDF || u == 0xB5 || u == 0x83;
}

bool IsAlpha(char c) {
  unsigned char u = U(c);
  // 0xAA and 0xBA count as letters although they are neither upper nor lower case.
  return IsUpper(c) || IsLower(c) || u == 0xAA || u == 0xBA;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int CompareNoCase(std::string_view a, std::string_view b) {
  // Folding to upper case decides where the signs between "Z" and "a" sort: "_" (95) comes after
  // every ASCII letter. Otherwise the order is by byte value, and a text that is a prefix of the
  // other comes first.
  const auto& t = Tables().upper;
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int x = t[U(a[i])];
    int y = t[U(b[i])];
    if (x != y) return x - y;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

std::string ToUtf8(std::string_view cp1252) {
  std::string out;
  out.reserve(cp1252.size());
  for (char c : cp1252) {
    // The undefined bytes fall through to the last branch and become the code point of the same
    // number, so 0x81 is written as C2 81.
    unsigned char u = U(c);
    if (u < 0x80)
      out += c;
    else if (u <= 0x9F && kHigh[u - 0x80] != 0)
      AppendUtf8(out, kHigh[u - 0x80]);
    else
      AppendUtf8(out, u);
  }
  return out;
}

std::string FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  const size_t n = utf8.size();
  while (i < n) {
    unsigned char b = U(utf8[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    int len = 0;
    uint32_t cp = 0;
    // Smallest code point that needs a sequence of this length; anything lower is an overlong
    // form.
    uint32_t min = 0;
    if ((b & 0xE0) == 0xC0) {
      len = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4, cp = b & 0x07, min = 0x10000;
    }
    // len stays 0 for a stray continuation byte or an invalid lead byte, and a sequence cut off by
    // the end of the text fails the second test before any byte past it is read.
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      unsigned char cont = U(utf8[i + k]);
      if ((cont & 0xC0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (cont & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are malformed, not characters.
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out += '?';
      // Moves on by one byte only, so a valid character right after a broken lead is not lost: E2
      // 41 gives "?A". A well-formed character that cp1252 lacks is skipped whole and gives a
      // single '?'.
      ++i;
      continue;
    }
    out += ToCp1252(cp);
    i += static_cast<size_t>(len);
  }
  return out;
}

}  // namespace rt
