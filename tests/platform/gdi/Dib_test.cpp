// Device-independent bitmaps: every depth, both row orders, palettes, and headers that disagree
// with their data.

#include <gtest/gtest.h>

#include <cstring>

#include "GdiTestUtil.h"
#include "platform/gdi/Dib.h"

namespace gdi {
namespace {

// Builds a packed DIB: BITMAPINFOHEADER, palette, rows (already padded by the caller's bytes).
std::vector<std::uint8_t> Packed(int w, int h, int bpp, std::vector<std::uint32_t> palette,
                                 std::vector<std::uint8_t> rows, std::uint32_t compression = BI_RGB,
                                 std::uint32_t clrUsed = 0) {
  // The vector starts as 40 zero bytes, so header fields not written below, such as the image
  // size, reach the decoder as 0.
  std::vector<std::uint8_t> b(40);
  auto p32 = [&](std::size_t o, std::uint32_t v) { std::memcpy(&b[o], &v, 4); };
  p32(0, 40);
  p32(4, static_cast<std::uint32_t>(w));
  // A negative height marks a top-down bitmap; the cast keeps its two's complement bits, so -2 is
  // stored as 0xFFFFFFFE.
  p32(8, static_cast<std::uint32_t>(h));
  // Planes and depth are 16-bit fields, but their values here fit in the low byte, so the high
  // byte stays 0.
  b[12] = 1;
  b[14] = static_cast<std::uint8_t>(bpp);
  p32(16, compression);
  // A non-zero clrUsed overrides the real palette size, which lets a case claim more colours than
  // it supplies.
  p32(32, clrUsed ? clrUsed : static_cast<std::uint32_t>(palette.size()));
  // Each colour is 0x00RRGGBB and goes out low byte first, giving the blue, green, red, reserved
  // order of a palette entry.
  for (std::uint32_t c : palette)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(c >> (8 * i)));
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

// Expected pixels are 0xAARRGGBB with full alpha, while the palettes passed to Packed have a zero
// top byte, so the decoder has to supply the opaque alpha itself.
constexpr std::uint32_t kR = 0xFFFF0000u, kG = 0xFF00FF00u, kB = 0xFF0000FFu, kW = 0xFFFFFFFFu;

struct DecodeCase {
  const char* name;
  std::vector<std::uint8_t> data;
  // Expected pixels top row first, 2 x 2.
  std::uint32_t px[4];
};

TEST(Dib, DecodesEveryDepthAndRowOrder) {
  // Rows are padded to four bytes. In the 1 bpp case 0x40 starts with bits 0, 1, so the bottom row
  // is red, white; 0x80 starts with 1, 0, so the top row is white, red. In the 555 case 0x7C00 is
  // a red of 31, which must widen to 255. An index with no palette entry decodes to opaque black.
  const DecodeCase cases[] = {
      // Bottom-up: the first row in the data is the bottom row of the image.
      {"1 bpp",
       Packed(2, 2, 1, {0xFF0000, 0xFFFFFF}, {0x40, 0, 0, 0, 0x80, 0, 0, 0}),
       {kW, kR, kR, kW}},
      {"4 bpp",
       Packed(2, 2, 4, {0xFF0000, 0x00FF00, 0x0000FF}, {0x12, 0, 0, 0, 0x01, 0, 0, 0}),
       {kR, kG, kG, kB}},
      {"8 bpp", Packed(2, 2, 8, {0xFF0000, 0x00FF00}, {1, 0, 0, 0, 0, 1, 0, 0}), {kR, kG, kG, kR}},
      {"8 bpp index beyond palette",
       Packed(2, 1, 8, {0xFF0000}, {0, 7, 0, 0}),
       {kR, 0xFF000000u, 0, 0}},
      {"16 bpp 555",
       Packed(2, 2, 16, {}, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F}),
       {kB, kW, kR, kG}},
      {"24 bpp",
       Packed(2, 2, 24, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0}),
       {kB, kW, kR, kG}},
      {"32 bpp top-down",
       Packed(2, -2, 32, {}, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0}),
       {kR, kG, kB, kW}},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Dib d;
    std::string err;
    ASSERT_TRUE(Dib::DecodePacked(c.data.data(), c.data.size(), &d, &err)) << err;
    // The bound comes from the decoded size, so the 2 x 1 case leaves the last two entries of px
    // unread. A new case must not decode to more than four pixels.
    for (int i = 0; i < d.width() * d.height(); ++i) EXPECT_EQ(d.pixels()[i], c.px[i]) << i;
  }
}

