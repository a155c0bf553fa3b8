/*
 * Builds report files as byte strings with ReportWriter, stores them on disk, reads them through
 * KwReport::Create and compares the resulting report with what went in. Sections and the printer
 * device are fakes that write their calls to one log, so a test can check both the report's fields
 * and the order in which it drives its parts. FakeConfig sets which call is to fail, and
 * errorDialogs_ collects the messages shown. The log, the fake settings and several kw and rt
 * states are shared across reads, so tests that read more than once reset or clear them between
 * steps.
 */
#include "report/KwReport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "CoreTestEnv.h"
#include "ReportWriter.h"
#include "platform/rdd/FileSpec.h"
#include "platform/runtime/Settings.h"

namespace kwtest {
using namespace kwwriter;
namespace {

using kw::KwReport;

// The smallest section that still exercises every list: one band with one object, one group and
// two variables. After a read it counts two bands, because a background band comes on top of the
// body, and one variable, because the nameless one is not kept.
SectionSpec PlainSection(const std::string& className = "kwSection") {
  SectionSpec s;
  s.className = className;
  BandSpec body;
  body.objects.push_back(ObjectSpec{});
  s.bands.push_back(body);
  s.groups.push_back({"G1", "CUST->ID"});
  s.variables.push_back({"nTotal", "Report", "1", "0", "nTotal + 1"});
  s.variables.push_back({"", "Report", "1", "0", "0"});  // read and dropped
  return s;
}

// The record is positional: title, description, print file, grid in inches, horizontal grid,
// vertical grid, grid on, snap on, proof on and the 1-of-N flag. Snap is the sole "N", so a reader
// that shifts the flags by one place is noticed.
ReportSpec OneSectionReport() {
  ReportSpec r;
  r.reportFields = {"Sales", "Monthly figures", "sales.prn", "Y", "0.25", "0.5", "Y", "N", "Y",
                    "Y"};
  r.sections.push_back(PlainSection());
  return r;
}

// Counts entries that start with the prefix; rfind with position 0 can match nowhere but at the
// start. A method name alone counts its calls on every section, while "InitExpressions
// kwSection#1" narrows the count to one section.
size_t Count(const std::vector<std::string>& log, const std::string& prefix) {
  return static_cast<size_t>(std::count_if(
      log.begin(), log.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
}

// GoogleTest builds a new fixture object for each test and runs its constructor before SetUp, so
// the report's start-up steps are registered by the time SetUp runs.
class KwReportTest : public CoreEnv {
 protected:
  // The core's start-up alone does not know the report class by name.
  KwReportTest() { kw::AddReportStartupSteps(); }

  // Takes raw bytes so that tests can cut or alter a file after it was built. The report comes
  // back even when the read fails, so callers check IsValid before they rely on its contents.
  std::shared_ptr<KwReport> Read(const std::string& bytes, const rt::Value& dataPath = {}) {
    std::string path = WriteFile("test.rpt", bytes);
    return KwReport::Create(nullptr, rt::Value(path), dataPath);
  }
  std::shared_ptr<KwReport> Read(const ReportSpec& spec) {
    return Read(ReportWriter::Build(spec, kw::odbc_key2()));
  }
};

TEST_F(KwReportTest, ReadsTheReportRecordAndItsSections) {
  auto report = Read(OneSectionReport());
  ASSERT_TRUE(report->IsValid());
  EXPECT_TRUE(errorDialogs_.empty());
  EXPECT_EQ(report->ReportTitle(), "Sales");
  EXPECT_EQ(report->ReportDescription(), "Monthly figures");
  EXPECT_EQ(report->cPrintFile, "sales.prn");
  EXPECT_TRUE(report->lGridInches);
  EXPECT_DOUBLE_EQ(report->nHGrid, 0.25);
  EXPECT_DOUBLE_EQ(report->nVGrid, 0.5);
  EXPECT_TRUE(report->lGridOn);
  EXPECT_FALSE(report->lSnapOn);
  EXPECT_TRUE(report->lProofOn);
  EXPECT_FALSE(report->lSupport1OfN);  // version 2.0 ignores the tenth field
  ASSERT_EQ(report->Sections().size(), 1u);
  // The current section is a 1-based position, so 1 means Sections()[0]. It is 1 even in a report
  // without sections, where Section() answers null.
  EXPECT_EQ(report->nSection, 1u);
  auto* section = dynamic_cast<FakeSection*>(report->Section());
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->bands, 2);  // background and body
  EXPECT_EQ(section->objects, 1);
  EXPECT_EQ(section->groups, 1);
  EXPECT_EQ(section->variableNames, std::vector<std::string>{"nTotal"});
  // The log fixes the order of the read: the device settings come first, then the section's own
  // settings, and band positions are worked out once the section is complete.
  EXPECT_EQ(FakeLog(), (std::vector<std::string>{"Device ImportCfg", "ImportCfg kwSection#1",
                                                 "CalcBandPosition kwSection#1"}));
  auto* device = dynamic_cast<FakeDevice*>(report->PrinterDevice());
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->header, "REZ_V02.000_RPT_FILE");
  EXPECT_TRUE(device->noSelection);
  // A finished read must leave the global state at 0 and the evaluation depth balanced, or the
  // next report would start from leftovers of this one.
  EXPECT_EQ(kw::KwertoState(), 0);
  EXPECT_EQ(rt::EvalDepth(), 0);
}

// Every framing variant of the same report reads the same.
TEST_F(KwReportTest, ReadsPlainAndScrambledFramings) {
  struct Case {
    const char* signature;
    bool scrambledHeader;
    const char* extraBlock;
    bool bodyScrambled;
    bool nOfM;  // the tenth field is read only above 2.0
  };
  // In these rows the extra block decides whether the body is scrambled, not the header: a
  // scrambled header without a block still has a plain body, and a plain header with a block has a
  // scrambled one. The tenth field counts for 2.001 and 3.000 but not for 2.000.
  const Case cases[] = {
      {"REZ_V02.000_RPT_FILE", false, "", false, false},
      {"REZ_V02.001_RPT_FILE", false, "", false, true},
      {"REZ_V02.001_RPT_FILE", false, "designer data", true, true},
      {"REZ_V02.000_RPT_FILE", true, "", false, false},
      {"REZ_V02.001_RPT_FILE", true, "", false, true},
      {"REZ_V02.001_RPT_FILE", true, "x", true, true},
      {"REZ_V03.000_RPT_FILE", false, "", false, true},
  };
  for (const Case& c : cases) {
    ResetFakeEngine();
    ReportSpec spec = OneSectionReport();
    spec.signature = c.signature;
    spec.scrambledHeader = c.scrambledHeader;
    spec.extraBlock = c.extraBlock;
    std::string bytes = ReportWriter::Build(spec, kw::odbc_key2());
    // A scrambled body keeps no plain field text.
    EXPECT_EQ(bytes.find("Monthly figures") == std::string::npos, c.bodyScrambled) << c.signature;
    auto report = Read(bytes);
    ASSERT_TRUE(report->IsValid()) << c.signature << " " << c.extraBlock;
    EXPECT_EQ(report->ReportTitle(), "Sales");
    EXPECT_EQ(report->cExtraBlock, c.extraBlock);
    EXPECT_EQ(report->lSupport1OfN, c.nOfM);
    EXPECT_EQ(report->Sections().size(), 1u);
    // The device gets the 20 signature bytes as they stand in the file. With a scrambled header
    // that is the scrambled text, not the readable signature.
    EXPECT_EQ(dynamic_cast<FakeDevice*>(report->PrinterDevice())->header, bytes.substr(0, 20));
    EXPECT_FALSE(kw::ScrambledFile());  // the state ends with the read
  }
  EXPECT_TRUE(errorDialogs_.empty());
}

TEST_F(KwReportTest, AScrambledHeaderMustDescrambleToASignature) {
  std::string bytes = ReportWriter::Build(OneSectionReport(), kw::odbc_key2());
  // The replacement has the right shape and key and differs from a good signature in its first
  // three letters alone. The rest of the file is intact, so the failure comes from checking the
  // descrambled text.
  bytes.replace(0, 20, kw::Encrypt("XYZ_V02.000_RPT_FILE", kw::odbc_key2()));
  auto report = Read(bytes);
  EXPECT_FALSE(report->IsValid());
  EXPECT_EQ(errorDialogs_.size(), 1u);
}

TEST_F(KwReportTest, VersionOneBodiesGoToTheVersionOneReader) {
  ReportSpec spec;
  spec.signature = "REZ_Vabc.xx_RPT_FILE";
  std::string bytes = ReportWriter::Build(spec, kw::odbc_key2());
  // No version-1 reader is set yet, so the signature is recognised as belonging to that version
  // but nothing can read the body, and the read ends with one dialog.
  auto without = Read(bytes);
  EXPECT_FALSE(without->IsValid());
  ASSERT_EQ(errorDialogs_.size(), 1u);

  // Starts at a value that neither signature yields, so the final check also proves that the
  // callback ran. Each read overwrites it, which leaves 1.004 from the second signature.
  double seen = -1;
  KwReport::SetVersion1Reader([&](KwReport&, kw::ReportFile&, double v, double, double,
                                  const std::string&, const std::string&, const rt::Value&) {
    seen = v;
    return true;
  });
  for (const char* sig : {"REZ_Vabc.xx_RPT_FILE", "REZ_V01.004_RPT_FILE"}) {
    spec.signature = sig;
    auto with = Read(ReportWriter::Build(spec, kw::odbc_key2()));
    EXPECT_TRUE(with->IsValid()) << sig;
  }
  EXPECT_DOUBLE_EQ(seen, 1.004);
  // The reader is a static setting shared by all reports, and the lambda refers to a local
  // variable. It has to be removed before the test returns, or a later version-1 read would write
  // through a dangling reference.
  KwReport::SetVersion1Reader({});
}

// With an empty section list connecting, executing and closing have nothing to do, and connecting
// and closing still report success. Callers must test Section() for null, because nSection alone
// does not tell that the list is empty.
TEST_F(KwReportTest, AReportWithoutSectionsHasNoCurrentSection) {
  ReportSpec spec;
  auto report = Read(spec);
  ASSERT_TRUE(report->IsValid());
  EXPECT_TRUE(report->Sections().empty());
  EXPECT_EQ(report->nSection, 1u);
  EXPECT_EQ(report->Section(), nullptr);
  EXPECT_TRUE(report->Connect2Source());
  report->ExecuteExpressions();
  EXPECT_TRUE(report->Close());
}

TEST_F(KwReportTest, SectionClassNamesIgnoreCaseAndUnknownOnesFailTheRead) {
  ReportSpec spec;
  spec.sections.push_back(PlainSection("KWSECTION"));
  spec.sections.push_back(PlainSection("kwsummarysection"));
  auto ok = Read(spec);
  ASSERT_TRUE(ok->IsValid());
  EXPECT_TRUE(ok->Sections()[1]->Class().IsA("kwSummarySection"));

  // The third section is added to the same spec, so the failing file begins with the two classes
  // that were just accepted. That makes the clean-up of sections already read visible in the log.
  ResetFakeEngine();
  spec.sections.push_back(PlainSection("kwNoSuchSection"));
  auto bad = Read(spec);
  EXPECT_FALSE(bad->IsValid());
  ASSERT_TRUE(bad->cRptFile.has_value());
  // A failed read leaves the file name set but empty. This differs from a report whose device was
  // invalid, where cRptFile holds no value at all.
  EXPECT_EQ(*bad->cRptFile, "");
  ASSERT_EQ(errorDialogs_.size(), 1u);
  EXPECT_EQ(errorDialogs_[0].message,
            "An error occurred while reading a section: \r\r"
            "Cannot create the section of class kwNoSuchSection");
  // The two sections read before the failure are destroyed, none stays behind.
  EXPECT_TRUE(bad->Sections().empty());
  EXPECT_EQ(Count(FakeLog(), "Destroy"), 2u);
}

TEST_F(KwReportTest, AFailingSectionConstructorGivesTheSameError) {
  // Makes the first section's construction fail although its class is known. The user must see the
  // same text as for an unknown class name, so callers need not tell the two causes apart.
  FakeConfig().failConstructOf = 1;
  auto report = Read(OneSectionReport());
  EXPECT_FALSE(report->IsValid());
  ASSERT_EQ(errorDialogs_.size(), 1u);
  EXPECT_NE(errorDialogs_[0].message.find("Cannot create the section of class kwSection"),
            std::string::npos);
}

TEST_F(KwReportTest, CompilesSectionsLastToFirstWithATrailingSummaryLast) {
  struct Case {
    std::vector<std::string> classes;
    std::vector<std::string> order;
  };
  // The number after # is the order of creation. In the first row the summary is the last section,
  // so it is held back: 3, 2, 1 and then 4. In the second it comes first in the file and gets no
  // special treatment, so plain reverse order gives 3, 2, 1.
  const Case cases[] = {
      {{"kwTitleSection", "kwSection", "kwSection", "kwSummarySection"},
       {"kwSection#3", "kwSection#2", "kwTitleSection#1", "kwSummarySection#4"}},
      {{"kwSummarySection", "kwSection", "kwSection"},
       {"kwSection#3", "kwSection#2", "kwSummarySection#1"}},
  };
  for (const Case& c : cases) {
    ResetFakeEngine();
    ReportSpec spec;
    for (const std::string& name : c.classes) spec.sections.push_back(PlainSection(name));
    auto report = Read(spec);
    ASSERT_TRUE(report->IsValid());
    FakeLog().clear();
    report->ValidateExpressions();
    std::vector<std::string> order;
    // Drops the method name and keeps the section, so "InitExpressions kwSection#3" becomes
    // "kwSection#3".
    for (const std::string& s : FakeLog()) order.push_back(s.substr(s.find(' ') + 1));
    EXPECT_EQ(order, c.order);
  }
}

// Children sit in the report's flat list next to their parent, but not every step visits them
// there. The report connects both sections, yet compiles and destroys the parent alone, leaving
// the child to it. Calling the child directly as well would do those steps twice.
TEST_F(KwReportTest, ChildSectionsAreReadIntoTheReportAndCompiledByTheirParent) {
  ReportSpec spec;
  SectionSpec parent = PlainSection();
  parent.children.push_back(PlainSection());
  spec.sections.push_back(parent);
  auto report = Read(spec);
  ASSERT_TRUE(report->IsValid());
  ASSERT_EQ(report->Sections().size(), 2u);
  EXPECT_EQ(report->Sections()[1]->ParentSection(), report->Sections()[0].get());
  FakeLog().clear();
  ASSERT_TRUE(report->Connect2Source());
  EXPECT_EQ(Count(FakeLog(), "Connect2Source"), 2u);
  EXPECT_EQ(Count(FakeLog(), "InitExpressions"), 1u);
  EXPECT_EQ(Count(FakeLog(), "InitExpressions kwSection#1"), 1u);
  FakeLog().clear();
  EXPECT_TRUE(report->Close());
  EXPECT_EQ(FakeLog(), std::vector<std::string>{"Destroy kwSection#1"});
}

TEST_F(KwReportTest, SectionsNestedTooDeeplyFailTheReadCleanly) {
  SectionSpec inner = PlainSection();
  // Each round wraps the previous section in a new one. Starting from one section,
  // kMaxSectionDepth + 3 rounds give kMaxSectionDepth + 4 levels, clearly past the limit rather
  // than on its edge.
  for (int i = 0; i < kw::kMaxSectionDepth + 3; ++i) {
    SectionSpec outer = PlainSection();
    outer.children.push_back(inner);
    inner = outer;
  }
  ReportSpec spec;
  spec.sections.push_back(inner);
  auto report = Read(spec);
  EXPECT_FALSE(report->IsValid());
  EXPECT_EQ(errorDialogs_.size(), 1u);
}

// Every cut of a valid file, plain and scrambled, is a clean read failure.
TEST_F(KwReportTest, TruncatedFilesFailWithOneDialogEach) {
  ReportSpec spec = OneSectionReport();
  spec.signature = "REZ_V02.001_RPT_FILE";
  spec.extraBlock = "block";
  // A separator other than the default lets the check after the loops show that each read restores
  // what it found, even when it fails halfway.
  rt::SetDecimalSep(',');
  for (bool scrambled : {false, true}) {
    spec.scrambledHeader = scrambled;
    std::string bytes = ReportWriter::Build(spec, kw::odbc_key2());
    // Tries the lengths 0, 3, 6 and so on. The loop stops before the full size, so no complete
    // file is among the cases and each read has to fail.
    for (size_t cut = 0; cut < bytes.size(); cut += 3) {
      errorDialogs_.clear();
      ResetFakeEngine();
      auto report = Read(bytes.substr(0, cut));
      EXPECT_FALSE(report->IsValid()) << cut;
      EXPECT_EQ(errorDialogs_.size(), 1u) << cut;
      EXPECT_TRUE(report->Sections().empty());
      EXPECT_EQ(rt::EvalDepth(), 0);
      EXPECT_FALSE(kw::ScrambledFile());
    }
  }
  EXPECT_EQ(rt::DecimalSep(), ',');  // the read's own setting was put back on every path
  // The separator is global, so it goes back to a point before other tests parse numbers.
  rt::SetDecimalSep('.');
}

TEST_F(KwReportTest, DamagedNumbersFailTheRead) {
  struct Case {
    const char* name;
    ReportSpec spec;
  };
  // Each spec starts from the valid report and changes one value, so a failed read points to that
  // value.
  ReportSpec zero = OneSectionReport();
  zero.vResolution = 0;
  ReportSpec negative = OneSectionReport();
  negative.hResolution = -96;
  ReportSpec badDevice = OneSectionReport();
  badDevice.deviceBlock = "00 9999";
  ReportSpec badObject = OneSectionReport();
  badObject.sections[0].bands[0].objects[0].typeCode = 15;
  const Case cases[] = {{"resolution 0", zero},
                        {"negative resolution", negative},
                        {"device block", badDevice},
                        {"object type", badObject}};
  for (const Case& c : cases) {
    errorDialogs_.clear();
    auto report = Read(c.spec);
    EXPECT_FALSE(report->IsValid()) << c.name;
    EXPECT_EQ(errorDialogs_.size(), 1u) << c.name;
  }
  // A negative extra-block length (a length field below 5).
  ReportWriter w(kw::odbc_key2());
  w.Header("REZ_V02.001_RPT_FILE", false);
  // The encrypted ten-character field holds 2. Taking off the 5 that the length includes gives -3,
  // which has to be refused before it is used as a size. The records after it are well formed, so
  // they cannot be the cause of the failure.
  w.Plain(kw::Encrypt("         2", kw::odbc_key2()));
  w.Resolution(96, 96).DeviceBlock("00    0").ReportRecord({"T"}).Number(0, 10);
  errorDialogs_.clear();
  EXPECT_FALSE(Read(w.Bytes())->IsValid());
  EXPECT_EQ(errorDialogs_.size(), 1u);
}

// A file that cannot be opened takes another path than a damaged one: a plain message box and no
// error dialog, after five recorded waits.
TEST_F(KwReportTest, UnopenableFileShowsOnlyTheOpenMessage) {
  auto report = KwReport::Create(nullptr, rt::Value((dir_ / "none.rpt").string()));
  EXPECT_FALSE(report->IsValid());
  EXPECT_TRUE(errorDialogs_.empty());
  EXPECT_EQ(MessageBoxTexts().size(), 1u);
  EXPECT_EQ(waits_.size(), 5u);
}

// The device is checked before the file is touched. The empty log shows that not even the device
// settings were read, and cRptFile stays without a value.
TEST_F(KwReportTest, AnInvalidDeviceLeavesTheReportUnread) {
  FakeConfig().deviceValid = false;
  std::string path =
      WriteFile("test.rpt", ReportWriter::Build(OneSectionReport(), kw::odbc_key2()));
  auto report = KwReport::Create(nullptr, rt::Value(path));
  EXPECT_FALSE(report->IsValid());
  EXPECT_FALSE(report->cRptFile.has_value());
  EXPECT_TRUE(FakeLog().empty());
}

TEST_F(KwReportTest, ArgumentsMayBeFileSpecs) {
  std::string path =
      WriteFile("spec.rpt", ReportWriter::Build(OneSectionReport(), kw::odbc_key2()));
  auto file = std::make_shared<rdd::FileSpec>(path);
  // A file specification given as data path stands for its folder: the name x.dbf is dropped and a
  // separator is added, which gives the path ending in "data/".
  auto folder = std::make_shared<rdd::FileSpec>((dir_ / "data" / "x.dbf").string());
  auto report =
      KwReport::Create(nullptr, rt::Value(rt::ObjectRef(file)), rt::Value(rt::ObjectRef(folder)));
  ASSERT_TRUE(report->IsValid());
  EXPECT_EQ(*report->cRptFile, path);
  EXPECT_EQ(report->cDefaultDataPath, (dir_ / "data").string() + "/");
}

TEST_F(KwReportTest, DataPathGetsOneTrailingSeparator) {
  struct Case {
    rt::Value path;
    const char* expected;
  };
  // Null and empty stay empty, so no lone "/" appears. "  /data  " is trimmed and gets its slash.
  // A path that already ends in a separator once outer blanks are ignored is kept exactly as
  // given, which is why the drive path keeps its blanks.
  const Case cases[] = {
      {rt::Value(), ""},
      {rt::Value(""), ""},
      {rt::Value("  /data  "), "/data/"},
      {rt::Value(" C:\\data\\ "), " C:\\data\\ "},
      {rt::Value("/data/"), "/data/"},
  };
  std::string bytes = ReportWriter::Build(OneSectionReport(), kw::odbc_key2());
  for (const Case& c : cases) {
    auto report = Read(bytes, c.path);
    EXPECT_EQ(report->cDefaultDataPath, c.expected);
  }
}

struct YieldCase {
  const char* ini;
  int32_t expected;
};

class YieldTest : public KwReportTest, public ::testing::WithParamInterface<YieldCase> {
 protected:
  // The settings text has to be in place before set-up runs, so it is assigned in the constructor,
  // where GetParam is already available.
  YieldTest() { ini_ = GetParam().ini; }
};

TEST_P(YieldTest, YieldComesFromTheSettingsFile) {
  auto report = Read(OneSectionReport());
  EXPECT_EQ(report->nYieldAfter, GetParam().expected);
}

// A positive number is used as it stands. Zero, a negative number, text, a missing key and blank
// or empty settings all give 100.
INSTANTIATE_TEST_SUITE_P(Settings, YieldTest,
                         ::testing::Values(YieldCase{"[Engine]\nYield=250\n", 250},
                                           YieldCase{"[Engine]\nYield=0\n", 100},
                                           YieldCase{"[Engine]\nYield=-5\n", 100},
                                           YieldCase{"[Engine]\nYield=abc\n", 100},
                                           YieldCase{"[Engine]\n", 100}, YieldCase{" ", 100},
                                           YieldCase{"", 100}));

// The setter follows the same rule as the settings file: 40 is stored and returned, while 0 stores
// 100 instead of switching yielding off.
TEST_F(KwReportTest, YieldAfterBelowOneStoresTheDefault) {
  auto report = Read(OneSectionReport());
  EXPECT_EQ(report->SetYieldAfter(40), 40);
  EXPECT_EQ(report->nYieldAfter, 40);
  report->SetYieldAfter(0);
  EXPECT_EQ(report->nYieldAfter, 100);
}

TEST_F(KwReportTest, ConnectionFailureShowsOneDialogAndIsRetriedLater) {
  ReportSpec spec;
  spec.sections = {PlainSection(), PlainSection(), PlainSection()};
  auto report = Read(spec);
  ASSERT_TRUE(report->IsValid());
  // Section 2 of 3 fails. Section 1 has connected by then and section 3 is not tried, hence two
  // log entries. The report must not count as connected, or the retry below would be skipped.
  FakeConfig().failConnectOf = 2;
  FakeLog().clear();
  EXPECT_FALSE(report->Connect2Source());
  EXPECT_FALSE(report->lConnected);
  ASSERT_EQ(errorDialogs_.size(), 1u);
  EXPECT_TRUE(errorDialogs_[0].checkVisible);
  EXPECT_EQ(errorDialogs_[0].message,
            "An error occurred while running the report: \r\rtable missing");
  EXPECT_EQ(Count(FakeLog(), "Connect2Source"), 2u);  // stopped at the failing one

  FakeConfig().failConnectOf = 0;
  FakeLog().clear();
  EXPECT_TRUE(report->Connect2Source());
  EXPECT_TRUE(report->lConnected);
  EXPECT_EQ(Count(FakeLog(), "Connect2Source"), 3u);  // all again, from the first
  EXPECT_EQ(Count(FakeLog(), "PrepareData"), 3u);
  // The second blank follows an empty text, because this report was read without a data path.
  EXPECT_EQ(FakeLog()[0], "Connect2Source kwSection#1  " + dir_.string() + "/");

  FakeLog().clear();
  // Once connected, another call answers true and touches no section.
  EXPECT_TRUE(report->Connect2Source());
  EXPECT_TRUE(FakeLog().empty());
}

TEST_F(KwReportTest, CloseWaitsForThePreviewAndDestroysLastToFirst) {
  ReportSpec spec;
  spec.sections = {PlainSection(), PlainSection("kwEmbeddedSection"), PlainSection()};
  auto report = Read(spec);
  ASSERT_TRUE(report->IsValid());
  FakeConfig().previewShown = true;
  FakeConfig().previewRefuses = true;
  FakeLog().clear();
  // A preview that refuses to quit stops the close before any section is destroyed, so the report
  // stays usable and Close can be called again.
  EXPECT_FALSE(report->Close());
  EXPECT_EQ(report->Sections().size(), 3u);

  FakeConfig().previewRefuses = false;
  FakeLog().clear();
  EXPECT_TRUE(report->Close());
  // Destruction runs from the last section to the first, after the preview has quit. The embedded
  // section, number 2, is not destroyed by the report and so has no entry.
  EXPECT_EQ(FakeLog(), (std::vector<std::string>{"Device QuitPreview", "Destroy kwSection#3",
                                                 "Destroy kwSection#1"}));
  EXPECT_TRUE(report->Sections().empty());
  EXPECT_TRUE(report->IsValid());
  EXPECT_EQ(report->Section(), nullptr);
}

TEST_F(KwReportTest, ANewDeviceCallsBackThisReport) {
  auto report = Read(OneSectionReport());
  auto device = std::make_shared<FakeDevice>();
  EXPECT_TRUE(report->SetPrinterDevice(device));
  EXPECT_EQ(report->PrinterDevice(), device.get());
  // The device holds its report through a weak pointer, so the two do not keep each other alive.
  // Setting a device must point it at this report, or its calls would reach no one.
  EXPECT_EQ(device->owner.lock().get(), report.get());
}

TEST_F(KwReportTest, ReadingClearsTheSuppressionFlag) {
  // The suppression flag is global. A read has to switch it off, or errors in the new report could
  // stay hidden because of an earlier one.
  kw::SetKwertoErrorSuppression(true);
  auto report = Read(OneSectionReport());
  EXPECT_FALSE(kw::KwertoErrorSuppression());
}

TEST_F(KwReportTest, InitWindowConnectsRightAfterTheRead) {
  auto report = Read(OneSectionReport());
  ASSERT_TRUE(report->IsValid());
  // The flag is set after the first read, so that read did not connect. ReadReport then appends a
  // section to the one already there, and both are connected.
  report->lInitWindow = true;
  FakeLog().clear();
  EXPECT_TRUE(report->ReadReport({}));
  EXPECT_TRUE(report->lConnected);
  EXPECT_EQ(Count(FakeLog(), "Connect2Source"), 2u);  // the first read's section and the new one

  // A failure while connecting still answers TRUE: the report was read, not connected.
  auto second = Read(OneSectionReport());
  second->lInitWindow = true;
  // Starts section numbering at 1 again, so that the failure set below hits the section made by
  // the next read.
  ResetFakeEngine();
  FakeConfig().failConnectOf = 1;
  second->aSections.clear();  // the fakes own nothing; read the file again from scratch
  EXPECT_TRUE(second->ReadReport({}));
  EXPECT_FALSE(second->lConnected);
  EXPECT_EQ(errorDialogs_.size(), 1u);
  EXPECT_EQ(second->Sections().size(), 1u);
}

// Expressions are executed from first to last, the opposite of the order in which they are
// compiled. The state is still 4114 when the call returns.
TEST_F(KwReportTest, ExecuteExpressionsReachesEverySection) {
  ReportSpec spec;
  spec.sections = {PlainSection(), PlainSection()};
  auto report = Read(spec);
  FakeLog().clear();
  report->ExecuteExpressions();
  EXPECT_EQ(kw::KwertoState(), 4114);
  EXPECT_EQ(FakeLog(), (std::vector<std::string>{"ExecuteExpressions kwSection#1",
                                                 "ExecuteExpressions kwSection#2"}));
}

TEST_F(KwReportTest, ReachableByName) {
  std::string path = WriteFile("n.rpt", ReportWriter::Build(OneSectionReport(), kw::odbc_key2()));
  // The arguments are positional, as in Create: an empty owner first, then the file. The class
  // name is found in capitals, and both the computed IsValid and the title can be read by name.
  std::array<rt::Value, 2> args = {rt::Value(), rt::Value(path)};
  rt::ObjectRef o = rt::ClassRegistry::Global().CreateInstance("KWREPORT", args);
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(rt::IVarGet(rt::Value(o), rt::Symbol("IsValid")).AsLogical());
  EXPECT_EQ(rt::IVarGet(rt::Value(o), rt::Symbol("ReportTitle")).AsString(), "Sales");
}

}  // namespace
}  // namespace kwtest
