// The preview windows on a real X server, as a user meets them: an idle dialog sends nothing to
// the server; disabled picture buttons look disabled; the scroll bar's thumb follows a drag and
// a drop at the end of the track shows the page's end; two quick clicks on an arrow are two
// steps; the MDI preview takes the keys when it opens and again after a menu or toolbar
// command; its close box works, also while a page is being made; the host frame does not close
// under a busy preview; and on a 192-dpi screen the page is laid out in that screen's pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "engine/PtrDevice.h"
#include "platform/gui/Paint.h"
#include "platform/gui/PopupMenu.h"
#include "platform/gui/ShellWindow.h"
#include "ui/KWPPMENU.h"
#include "ui/kwPrintPreviewMDI.h"

// Xlib last: its macros must not meet our headers.
#include "OnScreenFixture.h"

namespace kw::e2e {
namespace {

using Clock = std::chrono::steady_clock;

class OnScreenFaults : public OnScreenPreview {
 protected:
  gui::Backend& Backend() const { return *gui::Desktop::Current().GetBackend(); }
  std::uint64_t Presents() const { return gui::X11PresentCount(Backend()); }

  // A button event or a motion at X window point p of top-level `w`.
  void Mouse(const gui::Window& w, int type, gui::Point p) {
    const unsigned long xw = XWindow(w);
    XEvent ev{};
    ev.type = type;
    if (type == MotionNotify) {
      ev.xmotion.display = peer_;
      ev.xmotion.window = xw;
      ev.xmotion.x = p.x;
      ev.xmotion.y = p.y;
      ev.xmotion.same_screen = True;
    } else {
      ev.xbutton.display = peer_;
      ev.xbutton.window = xw;
      ev.xbutton.x = p.x;
      ev.xbutton.y = p.y;
      ev.xbutton.button = Button1;
      ev.xbutton.same_screen = True;
    }
    const long mask = type == MotionNotify  ? PointerMotionMask
                      : type == ButtonPress ? ButtonPressMask
                                            : ButtonReleaseMask;
    XSendEvent(peer_, xw, False, mask, &ev);
    XFlush(peer_);
  }
  // Point `p` of window `c` in the X window of its top-level window (below the menu bar).
  static gui::Point InTop(gui::Window& c, gui::Point p) {
    const gui::Window& top = *c.TopLevel();
    const gui::Point q = top.ScreenToClient(c.ClientToScreen(p));
    return {q.x, q.y + top.MenuBarHeight()};
  }
  static gui::Point Centre(const gui::Rect& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void ClickAt(gui::Window& c, gui::Point p) { Click(*c.TopLevel(), InTop(c, p)); }
  // The window close of the window system (WM_DELETE_WINDOW) for top-level `w`.
  void WindowClose(const gui::Window& w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = XWindow(w);
    ev.xclient.message_type = XInternAtom(peer_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(peer_, "WM_DELETE_WINDOW", False));
    XSendEvent(peer_, XWindow(w), False, NoEventMask, &ev);
    XFlush(peer_);
  }
  // The pixels of child `c` as the server shows them.
  std::vector<unsigned long> Pixels(gui::Window& c) {
    const gui::Point at = InTop(c, {0, 0});
    const gui::Dimension s = c.Size();
    XImage* img =
        XGetImage(peer_, XWindow(*c.TopLevel()), at.x, at.y, static_cast<unsigned>(s.width),
                  static_cast<unsigned>(s.height), AllPlanes, ZPixmap);
    std::vector<unsigned long> out;
    if (!img) return out;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) out.push_back(XGetPixel(img, x, y) & 0xFFFFFF);
    XDestroyImage(img);
    return out;
  }
  static int Differ(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
    if (a.size() != b.size() || a.empty()) return -1;
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
  }
  // Runs the desktop (a host's loop) until `done` holds; false after about 20 s.
  bool PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 2000; ++i) {
      XSync(peer_, False);
      desktop_->ProcessPending();
      if (done()) return true;
      Backend().PumpInput(true, 10);
    }
    return false;
  }
  // A frame on the server with a report opened for it.
  std::shared_ptr<KwReport> FrameReport(gui::ShellWindow& frame, int rows) {
    frame.Show();
    WriteTable("items.dbf", ListingFields(), ListingRows(rows));
    const std::string rpt = WriteReport("listing.rpt", ListingSpec());
    auto report = KwReport::Create(&frame, rt::Value(rpt), rt::Value(Path("")), rt::Value());
    if (auto* d = dynamic_cast<PtrDevice*>(report->PrinterDevice()))
      d->SetPrinterByName(gdi::PrinterCatalogue::kPdfPrinterName);
    return report;
  }
  static void OpenMdi(KwReport& report) {
    report.PrintPreview(rt::Value("e2e"), {}, rt::Value("Preview"), {}, {}, {}, {},
                        rt::Value(rt::Symbol("kwPrintPreviewMDI")));
  }
};

