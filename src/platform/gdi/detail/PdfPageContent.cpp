#include "platform/gdi/detail/PdfPageContent.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace gdi::detail {

namespace {
// Room a text's operators take: those up to the string, each glyph (a byte escaped after a shift
// such as ") -12.5 ("), and the end of the operators.
constexpr size_t kTextHeadRoom = PdfTextStart::kRoom + 64;
constexpr size_t kGlyphRoom = 2 + PdfBuffer::kNumberRoom + 2 + 2;
constexpr size_t kGlyphsPerRoom = 256;
constexpr size_t kTextTailRoom = 16;

// The device x of a placed text's glyphs, one after another, with the sums of the layout that
// places them: its run goes along (1, -0).
struct PlacedXs {
  const std::uint8_t* code;
  const double* advances;
  double ox, wOrgX, sx, vOrgX;
  double cum = 0;
  double operator*() const { return (ox + 1.0 * cum - wOrgX) * sx + vOrgX; }
  PlacedXs& operator++() {
    cum += advances[*code++];
    return *this;
  }
};
}  // namespace

void PdfPageContent::Assemble(PdfBuffer& out, PdfTextMemo& memo) const {
  out.clear();
  out.reserve(size() + texts_.size() * 48);
  const std::string_view all = bytes_.str();
  size_t from = 0;
  for (const LevelText& t : texts_) {
    out.raw(all.substr(from, t.at - from));
    from = t.at;
    if (t.advances)
      writeText(out, t, PlacedXs{codes_.data() + t.first, t.advances, t.ox, t.wOrgX, t.sx, t.vOrgX},
                memo);
    else
      writeText(out, t, xs_.data() + t.xs, memo);
  }
  out.raw(all.substr(from));
}

template <class Xs>
void PdfPageContent::writeText(PdfBuffer& o, const LevelText& t, Xs x, PdfTextMemo& memo) const {
  // The numbers of the general text writer with a cosine of 1 and a sine of 0, computed as it
  // does, so that every byte is the same.
  const double cs = 1.0, sn = 0.0;
  const double emX = t.emX, emY = t.emY;
  const double a = emX * cs, b = -emX * sn, c = -emY * sn, d = -emY * cs;
  if (!memo.start.holds(t.font, a, b, c, d)) memo.start.write(t.font, a, b, c, d);
  const std::uint8_t* code = codes_.data() + t.first;
  size_t left = t.count;
  size_t chunk = std::min(left, kGlyphsPerRoom);
  char* p = o.room(kTextHeadRoom + kGlyphRoom * chunk + kTextTailRoom);
  p = memo.start.copy(p);
  const double x0 = *x;
  p = memo.coordinates.put(p, x0);
  *p++ = ' ';
  p = memo.coordinates.put(p, t.y);
  std::memcpy(p, " Tm [(", 6);
  p += 6;
  // Each glyph where the layout put it, as the general writer places it: a shift wherever the
  // font's own advance would not bring the pen there.
  const double y = t.y;
  double px = x0, py = y;
  const double ux = cs, uy = -sn;
  const double* const widths = t.widths;
  const double perUnit = emX / 1000.0;
  for (bool first = true;;) {
    for (size_t k = chunk; k != 0; --k, ++code, ++x) {
      if (!first) {
        const double along = (*x - px) * ux + (y - py) * uy;
        const double shift = along / emX * 1000.0;
        if (std::abs(shift) > 0.05) {
          std::memcpy(p, ") ", 2);
          p = PdfBuffer::PutReal(p + 2, -shift);
          std::memcpy(p, " (", 2);
          p += 2;
          const double dist = shift * emX / 1000.0;
          px += dist * ux;
          py += dist * uy;
        }
      }
      first = false;
      const std::uint8_t ch = *code;
      p = PdfBuffer::PutStringByte(p, ch);
      const double adv = widths[ch] * perUnit;
      px += adv * ux;
      py += adv * uy;
    }
    left -= chunk;
    if (left == 0) break;
    o.commit(p);
    chunk = std::min(left, kGlyphsPerRoom);
    p = o.room(kGlyphRoom * chunk + kTextTailRoom);
  }
  std::memcpy(p, ")] TJ ET\n", 9);
  o.commit(p + 9);
}

}  // namespace gdi::detail
