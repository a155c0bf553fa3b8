/*
 * Checks the edge arithmetic of bounding boxes, whose width and height may be negative or zero,
 * and the measuring of text in the dialog font. The box tests need no fixture; the font test runs
 * on the started library and its headless desktop.
 */
#include <gtest/gtest.h>

#include "CoreTestEnv.h"
#include "core/Pixels.h"
#include "platform/gui/Geometry.h"

namespace kwtest {
namespace {

using gui::BoundingBox;
using gui::Point;

TEST(BoundingBoxEdges, FollowTheCoveredColumnsAndRows) {
  struct Case {
    BoundingBox box;
    int absLeft, absRight, absBottom, absTop;
    int winLeft, winTop, winRight, winBottom;
    Point end;
  };
  // Abs edges are the covered cells and Win right and bottom lie one past them. Width -5 from x 10
  // covers columns 6 to 10, so WinRight is 11. Width 0 covers nothing, so AbsLeft 11 exceeds
  // AbsRight 10.
  const Case cases[] = {
      {{10, 20, 5, 3}, 10, 14, 20, 22, 10, 20, 15, 23, {14, 22}},
      {{10, 20, -5, -3}, 6, 10, 18, 20, 6, 18, 11, 21, {6, 18}},
      {{10, 20, 0, 0}, 11, 10, 21, 20, 11, 20, 11, 20, {10, 20}},
  };
  for (const Case& c : cases) {
    const BoundingBox& b = c.box;
    EXPECT_EQ(b.AbsLeft(), c.absLeft);
    EXPECT_EQ(b.AbsRight(), c.absRight);
    EXPECT_EQ(b.AbsBottom(), c.absBottom);
    EXPECT_EQ(b.AbsTop(), c.absTop);
    EXPECT_EQ(b.WinLeft(), c.winLeft);
    EXPECT_EQ(b.WinTop(), c.winTop);
    EXPECT_EQ(b.WinRight(), c.winRight);
    EXPECT_EQ(b.WinBottom(), c.winBottom);
    EXPECT_EQ(b.EndPoint(), c.end);
  }
}

TEST(BoundingBoxEdges, NormalizeJoinAndEndPoint) {
  BoundingBox b(10, 20, -5, -3);
  b.Normalize();
  EXPECT_EQ(b, BoundingBox(6, 18, 5, 3));

  BoundingBox j(0, 0, 10, 10);
  j.Join(BoundingBox(20, 5, -5, 10));
  // The joined box covers columns 16 to 20 and rows 5 to 14, so the union runs from 0 to 20 and 0
  // to 14.
  EXPECT_EQ(j, BoundingBox(0, 0, 21, 15));

  BoundingBox p(7, 8, 3, 3);
  p.SetEndPoint({7, 8});
  // An end point equal to the origin still covers one cell, written as -1 because 0 would be
  // empty.
  EXPECT_EQ(p.Width(), -1);
  EXPECT_EQ(p.Height(), -1);
  EXPECT_TRUE(p.AbsPointInside({7, 8}));

  BoundingBox in(0, 0, 4, 4);
  for (Point q : {Point{0, 0}, Point{3, 0}, Point{0, 3}, Point{3, 3}})
    EXPECT_TRUE(in.AbsPointInside(q));
  for (Point q : {Point{-1, 0}, Point{4, 0}, Point{0, -1}, Point{0, 4}})
    EXPECT_FALSE(in.AbsPointInside(q));
}

class DialogFontTest : public CoreEnv {};

TEST_F(DialogFontTest, MeasuresTextInTheDialogFont) {
  EXPECT_EQ(kw::CalcTextWidth(""), 0);
  int one = kw::CalcTextWidth("W");
  EXPECT_GT(one, 0);
  EXPECT_GT(kw::CalcTextWidth("WWWW"), 3 * one);
  EXPECT_EQ(kw::GetKWFont(false), kw::GetKWFont(false));
  EXPECT_FALSE(kw::GetKWFont(true) == kw::GetKWFont(false));
  EXPECT_EQ(kw::ScreenHPixelsPerInch(), kw::CalcHPixelsPerInch());
}

}  // namespace
}  // namespace kwtest
