/*
 * Turns mouse presses into scroll messages for the parent and draws the bar. Dispatch asks
 * ActionAt what lies under the pointer, then either starts a thumb drag or sends one step and arms
 * a repeat timer. None of this changes pos_: the parent hears of it through Scroll, can work out
 * the new value with PositionFor, and the thumb moves for good once SetThumbPosition is called.
 * While a drag lasts, ThumbRect shows track_ instead of pos_. ThumbRect and PositionAtThumb map
 * positions to pixels and back, so they must change together.
 */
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
  // The old position may lie outside the new range; it is pulled in without a message to the
  // parent.
  pos_ = Clamp(pos_);
  Invalidate();
}

int ScrollBar::Clamp(int p) const {
  // std::clamp is undefined when its upper bound is below its lower one, so a reversed range is
  // answered first.
  if (max_ < min_) return min_;
  return std::clamp(p, min_, max_);
}

void ScrollBar::SetThumbPosition(int pos) {
  const int p = Clamp(pos);
  if (p == pos_) return;
  pos_ = p;
  Invalidate();
}

// Only computes; pos_ stays as it is. With pos_ 99, block_ 2 and a maximum of 100, SB_PAGEDOWN
// answers 100. Actions without a case, such as SB_ENDSCROLL, answer the current position.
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
      // The thumb arrives as 16 bits, and the signed cast keeps negative positions: 0xFFFB reads
      // as -5, not 65531.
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
  // At most half the length, so the arrows cannot overlap: a vertical bar 17 wide and 20 high gets
  // two arrows of 10 and no shaft.
  return std::min(vertical_ ? d.width : d.height, len / 2);
}

namespace {
// A held arrow or shaft: the first repeat after this delay, then one every period.
constexpr std::uintptr_t kRepeatTimer = 0x5B01;
constexpr std::uint32_t kRepeatDelayMs = 400;
constexpr std::uint32_t kRepeatPeriodMs = 50;
}  // namespace

Rect ScrollBar::ThumbRect(int pos) const {
  if (max_ <= min_) return {};
  const Dimension d = CanvasArea();
  const int a = ArrowSize();
  const int len = (vertical_ ? d.height : d.width) - 2 * a;
  const int thick = vertical_ ? d.width : d.height;
  const int size = std::max(8, std::min(thick, len));
  if (len <= size) return {};
  // The product is taken in 64 bits before dividing. On a vertical bar 17 by 200 with range 0 to
  // 100, arrows and thumb are 17 and the shaft is 166, so position 50 starts at 17 + 149 * 50 /
  // 100 = 91.
  const int off = a + static_cast<int>(static_cast<long long>(len - size) * (Clamp(pos) - min_) /
                                       (max_ - min_));
  return vertical_ ? Rect{0, off, d.width, off + size} : Rect{off, 0, off + size, d.height};
}

int ScrollBar::PositionAtThumb(int lead) const {
  const Rect t = ThumbRect(min_);
  // Past this test the shaft is longer than the thumb, so travel is positive and can serve as a
  // divisor.
  if (t.IsEmpty()) return pos_;
  const Dimension d = CanvasArea();
  const int a = ArrowSize();
  const int size = vertical_ ? t.Height() : t.Width();
  const int travel = (vertical_ ? d.height : d.width) - 2 * a - size;
  const int along = std::clamp(lead - a, 0, travel);
  // Rounded to the nearest position, so the end of the track is the range's maximum.
  const long long span = max_ - min_;
  // Adding half the divisor rounds to nearest. With travel 149 and span 100, a lead of 91 gives
  // along 74 and (74 * 200 + 149) / 298 = 50.
  return Clamp(min_ + static_cast<int>((along * span * 2 + travel) / (2LL * travel)));
}

int ScrollBar::ActionAt(Point p) const {
  const int along = vertical_ ? p.y : p.x;
  const Dimension d = CanvasArea();
  const int len = vertical_ ? d.height : d.width;
  const Rect t = ThumbRect();
  if (along < ArrowSize()) return SB_LINEUP;
  if (along >= len - ArrowSize()) return SB_LINEDOWN;
  if (!t.IsEmpty() && t.Contains(p)) return SB_THUMBTRACK;
  if (!t.IsEmpty() && along < (vertical_ ? t.top : t.left)) return SB_PAGEUP;
  if (!t.IsEmpty() && along >= (vertical_ ? t.bottom : t.right)) return SB_PAGEDOWN;
  // Without a thumb the whole shaft pages down. With one, -1 is left for a point level with the
  // thumb but outside it crosswise; Dispatch then starts nothing.
  return t.IsEmpty() ? SB_PAGEDOWN : -1;
}

