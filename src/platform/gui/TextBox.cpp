/*
 * Builds and runs message boxes: the type bits choose the buttons, the default button and the
 * icon, and the window is sized around a rough estimate of the text. TextBox holds the request,
 * and its Show creates a MessageBoxWindow on the stack and answers the id it ended with. The
 * constructor lays out the buttons and Paint draws icon and text from the same constants, so the
 * two must stay in step. Clicks, Escape and the system close all end in EndDialog, but only with
 * the id of a button the box has.
 */
#include "platform/gui/TextBox.h"

#include <algorithm>

#include "platform/gdi/DC.h"
#include "platform/gui/Button.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/detail/Draw.h"

namespace gui {

namespace {

constexpr int kButtonW = 75;
constexpr int kButtonH = 23;
constexpr int kGap = 6;
constexpr int kMargin = 12;
constexpr int kIcon = 32;

// The order is the order on screen, left to right, and the index the default button is chosen by.
// The list is never empty, which the constructor relies on.
std::vector<int> ButtonsOf(std::uint32_t type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    default:
      return {IDOK};
  }
}

const char* ButtonText(int id) {
  switch (id) {
    case IDOK:
      return "OK";
    case IDCANCEL:
      return "Cancel";
    case IDABORT:
      return "&Abort";
    case IDRETRY:
      return "&Retry";
    case IDIGNORE:
      return "&Ignore";
    case IDYES:
      return "&Yes";
    case IDNO:
      return "&No";
    default:
      return "";
  }
}

DialogTemplate BoxTemplate(const std::string& caption) {
  DialogTemplate t;
  t.name = "TextBox";
  t.caption = caption;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  return t;
}

// Rough text extent before a DC exists: 6 pixels a character, 13 a line, wrapped at 400.
Dimension EstimateText(const std::string& text) {
  int lines = 1, col = 0, widest = 0;
  for (char c : text) {
    if (c == '\r') continue;
    // A full line of 66 wraps before the current character is counted, so that character starts
    // the next line at 1, while a newline starts it at 0. Bytes are counted, so a multi-byte
    // character weighs more than one.
    if (c == '\n' || col >= 66) {
      ++lines;
      widest = std::max(widest, col);
      col = c == '\n' ? 0 : 1;
      continue;
    }
    ++col;
  }
  widest = std::max(widest, col);
  return {std::min(400, widest * 6 + 6), lines * 13};
}

}  // namespace

MessageBoxWindow::MessageBoxWindow(Window* owner, const std::string& caption,
                                   const std::string& text, std::uint32_t type)
    : DialogWindow(owner, BoxTemplate(caption), true, false),
      text_(text),
      type_(type),
      buttons_(ButtonsOf(type)) {
  const std::size_t def = ((type & MB_DEFMASK) >> 8);
  // Limited to the last button: a request for the third button of an OK box falls back to OK.
  defaultId_ = buttons_[std::min(def, buttons_.size() - 1)];
  const bool icon = (type & MB_ICONMASK) != 0;
  const Dimension t = EstimateText(text);
  const int textLeft = kMargin + (icon ? kIcon + kMargin : 0);
  const int rowW = static_cast<int>(buttons_.size()) * (kButtonW + kGap) - kGap;
  // Wide enough for the text or the button row. "Done" without an icon needs 12 + 30 + 12 = 54, a
  // single button 75 + 24 = 99, so the client area is 99 wide and 12 + 13 + 12 + 23 + 12 = 72
  // high.
  const int w = std::max(textLeft + t.width + kMargin, rowW + 2 * kMargin);
  const int bodyH = std::max(t.height, icon ? kIcon : 0);
  const int h = kMargin + bodyH + kMargin + kButtonH + kMargin;
  const Rect nc = NonClientInsets();
  // The insets are added so that the client area, not the whole window, measures w by h.
  SetWindowPos(Rect::FromXYWH(0, 0, w + nc.left + nc.right, h + nc.top + nc.bottom));
  Center();
  // The row is flush with the right margin; any spare width falls to its left.
  int x = w - kMargin - rowW;
  for (int id : buttons_) {
    auto* b = Adopt(std::make_unique<PushButton>(
        *this, id, Rect::FromXYWH(x, h - kMargin - kButtonH, kButtonW, kButtonH), ButtonText(id)));
    b->SetDefault(id == defaultId_);
    x += kButtonW + kGap;
  }
}