TEST(Dib, HeadersThatDisagreeWithTheirDataAreErrors) {
  // A row of 3 pixels takes 9 bytes, padded to 12, and two rows make 24. The sample is therefore
  // exactly long enough, and dropping a single byte makes it short.
  std::vector<std::uint8_t> good = Packed(3, 2, 24, {}, std::vector<std::uint8_t>(24, 0));
  // Edits a copy, so cases don't affect one another. The write is four bytes wide: at offset 14 it
  // sets the depth and also rewrites the low half of the compression field with the 0 it already
  // held.
  auto with = [&](std::size_t off, std::uint32_t v) {
    std::vector<std::uint8_t> b = good;
    std::memcpy(&b[off], &v, 4);
    return b;
  };
  // The two palette cases rely on the clrUsed override: 3 colours claimed at 1 bpp, where a pixel
  // can name only 2, and 200 entries (800 bytes) claimed with 4 bytes present.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
  } cases[] = {
      {"bits short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
      {"header truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + 30)},
      {"unknown header size", with(0, 41)},
      {"zero width", with(4, 0)},
      {"negative width", with(4, 0xFFFFFFFFu)},
      {"zero height", with(8, 0)},
      {"huge", with(4, 0x7FFFFFFF)},
      {"bad depth", with(14, 7)},
      {"two planes", with(12, 2)},
      {"run-length on 24 bits", with(16, BI_RLE8)},
      {"palette beyond depth", Packed(1, 1, 1, {0, 0}, {0, 0, 0, 0}, BI_RGB, 3)},
      {"palette truncated", Packed(1, 1, 8, {0}, {}, BI_RGB, 200)},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    Dib d;
    std::string err;
    EXPECT_FALSE(Dib::DecodePacked(c.data.data(), c.data.size(), &d, &err)) << c.name;
    EXPECT_FALSE(err.empty()) << c.name;
  }
  Dib d;
  // The unedited sample has to decode, otherwise the refusals above would prove nothing about the
  // edits. It also shows that the error pointer may be null.
  EXPECT_TRUE(Dib::DecodePacked(good.data(), good.size(), &d, nullptr));
  // The same bytes are no bitmap file: they begin with the header size 40 instead of the letters
  // BM.
  EXPECT_FALSE(Dib::DecodeFile(good.data(), good.size(), &d, nullptr));
}

TEST(Dib, DecodedSizeIsBoundedBySetting) {
  // A 513 KB run-length body that declares 16384 x 16384 pixels: 1 GiB if it were allocated.
  std::vector<std::uint8_t> runs;
  // Each pair is a run of 255 pixels of index 1. All 262144 pairs describe 66,846,720 pixels,
  // about a quarter of the 268,435,456 that the header declares.
  for (int i = 0; i < 256 * 1024; ++i) runs.insert(runs.end(), {255, 1});
  runs.insert(runs.end(), {0, 1});
  const std::vector<std::uint8_t> huge =
      Packed(16384, 16384, 8, {0xFF0000, 0x00FF00}, runs, BI_RLE8);
  struct Case {
    const char* name;
    std::int64_t limit;  // 0: the default
    int w, h;
    bool ok;
  };
  // The limit is inclusive: 8 x 8 is 64 pixels and passes, 8 x 9 is 72 and fails.
  const Case cases[] = {
      {"huge run-length header under the default", 0, 16384, 16384, false},
      {"at the limit", 64, 8, 8, true},
      {"one row beyond the limit", 64, 8, 9, false},
  };
  for (const Case& c : cases) {
    // The limit is shared static state, so the old value is kept and put back at the end of each
    // pass. The checks in between are EXPECT, not ASSERT, because an early return would leave the
    // changed limit to later tests.
    const std::int64_t previous = Dib::SetMaxPixels(c.limit);
    const std::vector<std::uint8_t> data =
        c.w == 16384 ? huge
                     : Packed(c.w, c.h, 8, {0xFF0000},
                              std::vector<std::uint8_t>(static_cast<size_t>(c.w) * c.h, 0));
    Dib d;
    std::string err;
    EXPECT_EQ(Dib::DecodePacked(data.data(), data.size(), &d, &err), c.ok) << c.name;
    if (!c.ok) {
      // Comparing the exact message shows that the size caused the refusal and not some other
      // defect of the data.
      EXPECT_EQ(err, "bitmap too large") << c.name;
    }
    Dib::SetMaxPixels(previous);
  }
  EXPECT_EQ(Dib::MaxPixels(), Dib::kDefaultMaxPixels);
}

TEST(Dib, RunLengthBitmaps) {
  struct Case {
    const char* name;
    // Data is read in pairs of count and value, and a zero count starts an escape. {0, 3, 2, 1, 0,
    // 0} is three literal indices plus a pad byte to keep the length even; {0, 2, 2, 0} jumps two
    // pixels right and no rows, leaving index 0 behind it; {4, 0x12} alternates the nibbles 1, 2,
    // 1, 2.
    std::vector<std::uint8_t> data;
    bool ok;
    std::vector<std::uint32_t> px;  // top row first
  } cases[] = {
      // Bottom row: two of index 1; end of line; top row: 0 then 1; end of bitmap.
      {"8-bit runs",
       Packed(2, 2, 8, {0xFF0000, 0x00FF00}, {2, 1, 0, 0, 1, 0, 1, 1, 0, 1}, BI_RLE8),
       true,
       {kR, kG, kG, kG}},
      {"8-bit literal run",
       Packed(3, 1, 8, {0xFF0000, 0x00FF00, 0x0000FF}, {0, 3, 2, 1, 0, 0, 0, 1}, BI_RLE8),
       true,
       {kB, kG, kR}},
      {"4-bit alternating",
       Packed(4, 1, 4, {0xFF0000, 0x00FF00, 0x0000FF}, {4, 0x12, 0, 1}, BI_RLE4),
       true,
       {kG, kB, kG, kB}},
      {"jump leaves the first colour",
       Packed(3, 1, 8, {0xFF0000, 0x00FF00}, {0, 2, 2, 0, 1, 1, 0, 1}, BI_RLE8),
       true,
       {kR, kR, kG}},
      {"runs past the edge are dropped",
       Packed(2, 1, 8, {0xFF0000, 0x00FF00}, {200, 1, 0, 1}, BI_RLE8),
       true,
       {kG, kG}},
      {"literal run truncated", Packed(2, 1, 8, {0xFF0000}, {0, 40, 1}, BI_RLE8), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dib d;
    std::string err;
    ASSERT_EQ(Dib::DecodePacked(c.data.data(), c.data.size(), &d, &err), c.ok) << err;
    if (!c.ok) continue;
    // The size has to match before the loop indexes both arrays by the same counter.
    ASSERT_EQ(static_cast<std::size_t>(d.width() * d.height()), c.px.size());
    for (std::size_t i = 0; i < c.px.size(); ++i) EXPECT_EQ(d.pixels()[i], c.px[i]) << i;
  }
}

TEST(Dib, StretchedDrawingCoversTheDestination) {
  // 2 x 2 bottom-up: bottom row red, green; top row blue, white.
  std::vector<std::uint8_t> bmp =
      Packed(2, 2, 24, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0});
  // The grey background is none of the bitmap's colours, so InkBox counts every pixel the stretch
  // touches.
  auto dc = test::Image(40, 40, RGB(9, 9, 9));
  int lines = dc->StretchDIBits(10, 10, 20, 20, 0, 0, 2, 2, bmp.data() + 40, 16, bmp.data(), 40,
                                DIB_RGB_COLORS, SRCCOPY);
  // The result counts source scan lines, 2, and not the 20 destination rows.
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(test::InkBox(*dc, RGB(9, 9, 9)), (RECT{10, 10, 30, 30}));
  // Every source pixel becomes a 10 x 10 block, so the probes at 12 and 27 fall well inside
  // different blocks.
  EXPECT_EQ(dc->GetPixel(12, 12), test::kBlue);
  EXPECT_EQ(dc->GetPixel(27, 12), test::kWhite);
  EXPECT_EQ(dc->GetPixel(12, 27), test::kRed);
  EXPECT_EQ(dc->GetPixel(27, 27), RGB(0, 255, 0));
  // The bottom source row alone (bottom-up counts rows from the bottom).
  auto row = test::Image(10, 10);
  row->StretchDIBits(0, 0, 4, 2, 0, 0, 2, 1, bmp.data() + 40, 16, bmp.data(), 40, DIB_RGB_COLORS,
                     SRCCOPY);
  EXPECT_EQ(row->GetPixel(0, 0), test::kRed);
  // A damaged header draws nothing and answers 0.
  EXPECT_EQ(dc->StretchDIBits(0, 0, 5, 5, 0, 0, 2, 2, bmp.data() + 40, 15, bmp.data(), 40,
                              DIB_RGB_COLORS, SRCCOPY),
            0);
}

TEST(Dib, FileImagesAndRoundTrip) {
  Dib d(3, 2);
  // Index 4 in a bitmap 3 wide is row 1, column 1, which is the pixel read back below.
  d.pixels()[4] = kR;
  std::vector<std::uint8_t> packed = d.EncodePacked();
  // The file size field stays 0 and must not matter; 54 is the 14-byte file header plus a 40-byte
  // info header.
  std::vector<std::uint8_t> file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
  file.insert(file.end(), packed.begin(), packed.end());
  Dib back;
  ASSERT_TRUE(Dib::DecodeFile(file.data(), file.size(), &back, nullptr));
  EXPECT_EQ(back.pixel(1, 1), kR);
  file[10] = 200;  // data offset past the end: the bits are taken from after the header
  ASSERT_TRUE(Dib::DecodeFile(file.data(), file.size(), &back, nullptr));
  EXPECT_EQ(back.pixel(1, 1), kR);
  file.resize(60);  // a header whose bits are missing altogether
  EXPECT_FALSE(Dib::DecodeFile(file.data(), file.size(), &back, nullptr));
}

}  // namespace
}  // namespace gdi
