// The preview run: each page recorded into the page metafile the window plays, earlier pages
// produced again from page 1, the end of the report, pre-body and post-body pages, the page
// count, failures in callbacks, and the end of a preview that goes on into a print.
#include <gtest/gtest.h>

#include <algorithm>

#include "RunFixture.h"
#include "core/ErrorReporting.h"
#include "platform/gui/Desktop.h"

namespace kw {
namespace {

using test::FakeOwner;
using test::LogWindow;
using test::PageTexts;
using test::RunDevice;
using test::WindowFactoryScope;
using test::WindowLog;

// Matches a whole log entry, not a part of one: "footer 3" does not match "footer 30".
bool Has(const std::vector<std::string>& log, const std::string& what) {
  return std::find(log.begin(), log.end(), what) != log.end();
}

// Runs a preview whose window, once shown, calls `script` and then ends the preview.
struct PreviewRun {
  // Declared before the scope that fills it, so it is destroyed after that scope.
  WindowLog windows;
  std::unique_ptr<WindowFactoryScope> scope;
  // Looked up through the captured `this` when the window is shown, so a test may set it after
  // construction. For the same reason a PreviewRun must stay where it was built: a moved one would
  // leave the callbacks pointing at the old object.
  std::function<void(PtrDevice&, LogWindow&)> script;
  // Applied to preview windows and skipped for the print box, which goes through the same factory.
  std::function<void(LogWindow&)> setup;
  // Set to false by tests whose script ends the run itself or leaves it by a break.
  bool endOnScriptEnd = true;

  PreviewRun() {
    scope = std::make_unique<WindowFactoryScope>(
        windows,
        [this](PtrDevice& d, LogWindow& w) {
          if (script) script(d, w);
          if (endOnScriptEnd) d.EndPreviewRun(false);
        },
        [this](LogWindow& w, const PtrDevice::RunWindowRequest& r) {
          if (setup && r.kind == PtrDevice::RunWindowKind::Preview) setup(w);
        });
  }
};

// Setting the number merely names the page; the collect call composes and records it. The answer
// is dropped here, so a test that needs it makes the two calls itself.
void Go(PtrDevice& d, int32_t page) {
  d.SetNextPageNumber(page);
  d.CollectPreviewPage();
}

TEST(PreviewRun, RecordsThePageOnShowAndRunsAgainToGoBack) {
  gui::ScopedDesktop desktop;
  FakeOwner owner(5);
  PreviewRun run;
  std::vector<std::vector<std::string>> shown;
  std::vector<int> blind;
  // Page 1 is already recorded when the script starts. Going to page 3 composes page 2 unseen,
  // which makes the blind count 1; going back to page 2 adds one more, which makes it 2.
  run.script = [&](PtrDevice& d, LogWindow&) {
    shown.push_back(PageTexts(d.MetaHandle()));
    Go(d, 3);
    shown.push_back(PageTexts(d.MetaHandle()));
    blind.push_back(owner.blind);
    Go(d, 2);
    shown.push_back(PageTexts(d.MetaHandle()));
    blind.push_back(owner.blind);
    EXPECT_EQ(d.CurrentPageNumber(), 2);
    // The owner has five pages, but nothing past page 3 was asked for, so the run cannot know
    // where the report ends.
    EXPECT_EQ(d.LastPageNumber(), kUnknownLastPage) << "the end has not been met";
    EXPECT_EQ(d.DeviceContext(), nullptr) << "no recording between two pages";
  };
  RunDevice rd(&owner, "preview");
  ASSERT_TRUE(rd.device->PrintPreview({}));
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], (std::vector<std::string>{"Page 1"}));
  EXPECT_EQ(shown[1], (std::vector<std::string>{"Page 3"})) << "page 2 was cleared away";
  EXPECT_EQ(shown[2], (std::vector<std::string>{"Page 2"}));
  EXPECT_EQ(blind, (std::vector<int>{1, 2})) << "going back starts again from page 1";
  // Going back composes pages again within the same owner run; unlike RestartPreview, it does not
  // call the owner's start a second time.
  EXPECT_EQ(owner.starts, 1);
  EXPECT_EQ(owner.ends, 1);
  EXPECT_FALSE(rd.device->InPreview());
  EXPECT_EQ(rd.device->MetaHandle(), nullptr) << "the end of the preview frees the page";
  EXPECT_EQ(rd.device->ScreenDeviceContext(), nullptr);
  EXPECT_EQ(rd.device->PrinterDeviceContext(), nullptr);
}

