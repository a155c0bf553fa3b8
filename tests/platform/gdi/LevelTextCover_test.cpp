// The bounds a recording gathers for level text come from the glyphs' left and right edges
// alone; they must be the bounds of covering each glyph's cell one by one, as rotated text is
// covered. The glyphs are captured from a context that draws the same text, and covered here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/Font.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/gdi/MetafileDC.h"
#include "platform/gdi/detail/Round.h"

namespace gdi {
namespace {

// Lays text out as a drawing context does and keeps the runs it would draw.
class CaptureDC final : public MeasureDC {
 public:
  explicit CaptureDC(const DeviceCaps& caps) : MeasureDC(caps) {}
  bool ExtTextOut(int x, int y, std::uint32_t options, const RECT* rect, const char* s, int n,
                  const int* dx) override {
    // The qualified call runs DC's own implementation whatever MeasureDC does with the call. The
    // test relies on it ending in DeviceText below, once for each text drawn.
    return DC::ExtTextOut(x, y, options, rect, s, n, dx);
  }
  std::vector<DeviceTextRun> runs;

 protected:
  // The run is copied because the reference is only good for the length of the call, while the
  // test reads the glyphs afterwards.
  void DeviceText(const DeviceTextRun& run, const DrawState&) override { runs.push_back(run); }
};

struct Case {
  const char* text;
  int height;
  int justifyExtra, justifyBreaks;
  std::vector<int> dx;  // empty: the font's advances
  std::uint32_t align;
  bool opaque;
  bool scaled;  // logical units of 1/1440 inch on a 600 dpi device
  int x, y;
};

// Both contexts must go through the same steps here, since the captured glyphs only explain the
// recorded bounds if mapping, font, alignment and justification agree.
void Prepare(DC& dc, const Case& c, HFONT font) {
  if (c.scaled) {
    // In GDI the extents count only in a mode such as this one, so the mode is set first. With
    // these values x = 1234 lands at (1234 + 37) * 600 / 1440 + 5, about 534.6, so positions are
    // fractional.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExtEx(1440, 1440);
    dc.SetViewportExtEx(600, 600);
    dc.SetWindowOrgEx(-37, 11);
    dc.SetViewportOrgEx(5, 3);
  }
  dc.SelectObject(font);
  dc.SetTextAlign(c.align);
  dc.SetBkMode(c.opaque ? OPAQUE : TRANSPARENT);
  dc.SetTextJustification(c.justifyExtra, c.justifyBreaks);
  // The current position differs from the point passed to ExtTextOut. Alignments with TA_UPDATECP
  // start from it, so the first case starts at (54, 66) and not at (51, 68).
  dc.MoveToEx(c.x + 3, c.y - 2);
}

TEST(LevelTextCover, RecordedBoundsAreThoseOfEveryGlyphCell) {
  // The advances of "WAVE" include a negative one: its glyphs start at 0, 30, 18 and 43, so they
  // do not simply follow each other to the right.
  const Case cases[] = {
      {"Order list", 13, 0, 0, {}, TA_BASELINE | TA_UPDATECP, false, false, 51, 68},
      {"   1,234.50", 13, 0, 0, {}, TA_TOP | TA_LEFT, false, false, 317, 118},
      {"Customer C100000", 17, 0, 0, {}, TA_BASELINE | TA_RIGHT, true, false, 400, 95},
      {"a b  c", 13, 9, 3, {}, TA_BASELINE | TA_UPDATECP, false, false, 10, 20},
      {"WAVE", 40, 0, 0, {30, -12, 25, 7}, TA_BOTTOM | TA_CENTER, false, false, 200, 300},
      {"fill", 13, 0, 0, {5, 5, 5, 5}, TA_BASELINE, false, true, 1234, 5678},
      {"Page 12 of 2116", 26, 0, 0, {}, TA_BASELINE | TA_UPDATECP, true, true, -40, 977},
      {"(x)", 7, -4, 1, {}, TA_TOP | TA_RIGHT, false, true, 13, 7},
  };
  const DeviceCaps caps = GetScreenDC()->caps();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const HFONT font = CreateFont(c.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
                                  OUT_TT_PRECIS, CLIP_TT_ALWAYS, DEFAULT_QUALITY, 0, "Arial");
    const int n = static_cast<int>(std::strlen(c.text));
    const int* dx = c.dx.empty() ? nullptr : c.dx.data();

    MetafileDC recording(caps);
    Prepare(recording, c, font);
    ASSERT_TRUE(recording.ExtTextOut(c.x, c.y, 0, nullptr, c.text, n, dx));
    const std::unique_ptr<EnhMetaFile> page = recording.Close();
    ASSERT_TRUE(page);

    CaptureDC capture(caps);
    Prepare(capture, c, font);
    ASSERT_TRUE(capture.ExtTextOut(c.x, c.y, 0, nullptr, c.text, n, dx));
    ASSERT_EQ(capture.runs.size(), 1u);
    const DeviceTextRun& run = capture.runs[0];
    // Only a level run may be covered with the fixed direction 1.0, 0.0 used below.
    ASSERT_EQ(run.angle, 0.0);
    const FontInstance& f = *run.font;
    const double em = std::max(f.emHeight(), 1e-9);
    // The metrics belong to the font's own em and are scaled to the run's. With an ascent of 15,
    // an em of 16 and emY of 8, the ascent is 7.5. The lower limit on em prevents a division by
    // zero.
    const double asc = f.metrics().tmAscent * run.emY / em;
    const double desc = f.metrics().tmDescent * run.emY / em;
    TextCover cover;
    for (const DeviceGlyph& g : run.glyphs)
      cover.addGlyph(g.x, g.y, f.advance(g.ch) * run.emX / em, asc, desc, 1.0, 0.0);
    // An opaque background can reach past the glyph cells, so its corners count too.
    if (run.opaque)
      for (const POINT& q : run.box) cover.add(q.x, q.y);
    // The recorded bounds include their last pixel, hence the 1 taken off after rounding up: a
    // cover from 10.2 to 20.0 gives 10 to 19, and one ending at 20.3 gives 20.
    const RECT expected{
        static_cast<int>(std::floor(cover.minX)), static_cast<int>(std::floor(cover.minY)),
        static_cast<int>(std::ceil(cover.maxX)) - 1, static_cast<int>(std::ceil(cover.maxY)) - 1};
    const RECT got = page->header().rclBounds;
    EXPECT_EQ(got.left, expected.left);
    EXPECT_EQ(got.top, expected.top);
    EXPECT_EQ(got.right, expected.right);
    EXPECT_EQ(got.bottom, expected.bottom);
    recording.SelectObject(GetStockObject(SYSTEM_FONT));
    capture.SelectObject(GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
  }
}

// Measures and positions round as std::lround does, halves away from zero, and clamp far out.
TEST(LevelTextCover, RoundingIsThatOfTheLibrary) {
  // The value just below one half catches rounding done by adding 0.5 and cutting off, since that
  // sum is already 1.0 in a double, while the right answer is 0.
  const double values[] = {0.0,
                           -0.0,
                           0.5,
                           -0.5,
                           1.5,
                           -1.5,
                           2.5,
                           -2.5,
                           0.49999999999999994,
                           -0.49999999999999994,
                           1e-300,
                           12345.5,
                           -12345.5,
                           999999999.4,
                           -999999999.4,
                           4503599627370495.5 / 1e7,
                           0.5000000000000001,
                           318.75,
                           17.999999999999996};
  for (double v : values) EXPECT_EQ(detail::RoundToInt(v), std::lround(v)) << v;
  // Steps of an eighth cover -2500 to 2500. Where i is a multiple of 3 nothing is added, so exact
  // halves occur, as 12 / 8 = 1.5, which rounds to 2; otherwise the value is moved slightly away
  // from zero.
  for (int i = -20000; i <= 20000; ++i) {
    const double v = i / 8.0 + (i % 3) * 1e-12;
    ASSERT_EQ(detail::RoundToInt(v), std::lround(v)) << v;
  }
  // The limits are written out because std::lround does not clamp, and its result for a NaN is
  // unspecified. A NaN must come out as the lower limit.
  EXPECT_EQ(detail::RoundToInt(1e9), 1000000000);
  EXPECT_EQ(detail::RoundToInt(-3e15), -1000000000);
  EXPECT_EQ(detail::RoundToInt(std::nan("")), -1000000000);
}

}  // namespace
}  // namespace gdi
