/*
 * Tests how pictures are loaded, read from report records, fitted to their box and printed, and
 * how bitmaps drawn from resources behave. Bitmaps are built in memory by Bmp, put behind
 * hand-made records and read back through a scratch report file, so the file position after a read
 * can be checked as well as the picture. The printing tests draw a pure red picture into an image
 * context and measure where the red landed. The folder tests work in a directory tree of their own
 * that is removed afterwards.
 */
#include "objects/kwPicture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "ObjectsTestSupport.h"
#include "core/CfgRecord.h"
#include "core/Pixels.h"
#include "objects/CreateKwDrawObject.h"
#include "platform/gdi/ImageDC.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Error.h"

namespace {

namespace fs = std::filesystem;
using objtest::Record;
using objtest::ScratchReport;

// Appends the lowest byte first, as bitmap headers need: 0x00000036 becomes 36 00 00 00.
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A bitmap file image of one colour (0xRRGGBB).
std::string Bmp(int w, int h, uint32_t rgb) {
  // The alpha byte is forced to 0xFF so the colour is opaque whatever the caller passes.
  gdi::Dib dib(w, h, 0xFF000000u | rgb);
  const std::vector<uint8_t> packed = dib.EncodePacked();
  std::string out = "BM";
  // The stated file size counts the 14 byte file header too. The loader tests rely on it being
  // exact, since cutting off a single byte must make the picture unreadable.
  Put32(out, static_cast<uint32_t>(14 + packed.size()));
  Put32(out, 0);
  // The pixels start at 54 = 14 + 40, which holds as long as EncodePacked gives a 40 byte
  // information header without a colour table.
  Put32(out, 54);
  out.append(reinterpret_cast<const char*>(packed.data()), packed.size());
  return out;
}

// The 39 fields begin with left, top, width and height. The border fields that follow are 0, so
// with this record the picture alone would be visible.
std::string RectRecord(int w = 100, int h = 50) {
  return Record(2, {"0",
                    "0",
                    std::to_string(w),
                    std::to_string(h),
                    "0",
                    "0",
                    "0",
                    "0",
                    "0",
                    "0",
                    "0",
                    "0",
                    "0",
                    "0",
                    "0",
                    "0",
                    "0",
                    "0",
                    "0",
                    "0",
                    "0",
                    "0",
                    "0",
                    "0",
                    "13",
                    "",
                    "0",
                    "0",
                    "0",
                    "-2",
                    "2",
                    "2",
                    "-2",
                    "255",
                    "255",
                    "255",
                    "N",
                    "22",
                    "22"});
}

// Pads with blanks, so 12 becomes eight blanks and "12". Ten is a minimum width: a number with
// more digits makes the field longer and shifts what comes after it.
std::string TenDigits(int64_t n) {
  char b[16];
  std::snprintf(b, sizeof b, "%10lld", static_cast<long long>(n));
  return b;
}

TEST(DIBColorsTest, PaletteSizeOfAHeader) {
  struct Case {
    uint32_t size;
    uint16_t bitsAt10, bitsAt14;
    uint32_t used;
    uint32_t expected;
  };
  // A 12 byte header has its bit count at offset 10, a larger one at 14. Up to 8 bits give 2 to
  // the power of the bits, so 4 gives 16, unless the header states a used count, as with 17. The
  // 16 byte header ends before offset 32, so the 99 there is ignored and 16 remains.
  const Case kCases[] = {
      {40, 0, 8, 0, 256}, {40, 0, 8, 17, 17}, {12, 4, 0, 0, 16},  {40, 0, 24, 0, 0},
      {12, 24, 0, 0, 0},  {40, 0, 1, 0, 2},   {16, 0, 4, 99, 16},
  };
  for (const Case& c : kCases) {
    uint8_t h[40] = {};
    std::memcpy(h, &c.size, 4);
    std::memcpy(h + 10, &c.bitsAt10, 2);
    std::memcpy(h + 14, &c.bitsAt14, 2);
    std::memcpy(h + 32, &c.used, 4);
    // The full 40 bytes are passed in each case, so it is the size stated inside the header that
    // must decide which fields exist.
    EXPECT_EQ(kw::DIBColors(h, sizeof h), c.expected) << c.size << "/" << c.bitsAt14;
  }
  // A missing header counts as having no colours instead of being read.
  EXPECT_EQ(kw::DIBColors(nullptr, 0), 0u);
}

TEST(kwImageTest, LoadsFromAnOpenFileAndLeavesThePositionRight) {
  const std::string bmp = Bmp(3, 2, 0xFF0000);
  struct Case {
    std::string bytes;
    bool ok;
    uint64_t position;
  };
  // A refused picture puts the position back to where it began, so another reader could try the
  // same bytes. When even the 14 byte file header is incomplete, the position stays where reading
  // stopped, here at 10.
  const Case kCases[] = {
      {bmp + "tail", true, bmp.size()},
      {"XX" + bmp.substr(2) + "tail", false, 0},
      {bmp.substr(0, 10), false, 10},             // fewer than 14 bytes
      {bmp.substr(0, bmp.size() - 1), false, 0},  // the stated size runs past the file
  };
  for (const Case& c : kCases) {
    ScratchReport r(c.bytes);
    kw::kwImage image;
    EXPECT_EQ(image.LoadFromOpenFile(r.file()), c.ok);
    EXPECT_EQ(image.IsValid(), c.ok);
    EXPECT_EQ(r.file().Position(), c.position);
    if (c.ok) {
      EXPECT_EQ(image.Width(), 3);
      EXPECT_EQ(image.Height(), 2);
    }
  }
}

TEST(kwImageTest, LoadersAndCopies) {
  kw::kwImage image;
  EXPECT_FALSE(image.LoadFromFile(""));
  EXPECT_FALSE(image.LoadFromFile("/nonexistent/picture.bmp"));
  EXPECT_FALSE(image.LoadFromDynaString("BM damaged"));
  EXPECT_FALSE(image.LoadFromCodeBlock({}));
  // A block that answers something other than a string is refused, like an empty value instead of
  // a block.
  EXPECT_FALSE(image.LoadFromCodeBlock(rt::Value(rt::ConstBlock(rt::Value(int32_t{3})))));
  EXPECT_TRUE(image.LoadFromCodeBlock(rt::Value(rt::ConstBlock(rt::Value(Bmp(4, 4, 0xFF))))));
  EXPECT_EQ(image.Width(), 4);
  // The clone must own its pixels: it is still valid, and can still be written, after the original
  // is destroyed.
  auto copy = image.Clone();
  image.Destroy();
  EXPECT_FALSE(image.IsValid());
  EXPECT_TRUE(copy->IsValid());
  // Cloning an empty image gives an empty object, not a null pointer.
  EXPECT_FALSE(image.Clone()->IsValid());
  const fs::path p = fs::temp_directory_path() / ("kwobj_w_" + std::to_string(getpid()) + ".bmp");
  ASSERT_TRUE(copy->Write2File(p.string()));
  EXPECT_TRUE(image.LoadFromFile(p.string()));
  EXPECT_EQ(image.Height(), 4);
  fs::remove(p);
  // The file was just removed, and an image without a picture must report failure when asked to
  // write there.
  EXPECT_FALSE(kw::kwImage().Write2File(p.string()));
  objtest::LogDC dc;
  EXPECT_FALSE(kw::kwImage().Draw(dc, 0, 0, 1, 1, 0, 0, true));
}

// Builds three folders, one for each place a picture may be sought, under a root named after the
// process id.
class PictureFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("kwobj_pic_" + std::to_string(getpid()));
    fs::create_directories(root / "data");
    fs::create_directories(root / "rpt");
    fs::create_directories(root / "other");
  }
  // Also removes files a failed test left behind.
  void TearDown() override { fs::remove_all(root); }
  void Write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  fs::path root;
};