TEST(PreviewRun, MeetsTheEndOfTheReport) {
  gui::ScopedDesktop desktop;
  FakeOwner owner(3);
  PreviewRun run;
  run.script = [&](PtrDevice& d, LogWindow&) {
    // Page 5 of a three-page report: the run stops at page 3, which stays on show, and the last
    // page number becomes known.
    Go(d, 5);
    EXPECT_EQ(d.CurrentPageNumber(), 3);
    EXPECT_EQ(d.LastPageNumber(), 3);
    EXPECT_EQ(PageTexts(d.MetaHandle()), (std::vector<std::string>{"Page 3"}));
  };
  RunDevice rd(&owner, "end");
  ASSERT_TRUE(rd.device->PrintPreview({}));
}

TEST(PreviewRun, AReportWithNothingToPrintShowsAnEmptyFirstPage) {
  gui::ScopedDesktop desktop;
  FakeOwner owner(0);
  PreviewRun run;
  // The expectations sit inside the script, so this flag proves that the window was shown and they
  // were run.
  bool ran = false;
  run.script = [&](PtrDevice& d, LogWindow& w) {
    ran = true;
    EXPECT_EQ(d.CurrentPageNumber(), 1);
    EXPECT_EQ(d.LastPageNumber(), 1);
    // No page was recorded, yet the window still paints and the page number stays at 1 rather than
    // 0.
    EXPECT_EQ(d.MetaHandle(), nullptr);
    EXPECT_TRUE(Has(w.log, "paint"));
  };
  RunDevice rd(&owner, "empty");
  ASSERT_TRUE(rd.device->PrintPreview({}));
  EXPECT_TRUE(ran) << "StartPreview answered true";
}

struct PostBodyCase {
  const char* name;
  // What the owner's post-body callback returns; `last` is the last page number the device must
  // then report.
  int32_t answer;
  int32_t last;
};

class PreviewPostBodyTest : public ::testing::TestWithParam<PostBodyCase> {};

TEST_P(PreviewPostBodyTest, PostBodyDecidesTheLastPage) {
  const PostBodyCase& c = GetParam();
  gui::ScopedDesktop desktop;
  FakeOwner owner(3);
  owner.offers.insert(OwnerCallback::PrintPostBody);
  owner.postBodyAnswer = c.answer;
  PreviewRun run;
  run.script = [&](PtrDevice& d, LogWindow&) {
    // Page 3 ends the body of this report, so this is the step at which the post-body callback is
    // asked.
    Go(d, 3);
    EXPECT_EQ(d.LastPageNumber(), c.last);
    EXPECT_EQ(PageTexts(d.MetaHandle()), (std::vector<std::string>{"Page 3"}))
        << "the page is kept with its footer";
    EXPECT_TRUE(Has(owner.log, "footer 3"));
  };
  RunDevice rd(&owner, std::string("post_") + c.name);
  PtrDevice::PreviewArgs args;
  args.postBody = true;
  ASSERT_TRUE(rd.device->PrintPreview(args));
}

// Asking for more adds one page, 3 + 1 = 4. Done and abort both leave 3 as the last page, and even
// an abort keeps the page just composed.
const PostBodyCase kPostBody[] = {
    {"morePages", kPageMore, 4}, {"done", kPageBodyDone, 3}, {"abort", kPageAbort, 3}};
