// The preview on a real X server: Xvfb is started here and the library's screen start-up opens
// it; a preview of a written report over a DBF comes on screen, its pixels are read back from the
// server (the page frame and shadow, and the page area against the same page rendered on its
// own at that zoom), and it is driven by mouse and key events sent through the server: next
// page, last page, zoom, print (the PDF holds the same pages), and in a second preview Escape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "E2eFixture.h"
#include "PreviewListing.h"
#include "XvfbServer.h"
#include "core/Tokenizer.h"
#include "engine/PtrDevice.h"
#include "platform/gdi/ImageDC.h"
#include "platform/gdi/Metafile.h"
#include "platform/gui/Paint.h"
#include "platform/gui/X11Backend.h"
#include "ui/ScreenStartup.h"
#include "ui/kwPrintPreviewDlg.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "XKeys.h"

namespace kw::e2e {
namespace {

// The client pixels of an X window, read once.
class Shot {
 public:
  Shot(Display* d, unsigned long w, gui::Rect r) : rect_(r) {
    img_ = XGetImage(d, w, r.left, r.top, static_cast<unsigned>(r.Width()),
                     static_cast<unsigned>(r.Height()), AllPlanes, ZPixmap);
  }
  ~Shot() {
    if (img_) XDestroyImage(img_);
  }
  bool ok() const { return img_ != nullptr; }
  // As a COLORREF (red in the low byte).
  gdi::COLORREF At(int x, int y) const {
    const unsigned long p = XGetPixel(img_, x - rect_.left, y - rect_.top);
    return gdi::RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }

