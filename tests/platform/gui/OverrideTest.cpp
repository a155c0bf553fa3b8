/*
 * Checks what happens when a window class replaces parts of the standard behaviour, and the
 * desktop services such classes lean on. The first test puts a self-drawing button through queued
 * mouse input, then compares pixels, capture and the owner's command count. The others cover
 * cursors, raw keys, walks over child handles, message pumping, alignment on resize and help
 * requests. Queued input and posted messages take effect only when the queue is run, so a check
 * follows a ProcessPending or ApplicationExec call.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gui/Button.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Paint.h"
#include "platform/gui/Resources.h"

namespace gui {
namespace {

// A button that takes over every message, as an image button does: it draws itself during
// the erase (with the DC the erase brings), tracks the press with capture, and delivers the
// click to its owner's command by label only when released over it.
class ImageButton : public PushButton {
 public:
  ImageButton(Window& parent, int id, Rect r) : PushButton(parent, id, r, "") {}
  int state = 1;  // 1 up, 2 pressed, 3 disabled
  int erases = 0;
  Result Dispatch(Message& m) override {
    switch (m.msg) {
      case WM_ERASEBKGND: {
        ++erases;
        // For this message wParam holds the address of a DC object, not a handle, so the cast is
        // right only for senders that follow the same convention.
        auto* dc = reinterpret_cast<gdi::DC*>(m.wParam);
        gdi::HBRUSH b = gdi::CreateSolidBrush(state == 2 ? gdi::RGB(0, 0, 0) : gdi::RGB(0, 200, 0));
        dc->FillRect(gdi::RECT{0, 0, Size().width, Size().height}, b);
        // The brush belongs to this code and is needed only for the fill. Skipping the deletion
        // would leak one per erase.
        gdi::DeleteObject(b);
        return Result::Handled(1);
      }
      case WM_LBUTTONDOWN:
        // A press counts only from the up state. A disabled button still reports the message as
        // handled, so nothing else reacts to it.
        if (state == 1) {
          state = 2;
          // With capture the release comes here even if the mouse has left the button. Otherwise
          // it could stay pressed.
          GetDesktop().SetCapture(this);
          // The second argument asks for an erase, which is where this class draws. ForcePaint
          // then shows the pressed image at once, before the next pass of the loop.
          Invalidate(nullptr, true);
          ForcePaint();
        }
        return Result::Handled(0);
      case WM_LBUTTONUP:
        if (state == 2) {
          // State, capture and picture are put back before the command is called, so the owner's
          // code meets a released button.
          state = 1;
          GetDesktop().ReleaseCapture();
          Invalidate(nullptr, true);
          ForcePaint();
          // Taken as unsigned 16-bit words, so one upper bound also rejects negative positions: -5
          // reads as 65531, far above a width of 40. The comparison includes the edge, so a
          // release at (40, 20) counts.
          const unsigned x = LoWord(m.lParam), y = HiWord(m.lParam);
          if (x <= static_cast<unsigned>(Size().width) && y <= static_cast<unsigned>(Size().height))
            Parent()->CallCommand(Label().nameSym);
        }
        return Result::Handled(0);
      case BM_GETSTATE:
        return Result::Handled(state == 1 ? 0 : state == 2 ? 4 : 8);
      case WM_PAINT: {
        PaintDC pd(*this);  // validates, draws nothing
        return Result::Handled(0);
      }
      default:
        // Goes straight to the window default and passes over PushButton, whose own mouse and
        // paint handling would compete with this class.
        return Result::Handled(Window::DefaultProc(m));
    }
  }
};

class Host : public Window {
 public:
  // Shown on creation because hidden windows do not paint, and the pixel checks need painted
  // children.
  Host() : Window(nullptr, WS_POPUP, Rect::FromXYWH(0, 0, 200, 100)) { Show(); }
};

TEST(OverrideTest, ImageButtonDrawsInTheEraseAndDeliversOnlyReleasesOverIt) {
  struct Case {
    const char* name;
    Point release;
    int calls;
  };
  const Case kCases[] = {
      {"inside", {10, 10}, 1},
      {"exactly on the right and bottom edge", {40, 20}, 1},
      {"dragged off to the left (reads as a large unsigned x)", {-5, 10}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedDesktop d;
    Host host;
    ImageButton b(host, 1, Rect::FromXYWH(20, 20, 40, 20));
    b.SetLabel({"PrintBtn", "", "", ""});
    int calls = 0;
    host.RegisterCommand("PrintBtn", [&] { ++calls; });
    // Paints the button once, so the next line has a picture to read before any input.
    d->ProcessPending();
    EXPECT_EQ(PixelAt(b, {5, 5}), gdi::RGB(0, 200, 0));
    d->QueueMouseDown(b, {5, 5});
    d->ProcessPending();
    EXPECT_EQ(PixelAt(b, {5, 5}), gdi::RGB(0, 0, 0)) << "the pressed image, drawn at once";
    EXPECT_EQ(d->SendMessage(b.GetHandle(), BM_GETSTATE), 4);
    d->QueueMouseUp(b, c.release);
    d->ProcessPending();
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(PixelAt(b, {5, 5}), gdi::RGB(0, 200, 0));
    // Capture must be free after a refused release as well, or later mouse input would keep going
    // to this button.
    EXPECT_EQ(d->Capture(), nullptr);
  }
}

TEST(CursorTest, PointerAssignmentAndSetCursorChangeTheCursorAtOnce) {
  ScopedDesktop d;
  Host host;
  const Pointer hourglass(POINTER_HOURGLASS), arrow(POINTER_ARROW);
  host.SetPointer(hourglass);
  EXPECT_EQ(d->CurrentCursor(), hourglass) << "active window, mouse not yet seen";
  host.SetPointer(arrow);
  EXPECT_EQ(d->CurrentCursor(), arrow);
  // Over the window the default WM_SETCURSOR shows the window's pointer.
  host.SetPointer(hourglass);
  // Sets the arrow directly, while the window's own pointer stays the hourglass. The mouse move
  // then has to bring the hourglass back.
  d->SetCursor(arrow);
  d->QueueMouseMove(host, {50, 50});
  d->ProcessPending();
  EXPECT_EQ(d->CurrentCursor(), hourglass);
  EXPECT_EQ(host.ScreenToClient(d->CursorPos()), (Point{50, 50}));

  ResourceModule m("cursors", 99);
  ImageResource zoom;
  zoom.name = "KWZOOMPOINTER";
  zoom.width = zoom.height = 32;
  zoom.argb.assign(32 * 32, 0xFF000000u);
  zoom.hotSpot = {7, 7};
  m.AddCursor(zoom);
  // Written in another case than the stored name, so cursor lookup has to ignore case. The hot
  // spot comes from the resource.
  const Pointer z(m, "kwZoomPointer");
  EXPECT_TRUE(z.IsValid());
  EXPECT_EQ(z.HotSpot(), (Point{7, 7}));
  EXPECT_FALSE(Pointer(m, "missing").IsValid());
  host.SetPointer(z);
  EXPECT_EQ(d->CurrentCursor(), z);
}

TEST(KeysTest, PlainWindowsGetEscapeAndPageKeysThemselves) {
  ScopedDesktop d;
  struct KeyWindow : Window {
    KeyWindow() : Window(nullptr, WS_POPUP, Rect::FromXYWH(0, 0, 100, 100)) { Show(); }
    std::vector<int> keys;
    int commands = 0;
    void KeyDown(const KeyEvent& e) override { keys.push_back(e.KeyCode()); }
    // Counts the call and returns true, claiming the command. Any key translated into a command
    // would show up in the count.
    bool OnCommand(const ControlEvent&) override { return ++commands > 0; }
  } w;
  d->SetFocus(&w);
  for (int vk : {int{VK_ESCAPE}, int{VK_NEXT}, int{VK_PRIOR}, int{VK_RETURN}}) d->QueueKey(vk);
  d->ProcessPending();
  EXPECT_EQ(w.keys, (std::vector<int>{VK_ESCAPE, VK_NEXT, VK_PRIOR, VK_RETURN}));
  // Escape and Return in particular must arrive as plain keys here and not as Cancel or OK
  // commands.
  EXPECT_EQ(w.commands, 0);
}

TEST(WindowWalkTest, ChildrenByHandleAndTheirTexts) {
  ScopedDesktop d;
  Host host;
  PushButton a(host, 1, Rect::FromXYWH(0, 0, 10, 10), "Pages 1 to 32000 ");
  PushButton b(host, 2, Rect::FromXYWH(0, 20, 10, 10), "OK");
  std::vector<std::string> texts;
  // Code 5 yields the first child and code 2 the next sibling; a handle of 0 ends the walk.
  for (Handle h = d->GetWindow(host.GetHandle(), 5); h; h = d->GetWindow(h, 2)) {
    char buf[128];
    d->GetWindowText(h, buf, sizeof buf);
    texts.push_back(buf);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Pages 1 to 32000 ", "OK"}));
  EXPECT_TRUE(d->SetWindowText(a.GetHandle(), "Pages 1 to "));
  EXPECT_EQ(a.Caption(), "Pages 1 to ");
  char small[4];
  // A size of 2 leaves room for one character and the terminating zero, so "OK" is cut to "O" and
  // the count returned is 1.
  EXPECT_EQ(d->GetWindowText(b.GetHandle(), small, 2), 1);
  EXPECT_STREQ(small, "O");
  EXPECT_EQ(d->GetWindow(0, 5), 0u);
}

TEST(ApplicationExecTest, HandlesWaitingMessagesOnce) {
  ScopedDesktop d;
  struct Counter : Window {
    int n = 0;
    Result Dispatch(Message& m) override {
      if (m.msg == WM_USER) ++n;
      return Window::Dispatch(m);
    }
  } w;
  d->PostMessage(w.GetHandle(), WM_USER);
  d->PostMessage(w.GetHandle(), WM_USER);
  // Must return once the two posted messages are handled, without waiting for more.
  ApplicationExec(EXECWHILEEVENT);
  EXPECT_EQ(w.n, 2);
  EXPECT_EQ(GetSystemMetrics(SM_CXHTHUMB), d->ThumbSize());
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), d->DesktopRect().Width());
}

// The gate is shared by every caller: once one has let the messages through, the others wait
// out the same interval.
TEST(ApplicationExecTest, PumpDueOpensOncePerInterval) {
  const std::chrono::hours long_wait{1};
  (void)PumpDue(std::chrono::milliseconds(0));  // the gate has just opened
  // An hour is longer than any test run, so a slow machine cannot open the gate by accident.
  EXPECT_FALSE(PumpDue(long_wait));
  EXPECT_FALSE(PumpDue(long_wait));
  EXPECT_TRUE(PumpDue(std::chrono::milliseconds(0)));
  // This gate runs on real time, not on the virtual clock, so the test has to sleep until the pump
  // interval has passed.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_TRUE(PumpDue(kQuitPumpInterval));
  EXPECT_FALSE(PumpDue(kQuitPumpInterval));
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(OwnerAlignmentTest, ControlsFollowTheParentsResize) {
  ScopedDesktop d;
  Window host(nullptr, WS_POPUP, Rect::FromXYWH(0, 0, 200, 100));
  struct Case {
    std::uint32_t flags;  // the codes the sizing dialogs pass
    Rect expected;        // after the client grows from 200 x 100 to 400 x 150
  };
  // The client grows by 200 and 50. In proportion, an x of 20 becomes 40. Tied to the right edge,
  // it becomes 20 + 200 = 220. Growing with both edges turns 20 x 10 into 220 x 60.
  const Case kCases[] = {
      {49280, Rect::FromXYWH(40, 10, 20, 10)},   // x in proportion
      {3200, Rect::FromXYWH(20, 10, 40, 10)},    // width in proportion
      {52352, Rect::FromXYWH(40, 10, 40, 10)},   // both in proportion
      {16512, Rect::FromXYWH(220, 10, 20, 10)},  // moves with the right edge
      {1408, Rect::FromXYWH(20, 10, 220, 60)},   // grows in width and height
      {20608, Rect::FromXYWH(220, 60, 20, 10)},  // moves with the right and bottom edges
      {0, Rect::FromXYWH(20, 10, 20, 10)},       // stays
  };
  // Declared after the host, so the controls are destroyed before their parent.
  std::vector<std::unique_ptr<Window>> controls;
  for (const Case& c : kCases) {
    controls.push_back(
        std::make_unique<Window>(host, 1, Rect::FromXYWH(20, 10, 20, 10), WS_VISIBLE));
    controls.back()->SetOwnerAlignment(c.flags);
  }
  // One resize serves the whole table: the controls share a starting rectangle and differ only in
  // their flags.
  host.SetSize({400, 150});
  for (std::size_t i = 0; i < controls.size(); ++i)
    EXPECT_EQ(controls[i]->WindowRect(), kCases[i].expected) << kCases[i].flags;
}

TEST(HelpTest, HelpRequestsAreRecordedByFileAndContext) {
  ScopedDesktop d;
  Window w;
  w.SetHelpFile("kw2.hlp");
  w.HelpDisplay("Printing");
  ASSERT_EQ(d->HelpRequests().size(), 1u);
  EXPECT_EQ(d->HelpRequests()[0], (std::pair<std::string, std::string>{"kw2.hlp", "Printing"}));
}

}  // namespace
}  // namespace gui
