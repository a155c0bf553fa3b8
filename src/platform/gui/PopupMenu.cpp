/*
 * Draws a window's menu bar and runs the popups that drop from it. PaintMenuBar lays the items out
 * and stores their rectangles by window handle; MenuBarClick tests a click against them and either
 * chooses a command or opens a PopupMenu. The popup takes the mouse capture and the focus, handles
 * mouse and keys in Dispatch, and gives both back in Close before a chosen command runs. g_open
 * names the open popup but does not own it.
 */
#include "platform/gui/PopupMenu.h"

#include <algorithm>
#include <map>

#include "platform/gui/Desktop.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Paint.h"
#include "platform/gui/ShellWindow.h"
#include "platform/gui/detail/Draw.h"

namespace gui {

namespace {

constexpr int kRowH = 20;
constexpr int kSeparatorH = 8;
// An id is this base plus an index into the frame's MdiChildren, so 0xFF02 is the third child.
// Ordinary command ids must stay below it, or ChooseRow takes them for windows.
constexpr int kFirstWindowItem = 0xFF00;  // the MDI window list's item ids

struct BarState {
  std::vector<Rect> rects;
  // Keeps the object alive after Close, which is called from the popup's own methods; it is freed
  // when this bar opens its next popup.
  std::unique_ptr<PopupMenu> popup;
};
std::map<Handle, BarState>& Bars() {
  static std::map<Handle, BarState> bars;
  return bars;
}
PopupMenu* g_open = nullptr;

int TextWidthEstimate(const std::string& s) {
  // A rough 7 pixels per byte, as no DC is at hand when the popup is sized. Twelve characters give
  // 84, and with the 40 added for margins 124, just over the minimum width of 120.
  return static_cast<int>(s.size()) * 7;
}

}  // namespace

PopupMenu::PopupMenu(Window& owner, Menu& menu, std::vector<MenuItemTemplate> items, Point screen)
    : Window(&owner, WS_POPUP | WS_BORDER, Rect::FromXYWH(screen.x, screen.y, 10, 10)),
      menu_(menu),
      items_(std::move(items)) {
  SetBackground(GetSysColor(COLOR_WINDOW));
  // Row tops are running sums: item, separator, item start at 2, 22 and 30, and the popup ends up
  // 52 high. The 10 by 10 size given to the base class is a placeholder until then.
  int w = 120, y = 2;
  for (const MenuItemTemplate& i : items_) {
    rowTop_.push_back(y);
    y += i.IsSeparator() ? kSeparatorH : kRowH;
    w = std::max(w, TextWidthEstimate(detail::StripMnemonic(i.text)) + 40);
  }
  SetWindowPos(Rect::FromXYWH(screen.x, screen.y, w, y + 2));
}

Rect PopupMenu::RowRect(int i) const {
  if (i < 0 || i >= static_cast<int>(items_.size())) return {};
  const int h = items_[i].IsSeparator() ? kSeparatorH : kRowH;
  return Rect::FromXYWH(2, rowTop_[i], CanvasArea().width - 4, h);
}

int PopupMenu::RowAt(Point p) const {
  for (int i = 0; i < static_cast<int>(items_.size()); ++i)
    if (RowRect(i).Contains(p)) return i;
  // Margins and points outside give -1, which RowRect and ChooseRow accept as no row.
  return -1;
}

void PopupMenu::Close() {
  // Cleared first, so that code run by the focus and capture changes below no longer finds this
  // popup as the open one.
  if (g_open == this) g_open = nullptr;
  Desktop& d = GetDesktop();
  if (d.Capture() == this) d.ReleaseCapture();
  // If another window has taken the focus meanwhile it keeps it. Otherwise the focus returns to
  // the window that had it before, or to the owner if that one is gone.
  if (d.Focus() == this || !d.Focus()) {
    Window* back = d.FromHandle(focusBefore_);
    if (!back) back = Owner();
    d.SetFocus(back && !back->IsDestroyed() ? back : nullptr);
  }
  Hide();
  DestroyWindow();
}

bool PopupMenu::ChooseRow(int i) {
  if (i < 0 || i >= static_cast<int>(items_.size())) return false;
  const MenuItemTemplate item = items_[i];
  if (item.IsSeparator() || item.IsPopup() || !menu_.IsItemEnabled(item.id)) return false;
  // Fetched before Close destroys the window. The command then runs with capture and focus already
  // handed back, which matters if it opens a window of its own.
  Window* owner = Owner();
  Close();
  if (item.id >= kFirstWindowItem) {
    // An entry of the window list: activate that MDI child.
    auto* child = owner ? dynamic_cast<ChildAppWindow*>(owner) : nullptr;
    ShellWindow* frame = child ? child->Frame() : dynamic_cast<ShellWindow*>(owner);
    if (frame) {
      const auto kids = frame->MdiChildren();
      const std::size_t n = static_cast<std::size_t>(item.id - kFirstWindowItem);
      // The children are listed afresh, and one may have closed since the popup opened, so the
      // index is checked again.
      if (n < kids.size()) frame->Activate(*kids[n]);
    }
    return true;
  }
  return menu_.Choose(item.id);
}

Result PopupMenu::Dispatch(Message& m) {
  switch (m.msg) {
    case WM_MOUSEMOVE: {
      const int r = RowAt(PointFromLParam(m.lParam));
      if (r != selected_) {
        selected_ = r;
        Invalidate();
      }
      return Result::Handled(0);
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // A press outside (reaching us through the capture) closes the popup.
      if (!ClientRect().Contains(PointFromLParam(m.lParam))) Close();
      return Result::Handled(0);
    case WM_LBUTTONUP: {
      const Point p = PointFromLParam(m.lParam);
      // A release outside the popup chooses nothing and leaves it open.
      if (ClientRect().Contains(p)) ChooseRow(RowAt(p));
      return Result::Handled(0);
    }
    case WM_KEYDOWN: {
      const int vk = static_cast<int>(m.wParam);
      const int n = static_cast<int>(items_.size());
      if (vk == VK_ESCAPE) {
        Close();
      } else if ((vk == VK_DOWN || vk == VK_UP) && n > 0) {
        int s = selected_;
        // Steps over separators and wraps round: with 5 rows, Down from 4 goes to 0 and Up from 0
        // goes to 4. The limit of n steps ends the search even if all rows are separators.
        for (int k = 0; k < n; ++k) {
          s = vk == VK_DOWN ? (s + 1) % n : (s - 1 + n) % n;
          if (!items_[s].IsSeparator()) break;
        }
        selected_ = s;
        Invalidate();
      } else if (vk == VK_RETURN) {
        ChooseRow(selected_);
      }
      return Result::Handled(0);
    }
    default:
      return Window::Dispatch(m);
  }
}

void PopupMenu::Paint(gdi::DC& dc) {
  const Rect c = ClientRect();
  detail::Fill(dc, c, GetSysColor(COLOR_WINDOW));
  detail::Outline(dc, c, GetSysColor(COLOR_BTNSHADOW));
  gdi::HFONT font = detail::DialogFont(dc.GetDeviceCaps(gdi::LOGPIXELSY), "MS Shell Dlg", 9);
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    const Rect r = RowRect(i);
    const MenuItemTemplate& it = items_[i];
    if (it.IsSeparator()) {
      detail::Fill(dc, {r.left + 2, r.top + 3, r.right - 2, r.top + 4},
                   GetSysColor(COLOR_BTNSHADOW));
      continue;
    }
    const bool enabled = it.IsPopup() || menu_.IsItemEnabled(it.id);
    // A disabled row can be selected but is not highlighted, and its text stays grey.
    if (i == selected_ && enabled) detail::Fill(dc, r, GetSysColor(COLOR_HIGHLIGHT));
    const Color ink = !enabled           ? GetSysColor(COLOR_GRAYTEXT)
                      : (i == selected_) ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                         : GetSysColor(COLOR_WINDOWTEXT);
    // The text held by the menu wins over the template's, so a caption changed at run time shows;
    // an empty one falls back to the template.
    const std::string text =
        detail::StripMnemonic(menu_.ItemText(it.id).empty() ? it.text : menu_.ItemText(it.id));
    detail::Text(dc, {r.left + 20, r.top, r.right - 4, r.bottom}, text, detail::Align::Left, ink,
                 font);
  }
}

void PaintMenuBar(Window& top) {
  Menu* menu = top.BarMenu();
  gdi::ImageDC* s = SurfaceOf(top);
  if (!menu || !s || top.MenuBarHeight() == 0) return;
  const int save = s->SaveDC();
  // The bar lies above the client area, where a window's usual clip and origin would not reach, so
  // both are reset to the bare surface until RestoreDC.
  s->SelectClipRgn(gdi::HRGN{});
  s->SetViewportOrgEx(0, 0);
  const int h = top.MenuBarHeight();
  detail::Fill(*s, {0, 0, s->width(), h}, GetSysColor(COLOR_BTNFACE));
  gdi::HFONT font = detail::DialogFont(s->GetDeviceCaps(gdi::LOGPIXELSY), "MS Shell Dlg", 9);
  BarState& bar = Bars()[top.GetHandle()];
  bar.rects.clear();
  int x = 4;
  for (const MenuItemTemplate& it : menu->Items()) {
    const std::string shown = menu->ItemText(it.id).empty() ? it.text : menu->ItemText(it.id);
    const std::string text = detail::StripMnemonic(shown);
    // Seven pixels of padding on each side: a text 40 wide makes an item of 54, from x 4 to 58,
    // and the next begins at 58.
    const int w = detail::TextWidth(*s, text, font) + 14;
    const Rect r{x, 0, x + w, h};
    // One rectangle per item in menu order, because MenuBarClick uses the same index for both
    // lists.
    bar.rects.push_back(r);
    const bool enabled = it.IsPopup() || menu->IsItemEnabled(it.id);
    detail::Text(*s, {r.left + 7, r.top, r.right, r.bottom}, text, detail::Align::Left,
                 enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT), font);
    x += w;
  }
  s->RestoreDC(save);
  top.GetDesktop().AddDamage(top, Rect{0, 0, s->width(), h});
  top.SetMenuBarClean();
}