 private:
  XImage* img_ = nullptr;
  gui::Rect rect_;
};

class OnScreenPreview : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (!server_.Start("1024x768x24")) GTEST_SKIP() << "no Xvfb to run against";
    const char* display = std::getenv("DISPLAY");
    savedDisplay_ = display ? display : "";
    const char* headless = std::getenv("KW_HEADLESS");
    savedHeadless_ = headless ? headless : "";
    setenv("DISPLAY", server_.Name().c_str(), 1);
    unsetenv("KW_HEADLESS");
    ASSERT_TRUE(OpenScreen()) << "the start-up opens a reachable display";
    peer_ = XOpenDisplay(server_.Name().c_str());
    ASSERT_NE(peer_, nullptr);
  }
  void TearDown() override {
    if (peer_) XCloseDisplay(peer_);
    gui::Desktop::Current().SetBackend(nullptr);
    if (savedDisplay_.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", savedDisplay_.c_str(), 1);
    if (!savedHeadless_.empty()) setenv("KW_HEADLESS", savedHeadless_.c_str(), 1);
    server_.Stop();
    E2eTest::TearDown();
  }

  std::shared_ptr<KwReport> Listing(int n) {
    WriteTable("items.dbf", ListingFields(), ListingRows(n));
    return Open(WriteReport("listing.rpt", ListingSpec()));
  }

  unsigned long XWindow(const gui::Window& w) const {
    const gui::Backend* b = gui::Desktop::Current().GetBackend();
    return b ? gui::X11WindowOf(*b, w) : 0;
  }
  // A click of `button` at client point p of `w`, sent through the server.
  void Click(const gui::Window& w, gui::Point p, unsigned button = Button1) {
    const unsigned long xw = XWindow(w);
    for (int type : {ButtonPress, ButtonRelease}) {
      XEvent ev{};
      ev.xbutton.type = type;
      ev.xbutton.display = peer_;
      ev.xbutton.window = xw;
      ev.xbutton.x = p.x;
      ev.xbutton.y = p.y;
      ev.xbutton.button = button;
      ev.xbutton.same_screen = True;
      XSendEvent(peer_, xw, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &ev);
    }
    XFlush(peer_);
  }
  // A click on the centre of control `id` of the dialog.
  void ClickControl(gui::DialogWindow& w, int id) {
    gui::Window* c = w.FindChild(id);
    ASSERT_NE(c, nullptr);
    const gui::Point at = c->ClientToScreen({c->Size().width / 2, c->Size().height / 2});
    Click(w, w.ScreenToClient(at));
  }
  void Key(const gui::Window& w, KeySym sym) { kwtest::SendKey(peer_, XWindow(w), sym); }
  // Waits on the dialog's idle turns: each step runs once its condition holds (the previous
  // event has arrived and been painted); fails after a bounded number of turns.
  struct Step {
    std::function<bool(kwPrintPreviewDlg&)> ready;
    std::function<void(kwPrintPreviewDlg&)> act;
  };
  void Drive(std::vector<Step> steps) {
    auto at = std::make_shared<size_t>(0);
    auto turns = std::make_shared<int>(0);
    desktop_->AddResponder(kPreviewDialogName, [this, steps, at, turns](gui::ModalDriver& d) {
      auto& w = dynamic_cast<kwPrintPreviewDlg&>(d.Modal());
      if (++*turns > 2000) {
        ADD_FAILURE() << "the preview did not follow step " << *at;
        d.End(0);
        return true;
      }
      XSync(peer_, False);
      // After the last step the window is to end by the event that step sent.
      if (*at >= steps.size()) return false;
      if (!XWindow(w) || !steps[*at].ready(w)) return false;  // wait for the server
      steps[(*at)++].act(w);
      return false;
    });
  }

  kwtest::XvfbServer server_;
  Display* peer_ = nullptr;
  std::string savedDisplay_, savedHeadless_;
};

TEST_F(OnScreenPreview, ShowsThePageAndFollowsClicksAndKeysThroughTheServer) {
  auto report = Listing(120);
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  auto* device = dynamic_cast<PtrDevice*>(report->PrinterDevice());
  ASSERT_NE(device, nullptr);
  device->SetPromptForPrintDlg(false);
  const gdi::COLORREF black = gdi::RGB(0, 0, 0);
  int last = 0;
  // The page as the server shows it, against the recorded page drawn alone at the same scale.
  const auto pageMatches = [&](kwPrintPreviewDlg& w) {
    const gui::Rect b = *w.PageBox();
    const int lx = WinInt(device->LeftMargin() * device->LogPixelsPerInchX());
    const int ty = WinInt(device->TopMargin() * device->LogPixelsPerInchY());
    auto alone = gdi::ImageDC::Create(b.Width(), b.Height());
    alone->SetMapMode(gdi::MM_ANISOTROPIC);
    alone->SetWindowExtEx(device->LogPaperWidth(), device->LogPaperLength());
    alone->SetViewportExtEx(b.Width(), b.Height());
    alone->SetViewportOrgEx(0, 1);
    alone->SetWindowOrgEx(-lx, -ty);
    gdi::PlayEnhMetaFile(*alone, *device->MetaHandle());
    Shot shot(peer_, XWindow(w), b);
    if (!shot.ok()) return false;
    int dark = 0, differ = 0;
    for (int y = 0; y < b.Height() - 1; ++y)
      for (int x = 0; x < b.Width(); ++x) {
        const gdi::COLORREF want = alone->GetPixel(x, y);
        dark += want != gdi::RGB(255, 255, 255);
        differ += shot.At(b.left + x, b.top + y) != want;
      }
    return dark > 50 && differ == 0;
  };
  Drive({
      {// Page 1 on the server: frame, shadow, and the page itself.
       [&](kwPrintPreviewDlg& w) {
         if (device->CurrentPageNumber() != 1 || !w.Stable()) return false;
         const gui::Rect b = *w.PageBox();
         Shot shot(peer_, XWindow(w), gui::Rect{0, 0, w.CanvasArea().width, w.CanvasArea().height});
         return shot.ok() && shot.At(b.left - 1, b.top + 10) == black &&
                shot.At(b.right + 1, b.top + 10) == black &&
                shot.At(b.left + 10, b.bottom + 1) == black && pageMatches(w);
       },
       [&](kwPrintPreviewDlg& w) { ClickControl(w, kPreviewNext); }},
      {[&](kwPrintPreviewDlg& w) { return device->CurrentPageNumber() == 2 && pageMatches(w); },
       [&](kwPrintPreviewDlg& w) { ClickControl(w, kPreviewLast); }},
      {[&](kwPrintPreviewDlg& w) {
         return device->CurrentPageNumber() > 2 &&
                device->CurrentPageNumber() == device->LastPageNumber() && w.Stable();
       },
       [&](kwPrintPreviewDlg& w) {
         last = device->CurrentPageNumber();
         const gui::Rect b = *w.PageBox();
         Click(w, {b.left + b.Width() / 2, b.top + b.Height() / 3});
       }},
      {[&](kwPrintPreviewDlg& w) { return w.Zoom() == 1; },
       [&](kwPrintPreviewDlg& w) {
         // Page width: no shadow at the page's right edge any more.
         ClickControl(w, kPreviewPrint);
       }},
  });
  const std::string pdf = Path("printed.pdf");
  report->PrintPreview(rt::Value("e2e"), rt::Value(pdf), rt::Value("On screen"), {}, {}, {}, {},
                       {});
  EXPECT_FALSE(device->InPreview());
  ASSERT_GT(last, 2);
  EXPECT_EQ(PdfPages(pdf), last);
  const std::vector<PdfLine> lines = PdfLines(pdf);
  ASSERT_NE(FindLine(lines, "Row120"), nullptr);
  EXPECT_EQ(FindLine(lines, "Row120")->page, last);

  // A second preview closed by Escape sent through the server.
  bool closed = false;
  Drive({{[&](kwPrintPreviewDlg& w) { return device->CurrentPageNumber() == 1 && w.Stable(); },
          [&](kwPrintPreviewDlg& w) {
            closed = true;
            Key(w, XK_Escape);
          }}});
  report->PrintPreview(rt::Value("e2e"), {}, rt::Value("On screen"), {}, {}, {}, {}, {});
  EXPECT_TRUE(closed);
  EXPECT_FALSE(device->InPreview());
}

}  // namespace
}  // namespace kw::e2e
