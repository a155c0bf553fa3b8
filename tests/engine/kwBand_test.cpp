/*
 * Builds band records by hand and checks what a band makes of them, then tests the band's white
 * space, object list and type ranges on bands made directly. The helpers put together the bytes;
 * `Read` writes them to a temporary file, opens that as a report file and runs `ImportCfg` on it.
 * A break during the read is caught there, so damaged input shows as a false answer with the error
 * left in `broken`. Fields have no names in the bytes, so their order and widths here must match
 * the reader.
 */
#include "engine/kwBand.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/LanguageLibrary.h"
#include "core/ReportFile.h"
#include "platform/runtime/Error.h"
#include "report/KwReport.h"

namespace {

// Byte 1 stands between fields only, so there is none after the last, and an empty list gives an
// empty payload.
std::string Join(const std::vector<std::string>& fields) {
  std::string s;
  for (size_t i = 0; i < fields.size(); ++i) s += (i ? "\x01" : "") + fields[i];
  return s;
}

// Pads with spaces on the left. A number wider than `width` is not cut and would shift everything
// after it, so values must fit.
std::string Num(long long n, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*lld", width, n);
  return buf;
}

// A band record with a 5-byte length, followed by its objects (type code + own records).
std::string BandRecord(int version, const std::vector<std::string>& fields,
                       const std::vector<std::string>& objects = {}) {
  // The length counts the separators too. The fields 500, 20, 0, 0, N, Body have 12 characters and
  // 5 separators, so the length is 17 and the whole record without objects takes 2 + 5 + 17 + 5 =
  // 29 bytes.
  const std::string payload = Join(fields);
  std::string s = Num(version, 2) + Num(static_cast<long long>(payload.size()), 5) + payload;
  // The count is written even when it is 0. The last five characters of a band without objects are
  // therefore its count, which the tests below overwrite or cut.
  s += Num(static_cast<long long>(objects.size()), 5);
  for (const std::string& o : objects) s += o;
  return s;
}

// A plain rectangle at (x, y) of w x h.
std::string Rectangle(int x, int y, int w, int h) {
  const std::string payload =
      Join({std::to_string(x), std::to_string(y), std::to_string(w), std::to_string(h)});
  // The type code comes first, in five characters, and then the object's own record of version,
  // length and payload.
  return Num(5, 5) + Num(2, 2) + Num(static_cast<long long>(payload.size()), 5) + payload;
}

class BandRead : public ::testing::Test {
 protected:
  // The file is closed before it is removed. The error code keeps the removal from throwing, also
  // when no read took place and the path is empty.
  void TearDown() override {
    file_.reset();
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  // Reads one band from the bytes; answers false when the read broke (error in `broken`).
  bool Read(kw::kwBand& band, const std::string& bytes, double vScale = 1, int32_t k = 0) {
    // Together with the process id this gives each read a name of its own, also when several test
    // processes run at once.
    static int counter = 0;
    // A test may read several times: each read's file goes before the next is made.
    file_.reset();
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove(path_, ec);
    path_ = std::filesystem::temp_directory_path() /
            ("kwband_" + std::to_string(getpid()) + "_" + std::to_string(++counter));
    // The unnamed stream is destroyed at the end of this statement, so the bytes are written and
    // closed before the report file opens them.
    std::ofstream(path_, std::ios::binary) << bytes;
    file_ = std::make_unique<kw::ReportFile>(path_.string());
    kw::SectionReadArgs args{*file_, *report_, 1, vScale, {}, {}, {}, 0};
    return rt::Sequence([&] { return band.ImportCfg(args, k); },
                        [&](const rt::Value& v) {
                          // `Read` does not clear an error left by an earlier read, so a test that
                          // expects a break must reset `broken` first.
                          broken = rt::AsError(v);
                          return false;
                        });
  }
  std::shared_ptr<kw::KwReport> report_ = std::make_shared<kw::KwReport>();
  std::filesystem::path path_;
  std::unique_ptr<kw::ReportFile> file_;
  rt::ErrorRef broken;
};

TEST_F(BandRead, GeometryIsScaledOutsideTheCaptionBars) {
  struct Case {
    int version;
    int h, p, t;
    double s;
    int k;
    int height, position, top;
  };
  // Scaling leaves the caption bars, 18 rows each, at their size. With scale 1.5 and k = 18,
  // position 200 becomes (200 - 36) * 1.5 + 36 = 282 and top 50 becomes (50 - 18) * 1.5 + 18 = 66.
  // Height 100 becomes 150, and version 1 then takes off 36, leaving 114.
  const Case kCases[] = {
      {3, 20, 37, 0, 1, 0, 20, 37, 0},
      // Before version 2 the stored height held the caption bar: with s = 1 it loses 18.
      {1, 50, 67, 0, 1, 0, 32, 67, 0},
      {0, 10, 0, 0, 1, 0, 0, 0, 0},  // below 0 is stored as 0
      {1, 100, 200, 50, 1.5, 18, 114, 282, 66},
      {2, 100, 200, 50, 1.5, 18, 150, 282, 66},
      {2, 5, 18, 0, 0.5, 0, 3, 18, 0},  // 2.5 rounds away from zero
      {2, -10, 18, 0, 1, 0, 0, 18, 0},
  };
  for (const Case& c : kCases) {
    kw::kwBand band;
    ASSERT_TRUE(Read(band,
                     BandRecord(c.version, {"500", std::to_string(c.h), std::to_string(c.p),
                                            std::to_string(c.t), "N", "Body"}),
                     c.s, c.k))
        << c.version << " " << c.h;
    EXPECT_EQ(band.nCanvasHeight, c.height) << c.version << " " << c.h;
    EXPECT_EQ(band.nPosition, c.position) << c.version << " " << c.h;
    EXPECT_EQ(band.nCanvasTop, c.top) << c.version << " " << c.h;
    // Reading leaves the bottom row at 0, whatever height and top the record holds.
    EXPECT_EQ(band.nCanvasBottom, 0);
  }
}

// Every case gets the same eleven fields, so the version number alone must decide which of them
// are taken.
TEST_F(BandRead, OlderVersionsKeepTheDefaultsOfLaterFields) {
  const std::vector<std::string> all = {"3", "20",  "0", "0",   "Y", "Group",
                                        "Y", ".T.", "Y", ".F.", "Y"};
  struct Case {
    int version;
    bool eject, skip, everyPage;
    const char* ejectWhen;
  };
  const Case kCases[] = {
      {0, false, false, false, ""},
      {1, true, true, false, ".T."},
      {2, true, true, false, ".T."},
      {3, true, true, true, ".T."},
  };
  for (const Case& c : kCases) {
    kw::kwBand band;
    ASSERT_TRUE(Read(band, BandRecord(c.version, all)));
    EXPECT_TRUE(band.lFixedSize);
    EXPECT_EQ(band.lForceEject, c.eject) << c.version;
    EXPECT_EQ(band.lSkipIfEmpty, c.skip) << c.version;
    EXPECT_EQ(band.lPrintEveryPage, c.everyPage) << c.version;
    EXPECT_EQ(band.cEjectWhen, c.ejectWhen) << c.version;
    EXPECT_EQ(band.cPrintWhen, c.version ? ".F." : "") << c.version;
    EXPECT_TRUE(band.IsGroupHeaderType());
  }
}

TEST_F(BandRead, FixedTypesTakeTheLanguageCaption) {
  struct Case {
    int type;
    int text;  // 0: the record's caption stays
  };
  const Case kCases[] = {{-1, 4716},   {500, 4714}, {1001, 4715}, {1002, 4502},
                         {-100, 4501}, {0, 0},      {998, 0}};
  for (const Case& c : kCases) {
    kw::kwBand band;
    ASSERT_TRUE(Read(band, BandRecord(3, {std::to_string(c.type), "0", "0", "0", "N", "Mine"})));
    EXPECT_EQ(band.cCaption, c.text ? kw::kwLangString(c.text) : std::string("Mine")) << c.type;
    // Were the language text itself "Mine", the check above would pass without the caption having
    // been replaced.
    if (c.text) {
      EXPECT_NE(band.cCaption, "Mine") << c.type;
    }
  }
}

TEST_F(BandRead, ObjectsAreReadAndBadTypesEndTheRead) {
  {
    kw::kwBand band;
    ASSERT_TRUE(Read(band, BandRecord(3, {"500", "60", "0", "0", "N", ""},
                                      {Rectangle(0, 5, 10, 10), Rectangle(3, 30, 10, 10)})))
        << (broken ? broken->Message() : "");
    ASSERT_EQ(band.aObjList.size(), 2u);
    EXPECT_EQ(band.aObjList[1]->Origin().y, 30);
    // The lowest object decides, here the second one. Its absolute top lies beyond its stored y of
    // 30, as the next check shows.
    EXPECT_EQ(band.MaxObjectPos(), band.aObjList[1]->AbsTop());
    EXPECT_GT(band.MaxObjectPos(), 30);
  }
  for (int type : {0, 15, -1}) {
    kw::kwBand band;
    std::string bytes = BandRecord(3, {"500", "60", "0", "0", "N", ""});
    // Turns the object count from 0 into 1, so that the reader expects an object and meets the bad
    // type code appended next.
    bytes.replace(bytes.size() - 5, 5, Num(1, 5));
    bytes += Num(type, 5) + "junk";
    broken.reset();
    EXPECT_FALSE(Read(band, bytes)) << type;
    ASSERT_TRUE(broken) << type;
    EXPECT_EQ(broken->description, kw::kwLangString(4061)) << type;
    EXPECT_TRUE(band.aObjList.empty());
  }
}

TEST_F(BandRead, DamagedRecordsBreakCleanly) {
  const std::string good = BandRecord(3, {"500", "20", "0", "0", "N", "Body"});
  // The valid record has 29 bytes. Ten of them hold the version, the length and only 3 of the 17
  // payload bytes; dropping the last two leaves a count of three characters instead of five.
  const std::string kCases[] = {
      "",
      good.substr(0, 10),                         // payload cut
      good.substr(0, good.size() - 2),            // object count cut
      "03-0001x",                                 // negative length
      good.substr(0, good.size() - 5) + "99999",  // more objects than bytes
  };
  for (const std::string& bytes : kCases) {
    kw::kwBand band;
    broken.reset();
    EXPECT_FALSE(Read(band, bytes)) << bytes;
    // `Read` would also answer false if `ImportCfg` merely refused, so the caught error is checked
    // separately.
    EXPECT_TRUE(broken) << bytes;
  }
}

TEST(Band, PrintInitMeasuresWhiteSpaceAndClearsState) {
  kw::kwBand band(nullptr, 500, "Body", 40);
  band.nCanvasTop = 100;
  band.nCanvasBottom = 139;
  band.lBackedUp = band.lPrintPending = band.lReprint = true;
  band.nPrintedOnRec = 3;
  // Without objects the canvas top counts as the lowest position, so the white space below is 139
  // - 100 = 39.
  EXPECT_EQ(band.MaxObjectPos(), 100);
  EXPECT_TRUE(band.PrintInit());
  EXPECT_EQ(band.nWhiteSpace, 39);  // no objects: the height minus 1
  EXPECT_FALSE(band.lBackedUp || band.lPrintPending || band.lReprint);
  EXPECT_EQ(band.nPrintedOnRec, 0);

  auto low = kw::CreateKwDrawObject(kw::kObjRectangle, {0, 100}, {10, 60});
  ASSERT_TRUE(low);
  band.AddDrawObject(low);
  // White space is measured in `PrintInit`, so it has to run again after the object list has
  // changed.
  band.PrintInit();
  EXPECT_EQ(band.nWhiteSpace, 0);  // an object below the canvas leaves no white space
}

TEST(Band, AddDrawObjectInsertsAndAdjustMovesAll) {
  kw::kwBand band;
  auto a = kw::CreateKwDrawObject(kw::kObjRectangle, {1, 1}, {5, 5});
  auto b = kw::CreateKwDrawObject(kw::kObjRectangle, {2, 2}, {5, 5});
  auto c = kw::CreateKwDrawObject(kw::kObjRectangle, {3, 3}, {5, 5});
  band.AddDrawObject(a);
  band.AddDrawObject(b);
  // Places count from 1, so this puts `c` in front of the others. Without a place the object goes
  // to the end.
  band.AddDrawObject(c, 1);
  ASSERT_EQ(band.aObjList.size(), 3u);
  EXPECT_EQ(band.aObjList[0], c);
  EXPECT_EQ(band.aObjList[1], a);
  EXPECT_EQ(band.aObjList[2], b);
  band.AdjustObjectPos(10, -1);
  EXPECT_EQ(a->Origin(), (gui::Point{11, 0}));
  EXPECT_EQ(c->Origin(), (gui::Point{13, 2}));
  // Only the band lets go of the objects; `a`, `b` and `c` still hold them.
  band.Destroy();
  EXPECT_TRUE(band.aObjList.empty());
}

TEST(Band, GroupTypes) {
  struct Case {
    int32_t type;
    bool header;
  };
  // Header types run from 0 up to 499, and the cases sit on both sides of each limit.
  const Case kCases[] = {{-100, false}, {-1, false},  {0, true},     {499, true},
                         {500, false},  {501, false}, {1001, false}, {1002, false}};
  for (const Case& c : kCases)
    EXPECT_EQ(kw::kwBand(nullptr, c.type).IsGroupHeaderType(), c.header) << c.type;
  EXPECT_EQ(kw::GroupHeaderType(1), 0);
  EXPECT_EQ(kw::GroupFooterType(1), 1000);
}

}  // namespace