TEST_F(PictureFiles, FileIsSoughtInTheDataFolderThenAsWrittenThenInTheReportFolder) {
  struct Case {
    bool inData, asWritten, inRpt;
    std::string expectedFolder;
    bool loaded;
  };
  // Where several files exist the first place in the order wins. In the last case there is none:
  // the source name still ends up as the report folder's path, the last place tried, and the
  // picture is empty.
  const Case kCases[] = {
      {true, true, true, "data", true},
      {false, true, true, "other", true},
      {false, false, true, "rpt", true},
      {false, false, false, "rpt", false},
  };
  for (const Case& c : kCases) {
    // Files of the case before must go first, or an earlier folder would win again.
    for (const char* d : {"data", "rpt", "other"}) fs::remove(root / d / "Logo.bmp");
    if (c.inData) Write(root / "data" / "Logo.bmp", Bmp(2, 2, 0));
    if (c.asWritten) Write(root / "other" / "Logo.bmp", Bmp(2, 2, 0));
    if (c.inRpt) Write(root / "rpt" / "Logo.bmp", Bmp(2, 2, 0));
    // The record names the "other" folder, so finding the file in data or rpt requires the file
    // name to be split from its path.
    const std::string source = (root / "other" / "Logo.bmp").string();
    ScratchReport r(RectRecord() + Record(2, {source, "1", "N", "N", "N"}));
    kw::ObjectReadArgs args = r.Args();
    // Both folder paths are passed with a trailing slash.
    args.dataPath = (root / "data").string() + "/";
    args.rptPath = (root / "rpt").string() + "/";
    kw::kwPicture p;
    EXPECT_TRUE(p.ImportCfg(args, 0));  // a missing file still keeps the object
    EXPECT_EQ(p.CSOURCE, (root / c.expectedFolder / "Logo.bmp").string());
    EXPECT_EQ(p.Image().IsValid(), c.loaded);
  }
}

