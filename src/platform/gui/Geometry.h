// Points, extents and rectangles of the window layer.
//
// Two rectangle shapes live here. `Rect` is the window system's own: left/top inclusive,
// right/bottom exclusive, y growing downward, used for client areas, update regions and
// window positions. `BoundingBox` is the runtime's class for callers: an origin and a signed
// extent, with Left = x, Bottom = y, Right = x + width, Top = y + height.
#pragma once

#include <algorithm>
#include <cstdint>

namespace gui {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Dimension {
  int width = 0;
  int height = 0;
  friend bool operator==(const Dimension&, const Dimension&) = default;
};

// Window-system rectangle: covers columns left..right-1 and rows top..bottom-1.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  static Rect FromXYWH(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  // True when the rectangle covers no pixel.
  bool IsEmpty() const { return right <= left || bottom <= top; }
  // True when (x, y) is a covered pixel.
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool Contains(Point p) const { return Contains(p.x, p.y); }
  // Answers the covered pixels common to both; empty (all zero) when they do not meet.
  Rect Intersect(const Rect& o) const {
    Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
           std::min(bottom, o.bottom)};
    return r.IsEmpty() ? Rect{} : r;
  }
  // Answers the smallest rectangle covering both; an empty side is ignored.
  Rect Union(const Rect& o) const {
    if (IsEmpty()) return o;
    if (o.IsEmpty()) return *this;
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
            std::max(bottom, o.bottom)};
  }
  Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The runtime's rectangle: origin plus signed extent. A negative extent runs from the origin
// towards smaller coordinates. All edge arithmetic is plain integer arithmetic.
class BoundingBox {
 public:
  BoundingBox() = default;
  BoundingBox(Point origin, Dimension extent) : origin_(origin), extent_(extent) {}
  BoundingBox(int x, int y, int w, int h) : origin_{x, y}, extent_{w, h} {}

  Point Origin() const { return origin_; }
  void SetOrigin(Point p) { origin_ = p; }
  Dimension Size() const { return extent_; }
  void SetSize(Dimension d) { extent_ = d; }
  int Width() const { return extent_.width; }
  int Height() const { return extent_.height; }
  void SetWidth(int w) { extent_.width = w; }
  void SetHeight(int h) { extent_.height = h; }

  int Left() const { return origin_.x; }
  int Bottom() const { return origin_.y; }
  int Right() const { return origin_.x + extent_.width; }
  int Top() const { return origin_.y + extent_.height; }

  // Smallest and largest covered column and row, whatever the sign of the extent.
  int AbsLeft() const { return Right() > Left() ? Left() : Right() + 1; }
  int AbsRight() const { return Right() > Left() ? Right() - 1 : Left(); }
  int AbsBottom() const { return Top() > Bottom() ? Bottom() : Top() + 1; }
  int AbsTop() const { return Top() > Bottom() ? Top() - 1 : Bottom(); }
  int AbsWidth() const { return extent_.width < 0 ? -extent_.width : extent_.width; }
  int AbsHeight() const { return extent_.height < 0 ? -extent_.height : extent_.height; }

  // The box as a window-system rectangle: left/top the smallest covered column/row,
  // right/bottom one past the largest.
  int WinLeft() const { return Right() > Left() ? Left() : Right() + 1; }
  int WinRight() const { return Right() > Left() ? Right() : Left() + 1; }
  int WinTop() const { return Bottom() > Top() ? Top() + 1 : Bottom(); }
  int WinBottom() const { return Bottom() > Top() ? Bottom() + 1 : Top(); }
  Rect ToRect() const { return {WinLeft(), WinTop(), WinRight(), WinBottom()}; }

  // True when p lies within the covered area, all four edges included.
  bool AbsPointInside(Point p) const {
    return AbsLeft() <= p.x && p.x <= AbsRight() && AbsBottom() <= p.y && p.y <= AbsTop();
  }
  // Answers the covered corner opposite the origin.
  Point EndPoint() const {
    return {EndOf(origin_.x, extent_.width), EndOf(origin_.y, extent_.height)};
  }
  // Sets the extent so that the box runs from its origin to p inclusive; the origin stays.
  void SetEndPoint(Point p) {
    extent_.width = p.x > origin_.x ? p.x - origin_.x + 1 : p.x - origin_.x - 1;
    extent_.height = p.y > origin_.y ? p.y - origin_.y + 1 : p.y - origin_.y - 1;
  }
  // Makes the extent non-negative, keeping the covered area; answers *this.
  BoundingBox& Normalize() {
    const int l = AbsLeft(), b = AbsBottom(), w = AbsWidth(), h = AbsHeight();
    origin_ = {l, b};
    extent_ = {w, h};
    return *this;
  }
  BoundingBox Clone() const { return *this; }
  BoundingBox CloneNormalized() const { return Clone().Normalize(); }
  // Grows the box to the smallest normalised box covering both; answers *this.
  BoundingBox& Join(const BoundingBox& o) {
    const int r = std::max(AbsRight(), o.AbsRight()), t = std::max(AbsTop(), o.AbsTop());
    origin_ = {std::min(AbsLeft(), o.AbsLeft()), std::min(AbsBottom(), o.AbsBottom())};
    SetEndPoint({r, t});
    return *this;
  }
  friend bool operator==(const BoundingBox&, const BoundingBox&) = default;

 private:
  static int EndOf(int o, int e) { return e > 0 ? o + e - 1 : (e < 0 ? o + e + 1 : o); }
  Point origin_;
  Dimension extent_;
};

// Packs and unpacks the two 16-bit halves of a message parameter.
inline std::intptr_t MakeLParam(int lo, int hi) {
  return static_cast<std::intptr_t>(
      static_cast<std::uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
inline unsigned LoWord(std::intptr_t v) {
  return static_cast<unsigned>(v) & 0xFFFFu;
}
inline unsigned HiWord(std::intptr_t v) {
  return (static_cast<unsigned>(v) >> 16) & 0xFFFFu;
}
// Signed client coordinates out of a mouse message's lParam.
inline Point PointFromLParam(std::intptr_t v) {
  return {static_cast<std::int16_t>(LoWord(v)), static_cast<std::int16_t>(HiWord(v))};
}

}  // namespace gui
