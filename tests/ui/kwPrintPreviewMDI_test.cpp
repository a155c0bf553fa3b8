// The MDI preview in a headless frame: it opens at once, starts its run from the posted message,
// pages by keys and menu, scrolls by arrow keys only along a visible bar, refuses to close while
// busy, and reopens a saved placement as a normal child.
#include <gtest/gtest.h>

#include <cmath>

#include "../engine/RunFixture.h"
#include "UiTestEnv.h"
#include "platform/gui/ShellWindow.h"
#include "ui/kwPrintMsgDlg.h"
#include "ui/kwPrintPreviewDlg.h"
#include "ui/kwPrintPreviewMDI.h"

namespace {

using kw::kwPrintPreviewMDI;
using kw::PreviewCommand;
using kw::test::FakeOwner;

// The run-window factory is global to PtrDevice, so SetUp swaps it in and TearDown puts the old
// one back. Devices are locals of the test bodies and therefore die before TearDown destroys the
// frame they point to.
class PreviewMdiTest : public kwtest::UiTest {
 protected:
  void SetUp() override {
    kwtest::UiTest::SetUp();
    previous_ = kw::PtrDevice::SetRunWindowFactory(&kw::MakePreviewWindow);
    frame_ = std::make_unique<gui::ShellWindow>(nullptr, gui::Rect::FromXYWH(0, 0, 1000, 800));
    frame_->Show();
  }
  void TearDown() override {
    frame_.reset();
    kw::PtrDevice::SetRunWindowFactory(std::move(previous_));
    kwtest::UiTest::TearDown();
  }
  // A device of `owner` on the built-in PDF printer, its window owner `window`.
  std::unique_ptr<kw::PtrDevice> Device(FakeOwner& owner, gui::Window* window) {
    // The service takes a bare pointer: printers_ keeps the catalogue and, as a fixture member,
    // outlives the device.
    kw::PtrDevice::Services s;
    s.catalogue = printers_.catalogue.get();
    auto device = std::make_unique<kw::PtrDevice>(window, &owner, std::move(s));
    device->SetPrinterByName(gdi::PrinterCatalogue::kPdfPrinterName);
    return device;
  }
  // A device owned by the frame; the preview opens and its first page is produced.
  std::unique_ptr<kw::PtrDevice> Open(FakeOwner& owner) {
    auto device = Device(owner, frame_.get());
    kw::PtrDevice::PreviewArgs args;
    args.windowClass = "kwPrintPreviewMDI";
    // EXPECT, not ASSERT, because gtest's ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(device->PrintPreview(args));
    // Without this the posted start message would stay queued and callers would find no page 1.
    desktop_->ProcessPending();
    return device;
  }
  // Null when there is no run window or it is of another class, so tests assert on the result
  // before using it.
  static kwPrintPreviewMDI* Window(kw::PtrDevice& d) {
    return dynamic_cast<kwPrintPreviewMDI*>(d.PrintWindow());
  }
  // The key goes through the queue to the window with the focus, so a test sets the focus first.
  // The queue is drained before returning, so its effect can be checked at once.
  void Key(int vk) {
    desktop_->QueueKey(vk);
    desktop_->ProcessPending();
  }
  kw::test::Printers printers_ = kw::test::MakePrinters();
  std::unique_ptr<gui::ShellWindow> frame_;
  kw::PtrDevice::RunWindowFactory previous_;
};

TEST_F(PreviewMdiTest, OpensInTheFrameAndPagesWithTheKeys) {
  FakeOwner owner(3);
  // Placed in the frame's client area as it was before the child's menu took the bar.
  const gui::Dimension area = frame_->CanvasArea();
  auto device = Open(owner);
  kwPrintPreviewMDI* w = Window(*device);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(frame_->MdiChildren().size(), 1u);
  EXPECT_EQ(w->WindowRect(), kw::MdiPlacementRect(area.width, area.height, false));
  EXPECT_EQ(w->StripHeight(), w->PreviewToolBar()->Size().height);
  EXPECT_EQ(device->CurrentPageNumber(), 1);
  EXPECT_EQ(w->PreviewToolBar()->PageText(), "Page 1");
  EXPECT_FALSE(w->CommandEnabled(PreviewCommand::First));
  desktop_->SetFocus(w);
  Key(gui::VK_PRIOR);
  EXPECT_EQ(device->CurrentPageNumber(), 1) << "Page Up on page 1";
  // With three pages, two presses go from 1 to 2 to 3; the third press below must leave the page
  // at 3.
  Key(gui::VK_NEXT);
  Key(gui::VK_NEXT);
  EXPECT_EQ(device->CurrentPageNumber(), 3);
  Key(gui::VK_NEXT);
  EXPECT_EQ(device->CurrentPageNumber(), 3) << "Page Down on the last page";
  EXPECT_FALSE(w->CommandEnabled(PreviewCommand::Last));
  EXPECT_TRUE(w->CallCommand("FirstPageBtn"));
  EXPECT_EQ(device->CurrentPageNumber(), 1);
  EXPECT_TRUE(device->QuitPreview(false));
  EXPECT_TRUE(w->IsDestroyed());
  // One start and one end for the whole preview: paging forward and jumping back to page 1 must
  // not start the run again.
  EXPECT_EQ(owner.starts, 1);
  EXPECT_EQ(owner.ends, 1);
  EXPECT_TRUE(frame_->MdiChildren().empty());
}

TEST_F(PreviewMdiTest, ArrowKeysScrollOnlyAlongAVisibleBar) {
  FakeOwner owner(1);
  auto device = Open(owner);
  kwPrintPreviewMDI* w = Window(*device);
  ASSERT_NE(w, nullptr);
  desktop_->SetFocus(w);
  // Zoom 1 moves only vertically, zoom 2 both ways and zoom 0 not at all. A zero in dv or dh means
  // that offset must stay exactly where it was.
  struct Case {
    int zoom;
    int key;
    int dv, dh;  // scroll units moved
  } const cases[] = {
      {1, gui::VK_DOWN, 2, 0},  {1, gui::VK_UP, -2, 0},  {1, gui::VK_RIGHT, 0, 0},
      {2, gui::VK_RIGHT, 0, 2}, {2, gui::VK_DOWN, 2, 0}, {0, gui::VK_DOWN, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " key " << c.key);
    w->SetZoom(c.zoom);
    // Starting four units down leaves room for Up: 4 - 2 = 2 units, while Down gives 4 + 2 = 6
    // unless the page's end comes first.
    w->SetOffsets(0, 4 * w->UnitY());
    w->CalcFormSize();
    // Read back after CalcFormSize, so the expectation starts from the offsets the window really
    // holds.
    const int v = w->VOffset(), h = w->HOffset();
    Key(c.key);
    // Two units along the bar, or the page's end when that reaches the bar's last position.
    const auto expect = [](gui::ScrollBar* bar, int before, int d, int unit, int limit) {
      // Comes before any use of bar, so the bar of a direction that must not move is never
      // touched.
      if (d == 0) return before;
      if (bar->ThumbPosition() == bar->RangeMax()) return limit;
      return before + d * unit;
    };
    const gui::Rect b = *w->PageBox();
    // The vertical limit is the paper length less the part in view, which is the box height times
    // Scale(), rounded to a whole number.
    EXPECT_EQ(w->VOffset(), expect(w->VScrollBar(), v, c.dv, w->UnitY(),
                                   device->LogPaperLength() -
                                       static_cast<int>(std::lround(b.Height() * w->Scale()))));
    EXPECT_EQ(w->HOffset(),
              expect(w->HScrollBar(), h, c.dh, w->UnitX(), device->LogPaperWidth() - b.Width()));
  }
  device->QuitPreview(false);
}

TEST_F(PreviewMdiTest, CloseIsRefusedWhileBusyAndWorksAfterwards) {
  FakeOwner owner(3);
  auto device = Open(owner);
  kwPrintPreviewMDI* w = Window(*device);
  ASSERT_NE(w, nullptr);
  bool tried = false;
  // The hook runs while a page's body is being made, which is when the device is busy. It captures
  // locals by reference, and tried makes it act only once, on page 2.
  owner.onBody = [&](kw::PtrDevice& d, int32_t page) {
    if (page != 2 || tried) return;
    tried = true;
    EXPECT_FALSE(w->QueryClose());
    EXPECT_FALSE(d.QuitPreview(false));
    w->CloseBtn();
    EXPECT_FALSE(w->IsDestroyed());
    EXPECT_FALSE(w->QuitRequested()) << "nothing is remembered";
  };
  // Page 2 is made inside this call, so the hook has already run when it returns and no queue
  // needs draining.
  w->NextPageBtn();
  EXPECT_TRUE(tried);
  EXPECT_FALSE(w->IsDestroyed());
  EXPECT_EQ(device->CurrentPageNumber(), 2);
  // The same window now closes, as no page is being made; the single end counted below shows that
  // the refused attempts did not end the run.
  desktop_->QueueSystemClose(*w);
  desktop_->ProcessPending();
  EXPECT_TRUE(w->IsDestroyed());
  EXPECT_FALSE(device->InPreview());
  EXPECT_EQ(owner.ends, 1);
}

// The system close while busy is swallowed but remembered: the run stops at its next check
// and the preview ends without a second close.
TEST_F(PreviewMdiTest, SystemCloseWhileBusyEndsThePreview) {
  FakeOwner owner(3);
  auto device = Open(owner);
  kwPrintPreviewMDI* w = Window(*device);
  ASSERT_NE(w, nullptr);
  bool tried = false;
  owner.onBody = [&](kw::PtrDevice&, int32_t page) {
    if (page != 2 || tried) return;
    tried = true;
    gui::Message m{w->GetHandle(), gui::WM_SYSCOMMAND, gui::SC_CLOSE, 0};
    // Deliver hands the message over at once, in the middle of page 2; a queued one would wait
    // until the queue is next processed.
    w->Deliver(m);
    EXPECT_FALSE(w->IsDestroyed()) << "not while the page is made";
    EXPECT_TRUE(w->QuitRequested());
  };
  w->NextPageBtn();
  EXPECT_TRUE(tried);
  // Checked without draining the queue: the window must be gone by the time NextPageBtn returns.
  EXPECT_TRUE(w->IsDestroyed());
  EXPECT_FALSE(device->InPreview());
  EXPECT_EQ(owner.ends, 1);
  EXPECT_TRUE(frame_->MdiChildren().empty());
}

TEST_F(PreviewMdiTest, SavedPlacementReopensAsANormalChild) {
  FakeOwner owner(1);
  auto owned = Device(owner, frame_.get());
  kw::PtrDevice& device = *owned;
  gui::WindowPlacement saved;
  // Saved as maximized on purpose: only the normal rectangle may be taken over, and the stored
  // state must read SW_SHOW once the window is open.
  saved.showCmd = gui::SW_SHOWMAXIMIZED;
  saved.normalPosition = gui::Rect::FromXYWH(20, 10, 400, 300);
  device.SetPreviewPlacement(saved);
  kw::PtrDevice::PreviewArgs args;
  // Written in capitals to show that the window class is found whatever its case.
  args.windowClass = "KWPRINTPREVIEWMDI";
  ASSERT_TRUE(device.PrintPreview(args));
  desktop_->ProcessPending();
  kwPrintPreviewMDI* w = Window(device);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->IsZoomed());
  EXPECT_EQ(w->WindowRect(), saved.normalPosition);
  EXPECT_EQ(device.PreviewPlacement()->showCmd, gui::SW_SHOW);
  // Zeroed first, so the 250 by 250 minimum can only come from the window's answer. The message
  // carries this struct's address, so it must outlive Deliver.
  gui::MinMaxInfo info{};
  gui::Message m{w->GetHandle(), gui::WM_GETMINMAXINFO, 0, reinterpret_cast<std::intptr_t>(&info)};
  w->Deliver(m);
  EXPECT_EQ(info.minTrackSize, (gui::Point{250, 250}));
  device.QuitPreview(false);
}

TEST_F(PreviewMdiTest, WithoutAFrameTheWindowCannotBeMade) {
  FakeOwner owner(1);
  auto owned = Device(owner, nullptr);
  kw::PtrDevice& device = *owned;
  kw::PtrDevice::PreviewArgs args;
  args.windowClass = "kwPrintPreviewMDI";
  Script("*", {[](gui::ModalDriver& d) { d.End(0); }});
  // PrintPreview answers true even though no window is made, so its result alone does not prove
  // that a preview opened. The script closes whatever dialog appears, and the owner's run never
  // starts.
  EXPECT_TRUE(device.PrintPreview(args));
  EXPECT_EQ(device.PrintWindow(), nullptr);
  EXPECT_EQ(owner.starts, 0);
}

}  // namespace
