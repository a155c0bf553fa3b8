// Handles, selection, saved states, mapping and device capabilities.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "GdiTestUtil.h"
#include "platform/gdi/MeasureDC.h"

// fontconfig keeps its configuration and cairo its font options for the life of the process;
// the leak checker of sanitizer builds should not count them.
extern "C" const char* __lsan_default_suppressions() {
  // The sanitizer runtime finds this function by its unmangled name, hence the C linkage; the
  // string holds one suppression pattern per line.
  return "leak:libfontconfig\nleak:libcairo\n";
}

namespace gdi {
namespace {

TEST(Objects, SelectAnswersThePreviousObjectAndNullChangesNothing) {
  auto dc = GetScreenDC();
  HPEN a = CreatePen(PS_SOLID, 2, RGB(1, 2, 3)), b = CreatePen(PS_DASH, 0, 0);
  // A new context starts with the stock black pen, so that is the first answer; each later answer
  // is the pen selected just before.
  EXPECT_EQ(dc->SelectObject(a), GetStockObject(BLACK_PEN));
  EXPECT_EQ(dc->SelectObject(b), a);
  // A null handle and a number that names no object are both refused, and pen b has to stay
  // selected through both.
  EXPECT_FALSE(dc->SelectObject(HGDIOBJ{}));
  EXPECT_FALSE(dc->SelectObject(HGDIOBJ{123456789}));
  EXPECT_EQ(dc->GetCurrentObject(OBJ_PEN), b);
  EXPECT_EQ(dc->SelectObject(GetStockObject(NULL_PEN)), b);
  DeleteObject(a);
  DeleteObject(b);
}

TEST(Objects, DeletedHandlesBecomeInvalidAndStockObjectsStay) {
  // Counted before the brush is made, because objects from elsewhere may be alive; the test
  // compares with this baseline, not with zero.
  std::size_t live = LiveObjectCount();
  HBRUSH br = CreateSolidBrush(RGB(10, 20, 30));
  EXPECT_EQ(GetObjectType(br), OBJ_BRUSH);
  LOGBRUSH lb;
  ASSERT_TRUE(GetObject(br, &lb));
  EXPECT_EQ(lb.lbColor, RGB(10, 20, 30));
  EXPECT_TRUE(DeleteObject(br));
  EXPECT_FALSE(DeleteObject(br));
  EXPECT_EQ(GetObjectType(br), 0);
  EXPECT_FALSE(GetObject(br, &lb));
  EXPECT_EQ(LiveObjectCount(), live);
  HGDIOBJ white = GetStockObject(WHITE_BRUSH);
  // Deleting a stock object reports success but leaves the handle valid.
  EXPECT_TRUE(DeleteObject(white));
  EXPECT_EQ(GetObjectType(white), OBJ_BRUSH);
  struct {
    int index, type;
  } stock[] = {{WHITE_BRUSH, OBJ_BRUSH}, {NULL_BRUSH, OBJ_BRUSH}, {BLACK_PEN, OBJ_PEN},
               {NULL_PEN, OBJ_PEN},      {SYSTEM_FONT, OBJ_FONT}, {DEFAULT_GUI_FONT, OBJ_FONT}};
  for (auto s : stock) EXPECT_EQ(GetObjectType(GetStockObject(s.index)), s.type) << s.index;
  EXPECT_FALSE(GetStockObject(9));
  EXPECT_FALSE(GetStockObject(-1));
  EXPECT_FALSE(CreatePen(7, 1, 0));
}

TEST(Objects, AnObjectDeletedWhileSelectedKeepsDrawing) {
  auto dc = test::Image(10, 10);
  HBRUSH red = CreateSolidBrush(test::kRed);
  // The brush has to be selected before it is deleted, since its handle can't be looked up
  // afterwards.
  dc->SelectObject(red);
  DeleteObject(red);
  // Without a pen no outline is drawn, so the pixel can only get its colour from the brush.
  dc->SelectObject(GetStockObject(NULL_PEN));
  dc->Rectangle(0, 0, 5, 5);
  EXPECT_EQ(dc->GetPixel(1, 1), test::kRed);
}

TEST(Objects, SaveAndRestoreState) {
  auto dc = GetScreenDC();
  dc->SetTextColor(RGB(1, 1, 1));
  // SaveDC answers the new depth: level 1 holds colour (1,1,1), level 2 holds (2,2,2) with the
  // transparent mode.
  EXPECT_EQ(dc->SaveDC(), 1);
  dc->SetTextColor(RGB(2, 2, 2));
  dc->SetBkMode(TRANSPARENT);
  EXPECT_EQ(dc->SaveDC(), 2);
  dc->SetTextColor(RGB(3, 3, 3));
  EXPECT_TRUE(dc->RestoreDC(-1));
  EXPECT_EQ(dc->GetTextColor(), RGB(2, 2, 2));
  // A positive argument names a level, a negative one counts back from the top. Returning to level
  // 1 takes it off too, so the three calls at the end find nothing to restore.
  EXPECT_TRUE(dc->RestoreDC(1));
  EXPECT_EQ(dc->GetTextColor(), RGB(1, 1, 1));
  EXPECT_EQ(dc->GetBkMode(), OPAQUE);
  EXPECT_FALSE(dc->RestoreDC(-1));
  EXPECT_FALSE(dc->RestoreDC(0));
  EXPECT_FALSE(dc->RestoreDC(5));
}

// Expected result per axis: (logical - wOrg) * vExt / wExt + vOrg. For the printer case, x is 96 *
// 600 / 96 - 50 = 550. The isotropic case uses the smaller scale, 50 / 100, on both axes, so 10
// becomes 5.
struct MapCase {
  const char* name;
  int mode;
  POINT wOrg, vOrg;
  SIZE wExt, vExt;
  // Checked in both directions, so a new case needs numbers that divide evenly, or rounding would
  // break the way back.
  POINT logical, device;
};

TEST(Mapping, WindowToViewportTransform) {
  const MapCase cases[] = {
      {"text with origins", MM_TEXT, {10, 20}, {100, 200}, {1, 1}, {1, 1}, {15, 25}, {105, 205}},
      {"printer 96 on 600",
       MM_ANISOTROPIC,
       {0, 0},
       {-50, -50},
       {96, 96},
       {600, 600},
       {96, 48},
       {550, 250}},
      {"anisotropic", MM_ANISOTROPIC, {0, 0}, {0, 0}, {100, 100}, {200, 50}, {10, 10}, {20, 5}},
      {"isotropic keeps aspect",
       MM_ISOTROPIC,
       {0, 0},
       {0, 0},
       {100, 100},
       {200, 50},
       {10, 10},
       {5, 5}},
      {"preview zoom", MM_ANISOTROPIC, {0, 0}, {20, 20}, {96, 96}, {48, 48}, {100, 100}, {70, 70}},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto dc = GetScreenDC();
    // The mode comes first because Windows ignores extents under MM_TEXT; it also wants the window
    // extent before the viewport extent for MM_ISOTROPIC.
    dc->SetMapMode(c.mode);
    dc->SetWindowOrgEx(c.wOrg.x, c.wOrg.y);
    dc->SetViewportOrgEx(c.vOrg.x, c.vOrg.y);
    dc->SetWindowExtEx(c.wExt.cx, c.wExt.cy);
    dc->SetViewportExtEx(c.vExt.cx, c.vExt.cy);
    POINT p = c.logical;
    dc->LPtoDP(&p, 1);
    EXPECT_EQ(p, c.device);
    dc->DPtoLP(&p, 1);
    EXPECT_EQ(p, c.logical);
  }
  auto dc = GetScreenDC();
  dc->SetMapMode(MM_ANISOTROPIC);
  // A zero window extent would be a divisor in the mapping, so it is refused.
  EXPECT_FALSE(dc->SetWindowExtEx(0, 5));
  EXPECT_EQ(dc->SetMapMode(99), 0);
}

TEST(Devices, CapabilitiesByWindowsIndex) {
  // The printable area is the paper less the offset on both sides: 5100 - 2 * 60 = 4980 and 6600 -
  // 2 * 75 = 6450. HORZSIZE is that width in millimetres: 4980 / 600 * 25.4 = 210.8, rounded to
  // 211. An unknown index answers 0.
  auto printer = CreateInfoDC(600, 5100, 6600, 60, 75);
  struct {
    int index, value;
  } cases[] = {{LOGPIXELSX, 600},
               {LOGPIXELSY, 600},
               {HORZRES, 4980},
               {VERTRES, 6450},
               {PHYSICALWIDTH, 5100},
               {PHYSICALHEIGHT, 6600},
               {PHYSICALOFFSETX, 60},
               {PHYSICALOFFSETY, 75},
               {TECHNOLOGY, DT_RASPRINTER},
               {HORZSIZE, 211},
               {12345, 0}};
  for (auto c : cases) EXPECT_EQ(printer->GetDeviceCaps(c.index), c.value) << c.index;
  POINT off;
  EXPECT_EQ(printer->Escape(GETPRINTINGOFFSET, 0, nullptr, &off), 1);
  EXPECT_EQ(off, (POINT{60, 75}));
  auto screen = GetScreenDC();
  EXPECT_EQ(screen->GetDeviceCaps(LOGPIXELSX), ScreenPixelsPerInch());
  EXPECT_EQ(screen->Escape(GETPRINTINGOFFSET, 0, nullptr, &off), 0);
  EXPECT_FALSE(SetScreenPixelsPerInch(0));
  EXPECT_FALSE(CreateInfoDC(0, 10, 10));
  // An empty side and a size of 1.6 billion pixels both yield no image.
  EXPECT_FALSE(ImageDC::Create(0, 10));
  EXPECT_FALSE(ImageDC::Create(40000, 40000));
}

TEST(Devices, PngHoldsThePixels) {
  auto dc = test::Image(7, 5);
  dc->SetPixel(3, 2, RGB(10, 200, 30));
  // The last corner, with unequal channels, shows up swapped colours, flipped rows or a cut-off
  // edge.
  dc->SetPixel(6, 4, RGB(255, 0, 128));
  std::string path = testing::TempDir() + "gdi_png_roundtrip.png";
  ASSERT_TRUE(dc->SavePng(path));
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Removed before the assertions below, so a failing one leaves no file behind.
  std::remove(path.c_str());
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&img, bytes.data(), bytes.size()));
  // Set after the header is read and before the buffer is sized, because PNG_IMAGE_SIZE depends on
  // the format.
  img.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> px(PNG_IMAGE_SIZE(img));
  // A row stride of 0 means tightly packed rows, which the index below relies on: pixel (3,2)
  // starts at byte (2 * 7 + 3) * 3 = 51.
  ASSERT_TRUE(png_image_finish_read(&img, nullptr, px.data(), 0, nullptr));
  ASSERT_EQ(img.width, 7u);
  ASSERT_EQ(img.height, 5u);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      const std::uint8_t* p = &px[(y * 7 + x) * 3];
      EXPECT_EQ(RGB(p[0], p[1], p[2]), dc->GetPixel(x, y)) << x << "," << y;
    }
}

TEST(Devices, PngIsWrittenWholeOrNotAtAll) {
  auto dc = test::Image(8, 8, test::kRed);
  std::string png;
  ASSERT_TRUE(dc->EncodePng(&png));
  // The PNG signature starts with a non-letter byte, so the letters begin at index 1.
  EXPECT_EQ(png.substr(1, 3), "PNG");
  Status bad = dc->SavePng("/nonexistent-dir/x.png");
  EXPECT_FALSE(bad);
  // The message has to carry the path, so a caller can tell which file failed.
  EXPECT_NE(bad.message.find("/nonexistent-dir/x.png"), std::string::npos);
}

}  // namespace
}  // namespace gdi
