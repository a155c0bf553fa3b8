// A push button drawn entirely from three bitmaps (up, pressed, disabled). It tracks a press
// with the mouse capture and, when the left button is released over it, calls its owner's
// command named by the button's label.
#pragma once

#include <cstdint>
#include <string>

#include "objects/DIBMP.h"
#include "platform/gui/Button.h"

namespace kw {

class kwBitmapButton : public gui::PushButton {
 public:
  enum State : std::uint16_t { kUp = 1, kPressed = 2, kDisabled = 3 };

  // A button on `owner` with the push button's arguments; three empty images, state up. Every
  // message of the button reaches Dispatch, with no standard push-button handling behind it.
  kwBitmapButton(gui::Window& owner, int id, gui::Rect rect, const std::string& text = "",
                 std::uint32_t style = gui::WS_VISIBLE | gui::WS_TABSTOP);
  std::string ClassName() const override { return "kwBitmapButton"; }

  // Loads the three bitmap resources of `module` (an empty name leaves its image empty) and
  // sizes the button to the up image.
  void RegisterBitmaps(const std::string& up, const std::string& down, const std::string& disabled,
                       std::uintptr_t module = 1);
  // Draws the current state's image at the top-left corner, at its own size: the pressed or
  // disabled image when that state has a valid one, else the up image. `dc` null: the
  // button's own window DC.
  void PaintImage(gdi::DC* dc);
  // Invalidates the whole button and paints it before returning. Answers true.
  bool Repaint();
  // State up / disabled, then Repaint. The window stays enabled for the system: a disabled
  // button ignores presses itself.
  void Enable();
  void Disable();
  std::uint16_t wState() const { return state_; }

  // The message handling of the button (press tracking, state report, erase-time painting).
  gui::Result Dispatch(gui::Message& m) override;
  // Delivers the click of the button-up message `m` to the owner when the release point lies
  // on the button (the right and bottom edges included).
  void SendClick(const gui::Message& m);

  const DIBMP& oBmpUp() const { return up_; }
  const DIBMP& oBmpDown() const { return down_; }
  const DIBMP& oBmpDisabled() const { return disabled_; }

 private:
  DIBMP up_;
  DIBMP down_;
  DIBMP disabled_;
  std::uint16_t state_ = kUp;
};

}  // namespace kw
