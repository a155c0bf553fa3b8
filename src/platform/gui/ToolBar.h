// Toolbar: a strip of image buttons (from the built-in image set, by number) with tips and
// separators, placed along the top of its owner's client area. A click sends WM_COMMAND with
// the button's id to the owner, as a menu item does.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/Window.h"

namespace gui {

class Menu;

class ToolBar : public Window {
 public:
  // A toolbar not yet placed on a window; Attach places it.
  ToolBar();
  std::string ClassName() const override { return "ToolBar"; }

  // Places the toolbar as a child along the top of `owner`'s client area and shows it.
  void Attach(Window& owner);
  Window* OwnerWindow() const { return attachedTo_; }
  // Forgets the owner (it is going away); the toolbar stays hidden until attached again.
  void Detach();
  Menu* GetMenu() const { return menu_; }
  void SetMenu(Menu* m) { menu_ = m; }

  void SetButtonStyle(int style) { buttonStyle_ = style; }
  int ButtonStyle() const { return buttonStyle_; }
  void EnableBands(bool on) { bands_ = on; }
  // Appends a button showing built-in image `image` for command `id`; image 0 a separator.
  void AppendItem(int image, int id);
  void AddTipText(int image, int id, const std::string& tip);
  std::string TipText(int id) const;
  void EnableItem(int id) { SetItemEnabled(id, true); }
  void DisableItem(int id) { SetItemEnabled(id, false); }
  void SetItemEnabled(int id, bool on);
  bool IsItemEnabled(int id) const;
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  // Client rectangle of the button for `id`; empty when there is none.
  Rect ButtonRect(int id) const;
  // The toolbar's height in pixels.
  static constexpr int kHeight = 28;

  Result Dispatch(Message& m) override;
  void Paint(gdi::DC& dc) override;

 private:
  struct Button {
    int image = 0;
    int id = 0;
    std::string tip;
    bool enabled = true;
    Rect rect;
  };
  const Button* HitButton(Point p) const;
  void Layout();
  std::vector<Button> buttons_;
  Window* attachedTo_ = nullptr;
  Menu* menu_ = nullptr;
  int buttonStyle_ = 0;
  bool bands_ = true;
  int pressed_ = -1;
};

}  // namespace gui
