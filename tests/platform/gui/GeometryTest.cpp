/*
 * Pins down the arithmetic of boxes, dialog units and resource lookup with fixed numbers, without
 * needing a desktop. The box tests cover positive, negative and zero extents, because the sign
 * decides on which side of the origin the box lies.
 */
#include <gtest/gtest.h>

#include "platform/gui/Geometry.h"
#include "platform/gui/Resources.h"

namespace gui {
namespace {

// The abs edges are inclusive, while winRight and winBottom lie one past the last covered point:
// origin 10 with width 5 covers 10 to 14, so absRight is 14 and winRight 15.
struct EdgeCase {
  BoundingBox box;
  int absLeft, absRight, absBottom, absTop;
  int winLeft, winTop, winRight, winBottom;
  Point end;
};

TEST(BoundingBoxTest, EdgesForEverySignOfTheExtent) {
  // A negative extent still covers its origin: 10 with width -5 spans 6 to 10, as 10 - 5 + 1 = 6.
  // A zero extent is empty, shown by a left edge of 11 beyond the right edge of 10.
  const EdgeCase kCases[] = {
      {{10, 20, 5, 3}, 10, 14, 20, 22, 10, 20, 15, 23, {14, 22}},
      {{10, 20, -5, -3}, 6, 10, 18, 20, 6, 18, 11, 21, {6, 18}},
      {{10, 20, 0, 0}, 11, 10, 21, 20, 11, 20, 11, 20, {10, 20}},
  };
  for (const EdgeCase& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.box.Width() << "x" << c.box.Height());
    EXPECT_EQ(c.box.AbsLeft(), c.absLeft);
    EXPECT_EQ(c.box.AbsRight(), c.absRight);
    EXPECT_EQ(c.box.AbsBottom(), c.absBottom);
    EXPECT_EQ(c.box.AbsTop(), c.absTop);
    EXPECT_EQ(c.box.WinLeft(), c.winLeft);
    EXPECT_EQ(c.box.WinTop(), c.winTop);
    EXPECT_EQ(c.box.WinRight(), c.winRight);
    EXPECT_EQ(c.box.WinBottom(), c.winBottom);
    EXPECT_EQ(c.box.EndPoint(), c.end);
  }
}

TEST(BoundingBoxTest, NormalizeJoinAndEndPointAssignment) {
  BoundingBox b(10, 20, -5, -3);
  b.Normalize();
  EXPECT_EQ(b, BoundingBox(6, 18, 5, 3));

  BoundingBox p(4, 4, 2, 2);
  p.SetEndPoint({4, 4});  // the origin itself: a box covering exactly that point
  EXPECT_EQ(p.Width(), -1);
  EXPECT_EQ(p.Height(), -1);
  EXPECT_TRUE(p.AbsPointInside({4, 4}));
  EXPECT_FALSE(p.AbsPointInside({5, 4}));

  BoundingBox j(0, 0, 2, 2);
  j.Join(BoundingBox(5, 5, -2, -2));  // covers 4..5
  // The union runs from 0 to 5 inclusive, hence an extent of 6.
  EXPECT_EQ(j, BoundingBox(0, 0, 6, 6));
}

TEST(BoundingBoxTest, PointInsideIncludesAllFourEdges) {
  const BoundingBox b(10, 20, 5, 3);
  for (Point in : {Point{10, 20}, Point{14, 22}, Point{10, 22}, Point{14, 20}})
    EXPECT_TRUE(b.AbsPointInside(in)) << in.x << "," << in.y;
  for (Point out : {Point{9, 20}, Point{15, 22}, Point{10, 19}, Point{14, 23}})
    EXPECT_FALSE(b.AbsPointInside(out)) << out.x << "," << out.y;
}

TEST(DialogUnitsTest, EightPointFontAt96PpiIsSixByThirteen) {
  const DialogBaseUnits u = DialogBaseUnits::ForFont(8, 96);
  EXPECT_EQ(u.x, 6);
  EXPECT_EQ(u.y, 13);
  // The error dialog's template: 208 x 82 units.
  const Rect px = u.ToPixels(Rect::FromXYWH(48, 35, 208, 82));
  // Horizontal units are quarters of the base and vertical ones eighths: 208 * 6 / 4 = 312, and 82
  // * 13 / 8 = 133.25, which gives 133.
  EXPECT_EQ(px.Width(), 312);
  EXPECT_EQ(px.Height(), 133);
  EXPECT_EQ(DialogBaseUnits::ForFont(8, 192).y, 26);
}

TEST(ResourcesTest, NamesAreCaseBlindAndMissingOnesAnswerNull) {
  ResourceModule m("test", 7);
  DialogTemplate t;
  t.name = "kwGoPageDialog";
  m.AddDialog(t);
  m.AddString(4099, "Page: ");
  EXPECT_NE(m.Dialog("KWGOPAGEDIALOG"), nullptr);
  EXPECT_NE(m.Dialog("kwgopagedialog"), nullptr);
  EXPECT_EQ(m.Dialog("KWNOSUCHDIALOG"), nullptr);
  EXPECT_EQ(*m.String(4099), "Page: ");
  EXPECT_EQ(m.String(1), nullptr);
  // The module above does hold string 4099, yet with 0 as the last argument the default text is
  // returned.
  EXPECT_EQ(LoadResString("default", 4099, 0), "default");
}

}  // namespace
}  // namespace gui
