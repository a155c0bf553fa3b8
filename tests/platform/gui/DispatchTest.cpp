/*
 * Checks how messages reach windows through the desktop: sent or posted, refused for dead handles
 * or a full queue, and pumped by ProcessPending. Small window classes and probes write down what
 * they handled, and the tests compare that log with the expected order. A ScopedDesktop comes
 * first in each test, so it outlives the windows declared after it. Posted messages wait until
 * ProcessPending runs, whereas SendMessage has its answer on return. Later tests follow close
 * requests, named commands, minimum sizes and placement on single windows.
 */
#include <gtest/gtest.h>

#include "Probe.h"
#include "platform/gui/Desktop.h"

namespace gui {
namespace {

using testing::Probe;
using testing::Trace;

// A subclass that handles one message and passes the rest to its base, which handles another.
class Base : public Window {
 public:
  // The log is held by reference, so the caller's vector must outlive the window.
  explicit Base(std::vector<std::string>& log) : log_(log) {}
  Result Dispatch(Message& m) override {
    if (m.msg == WM_USER + 2) {
      log_.push_back("base");
      return Result::Handled(22);
    }
    return Window::Dispatch(m);
  }
  std::intptr_t DefaultProc(Message& m) override {
    // Logging is limited to WM_USER and above, because system messages that reach the default
    // procedure would otherwise put extra entries in the expected paths.
    if (m.msg >= WM_USER) log_.push_back("default");
    return m.msg == WM_USER + 3 ? 33 : Window::DefaultProc(m);
  }

