// The preview on a real X server: an Xvfb server started for each test, the library's screen
// start-up opening it, a second connection that reads pixels back and sends input as a user's
// would, and a driver that acts on the preview dialog's idle turns.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "E2eFixture.h"
#include "PreviewListing.h"
#include "XvfbServer.h"
#include "platform/gdi/ImageDC.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/gui/X11Backend.h"
#include "ui/ScreenStartup.h"
#include "ui/kwPrintPreviewDlg.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "XKeys.h"

namespace kw::e2e {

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
    if (!server_.Start("1024x768x24", ServerArgs())) GTEST_SKIP() << "no Xvfb to run against";
    const char* display = std::getenv("DISPLAY");
    savedDisplay_ = display ? display : "";
    const char* headless = std::getenv("KW_HEADLESS");
    savedHeadless_ = headless ? headless : "";
    setenv("DISPLAY", server_.Name().c_str(), 1);
    unsetenv("KW_HEADLESS");
    ASSERT_TRUE(OpenScreen()) << "the start-up opens a reachable display";
    peer_ = XOpenDisplay(server_.Name().c_str());
    ASSERT_NE(peer_, nullptr);
    // An event sent to a window the server has just destroyed (or not made yet) is a lost
    // event, which the steps then wait for in vain, not the end of the process.
    previousHandler_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void TearDown() override {
    if (peer_) XCloseDisplay(peer_);
    XSetErrorHandler(previousHandler_);
    gui::Desktop::Current().SetBackend(nullptr);
    if (savedDisplay_.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", savedDisplay_.c_str(), 1);
    if (!savedHeadless_.empty()) setenv("KW_HEADLESS", savedHeadless_.c_str(), 1);
    server_.Stop();
    // The screen's resolution goes back to the headless default for the tests after.
    gdi::SetScreenPixelsPerInch(96);
    E2eTest::TearDown();
  }

  // Extra arguments of the X server (a resolution, ...).
  virtual std::vector<std::string> ServerArgs() const { return {}; }

  std::shared_ptr<KwReport> Listing(int n) {
    WriteTable("items.dbf", ListingFields(), ListingRows(n));
    return Open(WriteReport("listing.rpt", ListingSpec()));
  }

  unsigned long XWindow(const gui::Window& w) const {
    const gui::Backend* b = gui::Desktop::Current().GetBackend();
    return b ? gui::X11WindowOf(*b, w) : 0;
  }
  // True once the server shows top-level `w` (its X window made and mapped): the library's
  // requests and ours travel on different connections, so ours may otherwise come first.
  bool OnServer(const gui::Window& w) {
    const unsigned long xw = XWindow(w);
    if (!xw) return false;
    XSync(peer_, False);
    XWindowAttributes a{};
    const bool known = XGetWindowAttributes(peer_, xw, &a) != 0;
    XSync(peer_, False);
    return known && a.map_state == IsViewable;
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
      if (!OnServer(w) || !steps[*at].ready(w)) return false;  // wait for the server
      steps[(*at)++].act(w);
      return false;
    });
  }

  kwtest::XvfbServer server_;
  Display* peer_ = nullptr;
  int (*previousHandler_)(Display*, XErrorEvent*) = nullptr;
  std::string savedDisplay_, savedHeadless_;
};

}  // namespace kw::e2e
