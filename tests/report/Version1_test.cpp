/*
 * Reads version-1 report files through the installed version-1 reader and checks the sections,
 * bands, variables and data source settings it builds. Real section classes are used, while a
 * recording class takes the name kwDataSource and keeps the arrays and flags handed to it. SetUp
 * makes these swaps in the global class registry and TearDown undoes them, so the order inside
 * both matters. Read stores the latest report in the fixture, and Main and Source look into that
 * one, so their results belong to the most recent read.
 */
#include "report/Version1Reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CoreTestEnv.h"
#include "ReportWriter.h"
#include "core/LanguageLibrary.h"
#include "data/kwDataSource.h"
#include "data/kwRDDTable.h"
#include "data/kwVariable.h"
#include "engine/kwBaseSection.h"
#include "engine/kwSection.h"
#include "engine/kwTitleSection.h"
#include "objects/kwPicture.h"
#include "platform/runtime/Object.h"
#include "report/KwReport.h"

namespace kwtest {
using namespace kwwriter;
namespace {

using kw::KwReport;

// Stands in for the data source: keeps what the version-1 reader hands over by name.
class RecordingDataSource : public rt::Object, public kw::SectionDataSource {
 public:
  // Takes over the registry entry for kwDataSource. The reader creates its source by that name and
  // fills it through a method and two assignments, so these entries are where its data can be
  // caught.
  static const rt::ClassInfo& Register() {
    rt::ClassInfo& c = rt::ClassRegistry::Global().Register(
        "kwDataSource", "",
        [](rt::Args) -> rt::ObjectRef { return std::make_shared<RecordingDataSource>(); });
    // The class's tables outlive the test: every entry checks that it got a recording source.
    auto self = [](rt::Object& o) { return dynamic_cast<RecordingDataSource*>(&o); };
    c.Method("AssignRDDTables",
             [self](rt::Object& o, rt::Args a) {
               // A foreign object or fewer than two arguments answers false and stores nothing.
               // The first array holds the tables, the second the settings.
               if (!self(o) || a.size() < 2) return rt::Value(false);
               self(o)->tables = a[0].AsArray();
               self(o)->settings = a[1].AsArray();
               return rt::Value(true);
             })
        .Assign("aSortOrder",
                [self](rt::Object& o, const rt::Value& v) {
                  if (self(o)) self(o)->sortOrder = v.AsArray();
                })
        .Assign("lUniqueSort", [self](rt::Object& o, const rt::Value& v) {
          if (self(o)) self(o)->unique = v.AsLogical();
        });
    return c;
  }
  // Looks the class up by name at each call, so Register must have run before an object is asked
  // for its class.
  const rt::ClassInfo& Class() const override {
    return *rt::ClassRegistry::Global().Find("kwDataSource");
  }

  // Reading, connecting and compiling succeed here without doing anything, so no test depends on
  // real tables.
  bool ImportCfg(const kw::SectionReadArgs&) override { return true; }
  bool Connect2Source(gui::Window*, const std::string&, const std::string&) override {
    return true;
  }
  bool PrepareData(bool) override { return true; }
  bool InitExpressions(kw::ExpressionCompiler&, bool) override { return true; }
  bool ExecuteExpressions() override { return true; }
  bool SetTableAttributes(const std::string&, rt::Args) override { return false; }
  void Close() override {}
  rt::Array Fields() override { return rt::Array::New(); }
  rt::Array Tables() override { return rt::Array::New(); }

  // Positions start at 1, as in the runtime's arrays. An element of another type makes the
  // reference cast throw, which fails the test at that place instead of giving a null pointer.
  kw::kwRDDTable& Table(size_t n) const {
    return dynamic_cast<kw::kwRDDTable&>(*tables.At(n).AsObject());
  }
  rt::Value Setting(size_t n) const { return settings.At(n); }