TEST_F(OnScreenFaults, IdleDialogPresentsNothingAndDisabledButtonsLookDisabled) {
  auto report = Listing(120);
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  auto* device = dynamic_cast<PtrDevice*>(report->PrinterDevice());
  ASSERT_NE(device, nullptr);
  std::uint64_t before = 0;
  Clock::time_point idleFrom;
  std::vector<unsigned long> firstOff, zoomOutOff;
  bool idleChecked = false;
  Drive({
      {[&](kwPrintPreviewDlg& w) { return device->CurrentPageNumber() == 1 && w.Stable(); },
       [&](kwPrintPreviewDlg&) { idleFrom = Clock::now(); }},
      {// Settled: what page 1 made has been shown.
       [&](kwPrintPreviewDlg&) {
         return Clock::now() - idleFrom >= std::chrono::milliseconds(300);
       },
       [&](kwPrintPreviewDlg& w) {
         before = Presents();
         idleFrom = Clock::now();
         firstOff = Pixels(*w.FindChild(kPreviewFirst));
         zoomOutOff = Pixels(*w.FindChild(kPreviewZoomOut));
       }},
      {// A second of idle turns: nothing goes to the server.
       [&](kwPrintPreviewDlg&) { return Clock::now() - idleFrom >= std::chrono::seconds(1); },
       [&](kwPrintPreviewDlg& w) {
         idleChecked = true;
         EXPECT_EQ(Presents(), before) << "an idle preview sent window pixels to the server";
         ClickControl(w, kPreviewNext);
       }},
      {// Page 2: First is enabled now and looks it.
       [&](kwPrintPreviewDlg& w) {
         return device->CurrentPageNumber() == 2 && w.Stable() &&
                Differ(Pixels(*w.FindChild(kPreviewFirst)), firstOff) > 10;
       },
       [&](kwPrintPreviewDlg& w) { ClickControl(w, kPreviewZoomIn); }},
      {[&](kwPrintPreviewDlg& w) {
         return w.Zoom() == 1 && Differ(Pixels(*w.FindChild(kPreviewZoomOut)), zoomOutOff) > 10;
       },
       [&](kwPrintPreviewDlg& w) { Key(w, XK_Escape); }},
  });
  report->PrintPreview(rt::Value("e2e"), {}, rt::Value("On screen"), {}, {}, {}, {}, {});
  EXPECT_TRUE(idleChecked);
  EXPECT_FALSE(device->InPreview());
}

