// Pictures in the formats users keep them in (PNG, JPEG, GIF next to BMP) through every source a
// picture has, and the image operations hosts call: error numbers, handle, information header,
// writing to an open file, the memory error, fields.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "ImageEncoders.h"
#include "ObjectsTestSupport.h"
#include "core/CfgRecord.h"
#include "objects/DIBMP.h"
#include "objects/kwImage.h"
#include "objects/kwPicture.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/WorkAreaAccess.h"

namespace {

namespace fs = std::filesystem;
using objtest::Record;
using objtest::ScratchReport;

struct Format {
  const char* name;
  std::string bytes;
};

// The order is part of the contract: other tests take [0] as the PNG, [1] as the JPEG and [2] as
// the GIF. The three pictures share the size 12 x 8, so one pair of size checks fits them.
std::vector<Format> Formats() {
  const gdi::Dib q = kwtest::Quadrants(12, 8);
  // Index 1 at each pixel makes the whole GIF the second palette colour.
  std::vector<uint8_t> idx(12 * 8, 1);
  return {
      {"png", kwtest::EncodePng(q)},
      {"jpeg", kwtest::EncodeJpeg(q)},
      {"gif", kwtest::EncodeGif(12, 8, idx, {0xFF0000, 0x00FF00}, -1, true)},
  };
}

// Pads with zeros to a ten character length field, so 345 becomes "0000000345". The number may
// have at most ten digits; a longer one would make the unsigned subtraction wrap.
std::string TenDigits(size_t n) {
  std::string s = std::to_string(n);
  return std::string(10 - s.size(), '0') + s;
}

// The rectangle record every object starts with: a 100 x 50 box without borders.
std::string RectRecord() {
  // Fields 4 to 23 describe the four borders and stay "0", which is what makes the box borderless.
  std::vector<std::string> f(39, "0");
  f[2] = "100", f[3] = "50", f[24] = "13", f[25] = "", f[29] = "-2", f[30] = "2", f[31] = "2";
  f[32] = "-2", f[33] = f[34] = f[35] = "255", f[36] = "N", f[37] = f[38] = "22";
  return Record(2, f);
}

TEST(kwImageFormats, EverySourceLoadsEveryFormat) {
  // The process id keeps test runs going on at the same time from sharing a file.
  const fs::path file = fs::temp_directory_path() / ("kwimg_" + std::to_string(getpid()));
  for (const Format& f : Formats()) {
    SCOPED_TRACE(f.name);
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the load below.
    std::ofstream(file, std::ios::binary) << f.bytes;
    kw::kwImage image;
    EXPECT_TRUE(image.LoadFromFile(file.string())) << image.LastErrorMessage();
    EXPECT_EQ(image.Width(), 12);
    EXPECT_TRUE(image.LoadFromDynaString(f.bytes));
    EXPECT_EQ(image.Height(), 8);
    EXPECT_TRUE(image.LoadFromCodeBlock(rt::Value(rt::ConstBlock(rt::Value(f.bytes)))));
    // Straight from the report file: the position ends where the picture does.
    ScratchReport open(f.bytes + "tail");
    EXPECT_TRUE(image.LoadFromOpenFile(open.file()));
    EXPECT_EQ(open.file().Position(), f.bytes.size());
    // With its last two bytes missing the picture must be refused and the position put back to 0,
    // not left inside the data.
    ScratchReport cut(f.bytes.substr(0, f.bytes.size() - 2));
    EXPECT_FALSE(image.LoadFromOpenFile(cut.file()));
    EXPECT_EQ(cut.file().Position(), 0u);
    // Embedded in a picture record, in the layouts of versions 4 and 2.
    const std::string next = Record(2, {"next"});
    // The bare bytes are the version 4 layout and the bytes behind a ten digit length the version
    // 2 layout; the version is told from which of the two strings this is.
    for (const std::string& data : {f.bytes, TenDigits(f.bytes.size()) + f.bytes}) {
      const int version = data == f.bytes ? 4 : 2;
      ScratchReport r(RectRecord() + Record(version, {"", "4", "Y", "N", "N", "0"}) + data + next);
      kw::kwPicture p;
      EXPECT_TRUE(p.ImportCfg(r.Args(), 0)) << version;
      EXPECT_EQ(p.ImageWidth(), 12) << version;
      // Reading "next" shows that the import consumed exactly the picture. In version 4 no length
      // precedes the data, so the end has to be found from the picture itself.
      EXPECT_EQ(kw::ReadRecord(r.file(), 5, true).payload, "next") << version;
    }
  }
  fs::remove(file);
}

TEST(kwImageFormats, ErrorNumbersHandleAndHeader) {
  kw::kwImage image;
  EXPECT_EQ(image.Handle(), nullptr);
  EXPECT_EQ(image._BitmapInfoHeader(), nullptr);
  struct Case {
    std::string bytes;
    int32_t error;
  };
  // The 40 byte piece holds the PNG signature and header chunk (8 + 25 bytes) but is cut off after
  // that. The good picture comes last to show that a success clears the number left by the
  // failures.
  const Case kCases[] = {
      {"plain text", kw::kwImage::kNotAPicture},
      {Formats()[0].bytes.substr(0, 40), kw::kwImage::kNotAPicture},
      {Formats()[0].bytes, kw::kwImage::kNoError},
  };
  for (const Case& c : kCases) {
    image.LoadFromDynaString(c.bytes);
    EXPECT_EQ(image.LastError(), c.error);
    EXPECT_EQ(image.LastErrorMessage().empty(), c.error == 0);
  }
  EXPECT_FALSE(image.LoadFromFile("/nonexistent/logo.png"));
  EXPECT_EQ(image.LastError(), kw::kwImage::kCannotRead);
  ASSERT_TRUE(image.LoadFromDynaString(Formats()[1].bytes));
  ASSERT_NE(image.Handle(), nullptr);
  EXPECT_EQ(image.Handle()->width(), 12);
  // The header is little-endian. Looking at the low byte is enough here because the values checked
  // are below 256.
  const uint8_t* h = image._BitmapInfoHeader();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h[0], 40);
  EXPECT_EQ(h[4], 12);  // width
  EXPECT_EQ(h[8], 8);   // height
  EXPECT_EQ(h[14], 24);
  // 24 bits a pixel means no colour table, hence 0 entries.
  EXPECT_EQ(kw::DIBColors(h, image.BitmapInfoHeaderSize()), 0u);
  EXPECT_TRUE(kw::UnloadCAPaint());
}

