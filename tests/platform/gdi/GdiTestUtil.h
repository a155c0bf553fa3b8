#pragma once
// Small helpers for the drawing tests: images, probes and bounding boxes of drawn pixels.

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/ImageDC.h"

namespace gdi::test {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

inline std::unique_ptr<ImageDC> Image(int w, int h, COLORREF bg = kWhite) {
  return ImageDC::Create(w, h, 96, bg);
}

struct Probe {
  int x, y;
  COLORREF color;
};

// Bounding box (exclusive right/bottom) of pixels that differ from `bg`; empty when none.
inline RECT InkBox(const ImageDC& dc, COLORREF bg = kWhite) {
  RECT r{dc.width(), dc.height(), 0, 0};
  for (int y = 0; y < dc.height(); ++y)
    for (int x = 0; x < dc.width(); ++x)
      if (dc.GetPixel(x, y) != bg) {
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x + 1);
        r.bottom = std::max(r.bottom, y + 1);
      }
  if (r.right == 0) return RECT{};
  return r;
}

inline int CountColor(const ImageDC& dc, COLORREF c) {
  int n = 0;
  for (int y = 0; y < dc.height(); ++y)
    for (int x = 0; x < dc.width(); ++x)
      if (dc.GetPixel(x, y) == c) ++n;
  return n;
}

// Selects a created object for the scope and deletes it afterwards.
class Scoped {
 public:
  Scoped(DC& dc, HGDIOBJ h) : dc_(dc), h_(h), old_(dc.SelectObject(h)) {}
  ~Scoped() {
    if (old_) dc_.SelectObject(old_);
    DeleteObject(h_);
  }
  HGDIOBJ handle() const { return h_; }

 private:
  DC& dc_;
  HGDIOBJ h_;
  HGDIOBJ old_;
};

}  // namespace gdi::test
