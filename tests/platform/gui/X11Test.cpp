// One test on a real X server: Xvfb is started here, a dialog is opened on it, a click is sent
// through the server and the window's pixels are read back from the server.
#include <gtest/gtest.h>

#include <string>

#include "XvfbServer.h"
#include "platform/gui/Button.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/DialogWindow.h"
#include "platform/gui/Paint.h"
#include "platform/gui/X11Backend.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace gui {
namespace {

DialogTemplate ClickTemplate() {
  DialogTemplate t;
  t.name = "X11Dialog";
  t.caption = "Click me";
  t.dlu = Rect::FromXYWH(10, 10, 120, 60);
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.controls.push_back({1, ControlKind::DefPushButton, Rect::FromXYWH(40, 30, 40, 16),
                        WS_VISIBLE | WS_TABSTOP, "OK", ""});
  return t;
}

unsigned long PixelOnServer(Display* d, unsigned long xw, int x, int y) {
  XImage* img = XGetImage(d, xw, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return 0xFFFFFFFFul;
  const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
  XDestroyImage(img);
  return p;
}

TEST(X11Test, DialogOnTheServerTakesAClickAndShowsItsPixels) {
  kwtest::XvfbServer server;
  if (!server.Start()) GTEST_SKIP() << "no Xvfb to run against";
  ScopedDesktop d;
  std::unique_ptr<Backend> backend = OpenX11Backend(*d, server.Name().c_str());
  ASSERT_NE(backend, nullptr);
  Backend* b = backend.get();
  d->SetBackend(std::move(backend));

  DialogWindow dlg(nullptr, ClickTemplate());
  PushButton* ok = dlg.Control<PushButton>(1);
  ASSERT_NE(ok, nullptr);
  ok->SetLabel({"OkBtn", "OK", "", ""});
  int clicks = 0;
  dlg.RegisterCommand("OkBtn", [&] {
    ++clicks;
    dlg.EndDialog(IDOK);
  });
  // The test answers through the X server, so the responder only waits for the click.
  Display* peer = XOpenDisplay(server.Name().c_str());
  ASSERT_NE(peer, nullptr);
  bool checkedPixels = false;
  int idleRounds = 0;
  d->AddResponder("X11Dialog", [&](ModalDriver&) {
    if (++idleRounds > 400) {
      ADD_FAILURE() << "the click never arrived";
      dlg.EndDialog(0);
      return true;
    }
    const unsigned long xw = X11WindowOf(*b, dlg);
    if (!xw) return false;
    XSync(peer, False);
    const Point at = ok->ClientToScreen({0, 0});
    const Point base = dlg.ClientToScreen({0, 0});
    const int bx = at.x - base.x, by = at.y - base.y;
    if (!checkedPixels) {
      // The server shows what the layer painted: the button's face and the dialog's background.
      const unsigned long face = PixelOnServer(peer, xw, bx + ok->Size().width / 2, by + 3);
      const gdi::COLORREF mine = PixelAt(*ok, {ok->Size().width / 2, 3});
      const unsigned long mineRgb = ((mine & 0xFF) << 16) | (mine & 0xFF00) | ((mine >> 16) & 0xFF);
      if (face != mineRgb) return false;  // not drawn on the server yet
      EXPECT_EQ(face, 0xF0F0F0ul);
      checkedPixels = true;
      // Now a click, sent through the server to the window at the button's centre.
      for (int type : {ButtonPress, ButtonRelease}) {
        XEvent ev{};
        ev.xbutton.type = type;
        ev.xbutton.display = peer;
        ev.xbutton.window = xw;
        ev.xbutton.x = bx + ok->Size().width / 2;
        ev.xbutton.y = by + ok->Size().height / 2;
        ev.xbutton.button = Button1;
        ev.xbutton.same_screen = True;
        XSendEvent(peer, xw, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &ev);
      }
      XFlush(peer);
    }
    return false;  // let the backend wait for the server's events
  });
  dlg.Show();
  XCloseDisplay(peer);
  EXPECT_TRUE(checkedPixels);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(dlg.GetResult(), IDOK);
  d->SetBackend(nullptr);
}

}  // namespace
}  // namespace gui