TEST_F(OnScreenFaults, ScrollBarThumbTracksAndArrowClicksCountEach) {
  auto report = Listing(120);
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  auto* device = dynamic_cast<PtrDevice*>(report->PrinterDevice());
  ASSERT_NE(device, nullptr);
  int offsetAtPress = -1;
  bool ended = false;
  const auto bar = [](kwPrintPreviewDlg& w) { return w.VScrollBar(); };
  Drive({
      {[&](kwPrintPreviewDlg& w) { return device->CurrentPageNumber() == 1 && w.Stable(); },
       [&](kwPrintPreviewDlg& w) { ClickControl(w, kPreviewZoomIn); }},
      {// Page width: the thumb, at the top of the track, is dragged halfway down.
       [&](kwPrintPreviewDlg& w) {
         return w.Zoom() == 1 && bar(w)->IsVisible() && bar(w)->ThumbPosition() == 1;
       },
       [&](kwPrintPreviewDlg& w) {
         gui::ScrollBar& b = *bar(w);
         const int half = b.Size().height / 2;
         const gui::Point thumb{b.Size().width / 2, b.Size().width + 6};
         offsetAtPress = w.VOffset();
         Mouse(w, ButtonPress, InTop(b, thumb));
         Mouse(w, MotionNotify, InTop(b, {thumb.x, thumb.y + half / 2}));
         Mouse(w, MotionNotify, InTop(b, {thumb.x, thumb.y + half}));
       }},
      {// The page follows while the button is still down; the drop lies past the track's end.
       [&](kwPrintPreviewDlg& w) { return w.VOffset() > offsetAtPress + w.UnitY(); },
       [&](kwPrintPreviewDlg& w) {
         gui::ScrollBar& b = *bar(w);
         const gui::Point end{b.Size().width / 2, b.Size().height + 40};
         Mouse(w, MotionNotify, InTop(b, end));
         Mouse(w, ButtonRelease, InTop(b, end));
       }},
      {[&](kwPrintPreviewDlg& w) {
         return bar(w)->ThumbPosition() == bar(w)->RangeMax() && w.Stable();
       },
       [&](kwPrintPreviewDlg& w) {
         // The last position shows the page's end.
         const gui::Rect b = *w.PageBox();
         EXPECT_EQ(w.VOffset(), device->LogPaperLength() -
                                    static_cast<int>(std::lround(b.Height() * w.Scale())));
         // Two quick clicks on the up arrow.
         const gui::Dimension s = bar(w)->Size();
         ClickAt(*bar(w), {s.width / 2, s.width / 2});
         ClickAt(*bar(w), {s.width / 2, s.width / 2});
       }},
      {// Each click was a step: the second is no lost double click.
       [&](kwPrintPreviewDlg& w) {
         return bar(w)->ThumbPosition() == bar(w)->RangeMax() - 2 && w.Stable();
       },
       [&](kwPrintPreviewDlg& w) {
         ended = true;
         Key(w, XK_Escape);
       }},
  });
  report->PrintPreview(rt::Value("e2e"), {}, rt::Value("On screen"), {}, {}, {}, {}, {});
  EXPECT_TRUE(ended);
  EXPECT_FALSE(device->InPreview());
}

TEST_F(OnScreenFaults, MdiPreviewTakesTheKeysAtOnceAndAfterMenuAndToolbarCommands) {
  gui::ShellWindow frame(nullptr, gui::Rect::FromXYWH(0, 0, 900, 720));
  auto report = FrameReport(frame, 400);
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  auto* device = dynamic_cast<PtrDevice*>(report->PrinterDevice());
  ASSERT_NE(device, nullptr);
  OpenMdi(*report);
  ASSERT_EQ(frame.MdiChildren().size(), 1u);
  auto* w = dynamic_cast<kwPrintPreviewMDI*>(frame.MdiChildren().front());
  ASSERT_NE(w, nullptr);
  const auto page = [&](int n) {
    return PumpUntil([&] { return device->CurrentPageNumber() == n && w->Stable(); });
  };
  ASSERT_TRUE(page(1) && PumpUntil([&] { return OnServer(frame); }));
  // No click first: the child has the keyboard as it opens.
  Key(frame, XK_Next);
  ASSERT_TRUE(page(2)) << "Page Down right after opening";

  // Page > Next from the menu bar, then Page Down again.
  ASSERT_TRUE(PumpUntil([&] { return gui::MenuBarItemRects(frame).size() > 3; }));
  const gui::Rect pageItem = gui::MenuBarItemRects(frame)[3];
  Click(frame, Centre(pageItem));
  ASSERT_TRUE(PumpUntil(
      [&] { return gui::OpenPopupMenu() != nullptr && OnServer(*gui::OpenPopupMenu()); }));
  gui::PopupMenu* popup = gui::OpenPopupMenu();
  int row = -1;
  for (size_t i = 0; i < popup->Items().size(); ++i)
    if (popup->Items()[i].id == kMenuNext) row = static_cast<int>(i);
  ASSERT_GE(row, 0);
  Click(*popup, Centre(popup->RowRect(row)));
  ASSERT_TRUE(page(3)) << "the menu's Next";
  Key(frame, XK_Next);
  ASSERT_TRUE(page(4)) << "Page Down after a menu command";

  // The toolbar's Previous, then Page Down.
  kwToolBar* bar = w->PreviewToolBar();
  ASSERT_NE(bar, nullptr);
  ClickAt(*bar, Centre(bar->ButtonRect(kMenuPrev)));
  ASSERT_TRUE(page(3)) << "the toolbar's Previous";
  Key(frame, XK_Next);
  ASSERT_TRUE(page(4)) << "Page Down after a toolbar command";

  // The page text lies after the last button.
  EXPECT_GT(bar->PageTextLeft(), bar->ButtonRect(kMenuZoomOut).right);
  EXPECT_LT(bar->PageTextLeft(), bar->ButtonRect(kMenuZoomOut).right + 40);

  // The child has a caption strip, as the server shows it, and a close box; a click on the
  // box closes the child.
  {
    const gui::Rect caption = w->CaptionRect();
    const gui::Point at = InTop(*w, {caption.left + 2, (caption.top + caption.bottom) / 2});
    Shot shot(peer_, XWindow(frame), gui::Rect::FromXYWH(at.x, at.y, 1, 1));
    ASSERT_TRUE(shot.ok());
    EXPECT_EQ(shot.At(at.x, at.y), gdi::RGB(0, 0, 128));
  }
  ASSERT_FALSE(w->CloseBoxRect().IsEmpty());
  ClickAt(*w, Centre(w->CloseBoxRect()));
  EXPECT_TRUE(PumpUntil([&] { return frame.MdiChildren().empty() && !device->InPreview(); }));
  report->Close();
}

