// Buttons: push button (text or image, default button), check box, radio button, group box.
#pragma once

#include <string>

#include "platform/gui/Window.h"

namespace gui {

struct ImageResource;

// A push button. A click (left button down and up over it, Space while focused, Enter while
// default, BM_CLICK) sends WM_COMMAND (id, BN_CLICKED) to the parent; the parent's base
// handling then calls the owner's command named by the button's label.
class PushButton : public Window {
 public:
  PushButton(Window& parent, int id, Rect rect, const std::string& text = "",
             std::uint32_t style = WS_VISIBLE | WS_TABSTOP);
  std::string ClassName() const override { return "PushButton"; }

  bool IsDefault() const { return (style_ & BS_DEFPUSHBUTTON) != 0; }
  void SetDefault(bool on);
  // Shows `image` (not owned; null: the caption) instead of the text.
  void SetImage(const ImageResource* image);
  const ImageResource* GetImage() const { return image_; }
  bool IsPressed() const { return pressed_; }
  // Clicks the button as a user does (nothing when disabled).
  void Click();

  Result Dispatch(Message& m) override;
  void Paint(gdi::DC& dc) override;
  bool WantsKey(int vk) const override { return vk == VK_SPACE; }

 private:
  const ImageResource* image_ = nullptr;
  bool pressed_ = false;
  bool tracking_ = false;
};

class CheckBox : public Window {
 public:
  CheckBox(Window& parent, int id, Rect rect, const std::string& text = "",
           std::uint32_t style = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX);
  std::string ClassName() const override { return "CheckBox"; }
  bool Checked() const { return checked_; }
  void SetChecked(bool on);
  // Toggles as a click does and notifies the parent.
  void Click();
  Result Dispatch(Message& m) override;
  void Paint(gdi::DC& dc) override;
  bool WantsKey(int vk) const override { return vk == VK_SPACE; }

 private:
  bool checked_ = false;
  bool tracking_ = false;
};

// An automatic radio button: a click checks it and clears the others of its group (the
// siblings between the nearest WS_GROUP controls).
class RadioButton : public Window {
 public:
  RadioButton(Window& parent, int id, Rect rect, const std::string& text = "",
              std::uint32_t style = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON);
  std::string ClassName() const override { return "RadioButton"; }
  bool Checked() const { return checked_; }
  void SetChecked(bool on);
  void Click();
  Result Dispatch(Message& m) override;
  void Paint(gdi::DC& dc) override;
  bool WantsKey(int vk) const override { return vk == VK_SPACE; }

 private:
  bool checked_ = false;
};

class GroupBox : public Window {
 public:
  GroupBox(Window& parent, int id, Rect rect, const std::string& text = "",
           std::uint32_t style = WS_VISIBLE);
  std::string ClassName() const override { return "GroupBox"; }
  void Paint(gdi::DC& dc) override;
};

}  // namespace gui
