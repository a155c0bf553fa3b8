// What reaches an on-screen backend: a window's pixels go to the screen only after something was
// painted, and only the painted part (in the top-level surface's pixels); idle passes of the
// message loop send nothing.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/gui/Desktop.h"
#include "platform/gui/Window.h"

namespace gui {
namespace {

using Presents = std::vector<std::pair<Handle, Rect>>;

// A backend without a display that notes every present.
class NotingBackend : public Backend {
 public:
  explicit NotingBackend(Presents& log) : log_(log) {}
  bool PumpInput(bool, int) override { return false; }
  void Present(Window& top, const Rect& area) override { log_.push_back({top.GetHandle(), area}); }
  void WindowShown(Window&, bool) override {}
  void WindowDestroyed(Window&) override {}
  void CursorChanged(Window&, const Pointer&) override {}
  void Beep() override {}
  std::uint64_t NowMs() override { return 0; }

 private:
  Presents& log_;
};

TEST(PresentTest, OnlyWhatWasPaintedIsPresented) {
  ScopedDesktop desktop;
  Presents log;
  desktop->SetBackend(std::make_unique<NotingBackend>(log));
  {
    Window top(nullptr, WS_POPUP, Rect::FromXYWH(0, 0, 200, 100));
    Window child(top, 1, Rect::FromXYWH(20, 10, 50, 30), WS_VISIBLE);
    top.Show();
    desktop->ProcessPending();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].first, top.GetHandle());
    EXPECT_EQ(log[0].second, Rect::FromXYWH(0, 0, 200, 100)) << "a new surface: all of it";

    log.clear();
    for (int i = 0; i < 5; ++i) desktop->ProcessPending();
    top.ForcePaint();
    EXPECT_TRUE(log.empty()) << "nothing was painted";

    const Rect part{5, 5, 15, 10};
    child.Invalidate(&part, true);
    desktop->ProcessPending();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].second, (Rect{25, 15, 35, 20})) << "the child's part, where it lies";

    // Two parts painted in one pass travel as one rectangle around both.
    log.clear();
    const Rect a{0, 0, 10, 10}, b{150, 80, 160, 90};
    top.Invalidate(&a, true);
    top.Invalidate(&b, true);
    desktop->ProcessPending();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].second, (Rect{0, 0, 160, 90}));
  }
  desktop->SetBackend(nullptr);
}

}  // namespace
}  // namespace gui