// The answer for leaving without choosing: Cancel if there is one, OK for a single button, else 0.
// A Yes/No or Abort/Retry/Ignore box gets 0 and stays open until a button is chosen.
int MessageBoxWindow::EscapeId() const {
  if (std::find(buttons_.begin(), buttons_.end(), IDCANCEL) != buttons_.end()) return IDCANCEL;
  if (buttons_.size() == 1) return IDOK;
  return 0;
}

Result MessageBoxWindow::Dispatch(Message& m) {
  if (m.msg == WM_COMMAND) {
    int id = static_cast<int>(LoWord(static_cast<std::intptr_t>(m.wParam)));
    // A Cancel button sends its handle in lParam, so zero marks the keyboard. Escape ends an OK
    // box with IDOK; in a Yes/No box it becomes 0, which the next test drops.
    if (id == IDCANCEL && m.lParam == 0) id = EscapeId();  // Escape
    if (std::find(buttons_.begin(), buttons_.end(), id) != buttons_.end()) EndDialog(id);
    return Result::Handled(0);
  }
  if (m.msg == WM_SYSCOMMAND && (m.wParam & 0xFFF0) == SC_CLOSE) {
    if (const int id = EscapeId()) EndDialog(id);
    // Handled even when the box stays open, so the base class does not close it.
    return Result::Handled(0);
  }
  if (m.msg == WM_SHOWWINDOW && m.wParam) {
    // The keyboard starts on the default button.
    if (Window* b = FindChild(defaultId_)) GetDesktop().SetFocus(b);
  }
  return DialogWindow::Dispatch(m);
}

void MessageBoxWindow::Paint(gdi::DC& dc) {
  const bool icon = (type_ & MB_ICONMASK) != 0;
  if (icon) {
    // A disc with the sign of the box's kind: stop, question, exclamation, information.
    Color c{0, 90, 200};
    // Blue with "i" is the starting value, kept by icon kinds without a case of their own; the
    // question sign keeps the blue too.
    const char* sign = "i";
    switch (type_ & MB_ICONMASK) {
      case MB_ICONHAND:
        c = {200, 30, 30}, sign = "X";
        break;
      case MB_ICONQUESTION:
        sign = "?";
        break;
      case MB_ICONEXCLAMATION:
        c = {230, 170, 0}, sign = "!";
        break;
      default:
        break;
    }
    const Rect disc = Rect::FromXYWH(kMargin, kMargin, kIcon, kIcon);
    detail::Disc(dc, disc, c, c);
    detail::Text(dc, disc, sign, detail::Align::Center, Color{255, 255, 255},
                 detail::DialogFont(dc.GetDeviceCaps(gdi::LOGPIXELSY), "Arial", 16, true));
  }
  // Must equal textLeft in the constructor, or the text no longer fits the width computed there.
  const int left = kMargin + (icon ? kIcon + kMargin : 0);
  const Rect c = ClientRect();
  detail::WrappedText(dc, {left, kMargin, c.right - kMargin, c.bottom - kButtonH - kMargin}, text_,
                      detail::Align::Left, GetSysColor(COLOR_WINDOWTEXT),
                      detail::DialogFont(dc.GetDeviceCaps(gdi::LOGPIXELSY)));
}

TextBox::TextBox(Window* owner, std::string caption, std::string text, std::uint32_t type)
    : owner_(owner), caption_(std::move(caption)), text_(std::move(text)), type_(type) {}

int TextBox::Show() {
  // Without an owner the active window is used. The owner is held as a plain pointer and must
  // still exist when Show is called.
  Window* owner = owner_ ? owner_ : Desktop::Current().ActiveWindow();
  MessageBoxWindow box(owner, caption_, text_, type_);
  box.Show();
  // A box that stopped without EndDialog counts as cancelled, even if it has no Cancel button.
  return box.HasEnded() ? box.GetResult() : IDCANCEL;
}

int ErrorBox(const std::string& text) {
  Desktop::Current().Beep();
  return TextBox(nullptr, "Error", text, MB_OK | MB_ICONEXCLAMATION).Show();
}

}  // namespace gui
