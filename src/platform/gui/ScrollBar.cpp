#include "platform/gui/ScrollBar.h"

#include <algorithm>

#include "platform/gui/Desktop.h"
#include "platform/gui/detail/Draw.h"

namespace gui {

ScrollBar::ScrollBar(Window& parent, int id, Rect rect, bool vertical, std::uint32_t style)
    : Window(parent, id, rect, style), vertical_(vertical) {}

void ScrollBar::SetRange(int min, int max) {
  min_ = min;
  max_ = max;
  pos_ = Clamp(pos_);
  Invalidate();
}

int ScrollBar::Clamp(int p) const {
  if (max_ < min_) return min_;
  return std::clamp(p, min_, max_);
}

void ScrollBar::SetThumbPosition(int pos) {
  const int p = Clamp(pos);
  if (p == pos_) return;
  pos_ = p;
  Invalidate();
}

int ScrollBar::PositionFor(int action, std::uintptr_t wParam) const {
  switch (action) {
    case SB_LINEUP:
      return Clamp(pos_ - unit_);
    case SB_LINEDOWN:
      return Clamp(pos_ + unit_);
    case SB_PAGEUP:
      return Clamp(pos_ - block_);
    case SB_PAGEDOWN:
      return Clamp(pos_ + block_);
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      return Clamp(static_cast<std::int16_t>(HiWord(static_cast<std::intptr_t>(wParam))));
    case SB_TOP:
      return Clamp(min_);
    case SB_BOTTOM:
      return Clamp(max_);
    default:
      return pos_;
  }
}

void ScrollBar::Scroll(int action, int thumb) {
  if (!Parent()) return;
  const std::uintptr_t w = static_cast<std::uintptr_t>(MakeLParam(action, thumb));
  GetDesktop().SendMessage(Parent()->GetHandle(), vertical_ ? WM_VSCROLL : WM_HSCROLL, w,
                           static_cast<std::intptr_t>(GetHandle()));
}

int ScrollBar::ArrowSize() const {
  const Dimension d = CanvasArea();
  const int len = vertical_ ? d.height : d.width;
  return std::min(vertical_ ? d.width : d.height, len / 2);
}

Rect ScrollBar::ThumbRect() const {
  if (max_ <= min_) return {};
  const Dimension d = CanvasArea();
  const int a = ArrowSize();
  const int len = (vertical_ ? d.height : d.width) - 2 * a;
  const int thick = vertical_ ? d.width : d.height;
  const int size = std::max(8, std::min(thick, len));
  if (len <= size) return {};
  const int off =
      a + static_cast<int>(static_cast<long long>(len - size) * (pos_ - min_) / (max_ - min_));
  return vertical_ ? Rect{0, off, d.width, off + size} : Rect{off, 0, off + size, d.height};
}

Result ScrollBar::Dispatch(Message& m) {
  if (m.msg == WM_LBUTTONDOWN && IsEnabled()) {
    const Point p = PointFromLParam(m.lParam);
    const int along = vertical_ ? p.y : p.x;
    const Dimension d = CanvasArea();
    const int len = vertical_ ? d.height : d.width;
    const Rect t = ThumbRect();
    if (along < ArrowSize())
      Scroll(SB_LINEUP);
    else if (along >= len - ArrowSize())
      Scroll(SB_LINEDOWN);
    else if (!t.IsEmpty() && t.Contains(p)) {
      dragging_ = true;
      GetDesktop().SetCapture(this);
    } else if (!t.IsEmpty() && along < (vertical_ ? t.top : t.left))
      Scroll(SB_PAGEUP);
    else
      Scroll(SB_PAGEDOWN);
    return Result::Handled(0);
  }
  if (m.msg == WM_MOUSEMOVE && dragging_) return Result::Handled(0);
  if (m.msg == WM_LBUTTONUP && dragging_) {
    dragging_ = false;
    GetDesktop().ReleaseCapture();
    const Point p = PointFromLParam(m.lParam);
    const Dimension d = CanvasArea();
    const int a = ArrowSize();
    const int len = (vertical_ ? d.height : d.width) - 2 * a;
    const int along = std::clamp((vertical_ ? p.y : p.x) - a, 0, std::max(1, len));
    const int pos =
        min_ + static_cast<int>(static_cast<long long>(along) * (max_ - min_) / std::max(1, len));
    Scroll(SB_THUMBPOSITION, Clamp(pos));
    Scroll(SB_ENDSCROLL);
    return Result::Handled(0);
  }
  return Window::Dispatch(m);
}

void ScrollBar::Paint(gdi::DC& dc) {
  const Rect c = ClientRect();
  detail::Fill(dc, c, Color{225, 225, 225});
  const int a = ArrowSize();
  const Rect first = vertical_ ? Rect{0, 0, c.right, a} : Rect{0, 0, a, c.bottom};
  const Rect last = vertical_ ? Rect{0, c.bottom - a, c.right, c.bottom}
                              : Rect{c.right - a, 0, c.right, c.bottom};
  const Color ink = IsEnabled() && max_ > min_ ? Color{0, 0, 0} : GetSysColor(COLOR_GRAYTEXT);
  for (int end = 0; end < 2; ++end) {
    const Rect& r = end == 0 ? first : last;
    detail::Fill(dc, r, GetSysColor(COLOR_BTNFACE));
    detail::Frame3D(dc, r, false);
    // A small triangle pointing away from the shaft.
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const bool towardsStart = end == 0;
    for (int i = 0; i < 4; ++i) {
      const int k = towardsStart ? i : 3 - i;
      if (vertical_)
        detail::Fill(dc, {cx - k, cy - 2 + i, cx + k + 1, cy - 1 + i}, ink);
      else
        detail::Fill(dc, {cx - 2 + i, cy - k, cx - 1 + i, cy + k + 1}, ink);
    }
  }
  const Rect t = ThumbRect();
  if (!t.IsEmpty()) {
    detail::Fill(dc, t, GetSysColor(COLOR_BTNFACE));
    detail::Frame3D(dc, t, false);
  }
}

}  // namespace gui