TEST(kwPictureRead, EmbeddedImageLayouts) {
  const std::string bmp = Bmp(5, 3, 0x00FF00);
  const std::string next = Record(2, {"next"});
  // Layout of version 2 and below: a length, then the image; the records go on after the length.
  const std::string direct = TenDigits(bmp.size() + 7) + bmp + "1234567";
  // Layout of version 3: chunks after a 729-byte wrapper; a short chunk is followed by one zero
  // byte more than its shortfall.
  const std::string joined = std::string(729, 'w') + bmp;
  // Smaller than the 729 byte wrapper, so the wrapper spans several chunks and the bitmap starts
  // in the middle of one.
  const size_t s = 200;
  // The chunk count is rounded up: a joined length of 831 would give (831 + 199) / 200 = 5.
  std::string chunked = TenDigits((joined.size() + s - 1) / s) + TenDigits(s) + TenDigits(0);
  for (size_t at = 0; at < joined.size(); at += s) {
    // substr stops at the end of the data, so the last part may be shorter than 200 and carries
    // its own real length.
    const std::string part = joined.substr(at, s);
    chunked += TenDigits(part.size()) + part;
  }
  struct Case {
    int version;
    std::string data;
    bool result;
    bool valid;
  };
  // The result and the picture are separate things. A version 5 record with a chunk count of 0 is
  // read successfully and has no picture, while bytes that are no picture make the import fail.
  const Case kCases[] = {
      {2, direct, true, true},
      {0, direct, true, true},
      {4, bmp, true, true},
      {3, chunked, true, true},
      {5, TenDigits(0) + TenDigits(100) + TenDigits(0), true, false},
      {2, TenDigits(10) + "0123456789", false, false},
      {4, "not a bitmap..", false, false},
  };
  for (const Case& c : kCases) {
    ScratchReport r(RectRecord() + Record(c.version, {"", "4", "Y", "N", "N", "0"}) + c.data +
                    next);
    kw::kwPicture p;
    EXPECT_EQ(p.ImportCfg(r.Args(), 0), c.result) << c.version;
    EXPECT_EQ(p.Image().IsValid(), c.valid) << c.version;
    if (c.valid) {
      EXPECT_EQ(p.ImageWidth(), 5);
    }
    // The position is checked after a successful import only; for a failed one this test makes no
    // promise about where the file stands.
    if (c.result) {
      EXPECT_EQ(kw::ReadRecord(r.file(), 5, true).payload, "next") << c.version;
    }
  }
}

TEST(kwPictureRead, ChunkPaddingBeyondAnySaneSizeIsADamagedFile) {
  // One chunk is announced with an enormous size, but a single byte of data follows. The import
  // must raise an error instead of trying to fill up the difference.
  std::string data = TenDigits(1) + TenDigits(int64_t{1} << 40) + TenDigits(0) + TenDigits(1) + "x";
  ScratchReport r(RectRecord() + Record(3, {"", "1", "Y"}) + data);
  kw::kwPicture p;
  bool raised = false;
  // The second function runs when the first raises, which is how the error is noticed without
  // ending the test.
  rt::Sequence([&] { p.ImportCfg(r.Args(), 0); }, [&](const rt::Value&) { raised = true; });
  EXPECT_TRUE(raised);
}

TEST(kwPictureRead, FlagsByVersion) {
  struct Case {
    int version;
    bool expression, isFile;
  };
  // The record text is the same each time and both last fields say Y. Version 0 ignores them,
  // version 1 takes the expression flag, and version 2 takes the file flag as well.
  const Case kCases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
  for (const Case& c : kCases) {
    ScratchReport r(RectRecord() + Record(c.version, {"X", "2", "N", "Y", "Y"}));
    kw::kwPicture p;
    p.ImportCfg(r.Args(), 0);
    EXPECT_EQ(p.LEXPRESSION, c.expression) << c.version;
    EXPECT_EQ(p.LEXPISFILE, c.isFile) << c.version;
    EXPECT_FALSE(p.LRETAINASPECTRATIO);
  }
}

