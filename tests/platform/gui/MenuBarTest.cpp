/*
 * Exercises menus by queueing mouse and key input at positions computed from the painted bar and
 * from popup rows, then pumping the desktop. A press on a bar item with children opens a popup,
 * and a release on an enabled row runs its command and closes it. The frame test adds the active
 * child's menu and its list of open windows.
 */
#include <gtest/gtest.h>

#include "platform/gui/Desktop.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Paint.h"
#include "platform/gui/PopupMenu.h"
#include "platform/gui/ShellWindow.h"

namespace gui {
namespace {

// Bar indexes used below: 0 is Close, 1 is Page and 2 is Window. The empty entry inside Page is a
// separator and counts as a row, so that popup has four.
MenuTemplate PreviewMenu() {
  MenuTemplate t;
  t.name = "KWPPMENU";
  t.items = {
      {26942, "&Close", {}},
      {0, "P&age", {{26946, "&First", {}}, {26947, "&Previous", {}}, {}, {26951, "&Go to", {}}}},
      {0, "&Window", {{26956, "&Cascade", {}}}}};
  return t;
}

// A point in the middle of bar item `i`, in client coordinates (the bar lies above y 0).
Point BarPoint(Window& top, std::size_t i) {
  PaintMenuBar(top);
  // An index past the last bar item throws here, because at() checks its range.
  const Rect r = MenuBarItemRects(top).at(i);
  return {(r.left + r.right) / 2, -top.MenuBarHeight() / 2};
}

TEST(MenuBarTest, BarItemsAndPopupRowsSendTheirCommands) {
  ScopedDesktop d;
  Window w(nullptr, WS_POPUP, Rect::FromXYWH(0, 0, 300, 200));
  const Dimension before = w.CanvasArea();
  Menu m(PreviewMenu());
  m.RegisterItem(26942, {"CloseBtn", "", "", ""});
  m.RegisterItem(26946, {"FirstPageBtn", "", "", ""});
  m.RegisterItem(26947, {"PrevPageBtn", "", "", ""});
  w.SetMenu(&m);
  w.Show();
  EXPECT_EQ(w.CanvasArea().height, before.height - w.MenuBarHeight()) << "the bar is not client";
  std::vector<std::string> calls;
  for (const char* c : {"CloseBtn", "FirstPageBtn", "PrevPageBtn"})
    w.RegisterCommand(c, [&calls, c] { calls.push_back(c); });
  // Handles what Show left pending before input is queued.
  d->ProcessPending();

  d->QueueClick(w, BarPoint(w, 0));  // a plain bar item
  d->ProcessPending();
  EXPECT_EQ(calls, (std::vector<std::string>{"CloseBtn"}));

  m.DisableItem(26946);
  d->QueueMouseDown(w, BarPoint(w, 1));  // opens the "Page" popup
  d->ProcessPending();
  PopupMenu* p = OpenPopupMenu();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->Items().size(), 4u);
  // Both rectangles are taken while the popup is open, because choosing a row closes it.
  const Rect first = p->RowRect(0), prev = p->RowRect(1);
  d->QueueMouseUp(*p, {first.left + 5, first.top + 5});  // disabled: nothing, stays open
  d->ProcessPending();
  EXPECT_EQ(OpenPopupMenu(), p);
  d->QueueMouseUp(*p, {prev.left + 5, prev.top + 5});
  d->ProcessPending();
  EXPECT_EQ(OpenPopupMenu(), nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"CloseBtn", "PrevPageBtn"}));

  d->QueueMouseDown(w, BarPoint(w, 1));
  // Press and Escape are queued together: the first opens the popup and the second closes it
  // without running a command, so the call count stays 2.
  d->QueueKey(VK_ESCAPE);
  d->ProcessPending();
  EXPECT_EQ(OpenPopupMenu(), nullptr);
  EXPECT_EQ(calls.size(), 2u);
}

TEST(MenuBarTest, MdiFrameShowsTheActiveChildsMenuWithTheWindowList) {
  ScopedDesktop d;
  ShellWindow frame;
  frame.Show();
  ChildAppWindow a(frame), b(frame);
  a.SetCaption("Report A");
  b.SetCaption("Report B");
  Menu m(PreviewMenu());
  // Index 2 is the Window popup, which therefore gains a separator and the window list after
  // Cascade.
  m.SetAutoUpdate(2);
  a.SetMenu(&m);
  a.Show();
  b.Show();
  EXPECT_EQ(frame.BarMenu(), nullptr) << "B has no menu";
  frame.Activate(a);
  EXPECT_EQ(frame.BarMenu(), &m);
  d->ProcessPending();
  d->QueueMouseDown(frame, BarPoint(frame, 2));
  d->ProcessPending();
  PopupMenu* p = OpenPopupMenu();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->Items().size(), 4u);  // Cascade, separator, two windows
  // Rows count from 0 but windows from 1, so row 3 is the second window, and choosing it activates
  // B.
  EXPECT_EQ(p->Items()[3].text, "2 Report B");
  const Rect r = p->RowRect(3);
  d->QueueMouseUp(*p, {r.left + 5, r.top + 5});
  d->ProcessPending();
  EXPECT_EQ(frame.ActiveChild(), &b);
}

}  // namespace
}  // namespace gui
