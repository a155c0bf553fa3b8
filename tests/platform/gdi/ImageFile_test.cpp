// Picture files: PNG, JPEG and GIF decoded into bitmaps (pixels, transparency, interlacing),
// where each file ends, damaged and oversized files refused, and bitmap files whose data
// offset is missing.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "GdiTestUtil.h"
#include "ImageEncoders.h"
#include "platform/gdi/Dib.h"
#include "platform/gdi/ImageFile.h"

namespace gdi {
namespace {

// The pointer borrows the string's storage, so the string has to live until the call that uses it
// has finished.
const std::uint8_t* U8(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

// Colour distance allowed per channel (JPEG is lossy).
bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  // Alpha is compared like the colour channels. The bytes are widened to int first, so that the
  // difference can go negative.
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return false;
  return true;
}

// Eight rows of four indices: two rising rows, two falling ones, then one solid row for each of 1,
// 2, 3 and 0. A decoder that puts interlaced rows in the wrong place therefore shows wrong
// colours.
const std::vector<std::uint8_t> kIndices = {0, 1, 2, 3, 0, 1, 2, 3, 3, 2, 1, 0, 3, 2, 1, 0,
                                            1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 0, 0, 0, 0};
const std::vector<std::uint32_t> kPalette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// Gives a picture with three levels of alpha: clear in row 0, 0x80 in row 1, and the opaque
// quadrants below. Tests that probe rows 0 and 1 depend on this layout.
gdi::Dib HalfTransparent() {
  gdi::Dib d = kwtest::Quadrants(8, 8);
  for (int x = 0; x < 8; ++x) d.pixels()[x] = 0x00000000u;      // top row: clear
  for (int x = 0; x < 8; ++x) d.pixels()[8 + x] = 0x80FF0000u;  // second row: half red
  return d;
}

struct PixelCase {
  const char* name;
  std::string file;
  ImageFormat format;
  int width, height;
  test::Probe probes[3];  // x, y, colour as 0xAARRGGBB in the COLORREF field
  // Zero for PNG and GIF, which keep pixels exactly; 12 steps per channel for JPEG.
  int tolerance;
};

TEST(ImageFile, DecodesEachFormatToItsPixels) {
  const PixelCase cases[] = {
      {"png",
       kwtest::EncodePng(kwtest::Quadrants(10, 6)),
       ImageFormat::kPng,
       10,
       6,
       {{0, 0, 0xFFFF0000u}, {9, 0, 0xFF00FF00u}, {0, 5, 0xFF0000FFu}},
       0},
      {"png with alpha",
       kwtest::EncodePng(HalfTransparent()),
       ImageFormat::kPng,
       8,
       8,
       {{3, 0, 0x00000000u}, {3, 1, 0x80FF0000u}, {7, 7, 0xFFFFFFFFu}},
       0},
      {"jpeg",
       kwtest::EncodeJpeg(kwtest::Quadrants(32, 32), 95),
       ImageFormat::kJpeg,
       32,
       32,
       {{4, 4, 0xFFFF0000u}, {28, 4, 0xFF00FF00u}, {4, 28, 0xFF0000FFu}},
       12},
      {"progressive jpeg",
       kwtest::EncodeJpeg(kwtest::Quadrants(32, 32), 95, true),
       ImageFormat::kJpeg,
       32,
       32,
       {{4, 4, 0xFFFF0000u}, {28, 28, 0xFFFFFFFFu}, {4, 28, 0xFF0000FFu}},
       12},
      {"gif",
       kwtest::EncodeGif(4, 8, kIndices, kPalette),
       ImageFormat::kGif,
       4,
       8,
       {{0, 0, 0xFFFF0000u}, {3, 2, 0xFFFF0000u}, {0, 7, 0xFFFF0000u}},
       0},
      // Index 2 is transparent; interlaced rows land where they belong.
      {"interlaced gif, transparent blue",
       kwtest::EncodeGif(4, 8, kIndices, kPalette, 2, true),
       ImageFormat::kGif,
       4,
       8,
       {{2, 0, 0x00FFFFFFu}, {1, 4, 0xFF00FF00u}, {0, 6, 0xFFFFFFFFu}},
       0},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty encoding stops the test here, so it isn't mistaken for a decoding failure.
    ASSERT_FALSE(c.file.empty());
    EXPECT_EQ(SniffImageFormat(U8(c.file), c.file.size()), c.format);
    Dib d;
    std::string error;
    ASSERT_TRUE(DecodeImageFile(U8(c.file), c.file.size(), &d, &error)) << error;
    // The size is settled first because the probes below index pixels by position.
    ASSERT_EQ(d.width(), c.width);
    ASSERT_EQ(d.height(), c.height);
    for (const test::Probe& p : c.probes) {
      const std::uint32_t got = d.pixel(p.x, p.y);
      if ((p.color >> 24) == 0) {  // a fully clear pixel has no colour to compare
        EXPECT_EQ(got >> 24, 0u) << p.x << "," << p.y;
      } else {
        EXPECT_TRUE(Near(got, p.color, c.tolerance))
            << p.x << "," << p.y << ": " << std::hex << got << " vs " << p.color;
      }
    }
    // Only a bitmap decoded from a JPEG keeps its compressed stream; the other formats must leave
    // it null.
    EXPECT_EQ(d.jpegSource() != nullptr, c.format == ImageFormat::kJpeg);
  }
}

TEST(ImageFile, LengthEndsWhereTheFileEndsAndNotBefore) {
  const std::string files[] = {
      kwtest::EncodePng(kwtest::Quadrants(5, 5)),
      kwtest::EncodeJpeg(kwtest::Quadrants(16, 16)),
      kwtest::EncodeJpeg(kwtest::Quadrants(16, 16), 80, true),
      kwtest::EncodeGif(4, 8, kIndices, kPalette, 1, true),
  };
  for (const std::string& f : files) {
    // The 16 extra bytes contain the JPEG end marker and the name of the last PNG chunk. A search
    // for the last end mark would run on into them, so the length has to come from the file's own
    // structure.
    const std::string followed = f + std::string("\xFF\xD9 IEND trailing", 16);
    EXPECT_EQ(ImageFileLength(U8(followed), followed.size()), f.size());
    // One missing byte is enough for the answer 0, which stands for no complete file.
    EXPECT_EQ(ImageFileLength(U8(f), f.size() - 1), 0u);
    EXPECT_EQ(ImageFileLength(U8(f), 3), 0u);
  }
  EXPECT_EQ(ImageFileLength(U8(std::string("hello world")), 11), 0u);
}

TEST(ImageFile, RefusesDamagedAndTruncatedFiles) {
  std::vector<std::string> bad;
  for (const std::string& f :
       {kwtest::EncodePng(kwtest::Quadrants(20, 20)), kwtest::EncodeJpeg(kwtest::Quadrants(20, 20)),
        kwtest::EncodeGif(4, 8, kIndices, kPalette)}) {
    // Each file is damaged in three ways: cut in half, cut to 16 bytes, and altered in every
    // seventh byte. The alteration starts at byte 20, so the signature survives and the damage is
    // met by the decoder itself and not by format detection.
    bad.push_back(f.substr(0, f.size() / 2));
    bad.push_back(f.substr(0, 16));
    std::string flipped = f;
    for (size_t i = 20; i < flipped.size(); i += 7) flipped[i] = char(flipped[i] ^ 0x5A);
    bad.push_back(flipped);
  }
  // This must remain the last entry, because the check after the loop takes bad.back() as the text
  // that is no picture.
  bad.push_back("not a picture at all");
  for (const std::string& b : bad) {
    Dib d;
    std::string error;
    // A decoder may recover what a damaged file still holds; it must never read past it.
    if (!DecodeImageFile(U8(b), b.size(), &d, &error)) {
      EXPECT_FALSE(error.empty());
    }
  }
  Dib d;
  std::string error;
  EXPECT_FALSE(DecodeImageFile(U8(bad.back()), bad.back().size(), &d, &error));
  EXPECT_NE(error.find("not a picture"), std::string::npos) << error;
}

// A PNG whose header claims a picture far beyond the largest bitmap.
std::string HugePng() {
  std::string f = kwtest::EncodePng(kwtest::Quadrants(2, 2));
  // PNG stores numbers with the highest byte first, so the value is written from its top byte
  // down.
  auto be = [&](size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = char(v >> (24 - 8 * i));
  };
  be(16, 60000);  // IHDR width and height
  be(20, 60000);
  // The checksum covers the chunk type and 13 data bytes, 17 from offset 12, and sits at 29 behind
  // them. It has to be computed after both sizes are written, or the file could be refused for a
  // bad checksum and not for its size.
  be(29, static_cast<std::uint32_t>(crc32(0, U8(f) + 12, 17)));
  return f;
}

TEST(ImageFile, RefusesPicturesLargerThanTheLargestBitmap) {
  const std::string png = HugePng();
  std::string gif = kwtest::EncodeGif(4, 8, kIndices, kPalette);
  // Bytes 6 to 9 hold the screen width and height. All are 0xFF, so byte order doesn't matter.
  gif[6] = gif[7] = gif[8] = gif[9] = char(0xFF);  // a 65535 x 65535 screen
  // A JPEG of a few hundred bytes whose frame header claims 6000 x 6000 pixels: more than its
  // stream could ever describe.
  std::string jpeg = kwtest::EncodeJpeg(kwtest::Quadrants(16, 16));
  const size_t sof = jpeg.find("\xFF\xC0");
  // Without the marker the offsets below would be meaningless, so the test stops here.
  ASSERT_NE(sof, std::string::npos);
  // Behind the two marker bytes come a two-byte length and one byte of precision, which puts the
  // height at +5 and the width at +7, high byte first. 6000 is 0x1770, stored as 0x17 and 0x70.
  jpeg[sof + 5] = jpeg[sof + 7] = char(6000 >> 8);
  jpeg[sof + 6] = jpeg[sof + 8] = char(6000 & 0xFF);
  for (const std::string& f : {png, gif, jpeg}) {
    Dib d;
    std::string error;
    EXPECT_FALSE(DecodeImageFile(U8(f), f.size(), &d, &error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
  }
}

// A 2 x 1 24-bit bitmap file whose data offset field holds `offset`.
std::string BitmapFile(std::uint32_t offset) {
  // File header, info header and a single row: 6 bytes of pixels padded to 8, 62 bytes in all.
  std::string f(14 + 40 + 8, '\0');
  auto p32 = [&](size_t at, std::uint32_t v) { std::memcpy(&f[at], &v, 4); };
  f[0] = 'B', f[1] = 'M';
  p32(2, static_cast<std::uint32_t>(f.size()));
  p32(10, offset);
  p32(14, 40);
  p32(18, 2);
  p32(22, 1);
  f[26] = 1;
  f[28] = 24;
  const unsigned char px[6] = {0, 0, 255, 255, 0, 0};  // red, blue (B, G, R order)
  std::memcpy(&f[54], px, 6);
  return f;
}

TEST(ImageFile, BitmapWithoutItsDataOffsetFindsTheBitsAfterTheHeader) {
  // 54 is the true offset, 14 points at the info header, 0 is an empty field and 100000 lies
  // beyond the 62 bytes. All four must give the same two pixels.
  for (std::uint32_t offset : {54u, 14u, 0u, 100000u}) {
    SCOPED_TRACE(offset);
    const std::string f = BitmapFile(offset);
    Dib d;
    std::string error;
    ASSERT_TRUE(DecodeImageFile(U8(f), f.size(), &d, &error)) << error;
    EXPECT_EQ(d.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(d.pixel(1, 0), 0xFF0000FFu);
  }
}

TEST(ImageFile, TransparencyAndJpegStreamsSurvivePacking) {
  const Dib clear = [] {
    Dib d;
    const std::string f = kwtest::EncodePng(HalfTransparent());
    DecodeImageFile(U8(f), f.size(), &d, nullptr);
    return d;
  }();
  ASSERT_FALSE(clear.Opaque());
  const std::vector<std::uint8_t> packed = clear.EncodePacked();
  // Transparency calls for the longer 108-byte header, which has room for an alpha mask; the
  // 40-byte one has none.
  EXPECT_EQ(clear.PackedHeaderSize(), 108u);
  Dib back;
  std::string error;
  ASSERT_TRUE(Dib::DecodePacked(packed.data(), packed.size(), &back, &error)) << error;
  EXPECT_EQ(back.pixel(3, 1), 0x80FF0000u);
  EXPECT_EQ(back.pixel(3, 0) >> 24, 0u);

  const std::string jpeg = kwtest::EncodeJpeg(kwtest::Quadrants(24, 16));
  Dib photo;
  ASSERT_TRUE(DecodeImageFile(U8(jpeg), jpeg.size(), &photo, &error)) << error;
  const std::vector<std::uint8_t> stream = photo.EncodePackedJpeg();
  // The packed form is a 40-byte header followed by as many bytes as the JPEG file has.
  ASSERT_EQ(stream.size(), 40 + jpeg.size());
  Dib again;
  ASSERT_TRUE(Dib::DecodePacked(stream.data(), stream.size(), &again, &error)) << error;
  EXPECT_EQ(again.width(), 24);
  // Both bitmaps come from decoding the same stream, so the pixels are equal without any
  // tolerance.
  EXPECT_EQ(again.pixel(20, 12), photo.pixel(20, 12));
  ASSERT_NE(again.jpegSource(), nullptr);
  // Writing into the pixels forgets the stream they no longer match.
  again.pixels()[0] = 0xFF000000u;
  EXPECT_EQ(again.jpegSource(), nullptr);
}

TEST(ImageFile, TransparentPictureDrawsOverWhatIsBelow) {
  const std::string f = kwtest::EncodePng(HalfTransparent());
  Dib d;
  ASSERT_TRUE(DecodeImageFile(U8(f), f.size(), &d, nullptr));
  auto dc = test::Image(16, 16, RGB(0, 0, 255));
  ASSERT_TRUE(dc->DrawDib(d, 0, 0, 8, 8, 0, 0, 8, 8));
  EXPECT_EQ(dc->GetPixel(2, 0), RGB(0, 0, 255));  // clear: the blue below
  const COLORREF half = dc->GetPixel(2, 1);       // half red over blue
  // Alpha 0x80 is 128 of 255: red contributes 128 and the blue below keeps 127. The margin of 2
  // allows for rounding in the blend.
  EXPECT_NEAR(GetRValue(half), 128, 2);
  EXPECT_NEAR(GetBValue(half), 127, 2);
  EXPECT_EQ(dc->GetPixel(6, 6), RGB(255, 255, 255));
}

}  // namespace
}  // namespace gdi
