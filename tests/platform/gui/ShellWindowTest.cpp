/*
 * Checks how a ShellWindow lists, arranges, sizes and closes its child windows. Both tests declare
 * the desktop, the frame and the children in that order, so they are destroyed in reverse,
 * children first.
 */
#include <gtest/gtest.h>

#include "platform/gui/Desktop.h"
#include "platform/gui/ShellWindow.h"

namespace gui {
namespace {

class Child : public ChildAppWindow {
 public:
  Child(ShellWindow& f, std::string caption, bool allow = true) : ChildAppWindow(f), allow_(allow) {
    SetCaption(std::move(caption));
  }
  bool QueryClose() override { return allow_; }
  bool allow_;
};

TEST(MdiTest, ChildrenAreListedTiledCascadedAndClosedThroughQueryClose) {
  ScopedDesktop d;
  ShellWindow frame;
  frame.Show();
  Child a(frame, "Report A"), b(frame, "Report B", false);
  a.Show();  // returns at once
  b.Show();
  EXPECT_EQ(frame.WindowListItems(), (std::vector<std::string>{"1 Report A", "2 Report B"}));
  EXPECT_EQ(frame.ActiveChild(), &b);

  frame.Tile();
  const Dimension area = frame.CanvasArea();
  // Two children split the canvas into side by side halves of full height, A on the left although
  // B is active.
  EXPECT_EQ(a.WindowRect(), (Rect{0, 0, area.width / 2, area.height}));
  EXPECT_EQ(b.WindowRect().left, area.width / 2);
  frame.Cascade();
  EXPECT_EQ(b.WindowRect().left - a.WindowRect().left, b.WindowRect().top - a.WindowRect().top);
  EXPECT_GT(b.WindowRect().left, a.WindowRect().left);

  // Closing is not all or nothing: A is already gone when B refuses, and B then moves up to number
  // 1 in the list.
  EXPECT_FALSE(frame.CloseAll()) << "B refuses";
  EXPECT_TRUE(a.IsDestroyed());
  EXPECT_FALSE(b.IsDestroyed());
  EXPECT_EQ(frame.WindowListItems(), (std::vector<std::string>{"1 Report B"}));
}

TEST(MdiTest, MaximisedChildFillsTheFrameAndFollowsItsSize) {
  ScopedDesktop d;
  ShellWindow frame;
  frame.Show();
  Child a(frame, "A");
  a.Show(1);
  EXPECT_TRUE(a.IsZoomed());
  EXPECT_EQ(a.CanvasArea(), frame.CanvasArea());
  frame.SetSize({900, 700});
  EXPECT_EQ(a.CanvasArea(), frame.CanvasArea());
  a.Show(0);
  EXPECT_FALSE(a.IsZoomed());
  // No call here sets 400 by 300; resizing the frame while the child was zoomed must leave its
  // restored size alone.
  EXPECT_EQ(a.Size(), (Dimension{400, 300}));
}

}  // namespace
}  // namespace gui
