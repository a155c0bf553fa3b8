// One test on a real X server: Xvfb is started here, a dialog is opened on it, a click is sent
// through the server and the window's pixels are read back from the server.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/gui/Button.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/DialogWindow.h"
#include "platform/gui/Paint.h"
#include "platform/gui/X11Backend.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace gui {
namespace {

std::string FindXvfb() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/Xvfb";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// Runs Xvfb for the test's lifetime. The server picks a free display number itself and
// reports it on a pipe (-displayfd), so tests running side by side never share a server.
class XServer {
 public:
  bool Start() {
    const std::string xvfb = FindXvfb();
    if (xvfb.empty()) return false;
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      close(fds[0]);
      if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
      const std::string fd = std::to_string(fds[1]);
      execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24",
            "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Read the display number, waiting at most about 10 s for the server to come up.
    std::string number;
    for (int i = 0; i < 100; ++i) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[16];
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<std::size_t>(n));
      if (number.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) {
      Stop();
      return false;
    }
    display_ = ":" + number;
    return true;
  }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  ~XServer() { Stop(); }
  const std::string& Name() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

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
  XServer server;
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