void ScrollBar::StopRepeat() {
  if (repeat_ < 0) return;
  // Cleared before the capture is released, so that a WM_CAPTURECHANGED caused by the release
  // finds no repeat to stop.
  repeat_ = -1;
  GetDesktop().KillTimer(GetHandle(), kRepeatTimer);
  if (GetDesktop().Capture() == this) GetDesktop().ReleaseCapture();
  Scroll(SB_ENDSCROLL);
}

Result ScrollBar::Dispatch(Message& m) {
  // A second click soon after the first is a click too: the window system reports it as a
  // double click.
  if ((m.msg == WM_LBUTTONDOWN || m.msg == WM_LBUTTONDBLCLK) && IsEnabled()) {
    const Point p = PointFromLParam(m.lParam);
    const int action = ActionAt(p);
    mouse_ = p;
    if (action == SB_THUMBTRACK) {
      const Rect t = ThumbRect();
      dragging_ = true;
      track_ = pos_;
      // Keeps the thumb from jumping to the pointer: a press at 95 on a thumb starting at 91
      // stores 4, which later moves subtract again.
      grab_ = (vertical_ ? p.y - t.top : p.x - t.left);
      GetDesktop().SetCapture(this);
      Invalidate();
    } else if (action >= 0) {
      const Handle h = GetHandle();
      Scroll(action);
      // The parent's handler may destroy this bar during Scroll. The handle saved beforehand tells
      // whether it still exists, so no member may be used before this check.
      if (!GetDesktop().FromHandle(h)) return Result::Handled(0);
      repeat_ = action;
      GetDesktop().SetCapture(this);
      GetDesktop().SetTimer(h, kRepeatTimer, kRepeatDelayMs);
    }
    return Result::Handled(0);
  }
  if (m.msg == WM_TIMER && m.wParam == kRepeatTimer) {
    if (repeat_ < 0) {
      GetDesktop().KillTimer(GetHandle(), kRepeatTimer);
      return Result::Handled(0);
    }
    // Setting the same timer again replaces the first delay with the shorter period. It comes
    // before Scroll, after which the bar may be gone.
    GetDesktop().SetTimer(GetHandle(), kRepeatTimer, kRepeatPeriodMs);
    // The shaft repeats only while the mouse is still on the same side of the thumb.
    if (ActionAt(mouse_) == repeat_) Scroll(repeat_);
    return Result::Handled(0);
  }
  if (m.msg == WM_MOUSEMOVE && (dragging_ || repeat_ >= 0)) {
    const Point p = PointFromLParam(m.lParam);
    mouse_ = p;
    if (dragging_) {
      const int pos = PositionAtThumb((vertical_ ? p.y : p.x) - grab_);
      if (pos != track_) {
        track_ = pos;
        Invalidate();
        Scroll(SB_THUMBTRACK, pos);
      }
    }
    return Result::Handled(0);
  }
  if (m.msg == WM_LBUTTONUP && repeat_ >= 0) {
    StopRepeat();
    return Result::Handled(0);
  }
  if (m.msg == WM_LBUTTONUP && dragging_) {
    const Point p = PointFromLParam(m.lParam);
    track_ = PositionAtThumb((vertical_ ? p.y : p.x) - grab_);
    // Cleared before ReleaseCapture, so the release is not taken for an abandoned drag below. The
    // thumb shows pos_ again from here on.
    dragging_ = false;
    GetDesktop().ReleaseCapture();
    Invalidate();
    Scroll(SB_THUMBPOSITION, track_);
    Scroll(SB_ENDSCROLL);
    return Result::Handled(0);
  }
  if (m.msg == WM_CAPTURECHANGED) {
    // Capture lost in mid-drag: no SB_THUMBPOSITION is sent, and the thumb falls back to pos_.
    if (dragging_) {
      dragging_ = false;
      Invalidate();
    }
    if (repeat_ >= 0) {
      repeat_ = -1;
      GetDesktop().KillTimer(GetHandle(), kRepeatTimer);
    }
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
      // Half-width of the slice: 0, 1, 2, 3 for the first arrow gives widths 1, 3, 5, 7, and the
      // last arrow runs the other way.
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
