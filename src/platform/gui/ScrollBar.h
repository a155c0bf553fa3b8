// Scroll bars: a range, a thumb position, unit and block sizes. Clicks on the arrows and the
// shaft, and the keyboard, send WM_HSCROLL / WM_VSCROLL to the parent with the bar's handle.
// A held arrow or shaft repeats its step; a dragged thumb follows the mouse (SB_THUMBTRACK)
// and its drop ends at SB_THUMBPOSITION, the end of the track giving the range's maximum.
#pragma once

#include "platform/gui/Window.h"

namespace gui {

class ScrollBar : public Window {
 public:
  ScrollBar(Window& parent, int id, Rect rect, bool vertical, std::uint32_t style = WS_VISIBLE);
  std::string ClassName() const override {
    return vertical_ ? "VerticalScrollBar" : "HorizontalScrollBar";
  }
  bool IsVertical() const { return vertical_; }

  // The range; positions are kept within it. A maximum below the minimum is allowed (the bar
  // then shows no thumb and every position reads as the minimum).
  void SetRange(int min, int max);
  int RangeMin() const { return min_; }
  int RangeMax() const { return max_; }
  int ThumbPosition() const { return pos_; }
  // Sets the thumb, clamped to the range; repaints when it moved.
  void SetThumbPosition(int pos);
  int UnitSize() const { return unit_; }
  int BlockSize() const { return block_; }
  void SetUnitSize(int n) { unit_ = n; }
  void SetBlockSize(int n) { block_ = n; }
  // The position an action of WM_xSCROLL (SB_LINEUP, SB_PAGEDOWN, SB_THUMBPOSITION with the
  // thumb in the high word of wParam, ...) leads to, clamped to the range.
  int PositionFor(int action, std::uintptr_t wParam) const;

  Result Dispatch(Message& m) override;
  void Paint(gdi::DC& dc) override;

 private:
  int Clamp(int p) const;
  void Scroll(int action, int thumb = 0);
  // Thumb rectangle in client pixels for position `pos` (empty when no thumb).
  Rect ThumbRect(int pos) const;
  Rect ThumbRect() const { return ThumbRect(dragging_ ? track_ : pos_); }
  int ArrowSize() const;
  // The action of a press at client point p: an arrow's or the shaft's step, SB_THUMBTRACK on
  // the thumb.
  int ActionAt(Point p) const;
  // The position the thumb's leading edge at `lead` (pixels along the bar) stands for.
  int PositionAtThumb(int lead) const;
  void StopRepeat();

  bool vertical_;
  int min_ = 0;
  int max_ = 100;
  int pos_ = 0;
  int unit_ = 1;
  int block_ = 2;
  bool dragging_ = false;
  int grab_ = 0;     // the mouse's distance from the thumb's leading edge while dragged
  int track_ = 0;    // the position the dragged thumb shows
  int repeat_ = -1;  // the action a held button repeats, or -1
  Point mouse_;      // the mouse while a button is held
};

class VerticalScrollBar : public ScrollBar {
 public:
  VerticalScrollBar(Window& parent, int id, Rect rect, std::uint32_t style = WS_VISIBLE)
      : ScrollBar(parent, id, rect, true, style) {}
};

class HorizontalScrollBar : public ScrollBar {
 public:
  HorizontalScrollBar(Window& parent, int id, Rect rect, std::uint32_t style = WS_VISIBLE)
      : ScrollBar(parent, id, rect, false, style) {}
};

}  // namespace gui