TEST_F(OnScreenFaults, MdiCloseWhileBusyEndsThePreviewAndTheFrameWaitsForIt) {
  gui::ShellWindow frame(nullptr, gui::Rect::FromXYWH(0, 0, 900, 720));
  auto report = FrameReport(frame, 6000);
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  auto* device = dynamic_cast<PtrDevice*>(report->PrinterDevice());
  ASSERT_NE(device, nullptr);
  OpenMdi(*report);
  ASSERT_EQ(frame.MdiChildren().size(), 1u);
  auto* w = dynamic_cast<kwPrintPreviewMDI*>(frame.MdiChildren().front());
  ASSERT_TRUE(PumpUntil(
      [&] { return device->CurrentPageNumber() == 1 && w->Stable() && OnServer(frame); }));
  kwToolBar* bar = w->PreviewToolBar();

  // The frame is closed while Last runs: it stays, and so does the preview, which reaches the
  // last page.
  ClickAt(*bar, Centre(bar->ButtonRect(kMenuLast)));
  WindowClose(frame);
  ASSERT_TRUE(PumpUntil([&] {
    return w->Stable() && device->CurrentPageNumber() == device->LastPageNumber() &&
           device->CurrentPageNumber() > 1;
  }));
  EXPECT_FALSE(frame.IsDestroyed());
  EXPECT_TRUE(device->InPreview());
  ASSERT_EQ(frame.MdiChildren().size(), 1u);

  // The close box while Previous runs from the last page (a run from page 1): the run stops and the
  // preview ends.
  ClickAt(*bar, Centre(bar->ButtonRect(kMenuPrev)));
  ClickAt(*w, Centre(w->CloseBoxRect()));
  EXPECT_TRUE(PumpUntil([&] { return frame.MdiChildren().empty() && !device->InPreview(); }));
  EXPECT_FALSE(frame.IsDestroyed());

  // Idle, the frame closes.
  WindowClose(frame);
  EXPECT_TRUE(PumpUntil([&] { return frame.IsDestroyed(); }));
  report->Close();
}

class OnScreenHighDpi : public OnScreenFaults {
 protected:
  std::vector<std::string> ServerArgs() const override { return {"-dpi", "192"}; }
};

TEST_F(OnScreenHighDpi, PageIsLaidOutInTheScreensPixels) {
  ASSERT_EQ(gui::Desktop::Current().Ppi(), 192);
  auto report = Listing(120);
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  auto* device = dynamic_cast<PtrDevice*>(report->PrinterDevice());
  ASSERT_NE(device, nullptr);
  bool checked = false;
  Drive({{[&](kwPrintPreviewDlg& w) { return device->CurrentPageNumber() == 1 && w.Stable(); },
          [&](kwPrintPreviewDlg& w) {
            checked = true;
            // An inch of paper is 192 screen pixels at actual size; the scroll unit a quarter
            // inch of this screen.
            EXPECT_EQ(device->LogPixelsPerInchX(), 192);
            EXPECT_EQ(device->LogPaperWidth(),
                      static_cast<int>(std::lround(device->PaperWidthInches() * 192)));
            EXPECT_EQ(w.UnitX(), 48);
            w.SetZoom(2);
            const gui::Rect box = *w.PageBox();
            const int across = w.CanvasArea().width - w.VScrollBar()->Size().width;
            EXPECT_GE(box.Width(), across - 4) << "the page is wider than the window";
            Key(w, XK_Escape);
          }}});
  report->PrintPreview(rt::Value("e2e"), {}, rt::Value("On screen"), {}, {}, {}, {}, {});
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace kw::e2e