// The case name becomes part of the test name, where googletest accepts letters, digits and
// underscores and wants no duplicates. It is also handed to RunDevice.
INSTANTIATE_TEST_SUITE_P(Cases, PreviewPostBodyTest, ::testing::ValuesIn(kPostBody),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PreviewRun, APaperChangeLaysThePageOutAgain) {
  gui::ScopedDesktop desktop;
  FakeOwner owner(3);
  // Changes the orientation in the middle of page 2, so the device context is reset while that
  // page is being recorded.
  owner.onBody = [](PtrDevice& d, int32_t page) {
    if (page == 2) {
      d.SetLandscape(true);
      d.ResetDC();
    }
  };
  PreviewRun run;
  run.script = [&](PtrDevice& d, LogWindow& w) {
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "calcform"), 0);
    Go(d, 2);
    EXPECT_TRUE(d.PaperChanged());
    // Counted rather than looked up: one paper change must lay the form out once, not once per
    // callback that follows.
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "calcform"), 1);
    EXPECT_EQ(PageTexts(d.MetaHandle()), (std::vector<std::string>{"Page 2"}))
        << "what the page drew before the change is kept";
    Go(d, 3);
    // The flag speaks of the page just collected. The hook leaves page 3 alone, so it drops back
    // although nobody turned the paper again.
    EXPECT_FALSE(d.PaperChanged());
  };
  RunDevice rd(&owner, "paper");
  ASSERT_TRUE(rd.device->PrintPreview({}));
}

TEST(PreviewRun, PreBodyPageHoldsThePreBodyDrawingOnly) {
  gui::ScopedDesktop desktop;
  FakeOwner owner(3);
  owner.offers.insert(OwnerCallback::PrintPreBody);
  PreviewRun run;
  run.script = [&](PtrDevice& d, LogWindow&) {
    // With a pre-body page, page 1 belongs to the pre-body callback: neither the header nor any
    // body text may appear on it. Ordinary composing begins at page 2, which the owner is asked to
    // set.
    EXPECT_EQ(PageTexts(d.MetaHandle()), (std::vector<std::string>{"Cover"}));
    EXPECT_FALSE(Has(owner.log, "header 1"));
    Go(d, 2);
    EXPECT_EQ(owner.log.back(), "footer 2");
    EXPECT_TRUE(Has(owner.log, "set 2"));
  };
  RunDevice rd(&owner, "prebody");
  PtrDevice::PreviewArgs args;
  args.preBody = true;
  ASSERT_TRUE(rd.device->PrintPreview(args));
}

TEST(PreviewRun, CountsThePagesBeforeTheFirstPage) {
  gui::ScopedDesktop desktop;
  FakeOwner owner(4);
  PreviewRun run;
  run.script = [&](PtrDevice& d, LogWindow& w) {
    // Guards the front() call below. Inside a lambda a failed ASSERT leaves just the script, and
    // the test function goes on.
    ASSERT_FALSE(w.pageNos.empty());
    // The first number the window is given is -1, ahead of any real page.
    EXPECT_EQ(w.pageNos.front(), -1);
    EXPECT_EQ(d.TotalPageCount(), 4);
    EXPECT_EQ(owner.totalsSeen.front(), 4) << "known when page 1 is drawn";
    // The count and the last page number are kept apart: the total is 4 while the end of the shown
    // run is still unmet.
    EXPECT_EQ(d.LastPageNumber(), kUnknownLastPage);
    EXPECT_EQ(PageTexts(d.MetaHandle()), (std::vector<std::string>{"Page 1"}));
  };
  RunDevice rd(&owner, "count");
  rd.device->SetSupport1ofN(true);
  ASSERT_TRUE(rd.device->PrintPreview({}));
}

TEST(PreviewRun, AnErrorInAPageDropsItAndReportsTheErrorOnce) {
  gui::ScopedDesktop desktop;
  test::SpyHandler spy;
  FakeOwner owner(4);
  // The owner raises an error in the header of page 2, so that page fails before its body.
  owner.errors.insert({OwnerCallback::PrintPageHeader, 2});
  PreviewRun run;
  // Starts as true, so the check for false after the run proves that the collect call really
  // answered.
  bool answer = true;
  run.script = [&](PtrDevice& d, LogWindow& w) {
    d.SetNextPageNumber(2);
    answer = d.CollectPreviewPage();
    EXPECT_TRUE(Has(w.log, "stable"));
    EXPECT_EQ(PageTexts(d.MetaHandle()), (std::vector<std::string>{"Page 1"}))
        << "the page shown before stays";
  };
  RunDevice rd(&owner, "error");
  ASSERT_TRUE(rd.device->PrintPreview({}));
  EXPECT_FALSE(answer);
  EXPECT_EQ(spy.got.size(), 1u);
  // The handler installed before the preview must be in force again afterwards, even though a
  // callback failed in between.
  EXPECT_EQ(rt::ErrorBlock(), spy.block);
}

