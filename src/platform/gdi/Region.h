#pragma once
// A region: a set of pixels made of rectangles (right and bottom exclusive), in device
// coordinates when used for clipping.

#include <vector>

#include "platform/gdi/Types.h"

struct _cairo_region;

namespace gdi {

class Region {
 public:
  Region();  // empty
  explicit Region(const RECT& r);
  Region(const Region& o);
  Region& operator=(const Region& o);
  ~Region();

  bool isEmpty() const;
  RECT box() const;  // bounding box; all zero when empty
  bool contains(int x, int y) const;
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int complexity() const;
  std::vector<RECT> rects() const;  // disjoint rectangles covering the region
  void offset(int dx, int dy);

  // this := a (mode) b for RGN_AND/OR/XOR/DIFF/COPY (COPY ignores b). Answers false on a bad mode.
  static bool Combine(Region& dest, const Region& a, const Region& b, int mode);
  void intersect(const Region& o);
  void unite(const Region& o);
  void subtract(const Region& o);

  _cairo_region* raw() const { return r_; }  // for backends

 private:
  _cairo_region* r_;
};

}  // namespace gdi
