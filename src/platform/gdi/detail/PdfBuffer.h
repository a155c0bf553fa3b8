#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace gdi::detail {

// The tables PdfBuffer writes numbers with.
inline constexpr char kPdfDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimals of every count of thousandths: "" for 0, ".5" for 500, ".125" for 125.
struct PdfDecimals {
  char text[4];
  uint8_t size;
};
struct PdfDecimalTable {
  PdfDecimals of[1000];
};
constexpr PdfDecimalTable MakePdfDecimals() {
  PdfDecimalTable t{};
  for (int v = 1; v < 1000; ++v) {
    int n = 3, f = v;
    while (f % 10 == 0) {
      f /= 10;
      --n;
    }
    PdfDecimals& d = t.of[v];
    d.text[0] = '.';
    for (int i = n; i >= 1; --i, f /= 10) d.text[i] = char('0' + f % 10);
    d.size = uint8_t(n + 1);
  }
  return t;
}
inline constexpr PdfDecimalTable kPdfDecimals = MakePdfDecimals();

// Appends PDF tokens to a byte string: numbers without locale or printf overhead (content
// streams of text-heavy pages are written by the thousand per second), names and strings
// escaped as PDF syntax wants them.
class PdfBuffer {
 public:
  std::string& str() { return s_; }
  const std::string& str() const { return s_; }
  void clear() { s_.clear(); }
  size_t size() const { return s_.size(); }

  PdfBuffer& raw(std::string_view t) {
    s_.append(t);
    return *this;
  }
  PdfBuffer& ch(char c) {
    s_.push_back(c);
    return *this;
  }
  PdfBuffer& integer(int64_t v) {
    char buf[24];
    char* const end = buf + sizeof buf;
    const char* p = Digits(end, v < 0 ? 0 - uint64_t(v) : uint64_t(v), v < 0);
    s_.append(p, size_t(end - p));
    return *this;
  }
  // A real with at most three decimals, trailing zeros dropped ("12", "0.5", "-3.125").
  PdfBuffer& real(double v) {
    if (!std::isfinite(v)) v = 0;
    if (v > 1e9) v = 1e9;
    if (v < -1e9) v = -1e9;
    // Rounds half away from zero; cheaper than llround on this hot path.
    int64_t m = int64_t(v * 1000.0 + (v < 0 ? -0.5 : 0.5));
    const bool negative = m < 0;
    if (negative) m = -m;
    // Written from the right into one piece: the decimals, then the whole part and its sign.
    // The decimals are copied four bytes whatever their size: buf has room behind end.
    char buf[36];
    char* const end = buf + 32;
    const PdfDecimals& frac = kPdfDecimals.of[m % 1000];
    char* p = end - frac.size;
    std::memcpy(p, frac.text, sizeof frac.text);
    const char* first = Digits(p, uint64_t(m / 1000), negative);
    s_.append(first, size_t(end - first));
    return *this;
  }
  // Number followed by a blank: the common case inside operators.
  PdfBuffer& num(double v) {
    real(v);
    s_.push_back(' ');
    return *this;
  }
  PdfBuffer& inum(int64_t v) {
    integer(v);
    s_.push_back(' ');
    return *this;
  }
  // A literal string: the bytes as they are, with ( ) \ and line ends escaped.
  PdfBuffer& string(std::string_view t) {
    s_.push_back('(');
    for (char c : t) {
      switch (c) {
        case '(':
        case ')':
        case '\\':
          s_.push_back('\\');
          s_.push_back(c);
          break;
        case '\r':
          s_.append("\\r");
          break;
        case '\n':
          s_.append("\\n");
          break;
        default:
          s_.push_back(c);
      }
    }
    s_.push_back(')');
    return *this;
  }
  // A text string for the document information: plain ASCII as a literal, anything else as
  // UTF-16BE with a byte-order mark, from the cp1252 bytes.
  PdfBuffer& textString(std::string_view t) {
    bool ascii = true;
    for (unsigned char c : t) ascii &= c >= 0x20 && c < 0x7F;
    if (ascii) return string(t);
    static const uint16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    static const char kHex[] = "0123456789ABCDEF";
    s_.append("<FEFF");
    for (unsigned char c : t) {
      const uint16_t u = (c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : c;
      for (int shift = 12; shift >= 0; shift -= 4) s_.push_back(kHex[(u >> shift) & 0xF]);
    }
    s_.push_back('>');
    return *this;
  }

 private:
  // Writes `u` in decimal (with a minus sign before it when `negative`) to end just before
  // `end`; answers where it starts.
  static char* Digits(char* end, uint64_t u, bool negative) {
    char* p = end;
    // Two digits a step, from a table of the pairs 00..99.
    while (u >= 100) {
      p -= 2;
      std::memcpy(p, kPdfDigitPairs + 2 * (u % 100), 2);
      u /= 100;
    }
    if (u >= 10) {
      p -= 2;
      std::memcpy(p, kPdfDigitPairs + 2 * u, 2);
    } else {
      *--p = char('0' + u);
    }
    if (negative) *--p = '-';
    return p;
  }

  std::string s_;
};

}  // namespace gdi::detail