// A break that leaves the shown preview: the error is said, the run ends (the owner's end
// runs), the answer is FALSE, and the next preview is not refused.
TEST(PreviewRun, ABreakWhileShownEndsTheRunAndReportsIt) {
  // The error is said in a message box, and this policy answers it so that the test does not wait.
  gui::ScopedDesktop desktop{gui::ModalPolicy::AnswerCancel};
  FakeOwner owner(3);
  PreviewRun run;
  run.endOnScriptEnd = false;
  bool broke = false;
  run.script = [&](PtrDevice&, LogWindow&) {
    // The same script serves the second preview below, which has to end normally, so it breaks
    // just once.
    if (broke) return;
    broke = true;
    rt::Break(rt::Value(rt::ErrorRef(kw::NewErrorObject(4116, " (broken)"))));
  };
  RunDevice rd(&owner, "broken");
  EXPECT_FALSE(rd.device->PrintPreview({}));
  EXPECT_FALSE(rd.device->InPreview());
  EXPECT_EQ(owner.starts, 1);
  EXPECT_EQ(owner.ends, 1);
  ASSERT_EQ(desktop->Records().size(), 1u);
  EXPECT_NE(desktop->Records()[0].text.find("(broken)"), std::string::npos);
  // From here the fixture ends the run, which shows that the broken preview left no state that
  // would refuse a new one.
  run.endOnScriptEnd = true;
  EXPECT_TRUE(rd.device->PrintPreview({}));
  EXPECT_EQ(owner.ends, 2);
}

TEST(PreviewRun, ASecondPreviewOrAPrintIsRefusedWhileOneIsOpen) {
  gui::ScopedDesktop desktop;
  FakeOwner owner(2);
  PreviewRun run;
  run.script = [&](PtrDevice& d, LogWindow&) {
    // Both refusals must leave the open preview as it was: it is still in preview, and no second
    // window has been requested.
    EXPECT_FALSE(d.PrintPreview({}));
    EXPECT_FALSE(d.Print("Doc", "x.pdf", "", ""));
    EXPECT_TRUE(d.InPreview());
  };
  RunDevice rd(&owner, "second");
  ASSERT_TRUE(rd.device->PrintPreview({}));
  EXPECT_EQ(run.windows.requests.size(), 1u);
}

TEST(PreviewRun, TheNextPreviewOpensWithTheLastZoomAndPlacement) {
  gui::ScopedDesktop desktop;
  FakeOwner owner(1);
  PreviewRun run;
  // Stands for a user who changed zoom and placement: each preview window ends with zoom 2.
  run.setup = [](LogWindow& w) {
    w.zoom = 2;
    w.placement = gui::WindowPlacement{};
  };
  RunDevice rd(&owner, "zoom");
  ASSERT_TRUE(rd.device->PrintPreview({}));
  ASSERT_TRUE(rd.device->PrintPreview({}));
  // A zoom given in the arguments wins over the remembered one: the three requests carry 0, then
  // 2, then 1.
  PtrDevice::PreviewArgs args;
  args.zoom = 1;
  ASSERT_TRUE(rd.device->PrintPreview(args));
  ASSERT_EQ(run.windows.requests.size(), 3u);
  EXPECT_EQ(run.windows.requests[0].zoom, 0);
  EXPECT_FALSE(run.windows.requests[0].placement.has_value());
  EXPECT_EQ(run.windows.requests[1].zoom, 2);
  EXPECT_TRUE(run.windows.requests[1].placement.has_value());
  EXPECT_EQ(run.windows.requests[2].zoom, 1);
}

