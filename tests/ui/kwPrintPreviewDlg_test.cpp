// The preview dialog over a real device and a report owner that draws known pages: the first
// showing starts the run, the page buttons, the busy-state refusals, scrolling, the zoom by mouse,
// painting into the window's surface, and print from the preview.
#include <gtest/gtest.h>

#include <cmath>

#include "../engine/RunFixture.h"
#include "UiTestEnv.h"
#include "core/LanguageLibrary.h"
#include "core/Tokenizer.h"
#include "platform/gdi/ImageDC.h"
#include "platform/gui/Paint.h"
#include "ui/KwGoPageDlg.h"
#include "ui/UiResources.h"
#include "ui/kwPrintMsgDlg.h"
#include "ui/kwPrintPreviewDlg.h"

namespace {

using kw::kwPrintPreviewDlg;
using kw::PreviewCommand;
using kw::test::FakeOwner;
using kw::test::RunDevice;

class PreviewDlgTest : public kwtest::UiTest {
 protected:
  void SetUp() override {
    kwtest::UiTest::SetUp();
    // One factory serves both kinds of request: when no preview window is made for a request, the
    // print message box is made instead. The earlier factory is kept for tear-down.
    previous_ = kw::PtrDevice::SetRunWindowFactory(
        [](kw::PtrDevice& d,
           const kw::PtrDevice::RunWindowRequest& r) -> std::unique_ptr<kw::RunWindow> {
          if (auto w = kw::MakePreviewWindow(d, r)) return w;
          return kw::MakePrintMsgBox(d, r);
        });
  }
  void TearDown() override {
    kw::PtrDevice::SetRunWindowFactory(std::move(previous_));
    kwtest::UiTest::TearDown();
  }
  // The cast to a reference throws if another dialog is the modal one, so a step that runs in the
  // wrong dialog fails at once.
  static kwPrintPreviewDlg& Dlg(gui::ModalDriver& d) {
    return dynamic_cast<kwPrintPreviewDlg&>(d.Modal());
  }
  // Runs a preview of `owner` with `steps` acting on the idle dialog; the last step must end it.
  bool Preview(RunDevice& rd, std::vector<std::function<void(gui::ModalDriver&)>> steps,
               kw::PtrDevice::PreviewArgs args = {}) {
    // The script must be registered before PrintPreview, which returns after the dialog has ended.
    Script(kw::kPreviewDialogName, std::move(steps));
    return rd.device->PrintPreview(args);
  }
  kw::PtrDevice::RunWindowFactory previous_;
};

// The flags stand in the order first, previous, next, last, go to. The expected vectors in the
// tests rely on it.
std::vector<bool> PageCommands(const kwPrintPreviewDlg& w) {
  return {w.CommandEnabled(PreviewCommand::First), w.CommandEnabled(PreviewCommand::Prev),
          w.CommandEnabled(PreviewCommand::Next), w.CommandEnabled(PreviewCommand::Last),
          w.CommandEnabled(PreviewCommand::Goto)};
}

TEST_F(PreviewDlgTest, FirstShowingShowsPageOneAndTheButtonsPageThrough) {
  FakeOwner owner(3);
  RunDevice rd(&owner, "dlgpages");
  std::vector<std::string> seen;
  std::vector<std::vector<bool>> states;
  // Copies the state out while the dialog is open; it can't be read after the preview has ended.
  const auto note = [&](gui::ModalDriver& d) {
    seen.push_back(Dlg(d).PageNoCaption());
    states.push_back(PageCommands(Dlg(d)));
  };
  ASSERT_TRUE(Preview(rd, {
                              [&](gui::ModalDriver& d) {
                                note(d);
                                EXPECT_TRUE(Dlg(d).Stable());
                                EXPECT_NE(rd.device->MetaHandle(), nullptr);
                                // Disabled buttons take no click.
                                d.Click(kw::kPreviewPrev);
                                // The click on Previous before it is ignored on page 1, so this
                                // one leads to page 2 and not back to page 1.
                                d.Click(kw::kPreviewNext);
                              },
                              [&](gui::ModalDriver& d) {
                                note(d);
                                d.Click(kw::kPreviewLast);
                              },
                              [&](gui::ModalDriver& d) {
                                note(d);
                                // Next is disabled on the last page, so the click on First is the
                                // one that counts and the next step sees page 1.
                                d.Click(kw::kPreviewNext);
                                d.Click(kw::kPreviewFirst);
                              },
                              [&](gui::ModalDriver& d) {
                                note(d);
                                d.PressKey(gui::VK_ESCAPE);
                              },
                          }));
  EXPECT_EQ(seen, (std::vector<std::string>{"Page 1", "Page 2", "Page 3", "Page 1"}));
  using B = std::vector<bool>;
  // On page 1 the two backward commands are off; on page 3 the two forward ones are. Go to stays
  // on because there is more than one page.
  EXPECT_EQ(states[0], (B{false, false, true, true, true}));
  EXPECT_EQ(states[1], (B{true, true, true, true, true}));
  EXPECT_EQ(states[2], (B{true, true, false, false, true}));
  EXPECT_EQ(states[3], (B{false, false, true, true, true}));
  // Paging forward, to the end and back again belongs to one run, so the owner is started and
  // ended once.
  EXPECT_EQ(owner.starts, 1);
  EXPECT_EQ(owner.ends, 1);
  EXPECT_FALSE(rd.device->InPreview());
  // The picture of the page is released with the preview.
  EXPECT_EQ(rd.device->MetaHandle(), nullptr);
}

TEST_F(PreviewDlgTest, OnePageReportDisablesEveryPageCommand) {
  FakeOwner owner(1);
  RunDevice rd(&owner, "dlgone");
  std::vector<bool> states;
  ASSERT_TRUE(Preview(rd, {[&](gui::ModalDriver& d) {
                        states = PageCommands(Dlg(d));
                        // The system close ends an idle preview at once, unlike the busy window
                        // tested further down.
                        d.SystemClose();
                      }}));
  EXPECT_EQ(states, (std::vector<bool>{false, false, false, false, false}));
  EXPECT_EQ(owner.ends, 1);
}

TEST_F(PreviewDlgTest, PageOfPagesTextAndTheCountingText) {
  FakeOwner owner(3);
  RunDevice rd(&owner, "dlgofn");
  // Must be set before the preview starts, because the pages are counted ahead of the first one
  // shown.
  rd.device->SetSupport1ofN(true);
  std::vector<std::string> during;
  // The callback also runs during the counting, so the first caption collected is the one from
  // that phase.
  owner.onBody = [&](kw::PtrDevice& d, int32_t) {
    if (auto* w = dynamic_cast<kwPrintPreviewDlg*>(d.PrintWindow()))
      during.push_back(w->PageNoCaption());
  };
  std::string shown;
  ASSERT_TRUE(Preview(rd, {[&](gui::ModalDriver& d) {
                        shown = Dlg(d).PageNoCaption();
                        d.PressKey(gui::VK_ESCAPE);
                      }}));
  ASSERT_FALSE(during.empty());
  // No page is known while the pages are counted: no "(-1)".
  EXPECT_EQ(during.front(), "Page ") << "while the pages are counted";
  EXPECT_EQ(shown, "Page 1 of 3");
}

TEST_F(PreviewDlgTest, GotoAsksForThePageAndLimitsItToTheEnd) {
  FakeOwner owner(4);
  RunDevice rd(&owner, "dlggoto");
  // The go-to dialog opens inside a step of the preview script and has a script of its own. The
  // first opening enters 99 and accepts, the second cancels.
  Script(kw::kGoPageDialogName, {[](gui::ModalDriver& d) {
                                   d.SetText(kw::kGoPageEdit, "99");
                                   d.Click(kw::kGoPageOk);
                                 },
                                 [](gui::ModalDriver& d) { d.Click(kw::kGoPageCancel); }});
  std::vector<int32_t> pages;
  ASSERT_TRUE(Preview(rd, {
                              [&](gui::ModalDriver& d) { d.Click(kw::kPreviewGoto); },
                              [&](gui::ModalDriver& d) {
                                pages.push_back(rd.device->CurrentPageNumber());
                                d.Click(kw::kPreviewGoto);
                              },
                              [&](gui::ModalDriver& d) {
                                pages.push_back(rd.device->CurrentPageNumber());
                                d.Click(kw::kPreviewClose);
                              },
                          }));
  // The report has 4 pages, so 99 becomes 4. After Cancel the page is still 4.
  EXPECT_EQ(pages, (std::vector<int32_t>{4, 4})) << "beyond the end: the last page; Cancel: none";
}

TEST_F(PreviewDlgTest, BusyWindowRefusesCommandsAndEndsWhenThePageIsDone) {
  // Each action runs while page 2 is being drawn. The last member tells whether the action makes
  // the preview end once that page is done.
  struct Case {
    const char* what;
    std::function<void(kwPrintPreviewDlg&)> act;
    bool ends;
  } const cases[] = {
      {"page, zoom, print and export commands do nothing",
       [](kwPrintPreviewDlg& w) {
         // None of these calls may disturb the page being drawn: the page number stays 2, both
         // zoom calls answer false and no printing starts.
         w.NextPageBtn();
         w.LastPageBtn();
         EXPECT_FALSE(w.ZoomIn(true));
         EXPECT_FALSE(w.ZoomOut(true));
         w.PrintBtn();
         w.ExportBtn();
       },
       false},
      {"close only asks for the end", [](kwPrintPreviewDlg& w) { w.CloseBtn(); }, true},
      {"the system close keeps the window",
       [](kwPrintPreviewDlg& w) {
         gui::Message m{w.GetHandle(), gui::WM_SYSCOMMAND, gui::SC_CLOSE, 0};
         // The message counts as handled, and the window has to survive it because the run is
         // still drawing for it.
         EXPECT_EQ(w.Deliver(m), 1);
         EXPECT_FALSE(w.IsDestroyed());
       },
       true},
      {"the device's quit request is refused",
       [](kwPrintPreviewDlg& w) { EXPECT_FALSE(w.RequestEnd(false)); }, true},
      {"a window close from outside is Close",
       [](kwPrintPreviewDlg& w) {
         gui::Message m{w.GetHandle(), gui::WM_CLOSE, 0, 0};
         // The window must outlive this message too; the request is kept until the page is
         // finished.
         w.Deliver(m);
         EXPECT_FALSE(w.IsDestroyed());
       },
       true},
      {"Escape is Close",
       [](kwPrintPreviewDlg& w) {
         w.GetDesktop().DeliverKey(gui::VK_ESCAPE);
         EXPECT_FALSE(w.IsDestroyed());
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeOwner owner(3);
    RunDevice rd(&owner, "dlgbusy");
    bool acted = false;
    owner.onBody = [&](kw::PtrDevice& d, int32_t page) {
      auto* w = dynamic_cast<kwPrintPreviewDlg*>(d.PrintWindow());
      // Page 1 is drawn before the window becomes idle for the first time, so the action waits for
      // page 2. The flag keeps it from running twice.
      if (page != 2 || acted || !w) return;
      acted = true;
      EXPECT_FALSE(w->Stable());
      c.act(*w);
      EXPECT_EQ(d.CurrentPageNumber(), 2);
    };
    // Moving to page 2 brings the run into the callback where the action takes place.
    std::vector<std::function<void(gui::ModalDriver&)>> steps = {
        [](gui::ModalDriver& d) { d.Click(kw::kPreviewNext); }};
    // An action that asks for the end closes the dialog by itself, so no step would be left to
    // run. The others need a step that checks the state and closes the preview.
    if (!c.ends)
      steps.push_back([&](gui::ModalDriver& d) {
        EXPECT_EQ(rd.device->CurrentPageNumber(), 2);
        EXPECT_FALSE(rd.device->InPrint());
        d.PressKey(gui::VK_ESCAPE);
      });
    ASSERT_TRUE(Preview(rd, steps));
    EXPECT_TRUE(acted);
    EXPECT_EQ(owner.starts, 1);
    EXPECT_EQ(owner.ends, 1);
    // Page 3 is missing in all cases: the refused page commands are dropped and not carried out
    // later.
    EXPECT_EQ(owner.bodies, (std::vector<int32_t>{1, 2}));
    EXPECT_FALSE(rd.device->InPreview());
  }
}

TEST_F(PreviewDlgTest, ScrollingClampsToThePageAndSnapsAtTheEnds) {
  FakeOwner owner(2);
  RunDevice rd(&owner, "dlgscroll");
  struct Step {
    int action;
    int thumb;
    const char* expect;  // "top", "end", or "+1" a unit further
  };
  // The actions build on each other. The line down starts from the top, the thumb position of
  // 30000 lies far beyond the page and must stop at its end, and the line up starts from there.
  const Step script[] = {{gui::SB_BOTTOM, 0, "end"},
                         {gui::SB_TOP, 0, "top"},
                         {gui::SB_LINEDOWN, 0, "+1"},
                         {gui::SB_THUMBPOSITION, 30000, "end"},
                         {gui::SB_LINEUP, 0, "-1"}};
  std::vector<std::function<void(gui::ModalDriver&)>> steps;
  // At page width the page is higher than the window, which gives the vertical scroll bar a range.
  steps.push_back([](gui::ModalDriver& d) { Dlg(d).SetZoom(1); });
  int before = 0;
  for (const Step& s : script) {
    // The step is copied because it runs after the loop variable is gone. The old offset is shared
    // with the next step, which checks the outcome once the scroll has been handled.
    steps.push_back([&, s](gui::ModalDriver& d) {
      before = Dlg(d).VOffset();
      d.Scroll(kw::kPreviewVScroll, s.action, s.thumb);
    });
    steps.push_back([&, s](gui::ModalDriver& d) {
      kwPrintPreviewDlg& w = Dlg(d);
      // The largest offset is the paper length less the part in view. A box 500 high at a scale of
      // 1.5 shows 750 units, so a paper of 1100 units would scroll up to 350.
      const int limit = rd.device->LogPaperLength() -
                        static_cast<int>(std::floor(w.PageBox()->Height() * w.Scale() + 0.5));
      const std::string e = s.expect;
      int want = 0;
      if (e == "end") want = limit;
      if (e == "+1") want = before + w.UnitY();
      // Coming from the end, one unit back leaves the offset below the limit.
      if (e == "-1") want = std::min(limit, before - w.UnitY());
      EXPECT_EQ(w.VOffset(), want) << s.action;
    });
  }
  steps.push_back([](gui::ModalDriver& d) { d.PressKey(gui::VK_ESCAPE); });
  ASSERT_TRUE(Preview(rd, steps));
}

TEST_F(PreviewDlgTest, MouseZoomKeepsTheClickedPaperRowUnderTheMouse) {
  // Zoom 0 is the whole page, 1 the page width and 2 the actual size. The left button goes one
  // level in and stops at 2, the right one goes one level out and stops at 0.
  struct Case {
    const char* what;
    int from;
    int button;
    int to;
  } const cases[] = {
      {"left at the whole page", 0, 1, 1}, {"left at page width", 1, 1, 2},
      {"left at actual size", 2, 1, 2},    {"right at actual size", 2, 2, 1},
      {"right at page width", 1, 2, 0},    {"right at the whole page", 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeOwner owner(1);
    RunDevice rd(&owner, "dlgmouse");
    gui::Point at;
    int paperRow = 0;
    ASSERT_TRUE(Preview(
        rd, {
                [&](gui::ModalDriver& d) {
                  kwPrintPreviewDlg& w = Dlg(d);
                  w.SetZoom(c.from);
                  // Starts three units down, so that a zoom which ignores the offset would be
                  // noticed. The whole page has nothing to scroll.
                  if (c.from > 0) w.SetOffsets(0, 3 * w.UnitY());
                  // The page box depends on the zoom and has to be worked out again before it is
                  // read.
                  w.CalcFormSize();
                  const gui::Rect b = *w.PageBox();
                  at = {b.left + b.Width() / 3, b.top + b.Height() / 2};
                  // For the whole page the scale is taken from the paper width and the box width.
                  // Paper of 850 units in a box of 425 pixels gives 2 units a pixel.
                  const double s = c.from == 0
                                       ? static_cast<double>(rd.device->LogPaperWidth()) / b.Width()
                                       : w.Scale();
                  // The distance from the top of the box is turned into paper units and the
                  // scrolled part is added. A point 100 pixels down, at scale 2 and offset 30,
                  // lies on row 230.
                  paperRow = static_cast<int>(std::lround((at.y - b.top) * s)) + w.VOffset();
                  // The clicks are queued, so they are handled after this step has returned and
                  // the next step sees the new zoom.
                  d.GetDesktop().QueueMouseDown(w, at, c.button);
                  d.GetDesktop().QueueMouseUp(w, at, c.button);
                },
                [&](gui::ModalDriver& d) {
                  kwPrintPreviewDlg& w = Dlg(d);
                  EXPECT_EQ(w.Zoom(), c.to);
                  // The row is compared where the zoom changed and the page can scroll. At the
                  // whole page or an unchanged zoom there is nothing to keep in place.
                  if (c.to != c.from && c.to > 0) {
                    const gui::Rect b = *w.PageBox();
                    const int now =
                        static_cast<int>(std::lround((at.y - b.top) * w.Scale())) + w.VOffset();
                    // Rounding between pixels and paper units may move the row by one.
                    EXPECT_NEAR(now, paperRow, 1) << "the row under the mouse";
                    // The thumb counts units from 1, so an offset of three units puts it at 4.
                    EXPECT_EQ(w.VScrollBar()->ThumbPosition(), w.VOffset() / w.UnitY() + 1);
                  }
                  d.PressKey(gui::VK_ESCAPE);
                },
            }));
  }
}

TEST_F(PreviewDlgTest, ClicksOutsideThePageOrOnAFittingPageChangeNothing) {
  FakeOwner owner(1);
  RunDevice rd(&owner, "dlgoutside");
  ASSERT_TRUE(Preview(rd, {[&](gui::ModalDriver& d) {
                             kwPrintPreviewDlg& w = Dlg(d);
                             const gui::Rect b = *w.PageBox();
                             // Three pixels left of the page box, so the click does not hit the
                             // page.
                             d.GetDesktop().QueueMouseDown(w, {b.left - 3, b.top + 5}, 1);
                           },
                           [&](gui::ModalDriver& d) {
                             kwPrintPreviewDlg& w = Dlg(d);
                             EXPECT_EQ(w.Zoom(), 0);
                             // A window large enough for the whole page: zooming is off.
                             w.SetWindowPos(gui::Rect::FromXYWH(0, 0, 1100, 1400));
                             EXPECT_TRUE(w.Fits());
                             EXPECT_FALSE(w.CommandEnabled(PreviewCommand::ZoomIn));
                             // The call must respect the same rule as the disabled button.
                             w.ZoomIn(true);
                             EXPECT_EQ(w.Zoom(), 0) << "a page that fits stays whole";
                             const gui::Rect b = *w.PageBox();
                             // This click does hit the page, and the zoom stays at 0 because the
                             // page already fits.
                             d.GetDesktop().QueueMouseDown(w, {b.left + 5, b.top + 5}, 1);
                           },
                           [&](gui::ModalDriver& d) {
                             EXPECT_EQ(Dlg(d).Zoom(), 0);
                             d.PressKey(gui::VK_ESCAPE);
                           }}));
}

// The page's pixels in the window equal the page played by itself at the same scale.
TEST_F(PreviewDlgTest, PaintsFrameShadowStripAndThePageWhereTheMappingSays) {
  FakeOwner owner(2);
  RunDevice rd(&owner, "dlgpaint");
  ASSERT_TRUE(Preview(
      rd, {[&](gui::ModalDriver& d) {
             kwPrintPreviewDlg& w = Dlg(d);
             // Paints at once, since the pixels are read directly afterwards.
             w.ForcePaint();
             const gui::Rect b = *w.PageBox();
             const gdi::COLORREF black = gdi::RGB(0, 0, 0), white = gdi::RGB(255, 255, 255);
             // One pixel left of the box is the frame. The shadow lies to the right and below, and
             // three pixels to the right it has already ended.
             EXPECT_EQ(gui::PixelAt(w, {b.left - 1, b.top + 10}), black) << "frame";
             EXPECT_EQ(gui::PixelAt(w, {b.right + 1, b.top + 10}), black) << "shadow";
             EXPECT_EQ(gui::PixelAt(w, {b.left + 10, b.bottom + 2}), black) << "shadow";
             EXPECT_NE(gui::PixelAt(w, {b.right + 3, b.top + 10}), black);
             const int T = w.StripHeight();
             // The strip has a black outer line at column 0, a white bevel line inside it and a
             // grey one near the right edge.
             EXPECT_EQ(gui::PixelAt(w, {1, T / 2}), white) << "bevel";
             EXPECT_EQ(gui::PixelAt(w, {w.CanvasArea().width - 2, T / 2}), gdi::RGB(128, 128, 128));
             EXPECT_EQ(gui::PixelAt(w, {0, T / 2}), black);
             // Set at the end of this step, so that the next one paints the page at actual size.
             w.SetZoom(2);
           },
           [&](gui::ModalDriver& d) {
             kwPrintPreviewDlg& w = Dlg(d);
             w.ForcePaint();
             // The zoom has changed since the first step, so the earlier box no longer applies.
             const gui::Rect b = *w.PageBox();
             EXPECT_NE(gui::PixelAt(w, {b.right + 1, b.top + 10}), gdi::RGB(0, 0, 0))
                 << "no shadow at actual size";
             // The page alone at 1:1 with its margins, as the window maps it.
             const int lx = kw::WinInt(rd.device->LeftMargin() * rd.device->LogPixelsPerInchX());
             const int ty = kw::WinInt(rd.device->TopMargin() * rd.device->LogPixelsPerInchY());
             auto alone = gdi::ImageDC::Create(b.Width(), b.Height());
             // The negative origin moves the drawing right and down by the margins. With a left
             // margin of 0.5 inch at 96 pixels an inch, column 0 of the page lands 48 pixels in.
             alone->SetWindowOrgEx(-lx, -ty);
             // The scroll offsets pull the picture back the other way, and the 1 puts it one row
             // lower. Both origins must match the window's mapping, or nearly all drawn pixels
             // would differ.
             alone->SetViewportOrgEx(-w.HOffset(), 1 - w.VOffset());
             gdi::PlayEnhMetaFile(*alone, *rd.device->MetaHandle());
             int dark = 0, differ = 0;
             // The last row of the box is left out of the comparison.
             for (int y = 0; y < b.Height() - 1; ++y)
               for (int x = 0; x < b.Width(); ++x) {
                 const gdi::COLORREF want = alone->GetPixel(x, y);
                 if (want != gdi::RGB(255, 255, 255)) ++dark;
                 if (gui::PixelAt(w, {b.left + x, b.top + y}) != want) ++differ;
               }
             // Without this check two blank pictures would pass as equal.
             EXPECT_GT(dark, 100) << "the page shows its drawing";
             EXPECT_EQ(differ, 0);
             d.PressKey(gui::VK_ESCAPE);
           }}));
}

TEST_F(PreviewDlgTest, PrintFromThePreviewContinuesTheRun) {
  FakeOwner owner(3);
  RunDevice rd(&owner, "dlgprint");
  // With the prompt on, a print dialog would come up for which no script is registered.
  rd.device->SetPromptForPrintDlg(false);
  kw::PtrDevice::PreviewArgs args;
  // The print command in the preview writes to this file.
  args.printFile = rd.pdf;
  ASSERT_TRUE(Preview(rd,
                      {[](gui::ModalDriver& d) { d.Click(kw::kPreviewNext); },
                       [](gui::ModalDriver& d) { d.Click(kw::kPreviewPrint); }},
                      args));
  // Printing goes on with the run that the preview began, so the owner sees one start and one end.
  EXPECT_EQ(owner.starts, 1);
  EXPECT_EQ(owner.ends, 1);
  // Printing begins while page 2 is shown, yet the file holds the whole report.
  EXPECT_EQ(kw::test::PdfPages(rd.pdf), 3);
  EXPECT_FALSE(rd.device->InPreview());
  EXPECT_FALSE(rd.device->InPrint());
}

TEST_F(PreviewDlgTest, SecondPreviewOpensWhereAndHowTheFirstEnded) {
  FakeOwner owner(2);
  RunDevice rd(&owner, "dlgagain");
  gui::Rect first;
  ASSERT_TRUE(Preview(rd, {[&](gui::ModalDriver& d) {
                        kwPrintPreviewDlg& w = Dlg(d);
                        w.SetWindowPos(gui::Rect::FromXYWH(40, 30, 700, 650));
                        // The actual rectangle is read back and used as the expected value, in
                        // case the window adjusts the size asked for.
                        first = w.WindowRect();
                        w.SetZoom(1);
                        d.PressKey(gui::VK_ESCAPE);
                      }}));
  // The zoom is kept by the device, which outlives the dialog. The second preview therefore has to
  // use the same device.
  EXPECT_EQ(rd.device->PreviewZoom(), 1);
  ASSERT_TRUE(Preview(rd, {[&](gui::ModalDriver& d) {
                        EXPECT_EQ(Dlg(d).WindowRect(), first);
                        EXPECT_EQ(Dlg(d).Zoom(), 1);
                        d.PressKey(gui::VK_ESCAPE);
                      }}));
  // Each preview is a run of its own, hence two starts and two ends.
  EXPECT_EQ(owner.starts, 2);
  EXPECT_EQ(owner.ends, 2);
}

TEST_F(PreviewDlgTest, FailedStartEndsThePreviewAtOnce) {
  FakeOwner owner(2);
  // The owner refuses at the start callback, before a page is drawn. Its end callback must still
  // come once.
  owner.startAnswer = kw::kPageAbort;
  RunDevice rd(&owner, "dlgstart");
  // The dialog ends by itself: no script step runs.
  ASSERT_TRUE(Preview(rd, {}));
  EXPECT_EQ(owner.ends, 1);
  EXPECT_FALSE(rd.device->InPreview());
}

// A queue that takes no message: the first-show post is tried a bounded number of times and the
// preview ends instead of waiting for a run that never starts.
TEST_F(PreviewDlgTest, FirstShowThatCannotBePostedEndsThePreview) {
  FakeOwner owner(2);
  RunDevice rd(&owner, "dlgpost");
  // With a limit of 0 no message can be posted, including the one that starts the run.
  desktop_->SetQueueLimit(0);
  ASSERT_TRUE(Preview(rd, {}));
  // Gives the queue its room back before the checks and the tear-down.
  desktop_->SetQueueLimit(10000);
  // The start callback was not reached, but the end callback still comes once.
  EXPECT_EQ(owner.starts, 0);
  EXPECT_EQ(owner.ends, 1);
  EXPECT_FALSE(rd.device->InPreview());
  EXPECT_EQ(rd.device->PrintWindow(), nullptr);
}

TEST_F(PreviewDlgTest, AnErrorInACallbackMakesTheWindowIdleAndEndsThePreview) {
  FakeOwner owner(3);
  // The owner raises an error in the page body of page 2, so page 1 is shown normally and the
  // click on Next runs into it.
  owner.errors = {{kw::OwnerCallback::PrintPageBody, 2}};
  RunDevice rd(&owner, "dlgerror");
  int errors = 0;
  bool stableWhenReported = false;
  // The host's error block sees the error after the device made the window idle again.
  rt::BlockRef block = rt::MakeBlock([&](rt::Args) {
    ++errors;
    // The print window still exists when the error is reported, which allows its state to be read
    // here.
    if (auto* w = dynamic_cast<kwPrintPreviewDlg*>(rd.device->PrintWindow()))
      stableWhenReported = w->Stable();
    return rt::Value();
  });
  rt::BlockRef previous = rt::SetErrorBlock(block);
  const bool opened = Preview(rd, {[](gui::ModalDriver& d) { d.Click(kw::kPreviewNext); }});
  // The error block is shared by the whole process. It is put back before the assertion below can
  // leave the test.
  rt::SetErrorBlock(previous);
  ASSERT_TRUE(opened);
  EXPECT_EQ(errors, 1);
  EXPECT_TRUE(stableWhenReported);
  EXPECT_EQ(owner.ends, 1);
  EXPECT_FALSE(rd.device->InPreview());
}

TEST_F(PreviewDlgTest, FirstShowMessageIsPostedAgainOnceAFullQueueHasRoom) {
  FakeOwner owner(1);
  RunDevice rd(&owner, "dlgqueue");
  // Two actions that do nothing fill the queue, so the first attempt to post is turned away. Once
  // they have been handled there is room and the run can start.
  desktop_->SetQueueLimit(2);
  desktop_->PostAction([] {});
  desktop_->PostAction([] {});
  bool shown = false;
  ASSERT_TRUE(Preview(rd, {[&](gui::ModalDriver& d) {
                        // Page 1 being current proves that the run started although the first post
                        // failed.
                        shown = rd.device->CurrentPageNumber() == 1;
                        d.PressKey(gui::VK_ESCAPE);
                      }}));
  desktop_->SetQueueLimit(10000);
  EXPECT_TRUE(shown);
  EXPECT_EQ(owner.starts, 1);
}

TEST_F(PreviewDlgTest, MinimisedDialogDrawsItsIconOnly) {
  FakeOwner owner(1);
  RunDevice rd(&owner, "dlgicon");
  kw::PtrDevice::PreviewArgs args;
  // The device passes this on to the dialog, which then opens as an icon and still runs its
  // script.
  args.showCmd = gui::SW_SHOWMINIMIZED;
  bool iconic = false;
  ASSERT_TRUE(Preview(rd, {[&](gui::ModalDriver& d) {
                        kwPrintPreviewDlg& w = Dlg(d);
                        iconic = w.IsIconic();
                        // The kind is 2 for a minimised window.
                        EXPECT_EQ(w.ShowKind(), 2);
                        d.PressKey(gui::VK_ESCAPE);
                      }},
                      args));
  EXPECT_TRUE(iconic);
}

}  // namespace