std::vector<Rect> MenuBarItemRects(Window& top) {
  auto it = Bars().find(top.GetHandle());
  return it == Bars().end() ? std::vector<Rect>{} : it->second.rects;
}

PopupMenu* MenuBarClick(Window& top, int x) {
  Menu* menu = top.BarMenu();
  if (!menu) return nullptr;
  // The rectangles come from painting, so a changed or never painted bar is painted first, or the
  // click would be tested against an old layout.
  if (top.MenuBarDirty() || MenuBarItemRects(top).empty()) PaintMenuBar(top);
  const std::vector<Rect> rects = MenuBarItemRects(top);
  for (std::size_t i = 0; i < rects.size() && i < menu->Items().size(); ++i) {
    // The right edge is excluded, so an x on the border of two items belongs to the second.
    if (x < rects[i].left || x >= rects[i].right) continue;
    const MenuItemTemplate& item = menu->Items()[i];
    if (!item.IsPopup()) {
      menu->Choose(item.id);
      return nullptr;
    }
    // A copy, so that the window list added below does not pile up in the menu itself.
    std::vector<MenuItemTemplate> items = item.items;
    if (static_cast<int>(i) == menu->AutoUpdatePosition()) {
      // The window list: the frame's MDI children after a separator.
      auto* child = dynamic_cast<ChildAppWindow*>(menu->Owner());
      ShellWindow* frame = child ? child->Frame() : dynamic_cast<ShellWindow*>(&top);
      if (frame && !frame->MdiChildren().empty()) {
        items.push_back({});
        int n = 0;
        // The captions must come in the order of MdiChildren, since ChooseRow turns the id back
        // into an index there.
        for (const std::string& caption : frame->WindowListItems())
          items.push_back({kFirstWindowItem + n++, caption, {}});
      }
    }
    // Closed before the focus is read: Close hands the focus back, so the new popup remembers a
    // real window and not the old popup.
    if (g_open) g_open->Close();
    const Window* focus = top.GetDesktop().Focus();
    const Handle before = focus ? focus->GetHandle() : 0;
    Point at = top.ClientToScreen({rects[i].left, 0});
    BarState& bar = Bars()[top.GetHandle()];
    Window& owner = menu->Owner() ? *menu->Owner() : top;
    bar.popup = std::make_unique<PopupMenu>(owner, *menu, std::move(items), at);
    g_open = bar.popup.get();
    g_open->focusBefore_ = before;
    g_open->Show();
    // The capture brings in presses outside the popup, which close it; the focus brings in the
    // arrow, Enter and Escape keys.
    top.GetDesktop().SetCapture(g_open);
    top.GetDesktop().SetFocus(g_open);
    return g_open;
  }
  return nullptr;
}

PopupMenu* OpenPopupMenu() {
  return g_open;
}

}  // namespace gui
