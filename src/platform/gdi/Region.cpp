/*
 * Wraps a cairo region as a value type for GDI-style region arithmetic. Each object owns its own
 * handle: constructors create or copy one, assignment replaces it and the destructor frees it.
 * Rectangles come in as edges, are stored by cairo as origin and size, and are turned back into
 * edges by box and rects.
 */
#include "platform/gdi/Region.h"

#include <cairo.h>

#include <algorithm>

namespace gdi {
namespace {

// Bounded so that widths fit an int; far beyond any device.
int bound(int v) {
  // Edges at opposite limits are 2^30 apart, still below the int maximum of 2^31 - 1.
  return std::clamp(v, -(1 << 29), 1 << 29);
}

cairo_rectangle_int_t toCairo(const RECT& in) {
  RECT r{bound(in.left), bound(in.top), bound(in.right), bound(in.bottom)};
  // Swapped edges are put in order, so the size is never negative: left 10 and right 4 give x 4,
  // width 6.
  int l = std::min(r.left, r.right), t = std::min(r.top, r.bottom);
  return cairo_rectangle_int_t{l, t, std::max(r.left, r.right) - l, std::max(r.top, r.bottom) - t};
}

}  // namespace

Region::Region() : r_(cairo_region_create()) {}

Region::Region(const RECT& r) {
  cairo_rectangle_int_t c = toCairo(r);
  r_ = cairo_region_create_rectangle(&c);
}

Region::Region(const Region& o) : r_(cairo_region_copy(o.r_)) {}

Region& Region::operator=(const Region& o) {
  if (this != &o) {
    // Copied before the old handle is destroyed, so r_ goes straight from one live region to the
    // next.
    cairo_region_t* c = cairo_region_copy(o.r_);
    cairo_region_destroy(r_);
    r_ = c;
  }
  return *this;
}

Region::~Region() {
  cairo_region_destroy(r_);
}

bool Region::isEmpty() const {
  return cairo_region_is_empty(r_);
}

RECT Region::box() const {
  if (isEmpty()) return RECT{};
  cairo_rectangle_int_t e;
  cairo_region_get_extents(r_, &e);
  // Right and bottom lie just past the last pixel: x 4 with width 6 gives right 10.
  return RECT{e.x, e.y, e.x + e.width, e.y + e.height};
}

bool Region::contains(int x, int y) const {
  return cairo_region_contains_point(r_, x, y);
}

int Region::complexity() const {
  int n = cairo_region_num_rectangles(r_);
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

std::vector<RECT> Region::rects() const {
  int n = cairo_region_num_rectangles(r_);
  std::vector<RECT> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t c;
    cairo_region_get_rectangle(r_, i, &c);
    out.push_back(RECT{c.x, c.y, c.x + c.width, c.y + c.height});
  }
  return out;
}

void Region::offset(int dx, int dy) {
  cairo_region_translate(r_, dx, dy);
}

bool Region::Combine(Region& dest, const Region& a, const Region& b, int mode) {
  // Working on a copy of a lets dest be the same object as a or b, and leaves dest untouched when
  // the mode is unknown.
  Region out(a);
  switch (mode) {
    case RGN_AND:
      cairo_region_intersect(out.r_, b.r_);
      break;
    case RGN_OR:
      cairo_region_union(out.r_, b.r_);
      break;
    case RGN_XOR:
      cairo_region_xor(out.r_, b.r_);
      break;
    case RGN_DIFF:
      cairo_region_subtract(out.r_, b.r_);
      break;
    // The copy of a is already the result; b is ignored.
    case RGN_COPY:
      break;
    default:
      return false;
  }
  dest = out;
  return true;
}

void Region::intersect(const Region& o) {
  cairo_region_intersect(r_, o.r_);
}
void Region::unite(const Region& o) {
  cairo_region_union(r_, o.r_);
}
void Region::subtract(const Region& o) {
  cairo_region_subtract(r_, o.r_);
}

}  // namespace gdi
