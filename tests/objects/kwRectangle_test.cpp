/*
 * Tests the box objects: how a rectangle is read from its record in several layouts, how its edges
 * are derived and assigned, what rectangles, ellipses and lines draw, and when an object prints at
 * all. Reading tests feed hand-made records through a scratch report file. Drawing tests print
 * into an image context and probe single pixels just inside and just outside the expected shape,
 * and one records into a metafile to count shapes. The print-when tests replace the expression
 * compiler and the desktop, so errors end in a list instead of a waiting dialog.
 */
#include "objects/kwRectangle.h"

#include <gtest/gtest.h>

#include "ObjectsTestSupport.h"
#include "core/ErrorReporting.h"
#include "objects/CreateKwDrawObject.h"
#include "objects/kwEllipse.h"
#include "objects/kwLine.h"
#include "platform/gdi/ImageDC.h"
#include "platform/gdi/MetafileDC.h"
#include "platform/gui/Desktop.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Error.h"

namespace {

using objtest::Record;
using objtest::ScratchReport;

// The 39 fields of a full rectangle record with the box and optional changes.
std::vector<std::string> FullFields(const std::vector<std::string>& box) {
  // The box must hold exactly four strings, left, top, width and height, to which 35 more are
  // added. Fewer or more would shift each later field.
  std::vector<std::string> f = box;
  // Within a border the order is thickness, style, red, green, blue. The values differ between
  // neighbours so that a field read from the wrong place shows up.
  const std::vector<std::string> rest = {"2",  "1",     "10", "20", "30",  // left
                                         "3",  "2",     "11", "21", "31",  // top
                                         "4",  "3",     "12", "22", "32",  // right
                                         "5",  "4",     "13", "23", "33",  // bottom
                                         "7",  "Y = 1",  // raster operation, print-when
                                         "40", "50",    "60", "-1", "4",
                                         "5",  // shadow colour, style, offsets
                                         "2",  "70",    "80", "90",  // background style and colour
                                         "Y",  "30",    "40"};       // rounded, corner sizes
  f.insert(f.end(), rest.begin(), rest.end());
  return f;
}

TEST(kwRectangleRead, FullRecordFillsEveryField) {
  ScratchReport r(Record(2, FullFields({"10", "20", "30", "40"})));
  kw::kwRectangle o;
  ASSERT_TRUE(o.ImportCfg(r.Args(), 0));
  EXPECT_EQ(o.BoundingBox(), gui::BoundingBox(10, 20, 30, 40));
  EXPECT_EQ(o.LEFTTHICKNESS, 2);
  EXPECT_EQ(o.LEFTSTYLE, 1);
  EXPECT_EQ(o.LEFTCOLOR->green, 20);
  EXPECT_EQ(o.TOPTHICKNESS, 3);
  EXPECT_EQ(o.TOPCOLOR->blue, 31);
  EXPECT_EQ(o.RIGHTSTYLE, 3);
  EXPECT_EQ(o.BOTTOMTHICKNESS, 5);
  EXPECT_EQ(o.BOTTOMSTYLE, 4);
  EXPECT_EQ(o.BOTTOMCOLOR->red, 13);
  EXPECT_EQ(o.RASTEROPERATION, 7);
  EXPECT_EQ(o.PRINTWHENEXP, "Y = 1");
  EXPECT_EQ(o.SHADOWBACKCOLOR->red, 40);
  EXPECT_EQ(o.SHADOWBACKSTYLE, -1);
  EXPECT_EQ(o.SHADOWX, 4);
  EXPECT_EQ(o.SHADOWY, 5);
  EXPECT_EQ(o.BACKSTYLE, 2);
  EXPECT_EQ(o.BACKCOLOR->blue, 90);
  EXPECT_TRUE(o.ROUNDED);
  EXPECT_EQ(o.ELLIPSEWIDTH, 30);
  EXPECT_EQ(o.ELLIPSEHEIGHT, 40);
  // Each border owns its colour.
  o.TOPCOLOR->red = 99;
  // In this layout the change to the top colour must not reach the left one. The version 0 layout
  // behaves the other way round.
  EXPECT_EQ(o.LEFTCOLOR->red, 10);
  // Nothing is left over, so the record was consumed to its end.
  EXPECT_EQ(r.file().Remaining(), 0u);
}

TEST(kwRectangleRead, BoxIsScaledAroundTheBandOffset) {
  struct Case {
    std::vector<std::string> box;
    double h, v;
    int off;
    gui::BoundingBox expected;
  };
  // Sizes and the left edge are simply multiplied, but the top is scaled as its distance from the
  // offset: 36 + (46 - 36) * 2 = 56. The empty box shows the same rule with 18 + (0 - 18) * 2 =
  // -18. Results are rounded, so 7.5 becomes 8 and -7.5 becomes -8.
  const Case kCases[] = {
      {{"0", "46", "10", "10"}, 1, 2, 36, {0, 56, 10, 20}},
      {{"5", "0", "-5", "3"}, 1.5, 1.5, 0, {8, 0, -8, 5}},  // halves away from zero
      {{"", "", "", ""}, 2, 2, 18, {0, -18, 0, 0}},         // empty fields read as 0
      {{"10", "20", "30", "40"}, 0.5, 0.5, 10, {5, 15, 15, 20}},
      // A damaged file's absurd sizes are kept within bounds far beyond any page.
      {{"1000000000000", "-1000000000000", "99999999999", "5"},
       1,
       1,
       0,
       {1 << 24, -(1 << 24), 1 << 24, 5}},
  };
  for (const Case& c : kCases) {
    ScratchReport r(Record(2, FullFields(c.box)));
    kw::kwRectangle o;
    o.ImportCfg(r.Args(c.h, c.v, c.off), 0);
    EXPECT_EQ(o.BoundingBox(), c.expected) << c.box[0] << "," << c.box[1];
  }
}

TEST(kwRectangleRead, VersionZeroSharesOneBorderColour) {
  // Version 0 spreads the object over two records. The first has the box, one thickness for the
  // four borders, the raster operation and the print-when text; the second has the border style
  // and colour, then the background.
  ScratchReport r(Record(0, {"1", "2", "3", "4", "2", "9", "X > 1"}) +
                  Record(0, {"65535", "10", "20", "30", "-1", "1", "2", "3"}));
  kw::kwRectangle o;
  ASSERT_TRUE(o.ImportCfg(r.Args(), 0));
  EXPECT_EQ(o.LEFTTHICKNESS, 2);
  EXPECT_EQ(o.BOTTOMTHICKNESS, 2);
  EXPECT_EQ(o.RASTEROPERATION, 9);
  EXPECT_EQ(o.PRINTWHENEXP, "X > 1");
  // The style is stored as 65535, which is -1 when taken as a signed 16 bit number.
  EXPECT_EQ(o.TOPSTYLE, -1);
  EXPECT_EQ(o.BOTTOMSTYLE, -1);  // sign-extended
  EXPECT_EQ(o.BACKSTYLE, -1);
  EXPECT_EQ(o.BACKCOLOR->green, 2);
  // This layout has no shadow fields, so the shadow is switched off.
  EXPECT_EQ(o.SHADOWBACKSTYLE, kw::kBrushHollow);
  EXPECT_FALSE(o.ROUNDED);
  o.TOPCOLOR->red = 77;
  // The borders point to one colour object here, so a change through one is seen through the
  // others.
  EXPECT_EQ(o.LEFTCOLOR->red, 77);
  EXPECT_EQ(o.BOTTOMCOLOR->red, 77);
  EXPECT_EQ(r.file().Remaining(), 0u);
}

TEST(kwRectangleRead, NegativeVersionReadsTheShortLayoutOnly) {
  const std::string next = Record(2, {"next"});
  // The first of the two version 0 records alone, followed by a foreign one. A reader that went on
  // to the second part would swallow "next", which the remaining size would show.
  ScratchReport r(Record(-1, {"1", "2", "3", "4", "3", "13", ""}) + next);
  kw::kwRectangle o;
  ASSERT_TRUE(o.ImportCfg(r.Args(), 0));
  EXPECT_EQ(o.RIGHTTHICKNESS, 3);
  EXPECT_EQ(r.file().Remaining(), next.size());
}

TEST(kwRectangleRead, ShortRecordLeavesZerosAndDamagedFramingRaises) {
  {
    // Five fields instead of 39: a record that is well framed but short is accepted, and what it
    // lacks reads as 0.
    ScratchReport r(Record(2, {"1", "2", "3", "4", "5"}));
    kw::kwRectangle o;
    ASSERT_TRUE(o.ImportCfg(r.Args(), 0));
    EXPECT_EQ(o.LEFTTHICKNESS, 5);
    EXPECT_EQ(o.TOPTHICKNESS, 0);
    EXPECT_EQ(o.RASTEROPERATION, 0);
    EXPECT_EQ(o.ELLIPSEWIDTH, 0);
  }
  // Here the framing itself is broken, so there is no telling where a next record would start.
  // Such input must raise an error instead of returning false.
  const std::string kDamaged[] = {
      " 2  100abc",  // length beyond the file
      " 2-0001abc",  // negative length
      " 2",          // no length at all
      "",            // nothing
  };
  for (const std::string& bytes : kDamaged) {
    ScratchReport r(bytes);
    kw::kwRectangle o;
    bool raised = false;
    // The second function is called with the error the first one raised.
    rt::Sequence([&] { o.ImportCfg(r.Args(), 0); }, [&](const rt::Value&) { raised = true; });
    EXPECT_TRUE(raised) << bytes;
  }
}

TEST(kwRectangleGeometry, DerivedEdges) {
  struct Case {
    gui::BoundingBox box;
    int absLeft, absRight, absBottom, absTop, winLeft, winRight, winTop, winBottom;
    gui::Point end;
  };
  // The Abs edges are inclusive, so x 10 and width 5 give 10 to 14, and AbsTop is the larger y.
  // The Win edges have an exclusive right and bottom, here 15 and 24. A negative size runs
  // backwards from the origin: width -5 covers 6 to 10. With size 0 AbsLeft is 11 and AbsRight 10,
  // a range that holds nothing.
  const Case kCases[] = {
      {{10, 20, 5, 4}, 10, 14, 20, 23, 10, 15, 20, 24, {14, 23}},
      {{10, 20, -5, -4}, 6, 10, 17, 20, 6, 11, 17, 21, {6, 17}},
      {{10, 20, 0, 0}, 11, 10, 21, 20, 11, 11, 20, 20, {10, 20}},
  };
  for (const Case& c : kCases) {
    kw::kwRectangle o(c.box.Origin(), c.box.Size());
    EXPECT_EQ(o.AbsLeft(), c.absLeft);
    EXPECT_EQ(o.AbsRight(), c.absRight);
    EXPECT_EQ(o.AbsBottom(), c.absBottom);
    EXPECT_EQ(o.AbsTop(), c.absTop);
    EXPECT_EQ(o.WinLeft(), c.winLeft);
    EXPECT_EQ(o.WinRight(), c.winRight);
    EXPECT_EQ(o.WinTop(), c.winTop);
    EXPECT_EQ(o.WinBottom(), c.winBottom);
    EXPECT_EQ(o.EndPoint(), c.end);
  }
}

TEST(kwRectangleGeometry, AssignmentsKeepTheFarEdge) {
  kw::kwRectangle neg(gui::Point{10, 20}, gui::Dimension{-5, -4});
  // The new width is 5 - 3 = 2, so the sign turns positive. The next call works likewise: the far
  // edge 20 - 4 = 16 stays and the height becomes 16 - 30 = -14.
  neg.SetAbsRight(3);  // origin moves, the far edge x + w = 5 stays
  EXPECT_EQ(neg.BoundingBox(), gui::BoundingBox(3, 20, 2, -4));
  neg.SetAbsTop(30);
  EXPECT_EQ(neg.BoundingBox(), gui::BoundingBox(3, 30, 2, -14));
  kw::kwRectangle pos(gui::Point{10, 20}, gui::Dimension{5, 4});
  // With a positive size the origin stays and the inclusive edge sets the size: 19 - 10 + 1 = 10.
  pos.SetAbsRight(19);
  pos.SetAbsTop(29);
  EXPECT_EQ(pos.BoundingBox(), gui::BoundingBox(10, 20, 10, 10));
  kw::kwRectangle w(gui::Point{10, 20}, gui::Dimension{-5, 4});
  // The origin has to move to keep that edge: 5 + 8 = 13.
  w.SetAbsWidth(-8);  // the smaller edge 5 stays
  EXPECT_EQ(w.BoundingBox(), gui::BoundingBox(13, 20, -8, 4));
  EXPECT_EQ(w.AbsLeft(), 6);
  kw::kwRectangle e(gui::Point{10, 20}, gui::Dimension{1, 1});
  // The end point belongs to the box, so the size includes both ends: 5 - 10 - 1 = -6 across and
  // 25 - 20 + 1 = 6 down.
  e.SetEndPoint({5, 25});
  EXPECT_EQ(e.BoundingBox(), gui::BoundingBox(10, 20, -6, 6));
  // Turns negative sizes into positive ones over the same pixels: the left edge becomes 10 - 6 + 1
  // = 5. Callers that need the signs must read them before this.
  e.PrintInit();
  EXPECT_EQ(e.BoundingBox(), gui::BoundingBox(5, 20, 6, 6));
  // A box of no width or height stays where it is, however often it is normalised.
  const gui::BoundingBox kFlat[] = {
      {10, 20, 0, 5}, {10, 20, 5, 0}, {10, 20, 0, 0}, {10, 20, 0, -5}, {10, 20, -5, 0}};
  // Negative sizes are still turned round, so height -5 gives top 20 - 5 + 1 = 16, while a size of
  // 0 must not move the origin.
  const gui::BoundingBox kFlatAfter[] = {
      {10, 20, 0, 5}, {10, 20, 5, 0}, {10, 20, 0, 0}, {10, 16, 0, 5}, {6, 20, 5, 0}};
  for (size_t i = 0; i < std::size(kFlat); ++i) {
    kw::kwRectangle flat(kFlat[i].Origin(), kFlat[i].Size());
    // Repeating the call catches a normalisation that shifts the box a little each time.
    for (int n = 0; n < 3; ++n) flat.PrintInit();
    EXPECT_EQ(flat.BoundingBox(), kFlatAfter[i]) << i;
  }
}

// --- Drawing ---

constexpr gdi::COLORREF kWhite = gdi::RGB(255, 255, 255);
constexpr gdi::COLORREF kBlack = 0;
constexpr gdi::COLORREF kRed = gdi::RGB(255, 0, 0);
constexpr gdi::COLORREF kBlue = gdi::RGB(0, 0, 255);

struct Probe {
  int x, y;
  gdi::COLORREF color;
};

class DrawTest : public ::testing::Test {
 protected:
  void Expect(const std::vector<Probe>& probes, const char* what) {
    for (const Probe& p : probes)
      EXPECT_EQ(img->GetPixel(p.x, p.y), p.color) << what << " at " << p.x << "," << p.y;
  }
  // Has to come before device, which takes pointers to it when it is constructed.
  std::unique_ptr<gdi::ImageDC> img = gdi::ImageDC::Create(200, 200);
  kw::FixedDrawDevice device{img.get(), img.get(), nullptr};
  std::unique_ptr<kw::GDIObjectCache> cache = kw::CreateGDICash();
};

TEST_F(DrawTest, RectangleBordersFillAndShadow) {
  // l, t, r and b are the border thicknesses. In back and shadow -1 means filled and -2 means not
  // drawn.
  struct Case {
    const char* what;
    int l, t, r, b;
    int back;
    gdi::COLORREF backColor;
    int shadow;
    std::vector<Probe> probes;
  };
  // For the box at 10, 10 of 50 x 30 the right border lies at column 60 and the bottom one at row
  // 40, one past the last filled pixel at 59, 39. The top border alone starts at column 11. The
  // visible shadow reaches one pixel further than the frame, to column 61 and row 41, using the
  // offsets the object has by default.
  const Case kCases[] = {
      {"frame",
       1,
       1,
       1,
       1,
       -2,
       kWhite,
       -2,
       {{10, 20, kBlack},
        {60, 20, kBlack},
        {30, 10, kBlack},
        {30, 40, kBlack},
        {30, 20, kWhite},
        {61, 20, kWhite},
        {30, 41, kWhite},
        {9, 20, kWhite}}},
      {"top only",
       0,
       1,
       0,
       0,
       -2,
       kWhite,
       -2,
       {{30, 10, kBlack},
        {11, 10, kBlack},
        {10, 10, kWhite},
        {10, 20, kWhite},
        {60, 20, kWhite},
        {30, 40, kWhite}}},
      {"nothing visible",
       0,
       0,
       0,
       0,
       -2,
       kWhite,
       -2,
       {{10, 10, kWhite}, {30, 20, kWhite}, {60, 40, kWhite}}},
      {"solid fill fills the box exactly",
       0,
       0,
       0,
       0,
       -1,
       kRed,
       -2,
       {{10, 10, kRed}, {59, 39, kRed}, {60, 20, kWhite}, {30, 40, kWhite}, {9, 10, kWhite}}},
      {"shadow",
       1,
       1,
       1,
       1,
       -1,
       kWhite,
       -1,
       {{61, 20, kBlue},
        {30, 41, kBlue},
        {61, 41, kBlue},
        {62, 20, kWhite},
        {30, 42, kWhite},
        {11, 41, kWhite},
        {30, 20, kWhite}}},
  };
  for (const Case& c : kCases) {
    // Cases share one image, so it has to be white again before its pixels are probed.
    img->Clear(kWhite);
    kw::kwRectangle o(gui::Point{10, 10}, gui::Dimension{50, 30});
    o.LEFTTHICKNESS = c.l;
    o.TOPTHICKNESS = c.t;
    o.RIGHTTHICKNESS = c.r;
    o.BOTTOMTHICKNESS = c.b;
    o.BACKSTYLE = c.back;
    o.BACKCOLOR = kw::MakeColor(gdi::GetRValue(c.backColor), gdi::GetGValue(c.backColor),
                                gdi::GetBValue(c.backColor));
    o.SHADOWBACKSTYLE = static_cast<int16_t>(c.shadow);
    o.SHADOWBACKCOLOR = kw::MakeColor(0, 0, 255);
    o.PrintInit();
    // Bottom row of the box, 10 + 30 - 1. It does not depend on whether anything visible was
    // drawn.
    EXPECT_EQ(o.Print(device, 0, 0, true, 1000, false, cache.get(), {}), 39) << c.what;
    Expect(c.probes, c.what);
    EXPECT_EQ(img->GetROP2(), gdi::R2_COPYPEN);
  }
}

// A box with no border, fill or shadow records no shape, yet leaves the context as a drawn box
// does: the cached pen, the hollow fill brush, copy mode, the position at its top right corner.
// When the context holds another brush than the cache tells (the fill would show), it is drawn.
TEST_F(DrawTest, InvisibleBoxRecordsNoShapeAndLeavesTheContextAsDrawn) {
  gdi::MetafileDC page;
  kw::FixedDrawDevice recorder{&page, &page, nullptr};
  kw::kwRectangle framed(gui::Point{0, 0}, gui::Dimension{20, 20});
  framed.PrintInit();
  // Printing a framed box first fills the cache, so that the pen compared below exists.
  framed.Print(recorder, 0, 0, true, 1000, false, cache.get(), {});
  const gdi::HPEN pen = cache->pen;
  ASSERT_TRUE(pen);
  kw::kwRectangle bare(gui::Point{10, 10}, gui::Dimension{50, 30});
  bare.LEFTTHICKNESS = bare.TOPTHICKNESS = bare.RIGHTTHICKNESS = bare.BOTTOMTHICKNESS = 0;
  // An unusual raster operation, so that finding copy mode afterwards proves it was put back and
  // not simply left alone.
  bare.RASTEROPERATION = gdi::R2_NOT;
  bare.PrintInit();
  for (int i = 0; i < 2; ++i) {
    // The pen and mode are disturbed before both prints. Otherwise the state left by the framed
    // box, or by the first pass, would satisfy the checks even if Print did nothing.
    page.SelectObject(gdi::GetStockObject(gdi::BLACK_PEN));
    page.SetROP2(gdi::R2_XORPEN);
    EXPECT_EQ(bare.Print(recorder, 5, 7, true, 1000, false, cache.get(), {}), 39);
    EXPECT_EQ(page.GetCurrentObject(gdi::OBJ_PEN), pen);
    gdi::LOGBRUSH lb;
    ASSERT_TRUE(gdi::GetObject(page.GetCurrentObject(gdi::OBJ_BRUSH), &lb));
    EXPECT_EQ(lb.lbStyle, gdi::BS_NULL);
    EXPECT_EQ(page.GetROP2(), gdi::R2_COPYPEN);
    // The right edge with the band offset added: 5 + 10 + 50 = 65. The y value is 7 + 10 = 17.
    EXPECT_EQ(page.GetCurrentPosition().x, 5 + 10 + 50);
    EXPECT_EQ(page.GetCurrentPosition().y, 7 + 10);
  }
  // Ends the recording; the records can be counted in the metafile it hands over.
  const auto mf = page.Close();
  ASSERT_TRUE(mf);
  int shapes = 0;
  for (size_t i = 0; i < mf->recordCount(); ++i)
    if (mf->record(i).type() == gdi::EMR_RECTANGLE) ++shapes;
  EXPECT_EQ(shapes, 1);  // the framed box only

  img->Clear(kWhite);
  // Puts a brush into the context behind the cache's back, so the shortcut for invisible boxes
  // must not be taken and the inside turns red.
  const gdi::HBRUSH red = gdi::CreateSolidBrush(kRed);
  img->SelectObject(red);
  bare.Print(device, 0, 0, true, 1000, false, cache.get(), {});
  Expect({{30, 20, kRed}}, "fill with the context's own brush");
  // The red brush must be out of the context before it is deleted, since GDI objects may not be
  // deleted while selected.
  img->SelectObject(gdi::GetStockObject(gdi::WHITE_BRUSH));
  gdi::DeleteObject(red);
}

TEST_F(DrawTest, RoundedRectangleWithoutLeftBorderKeepsItsFillAndRoundCorners) {
  const gdi::COLORREF kYellow = gdi::RGB(250, 200, 0);
  struct Case {
    int thickness;
    gdi::COLORREF edge;
  };
  // Changing the left thickness alone is enough to lose the outline, as the other borders keep
  // their defaults. Without it the fill reaches the top edge, so the probe there turns yellow
  // instead of black.
  const Case kCases[] = {{0, kYellow}, {1, kBlack}};
  for (const Case& c : kCases) {
    img->Clear(kWhite);
    kw::kwRectangle o(gui::Point{10, 10}, gui::Dimension{80, 40});
    o.ROUNDED = true;
    o.LEFTTHICKNESS = c.thickness;
    o.BACKSTYLE = -1;
    o.BACKCOLOR = kw::MakeColor(250, 200, 0);
    o.PrintInit();
    o.Print(device, 0, 0, true, 1000, false, cache.get(), {});
    Expect({{50, 30, kYellow}, {10, 10, kWhite}, {90, 50, kWhite}, {50, 10, c.edge}},
           c.thickness ? "rounded, framed" : "rounded, no frame");
  }
}

TEST_F(DrawTest, RectangleAtABandOffsetAndWithoutACache) {
  kw::kwRectangle o(gui::Point{10, 10}, gui::Dimension{50, 30});
  o.PrintInit();
  // Counted after the object is set up, so that only what Print creates is measured.
  const size_t live = gdi::LiveObjectCount();
  // The band offset moves the drawing to 15, 110 but not the answer, which stays 39 in the
  // object's own coordinates.
  EXPECT_EQ(o.Print(device, 5, 100, true, 1000, false, nullptr, {}), 39);
  Expect({{15, 120, kBlack}, {65, 120, kBlack}, {10, 20, kWhite}}, "offset");
  EXPECT_EQ(gdi::LiveObjectCount(), live);  // what it made without a cache is gone again
}

TEST_F(DrawTest, ReprintAndMeasureDrawNothing) {
  struct Case {
    bool print, reprint;
    int result;
  };
  // A reprint answers 0 whether or not drawing is asked for; measuring answers the bottom row 10 +
  // 30 - 1 = 39. The five kinds of object must agree on this.
  const Case kCases[] = {{true, true, 0}, {false, true, 0}, {false, false, 39}};
  for (const Case& c : kCases) {
    img->Clear(kWhite);
    std::vector<kw::DrawObjectRef> objects = {kw::CreateKwDrawObject(1, {10, 10}, {50, 30}),
                                              kw::CreateKwDrawObject(3, {10, 10}, {50, 30}),
                                              kw::CreateKwDrawObject(5, {10, 10}, {50, 30}),
                                              kw::CreateKwDrawObject(6, {10, 10}, {50, 30}),
                                              kw::CreateKwDrawObject(7, {10, 10}, {50, 30})};
    for (auto& o : objects) {
      EXPECT_EQ(o->Print(device, 0, 0, c.print, 1000, c.reprint, cache.get(), {}), c.result)
          << o->ObjType();
    }
    Expect({{10, 10, kWhite}, {10, 20, kWhite}, {30, 10, kWhite}}, "untouched");
  }
}

TEST_F(DrawTest, Ellipse) {
  struct Case {
    const char* what;
    int back;
    int thickness;
    std::vector<Probe> probes;
  };
  // Thickness 0 still leaves a black outline at column 10, unlike a rectangle, whose border
  // disappears. Pixel 11, 11 is inside the box but outside the curve, and column 50 is the first
  // one past the box.
  const Case kCases[] = {
      {"filled", -1, 0, {{30, 30, kRed}, {10, 30, kBlack}, {11, 11, kWhite}, {50, 30, kWhite}}},
      {"outline only", -2, 1, {{30, 30, kWhite}, {10, 30, kBlack}, {30, 10, kBlack}}},
  };
  for (const Case& c : kCases) {
    img->Clear(kWhite);
    kw::kwEllipse o(gui::Point{10, 10}, gui::Dimension{40, 40});
    o.BACKSTYLE = c.back;
    o.BACKCOLOR = kw::MakeColor(255, 0, 0);
    o.LEFTTHICKNESS = c.thickness;
    o.PrintInit();
    EXPECT_EQ(o.Print(device, 0, 0, true, 1000, false, cache.get(), {}), 49);
    Expect(c.probes, c.what);
    // Drawing may need another background mode, so the test makes sure that it doesn't leak into
    // what is printed next.
    EXPECT_EQ(img->GetBkMode(), gdi::OPAQUE);  // the DC's own mode, put back
  }
}

TEST_F(DrawTest, LineRunsFromTheOriginTowardsTheEndPointWithoutTheEndPixel) {
  struct Case {
    int x, y, w, h, thickness;
    int absTop;
    std::vector<Probe> probes;
  };
  // The end point is 10 + 100 - 1 = 109 and is not drawn itself, so 108 is the last black pixel.
  // Going up from 80 by -30 the end point is 80 - 30 + 1 = 51 and the last black pixel is 52.
  // Thickness 0 draws a line of one pixel.
  const Case kCases[] = {
      {10,
       50,
       100,
       0,
       1,
       50,
       {{10, 50, kBlack}, {108, 50, kBlack}, {109, 50, kWhite}, {9, 50, kWhite}}},
      {10, 50, 100, 0, 0, 50, {{50, 50, kBlack}, {50, 51, kWhite}, {50, 49, kWhite}}},
      {20,
       80,
       0,
       -30,
       1,
       80,
       {{20, 80, kBlack}, {20, 52, kBlack}, {20, 51, kWhite}, {20, 81, kWhite}}},
  };
  for (const Case& c : kCases) {
    img->Clear(kWhite);
    kw::kwLine o(gui::Point{c.x, c.y}, gui::Dimension{c.w, c.h});
    o.LEFTTHICKNESS = c.thickness;
    // Unlike the rectangle, a line would change its direction, and with it the undrawn end, if
    // negative sizes were turned round.
    o.PrintInit();  // a line keeps its signs
    EXPECT_EQ(o.BoundingBox(), gui::BoundingBox(c.x, c.y, c.w, c.h));
    EXPECT_EQ(o.Print(device, 0, 0, true, 1000, false, cache.get(), {}), c.absTop);
    Expect(c.probes, "line");
  }
}

TEST(DrawObjectFactory, CodesSelectTheClass) {
  struct Case {
    int code;
    bool made;
  };
  // Code 2 has no class at this point, though it lies within the table; 0, 15 and -1 lie outside
  // it. An unknown code gives a null reference, not an error.
  const Case kCases[] = {{1, true},  {3, true},   {5, true},   {6, true},  {7, true},
                         {0, false}, {15, false}, {-1, false}, {2, false}, {14, true}};
  for (const Case& c : kCases) {
    kw::DrawObjectRef o = kw::CreateKwDrawObject(c.code, {0, 0}, {0, 0});
    EXPECT_EQ(o != nullptr, c.made) << c.code;
    if (o) {
      EXPECT_EQ(o->ObjType(), c.code);
    }
  }
  // Classes built elsewhere join the table by code.
  ASSERT_TRUE(kw::RegisterDrawObjectCreator(
      2, [](gui::Point p, gui::Dimension d, const std::string&, const rt::Value&) {
        return std::make_shared<kw::kwRectangle>(p, d);
      }));
  EXPECT_NE(kw::CreateKwDrawObject(2, {1, 2}, {3, 4}), nullptr);
  // 15 is one past the last code, so registering is refused as well.
  EXPECT_FALSE(kw::RegisterDrawObjectCreator(15, {}));
  // An empty creator takes the code out again. The table outlives the test, and a repeated run
  // expects code 2 to be unknown at its start.
  kw::RegisterDrawObjectCreator(2, {});
  EXPECT_EQ(kw::CreateKwDrawObject(2, {0, 0}, {0, 0}), nullptr);
}

// --- Print-when ---

class Compiler : public kw::ExpressionCompiler {
 public:
  // The text picks the behaviour: "bad" gives an empty value, meaning it did not compile; "fails"
  // compiles to a block that raises when evaluated; "yes" gives a block answering true, and other
  // text one answering false.
  rt::Value ExpBlk(const std::string& text) override {
    texts.push_back(text);
    if (text == "bad") return {};
    if (text == "fails")
      return rt::Value(
          rt::MakeBlock([](rt::Args) -> rt::Value { rt::RaiseFatal(rt::MakeError(1, "test")); }));
    return rt::Value(rt::ConstBlock(rt::Value(text == "yes")));
  }
  std::vector<std::string> texts;
};

class PrintWhenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installs a desktop of the fixture's own and keeps the one before, which TearDown must put
    // back before desktop_ is destroyed.
    previous_ = gui::Desktop::MakeCurrent(&desktop_);
    // Answers the error dialog as a user would: the message is kept and the close button pressed,
    // so that the modal call returns and the test can go on.
    desktop_.AddResponder("KWERRORDIALOG", [this](gui::ModalDriver& d) {
      if (auto* dlg = dynamic_cast<kw::kwErrorDlg*>(&d.Modal())) shown.push_back(dlg->Message());
      return d.Click(kw::kErrorCloseButton);
    });
  }
  void TearDown() override { gui::Desktop::MakeCurrent(previous_); }
  gui::Desktop desktop_;
  gui::Desktop* previous_ = nullptr;
  std::vector<std::string> shown;
};

