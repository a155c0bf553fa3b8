/*
 * Runs modal windows against a scripted desktop and checks how their loops start, answer, nest and
 * end. A test creates the ScopedDesktop before its windows, so reverse destruction order removes
 * the windows first. A responder registered under the template's name acts from inside the
 * blocking Show call, through the ModalDriver it is given, and what it saw is checked once Show
 * has returned. Timers run on the desktop's virtual clock, so waiting costs no real time. Later
 * tests use the same loop for template lookup, scroll actions, images and focus.
 */
#include <gtest/gtest.h>

#include "Probe.h"
#include "platform/gui/Button.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/FixedText.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/Paint.h"
#include "platform/gui/ScrollBar.h"

namespace gui {
namespace {

using testing::Probe;
using testing::ProbeDialog;
using testing::SimpleTemplate;
using testing::Trace;

TEST(ModalTest, ShowReturnsTheResultAfterEndDialogAndDisablesTheOwner) {
  ScopedDesktop d;
  Trace t;
  Probe owner(t, "owner");
  owner.Show();
  ProbeDialog dlg(&owner, SimpleTemplate("dlg"));
  // Starts as true so that the later check fails unless the responder really ran and found the
  // owner disabled.
  bool ownerEnabledInside = true;
  d->AddResponder("dlg", [&](ModalDriver& drv) {
    ownerEnabledInside = owner.IsEnabled();
    drv.End(7);
    return true;
  });
  dlg.Show();
  EXPECT_EQ(dlg.GetResult(), 7);
  EXPECT_FALSE(ownerEnabledInside);
  EXPECT_TRUE(owner.IsEnabled());
  // The window is already gone here, yet the result above could still be read: the object keeps it
  // after the handle is destroyed.
  EXPECT_TRUE(dlg.IsDestroyed());
  EXPECT_EQ(d->ModalDepth(), 0);
}

TEST(ModalTest, ClickOnAButtonReachesTheDialogAsCommand) {
  ScopedDesktop d;
  ProbeDialog dlg(nullptr, SimpleTemplate("dlg"));
  dlg.handlers[WM_COMMAND] = [&](Message& m) {
    // The low word of wParam carries the control's id, so the click on IDCANCEL becomes the
    // dialog's result without any further mapping.
    dlg.EndDialog(static_cast<int>(LoWord(static_cast<std::intptr_t>(m.wParam))));
    return Result::Handled(0);
  };
  d->AddResponder("dlg", [](ModalDriver& drv) { return drv.Click(IDCANCEL); });
  dlg.Show();
  EXPECT_EQ(dlg.GetResult(), IDCANCEL);
}

// Scripted cases for nested loops: an inner dialog is shown from a posted message of the
// outer one; `endOuterInside` ends the outer dialog from a handler of the inner one.
struct NestedCase {
  const char* name;
  bool endOuterInside;
  // Both cases expect the same order. The inner Show call runs on top of the outer one, so it has
  // to return first even when the outer dialog was ended before it.
  std::vector<std::string> expected;
};

TEST(ModalTest, NestedLoopsUnwindInOrder) {
  const NestedCase kCases[] = {
      {"inner then outer", false, {"inner-shown", "inner-returned", "outer-returned"}},
      {"outer ended from the inner handler",
       true,
       {"inner-shown", "inner-returned", "outer-returned"}},
  };
  for (const NestedCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedDesktop d;
    // Also serves as the script's state: the outer responder looks at whether it is empty to tell
    // its first call from a later one.
    std::vector<std::string> log;
    ProbeDialog outer(nullptr, SimpleTemplate("outer"));
    // Runs inside outer.Show, and inner.Show blocks within it, so the call stack holds the outer
    // loop, this handler and then the inner loop.
    outer.handlers[WM_USER] = [&](Message&) {
      ProbeDialog inner(&outer, SimpleTemplate("inner"));
      inner.handlers[WM_USER + 1] = [&](Message&) {
        if (c.endOuterInside) {
          // Ends the dialog further down the stack first. The call must succeed although the inner
          // loop is still running, and the outer result must stay 5.
          EXPECT_TRUE(outer.EndDialog(5));
        }
        inner.EndDialog(3);
        return Result::Handled(0);
      };
      d->AddResponder("inner", [&](ModalDriver&) {
        log.push_back("inner-shown");
        // Posting leaves the message in the queue, so the responder returns first and the inner
        // loop delivers it. The handler that ends both dialogs then runs in that loop and not
        // inside the responder.
        d->PostMessage(inner.GetHandle(), WM_USER + 1);
        return true;
      });
      inner.Show();
      EXPECT_EQ(inner.GetResult(), 3);
      log.push_back("inner-returned");
      // The outer loop must still be running here unless it was ended inside.
      EXPECT_EQ(d->IsInModalLoop(outer), !c.endOuterInside);
      return Result::Handled(0);
    };
    d->AddResponder("outer", [&](ModalDriver& drv) {
      if (log.empty()) {
        d->PostMessage(outer.GetHandle(), WM_USER);
        return true;
      }
      // Reached once the inner dialog has come and gone, which gives the result 9 of the first
      // case. In the second case 5 was stored earlier, and 9 must not show up.
      drv.End(9);
      return true;
    });
    outer.Show();
    log.push_back("outer-returned");
    EXPECT_EQ(log, c.expected);
    EXPECT_EQ(outer.GetResult(), c.endOuterInside ? 5 : 9);
  }
}

TEST(ModalTest, EndingTwiceOrAfterDestructionIsRefused) {
  ScopedDesktop d;
  ProbeDialog dlg(nullptr, SimpleTemplate("dlg"));
  d->AddResponder("dlg", [&](ModalDriver&) {
    EXPECT_TRUE(dlg.EndDialog(1));
    // The first result wins: the second call reports false and leaves the 1 in place. The same
    // holds after Show has returned and the window no longer exists.
    EXPECT_FALSE(dlg.EndDialog(2));
    return true;
  });
  dlg.Show();
  EXPECT_EQ(dlg.GetResult(), 1);
  EXPECT_FALSE(dlg.EndDialog(3));
  EXPECT_EQ(dlg.GetResult(), 1);
}

TEST(ModalTest, PostDuringTheLoopIsDeliveredByThatLoop) {
  ScopedDesktop d;
  ProbeDialog dlg(nullptr, SimpleTemplate("dlg"));
  int got = 0;
  dlg.handlers[WM_USER] = [&](Message& m) {
    // Keeping wParam proves that this very message arrived with its 42, not just some call of the
    // handler.
    got = static_cast<int>(m.wParam);
    dlg.EndDialog(0);
    return Result::Handled(0);
  };
  // Posted before Show, as the preview's first-show message is.
  ASSERT_TRUE(d->PostMessage(dlg.GetHandle(), WM_USER, 42));
  dlg.Show();
  EXPECT_EQ(got, 42);
}

TEST(ModalTest, TimerFiresOnTheVirtualClockAndCanBeKilledInItsOwnHandler) {
  ScopedDesktop d;
  ProbeDialog dlg(nullptr, SimpleTemplate("printbox"));
  std::vector<std::uint64_t> fired;
  dlg.handlers[WM_SHOWWINDOW] = [&](Message& m) {
    // A nonzero wParam means the window is being shown. Without the test, the message for hiding
    // it would start the timer again.
    if (m.wParam) d->SetTimer(dlg.GetHandle(), 1000, 100);
    return Result::PassOn();
  };
  dlg.handlers[WM_TIMER] = [&](Message& m) {
    EXPECT_EQ(m.wParam, 1000u);
    fired.push_back(d->Now());
    // The timer is killed before the queue is polled, so the nested poll has no timer of this id
    // left to deliver. The list must then hold the single entry 100.
    EXPECT_TRUE(d->KillTimer(dlg.GetHandle(), 1000));
    // The whole job runs inside the timer message; it polls the queue meanwhile.
    d->ProcessPending();
    dlg.EndDialog(0);
    return Result::Handled(0);
  };
  dlg.Show();
  EXPECT_EQ(fired, (std::vector<std::uint64_t>{100}));
  EXPECT_FALSE(d->HasTimer(dlg.GetHandle(), 1000));
  // Stays false if the log holds no timer entry, so the check also proves that timer messages are
  // logged with their virtual time.
  bool logged = false;
  for (const LogEntry& e : d->Log())
    if (e.msg == WM_TIMER) logged = e.time == 100;
  EXPECT_TRUE(logged);
}

TEST(ModalTest, ResponderActsBeforeTheTimerIsDue) {
  // Cancel pressed before the timer fires: the handler sees the flag when the timer comes.
  ScopedDesktop d;
  ProbeDialog dlg(nullptr, SimpleTemplate("printbox"));
  bool cancelled = false, cancelledAtTimer = false;
  dlg.RegisterCommand("CancelBtn", [&] { cancelled = true; });
  // The label's first string equals the name registered above, and this match is what leads from
  // the click to the action.
  dlg.Control<Window>(IDCANCEL)->SetLabel({"CancelBtn", "", "", ""});
  // Set at time 0 and before Show, so it falls due at 100 while the dialog is already running.
  d->SetTimer(dlg.GetHandle(), 1, 100);
  dlg.handlers[WM_TIMER] = [&](Message&) {
    // Copies the flag at the moment the timer arrives. Looking at it after Show would not tell
    // whether the click came before or after the timer.
    cancelledAtTimer = cancelled;
    dlg.EndDialog(0);
    return Result::Handled(0);
  };
  int calls = 0;
  // The first call clicks at time 0. Later calls return false, which lets the loop move the clock
  // on to the timer at 100.
  d->AddResponder("printbox", [&](ModalDriver& drv) {
    if (calls++ > 0) return false;  // nothing more to do: let time pass
    return drv.Click(IDCANCEL);
  });
  dlg.Show();
  EXPECT_TRUE(cancelledAtTimer);
  EXPECT_EQ(d->Now(), 100u);
}

TEST(ModalTest, RepeatingTimerKeepsItsPeriod) {
  ScopedDesktop d;
  Trace t;
  Probe w(t, "w");
  std::vector<std::uint64_t> times;
  w.handlers[WM_TIMER] = [&](Message&) {
    // Reads the clock during delivery: it has to show the timer's due time, such as 30, and not
    // the 100 the advance is heading for.
    times.push_back(d->Now());
    return Result::Handled(0);
  };
  d->SetTimer(w.GetHandle(), 7, 30);
  d->AdvanceClock(100);
  EXPECT_EQ(times, (std::vector<std::uint64_t>{30, 60, 90}));
  EXPECT_EQ(d->Now(), 100u);
  d->SetTimer(w.GetHandle(), 7, 50);  // restarting replaces the old period
  // Restarted at 100 with a period of 50, the timer fires at 150 and at 200, so being due exactly
  // at the end of the advance counts. The old period would have fired at 120 instead.
  d->AdvanceClock(100);
  EXPECT_EQ(times.back(), 200u);
  EXPECT_EQ(times.size(), 5u);
}

TEST(ModalTest, UnansweredDialogFailsFastInTests) {
  ScopedDesktop d(ModalPolicy::FailFast);
  ProbeDialog dlg(nullptr, SimpleTemplate("KWGOPAGEDIALOG", "Go to"));
  try {
    dlg.Show();
    // Reached only if Show returns normally. A ModalError skips it and lands in the handler below.
    FAIL() << "Show returned";
  } catch (const ModalError& e) {
    EXPECT_NE(std::string(e.what()).find("unanswered modal dialog KWGOPAGEDIALOG"),
              std::string::npos);
  }
  // The loop was left by an exception, so its depth count must have been taken back during
  // unwinding.
  EXPECT_EQ(d->ModalDepth(), 0);
}

TEST(ModalTest, ResponderThatNeverEndsTheDialogFailsInsteadOfSpinning) {
  ScopedDesktop d;
  ProbeDialog dlg(nullptr, SimpleTemplate("dlg"));
  d->AddResponder("dlg", [](ModalDriver& drv) {
    drv.PressKey(VK_TAB);  // acts, but never ends anything
    // Claims that something was done, so the loop has reason to ask again. The test expects a
    // ModalError after a bounded number of such rounds.
    return true;
  });
  EXPECT_THROW(dlg.Show(), ModalError);
}

TEST(ModalTest, EndlessTimerWithoutAnAnswerStopsAtTheVirtualLimit) {
  ScopedDesktop d;
  ProbeDialog dlg(nullptr, SimpleTemplate("dlg"));
  dlg.handlers[WM_TIMER] = [](Message&) { return Result::Handled(0); };
  // The timer gives the loop another event to wait for each time, so lack of work cannot stop it.
  // Only a limit on virtual time can.
  d->SetTimer(dlg.GetHandle(), 1, 60 * 60 * 1000);  // hourly, for ever
  EXPECT_THROW(dlg.Show(), ModalError);
}

TEST(ModalTest, CommandLinePolicyAnswersCancelAndRecordsIt) {
  ScopedDesktop d(ModalPolicy::AnswerCancel);
  ProbeDialog dlg(nullptr, SimpleTemplate("dlg", "Choose"));
  dlg.handlers[WM_COMMAND] = [&](Message& m) {
    // Turns the command's control id into the result, so a Cancel that arrives as a command ends
    // the dialog with IDCANCEL.
    dlg.EndDialog(static_cast<int>(LoWord(static_cast<std::intptr_t>(m.wParam))));
    return Result::Handled(0);
  };
  ::testing::internal::CaptureStderr();
  dlg.Show();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(dlg.GetResult(), IDCANCEL);
  EXPECT_NE(err.find("Choose"), std::string::npos);
  EXPECT_NE(err.find("Cancel"), std::string::npos);
  // An assertion and not an expectation, because the next lines index the first record and need it
  // to exist.
  ASSERT_EQ(d->Records().size(), 1u);
  EXPECT_TRUE(d->Records()[0].byPolicy);
  EXPECT_EQ(d->Records()[0].answer, IDCANCEL);
}

TEST(ModalTest, DestroyingTheWindowInsideItsLoopEndsTheLoop) {
  ScopedDesktop d;
  ProbeDialog dlg(nullptr, SimpleTemplate("dlg"));
  d->AddResponder("dlg", [&](ModalDriver&) {
    // No EndDialog here: the loop has to notice by itself that its window is gone. The C++ object
    // lives on, so it can still be asked afterwards.
    dlg.DestroyWindow();
    return true;
  });
  dlg.Show();
  EXPECT_TRUE(dlg.IsDestroyed());
  EXPECT_EQ(d->ModalDepth(), 0);
}

TEST(ModalTest, ExceptionsFromHandlersLeaveTheDesktopConsistent) {
  ScopedDesktop d;
  Trace t;
  Probe owner(t, "owner");
  owner.Show();
  ProbeDialog dlg(&owner, SimpleTemplate("dlg"));
  // The return type is spelled out because a body that only throws would be deduced as void, while
  // a responder has to return bool.
  d->AddResponder("dlg", [](ModalDriver&) -> bool { throw std::runtime_error("boom"); });
  EXPECT_THROW(dlg.Show(), std::runtime_error);
  EXPECT_EQ(d->ModalDepth(), 0);
  // The owner was disabled for the modal loop and must be enabled again on the exception path too,
  // or it would stay dead to input.
  EXPECT_TRUE(owner.IsEnabled());
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(DialogTemplateTest, MissingTemplatesAndControlIdsAreHandled) {
  ScopedDesktop d;
  ResourceModule empty("empty", 42);
  // An unknown template name does not throw. The object is marked invalid but still has a positive
  // width, so code that lays it out has something to work with.
  DialogWindow missing(nullptr, empty, "KWNOSUCHDIALOG");
  EXPECT_FALSE(missing.IsValid());
  EXPECT_GT(missing.Size().width, 0);
  DialogWindow dlg(nullptr, testing::SimpleTemplate("dlg"));
  EXPECT_EQ(dlg.Control<PushButton>(999), nullptr);
  EXPECT_EQ(dlg.Control<ListBox>(IDOK), nullptr) << "wrong class";
  EXPECT_EQ(dlg.BindControl<PushButton>(999), nullptr);
  // Binding puts a new object in place for an existing control: later lookups return this pointer,
  // and the caption and position from the template carry over.
  PushButton* rebound = dlg.BindControl<PushButton>(IDOK);
  ASSERT_NE(rebound, nullptr);
  EXPECT_EQ(dlg.Control<PushButton>(IDOK), rebound);
  EXPECT_EQ(rebound->Caption(), "OK");
  EXPECT_EQ(rebound->WindowRect(), dlg.DluToPixels(Rect::FromXYWH(10, 40, 40, 14)));
  d->AddResponder("dlg", [](ModalDriver& drv) {
    // Actions that do not fit report false and leave the dialog running: 999 names no control, and
    // the OK button is neither an edit nor a list. The End call below still decides the result.
    EXPECT_FALSE(drv.Click(999));
    EXPECT_FALSE(drv.SetText(IDOK, "not an edit"));
    EXPECT_FALSE(drv.Select(IDOK, 0));
    drv.End(4);
    return true;
  });
  dlg.Show();
  EXPECT_EQ(dlg.GetResult(), 4);
}

TEST(DialogTemplateTest, CenterPlacesTheDialogInTheMiddleOfTheDesktop) {
  ScopedDesktop d;
  // The odd screen sizes exercise the integer division: a dialog 200 wide would start at (1001 -
  // 200) / 2 = 400. The work area is 40 lower than the screen, so centring on it would give a
  // different y.
  d->SetScreen(Rect::FromXYWH(0, 0, 1001, 801), Rect::FromXYWH(0, 0, 1001, 761));
  DialogWindow dlg(nullptr, testing::SimpleTemplate("dlg"));
  const Dimension s = dlg.Size();
  dlg.Center();
  EXPECT_EQ(dlg.Origin(), (Point{(1001 - s.width) / 2, (801 - s.height) / 2}));
  EXPECT_EQ(dlg.Size(), s);
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(ModalDriverTest, ScrollActionsReachTheParentWithOldAndNewPositions) {
  ScopedDesktop d;
  struct ScrollDialog : DialogWindow {
    ScrollDialog() : DialogWindow(nullptr, testing::SimpleTemplate("scroll")) {
      // Adopt takes over the unique_ptr, so the dialog owns the bar and the member is only a plain
      // pointer to it.
      bar = Adopt(std::make_unique<VerticalScrollBar>(*this, 110, Rect::FromXYWH(150, 0, 17, 80)));
      bar->SetRange(1, 10);
      bar->SetThumbPosition(1);
    }
    VerticalScrollBar* bar;
    std::vector<std::pair<int, int>> moves;
    void VerticalScroll(const ScrollEvent& e) override {
      moves.emplace_back(e.oldPosition, e.newPosition);
      DialogWindow::VerticalScroll(e);
    }
  } dlg;
  int round = 0;
  d->AddResponder("scroll", [&](ModalDriver& drv) {
    // One action per call, so the loop runs between two scrolls and the next starts from the
    // position the last one left.
    switch (round++) {
      case 0:
        return drv.Scroll(110, SB_PAGEDOWN);
      case 1:
        return drv.Scroll(110, SB_THUMBPOSITION, 9);
      case 2:
        return drv.Scroll(110, SB_LINEDOWN);
      default:
        drv.End(0);
        return true;
    }
  });
  dlg.Show();
  // The page step moves 1 to 3, the thumb goes straight from 3 to 9, and the line step reaches 10,
  // the end of the range.
  EXPECT_EQ(dlg.moves, (std::vector<std::pair<int, int>>{{1, 3}, {3, 9}, {9, 10}}));
  EXPECT_EQ(dlg.bar->ThumbPosition(), 10);
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(DialogTemplateTest, IconsAndImageButtonsTakeTheirImagesFromTheModule) {
  ScopedDesktop d;
  ResourceModule lib("lib", 77);
  ImageResource red;
  red.name = "KWERRORICON";
  red.width = red.height = 32;
  red.argb.assign(32 * 32, 0xFFFF0000u);
  lib.AddIcon(red);
  DialogTemplate t = testing::SimpleTemplate("kwErrorDialog");
  // The names differ in case from those the module holds: kwErrorIcon has to find KWERRORICON, and
  // the dialog is later loaded as KWERRORDIALOG. Lookup must therefore ignore case.
  t.controls.push_back(
      {101, ControlKind::FixedIcon, Rect::FromXYWH(7, 7, 27, 25), WS_VISIBLE, "", "kwErrorIcon"});
  t.controls[0].image = "KWERRORICON";  // the OK button shows it too
  lib.AddDialog(t);
  DialogWindow dlg(nullptr, lib, "KWERRORDIALOG");
  ASSERT_TRUE(dlg.IsValid());
  auto* icon = dlg.Control<FixedIcon>(101);
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(icon->GetIcon().IsValid());
  EXPECT_EQ(dlg.Control<PushButton>(IDOK)->GetImage(), lib.IconImage("kwerroricon"));
  d->AddResponder("kwErrorDialog", [&](ModalDriver& drv) {
    // The pixel is read from inside the loop because the dialog is on the screen only until Show
    // returns.
    EXPECT_EQ(PixelAt(*icon, {5, 5}), gdi::RGB(255, 0, 0));
    drv.End(0);
    return true;
  });
  dlg.Show();
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(ModalTest, FocusReturnsToWhereItWasWhenTheModalWindowEnds) {
  ScopedDesktop d;
  Window owner(nullptr, WS_POPUP, Rect::FromXYWH(0, 0, 200, 100));
  owner.Show();
  PushButton b(owner, 5, Rect::FromXYWH(0, 0, 50, 20), "x");
  d->SetFocus(&b);
  DialogWindow dlg(&owner, testing::SimpleTemplate("dlg"));
  bool focusOnFirstStop = false;
  d->AddResponder("dlg", [&](ModalDriver& drv) {
    // Compared while the dialog runs: by the time the responder is called, focus must already have
    // moved from the owner's button to OK.
    focusOnFirstStop = d->Focus() == dlg.FindChild(IDOK);
    drv.End(0);
    return true;
  });
  dlg.Show();
  EXPECT_TRUE(focusOnFirstStop);
  // Focus goes back to the button that had it, not merely to the owner window.
  EXPECT_EQ(d->Focus(), &b);
}

}  // namespace
}  // namespace gui