class PicturePrint : public ::testing::Test {
 protected:
  // Counts the image's pixels (pure red) and answers their bounding box.
  gdi::RECT RedBox() {
    // Starts inside out so that the first red pixel sets all four edges. If there is none, right
    // stays -1, which the measuring test looks for. Right and bottom are exclusive.
    gdi::RECT r{1000, 1000, -1, -1};
    for (int y = 0; y < img->height(); ++y)
      for (int x = 0; x < img->width(); ++x)
        if (img->GetPixel(x, y) == gdi::RGB(255, 0, 0)) {
          r.left = std::min(r.left, x);
          r.top = std::min(r.top, y);
          r.right = std::max(r.right, x + 1);
          r.bottom = std::max(r.bottom, y + 1);
        }
    return r;
  }
  // Must be declared before device, which is initialised with pointers to it.
  std::unique_ptr<gdi::ImageDC> img = gdi::ImageDC::Create(400, 300);
  kw::FixedDrawDevice device{img.get(), img.get(), nullptr};
  std::unique_ptr<kw::GDIObjectCache> cache = kw::CreateGDICash();
};

TEST_F(PicturePrint, ExpressionPicturesFitWithoutEnlarging) {
  struct Case {
    int iw, ih, thickness;
    bool keep;
    gdi::RECT drawn;
  };
  // Drawing starts one pixel inside the box corner (10, 20). For 400 x 400 the height is the
  // tighter limit: 100 / 400 gives 100 x 100, so red ends at 111 and 121. A border of 2 then takes
  // 2 pixels off the right and bottom, giving 109 and 119, and leaves the start at 11, 21.
  const Case kCases[] = {
      {400, 400, 0, true, {11, 21, 111, 121}},  // fitted to 100 x 100
      {50, 20, 0, true, {11, 21, 61, 41}},      // smaller than the box: its own size
      {50, 20, 0, false, {11, 21, 211, 121}},   // stretched over the box
      {400, 400, 2, true, {11, 21, 109, 119}},  // the border deduction after fitting
  };
  for (const Case& c : kCases) {
    // RedBox searches the whole image, so red from the case before would widen the result.
    img->Clear(gdi::RGB(255, 255, 255));
    kw::kwPicture p(gui::Point{10, 20}, gui::Dimension{200, 100});
    p.LEXPRESSION = true;
    p.LRETAINASPECTRATIO = c.keep;
    p.CSOURCE = "image";
    p.BSOURCEEXP = rt::Value(rt::ConstBlock(rt::Value(Bmp(c.iw, c.ih, 0xFF0000))));
    p.LEFTTHICKNESS = p.TOPTHICKNESS = p.RIGHTTHICKNESS = p.BOTTOMTHICKNESS = c.thickness;
    p.PrintInit();
    // The answer is the last row of the box, 20 + 100 - 1 = 119, however small the picture was
    // drawn.
    EXPECT_EQ(p.Print(device, 0, 0, true, 1000, false, cache.get(), {}), 119);
    EXPECT_EQ(RedBox(), c.drawn) << c.iw << "x" << c.ih << " keep " << c.keep;
  }
}

TEST_F(PicturePrint, MeasuringDrawsNothing) {
  kw::kwPicture p(gui::Point{10, 20}, gui::Dimension{200, 100});
  p.LEXPRESSION = true;
  p.CSOURCE = "image";
  p.BSOURCEEXP = rt::Value(rt::ConstBlock(rt::Value(Bmp(10, 10, 0xFF0000))));
  // Measuring answers the same bottom row as printing does, while a reprint answers 0.
  EXPECT_EQ(p.Print(device, 0, 0, false, 1000, false, cache.get(), {}), 119);
  EXPECT_EQ(p.Print(device, 0, 0, true, 1000, true, cache.get(), {}), 0);
  EXPECT_EQ(RedBox().right, -1);
}

