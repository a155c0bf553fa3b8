#pragma once
// What the PDF context keeps of the text it wrote last, so that what repeats from text to text
// is copied instead of formatted again. What is kept depends only on its key, so a copy is the
// bytes formatting would write.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/gdi/detail/PdfBuffer.h"

namespace gdi {

namespace detail {
// Bytes a text's operators begin with, kept for the key they were written for: a font (or -1)
// and the text matrix's first four numbers.
struct PdfTextStart {
  static constexpr size_t kRoom = 128;  // bytes copy() writes
  int font = -1;
  double key[4] = {0, 0, 0, 0};
  char bytes[kRoom] = {};
  size_t size = 0;  // 0: none kept yet

  bool holds(int f, double a, double b, double c, double d) const {
    return size != 0 && f == font && a == key[0] && b == key[1] && c == key[2] && d == key[3];
  }
  // Writes "BT /Fn 1 Tf " (with a font) and the four numbers, each followed by a blank.
  void write(int f, double a, double b, double c, double d) {
    char* p = bytes;
    if (f >= 0) {
      std::memcpy(p, "BT /F", 5);
      p = PdfBuffer::PutInteger(p + 5, f);
      std::memcpy(p, " 1 Tf ", 6);
      p += 6;
    }
    for (double v : {a, b, c, d}) {
      p = PdfBuffer::PutReal(p, v);
      *p++ = ' ';
    }
    size = size_t(p - bytes);
    font = f;
    key[0] = a, key[1] = b, key[2] = c, key[3] = d;
  }
  // Copies the kept bytes to `p` (kRoom bytes of room); answers their end.
  char* copy(char* p) const {
    std::memcpy(p, bytes, kRoom);
    return p + size;
  }
};

// The text of recent coordinates: texts of a line share their baseline, those of a column their
// left edge, so most text positions were written a moment before. A small table by the value's
// bits; a coordinate's text depends on nothing else.
class PdfCoordinates {
 public:
  // Writes v as PdfBuffer::PutReal does (kNumberRoom bytes of room); answers the end.
  char* put(char* p, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Entry& e = entries_[(bits * 0x9E3779B97F4A7C15ull) >> (64 - kBits)];
    if (e.size == 0 || e.value != v) {
      e.size = uint8_t(PdfBuffer::PutReal(e.text, v) - e.text);
      e.value = v;
    }
    std::memcpy(p, e.text, 16);
    return p + e.size;
  }

 private:
  static constexpr int kBits = 6;
  struct Entry {
    double value = 0;
    char text[PdfBuffer::kNumberRoom] = {};
    uint8_t size = 0;  // 0: empty
  };
  Entry entries_[1 << kBits];
};
}  // namespace detail

}  // namespace gdi