TEST(PreviewRun, PrintFromThePreviewContinuesTheOwnersRun) {
  gui::ScopedDesktop desktop;
  FakeOwner owner(3);
  PreviewRun run;
  run.endOnScriptEnd = false;
  RunDevice rd(&owner, "topdf");
  run.script = [&](PtrDevice& d, LogWindow&) {
    Go(d, 2);
    // Without this the print dialog would be asked, as the next test shows.
    d.SetPromptForPrintDlg(false);
    // True ends the preview and goes on into a print. The owner's run carries over, so start and
    // end are each called once for both parts together.
    d.EndPreviewRun(true);
  };
  PtrDevice::PreviewArgs args;
  args.printFile = rd.pdf;
  ASSERT_TRUE(rd.device->PrintPreview(args));
  EXPECT_EQ(owner.starts, 1);
  EXPECT_EQ(owner.ends, 1);
  // The preview window first, then the print box.
  ASSERT_EQ(run.windows.requests.size(), 2u);
  EXPECT_EQ(run.windows.requests[1].kind, PtrDevice::RunWindowKind::PrintBox);
  EXPECT_EQ(test::PdfPages(rd.pdf), 3) << "the print starts again from page 1";
  EXPECT_FALSE(rd.device->InPreview());
  EXPECT_FALSE(rd.device->InPrint());
}

TEST(PreviewRun, ACancelledPrintDialogEndsTheOwnersRun) {
  gui::ScopedDesktop desktop;
  FakeOwner owner(2);
  PreviewRun run;
  run.endOnScriptEnd = false;
  run.script = [&](PtrDevice& d, LogWindow&) { d.EndPreviewRun(true); };
  RunDevice rd(&owner, "dlgcancel");
  ASSERT_TRUE(rd.device->PrintPreview({}));
  // Cancelling comes after the preview has closed, so the owner's end still has to run although
  // nothing gets printed. PrintPreview answers true all the same.
  EXPECT_EQ(rd.dialog.calls.size(), 1u) << "the print dialog was asked";
  EXPECT_EQ(owner.ends, 1);
  EXPECT_EQ(run.windows.requests.size(), 1u) << "no print box";
}

TEST(PreviewRun, AWindowClassThatCannotBeMadeIsReported) {
  gui::ScopedDesktop desktop(gui::ModalPolicy::AnswerCancel);
  FakeOwner owner(1);
  PreviewRun run;
  RunDevice rd(&owner, "noclass");
  PtrDevice::PreviewArgs args;
  args.windowClass = "NoSuchPreview";
  // The answer is true even though no preview opened; the failure shows in the recorded message.
  // The owner is not started, so there is no end to balance.
  EXPECT_TRUE(rd.device->PrintPreview(args));
  EXPECT_FALSE(rd.device->InPreview());
  EXPECT_EQ(owner.starts, 0);
  ASSERT_FALSE(desktop->Records().empty());
}

TEST(PreviewRun, RestartEndsTheOwnersRunAndStartsItAgain) {
  gui::ScopedDesktop desktop;
  FakeOwner owner(3);
  PreviewRun run;
  run.script = [&](PtrDevice& d, LogWindow&) {
    Go(d, 3);
    // A restart closes the owner's run and opens a new one, so starts reads 2 and ends 1 here. The
    // second end comes when the preview itself closes.
    d.RestartPreview();
    EXPECT_EQ(owner.starts, 2);
    EXPECT_EQ(owner.ends, 1);
    EXPECT_EQ(d.CurrentPageNumber(), 1);
    d.RefreshPreview();
    EXPECT_EQ(owner.log.back(), "footer 1");
  };
  RunDevice rd(&owner, "restart");
  ASSERT_TRUE(rd.device->PrintPreview({}));
  EXPECT_EQ(owner.ends, 2);
}

TEST(PreviewRun, ClearDCLeavesThePrinterContextOfAPrintAlone) {
  gui::ScopedDesktop desktop;
  WindowLog windows;
  WindowFactoryScope scope(windows);
  FakeOwner owner(1);
  // Begins as true, so the test fails if the body callback is not reached, even though two null
  // contexts would compare equal.
  bool cleared = true;
  gdi::DC* before = nullptr;
  gdi::DC* after = nullptr;
  owner.onBody = [&](PtrDevice& d, int32_t) {
    before = d.DeviceContext();
    // While printing, the context belongs to the running document: the call is refused and the
    // body keeps drawing on the same one.
    cleared = d.ClearDC();
    after = d.DeviceContext();
  };
  RunDevice rd(&owner, "cleardc");
  ASSERT_TRUE(rd.device->Print("Doc", rd.pdf, "", ""));
  EXPECT_FALSE(cleared);
  EXPECT_EQ(before, after);
}

}  // namespace
}  // namespace kw