TEST(kwPictureGeometry, AspectKeepingAssignments) {
  kw::kwPicture p(gui::Point{0, 0}, gui::Dimension{100, 50});
  ASSERT_TRUE(p.Image().LoadFromDynaString(Bmp(100, 50, 0)));
  p.LRETAINASPECTRATIO = true;
  // The width moves by 50 and the height by 10, so the width leads: 150 * 50 / 100 = 75.
  p.SetBoundingBox(gui::BoundingBox(0, 0, 150, 60));  // the width changed more
  EXPECT_EQ(p.AbsHeight(), 75);
  // Compared with the 150 x 75 left by the step before, only the height changes, so it leads: 100
  // * 100 / 50 = 200. These steps build on each other and can't be reordered.
  p.SetBoundingBox(gui::BoundingBox(0, 0, 150, 100));  // the height changed more
  EXPECT_EQ(p.AbsWidth(), 200);
  p.SetEndPoint({49, 99});  // width 50, height 100: the width changed more -> height 25
  EXPECT_EQ(p.AbsHeight(), 25);
  p.LEXPRESSION = true;  // expression pictures fit at print time instead
  p.SetBoundingBox(gui::BoundingBox(0, 0, 10, 90));
  EXPECT_EQ(p.AbsHeight(), 90);
  EXPECT_EQ(kw::CreateKwDrawObject(4, {0, 0}, {0, 0})->ObjType(), 4);
}

TEST(kwPictureGeometry, AutoSizeSetsTheHeightFromTheWidth) {
  kw::kwPicture p(gui::Point{0, 0}, gui::Dimension{300, 10});
  ASSERT_TRUE(p.Image().LoadFromDynaString(Bmp(60, 20, 0)));
  p.AutoSize();
  EXPECT_EQ(p.AbsHeight(), 10);  // without the aspect flag nothing changes
  p.LRETAINASPECTRATIO = true;
  // The picture is three times as wide as high, so width 300 gives height 100, which is then
  // corrected for screens whose horizontal and vertical densities differ.
  p.AutoSize();
  EXPECT_EQ(p.AbsWidth(), 300);
  EXPECT_EQ(p.AbsHeight(), 100 * kw::ScreenHPixelsPerInch() / kw::ScreenVPixelsPerInch());
}

}  // namespace

#include "objects/DIBMP.h"
#include "platform/gui/Resources.h"

namespace {

TEST(DIBMPTest, ResourceBitmapsAndDrawingAtTheImagesOwnSize) {
  gui::ImageResource res;
  res.name = "KWTESTBITMAP";
  res.width = 4;
  res.height = 3;
  // Twelve opaque blue pixels, matching 4 x 3.
  res.argb.assign(12, 0xFF0000FFu);
  gui::ResourceRegistry::Instance().Library().AddBitmap(res);

  kw::DIBMP b;
  EXPECT_FALSE(b.LoadDIBFromResource(""));
  EXPECT_FALSE(b.IsResource());
  // An unknown name fails to load, yet the object already counts as a resource; an empty name
  // leaves that mark unset.
  EXPECT_FALSE(b.LoadDIBFromResource("NOSUCH"));
  EXPECT_TRUE(b.IsResource());
  // The name differs in case from the registered one, so the lookup must ignore case.
  ASSERT_TRUE(b.LoadDIBFromResource("kwTestBitmap"));
  EXPECT_EQ(b.Width(), 4);
  EXPECT_EQ(b.Height(), 3);
  EXPECT_EQ(b.DIBSize(), 0);
  auto img = gdi::ImageDC::Create(20, 20);
  b.DrawDIB(*img);
  // At its own size the picture ends at column 3 and row 2; the two checks after this one hit the
  // first pixels beyond it.
  EXPECT_EQ(img->GetPixel(3, 2), gdi::RGB(0, 0, 255));
  EXPECT_EQ(img->GetPixel(4, 2), gdi::RGB(255, 255, 255));
  EXPECT_EQ(img->GetPixel(3, 3), gdi::RGB(255, 255, 255));
  b.DrawDIB(*img, 10, 5, 2, 2);  // top 10, left 5, height 2, width 2
  // The drawing covers columns 5 to 6 and rows 10 to 11, so this is its last pixel. Swapped top
  // and left would miss it.
  EXPECT_EQ(img->GetPixel(6, 11), gdi::RGB(0, 0, 255));
  EXPECT_EQ(img->GetPixel(7, 11), gdi::RGB(255, 255, 255));

  // A failed load from a block leaves the resource mark as it was; the successful load below
  // clears it.
  EXPECT_FALSE(b.LoadDIBFromCodeBlock({}));
  EXPECT_TRUE(b.IsResource());
  EXPECT_TRUE(b.LoadDIBFromCodeBlock(rt::Value(rt::ConstBlock(rt::Value(Bmp(2, 2, 0))))));
  EXPECT_FALSE(b.IsResource());
  EXPECT_TRUE(b.Clone()->IsValid());
  EXPECT_TRUE(b.Destroy());
  EXPECT_FALSE(b.IsValid());
}

}  // namespace
