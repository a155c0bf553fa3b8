/*
 * Drives buttons, edit fields, lists, scroll bars, menus and dialog keys through a desktop object
 * and checks their state, their notifications and some painted pixels. Queue calls only store
 * input until ProcessPending handles it, while the results of DeliverKey, DeliverChar and
 * SendMessage are checked straight after the call. Mouse points are relative to the window they
 * are sent to. Controls report to their parent, where Host turns the reports into strings so that
 * their number and order can be compared. The desktop is declared before the windows in each test
 * and is therefore destroyed after them.
 */
#include <gtest/gtest.h>

#include "Probe.h"
#include "platform/gui/Button.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Edit.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Paint.h"
#include "platform/gui/ScrollBar.h"
#include "platform/gui/ToolBar.h"

namespace gui {
namespace {

// A visible top-level window with controls, whose notifications are traced.
class Host : public Window {
 public:
  // Shown at once, so that the controls created on it can be painted and take input without
  // further steps.
  Host() : Window(nullptr, WS_POPUP, Rect::FromXYWH(0, 0, 300, 200)) { Show(); }
  std::vector<std::string> events;
  // Each entry carries the control's id, as in "select:101", so one list can hold the reports of
  // several controls in the order they came.
  void ListBoxSelect(const ControlEvent& e) override {
    events.push_back("select:" + std::to_string(e.ControlId()));
  }
  void ListBoxClick(const ControlEvent& e) override {
    events.push_back("dblclk:" + std::to_string(e.ControlId()));
  }
  void ButtonClick(const ControlEvent& e) override {
    events.push_back("click:" + std::to_string(e.ControlId()));
  }
  // Records both positions and then passes the event on, so tracing does not replace the scrolling
  // that Window does by default.
  void VerticalScroll(const ScrollEvent& e) override {
    events.push_back("vscroll:" + std::to_string(e.oldPosition) + "->" +
                     std::to_string(e.newPosition));
    Window::VerticalScroll(e);
  }
};

// A click counts only when press and release both fall on an enabled button. The button is 60 by
// 24, so (200, 100) lies outside it.
TEST(PushButtonTest, MouseClickCallsTheLabelledCommand) {
  struct Case {
    const char* name;
    Point down, up;
    bool enabled;
    int expectedCalls;
  };
  const Case kCases[] = {
      {"click inside", {5, 5}, {10, 10}, true, 1},
      {"release outside", {5, 5}, {200, 100}, true, 0},
      {"disabled", {5, 5}, {10, 10}, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedDesktop d;
    Host host;
    PushButton b(host, 100, Rect::FromXYWH(20, 20, 60, 24), "Close");
    // The first string of the label is the command name. The host's callback is registered under
    // the same name, and that is how the click finds it.
    b.SetLabel({"CloseBtn", "Close", "", ""});
    int calls = 0;
    host.RegisterCommand("CloseBtn", [&] { ++calls; });
    b.Enable(c.enabled);
    d->QueueMouseDown(b, c.down);
    d->QueueMouseMove(b, c.up);
    d->QueueMouseUp(b, c.up);  // captured: reaches the button even outside it
    d->ProcessPending();
    EXPECT_EQ(calls, c.expectedCalls);
    // Holds for each case, also for the release outside: the button must not stay pressed or keep
    // the mouse captured.
    EXPECT_FALSE(b.IsPressed());
    EXPECT_EQ(d->Capture(), nullptr);
  }
}

TEST(PushButtonTest, StateAnswersPressedWhileHeld) {
  ScopedDesktop d;
  Host host;
  PushButton b(host, 100, Rect::FromXYWH(20, 20, 60, 24), "OK");
  d->QueueMouseDown(b, {5, 5});
  d->ProcessPending();
  // The mask picks one bit of the answer, so other state bits, such as those for focus, do not
  // disturb the comparison.
  EXPECT_EQ(d->SendMessage(b.GetHandle(), BM_GETSTATE) & 4, 4);
  d->QueueMouseUp(b, {5, 5});
  d->ProcessPending();
  EXPECT_EQ(d->SendMessage(b.GetHandle(), BM_GETSTATE) & 4, 0);
}

TEST(DialogKeysTest, TabEnterAndEscape) {
  ScopedDesktop d;
  testing::ProbeDialog dlg(nullptr, testing::SimpleTemplate("dlg"));
  std::vector<int> commands;
  // Records the control id from the low word of wParam and reports the message as handled, so that
  // the commands are collected here.
  dlg.handlers[WM_COMMAND] = [&](Message& m) {
    commands.push_back(static_cast<int>(LoWord(static_cast<std::intptr_t>(m.wParam))));
    return Result::Handled(0);
  };
  dlg.Window::Show();  // shown without a loop, to drive it by hand
  d->SetFocus(dlg.FindChild(IDOK));
  d->DeliverKey(VK_TAB);
  EXPECT_EQ(d->Focus(), dlg.FindChild(IDCANCEL));
  d->DeliverKey(VK_TAB);  // wraps round
  EXPECT_EQ(d->Focus(), dlg.FindChild(IDOK));
  d->DeliverKey(VK_ESCAPE);
  // With no focused control, Enter cannot simply press the focused button; the active dialog has
  // to find its default button itself.
  d->SetFocus(nullptr);
  d->SetActiveWindow(&dlg);
  d->DeliverKey(VK_RETURN);  // the default button (OK)
  // Exactly two entries: Escape gave IDCANCEL although OK had the focus, and the Tab keys sent no
  // command.
  EXPECT_EQ(commands, (std::vector<int>{IDCANCEL, IDOK}));
}

TEST(EditTest, TypingBeyondTheLimitIsRefused) {
  ScopedDesktop d;
  Host host;
  SingleLineEdit e(host, 100, Rect::FromXYWH(10, 10, 80, 20));
  e.SetLimit(4);
  d->SetFocus(&e);
  // Four characters fit; the fifth is dropped with a beep and the text before it stays.
  d->QueueText("12345");
  d->ProcessPending();
  EXPECT_EQ(e.Text(), "1234");
  EXPECT_GE(d->BeepCount(), 1);
  d->DeliverKey(VK_BACK);
  EXPECT_EQ(e.Text(), "123");
  // Home moves the caret to the front, so the next character is inserted there. The earlier
  // Backspace made room for it: three characters plus one is exactly the limit.
  d->DeliverKey(VK_HOME);
  d->DeliverChar('0');
  EXPECT_EQ(e.Text(), "0123");
  e.SetText("abcdefgh");
  EXPECT_EQ(e.Text(), "abcd") << "SetText is cut to the limit too";
}

TEST(EditTest, MultiLineReplacesTheSelectionAndTakesEnter) {
  ScopedDesktop d;
  Host host;
  MultiLineEdit e(host, 100, Rect::FromXYWH(10, 10, 200, 60));
  e.SetLimit(512);
  e.SetText("Field1 + Field2");
  // The end is exclusive: "Field1 + " takes positions 0 to 8, and "Field2" takes 9 to 14.
  e.SetSelection(9, 15);
  EXPECT_EQ(e.SelectedText(), "Field2");
  EXPECT_TRUE(e.ReplaceSelection("Total"));
  EXPECT_EQ(e.Text(), "Field1 + Total");
  d->SetFocus(&e);
  // The caret stands behind the inserted text after the replacement, so the line break, stored as
  // CR LF, comes at the end.
  d->DeliverKey(VK_RETURN);
  EXPECT_EQ(e.Text(), "Field1 + Total\r\n");
  // The text is 16 characters long by now. Lowering the limit does not cut it, but an insertion
  // that would make it longer is refused and changes nothing.
  e.SetLimit(5);
  e.SetSelection(0, 0);
  EXPECT_FALSE(e.ReplaceSelection("x"));
  EXPECT_EQ(e.Text(), "Field1 + Total\r\n");
}

TEST(ListBoxTest, SortedRowsKeysAndNotifications) {
  ScopedDesktop d;
  Host host;
  ListBox l(host, 101, Rect::FromXYWH(10, 10, 120, 100),
            WS_VISIBLE | WS_TABSTOP | WS_BORDER | LBS_NOTIFY | LBS_SORT);
  // Added out of order on purpose: each value has to move with its row when the list sorts, so row
  // 1 is "fig" with "v-fig".
  for (const char* s : {"pear", "Apple", "fig"}) l.AddItem(s, std::string("v-") + s);
  EXPECT_EQ(l.ItemText(0), "Apple");
  EXPECT_EQ(l.ItemText(2), "pear");
  EXPECT_EQ(l.ItemValue(1), "v-fig");
  // Nothing is selected at first, so the first Down selects row 0 and the second row 1.
  EXPECT_EQ(l.CurrentIndex(), -1);
  d->SetFocus(&l);
  d->DeliverKey(VK_DOWN);
  d->DeliverKey(VK_DOWN);
  EXPECT_EQ(l.CurrentText(), "fig");
  d->DeliverKey(VK_END);
  d->DeliverKey(VK_DOWN);  // stays on the last row: no second notification
  // CurrentItemNo counts from one, CurrentIndex from zero: the last of three rows is item 3 at
  // index 2.
  EXPECT_EQ(l.CurrentItemNo(), 3);
  d->QueueDoubleClick(l, {5, 5});
  d->ProcessPending();
  EXPECT_EQ(l.CurrentIndex(), 0);
  // Two Downs and End give three selections, the Down on the last row none. The double click first
  // selects row 0 and then reports itself.
  EXPECT_EQ(host.events, (std::vector<std::string>{"select:101", "select:101", "select:101",
                                                   "select:101", "dblclk:101"}));
  // An index outside the list is refused and leaves the selection as it was.
  EXPECT_FALSE(l.SelectItem(7));
  EXPECT_EQ(l.CurrentIndex(), 0);
}

TEST(ListBoxTest, SelectionStaysReadableAfterTheWindowIsGone) {
  ScopedDesktop d;
  Host host;
  ListBox l(host, 101, Rect::FromXYWH(10, 10, 120, 100));
  l.AddItem("Foxpro\t(CDX)", "DBFCDX");
  l.AddItem("Clipper\t(NTX)", "DBFNTX");
  l.SelectItem(1);
  // Destroying the parent takes the list's window with it, but the ListBox object lives on and
  // must answer from its own rows.
  host.DestroyWindow();
  EXPECT_EQ(l.CurrentItemNo(), 2);
  EXPECT_EQ(l.ItemValue(l.CurrentIndex()), "DBFNTX");
}

TEST(ListBoxTest, MultipleSelectionToggles) {
  ScopedDesktop d;
  Host host;
  ListBox l(host, 101, Rect::FromXYWH(10, 10, 120, 100), WS_VISIBLE | LBS_MULTIPLESEL);
  for (const char* s : {"a", "b", "c"}) l.AddItem(s);
  // Each call flips one row and leaves the others: row 0 goes on, row 2 goes on, row 0 goes off
  // again.
  l.UserSelect(0);
  l.UserSelect(2);
  l.UserSelect(0);
  EXPECT_EQ(l.SelectedRows(), (std::vector<int>{2}));
}

TEST(CheckAndRadioTest, ClicksToggleAndRadioGroupsAreExclusive) {
  ScopedDesktop d;
  Host host;
  CheckBox cb(host, 103, Rect::FromXYWH(0, 0, 100, 16), "Don't show again");
  // WS_GROUP opens a group that lasts until the next control with that style, so r1 and r2 belong
  // together and r3 starts another.
  RadioButton r1(host, 1, Rect::FromXYWH(0, 20, 100, 16), "a", WS_VISIBLE | WS_GROUP);
  RadioButton r2(host, 2, Rect::FromXYWH(0, 40, 100, 16), "b");
  RadioButton r3(host, 3, Rect::FromXYWH(0, 60, 100, 16), "c", WS_VISIBLE | WS_GROUP);
  d->QueueClick(cb, {4, 4});
  d->ProcessPending();
  EXPECT_TRUE(cb.Checked());
  // Checked before the clicks, so that a click clearing marks beyond its own group would show.
  r3.SetChecked(true);
  r1.Click();
  r2.Click();
  EXPECT_FALSE(r1.Checked());
  EXPECT_TRUE(r2.Checked());
  EXPECT_TRUE(r3.Checked()) << "another group";
}

// Both kinds of mark answer the button messages alike: the mark is read and set by message, and
// Space or BM_CLICK clicks (a check box toggles, a radio button checks).
TEST(CheckAndRadioTest, MarksAnswerTheButtonMessages) {
  ScopedDesktop d;
  Host host;
  CheckBox cb(host, 103, Rect::FromXYWH(0, 0, 100, 16), "box");
  RadioButton rb(host, 1, Rect::FromXYWH(0, 20, 100, 16), "a", WS_VISIBLE | WS_GROUP);
  // The casts give both elements the common type Window*, which the braced list needs.
  for (Window* w : {static_cast<Window*>(&cb), static_cast<Window*>(&rb)}) {
    const Handle h = w->GetHandle();
    EXPECT_EQ(d->SendMessage(h, BM_GETCHECK), 0);
    d->SendMessage(h, BM_SETCHECK, 1);
    EXPECT_EQ(d->SendMessage(h, BM_GETCHECK), 1);
    // Cleared again, so that the mark seen after Space must come from the key and not from
    // BM_SETCHECK.
    d->SendMessage(h, BM_SETCHECK, 0);
    d->SendMessage(h, WM_KEYDOWN, 'A');
    EXPECT_EQ(d->SendMessage(h, BM_GETCHECK), 0) << "keys other than Space do nothing";
    d->SendMessage(h, WM_KEYDOWN, VK_SPACE);
    EXPECT_EQ(d->SendMessage(h, BM_GETCHECK), 1);
    d->SendMessage(h, BM_CLICK);
  }
  EXPECT_FALSE(cb.Checked()) << "a second click unchecks a check box";
  EXPECT_TRUE(rb.Checked()) << "a radio button stays checked";
}

// The rows build on each other, because the bar keeps its position: 1, 3, 5, 5, 4, 2, 5, 1. A page
// is two steps here, and values beyond the range of 1 to 5 stop at its end.
TEST(ScrollBarTest, PageAndLineActionsGiveOldAndNewPositions) {
  ScopedDesktop d;
  Host host;
  VerticalScrollBar bar(host, 110, Rect::FromXYWH(280, 0, 17, 150));
  bar.SetRange(1, 5);
  bar.SetThumbPosition(1);
  struct Case {
    int action;
    int thumb;
    int expected;
  };
  const Case kCases[] = {
      {SB_PAGEDOWN, 0, 3},      {SB_PAGEDOWN, 0, 5},       {SB_PAGEDOWN, 0, 5}, {SB_LINEUP, 0, 4},
      {SB_THUMBPOSITION, 2, 2}, {SB_THUMBPOSITION, 99, 5}, {SB_TOP, 0, 1},
  };
  for (const Case& c : kCases) {
    const int before = bar.ThumbPosition();
    // WM_VSCROLL goes to the parent, with the action in the low word, the thumb position in the
    // high word and the bar's handle in lParam.
    d->SendMessage(host.GetHandle(), WM_VSCROLL,
                   static_cast<std::uintptr_t>(MakeLParam(c.action, c.thumb)),
                   static_cast<std::intptr_t>(bar.GetHandle()));
    EXPECT_EQ(bar.ThumbPosition(), c.expected) << c.action;
    // A report comes even when nothing moves: the second page down at the end gives
    // "vscroll:5->5".
    EXPECT_EQ(host.events.back(),
              "vscroll:" + std::to_string(before) + "->" + std::to_string(c.expected));
  }
}

TEST(ScrollBarTest, EmptyOrInvertedRangeKeepsTheMinimum) {
  ScopedDesktop d;
  Host host;
  HorizontalScrollBar bar(host, 111, Rect::FromXYWH(0, 180, 200, 17));
  // The maximum lies below the minimum, as it can when there is nothing to scroll. Each position
  // then comes out as the minimum, 1.
  bar.SetRange(1, -3);
  bar.SetThumbPosition(10);
  EXPECT_EQ(bar.ThumbPosition(), 1);
  EXPECT_EQ(bar.PositionFor(SB_PAGERIGHT, 0), 1);
}

TEST(ScrollBarTest, ClickingTheShaftPagesThroughTheParent) {
  ScopedDesktop d;
  Host host;
  VerticalScrollBar bar(host, 110, Rect::FromXYWH(280, 0, 17, 150));
  bar.SetRange(1, 10);
  bar.SetThumbPosition(1);
  d->QueueClick(bar, {8, 140 - 17});  // below the thumb, above the down arrow
  d->ProcessPending();
  // One page is two steps, so the thumb goes from 1 to 3.
  EXPECT_EQ(bar.ThumbPosition(), 3);
}

TEST(MenuTest, ToolbarFollowsMenuEnableStatesAndCallsCommands) {
  ScopedDesktop d;
  Host host;
  MenuTemplate t;
  t.name = "KWPPMENU";
  t.items = {{26942, "&Close", {}},
             {0, "P&age", {{26946, "&First", {}}, {26947, "&Previous", {}}}}};
  Menu m(t);
  m.RegisterItem(26942, {"CloseBtn", "&Close", "", ""});
  m.RegisterItem(26945, {"_Page", "P&age", "  ", ""}, 1);
  m.RegisterItem(26946, {"FirstPageBtn", "&First", "", ""});
  auto tb = std::make_unique<ToolBar>();
  tb->AppendItem(3, 26942);
  tb->AppendItem(0, 0);
  tb->AppendItem(129, 26946);
  tb->AddTipText(129, 26946, "First page");
  // Ownership of the toolbar passes to the menu; SetMenu then makes the host its parent, which is
  // where its commands are looked up.
  m.SetToolBar(std::move(tb));
  host.SetMenu(&m);
  ASSERT_NE(host.GetToolBar(), nullptr);
  EXPECT_EQ(host.GetToolBar()->Parent(), &host);
  int first = 0, close = 0;
  host.RegisterCommand("FirstPageBtn", [&] { ++first; });
  host.RegisterCommand("CloseBtn", [&] { ++close; });
  m.DisableItem(26946);
  EXPECT_FALSE(host.GetToolBar()->IsItemEnabled(26946));
  // The click point is taken from the button's own rectangle, so the test does not depend on
  // button sizes or on the gap before it.
  const Rect r = host.GetToolBar()->ButtonRect(26946);
  d->QueueClick(*host.GetToolBar(), {r.left + 3, r.top + 3});
  d->ProcessPending();
  EXPECT_FALSE(m.Choose(26946));
  EXPECT_EQ(first, 0) << "disabled in the menu: the button does nothing";
  // The toolbar asks for the menu's state when it is used, so enabling the item in the menu is
  // enough for the same click to work.
  m.EnableItem(26946);
  d->QueueClick(*host.GetToolBar(), {r.left + 3, r.top + 3});
  d->ProcessPending();
  EXPECT_TRUE(m.Choose(26942));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(close, 1);
  EXPECT_EQ(m.CommandOf(26945), "_Page");
  EXPECT_EQ(host.GetToolBar()->TipText(26946), "First page");
}

TEST(ControlPaintTest, ButtonsAndListsDrawTheirFaces) {
  ScopedDesktop d;
  Host host;
  PushButton b(host, 1, Rect::FromXYWH(10, 10, 80, 24), "OK");
  ListBox l(host, 2, Rect::FromXYWH(100, 10, 100, 80));
  l.AddItem("one");
  l.AddItem("two");
  l.SelectItem(1);
  // Painting also waits for the queue; the pixels can be read only after this.
  d->ProcessPending();
  const gdi::COLORREF face = GetSysColor(COLOR_BTNFACE).ColorRef();
  const gdi::COLORREF hilite = GetSysColor(COLOR_HIGHLIGHT).ColorRef();
  // Read near the top edge, above the letters of the label, where only the face colour shows.
  EXPECT_EQ(PixelAt(b, {40, 3}), face);
  // Rows are 16 high below a border of 1, so 1 + 16 + 8 is the middle of the second row. At x = 90
  // the short text has ended and the background shows.
  EXPECT_EQ(PixelAt(l, {90, 1 + 16 + 8}), hilite) << "the selected second row";
  EXPECT_EQ(PixelAt(l, {90, 1 + 8}), GetSysColor(COLOR_WINDOW).ColorRef());
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(ListBoxTest, TheScrollStripMovesTheRows) {
  ScopedDesktop d;
  Window host(nullptr, WS_POPUP, Rect::FromXYWH(0, 0, 300, 200));
  host.Show();
  ListBox l(host, 101, Rect::FromXYWH(10, 10, 120, 80), WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY);
  for (int i = 0; i < 20; ++i) l.AddItem("row " + std::to_string(i));
  const Rect strip = l.ScrollStrip();
  ASSERT_FALSE(strip.IsEmpty());
  const int x = (strip.left + strip.right) / 2;
  struct Case {
    int y;
    int top;
  };
  // The rows build on each other. With v visible rows the top index goes 0, 1, 1 + v, v and back
  // to 0.
  const Case kCases[] = {
      {strip.bottom - 2, 1},                     // down arrow
      {strip.bottom - 20, 1 + l.VisibleRows()},  // lower shaft: a page
      {strip.top + 2, l.VisibleRows()},          // up arrow
      {strip.top + 20, 0},                       // upper shaft: a page back, stops at 0
  };
  for (const Case& c : kCases) {
    d->QueueClick(l, {x, c.y});
    d->ProcessPending();
    EXPECT_EQ(l.TopIndex(), c.top) << c.y;
  }
  EXPECT_EQ(l.CurrentIndex(), -1) << "scrolling selects nothing";
  l.SetTopIndex(100);
  // The top index stops where the last row still fills the bottom of the list, so no empty rows
  // appear below it.
  EXPECT_EQ(l.TopIndex(), 20 - l.VisibleRows());
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(ComboBoxTest, ClickDropsTheListDownAndAClickOnARowChoosesIt) {
  ScopedDesktop d;
  Host host;
  ComboBox c(host, 7, Rect::FromXYWH(10, 10, 120, 100));
  for (const char* s : {"A4", "Letter", "Legal"}) c.AddItem(s);
  c.SelectFirst();
  d->QueueClick(c, {5, 5});
  d->ProcessPending();
  ASSERT_NE(c.DropDown(), nullptr);
  // Valid only while the list is open; once DropDown returns null this reference must not be used.
  Window& list = *c.DropDown();
  d->QueueMouseMove(list, {10, 1 + 16 + 8});
  // The release alone chooses the row, without a press on the list, as when the mouse is dragged
  // down from the field.
  d->QueueMouseUp(list, {10, 1 + 16 + 8});  // the second row
  d->ProcessPending();
  EXPECT_EQ(c.DropDown(), nullptr);
  EXPECT_EQ(c.CurrentText(), "Letter");
  // One entry only: the earlier SelectFirst made no report, because notifications come from the
  // user's choice.
  EXPECT_EQ(host.events, (std::vector<std::string>{"select:7"}));

  // Escape, and a click outside, close it without a choice.
  d->QueueClick(c, {5, 5});
  // Queued behind the click that opens the list, so the order in the queue makes sure Escape finds
  // it open.
  d->QueueKey(VK_ESCAPE);
  d->ProcessPending();
  EXPECT_EQ(c.DropDown(), nullptr);
  d->QueueClick(c, {5, 5});
  d->ProcessPending();
  ASSERT_NE(c.DropDown(), nullptr);
  // The point is relative to the list and lies outside it; the press is enough to close it,
  // without a release.
  d->QueueMouseDown(*c.DropDown(), {-50, -50});
  d->ProcessPending();
  EXPECT_EQ(c.DropDown(), nullptr);
  EXPECT_EQ(c.CurrentText(), "Letter");
  // Still the one report from the first choice: closing without choosing sends nothing.
  EXPECT_EQ(host.events.size(), 1u);
}

}  // namespace
}  // namespace gui
