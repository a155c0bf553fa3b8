// The preview's layout: the page box, the scroll bars and the zoom commands for each case, the
// first placements, and the page texts.
#include <gtest/gtest.h>

#include "UiTestEnv.h"
#include "core/LanguageLibrary.h"
#include "ui/PreviewCore.h"

namespace {

using kw::ComputePreviewLayout;
using kw::PreviewLayout;
using kw::PreviewLayoutInput;

// An 800 x 600 client, a strip of 29, bars of 17 (so the margin m is 8), quarter-inch units of 24:
// the usable area is 784 x 555.
PreviewLayoutInput Client(int pw, int pl, int zoom, int h = 0, int v = 0) {
  // The usable area follows from 800 - 2 * 8 = 784 and 600 - 29 - 2 * 8 = 555. The bar width, the
  // unit of 24 and the fits flag are not set here and so come from the defaults of
  // PreviewLayoutInput.
  PreviewLayoutInput in;
  in.width = 800;
  in.height = 600;
  in.strip = 29;
  in.paperWidth = pw;
  in.paperLength = pl;
  in.zoom = zoom;
  in.hOffset = h;
  in.vOffset = v;
  return in;
}

// One row of input and expected layout. In the rows, zoom 0 asks for the whole page, 1 for the
// page width and 2 for the actual size. The offsets are in paper pixels, while the bar positions
// count units of 24 from 1, so offset 240 stands at 240 / 24 + 1 = 11.
struct LayoutCase {
  const char* what;
  PreviewLayoutInput in;
  int layoutCase;
  gui::Rect box;
  bool vbar, hbar;
  int vmax, vpos, hmax, hpos;
  int zoom;
  bool fits;
  int hOffset, vOffset;
  int zoomIn, zoomOut;  // -1 untouched, else the state
};

TEST(PreviewLayoutTest, BoxBarsAndCommandsForEveryCase) {
  using R = gui::Rect;
  // Worked numbers: the whole page is scaled to the height, 816 * 555 / 1056 = 429 wide. At page
  // width 570 box rows show 570 * 816 / 781 = 596 paper rows, so the last offset is 1056 - 596 =
  // 460 and the bar ends at 460 / 24 = 19. At actual size the ends are 1600 - 781 = 819 and 2000 -
  // 553 = 1447, giving 34 and 60. An overhang of 800 - 781 = 19 is under one unit but still gets
  // two positions, or the right edge could not be reached.
  const LayoutCase cases[] = {
      {"fits: centred at 1:1, the spare pixel above and right", Client(501, 400, 2), 1,
       R::FromXYWH(149, 115, 501, 400), false, false, 1, 1, 1, 1, 0, true, 0, 0, 0, 0},
      {"whole page limited by the height", Client(816, 1056, 0), 2, R::FromXYWH(185, 37, 429, 555),
       false, false, 1, 1, 1, 1, 0, false, 0, 0, 1, 0},
      {"page width from the top", Client(816, 1056, 1), 3, R::FromXYWH(1, 29, 781, 570), true,
       false, 19, 1, 1, 1, 1, false, 0, 0, 1, 1},
      {"page width keeps an inner offset", Client(816, 1056, 1, 50, 240), 3,
       R::FromXYWH(1, 29, 781, 570), true, false, 19, 11, 1, 1, 1, false, 0, 240, 1, 1},
      {"page width: the last position shows the end", Client(816, 1056, 1, 0, 5000), 3,
       R::FromXYWH(1, 29, 781, 570), true, false, 19, 19, 1, 1, 1, false, 0, 460, 1, 1},
      {"page width of a page shorter than the view", Client(816, 600, 1, 0, 100), 3,
       R::FromXYWH(1, 29, 781, 570), true, false, 1, 1, 1, 1, 1, false, 0, 0, 1, 1},
      {"narrow paper at page width counts paper pixels", Client(600, 2000, 1), 3,
       R::FromXYWH(1, 29, 781, 570), true, false, 59, 1, 1, 1, 1, false, 0, 0, 1, 1},
      {"narrow paper at actual size: vertical bar only, zoom in stays on", Client(600, 2000, 2), 3,
       R::FromXYWH(1, 29, 781, 570), true, false, 59, 1, 1, 1, 2, false, 0, 0, 1, 1},
      {"actual size: both bars at the start", Client(1600, 2000, 2), 4,
       R::FromXYWH(1, 29, 781, 553), true, true, 60, 1, 34, 1, 2, false, 0, 0, 0, 1},
      {"actual size: the last positions show the ends", Client(1600, 2000, 2, 5000, 5000), 4,
       R::FromXYWH(1, 29, 781, 553), true, true, 60, 60, 34, 34, 2, false, 819, 1447, 0, 1},
      {"actual size of a page that fits vertically keeps it at the top",
       Client(1600, 500, 2, 0, 100), 4, R::FromXYWH(1, 29, 781, 553), true, true, 1, 1, 34, 1, 2,
       false, 0, 0, 0, 1},
      {"actual size of a page a little wider than the box: two positions, the end reachable",
       Client(800, 2000, 2, 5000, 0), 4, R::FromXYWH(1, 29, 781, 553), true, true, 60, 1, 2, 2, 2,
       false, 19, 0, 0, 1},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PreviewLayout l = ComputePreviewLayout(c.in);
    EXPECT_EQ(l.layoutCase, c.layoutCase);
    EXPECT_EQ(l.box, c.box);
    EXPECT_EQ(l.vbar.visible, c.vbar);
    EXPECT_EQ(l.hbar.visible, c.hbar);
    // The range and position columns count only for a bar the case shows; for a hidden bar they
    // are filler.
    if (c.vbar) {
      EXPECT_EQ(l.vbar.max, c.vmax);
      EXPECT_EQ(l.vbar.position, c.vpos);
    }
    if (c.hbar) {
      EXPECT_EQ(l.hbar.max, c.hmax);
      EXPECT_EQ(l.hbar.position, c.hpos);
    }
    EXPECT_EQ(l.zoom, c.zoom);
    EXPECT_EQ(l.fits, c.fits);
    EXPECT_EQ(l.hOffset, c.hOffset);
    EXPECT_EQ(l.vOffset, c.vOffset);
    // The state is optional, and reading an empty optional is undefined behaviour, so a missing
    // value ends the test here.
    ASSERT_TRUE(l.zoomIn.has_value());
    EXPECT_EQ(*l.zoomIn, c.zoomIn == 1);
    EXPECT_EQ(*l.zoomOut, c.zoomOut == 1);
  }
}

TEST(PreviewLayoutTest, BarsArePlacedAlongTheEdges) {
  // With both bars the corner stays free: the horizontal bar stops at 800 - 17 = 783, and the
  // vertical one runs from 29 to 600 - 17 = 583, a length of 554. Without the horizontal bar it
  // runs to the bottom, 600 - 29 = 571.
  const PreviewLayout both = ComputePreviewLayout(Client(1600, 2000, 2));
  EXPECT_EQ(both.hbar.rect, gui::Rect::FromXYWH(0, 583, 783, 17));
  EXPECT_EQ(both.vbar.rect, gui::Rect::FromXYWH(783, 29, 17, 554));
  const PreviewLayout width = ComputePreviewLayout(Client(816, 1056, 1));
  EXPECT_EQ(width.vbar.rect, gui::Rect::FromXYWH(783, 29, 17, 571));
}

TEST(PreviewLayoutTest, LayoutCaseOneWinsWhateverTheLevelAndFitsKeepsItsValueInCaseThree) {
  // A page of 500 x 400 fits in 784 x 555, so each requested level ends in case 1 and the level
  // handed back is 0.
  for (int zoom : {0, 1, 2}) {
    const PreviewLayout l = ComputePreviewLayout(Client(500, 400, zoom, 30, 30));
    EXPECT_EQ(l.layoutCase, 1) << zoom;
    EXPECT_EQ(l.zoom, 0);
  }
  PreviewLayoutInput in = Client(816, 1056, 1);
  // At page width the flag that came in is handed back unchanged; at whole page, tested next, the
  // layout clears it itself.
  in.fits = true;
  EXPECT_TRUE(ComputePreviewLayout(in).fits);
  in.zoom = 0;
  EXPECT_FALSE(ComputePreviewLayout(in).fits);
}

TEST(PreviewLayoutTest, NoPaperGivesAnEmptyBoxAndNoBars) {
  // A paper width of 0 must not reach the scaling, where it would be a divisor. The offsets of 10
  // show that old scroll values are dropped too.
  const PreviewLayout l = ComputePreviewLayout(Client(0, 1056, 1, 10, 10));
  EXPECT_TRUE(l.box.IsEmpty());
  EXPECT_FALSE(l.vbar.visible);
  EXPECT_EQ(l.vOffset, 0);
}

TEST(PreviewLayoutTest, FirstPlacements) {
  const gui::Rect desktop = gui::Rect::FromXYWH(0, 0, 1920, 1080);
  // Both kinds of window are centred, but they round a half pixel differently: (1920 - 1645) / 2 =
  // 137.5 becomes 137 here, while (1000 - 875) / 2 = 62.5 becomes 63 for the MDI window. Sharing
  // one centring helper would shift one of them.
  EXPECT_EQ(kw::DialogPlacementRect(desktop, true), gui::Rect::FromXYWH(137, 135, 1645, 810));
  EXPECT_EQ(kw::DialogPlacementRect(desktop, false), gui::Rect::FromXYWH(480, 60, 960, 960));
  EXPECT_EQ(kw::MdiPlacementRect(1000, 800, true), gui::Rect::FromXYWH(63, 50, 875, 700));
  EXPECT_EQ(kw::MdiPlacementRect(1000, 800, false), gui::Rect::FromXYWH(125, 25, 750, 750));
}

// The expected texts are English, so these tests run on UiTest, which loads the language library;
// the layout tests above are plain arithmetic and need no fixture.
class PreviewTextTest : public kwtest::UiTest {};

TEST_F(PreviewTextTest, PageTexts) {
  struct Case {
    int32_t page;
    bool ofTotal;
    int32_t total;
    std::string text;
  } const cases[] = {
      {3, false, 12, "Page 3"},
      {3, true, 12, "Page 3 of 12"},
      {1, true, 0, "Page 1 of 0"},
      {32000, false, 0, "Page 32000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kw::PreviewCore::PageText(c.page, c.ofTotal, c.total), c.text) << c.page;
  EXPECT_EQ(kw::PreviewCore::ProgressText(-1), "Page (-1)");
  EXPECT_EQ(kw::PreviewCore::ProgressText(4), "Page (4)");
}

}  // namespace
