/*
 * Push buttons, check boxes and radio buttons turn mouse, Space and BM_CLICK messages into a call
 * of Click, which changes the mark if there is one and then sends WM_COMMAND to the parent before
 * it returns. A change of state only invalidates the window; the drawing follows through Paint,
 * where the two marked kinds share DrawMark. Messages that a Dispatch does not settle go on to
 * Window::Dispatch. The group box handles no input here and only draws a frame with a caption.
 */
#include "platform/gui/Button.h"

#include <optional>

#include "platform/gui/Desktop.h"
#include "platform/gui/Resources.h"
#include "platform/gui/detail/Draw.h"

namespace gui {

namespace {

// The messages a check box and a radio button answer alike: Space and BM_CLICK click it,
// BM_GETCHECK / BM_SETCHECK read and set its mark, focus and enable changes repaint it (and go on
// to the default handling). Answers nothing for every other message.
template <class Box>
std::optional<Result> DispatchMarkMessage(Box& box, Message& m) {
  switch (m.msg) {
    case WM_KEYDOWN:
      // Other keys stay unanswered, so the caller hands them to Window::Dispatch.
      if (static_cast<int>(m.wParam) != VK_SPACE) return std::nullopt;
      box.Click();
      return Result::Handled(0);
    case BM_CLICK:
      box.Click();
      return Result::Handled(0);
    case BM_GETCHECK:
      return Result::Handled(box.Checked() ? 1 : 0);
    case BM_SETCHECK:
      box.SetChecked(m.wParam != 0);
      return Result::Handled(0);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      // Text colour and focus rectangle depend on these states. The empty answer still lets
      // Window::Dispatch do its part.
      box.Invalidate();
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// The message is sent, not posted, so the parent's handler has finished when this returns. A
// control without a parent notifies nobody.
void NotifyParent(Window& w, int code) {
  if (Window* p = w.Parent())
    w.GetDesktop().SendMessage(p->GetHandle(), WM_COMMAND,
                               static_cast<std::uintptr_t>(MakeLParam(w.Id(), code)),
                               static_cast<std::intptr_t>(w.GetHandle()));
}

// The DC's vertical resolution takes part in the choice, so a size in points suits the surface
// being drawn on.
gdi::HFONT FontOf(const Window& w, gdi::DC& dc) {
  const auto& f = w.GetFont();
  return detail::DialogFont(dc.GetDeviceCaps(gdi::LOGPIXELSY), f.face, f.points, f.bold);
}

Color TextColor(const Window& w) {
  return w.IsEnabled() ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
}

void DrawMark(gdi::DC& dc, const Window& w, bool round, bool checked) {
  const Rect c = w.ClientRect();
  const int s = 13;
  // Centred vertically: in a client area 17 high the box starts at (17 - 13) / 2 = 2.
  const Rect box = Rect::FromXYWH(0, (c.Height() - s) / 2, s, s);
  if (round) {
    detail::Disc(dc, box, GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_BTNSHADOW));
  } else {
    detail::Fill(dc, box, GetSysColor(COLOR_WINDOW));
    detail::Frame3D(dc, box, true);
  }
  if (checked) {
    const Color ink = TextColor(w);
    if (round) {
      // Four pixels off each side of the 13 leave a dot of 5 by 5.
      detail::Disc(dc, {box.left + 4, box.top + 4, box.right - 4, box.bottom - 4}, ink, ink);
    } else {
      // The tick is seven columns, each one pixel wide and two high. Counted from the top of the
      // box, y runs 6, 7, 8 down the short stroke and 9, 8, 7, 6 up the long one.
      for (int i = 0; i < 7; ++i) {
        const int y = i < 3 ? box.top + 6 + i : box.top + 8 - (i - 3) + 1;
        detail::Fill(dc, {box.left + 3 + i, y - 1, box.left + 4 + i, y + 1}, ink);
      }
    }
  }
  detail::Text(dc, {s + 4, 0, c.right, c.bottom}, detail::StripMnemonic(w.Caption()),
               detail::Align::Left, TextColor(w), FontOf(w, dc));
  if (w.GetDesktop().Focus() == &w) detail::FocusRect(dc, {s + 2, 1, c.right, c.bottom - 1});
}

}  // namespace

PushButton::PushButton(Window& parent, int id, Rect rect, const std::string& text,
                       std::uint32_t style)
    : Window(parent, id, rect, style) {
  SetCaption(text);
}

// The default state lives in this style bit, which Desktop::DialogNavigation reads to find the
// button for Enter. Siblings are left as they are, so moving the default takes a call on both
// buttons.
void PushButton::SetDefault(bool on) {
  if (on)
    style_ |= BS_DEFPUSHBUTTON;
  else
    style_ &= ~BS_DEFPUSHBUTTON;
  Invalidate();
}

void PushButton::SetImage(const ImageResource* image) {
  image_ = image;
  Invalidate();
}

void PushButton::Click() {
  if (!IsEnabled() || IsDestroyed()) return;
  NotifyParent(*this, BN_CLICKED);
}

Result PushButton::Dispatch(Message& m) {
  switch (m.msg) {
    case WM_LBUTTONDOWN:
      if (!IsEnabled()) return Result::Handled(0);
      tracking_ = pressed_ = true;
      // With the capture, moves and the release arrive here even when the pointer has left the
      // button.
      GetDesktop().SetCapture(this);
      Invalidate();
      return Result::Handled(0);
    case WM_MOUSEMOVE:
      if (tracking_) {
        // Dragging off the button lifts it and dragging back presses it again; only a change
        // repaints.
        const bool in = ClientRect().Contains(PointFromLParam(m.lParam));
        if (in != pressed_) {
          pressed_ = in;
          Invalidate();
        }
      }
      return Result::Handled(0);
    case WM_LBUTTONUP: {
      if (!tracking_) return Result::Handled(0);
      // Tracking and pressed state are cleared before ReleaseCapture, because that sends
      // WM_CAPTURECHANGED to this window at once.
      tracking_ = false;
      const bool in = ClientRect().Contains(PointFromLParam(m.lParam));
      pressed_ = false;
      GetDesktop().ReleaseCapture();
      Invalidate();
      // Comes last because the parent's handler runs inside Click and may change or close things;
      // no member is used afterwards.
      if (in) Click();
      return Result::Handled(0);
    }
    case WM_KEYDOWN:
      if (static_cast<int>(m.wParam) == VK_SPACE) {
        Click();
        return Result::Handled(0);
      }
      break;
    case BM_CLICK:
      Click();
      return Result::Handled(0);
    case BM_GETSTATE:
      // A pressed button that also has the focus answers 4 | 8 = 12.
      return Result::Handled((pressed_ ? 4 : 0) | (GetDesktop().Focus() == this ? 8 : 0));
    case BM_SETSTYLE:
      SetDefault((m.wParam & BS_DEFPUSHBUTTON) != 0);
      return Result::Handled(0);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      Invalidate();
      break;
    default:
      break;
  }
  return Window::Dispatch(m);
}

void PushButton::Paint(gdi::DC& dc) {
  const Rect c = ClientRect();
  detail::Fill(dc, c, GetSysColor(COLOR_BTNFACE));
  Rect face = c;
  if (IsDefault()) {
    detail::Outline(dc, c, Color{0, 0, 0});
    // The black outline takes the outermost pixel, so the 3D frame moves in by one.
    face = {c.left + 1, c.top + 1, c.right - 1, c.bottom - 1};
  }
  detail::Frame3D(dc, face, pressed_);
  const int shift = pressed_ ? 1 : 0;
  if (image_) {
    // An image 16 wide in a button 75 wide starts at (75 - 16) / 2 = 29, or at 30 while pressed.
    const int x = (c.Width() - image_->width) / 2 + shift;
    const int y = (c.Height() - image_->height) / 2 + shift;
    if (IsEnabled())
      detail::Image(dc, *image_, x, y);
    else
      detail::GreyImage(dc, *image_, x, y);
  } else {
    detail::Text(dc, c.Offset(shift, shift), detail::StripMnemonic(Caption()),
                 detail::Align::Center, TextColor(*this), FontOf(*this, dc));
  }
  if (GetDesktop().Focus() == this)
    detail::FocusRect(dc, {c.left + 3, c.top + 3, c.right - 3, c.bottom - 3});
}

CheckBox::CheckBox(Window& parent, int id, Rect rect, const std::string& text, std::uint32_t style)
    : Window(parent, id, rect, style) {
  SetCaption(text);
}

// Sets the mark without telling the parent; only Click notifies.
void CheckBox::SetChecked(bool on) {
  if (checked_ == on) return;
  checked_ = on;
  Invalidate();
}

void CheckBox::Click() {
  if (!IsEnabled() || IsDestroyed()) return;
  // The mark changes first, so the parent's handler already reads the new state.
  SetChecked(!checked_);
  NotifyParent(*this, BN_CLICKED);
}

Result CheckBox::Dispatch(Message& m) {
  switch (m.msg) {
    case WM_LBUTTONDOWN:
      if (IsEnabled()) {
        tracking_ = true;
        GetDesktop().SetCapture(this);
      }
      return Result::Handled(0);
    case WM_LBUTTONUP:
      if (tracking_) {
        tracking_ = false;
        GetDesktop().ReleaseCapture();
        // A release outside the client area ends the tracking but leaves the mark alone.
        if (ClientRect().Contains(PointFromLParam(m.lParam))) Click();
      }
      return Result::Handled(0);
    default:
      break;
  }
  if (auto answer = DispatchMarkMessage(*this, m)) return *answer;
  return Window::Dispatch(m);
}

void CheckBox::Paint(gdi::DC& dc) {
  DrawMark(dc, *this, false, checked_);
}

RadioButton::RadioButton(Window& parent, int id, Rect rect, const std::string& text,
                         std::uint32_t style)
    : Window(parent, id, rect, style) {
  SetCaption(text);
}

void RadioButton::SetChecked(bool on) {
  if (checked_ == on) return;
  checked_ = on;
  Invalidate();
}

void RadioButton::Click() {
  if (!IsEnabled() || IsDestroyed()) return;
  if (Window* p = Parent()) {
    // The group runs from the nearest WS_GROUP control at or before this one to the next.
    const auto& kids = p->Children();
    std::size_t me = 0;
    while (me < kids.size() && kids[me] != this) ++me;
    // With children A (WS_GROUP), B, C and D (WS_GROUP), a click on C has me = 2, walks back to
    // first = 0, and the loop below clears A and B and stops at D.
    std::size_t first = me;
    while (first > 0 && !(kids[first]->Style() & WS_GROUP)) --first;
    for (std::size_t i = first; i < kids.size(); ++i) {
      if (i > first && (kids[i]->Style() & WS_GROUP)) break;
      // Other kinds of control in the range are passed over. SetChecked sends nothing, so the
      // parent hears only of the button clicked.
      if (auto* r = dynamic_cast<RadioButton*>(kids[i]); r && r != this) r->SetChecked(false);
    }
  }
  // Set, not toggled: clicking a checked radio button leaves it checked and still notifies.
  SetChecked(true);
  NotifyParent(*this, BN_CLICKED);
}

Result RadioButton::Dispatch(Message& m) {
  switch (m.msg) {
    case WM_LBUTTONUP:
      if (ClientRect().Contains(PointFromLParam(m.lParam))) Click();
      return Result::Handled(0);
    case WM_LBUTTONDOWN:
      return Result::Handled(0);
    default:
      break;
  }
  if (auto answer = DispatchMarkMessage(*this, m)) return *answer;
  return Window::Dispatch(m);
}

void RadioButton::Paint(gdi::DC& dc) {
  DrawMark(dc, *this, true, checked_);
}

GroupBox::GroupBox(Window& parent, int id, Rect rect, const std::string& text, std::uint32_t style)
    : Window(parent, id, rect, style) {
  SetCaption(text);
}

void GroupBox::Paint(gdi::DC& dc) {
  const Rect c = ClientRect();
  gdi::HFONT f = FontOf(*this, dc);
  const int lh = detail::LineHeight(dc, f);
  // The top edge runs through the middle of the caption line: with a line height of 16 it lies at
  // y = 8.
  detail::Outline(dc, {c.left, c.top + lh / 2, c.right, c.bottom}, GetSysColor(COLOR_BTNSHADOW));
  const std::string t = detail::StripMnemonic(Caption());
  if (!t.empty()) {
    const int w = detail::TextWidth(dc, t, f);
    // Wipes the frame line behind the caption with two pixels to spare on both sides: a text 40
    // wide clears x from 8 to 52 and stands at 10 to 50.
    detail::Fill(dc, {8, c.top, 8 + w + 4, c.top + lh}, GetSysColor(COLOR_BTNFACE));
    detail::Text(dc, {10, c.top, 10 + w + 2, c.top + lh}, t, detail::Align::Left, TextColor(*this),
                 f);
  }
}

}  // namespace gui