 protected:
  std::vector<std::string>& log_;
};

class Sub : public Base {
 public:
  using Base::Base;
  // Returning Handled ends the chain here, while other messages must be passed to Base::Dispatch
  // explicitly or neither Base nor the default procedure would see them.
  Result Dispatch(Message& m) override {
    if (m.msg == WM_USER + 1) {
      log_.push_back("sub");
      return Result::Handled(11);
    }
    return Base::Dispatch(m);
  }
};

TEST(DispatchTest, ChainRunsSubclassThenBaseThenDefault) {
  ScopedDesktop d;
  struct Case {
    std::uint32_t msg;
    std::intptr_t answer;
    std::vector<std::string> path;
  };
  const Case kCases[] = {
      {WM_USER + 1, 11, {"sub"}},
      {WM_USER + 2, 22, {"base"}},
      {WM_USER + 3, 33, {"default"}},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> log;
    // A fresh log and window per case keep the paths apart. For WM_USER + 3 neither Dispatch
    // override matches, so DefaultProc logs "default" and its 33 comes back through SendMessage.
    Sub w(log);
    EXPECT_EQ(d->SendMessage(w.GetHandle(), c.msg), c.answer) << c.msg;
    EXPECT_EQ(log, c.path) << c.msg;
  }
}

TEST(DispatchTest, SendIsSynchronousAndPostIsFifo) {
  ScopedDesktop d;
  Trace t;
  Probe a(t, "a");
  a.watch = {WM_USER, WM_USER + 1, WM_USER + 2};
  // WM_USER is 1024. The queue holds 1024 and 1025 when pumping starts; this handler appends 1026
  // and sends a second 1025 that skips the queue. That gives 1024, the sent 1025, "after-send",
  // the queued 1025 and last 1026.
  a.handlers[WM_USER] = [&](Message&) {
    // Sent from inside a handler: runs before this handler returns; posts wait.
    d->PostMessage(a.GetHandle(), WM_USER + 2);
    d->SendMessage(a.GetHandle(), WM_USER + 1);
    t.Add("after-send");
    return Result::Handled(0);
  };
  ASSERT_TRUE(d->PostMessage(a.GetHandle(), WM_USER));
  ASSERT_TRUE(d->PostMessage(a.GetHandle(), WM_USER + 1));
  EXPECT_TRUE(t.lines.empty());
  d->ProcessPending();
  EXPECT_EQ(t.lines,
            (std::vector<std::string>{"a:1024", "a:1025", "after-send", "a:1025", "a:1026"}));
}

TEST(DispatchTest, DeadHandlesAreRefusedWithoutHarm) {
  ScopedDesktop d;
  Trace t;
  Handle h;
  {
    Probe a(t, "a");
    h = a.GetHandle();
    ASSERT_TRUE(d->PostMessage(h, WM_USER));  // queued, then the window goes
  }
  EXPECT_EQ(d->FromHandle(h), nullptr);
  EXPECT_EQ(d->SendMessage(h, WM_USER), 0);
  EXPECT_FALSE(d->PostMessage(h, WM_USER));
  EXPECT_FALSE(d->PostMessage(0, WM_USER));
  EXPECT_FALSE(d->SetTimer(h, 1, 10));
  d->ProcessPending();  // the stale posted message is dropped
  EXPECT_TRUE(t.lines.empty() || t.lines.back() != "a:1024");
}

TEST(DispatchTest, PostFailsWhenTheQueueIsFull) {
  ScopedDesktop d;
  Trace t;
  Probe a(t, "a");
  // With a limit of 3 the fourth post returns false, and draining the queue makes room for
  // another.
  d->SetQueueLimit(3);
  EXPECT_TRUE(d->PostMessage(a.GetHandle(), WM_USER));
  EXPECT_TRUE(d->PostMessage(a.GetHandle(), WM_USER));
  EXPECT_TRUE(d->PostMessage(a.GetHandle(), WM_USER));
  EXPECT_FALSE(d->PostMessage(a.GetHandle(), WM_USER));
  d->ProcessPending();
  EXPECT_TRUE(d->PostMessage(a.GetHandle(), WM_USER));
}

TEST(DispatchTest, RegisteredMessagesAreStableCaseBlindAndHigh) {
  ScopedDesktop d;
  const std::uint32_t a = d->RegisterWindowMessage("app_PaintPageMessage");
  const std::uint32_t b = d->RegisterWindowMessage("commdlg_FileNameOK");
  // Registered message numbers start at 0xC000, which keeps them clear of the WM_USER values used
  // by the other tests.
  EXPECT_GE(a, 0xC000u);
  EXPECT_GE(b, 0xC000u);
  EXPECT_NE(a, b);
  EXPECT_EQ(d->RegisterWindowMessage("APP_PAINTPAGEMESSAGE"), a);
  EXPECT_EQ(d->RegisterWindowMessage(""), 0u);
}

TEST(DispatchTest, ProcessPendingIsReentrantAndBounded) {
  ScopedDesktop d;
  Trace t;
  Probe a(t, "a");
  a.watch = {WM_USER, WM_USER + 1};
  int depth = 0, maxDepth = 0;
  // The nested ProcessPending finds just the WM_USER + 1 posted above it, whose handler leaves
  // depth alone, so maxDepth stays 1 although the pump itself is entered twice.
  a.handlers[WM_USER] = [&](Message&) {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    d->PostMessage(a.GetHandle(), WM_USER + 1);
    d->ProcessPending();  // as a print run polling for Cancel does
    --depth;
    return Result::Handled(0);
  };
  // A handler that posts to itself every time must not keep ProcessPending from returning.
  a.handlers[WM_USER + 1] = [&](Message&) { return Result::Handled(0); };
  Probe spinner(t, "s");
  spinner.watch = {WM_USER + 5};
  spinner.handlers[WM_USER + 5] = [&](Message&) {
    d->PostMessage(spinner.GetHandle(), WM_USER + 5);
    return Result::Handled(0);
  };
  d->PostMessage(a.GetHandle(), WM_USER);
  d->ProcessPending();
  EXPECT_EQ(maxDepth, 1);
  EXPECT_EQ(t.lines, (std::vector<std::string>{"a:1024", "a:1025"}));
  d->PostMessage(spinner.GetHandle(), WM_USER + 5);
  d->ProcessPending();  // returns although the spinner re-posts for ever
  // The last re-post is still queued: each handled message removes one and adds one.
  EXPECT_EQ(d->QueueLength(), 1u);
}

TEST(DispatchTest, SystemCloseAsksQueryCloseAndVetoKeepsTheWindow) {
  ScopedDesktop d;
  struct Closable : Window {
    bool allow = false;
    int asked = 0;
    bool QueryClose() override {
      ++asked;
      return allow;
    }
  };
  Closable w;
  w.Show();
  d->SendMessage(w.GetHandle(), WM_SYSCOMMAND, SC_CLOSE | 0x3);  // low bits are ignored
  EXPECT_EQ(w.asked, 1);
  EXPECT_FALSE(w.IsDestroyed());
  w.allow = true;
  d->SendMessage(w.GetHandle(), WM_SYSCOMMAND, SC_CLOSE);
  EXPECT_TRUE(w.IsDestroyed());
}

TEST(DispatchTest, CommandsAreCalledByCaseBlindName) {
  ScopedDesktop d;
  Window w;
  int closed = 0;
  w.RegisterCommand("CloseBtn", [&] { ++closed; });
  EXPECT_TRUE(w.CallCommand("CLOSEBTN"));
  EXPECT_FALSE(w.CallCommand("NoSuchBtn"));
  EXPECT_FALSE(w.CallCommand(""));
  EXPECT_EQ(closed, 1);
}

TEST(DispatchTest, MinTrackSizeFromGetMinMaxInfoIsHonoured) {
  ScopedDesktop d;
  Trace t;
  Probe w(t, "w");
  w.handlers[WM_GETMINMAXINFO] = [](Message& m) {
    auto* mmi = reinterpret_cast<MinMaxInfo*>(m.lParam);
    // Width 100 is below the minimum and becomes 250; height 400 already exceeds 250 and stays.
    mmi->minTrackSize = {250, 250};
    return Result::Handled(0);
  };
  w.SetWindowPos(Rect::FromXYWH(0, 0, 100, 400));
  EXPECT_EQ(w.Size(), (Dimension{250, 400}));
}

TEST(DispatchTest, PlacementRoundTripsAndMaximiseUsesTheWorkArea) {
  ScopedDesktop d;
  Window w;
  WindowPlacement p;
  p.normalPosition = Rect::FromXYWH(100, 50, 400, 300);
  p.showCmd = SW_SHOWNORMAL;
  w.SetPlacement(p);
  EXPECT_EQ(w.WindowRect(), p.normalPosition);
  w.Show(1);
  EXPECT_TRUE(w.IsZoomed());
  EXPECT_EQ(w.GetPlacement().showCmd, SW_SHOWMAXIMIZED);
  // The normal position must survive while the window is maximised, since Show(0) below restores
  // the rectangle from it.
  EXPECT_EQ(w.GetPlacement().normalPosition, p.normalPosition);
  EXPECT_GE(w.Size().width, d->WorkArea().Width());
  w.Show(0);
  EXPECT_EQ(w.WindowRect(), p.normalPosition);
}

}  // namespace
}  // namespace gui
