// The scroll bar under the mouse: a dragged thumb reports where it is (SB_THUMBTRACK) while the
// button is down and the drop (SB_THUMBPOSITION) at the track's end is the range's maximum; a
// held arrow or shaft repeats its step after a delay; a second quick click is a click.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/gui/Desktop.h"
#include "platform/gui/ScrollBar.h"
#include "platform/gui/Window.h"

namespace gui {
namespace {

// A window with a vertical bar along its right edge that notes what the bar reports.
class Host : public Window {
 public:
  Host() : Window(nullptr, WS_POPUP, Rect::FromXYWH(0, 0, 200, 300)) {
    owned_ = std::make_unique<VerticalScrollBar>(*this, 7, Rect::FromXYWH(183, 0, 17, 300));
    bar = owned_.get();
    bar->SetRange(1, 40);
    bar->SetThumbPosition(1);
  }
  void VerticalScroll(const ScrollEvent& e) override {
    actions.push_back(e.Type());
    positions.push_back(e.newPosition);
    if (e.Type() != SB_THUMBTRACK && e.Type() != SB_ENDSCROLL) bar->SetThumbPosition(e.newPosition);
  }
  int Count(int action) const {
    int n = 0;
    for (int a : actions) n += a == action;
    return n;
  }
  VerticalScrollBar* bar;
  std::vector<int> actions, positions;

 private:
  // A child window is not deleted by its parent; the member goes before the window itself.
  std::unique_ptr<VerticalScrollBar> owned_;
};

class ScrollBarMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.Show();
    desktop_->ProcessPending();
  }
  void Run() { desktop_->ProcessPending(); }
  ScopedDesktop desktop_;
  Host host_;
};

TEST_F(ScrollBarMouseTest, DraggedThumbTracksAndTheTracksEndIsTheMaximum) {
  VerticalScrollBar& b = *host_.bar;
  desktop_->QueueMouseDown(b, {8, 17 + 4});  // the thumb, just below the top arrow
  desktop_->QueueMouseMove(b, {8, 150});
  Run();
  ASSERT_EQ(host_.Count(SB_THUMBTRACK), 1) << "the thumb follows before the drop";
  const int halfway = host_.positions.back();
  EXPECT_GT(halfway, 10);
  EXPECT_LT(halfway, 30);
  EXPECT_EQ(b.ThumbPosition(), 1) << "tracking leaves the position to the parent";
  desktop_->QueueMouseMove(b, {8, 400});
  desktop_->QueueMouseUp(b, {8, 400});
  Run();
  ASSERT_GE(host_.actions.size(), 3u);
  EXPECT_EQ(host_.actions[host_.actions.size() - 2], SB_THUMBPOSITION);
  EXPECT_EQ(host_.positions[host_.positions.size() - 2], 40) << "a drop past the end: the last";
  EXPECT_EQ(host_.actions.back(), SB_ENDSCROLL);
  EXPECT_EQ(b.ThumbPosition(), 40);
  EXPECT_EQ(desktop_->Capture(), nullptr);
}

TEST_F(ScrollBarMouseTest, HeldArrowRepeatsAndASecondQuickClickCounts) {
  VerticalScrollBar& b = *host_.bar;
  const Point down{8, 300 - 8};
  desktop_->QueueMouseDown(b, down);
  Run();
  EXPECT_EQ(b.ThumbPosition(), 2);
  desktop_->AdvanceClock(300);
  EXPECT_EQ(b.ThumbPosition(), 2) << "no repeat before the delay";
  desktop_->AdvanceClock(100 + 4 * 50);
  EXPECT_EQ(b.ThumbPosition(), 7) << "one step at the delay, then one per period";
  desktop_->QueueMouseUp(b, down);
  Run();
  desktop_->AdvanceClock(1000);
  EXPECT_EQ(b.ThumbPosition(), 7) << "released: no more steps";
  EXPECT_EQ(host_.actions.back(), SB_ENDSCROLL);

  // Click, then at once a double click (as the window system reports the second click).
  desktop_->QueueDoubleClick(b, down);
  Run();
  EXPECT_EQ(b.ThumbPosition(), 9);
}

}  // namespace
}  // namespace gui
