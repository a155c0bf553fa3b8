/*
 * Text editing on top of the window caption: the caption is the text, and two byte offsets hold
 * the selection, equal when there is just a caret. Typed characters and deleting keys end in
 * ReplaceSelection, while WM_SETTEXT goes through SetText; both store the caption first, then the
 * offsets, then call Changed to repaint and tell the parent. Paint reads the same caption and
 * offsets, so code here that stores new text must also set offsets that fit it.
 */
#include "platform/gui/Edit.h"

#include <algorithm>

#include "platform/gui/Desktop.h"
#include "platform/gui/detail/Draw.h"

namespace gui {

Edit::Edit(Window& parent, int id, Rect rect, bool multiLine, std::uint32_t style)
    : Window(parent, id, rect, style), multiLine_(multiLine) {
  SetBackground(GetSysColor(COLOR_WINDOW));
}

// The parent gets WM_COMMAND with the id in the low half of wParam and EN_CHANGE in the high half,
// so an id must fit in 16 bits.
void Edit::Changed() {
  Invalidate();
  if (Window* p = Parent())
    GetDesktop().SendMessage(p->GetHandle(), WM_COMMAND,
                             static_cast<std::uintptr_t>(MakeLParam(Id(), EN_CHANGE)),
                             static_cast<std::intptr_t>(GetHandle()));
}

void Edit::SetText(const std::string& text) {
  std::string t = limit_ > 0 && text.size() > limit_ ? text.substr(0, limit_) : text;
  SetCaption(std::move(t));
  selStart_ = selEnd_ = Caption().size();
  Changed();
}

// Clamps first and swaps afterwards: with 5 bytes of text, (9, 2) becomes 5 and 2, then 2 and 5.
void Edit::SetSelection(std::size_t start, std::size_t end) {
  const std::size_t n = Caption().size();
  selStart_ = std::min(start, n);
  selEnd_ = std::min(end, n);
  if (selEnd_ < selStart_) std::swap(selStart_, selEnd_);
  Invalidate();
}

std::string Edit::SelectedText() const {
  return Caption().substr(selStart_, selEnd_ - selStart_);
}

bool Edit::ReplaceSelection(const std::string& text) {
  const std::string& t = Caption();
  // The limit is tested on the size after replacing: 10 bytes with 3..5 selected and 4 new ones
  // make 10 - 2 + 4 = 12, refused under a limit of 11 before anything changes.
  const std::size_t newSize = t.size() - (selEnd_ - selStart_) + text.size();
  if (limit_ > 0 && newSize > limit_) return false;
  std::string n = t.substr(0, selStart_) + text + t.substr(selEnd_);
  const std::size_t caret = selStart_ + text.size();
  SetCaption(std::move(n));
  selStart_ = selEnd_ = caret;
  Changed();
  return true;
}

bool Edit::WantsKey(int vk) const {
  switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
    case VK_BACK:
    case VK_DELETE:
      return true;
    case VK_RETURN:
    case VK_UP:
    case VK_DOWN:
      return multiLine_;
    default:
      return false;
  }
}

Result Edit::Dispatch(Message& m) {
  switch (m.msg) {
    case WM_CHAR: {
      const char c = static_cast<char>(m.wParam);
      // Backspace is dropped as a character because WM_KEYDOWN does the deleting; inserting it
      // would put a control byte into the text.
      if (IsReadOnly() || c == '\t' || c == 27 || c == '\b') return Result::Handled(0);
      if (c == '\r' || c == '\n') {
        if (multiLine_) ReplaceSelection("\r\n");
        return Result::Handled(0);
      }
      if (!ReplaceSelection(std::string(1, c))) GetDesktop().Beep();
      return Result::Handled(0);
    }
    case WM_KEYDOWN: {
      const std::size_t n = Caption().size();
      switch (static_cast<int>(m.wParam)) {
        case VK_LEFT:
          // A bare caret moves one byte left and stops at 0; a selection collapses to its start
          // instead, so 2..5 becomes 2.
          SetSelection(selStart_ > 0 && selStart_ == selEnd_ ? selStart_ - 1 : selStart_,
                       selStart_ > 0 && selStart_ == selEnd_ ? selStart_ - 1 : selStart_);
          break;
        case VK_RIGHT:
          SetSelection(std::min(n, selEnd_ == selStart_ ? selEnd_ + 1 : selEnd_),
                       std::min(n, selEnd_ == selStart_ ? selEnd_ + 1 : selEnd_));
          break;
        case VK_HOME:
          SetSelection(0, 0);
          break;
        case VK_END:
          SetSelection(n, n);
          break;
        case VK_BACK:
          if (IsReadOnly()) break;
          // Without a selection, the byte before the caret is selected so that the empty
          // replacement removes it.
          if (selStart_ == selEnd_ && selStart_ > 0) selStart_--;
          ReplaceSelection("");
          break;
        case VK_DELETE:
          if (IsReadOnly()) break;
          if (selStart_ == selEnd_ && selEnd_ < n) selEnd_++;
          ReplaceSelection("");
          break;
        case VK_RETURN:
          if (multiLine_ && !IsReadOnly()) ReplaceSelection("\r\n");
          break;
        default:
          break;
      }
      return Result::Handled(0);
    }
    case WM_SETTEXT:
      SetText(m.lParam ? reinterpret_cast<const char*>(m.lParam) : "");
      return Result::Handled(1);
    case WM_LBUTTONDOWN:
      GetDesktop().SetFocus(this);
      return Result::Handled(0);
    case WM_SETFOCUS:
      // Focus by keyboard selects everything, as single-line edits do.
      if (!multiLine_) SetSelection(0, Caption().size());
      Invalidate();
      // Breaks instead of returning, so that Window::Dispatch gets the focus message too.
      break;
    case WM_KILLFOCUS:
      Invalidate();
      break;
    default:
      break;
  }
  return Window::Dispatch(m);
}

void Edit::Paint(gdi::DC& dc) {
  const Rect c = ClientRect();
  detail::Fill(dc, c, IsEnabled() ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE));
  if (Style() & WS_BORDER) detail::Frame3D(dc, c, true);
  const auto& f = GetFont();
  gdi::HFONT font = detail::DialogFont(dc.GetDeviceCaps(gdi::LOGPIXELSY), f.face, f.points, f.bold);
  const Rect inner{c.left + 3, c.top + 2, c.right - 3, c.bottom - 2};
  const Color ink = IsEnabled() ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
  if (multiLine_) {
    detail::WrappedText(dc, inner, Caption(), detail::Align::Left, ink, font);
  } else {
    const bool focused = GetDesktop().Focus() == this;
    // The highlight is filled before the text is drawn, or it would cover it; its right edge is
    // cut because long text can run past the inner rectangle.
    if (focused && selEnd_ > selStart_) {
      const int x0 = inner.left + detail::TextWidth(dc, Caption().substr(0, selStart_), font);
      const int x1 = inner.left + detail::TextWidth(dc, Caption().substr(0, selEnd_), font);
      detail::Fill(dc, {x0, inner.top, std::min(x1, inner.right), inner.bottom},
                   GetSysColor(COLOR_HIGHLIGHT));
    }
    detail::Text(dc, inner, Caption(), detail::Align::Left, ink, font);
    if (focused && selEnd_ == selStart_) {
      const int x = inner.left + detail::TextWidth(dc, Caption().substr(0, selStart_), font);
      detail::Fill(dc, {x, inner.top + 1, x + 1, inner.bottom - 1}, ink);
    }
  }
}

}  // namespace gui
