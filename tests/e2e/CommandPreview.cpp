// `kwreport preview` as a user runs it on a real X server: Xvfb is started here, the command is
// started on it as its own process, the preview window comes on screen with the first page
// painted (read back from the server), and Escape sent through the server ends the command
// with status 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "E2eFixture.h"
#include "PreviewListing.h"
#include "XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "XKeys.h"

namespace kw::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// A viewable top-level window of at least 300x300 pixels on the server (there is no window
// manager, so top-level windows are the root's children); 0 when there is none yet.
Window PreviewWindow(Display* d) {
  Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = n; i-- > 0 && !found;) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.width >= 300 &&
        a.height >= 300)
      found = children[i];
  }
  if (children) XFree(children);
  return found;
}

// The numbers of white and of black pixels in the window as the server shows it.
std::pair<int, int> WhiteAndBlack(Display* d, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a)) return {0, 0};
  XImage* img = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width),
                          static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!img) return {0, 0};
  int white = 0, black = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long p = XGetPixel(img, x, y) & 0xFFFFFF;
      white += p == 0xFFFFFF;
      black += p == 0;
    }
  XDestroyImage(img);
  return {white, black};
}

class CommandPreview : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (!server_.Start("1024x768x24")) GTEST_SKIP() << "no Xvfb to run against";
    peer_ = XOpenDisplay(server_.Name().c_str());
    ASSERT_NE(peer_, nullptr);
  }
  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (peer_) XCloseDisplay(peer_);
    server_.Stop();
    E2eTest::TearDown();
  }

  // Starts `kwreport preview <report>` in the test's folder on the test's server.
  void Start(const std::string& report) {
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      setenv("DISPLAY", server_.Name().c_str(), 1);
      unsetenv("KW_HEADLESS");
      execl(KW_COMMAND, KW_COMMAND, "preview", report.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  // The command's exit status, or -1 when it has not ended within `limit`.
  int Wait(std::chrono::seconds limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (Clock::now() < end) {
      int status = 0;
      const pid_t done = waitpid(child_, &status, WNOHANG);
      if (done == child_) {
        child_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  kwtest::XvfbServer server_;
  Display* peer_ = nullptr;
  pid_t child_ = 0;
};

TEST_F(CommandPreview, ShowsTheFirstPageAndEndsOnEscape) {
  WriteTable("items.dbf", ListingFields(), ListingRows(120));
  WriteReport("listing.rpt", ListingSpec());
  Start("listing.rpt");

  // The window is up once it shows a white page with dark text on it, the same in two reads in
  // a row (the page has been painted whole).
  Window w = 0;
  std::pair<int, int> seen{0, 0};
  const Clock::time_point end = Clock::now() + std::chrono::seconds(20);
  bool painted = false;
  while (!painted && Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(Wait(std::chrono::seconds(0)), -1) << "the command ended before its window came up";
    if (!w) w = PreviewWindow(peer_);
    if (!w) continue;
    const std::pair<int, int> now = WhiteAndBlack(peer_, w);
    painted = now == seen && now.first > 20000 && now.second > 200;
    seen = now;
  }
  ASSERT_NE(w, 0u) << "no preview window came on screen";
  ASSERT_TRUE(painted) << "white " << seen.first << ", black " << seen.second;

  kwtest::SendKey(peer_, w, XK_Escape);
  EXPECT_EQ(Wait(std::chrono::seconds(20)), 0) << "Escape ends the command with status 0";
}

}  // namespace
}  // namespace kw::e2e