  // The arrays start out empty rather than null, so a test can ask for their length even if the
  // reader handed nothing over.
  rt::Array tables = rt::Array::New();
  rt::Array settings = rt::Array::New();
  rt::Array sortOrder = rt::Array::New();
  bool unique = false;
};

// Minor 4 gives REZ_V01.004_RPT_FILE. The number must be a single digit, or the text would no
// longer have the 20 characters of a signature.
std::string Signature(int minor) {
  return "REZ_V01.00" + std::to_string(minor) + "_RPT_FILE";
}

// One table record as the given minor version stores it.
std::vector<std::string> TableFields(int minor, const std::string& driver, const std::string& file,
                                     const std::string& name, const std::string& parent = "") {
  // Minor 0 has seven fields and no table name, so the name argument is ignored. Minors 1 and 2
  // have eight. From minor 3 a join type follows as the ninth, with "1" chosen because tables
  // without the field end up with "0".
  std::vector<std::string> f = {driver, file};
  if (minor >= 1) f.push_back(name);
  f.insert(f.end(), {"cust.ntx", "ID", "", parent, ""});
  if (minor > 2) f.push_back("1");
  return f;
}

// The default caption is padded with blanks so that the tests can see it trimmed to "Body".
BandSpec Band(int type, int height, const std::string& caption = "  Body  ") {
  BandSpec b;
  b.type = type;
  b.canvasHeight = height;
  b.caption = caption;
  return b;
}

// The smallest body that reads successfully: one table and one band. The layout record exists from
// minor 2 on; for older versions it must be left out, since their reader does not expect it. Its
// "3,5" tests the decimal comma and must arrive as a column width of 3.5.
Version1Spec PlainBody(int minor) {
  Version1Spec b;
  b.reportFields = DefaultVersion1ReportFields(minor);
  if (minor > 1) b.layoutFields = {"2", "User Defined Format", "Y", "3,5", "1", "0.25", "0.5", "1"};
  b.tables.push_back(TableFields(minor, "DBFNTX", "C:\\DATA\\CUST.DBF", "Customers"));
  b.bands.push_back(Band(500, 30));
  return b;
}

class Version1Test : public CoreEnv {
 protected:
  void SetUp() override {
    CoreEnv::SetUp();
    // The fake engine stands in for the section classes; this reader builds real sections.
    kw::RegisterSectionClasses();
    auto& registry = rt::ClassRegistry::Global();
    registry.Register("kwSection", "kwBaseSection", &kw::kwSection::Make<kw::kwSection>);
    registry.Register("kwTitleSection", "kwSection", &kw::kwTitleSection::Make);
    kw::kwDataSource::StaticClass();
    // The recording class is registered after the library's own data source, because the last
    // registration under a name is the one the reader finds.
    RecordingDataSource::Register();
    kw::InstallVersion1Reader();
  }
  void TearDown() override {
    // The report is closed and released while the classes it was built from are still registered.
    // The fakes and the library's data source come back after that.
    if (report_) report_->Close();
    report_.reset();
    // The reader setting is shared by all reports. Other suites expect version-1 files to fail
    // while none is installed.
    KwReport::SetVersion1Reader({});
    RegisterFakeEngine();
    // The library's own data source again, for the suites that run after this one.
    rt::ClassRegistry::Global().Register("kwDataSource", "OBJECT", [](rt::Args a) -> rt::ObjectRef {
      return std::make_shared<kw::kwDataSource>(a);
    });
    CoreEnv::TearDown();
  }

