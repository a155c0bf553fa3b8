#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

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

// What follows the backslash of a byte a literal string escapes; 0 for bytes written as they are.
struct PdfEscapeTable {
  char of[256];
};
constexpr PdfEscapeTable MakePdfEscapes() {
  PdfEscapeTable t{};
  t.of[uint8_t('(')] = '(';
  t.of[uint8_t(')')] = ')';
  t.of[uint8_t('\\')] = '\\';
  t.of[uint8_t('\r')] = 'r';
  t.of[uint8_t('\n')] = 'n';
  return t;
}
inline constexpr PdfEscapeTable kPdfEscapes = MakePdfEscapes();

// Appends PDF tokens to a growing byte buffer: numbers without locale or printf overhead
// (content streams of text-heavy pages are written by the thousand per second), names and
// strings escaped as PDF syntax wants them. Hot writers take room() once for a whole operator,
// write through the pointer with the Put* functions, and commit() where they stopped.
class PdfBuffer {
 public:
  // Bytes Put* may write at the pointer it is given, whatever it keeps of them.
  static constexpr size_t kNumberRoom = 24;

  PdfBuffer() = default;
  PdfBuffer(PdfBuffer&& o) noexcept { swap(o); }
  PdfBuffer& operator=(PdfBuffer&& o) noexcept {
    swap(o);
    o.clear();
    return *this;
  }
  PdfBuffer(const PdfBuffer&) = delete;
  PdfBuffer& operator=(const PdfBuffer&) = delete;
  void swap(PdfBuffer& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(capacity_, o.capacity_);
  }

  std::string_view str() const { return std::string_view(data_.get(), size_); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Drops the bytes and keeps the storage.
  void clear() { size_ = 0; }
  void reserve(size_t n) {
    if (n > capacity_) grow(n - size_);
  }

  // At least `n` writable bytes behind the end; answers where they start. They count once
  // commit() is given the end of what was written there.
  char* room(size_t n) {
    if (capacity_ - size_ < n) grow(n);
    return data_.get() + size_;
  }
  void commit(const char* end) { size_ = size_t(end - data_.get()); }

  PdfBuffer& raw(std::string_view t) {
    char* p = room(t.size());
    if (!t.empty()) std::memcpy(p, t.data(), t.size());
    size_ += t.size();
    return *this;
  }
  PdfBuffer& ch(char c) {
    *room(1) = c;
    ++size_;
    return *this;
  }
  PdfBuffer& integer(int64_t v) {
    commit(PutInteger(room(kNumberRoom), v));
    return *this;
  }
  // A real with at most three decimals, trailing zeros dropped ("12", "0.5", "-3.125").
  PdfBuffer& real(double v) {
    commit(PutReal(room(kNumberRoom), v));
    return *this;
  }
  // Number followed by a blank: the common case inside operators.
  PdfBuffer& num(double v) {
    char* p = PutReal(room(kNumberRoom + 1), v);
    *p++ = ' ';
    commit(p);
    return *this;
  }
  PdfBuffer& inum(int64_t v) {
    char* p = PutInteger(room(kNumberRoom + 1), v);
    *p++ = ' ';
    commit(p);
    return *this;
  }
  // A literal string: the bytes as they are, with ( ) \ and line ends escaped.
  PdfBuffer& string(std::string_view t) {
    char* p = room(2 * t.size() + 2);
    *p++ = '(';
    for (char c : t) p = PutStringByte(p, uint8_t(c));
    *p++ = ')';
    commit(p);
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
    raw("<FEFF");
    char* p = room(4 * t.size() + 1);
    for (unsigned char c : t) {
      const uint16_t u = (c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : c;
      for (int shift = 12; shift >= 0; shift -= 4) *p++ = kHex[(u >> shift) & 0xF];
    }
    *p++ = '>';
    commit(p);
    return *this;
  }

  // --- Writers for room() taken beforehand: each answers the end of what it wrote. ---

  // A whole number in decimal; writes up to kNumberRoom bytes at p.
  static char* PutInteger(char* p, int64_t v) {
    // Written from the right into a scratch piece, then copied whole: a copy of fixed size is
    // cheaper than one of the exact length.
    char buf[2 * kNumberRoom];
    char* const end = buf + kNumberRoom;
    const char* first = Digits(end, v < 0 ? 0 - uint64_t(v) : uint64_t(v), v < 0);
    std::memcpy(p, first, kNumberRoom);
    return p + (end - first);
  }
  // A real as real() writes it; writes up to kNumberRoom bytes at p.
  static char* PutReal(char* p, double v) {
    if (!std::isfinite(v)) v = 0;
    if (v > 1e9) v = 1e9;
    if (v < -1e9) v = -1e9;
    // Rounds half away from zero; cheaper than llround on this hot path.
    int64_t m = int64_t(v * 1000.0 + (v < 0 ? -0.5 : 0.5));
    const bool negative = m < 0;
    if (negative) m = -m;
    // The decimals, then the whole part and its sign, from the right: at most 15 bytes. The
    // decimals are copied four bytes whatever their size: buf has room behind end.
    char buf[2 * kNumberRoom];
    char* const end = buf + kNumberRoom;
    const PdfDecimals& frac = kPdfDecimals.of[m % 1000];
    char* q = end - frac.size;
    std::memcpy(q, frac.text, sizeof frac.text);
    const char* first = Digits(q, uint64_t(m / 1000), negative);
    std::memcpy(p, first, 16);
    return p + (end - first);
  }
  // One byte of a literal string, escaped when PDF syntax wants it; writes up to 2 bytes.
  static char* PutStringByte(char* p, uint8_t c) {
    if (kPdfEscapes.of[c] == 0) {
      *p = char(c);
      return p + 1;
    }
    p[0] = '\\';
    p[1] = kPdfEscapes.of[c];
    return p + 2;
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

  // Makes room for `n` more bytes: at least doubles, so appends stay linear.
  void grow(size_t n) {
    size_t cap = capacity_ < 256 ? 256 : capacity_ * 2;
    if (cap < size_ + n) cap = size_ + n;
    std::unique_ptr<char[]> bigger(new char[cap]);
    if (size_) std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = cap;
  }

  std::unique_ptr<char[]> data_;
  size_t size_ = 0, capacity_ = 0;
};

}  // namespace gdi::detail
