#include "ui/kwBitmapButton.h"

#include "platform/gui/Desktop.h"
#include "platform/gui/Paint.h"

namespace kw {

kwBitmapButton::kwBitmapButton(gui::Window& owner, int id, gui::Rect rect, const std::string& text,
                               std::uint32_t style)
    : gui::PushButton(owner, id, rect, text, style) {}

void kwBitmapButton::RegisterBitmaps(const std::string& up, const std::string& down,
                                     const std::string& disabled, std::uintptr_t module) {
  // Fresh images first: an empty name leaves its image empty, not the one loaded before.
  up_ = DIBMP();
  down_ = DIBMP();
  disabled_ = DIBMP();
  up_.LoadDIBFromResource(up, module);
  down_.LoadDIBFromResource(down, module);
  disabled_.LoadDIBFromResource(disabled, module);
  SetSize({up_.Width(), up_.Height()});
}

void kwBitmapButton::PaintImage(gdi::DC* dc) {
  DIBMP* image = &up_;
  if (state_ == kPressed && down_.IsValid())
    image = &down_;
  else if (state_ == kDisabled && disabled_.IsValid())
    image = &disabled_;
  if (!image->IsValid()) return;
  if (dc) {
    image->DrawDIB(*dc, 0, 0);
    return;
  }
  gui::WindowDC own(*this);
  if (own.dc()) image->DrawDIB(*own.dc(), 0, 0);
}

bool kwBitmapButton::Repaint() {
  Invalidate(nullptr, true);
  GetDesktop().UpdateWindow(*this);
  return true;
}

void kwBitmapButton::Enable() {
  state_ = kUp;
  Repaint();
}

void kwBitmapButton::Disable() {
  state_ = kDisabled;
  Repaint();
}

gui::Result kwBitmapButton::Dispatch(gui::Message& m) {
  using gui::Result;
  switch (m.msg) {
    case gui::WM_NCHITTEST:
      return Result::Handled(Window::DefaultProc(m));
    case gui::WM_ERASEBKGND:
      PaintImage(reinterpret_cast<gdi::DC*>(m.wParam));
      return Result::Handled(1);
    case gui::WM_LBUTTONDOWN:
      if (state_ == kUp) {
        state_ = kPressed;
        GetDesktop().SetCapture(this);
        Repaint();
      }
      return Result::Handled(0);
    case gui::WM_LBUTTONUP:
      if (state_ == kPressed) {
        state_ = kUp;
        GetDesktop().ReleaseCapture();
        Repaint();
        SendClick(m);
      }
      return Result::Handled(0);
    case gui::BM_SETSTYLE:
      return Result::Handled(0);
    case gui::BM_GETSTATE:
      return Result::Handled(state_ == kUp ? 0 : state_ == kPressed ? 4 : 8);
    case gui::WM_GETTEXT:
      return Result::Handled(0);
    case gui::WM_PAINT: {
      // The image is drawn during the erase; the paint only validates.
      gui::PaintDC pd(*this);
      return Result::Handled(1);
    }
    default:
      return Result::Handled(Window::DefaultProc(m));
  }
}

void kwBitmapButton::SendClick(const gui::Message& m) {
  // Unsigned, so a point left of or above the button reads as far off and fails the test.
  const unsigned x = gui::LoWord(m.lParam);
  const unsigned y = gui::HiWord(m.lParam);
  const gui::Dimension size = Size();
  if (x > static_cast<unsigned>(size.width) || y > static_cast<unsigned>(size.height)) return;
  gui::Window* owner = Parent();
  // The owner may go away inside the command; the label is read before.
  const std::string command = Label().nameSym;
  if (owner && !command.empty()) owner->CallCommand(command);
}

}  // namespace kw
