#pragma once
// A page's contents while the PDF context draws it: the operators written so far, and the plain
// level texts, whose operators are written only when the page is put together. Writing a text's
// operators (its numbers, escapes and glyph shifts) is most of what a text-heavy page costs; a
// document that compresses its pages on a worker thread puts them together there, while the next
// page is drawn. The bytes are those the context would have written in place.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gdi/detail/PdfBuffer.h"
#include "platform/gdi/detail/PdfTextCache.h"

namespace gdi::detail {

// What putting texts together keeps from text to text: the text start of the last font and size,
// and the text of recent coordinates. It depends only on what it is keyed by, so any one of them
// gives the same bytes.
struct PdfTextMemo {
  PdfTextStart start;
  PdfCoordinates coordinates;
};

// A growing array of plain values, not set before they are written.
template <class T>
class PdfPodArray {
 public:
  size_t size() const { return size_; }
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  void clear() { size_ = 0; }
  // Room for `n` more values at the end; answers where they go.
  T* extend(size_t n) {
    if (capacity_ - size_ < n) grow(n);
    T* p = data_.get() + size_;
    size_ += n;
    return p;
  }
  void swap(PdfPodArray& o) noexcept {
    data_.swap(o.data_);
    std::swap(size_, o.size_);
    std::swap(capacity_, o.capacity_);
  }

 private:
  void grow(size_t n) {
    size_t cap = capacity_ < 64 ? 64 : capacity_ * 2;
    if (cap < size_ + n) cap = size_ + n;
    std::unique_ptr<T[]> bigger(new T[cap]);
    if (size_) std::memcpy(bigger.get(), data_.get(), size_ * sizeof(T));
    data_ = std::move(bigger);
    capacity_ = cap;
  }
  std::unique_ptr<T[]> data_;
  size_t size_ = 0, capacity_ = 0;
};

class PdfPageContent {
 public:
  // The operators; drawing appends to them.
  PdfBuffer& bytes() { return bytes_; }
  const PdfBuffer& bytes() const { return bytes_; }
  bool empty() const { return bytes_.empty() && texts_.empty(); }
  // About the bytes the page takes put together.
  size_t size() const { return bytes_.size() + 4 * codes_.size(); }
  void clear() {
    bytes_.clear();
    texts_.clear();
    codes_.clear();
    xs_.clear();
    kept_.clear();
  }
  void swap(PdfPageContent& o) noexcept {
    bytes_.swap(o.bytes_);
    texts_.swap(o.texts_);
    codes_.swap(o.codes_);
    xs_.swap(o.xs_);
    kept_.swap(o.kept_);
  }

  // Texts are level texts in the document's font `font` (its 256 widths in thousandths of the
  // em, which must outlive the page), at em sizes `emX` along and `emY` across in device units,
  // on the device baseline `y`, of `count` (at least 1) glyphs. Their operators go where the
  // operators end when they are added.

  // A text whose glyphs the caller places: it writes their codes and device x into the answer
  // (valid until the next text is added).
  struct Glyphs {
    std::uint8_t* codes;
    double* x;
  };
  Glyphs AddLevelText(int font, const double* widths, double emX, double emY, double y,
                      size_t count) {
    const size_t first = codes_.size();
    texts_.push_back(LevelText{bytes_.size(), widths, font, emX, emY, y, first, count, nullptr, 0,
                               0, 0, 0, xs_.size()});
    return Glyphs{codes_.extend(count), xs_.extend(count)};
  }
  // A text of the bytes `codes` placed one after another by the advances `advances` (256, by
  // byte, in logical units; kept alive with Keep): glyph i at device x
  // (ox + the advances before it - wOrgX) * sx + vOrgX.
  void AddPlacedText(int font, const double* widths, double emX, double emY, double y,
                     const std::uint8_t* codes, size_t count, const double* advances, double ox,
                     double wOrgX, double sx, double vOrgX) {
    const size_t first = codes_.size();
    texts_.push_back(LevelText{bytes_.size(), widths, font, emX, emY, y, first, count, advances, ox,
                               wOrgX, sx, vOrgX, 0});
    std::memcpy(codes_.extend(count), codes, count);
  }
  // Keeps `owner` (what placed texts' advances belong to) until the page is cleared.
  void Keep(std::shared_ptr<const void> owner) { kept_.push_back(std::move(owner)); }
  // Whether `owner` is the one kept last.
  bool KeptLast(const void* owner) const { return !kept_.empty() && kept_.back().get() == owner; }

  // Writes the whole contents into `out` (emptied first): the operators, each text's operators
  // where it was added.
  void Assemble(PdfBuffer& out, PdfTextMemo& memo) const;

 private:
  struct LevelText {
    size_t at;  // where in bytes_ its operators go
    const double* widths;
    int font;
    double emX, emY, y;
    size_t first, count;     // its codes in codes_
    const double* advances;  // placed texts: the advances, and where they place from
    double ox, wOrgX, sx, vOrgX;
    size_t xs;  // the others: their glyphs' x in xs_
  };
  // The operators of one text: "BT /Fn 1 Tf a b c d x y Tm [(...)] TJ ET".
  template <class Xs>
  void writeText(PdfBuffer& out, const LevelText& t, Xs x, PdfTextMemo& memo) const;

  PdfBuffer bytes_;
  std::vector<LevelText> texts_;
  PdfPodArray<std::uint8_t> codes_;
  PdfPodArray<double> xs_;
  std::vector<std::shared_ptr<const void>> kept_;
};

}  // namespace gdi::detail