TEST(kwImageFormats, WritesToAnOpenFileAtItsPosition) {
  kw::kwImage image;
  ASSERT_TRUE(image.LoadFromDynaString(Formats()[2].bytes));
  // Descriptor 0 is refused even with a loaded picture, and an empty picture is refused even with
  // another descriptor.
  EXPECT_FALSE(image.Write2OpenFile(0));
  EXPECT_FALSE(kw::kwImage().Write2OpenFile(1));
  const fs::path p = fs::temp_directory_path() / ("kwimg_open_" + std::to_string(getpid()));
  const int fd = ::open(p.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  ASSERT_GT(fd, 0);
  // Moves the file position to 4, so a writer that started at offset 0 would overwrite these
  // bytes.
  ASSERT_EQ(::write(fd, "head", 4), 4);
  kw::DIBMP dib;
  ASSERT_TRUE(dib.LoadDIBFromDynaString(Formats()[2].bytes));
  EXPECT_NE(dib.Buffer(), nullptr);
  EXPECT_TRUE(dib.WriteDIBToOpenFile(fd));
  ::close(fd);
  std::ifstream in(p, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), {});
  fs::remove(p);
  ASSERT_GT(all.size(), 4u);
  // "BM" straight after "head" shows both the position and the format: a picture read as GIF is
  // written as a bitmap.
  EXPECT_EQ(all.substr(0, 6), "headBM");
  kw::kwImage back;
  ASSERT_TRUE(back.LoadFromDynaString(all.substr(4)));
  EXPECT_EQ(back.Width(), 12);
  EXPECT_EQ(back.Handle()->pixel(3, 3), image.Handle()->pixel(3, 3));
}

TEST(kwImageFormats, OutOfMemoryErrorNamesItsSubsystem) {
  // Stays null if nothing is thrown, and the ASSERT below then ends the test before the fields are
  // read.
  rt::ErrorRef caught;
  try {
    kw::ThrowOutOfMemoryError("kwImage:Write2OpenFile");
  } catch (const rt::BreakException& b) {
    caught = b.error();
  }
  ASSERT_NE(caught, nullptr);
  EXPECT_EQ(caught->genCode, rt::EG_MEM);
  EXPECT_EQ(caught->subSystem, "kwImage:Write2OpenFile");
  EXPECT_EQ(caught->operation, "Memory Allocation Error");
  EXPECT_EQ(caught->description, "Cannot allocate memory!");
}

// Two work areas with a memo field "LOGO" (position 2) holding a picture on the current record.
class MemoAreas : public rt::WorkAreaAccess {
 public:
  // Keyed by area number. An area without an entry has no LOGO field.
  std::map<int, std::string> memo;
  int selected = 1;
  int Selected() const override { return selected; }
  int Select(int area) override { return std::exchange(selected, area); }
  // 0 stands for an unknown alias, as it stands for an unknown field in FieldPos.
  int AreaOfAlias(std::string_view alias) const override {
    return alias == "LOGOS" ? 1 : alias == "OTHER" ? 2 : 0;
  }
  int FieldPos(int area, std::string_view name) const override {
    return memo.count(area) && name == "LOGO" ? 2 : 0;
  }
  rt::Value FieldGet(int area, int pos) const override {
    return pos == 2 && memo.count(area) ? rt::Value(memo.at(area)) : rt::Value();
  }
  void FieldPut(int, int, const rt::Value&) override {}
};

TEST(kwImageFormats, PictureFromAFieldOfAWorkArea) {
  MemoAreas areas;
  areas.memo[1] = Formats()[0].bytes;
  areas.memo[2] = Formats()[1].bytes;
  // The access object is global to the process and areas lives on this stack frame, so the
  // previous one has to go back before the test returns.
  rt::WorkAreaAccess* previous = rt::SetWorkAreaAccess(&areas);
  struct Case {
    rt::Value field, area;
    bool ok;
  };
  // Field and area may be given by name or by number, and an empty area means the selected one,
  // here 1. "OTHER" becomes area 2 and so reads the JPEG; "MISSING" becomes area 0, which has no
  // memo; position 0 is no field.
  const Case kCases[] = {
      {rt::Value("LOGO"), rt::Value(), true},
      {rt::Value(int32_t{2}), rt::Value("OTHER"), true},
      {rt::Value("LOGO"), rt::Value(int32_t{2}), true},
      {rt::Value("NOPE"), rt::Value(), false},
      {rt::Value("LOGO"), rt::Value("MISSING"), false},
      {rt::Value(int32_t{0}), rt::Value(int32_t{1}), false},
  };
  for (const Case& c : kCases) {
    kw::DIBMP dib;
    EXPECT_EQ(dib.LoadDIBFromField(c.field, c.area), c.ok);
    EXPECT_EQ(dib.IsValid(), c.ok);
  }
  rt::SetWorkAreaAccess(previous);
}

}  // namespace