TEST_F(PrintWhenTest, BlockDecidesAndABadExpressionPrintsAlways) {
  struct Case {
    const char* expr;
    bool compiles;
    bool ok;
  };
  // A block that raises counts as "do not print" and shows no dialog. An expression that did not
  // compile is reported once, when it is initialised, and the object then prints. An empty text
  // prints too and reports nothing.
  const Case kCases[] = {{"", true, true},
                         {"yes", true, true},
                         {"no", true, false},
                         {"fails", true, false},
                         {"bad", false, true}};
  for (const Case& c : kCases) {
    // The list is shared by the cases, so old messages would spoil the count.
    shown.clear();
    kw::kwRectangle o;
    o.PRINTWHENEXP = c.expr;
    Compiler compiler;
    EXPECT_EQ(o.InitExpressions(compiler, 0), c.compiles) << c.expr;
    EXPECT_EQ(o.Ok2Print(), c.ok) << c.expr;
    EXPECT_EQ(shown.size(), c.compiles ? 0u : 1u) << c.expr;
    if (!c.compiles && !shown.empty()) {
      EXPECT_NE(shown[0].find("bad"), std::string::npos);
    }
    // Has no result to check; it must simply get through, also for the failing and the uncompiled
    // expression.
    o.ExecuteExpressions();
  }
}

}  // namespace
