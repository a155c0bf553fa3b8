// Fonts and text: metrics and extents from the faces' own tables (Liberation faces stand in for
// the Windows core fonts with the same metrics), identical on every target; placement and
// rotation of drawn text.

#include <gtest/gtest.h>

#include <cstring>

#include "GdiTestUtil.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/gdi/MetafileDC.h"

namespace gdi {
namespace {

using test::Image;
using test::InkBox;
using test::kWhite;
using test::Scoped;

// Passes the escapement a second time as the orientation, so the glyphs turn together with the
// line of text. Angles are in tenths of a degree: 900 runs straight up. A negative height asks for
// the em size, a positive one for the whole cell. The caller owns the handle and has to release
// it, through Scoped or DeleteObject.
HFONT Font(const char* face, int height, int weight = FW_NORMAL, int escapement = 0) {
  return CreateFont(height, 0, escapement, escapement, weight, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS,
                    CLIP_TT_ALWAYS, DEFAULT_QUALITY, 0, face);
}

// Asks for faces by their Windows names and compares the family that answers. An empty face name
// is a valid request and gets the sans family, as MS Sans Serif does.
TEST(Fonts, CoreFacesMatchTheirMetricCompatibleFamilies) {
  struct Case {
    const char* face;
    const char* family;
  } cases[] = {
      {"Arial", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},
      {"MS Sans Serif", "Liberation Sans"},
      {"", "Liberation Sans"},
  };
  for (const Case& c : cases) {
    auto f = FontFace::Match(c.face, false, false);
    ASSERT_TRUE(f) << c.face;
    EXPECT_EQ(f->familyName(), c.family) << c.face;
  }
  // The style flags passed here are both false, so the bold face can come only from the word in
  // the name.
  auto bold = FontFace::Match("Verdana Bold", false, false);
  ASSERT_TRUE(bold);
  EXPECT_TRUE(bold->isBold());
  EXPECT_TRUE(FontFace::Match("No Such Face At All", false, true));  // falls back to a sans
}

struct MetricCase {
  const char* face;
  int height;
  TEXTMETRIC want;  // only the fields set below are compared
};

// The expected numbers hang together: ascent plus descent is the height, and the height less the
// em size is the internal leading. For Arial at -2048 that is 1854 + 434 = 2288 and 2288 - 2048 =
// 240; at -16 it is 14 + 3 = 17 and 17 - 16 = 1. Keep both sums when adding a row.
TEST(Fonts, TextMetricsAsWindowsDerivesThem) {
  // The arguments run height, ascent, descent, internal leading, external leading, average width;
  // a row with two of them swapped still compiles.
  auto tm = [](int h, int a, int d, int il, int el, int ave) {
    TEXTMETRIC t;
    t.tmHeight = h, t.tmAscent = a, t.tmDescent = d, t.tmInternalLeading = il;
    t.tmExternalLeading = el, t.tmAveCharWidth = ave;
    return t;
  };
  const MetricCase cases[] = {
      // At 2048 units per em the metrics are the font's own numbers.
      {"Arial", -2048, tm(2288, 1854, 434, 240, 67, 904)},
      {"Arial", -16, tm(17, 14, 3, 1, 1, 7)},
      {"Arial", 2288, tm(2288, 1854, 434, 240, 67, 904)},  // positive = cell height
      {"Courier New", -2048, tm(2320, 1705, 615, 272, 0, 1229)},
      {"Times New Roman", -2048, tm(2268, 1825, 443, 220, 87, 821)},
  };
  auto dc = GetScreenDC();
  for (const MetricCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.face << " " << c.height);
    Scoped f(*dc, Font(c.face, c.height));
    TEXTMETRIC got;
    ASSERT_TRUE(dc->GetTextMetrics(&got));
    EXPECT_EQ(got.tmHeight, c.want.tmHeight);
    EXPECT_EQ(got.tmAscent, c.want.tmAscent);
    EXPECT_EQ(got.tmDescent, c.want.tmDescent);
    EXPECT_EQ(got.tmInternalLeading, c.want.tmInternalLeading);
    EXPECT_EQ(got.tmExternalLeading, c.want.tmExternalLeading);
    EXPECT_EQ(got.tmAveCharWidth, c.want.tmAveCharWidth);
  }
}

// With an em of 2048 units one logical unit is one font unit, so the widths are unrounded sums of
// advances. "Hello" is 1479 + 1139 + 455 + 455 + 1139 = 4667.
TEST(Fonts, ExtentsComeFromTheGlyphAdvances) {
  struct Case {
    const char* text;
    int cx;
  } cases[] = {
      {"A", 1366}, {"W", 1933}, {" ", 569}, {"Hello", 4667}, {"", 0}, {"\x80", 1139},  // euro sign
  };
  auto dc = GetScreenDC();
  Scoped f(*dc, Font("Arial", -2048));
  for (const Case& c : cases) {
    SIZE s;
    ASSERT_TRUE(dc->GetTextExtentPoint32(c.text, static_cast<int>(strlen(c.text)), &s));
    EXPECT_EQ(s.cx, c.cx) << c.text;
    // The height belongs to the font and not to the text, so the empty string also reports 2288
    // beside its width of 0.
    EXPECT_EQ(s.cy, 2288);
  }
  int w[3];
  // Both ends of the character range are included: 'A' to 'C' writes three widths, and the array
  // must have room for them.
  ASSERT_TRUE(dc->GetCharWidth('A', 'C', w));
  EXPECT_EQ(w[0], 1366);
  EXPECT_EQ(w[1], 1366);
  EXPECT_EQ(w[2], 1479);
}

// Runs the same strings through four kinds of context and takes the first one's answers as the
// reference. The printer has 600 / 96 = 6.25 device units for each logical unit, so extents
// rounded in device space would differ from those of the screen.
TEST(Fonts, MeasuringIsTheSameOnEveryTarget) {
  // A printer-like context at 600 ppi mapped to 96 logical units per inch, a page recorder, an
  // image and the screen must all answer the same logical extents.
  auto printer = CreateInfoDC(600, 5100, 6600, 50, 50);
  // The mapping mode goes first, because GDI ignores new window and viewport extents while a fixed
  // mode such as MM_TEXT is set.
  printer->SetMapMode(MM_ANISOTROPIC);
  printer->SetWindowExtEx(96, 96);
  printer->SetViewportExtEx(600, 600);
  MetafileDC page;
  auto image = Image(10, 10);
  auto screen = GetScreenDC();
  DC* targets[] = {printer.get(), &page, image.get(), screen.get()};
  const char* texts[] = {"The quick brown fox", "Summe:\t1.234,56 \x80", "iiiiiiiiiiWWWWW", "x"};
  // Four em heights and one cell height (12), so both ways of choosing the size are covered.
  for (int h : {-11, -13, -16, -21, 12}) {
    HFONT f = Font("Arial", h, FW_BOLD);
    std::vector<SIZE> first;
    for (DC* dc : targets) {
      // One font is shared by the four contexts. The previous object is kept and put back, so that
      // the font is no longer selected anywhere when it is deleted after the loop.
      HGDIOBJ old = dc->SelectObject(f);
      for (std::size_t i = 0; i < std::size(texts); ++i) {
        SIZE s;
        dc->GetTextExtentPoint32(texts[i], static_cast<int>(strlen(texts[i])), &s);
        // The first target fills the reference list and the later ones index into it, so the push
        // has to happen for each text in the same order.
        if (dc == targets[0])
          first.push_back(s);
        else
          EXPECT_EQ(s, first[i]) << texts[i] << " height " << h;
      }
      dc->SelectObject(old);
    }
    DeleteObject(f);
  }
}

// The extra 10 units are spread over 2 break characters. "a b c" has two spaces, each taking 5, so
// the line grows by exactly 10. The setting stays in the context until it is set back to zero.
TEST(Fonts, JustificationWidensBreaksUntilReset) {
  auto dc = GetScreenDC();
  Scoped f(*dc, Font("Arial", -16));
  SIZE plain, wide;
  dc->GetTextExtentPoint32("a b c", 5, &plain);
  dc->SetTextJustification(10, 2);
  dc->GetTextExtentPoint32("a b c", 5, &wide);
  EXPECT_EQ(wide.cx, plain.cx + 10);
  dc->SetTextJustification(0, 0);
  dc->GetTextExtentPoint32("a b c", 5, &wide);
  EXPECT_EQ(wide.cx, plain.cx);
}

// Covers tab stops first, then line breaking in DrawText, both by measuring without drawing.
TEST(Fonts, TabbedExtentAndWordWrap) {
  auto dc = GetScreenDC();
  Scoped f(*dc, Font("Arial", -16));
  TEXTMETRIC tm;
  dc->GetTextMetrics(&tm);
  SIZE b;
  dc->GetTextExtentPoint32("b", 1, &b);
  // Without given stops the tab goes to a multiple of eight average character widths. With an
  // average of 7 at this size that is 56, which "a" does not reach, so "b" starts there.
  EXPECT_EQ(dc->GetTabbedTextExtent("a\tb", 3, 0, nullptr).cx, 8 * tm.tmAveCharWidth + b.cx);
  int stop = 100;
  // A single stop is an interval that repeats: the first tab leads to 100, the second to 200, and
  // the last "b" is added to that.
  EXPECT_EQ(dc->GetTabbedTextExtent("a\tb\tb", 5, 1, &stop).cx, 200 + b.cx);
  int zero = 0;  // a single stop of 0 falls back to the default interval
  EXPECT_EQ(dc->GetTabbedTextExtent("a\tb", 3, 1, &zero).cx, 8 * tm.tmAveCharWidth + b.cx);

  SIZE word;
  dc->GetTextExtentPoint32("aaaa", 4, &word);
  // The box is exactly as wide as "aaaa", so the first word just fits and each following word has
  // to go on a line of its own.
  RECT r{0, 0, word.cx, 0};
  int h = dc->DrawText("aaaa bb cccc", -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_EXTERNALLEADING);
  // DT_EXTERNALLEADING adds the external leading to each line, the last included. At this size a
  // line is 17 + 1 = 18 and the three lines make 54.
  int line = tm.tmHeight + tm.tmExternalLeading;
  EXPECT_EQ(h, 3 * line);  // "bb cccc" is wider than "aaaa"
  EXPECT_EQ(r.bottom, 3 * line);
  EXPECT_EQ(r.right, word.cx);
  RECT wide{0, 0, 1000, 0};
  // Without DT_EXTERNALLEADING a line counts the cell height alone, and a box of 1000 has room for
  // the whole text.
  EXPECT_EQ(dc->DrawText("aaaa bb cccc", -1, &wide, DT_CALCRECT | DT_WORDBREAK), tm.tmHeight);
  RECT one{0, 0, 1000, 0};
  // Newlines break the text even though DT_WORDBREAK is not given.
  EXPECT_EQ(dc->DrawText("x\ny\nz", -1, &one, DT_CALCRECT), 3 * tm.tmHeight);
}

// With TA_UPDATECP the text starts at the current position, here (10, 40), and the coordinates
// given to TextOut are ignored. Afterwards the position has moved right by the advance while y
// stays on the baseline.
TEST(TextDrawing, BaselineAlignmentAndCurrentPosition) {
  auto dc = Image(200, 60);
  Scoped f(*dc, Font("Arial", -20));
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextAlign(TA_BASELINE | TA_UPDATECP);
  dc->MoveToEx(10, 40);
  dc->TextOut(0, 0, "Hxxx", 4);
  SIZE s;
  dc->GetTextExtentPoint32("Hxxx", 4, &s);
  EXPECT_EQ(dc->GetCurrentPosition(), (POINT{10 + s.cx, 40}));
  RECT ink = InkBox(*dc);
  TEXTMETRIC tm;
  dc->GetTextMetrics(&tm);
  EXPECT_LE(ink.bottom, 41);             // nothing below the baseline
  EXPECT_GE(ink.top, 40 - tm.tmAscent);  // capital H reaches near the ascent
  EXPECT_LE(ink.top, 40 - tm.tmAscent / 2);
  // The ink may differ a little from the advance box at both sides, because glyphs have side
  // bearings; hence the tolerances.
  EXPECT_NEAR(ink.left, 10, 2);
  EXPECT_NEAR(ink.right, 10 + s.cx, 3);
}

// Spaces leave no ink of their own, so the inked box is the background alone and must equal the
// measured extent, moved to (5, 5).
TEST(TextDrawing, OpaqueBackgroundFillsTheCell) {
  auto dc = Image(200, 40);
  Scoped f(*dc, Font("Arial", -16));
  dc->SetBkMode(OPAQUE);
  dc->SetBkColor(RGB(0, 255, 0));
  dc->TextOut(5, 5, "     ", 5);
  SIZE s;
  dc->GetTextExtentPoint32("     ", 5, &s);
  RECT ink = InkBox(*dc);
  EXPECT_EQ(ink, (RECT{5, 5, 5 + s.cx, 5 + s.cy}));
}

// Angles count anticlockwise in tenths of a degree while y grows downwards, so 900 has the
// direction (0, -1). Its text starts at (100, 100) and leaves the current position at (100, 100 -
// s.cx).
TEST(TextDrawing, RotatedTextRunsAlongTheEscapement) {
  struct Case {
    int escapement;
    int dirX, dirY;  // where the text runs from the reference point
  } cases[] = {{0, 1, 0}, {900, 0, -1}, {1800, -1, 0}, {2700, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escapement);
    auto dc = Image(200, 200);
    Scoped f(*dc, Font("Arial", -20, FW_NORMAL, c.escapement));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextAlign(TA_BASELINE | TA_LEFT | TA_UPDATECP);
    dc->MoveToEx(100, 100);
    dc->TextOut(0, 0, "MMMMM", 5);
    SIZE s;
    dc->GetTextExtentPoint32("MMMMM", 5, &s);
    // The extent is measured along the text, so s.cx is the distance moved at each angle, also
    // when the text runs vertically.
    EXPECT_EQ(dc->GetCurrentPosition(), (POINT{100 + c.dirX * s.cx, 100 + c.dirY * s.cx}));
    RECT ink = InkBox(*dc);
    int cx = (ink.left + ink.right) / 2, cy = (ink.top + ink.bottom) / 2;
    // The ink's centre lies half the advance along the direction (give or take the ascent).
    EXPECT_NEAR(cx, 100 + c.dirX * s.cx / 2, 12);
    EXPECT_NEAR(cy, 100 + c.dirY * s.cx / 2, 12);
    bool horizontal = c.dirY == 0;
    // Five letters are longer than one is high, so the longer side of the ink tells whether the
    // line really turned.
    EXPECT_EQ(ink.width() > ink.height(), horizontal);
  }
}

TEST(TextDrawing, BadCallsFailCleanly) {
  auto dc = Image(10, 10);
  SIZE s;
  EXPECT_FALSE(dc->GetTextExtentPoint32(nullptr, 3, &s));
  // A count of -1 means "up to the terminating null" for DrawText but is refused by ExtTextOut.
  EXPECT_FALSE(dc->ExtTextOut(0, 0, 0, nullptr, "abc", -1, nullptr));
  EXPECT_FALSE(CreateFont(100000, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
  // Text far outside the bitmap is no error: the call succeeds and draws nothing visible.
  EXPECT_TRUE(dc->TextOut(-100000000, 5, "far away", 8));
}

}  // namespace
}  // namespace gdi

namespace gdi {
namespace {

TEST(TextDrawing, UnderlineAndDrawTextAlignment) {
  auto dc = test::Image(200, 60);
  HFONT f = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 1, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  dc->SelectObject(f);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextAlign(TA_BASELINE);
  dc->TextOut(10, 30, "____", 0);  // nothing drawn for no characters
  EXPECT_EQ(test::InkBox(*dc), RECT{});
  dc->TextOut(10, 30, "ii", 2);
  RECT ink = test::InkBox(*dc);
  // "ii" has no descenders, so ink below the baseline at 30 can only come from the underline.
  EXPECT_GT(ink.bottom, 31);  // the underline lies below the baseline
  auto centred = test::Image(200, 40);
  centred->SelectObject(f);
  centred->SetBkMode(TRANSPARENT);
  RECT box{0, 0, 200, 40};
  centred->DrawText("MM", 2, &box, DT_CENTER | DT_SINGLELINE);
  RECT c = test::InkBox(*centred);
  // A box 200 wide has its middle at 100; the tolerance of 2 allows for rounding and side
  // bearings.
  EXPECT_NEAR((c.left + c.right) / 2, 100, 2);
  centred->SelectObject(GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

}  // namespace
}  // namespace gdi

namespace gdi {
namespace {

// The first part compares DrawText, which interprets '&', with GetTextExtentPoint32, which
// measures it as an ordinary character. A single '&' disappears, a double one leaves one, and
// DT_NOPREFIX keeps the text as written.
TEST(TextDrawing, DrawTextPrefixesAndVerticalPlacement) {
  auto dc = GetScreenDC();
  HFONT f = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  dc->SelectObject(f);
  struct Case {
    const char* text;
    std::uint32_t format;
    const char* measuredAs;
  } cases[] = {
      {"&Open", 0, "Open"},
      {"Save && Close", 0, "Save & Close"},
      {"&Open", DT_NOPREFIX, "&Open"},
      {"trailing&", 0, "trailing"},
  };
  for (const Case& c : cases) {
    RECT r{0, 0, 1000, 0};
    dc->DrawText(c.text, -1, &r, DT_CALCRECT | DT_SINGLELINE | c.format);
    SIZE want;
    dc->GetTextExtentPoint32(c.measuredAs, static_cast<int>(strlen(c.measuredAs)), &want);
    EXPECT_EQ(r.right, want.cx) << c.text;
  }
  dc->SelectObject(GetStockObject(SYSTEM_FONT));

  auto img = test::Image(200, 60);
  img->SelectObject(f);
  img->SetBkMode(TRANSPARENT);
  RECT box{0, 0, 200, 60};
  // DT_VCENTER takes effect only together with DT_SINGLELINE.
  img->DrawText("&Mx", -1, &box, DT_SINGLELINE | DT_VCENTER);
  RECT ink = test::InkBox(*img);
  EXPECT_NEAR((ink.top + ink.bottom) / 2, 30, 4);
  TEXTMETRIC tm;
  img->GetTextMetrics(&tm);
  // With a cell of 17 the text starts at (60 - 17) / 2 = 21. The ascent of 14 puts the baseline at
  // 35, and the pixel is read one row lower, at 36.
  int top = (60 - tm.tmHeight) / 2;
  EXPECT_EQ(img->GetPixel(3, top + tm.tmAscent + 1), test::kBlack);  // the underline under M
  img->SelectObject(GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

}  // namespace
}  // namespace gdi

namespace gdi {
namespace {

TEST(TextDrawing, ClippedAndOpaqueRectangles) {
  auto dc = test::Image(200, 50);
  HFONT f = CreateFont(-30, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  dc->SelectObject(f);
  dc->SetBkMode(TRANSPARENT);
  RECT clip{10, 10, 40, 30};
  // The text starts above the clip box and runs well past its right edge, so unclipped ink would
  // show at the top, right and bottom.
  dc->ExtTextOut(10, 5, ETO_CLIPPED, &clip, "WWWWWW", 6, nullptr);
  RECT ink = test::InkBox(*dc);
  EXPECT_GE(ink.left, 10);
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.right, 40);
  EXPECT_LE(ink.bottom, 30);
  auto op = test::Image(200, 50);
  op->SelectObject(f);
  op->SetBkColor(RGB(0, 200, 0));
  RECT fill{100, 5, 180, 45};
  op->ExtTextOut(120, 10, ETO_OPAQUE, &fill, "", 0, nullptr);  // fills even without text
  // The filled area is the rectangle itself; the text origin (120, 10) has no influence on it.
  EXPECT_EQ(test::InkBox(*op), fill);
  // The font is still selected in both images, so each gets a stock font before the font is
  // deleted.
  op->SelectObject(GetStockObject(SYSTEM_FONT));
  dc->SelectObject(GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

}  // namespace
}  // namespace gdi

namespace gdi {
namespace {

// Each output draws with its own options only: a clip box, a background box and an underline
// of one call do not carry over to the next.
TEST(TextDrawing, OptionsOfOneOutputDoNotCarryToTheNext) {
  // The first output uses a clip box, a fill and an underlined font; the second, far outside that
  // box, uses none of them.
  auto dc = test::Image(200, 80);
  HFONT under = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 1, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HFONT plain = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  dc->SelectObject(under);
  dc->SetBkColor(test::kRed);
  RECT box{10, 5, 40, 30};
  dc->ExtTextOut(10, 5, ETO_CLIPPED | ETO_OPAQUE, &box, "WWWW", 4, nullptr);
  ASSERT_EQ(test::InkBox(*dc), box);
  // Counted after the glyphs have covered part of the fill, so it is the number that must still be
  // there after the second output.
  const int red = test::CountColor(*dc, test::kRed);
  dc->SelectObject(plain);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextAlign(TA_BASELINE);
  dc->TextOut(100, 60, "ii", 2);
  RECT ink = test::InkBox(*dc);
  // The ink box spans both outputs. Its right edge passes 100 only if the second text appeared,
  // and its bottom stays at the baseline of 60 only if no underline was drawn.
  EXPECT_GT(ink.right, 100) << "the second text is not clipped to the first one's box";
  EXPECT_LE(ink.bottom, 61) << "nor underlined";
  EXPECT_EQ(test::CountColor(*dc, test::kRed), red) << "nor filled";
  dc->SelectObject(GetStockObject(SYSTEM_FONT));
  DeleteObject(under);
  DeleteObject(plain);
}

}  // namespace
}  // namespace gdi

namespace gdi {
namespace {

// A measuring context that shows its text layout.
class LayoutProbe : public MeasureDC {
 public:
  LayoutProbe() : MeasureDC(DeviceCaps{DT_RASPRINTER, 600, 600, 5000, 7000}) {}
  // Lays the glyphs out and then bounds the finished run, which gives the reference value.
  TextCover Laid(int x, int y, std::uint32_t options, const RECT* rect, const char* s,
                 const int* dx, RECT* logical) {
    const DeviceTextRun& run =
        layoutText(x, y, options, rect, s, int(std::strlen(s)), dx, nullptr, logical);
    TextCover c;
    coverRun(run, &c);
    return c;
  }
  // Passes the cover into the layout itself and ignores the returned run. Apart from that the
  // arguments must stay those of Laid, or the comparison means nothing.
  TextCover Covered(int x, int y, std::uint32_t options, const RECT* rect, const char* s,
                    const int* dx, RECT* logical) {
    TextCover c;
    layoutText(x, y, options, rect, s, int(std::strlen(s)), dx, nullptr, logical, &c);
    return c;
  }
};

// A recording bounds its text by the cover of the glyphs without keeping them; that cover is
// exactly the one of the laid-out glyphs, for every angle, alignment, spacing and background.
TEST(TextDrawing, CoverWithoutGlyphsIsTheCoverOfTheLaidOutGlyphs) {
  struct Case {
    const char* name;
    int escapement;
    std::uint32_t align;
    int bkMode;
    std::uint32_t options;
    bool spacing, justified, anisotropic;
  } cases[] = {
      {"plain", 0, TA_LEFT | TA_TOP, TRANSPARENT, 0, false, false, false},
      {"right baseline", 0, TA_RIGHT | TA_BASELINE, TRANSPARENT, 0, false, false, false},
      {"centred opaque", 0, TA_CENTER | TA_BOTTOM, OPAQUE, 0, false, false, false},
      {"opaque box", 0, TA_LEFT, TRANSPARENT, ETO_OPAQUE, false, false, false},
      {"spacing", 0, TA_LEFT, TRANSPARENT, 0, true, false, false},
      {"justified", 0, TA_LEFT | TA_UPDATECP, TRANSPARENT, 0, false, true, false},
      {"rotated", 450, TA_LEFT, OPAQUE, 0, false, false, false},
      {"upright", 900, TA_RIGHT, TRANSPARENT, ETO_OPAQUE, true, false, true},
      {"scaled", 0, TA_LEFT, OPAQUE, 0, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two probes get the same setup, one for each way of measuring, because a layout with
    // TA_UPDATECP moves the current position and a shared context would start the second one
    // elsewhere.
    LayoutProbe a, b;
    HFONT f = Font("Arial", -90, FW_NORMAL, c.escapement);
    for (LayoutProbe* dc : {&a, &b}) {
      dc->SelectObject(f);
      dc->SetTextAlign(c.align);
      dc->SetBkMode(c.bkMode);
      dc->MoveToEx(300, 400);
      // The text has two spaces, and 37 does not divide evenly between them, so both ways must
      // also place the odd unit alike.
      if (c.justified) dc->SetTextJustification(37, 2);
      if (c.anisotropic) {
        dc->SetMapMode(MM_ANISOTROPIC);
        dc->SetWindowExtEx(1000, 1000);
        // The negative extent flips the y axis and the two scales differ. The point (120, 150)
        // maps to 10 + 156 = 166 across and 4000 - 105 = 3895 down.
        dc->SetViewportExtEx(1300, -700);
        dc->SetViewportOrgEx(10, 4000);
      }
    }
    // One advance for each of the eight characters in "Tot al 1". The negative one steps back, so
    // the glyph that reaches furthest need not be the last.
    const int dx[] = {50, 61, -7, 80, 44, 90, 12, 35};
    const RECT box{100, 120, 900, 260};
    RECT la{}, lb{};
    const TextCover laid =
        a.Laid(120, 150, c.options, &box, "Tot al 1", c.spacing ? dx : nullptr, &la);
    const TextCover covered =
        b.Covered(120, 150, c.options, &box, "Tot al 1", c.spacing ? dx : nullptr, &lb);
    EXPECT_EQ(laid.minX, covered.minX);
    EXPECT_EQ(laid.minY, covered.minY);
    EXPECT_EQ(laid.maxX, covered.maxX);
    EXPECT_EQ(laid.maxY, covered.maxY);
    // Two empty covers would also be equal; this makes sure there was something to compare.
    EXPECT_LT(covered.minX, covered.maxX);
    EXPECT_EQ(la, lb);
    EXPECT_EQ(a.GetCurrentPosition(), b.GetCurrentPosition());
    for (LayoutProbe* dc : {&a, &b}) dc->SelectObject(GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
  }
}

}  // namespace
}  // namespace gdi
