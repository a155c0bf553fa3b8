// Pixel rules of the raster target: exclusive edges, the null-pen fill, line end pixels, pen
// widths under mapping, hatches, raster operations and clipping.

#include <gtest/gtest.h>

#include "GdiTestUtil.h"
#include "platform/gdi/detail/Raster.h"

namespace gdi {
namespace {

using test::Image;
using test::InkBox;
using test::kBlack;
using test::kBlue;
using test::kRed;
using test::kWhite;
using test::Probe;
using test::Scoped;

// One shape drawn on a white 40 x 40 image with a red brush. The outline is the black pen a new DC
// starts with, or absent when nullPen is set.
struct ShapeCase {
  const char* name;
  bool nullPen;
  int kind;  // 0 rectangle, 1 ellipse, 2 round rectangle
  RECT box;
  // With a pen the ink fills the box up to its exclusive edges. Without one the right and bottom
  // edges each lose another pixel: {5, 5, 15, 12} inks only {5, 5, 14, 11}.
  RECT expectInk;  // exclusive
  std::vector<Probe> probes;
};

TEST(DrawingRules, BoxShapesKeepRightAndBottomExclusive) {
  const ShapeCase cases[] = {
      {"rectangle with pen",
       false,
       0,
       {5, 5, 15, 12},
       {5, 5, 15, 12},
       {{5, 5, kBlack},
        {14, 5, kBlack},
        {15, 5, kWhite},
        {5, 11, kBlack},
        {5, 12, kWhite},
        {6, 6, kRed},
        {13, 10, kRed},
        {14, 10, kBlack}}},
      {"rectangle without pen",
       true,
       0,
       {5, 5, 15, 12},
       {5, 5, 14, 11},
       {{5, 5, kRed}, {13, 10, kRed}, {14, 10, kWhite}, {13, 11, kWhite}}},
      {"ellipse with pen",
       false,
       1,
       {10, 10, 30, 20},
       {10, 10, 30, 20},
       {{20, 15, kRed}, {10, 15, kBlack}, {29, 15, kBlack}, {30, 15, kWhite}}},
      {"ellipse without pen", true, 1, {10, 10, 30, 20}, {10, 10, 29, 19}, {{20, 15, kRed}}},
      {"round rectangle",
       false,
       2,
       {4, 4, 36, 30},
       {4, 4, 36, 30},
       {{4, 4, kWhite}, {20, 4, kBlack}, {4, 17, kBlack}, {20, 17, kRed}}},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto dc = Image(40, 40);
    // Declared after dc, so it is destroyed first and can still reselect the old brush before
    // deleting this one.
    Scoped brush(*dc, CreateSolidBrush(kRed));
    if (c.nullPen) dc->SelectObject(GetStockObject(NULL_PEN));
    const RECT& b = c.box;
    if (c.kind == 0) dc->Rectangle(b.left, b.top, b.right, b.bottom);
    if (c.kind == 1) dc->Ellipse(b.left, b.top, b.right, b.bottom);
    // The 22 x 22 corner ellipse cuts the corners away, which is why the probe at (4, 4) stays
    // white while the middle of each side is black.
    if (c.kind == 2) dc->RoundRect(b.left, b.top, b.right, b.bottom, 22, 22);
    EXPECT_EQ(InkBox(*dc), c.expectInk);
    for (const Probe& p : c.probes) EXPECT_EQ(dc->GetPixel(p.x, p.y), p.color) << p.x << "," << p.y;
  }
}

TEST(DrawingRules, NullBrushFillsNothing) {
  auto dc = Image(30, 30);
  dc->SelectObject(GetStockObject(NULL_BRUSH));
  dc->Rectangle(2, 2, 20, 20);
  EXPECT_EQ(dc->GetPixel(10, 10), kWhite);
  EXPECT_EQ(dc->GetPixel(2, 10), kBlack);
  // The box spans pixels 2 to 19, 18 a side. Four sides count each corner twice, so the outline
  // has 72 - 4 = 68 pixels.
  EXPECT_EQ(test::CountColor(*dc, kBlack), 18 * 4 - 4);
}

struct LineCase {
  const char* name;
  POINT from, to;
  std::vector<POINT> on;
  std::vector<POINT> off;
};

TEST(DrawingRules, LineToLeavesTheEndPixel) {
  // The off lists hold the end pixel of each line. With equal start and end nothing is painted, so
  // that case has no on pixels.
  const LineCase cases[] = {
      {"horizontal", {2, 3}, {10, 3}, {{2, 3}, {9, 3}}, {{10, 3}, {1, 3}}},
      {"vertical up", {5, 20}, {5, 10}, {{5, 20}, {5, 11}}, {{5, 10}}},
      {"diagonal", {2, 2}, {6, 6}, {{2, 2}, {5, 5}}, {{6, 6}}},
      {"100 wide box edge", {0, 30}, {99, 30}, {{0, 30}, {98, 30}}, {{99, 30}}},
      {"zero length", {7, 7}, {7, 7}, {}, {{7, 7}}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto dc = Image(110, 40);
    dc->MoveToEx(c.from.x, c.from.y);
    dc->LineTo(c.to.x, c.to.y);
    for (POINT p : c.on) EXPECT_EQ(dc->GetPixel(p.x, p.y), kBlack) << p.x << "," << p.y;
    for (POINT p : c.off) EXPECT_EQ(dc->GetPixel(p.x, p.y), kWhite) << p.x << "," << p.y;
    // The position moves to the end point although that pixel was left out, so a following LineTo
    // would start by painting it.
    EXPECT_EQ(dc->GetCurrentPosition(), c.to);
  }
}

TEST(DrawingRules, HugeCoordinatesDrawOnlyWhatIsVisible) {
  auto dc = Image(50, 50);
  // The line is 4,000,000,000 units long, more than a signed 32-bit int can hold, so taking the
  // difference of the ends in int would overflow.
  dc->MoveToEx(-2000000000, 25);
  dc->LineTo(2000000000, 25);
  EXPECT_EQ(dc->GetPixel(0, 25), kBlack);
  EXPECT_EQ(dc->GetPixel(49, 25), kBlack);
  // The ellipse covers the whole image including row 25, so the line has to be probed before this
  // call.
  dc->Ellipse(-1000000000, -1000000000, 1000000000, 1000000000);
  EXPECT_EQ(dc->GetPixel(10, 10), kWhite);  // inside the (white-brushed) ellipse
}

struct PenCase {
  const char* name;
  int style;
  int width;  // logical
  int rows;   // device rows covered by a horizontal line at 600 dpi
  bool gaps;  // a styled line leaves unpainted pixels
};

TEST(DrawingRules, PenWidthsFollowTheMapping) {
  // 96 logical units per inch onto a 600 ppi device, as a printer DC is set up.
  const PenCase cases[] = {
      {"cosmetic solid", PS_SOLID, 0, 1, false},
      {"solid width 1", PS_SOLID, 1, 6, false},
      {"solid width 2", PS_SOLID, 2, 13, false},
      {"dashed width 1 stays one pixel", PS_DASH, 1, 1, true},
      {"dashed width 2 draws solid", PS_DASH, 2, 13, false},
      {"dotted cosmetic", PS_DOT, 0, 1, true},
  };
  for (const PenCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto dc = ImageDC::Create(400, 200, 600);
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExtEx(96, 96);
    dc->SetViewportExtEx(600, 600);
    Scoped pen(*dc, CreatePen(c.style, c.width, kBlack));
    dc->SetBkMode(TRANSPARENT);
    // In device pixels the line runs from x = 4 * 6.25 = 25 to 60 * 6.25 = 375 at y = 16 * 6.25 =
    // 100.
    dc->MoveToEx(4, 16);
    dc->LineTo(60, 16);
    int rows = 0;
    // A single column could fall into the gap of a dashed line, so a row counts as covered when
    // any of four columns is black.
    for (int y = 0; y < 200; ++y)
      if (dc->GetPixel(150, y) == kBlack || dc->GetPixel(151, y) == kBlack ||
          dc->GetPixel(152, y) == kBlack || dc->GetPixel(160, y) == kBlack)
        ++rows;
    EXPECT_EQ(rows, c.rows);
    int y = 100;  // device row of logical y 16
    int black = 0;
    // The line covers columns 25 to 374, 350 pixels with the end pixel left out. A solid line
    // blackens all of them and a styled one fewer.
    for (int x = 25; x < 375; ++x) black += dc->GetPixel(x, y) == kBlack;
    if (c.rows == 1) {
      EXPECT_EQ(c.gaps, black < 350) << black;
    }
  }
}

TEST(DrawingRules, WidePenIsCentredAndInsideFrameStaysInside) {
  auto dc = Image(60, 60);
  dc->SelectObject(GetStockObject(NULL_BRUSH));
  {
    Scoped pen(*dc, CreatePen(PS_SOLID, 5, kBlack));
    dc->Rectangle(10, 10, 30, 30);
  }
  // The outline runs through pixels 10 and 29, and a pen 5 wide adds 2 on either side: 8 to 12 and
  // 27 to 31, so the exclusive edge is 32.
  EXPECT_EQ(InkBox(*dc), (RECT{8, 8, 32, 32}));
  auto inside = Image(60, 60);
  inside->SelectObject(GetStockObject(NULL_BRUSH));
  {
    Scoped pen(*inside, CreatePen(PS_INSIDEFRAME, 5, kBlack));
    inside->Rectangle(10, 10, 30, 30);
    inside->Ellipse(35, 10, 55, 30);
  }
  RECT box = InkBox(*inside);
  // This box joins the rectangle at 10..30 and the ellipse at 35..55; neither may spill over its
  // own bounds.
  EXPECT_EQ(box, (RECT{10, 10, 55, 30}));
  // Held inside the frame, the 5-pixel pen covers columns 10 to 14. Column 15 is interior, which
  // the null brush leaves white.
  EXPECT_EQ(inside->GetPixel(14, 20), kBlack);
  EXPECT_EQ(inside->GetPixel(15, 20), kWhite);
}

bool expectedHatch(int hatch, int x, int y) {
  // The pattern repeats every 8 pixels from the image origin. Horizontal lines lie on row 3 and
  // vertical ones on column 4; f falls to the right and b rises to the right. For example (9, 1)
  // is on f because both remainders are 1, and (6, 1) is on b because 6 = 7 - 1.
  bool h = (y % 8) == 3, v = (x % 8) == 4, f = (x % 8) == (y % 8), b = (x % 8) == 7 - (y % 8);
  switch (hatch) {
    case HS_HORIZONTAL:
      return h;
    case HS_VERTICAL:
      return v;
    case HS_FDIAGONAL:
      return f;
    case HS_BDIAGONAL:
      return b;
    case HS_CROSS:
      return h || v;
    default:
      return f || b;
  }
}

TEST(DrawingRules, HatchesFollowTheBackgroundMode) {
  const COLORREF yellow = RGB(255, 255, 0);
  // Counting through the hatches relies on their constants being consecutive.
  for (int hatch = HS_HORIZONTAL; hatch <= HS_DIAGCROSS; ++hatch) {
    for (int mode : {TRANSPARENT, OPAQUE}) {
      SCOPED_TRACE(testing::Message() << "hatch " << hatch << " mode " << mode);
      auto dc = Image(24, 24);
      dc->SetBkMode(mode);
      dc->SetBkColor(yellow);
      dc->SelectObject(GetStockObject(NULL_PEN));
      Scoped brush(*dc, CreateHatchBrush(hatch, kBlue));
      // Without a pen the last row and column are left out, so 17 x 17 fills pixels 0 to 15, two
      // full periods each way, and (16, 16) stays white.
      dc->Rectangle(0, 0, 17, 17);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          // Pixels between the hatch lines take the background colour in OPAQUE mode and keep the
          // white image in TRANSPARENT mode.
          COLORREF want = expectedHatch(hatch, x, y) ? kBlue : (mode == OPAQUE ? yellow : kWhite);
          ASSERT_EQ(dc->GetPixel(x, y), want) << x << "," << y;
        }
      EXPECT_EQ(dc->GetPixel(16, 16), kWhite);
    }
  }
}

TEST(DrawingRules, BadHatchGivesNoBrushAndSelectingItChangesNothing) {
  EXPECT_FALSE(CreateHatchBrush(6, kBlue));
  EXPECT_FALSE(CreateBrushIndirect(LOGBRUSH{BS_HATCHED, kBlue, -1}));
  auto dc = Image(10, 10);
  HGDIOBJ before = dc->GetCurrentObject(OBJ_BRUSH);
  // Selecting the null handle of a failed creation returns null, and the brush selected before
  // stays current.
  EXPECT_FALSE(dc->SelectObject(CreateHatchBrush(9, kBlue)));
  EXPECT_EQ(dc->GetCurrentObject(OBJ_BRUSH), before);
}

struct RopCase {
  int rop;
  // Takes the screen colour first and the pen second. The lambdas capture nothing, so they convert
  // to this plain function pointer.
  std::uint32_t (*expect)(std::uint32_t d, std::uint32_t p);
};

TEST(DrawingRules, RasterOperationsCombinePenAndScreen) {
  // The two colours differ in every channel, so the operations can be told apart. XOR, for
  // instance, gives 0x12 ^ 0xF0 = 0xE2, 0x34 ^ 0x0F = 0x3B and 0x56 ^ 0x55 = 0x03.
  const COLORREF screen = RGB(0x12, 0x34, 0x56), pen = RGB(0xF0, 0x0F, 0x55);
  const RopCase cases[] = {
      {R2_BLACK, [](std::uint32_t, std::uint32_t) { return 0u; }},
      {R2_NOTMERGEPEN, [](std::uint32_t d, std::uint32_t p) { return ~(d | p); }},
      {R2_MASKNOTPEN, [](std::uint32_t d, std::uint32_t p) { return d & ~p; }},
      {R2_NOTCOPYPEN, [](std::uint32_t, std::uint32_t p) { return ~p; }},
      {R2_MASKPENNOT, [](std::uint32_t d, std::uint32_t p) { return p & ~d; }},
      {R2_NOT, [](std::uint32_t d, std::uint32_t) { return ~d; }},
      {R2_XORPEN, [](std::uint32_t d, std::uint32_t p) { return d ^ p; }},
      {R2_NOTMASKPEN, [](std::uint32_t d, std::uint32_t p) { return ~(d & p); }},
      {R2_MASKPEN, [](std::uint32_t d, std::uint32_t p) { return d & p; }},
      {R2_NOTXORPEN, [](std::uint32_t d, std::uint32_t p) { return ~(d ^ p); }},
      {R2_NOP, [](std::uint32_t d, std::uint32_t) { return d; }},
      {R2_MERGENOTPEN, [](std::uint32_t d, std::uint32_t p) { return d | ~p; }},
      {R2_COPYPEN, [](std::uint32_t, std::uint32_t p) { return p; }},
      {R2_MERGEPENNOT, [](std::uint32_t d, std::uint32_t p) { return p | ~d; }},
      {R2_MERGEPEN, [](std::uint32_t d, std::uint32_t p) { return d | p; }},
      {R2_WHITE, [](std::uint32_t, std::uint32_t) { return 0xFFFFFFu; }},
  };
  for (const RopCase& c : cases) {
    SCOPED_TRACE(c.rop);
    auto dc = Image(20, 20, screen);
    Scoped p(*dc, CreatePen(PS_SOLID, 0, pen));
    Scoped b(*dc, CreateSolidBrush(pen));
    EXPECT_EQ(dc->SetROP2(c.rop), R2_COPYPEN);
    dc->MoveToEx(0, 2);
    dc->LineTo(10, 2);
    // Pen and brush share one colour, so border and body expect the same result. A pixel painted
    // by both would show up under XOR, where the second pass restores the screen colour.
    dc->Rectangle(2, 5, 10, 12);
    // Inverting sets the top byte as well, which is not part of the colour, so it is masked off
    // before comparing.
    COLORREF want = c.expect(screen, pen) & 0xFFFFFF;
    EXPECT_EQ(dc->GetPixel(4, 2), want);
    EXPECT_EQ(dc->GetPixel(2, 5), want);  // border
    EXPECT_EQ(dc->GetPixel(5, 8), want);  // body, painted once
    EXPECT_EQ(dc->GetPixel(15, 15), screen);
  }
  auto dc = Image(4, 4);
  // Values just outside the range of modes answer 0 and leave the current mode alone, as the last
  // check confirms.
  EXPECT_EQ(dc->SetROP2(0), 0);
  EXPECT_EQ(dc->SetROP2(17), 0);
  EXPECT_EQ(dc->GetROP2(), R2_COPYPEN);
}

TEST(DrawingRules, ClipRegionsLimitDrawingUntilRemoved) {
  auto dc = Image(40, 40);
  HBRUSH red = CreateSolidBrush(kRed);
  dc->IntersectClipRect(0, 0, 10, 10);
  dc->FillRect(RECT{0, 0, 40, 40}, red);
  EXPECT_EQ(InkBox(*dc), (RECT{0, 0, 10, 10}));
  // A null region removes the clip. Without this the next fill would still be held to the first 10
  // x 10 pixels.
  dc->SelectClipRgn(HRGN{});
  HRGN a = CreateRectRgn(20, 20, 40, 40), b = CreateRectRgn(25, 25, 35, 35);
  // The destination is also the first source. The result is the square 20..40 with a hole at
  // 25..35, hence a complex region.
  EXPECT_EQ(CombineRgn(a, a, b, RGN_DIFF), COMPLEXREGION);
  dc->SelectClipRgn(a);
  HBRUSH blue = CreateSolidBrush(kBlue);
  dc->FillRect(RECT{0, 0, 40, 40}, blue);
  EXPECT_EQ(dc->GetPixel(22, 22), kBlue);
  EXPECT_EQ(dc->GetPixel(30, 30), kWhite);
  // This pixel lies outside the second clip, so it keeps the red of the first fill.
  EXPECT_EQ(dc->GetPixel(5, 5), kRed);
  RECT box;
  EXPECT_EQ(dc->GetClipBox(&box), COMPLEXREGION);
  // The clip box is the bounding rectangle of the region and takes no account of the hole.
  EXPECT_EQ(box, (RECT{20, 20, 40, 40}));
  for (HGDIOBJ h : {red, blue, a, b}) DeleteObject(h);
}

TEST(DrawingRules, FillRectIgnoresPenAndRasterOperation) {
  auto dc = Image(20, 20);
  // R2_NOP leaves the screen as it is, so any ink that appears below proves the mode was not
  // applied.
  dc->SetROP2(R2_NOP);
  HBRUSH red = CreateSolidBrush(kRed);
  dc->FillRect(RECT{2, 2, 8, 8}, red);
  EXPECT_EQ(InkBox(*dc), (RECT{2, 2, 8, 8}));
  // The frame is one pixel wide inside the rectangle: 10 and 15 are its outermost pixels, and (12,
  // 12) is left alone.
  dc->FrameRect(RECT{10, 10, 16, 16}, red);
  EXPECT_EQ(dc->GetPixel(10, 10), kRed);
  EXPECT_EQ(dc->GetPixel(15, 15), kRed);
  EXPECT_EQ(dc->GetPixel(12, 12), kWhite);
  dc->PatBlt(0, 18, 20, 2, BLACKNESS);
  EXPECT_EQ(dc->GetPixel(0, 19), kBlack);
  DeleteObject(red);
}

TEST(DrawingRules, PolygonAndPieFill) {
  auto dc = Image(60, 60);
  Scoped brush(*dc, CreateSolidBrush(kRed));
  POINT tri[3] = {{10, 10}, {30, 10}, {10, 30}};
  dc->Polygon(tri, 3);
  // The long side is the line x + y = 40. The point (13, 13) sums to 26 and is inside; (28, 28)
  // sums to 56 and is outside.
  EXPECT_EQ(dc->GetPixel(13, 13), kRed);
  EXPECT_EQ(dc->GetPixel(28, 28), kWhite);
  EXPECT_EQ(dc->GetPixel(10, 10), kBlack);
  // A quarter pie: the top-right quadrant of the circle in (30..50, 30..50).
  dc->Pie(30, 30, 51, 51, 50, 40, 40, 30);
  // Around the centre near (40, 40) this point is to the right and above, inside the slice, while
  // the next one is in the opposite quadrant.
  EXPECT_EQ(dc->GetPixel(45, 35), kRed);
  EXPECT_EQ(dc->GetPixel(35, 45), kWhite);
}

}  // namespace
}  // namespace gdi

namespace gdi {
namespace {

TEST(DrawingRules, AbsurdMappingsAndPensDrawWithoutHarm) {
  auto dc = test::Image(30, 30);
  dc->SetMapMode(MM_ANISOTROPIC);
  dc->SetWindowExtEx(1, 1);
  // One logical unit becomes 2,000,000,000 pixels, so the 10-unit rectangle already maps far
  // beyond 32 bits, and the pen width further still.
  dc->SetViewportExtEx(2000000000, 2000000000);
  test::Scoped pen(*dc, CreatePen(PS_SOLID, 100000, test::kRed));
  dc->Rectangle(0, 0, 10, 10);
  dc->Ellipse(-5, -5, 5, 5);
  dc->MoveToEx(0, 0);
  dc->LineTo(3, 3);
  HFONT f = CreateFont(-16000, 0, 450, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  dc->SelectObject(f);
  dc->TextOut(0, 0, "big", 3);
  // The created font is deselected before it is deleted, so the DC isn't left holding a deleted
  // object.
  dc->SelectObject(GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
  // No pixel is checked: the test passes when all the calls return.
  SUCCEED();
}

}  // namespace
}  // namespace gdi
