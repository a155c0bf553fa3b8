// The menu bar strip of a top-level window and the popup menus it opens, drawn with our DC.
// A click on a bar item chooses it or opens its popup; in the popup a click (or Enter) chooses
// an enabled item, Escape or a click outside closes it. Choosing sends the item's WM_COMMAND
// to the menu's owner, as Menu::Choose does.
#pragma once

#include <vector>

#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"

namespace gui {

class Menu;

class PopupMenu : public Window {
 public:
  // Opens at `screen` (top-left) for `items` of `menu`; owned by `owner` (the bar's window).
  PopupMenu(Window& owner, Menu& menu, std::vector<MenuItemTemplate> items, Point screen);
  std::string ClassName() const override { return "PopupMenu"; }
  const std::vector<MenuItemTemplate>& Items() const { return items_; }
  // Client rectangle of row `i`.
  Rect RowRect(int i) const;
  int Selected() const { return selected_; }
  // Chooses row `i` when it is an enabled item (closes the popup first); answers whether so.
  bool ChooseRow(int i);
  // Closes the popup; the keyboard goes back where it was before the popup opened (else to
  // the popup's owner), so the window's keys work again after a menu command.
  void Close();

  Result Dispatch(Message& m) override;
  void Paint(gdi::DC& dc) override;
  bool WantsKey(int) const override { return true; }

 private:
  int RowAt(Point p) const;
  Menu& menu_;
  std::vector<MenuItemTemplate> items_;
  std::vector<int> rowTop_;
  int selected_ = -1;
  Handle focusBefore_ = 0;
  friend PopupMenu* MenuBarClick(Window& top, int x);
};

// Draws `top`'s menu bar onto its surface and remembers the item rectangles.
void PaintMenuBar(Window& top);
// Bar-item rectangles of `top` (surface pixels, y from 0 to the bar height); empty before the
// bar was painted.
std::vector<Rect> MenuBarItemRects(Window& top);
// A click at `x` in `top`'s menu bar: chooses the item or opens its popup. Answers the popup
// opened (owned by the window), or null.
PopupMenu* MenuBarClick(Window& top, int x);
// The popup menu open now, or null.
PopupMenu* OpenPopupMenu();

}  // namespace gui