  // The returned reference is good until the next Read replaces report_. Create also returns a
  // report when reading fails, so the reference can be used to check IsValid. The overrides are
  // the rows with which a host replaces table settings.
  KwReport& Read(const std::string& bytes, const rt::Value& overrides = {}) {
    const std::string path = WriteFile("v1.rpt", bytes);
    report_ = KwReport::Create(nullptr, rt::Value(path), {}, overrides);
    return *report_;
  }
  KwReport& Read(int minor, const Version1Spec& body, const rt::Value& overrides = {}) {
    ReportSpec spec;
    spec.signature = Signature(minor);
    return Read(ReportWriter::BuildVersion1(spec, body, kw::odbc_key2()), overrides);
  }
  // The main section is the last one, because a title section, if the file has a title band, is
  // placed before it. There must be at least one section, so tests check IsValid first.
  kw::kwSection& Main() const { return dynamic_cast<kw::kwSection&>(*report_->aSections.back()); }
  RecordingDataSource& Source() const {
    return dynamic_cast<RecordingDataSource&>(*Main().oDataSource);
  }

  // Kept in the fixture rather than in the test, so that TearDown can close the report even when a
  // failed assertion leaves the test early.
  std::shared_ptr<KwReport> report_;
};

// What each minor version stores, and what a reader that mixes the layouts up gets wrong.
TEST_F(Version1Test, EachMinorVersionReadsItsOwnLayout) {
  struct Case {
    int minor;
    bool paper;      // paper fields and layout record
    bool extras;     // settings 7 to 22 and join types
    bool groupExpr;  // group records carry an expression
    const char* absName;
  };
  // The versions build on each other: the table name comes with 1, paper and layout with 2, the
  // further settings and join types with 3, the group expression with 4. Minor 0 has no stored
  // name, so CUST is taken from the file name CUST.DBF.
  const Case kCases[] = {
      {0, false, false, false, "CUST"},     {1, false, false, false, "Customers"},
      {2, true, false, false, "Customers"}, {3, true, true, false, "Customers"},
      {4, true, true, true, "Customers"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.minor);
    Version1Spec body = PlainBody(c.minor);
    body.reportFields[2] = "0,5";  // left margin with a decimal comma
    body.reportFields[12] = "0,125";
    if (c.paper) {
      // These positions belong to the paper fields from minor 2 on, so older versions must not be
      // written to here.
      body.reportFields[16] = "8,25";
      body.reportFields[17] = "14";
      body.reportFields[18] = "Y";
    }
    if (c.extras) {
      // In this range a setting's number is the field's index less 12: field 19 is setting 7,
      // field 20 is setting 8 and field 32 is setting 20. Settings 21 and 22 do not come from the
      // record but from the two extra texts.
      body.reportFields[19] = "Y";  // unique sort
      body.reportFields[20] = "first";
      body.reportFields[32] = "Y";  // setting 20
      body.extraText1 = "extra one";
      body.extraText2 = "extra two";
    }
    body.groups.push_back({"  Region  ", "CUST->REGION"});
    body.sorts.push_back({"Customers.NAME", "N"});
    KwReport& r = Read(c.minor, body);
    ASSERT_TRUE(r.IsValid());
    EXPECT_TRUE(errorDialogs_.empty());
    ASSERT_EQ(r.aSections.size(), 1u);
    kw::kwSection& s = Main();
    EXPECT_EQ(r.cPrintFile, "out.prn");
    // "0,5" in the file must give 0.5 whatever the separator in use. The neighbouring margin keeps
    // its default of 1.0, which shows that the value went to the right side.
    EXPECT_DOUBLE_EQ(s.aMargins[1], 0.5);
    EXPECT_DOUBLE_EQ(s.aMargins[0], 1.0);
    EXPECT_DOUBLE_EQ(r.nHGrid, 0.125);
    EXPECT_TRUE(r.lGridInches);
    EXPECT_FALSE(r.lSnapOn);
    if (c.paper) {
      EXPECT_DOUBLE_EQ(s.nPaperWidth, 8.25);
      EXPECT_DOUBLE_EQ(s.nPaperLength, 14.0);
      EXPECT_EQ(s.nPaperSize, 256);
      EXPECT_EQ(s.cColLabelName, kw::kwLangString(4008));
      EXPECT_EQ(s.nColCount, 2u);
      EXPECT_DOUBLE_EQ(s.nColWidth, 3.5);
      EXPECT_TRUE(s.lColPrintAcross);
    } else {
      EXPECT_EQ(s.cColLabelName, kw::kwLangString(4007));
      EXPECT_NE(s.nPaperSize, 256);
    }
    RecordingDataSource& ds = Source();
    ASSERT_EQ(ds.tables.Len(), 1u);
    EXPECT_EQ(ds.Table(1).cAbsName, c.absName);
    EXPECT_EQ(ds.Table(1).cTable, "C:\\DATA\\CUST.DBF");
    EXPECT_EQ(ds.Table(1).cNtx, "cust.ntx");
    EXPECT_EQ(ds.Table(1).cNtxTag, "ID");
    EXPECT_EQ(ds.Table(1).cJoinType, c.extras ? "1" : "0");
    // The data source gets 22 settings from every version. Those an older file does not store are
    // filled with false or empty text, so the numbering stays the same.
    ASSERT_EQ(ds.settings.Len(), 22u);
    EXPECT_EQ(ds.Setting(7).AsLogical(), c.extras);
    EXPECT_EQ(ds.unique, c.extras);
    EXPECT_EQ(ds.Setting(8).AsString(), c.extras ? "first" : "");
    EXPECT_EQ(ds.Setting(20).AsLogical(), c.extras);
    EXPECT_EQ(ds.Setting(21).AsString(), c.extras ? "extra one" : "");
    EXPECT_EQ(ds.Setting(22).AsString(), c.extras ? "extra two" : "");
    ASSERT_EQ(s.aGroups.size(), 1u);
    EXPECT_EQ(s.aGroups[0]->cName, "Region");
    // Before minor 4 a group record has no expression, and the trimmed group name serves as one. "
    // Region  " then gives "Region" both as name and as expression.
    EXPECT_EQ(s.aGroups[0]->cExp, c.groupExpr ? "CUST->REGION" : "Region");
    ASSERT_EQ(ds.sortOrder.Len(), 1u);
    EXPECT_EQ(ds.sortOrder.At(1).AsArray().At(1).AsString(), "Customers.NAME");
    report_->Close();
    errorDialogs_.clear();
  }
}

// In a version-1 file a scrambled header does not mean a scrambled body. The layout record is read
// as well, so the minor version was taken from the descrambled signature and not from the raw
// bytes.
TEST_F(Version1Test, ScrambledHeaderGivesTheVersionAndAPlainBody) {
  ReportSpec spec;
  spec.signature = Signature(2);
  spec.scrambledHeader = true;
  Version1Spec body = PlainBody(2);
  KwReport& r = Read(ReportWriter::BuildVersion1(spec, body, kw::odbc_key2()));
  ASSERT_TRUE(r.IsValid());
  EXPECT_EQ(Main().cColLabelName, kw::kwLangString(4008));  // the layout record of 1.002
  EXPECT_EQ(Source().Table(1).cAbsName, "Customers");
}

// Field 1 becomes setting 1, and fields 6 to 10 become settings 2 to 6, so the index drops by 4:
// "12" in field 6 arrives as the number 12 in setting 2. Field 10 is left alone here, so setting 6
// is empty.
TEST_F(Version1Test, ReportRecordFillsTheDataSourceSettings) {
  Version1Spec body = PlainBody(4);
  body.reportFields[1] = "Y";  // one-to-many
  body.reportFields[6] = "12";
  body.reportFields[7] = "CUST->ID";
  body.reportFields[8] = "CUST->AMOUNT > 0";
  body.reportFields[9] = "CUST->ID < 100";
  ASSERT_TRUE(Read(4, body).IsValid());
  RecordingDataSource& ds = Source();
  EXPECT_TRUE(ds.Setting(1).AsLogical());
  EXPECT_EQ(ds.Setting(2).AsDouble(), 12);
  EXPECT_EQ(ds.Setting(3).AsString(), "CUST->ID");
  EXPECT_EQ(ds.Setting(4).AsString(), "CUST->AMOUNT > 0");
  EXPECT_EQ(ds.Setting(5).AsString(), "CUST->ID < 100");
  EXPECT_EQ(ds.Setting(6).AsString(), "");
}

// Minor 0 knows tables by their file path, for the parent as well. Both must be cut the same way,
// C:\DATA\CUST.DBF to CUST, or the child would name a parent that matches no table.
TEST_F(Version1Test, VersionOneCutsTableAndParentNamesToTheirBaseName) {
  Version1Spec body = PlainBody(0);
  body.tables.push_back(TableFields(0, "DBFNTX", "C:\\DATA\\ORDERS.DBF", "", "C:\\DATA\\CUST.DBF"));
  ASSERT_TRUE(Read(0, body).IsValid());
  RecordingDataSource& ds = Source();
  ASSERT_EQ(ds.tables.Len(), 2u);
  EXPECT_EQ(ds.Table(2).cAbsName, "ORDERS");
  EXPECT_EQ(ds.Table(2).cParentName, "CUST");
  EXPECT_EQ(ds.Table(2).cParentName, ds.Table(1).cAbsName);
}

TEST_F(Version1Test, VariablesTakeTheirResetLevelFromTheResetWord) {
  Version1Spec body = PlainBody(4);
  // "Page" and "Report" are replaced by the library's own reset markers. Other words are taken as
  // the name of a group and kept. The comparison is case-sensitive, so "page" is kept as it stands
  // too.
  body.variables = {{"nPage", "Page", "0", "nPage + 1"},
                    {"nAll", "Report", "0", "nAll + 1"},
                    {"nGrp", "Region", "", "nGrp + 1"},
                    {"nOdd", "page", "", ""}};
  ASSERT_TRUE(Read(4, body).IsValid());
  kw::kwSection& s = Main();
  struct Expect {
    const char* name;
    std::string reset;
    uint32_t position;
  };
  const Expect kExpected[] = {{"nPage", kw::RESET_AT_PAGE(), 1},
                              {"nAll", kw::RESET_AT_SECTION(), 2},
                              {"nGrp", "Region", 3},
                              {"nOdd", "page", 4}};
  ASSERT_EQ(s.aVars.size(), std::size(kExpected));
  for (size_t i = 0; i < std::size(kExpected); ++i) {
    SCOPED_TRACE(kExpected[i].name);
    EXPECT_EQ(s.aVars[i]->cName, kExpected[i].name);
    EXPECT_EQ(s.aVars[i]->cReset, kExpected[i].reset);
    // Positions count from 1 in file order, and each variable carries the number of the section
    // that holds it.
    EXPECT_EQ(s.aVars[i]->nIniPos, kExpected[i].position);
    EXPECT_EQ(s.aVars[i]->nVarId, s.nId);
  }
  EXPECT_EQ(s.aVars[0]->cIniExp.AsString(), "0");
  EXPECT_EQ(s.aVars[0]->cUpdateExp, "nPage + 1");
  // Every variable is reachable by its reference number.
  ASSERT_EQ(s.Variables().size(), 4u);
  // Both lists must hold the same objects in the same order, not equal copies.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(s.Variables()[i], s.aVars[i]);
}

TEST_F(Version1Test, OnlyNMakesASortKeyDescending) {
  Version1Spec body = PlainBody(4);
  // A key is stored as a pair of expression and descending flag. Capital "N" sets the flag; "Y",
  // an empty field and a small "n" leave the key ascending.
  body.sorts = {{"CUST.NAME", "N"}, {"CUST.ID", "Y"}, {"CUST.CITY", ""}, {"CUST.ZIP", "n"}};
  ASSERT_TRUE(Read(4, body).IsValid());
  const rt::Array& keys = Source().sortOrder;
  const bool kDescending[] = {true, false, false, false};
  ASSERT_EQ(keys.Len(), std::size(kDescending));
  for (size_t i = 0; i < std::size(kDescending); ++i)
    EXPECT_EQ(keys.At(i + 1).AsArray().At(2).AsLogical(), kDescending[i]) << i;
}

TEST_F(Version1Test, TitleBandBecomesATitleSectionBeforeTheMainOne) {
  Version1Spec body = PlainBody(4);
  body.reportFields[2] = "0.75";
  // Group headers keep their own caption; fixed band types take theirs from the language texts.
  body.bands = {Band(-1, 20, "Header"), Band(-2, 40, "Title"), Band(0, 30), Band(1001, 20)};
  KwReport& r = Read(4, body);
  ASSERT_TRUE(r.IsValid());
  ASSERT_EQ(r.aSections.size(), 2u);
  auto* title = dynamic_cast<kw::kwTitleSection*>(r.aSections[0].get());
  ASSERT_NE(title, nullptr);
  ASSERT_EQ(title->aBands.size(), 1u);
  EXPECT_EQ(title->aBands[0]->nBandType, -2);
  // The band must point to the title section it was moved to, not to the main section.
  EXPECT_EQ(title->aBands[0]->oOwner, title);
  EXPECT_EQ(title->aBands[0]->cCaption, "Title");
  // Page settings apply to both sections: the margin of 0.75 and the paper length must be the same
  // in the title and in the main one.
  EXPECT_DOUBLE_EQ(title->aMargins[1], 0.75);
  EXPECT_DOUBLE_EQ(title->nPaperLength, Main().nPaperLength);

  kw::kwSection& s = Main();
  std::vector<int32_t> types;
  for (const auto& b : s.aBands) types.push_back(b->nBandType);
  EXPECT_EQ(types, (std::vector<int32_t>{-1, 0, 1001, 1002}));
  EXPECT_EQ(s.aBands[1]->cCaption, "Body");  // blanks trimmed
  EXPECT_TRUE(s.lHdrFtrBands);
  // The background band is held apart from aBands, so it does not show up in the list of types
  // above.
  ASSERT_TRUE(s.oBkgndBand);
  EXPECT_EQ(s.oBkgndBand->nBandType, -100);
  EXPECT_EQ(s.oBkgndBand->cCaption, kw::kwLangString(4501));
  EXPECT_EQ(r.nSection, 1u);
}

TEST_F(Version1Test, SummaryBandIsAddedOnlyWhenMissing) {
  struct Case {
    std::vector<int> stored;
    std::vector<int32_t> expected;
  };
  // A stored summary band counts wherever it stands: 1002 before 500 keeps that order and nothing
  // is added. Without one, 1002 is appended, even if the file has no bands at all.
  const Case kCases[] = {
      {{500}, {500, 1002}},
      {{500, 1002}, {500, 1002}},
      {{1002, 500}, {1002, 500}},
      {{}, {1002}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stored.size());
    Version1Spec body = PlainBody(4);
    // Removes the band that PlainBody adds, so the list holds exactly the stored types of the
    // case.
    body.bands.clear();
    for (int t : c.stored) body.bands.push_back(Band(t, 10, "b"));
    ASSERT_TRUE(Read(4, body).IsValid());
    std::vector<int32_t> types;
    for (const auto& b : Main().aBands) types.push_back(b->nBandType);
    EXPECT_EQ(types, c.expected);
    if (c.stored.empty()) {
      EXPECT_EQ(Main().aBands.back()->cCaption, kw::kwLangString(4502));
    }
    report_->Close();
  }
}

TEST_F(Version1Test, BandsThatAreNotFixedEndBelowTheirLowestObject) {
  Version1Spec body = PlainBody(4);
  BandSpec loose = Band(500, 200);
  loose.objects.push_back(ObjectSpec{5, {{"0", "10", "50", "30"}}, {}});
  BandSpec fixed = Band(1001, 200);
  fixed.fixed = true;
  fixed.objects.push_back(ObjectSpec{5, {{"0", "10", "50", "30"}}, {}});
  // Both bands have the same height and the same object and differ in the fixed flag alone. The
  // loose one must shrink from 200 but stay above 0, while the fixed one keeps its 200.
  body.bands = {loose, fixed};
  ASSERT_TRUE(Read(4, body).IsValid());
  kw::kwSection& s = Main();
  ASSERT_GE(s.aBands.size(), 2u);
  EXPECT_LT(s.aBands[0]->nCanvasHeight, 200);
  EXPECT_GT(s.aBands[0]->nCanvasHeight, 0);
  EXPECT_EQ(s.aBands[1]->nCanvasHeight, 200);
  // The bands are stacked again: the second one starts below the first one's caption bar.
  EXPECT_EQ(s.aBands[1]->nCanvasTop, s.aBands[0]->nCanvasTop + s.aBands[0]->nCanvasHeight + 18);
}

TEST_F(Version1Test, HostOverrideRowReplacesWhatItNames) {
  struct Case {
    rt::Value file;  // element 2 of the row
    const char* expected;
  };
  // An empty text and a null differ: the empty text replaces the file name with nothing, the null
  // keeps the stored one.
  const Case kCases[] = {
      {rt::Value(""), ""},
      {rt::Value(), "C:\\DATA\\CUST.DBF"},
      {rt::Value("other.dbf"), "other.dbf"},
  };
  for (const Case& c : kCases) {
    rt::Array row = rt::Array::New();
    // The first element picks the table, ignoring case and outer blanks, so " customers " matches
    // Customers. The null in third place leaves the index file cust.ntx as it was, and the fourth
    // element changes the tag from ID to NAME.
    row.Add(rt::Value(" customers "));
    row.Add(c.file);
    row.Add(rt::Value());
    row.Add(rt::Value("NAME"));
    rt::Array rows = rt::Array::New();
    rows.Add(rt::Value(row));
    ASSERT_TRUE(Read(4, PlainBody(4), rt::Value(rows)).IsValid());
    EXPECT_EQ(Source().Table(1).cTable, c.expected);
    EXPECT_EQ(Source().Table(1).cNtx, "cust.ntx");
    EXPECT_EQ(Source().Table(1).cNtxTag, "NAME");
    report_->Close();
  }
}

TEST_F(Version1Test, BackgroundPictureGoesIntoTheBackgroundBand) {
  Version1Spec body = PlainBody(4);
  // This field announces that picture records are in the file, and it is also passed on as setting
  // 6. Both have to agree with the records given below.
  body.reportFields[10] = "Y";
  body.pictureRecords = {{"5", "6", "50", "40"}, {"CUST->PHOTO", "0", "N", "Y", "Y"}};
  body.variables = {{"nAfter", "Page", "", ""}};  // the picture is the last block
  ASSERT_TRUE(Read(4, body).IsValid());
  kw::kwSection& s = Main();
  ASSERT_EQ(s.oBkgndBand->aObjList.size(), 1u);
  EXPECT_NE(dynamic_cast<kw::kwPicture*>(s.oBkgndBand->aObjList[0].get()), nullptr);
  EXPECT_EQ(Source().Setting(6).AsString(), "Y");
  // The variable stands before the picture in the file, so finding it shows that the blocks were
  // read in the right order.
  EXPECT_EQ(s.aVars.size(), 1u);
}

TEST_F(Version1Test, RefusedOrMissingTablesFailTheRead) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> tables;
  };
  // The driver name is compared without regard to case, and one refused table is enough even when
  // the one before it was good. A file without tables fails with the same message.
  const Case kCases[] = {
      {"empty driver", {TableFields(4, "", "cust.dbf", "CUST")}},
      {"ODBC driver", {TableFields(4, "DBFNTX", "a.dbf", "A"), TableFields(4, "odbc", "b", "B")}},
      {"no table", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Version1Spec body = PlainBody(4);
    body.tables = c.tables;
    errorDialogs_.clear();
    KwReport& r = Read(4, body);
    EXPECT_FALSE(r.IsValid());
    // No section may stay in a report whose read failed, including those already created when the
    // table was refused.
    EXPECT_TRUE(r.aSections.empty());
    ASSERT_EQ(errorDialogs_.size(), 1u);
    EXPECT_NE(errorDialogs_[0].message.find(kw::kwLangString(4118)), std::string::npos)
        << errorDialogs_[0].message;
  }
}

TEST_F(Version1Test, TruncatedFilesFailCleanlyAtEveryLength) {
  Version1Spec body = PlainBody(4);
  body.variables = {{"nA", "Page", "0", "nA + 1"}};
  body.sorts = {{"CUST.NAME", "N"}};
  body.groups = {{"G", "CUST->G"}};
  body.bands.front().objects.push_back(ObjectSpec{5, {{"0", "10", "50", "30"}}, {}});
  ReportSpec spec;
  spec.signature = Signature(4);
  const std::string whole = ReportWriter::BuildVersion1(spec, body, kw::odbc_key2());
  // The complete file must read well first, otherwise the failures below would say nothing about
  // the cuts. The body holds a variable, a sort key, a group and a band object, so cuts fall
  // inside each of these records.
  ASSERT_TRUE(Read(whole).IsValid());
  report_->Close();
  // Past the header, the resolution and the device block every cut is inside the body.
  for (size_t cut = 37; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    errorDialogs_.clear();
    KwReport& r = Read(whole.substr(0, cut));
    EXPECT_FALSE(r.IsValid());
    EXPECT_TRUE(r.aSections.empty());
    EXPECT_EQ(errorDialogs_.size(), 1u);
  }
}

TEST_F(Version1Test, DamagedCountsAndLengthsFailTheRead) {
  ReportSpec spec;
  spec.signature = Signature(4);
  ReportWriter w(kw::odbc_key2());
  w.Header(spec.signature, false).Resolution(96, 96).DeviceBlock(spec.deviceBlock);
  // A valid start that each case shares, so what fails is the body appended to it.
  const std::string prefix = w.Bytes();
  struct Case {
    const char* what;
    std::string body;
  };
  // The first three cases damage the length of the report record itself. The last one has a good
  // record and then a table count of 9999999999, which does not fit into 32 bits, so it must be
  // refused before anything is sized or looped by it.
  const Case kCases[] = {
      {"negative record length", "       -5abc"},
      {"record length beyond the file", "   9999999abc"},
      {"non-numeric length", "      abcd" + std::string(40, 'x')},
      {"huge table count",
       ReportWriter(kw::odbc_key2()).Record(-1, 10, DefaultVersion1ReportFields(4)).Bytes() +
           "          " + "          " + "          " + "9999999999"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    errorDialogs_.clear();
    KwReport& r = Read(prefix + c.body);
    EXPECT_FALSE(r.IsValid());
    EXPECT_EQ(errorDialogs_.size(), 1u);
  }
}

TEST_F(Version1Test, WithoutADataSourceClassTheReadFails) {
  // Replaces the recording class with one whose factory yields null. The name is still registered,
  // so the reader has to check the created object and not just the lookup, and its message names
  // the class. TearDown registers the library's class again.
  rt::ClassRegistry::Global().Register("kwDataSource", "",
                                       [](rt::Args) -> rt::ObjectRef { return nullptr; });
  KwReport& r = Read(4, PlainBody(4));
  EXPECT_FALSE(r.IsValid());
  ASSERT_EQ(errorDialogs_.size(), 1u);
  EXPECT_NE(errorDialogs_[0].message.find("kwDataSource"), std::string::npos);
}

}  // namespace
}  // namespace kwtest
