// The report's page loop through a real device: pages printed into a PDF document, bands placed
// page after page, group headers and footers at the breaks, sections one after another.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RunFixture.h"
#include "core/ErrorReporting.h"
#include "data/LabelList.h"
#include "data/ReportState.h"
#include "engine/PtrDevice.h"
#include "engine/kwSection.h"
#include "engine/kwSummarySection.h"
#include "engine/kwTitleSection.h"
#include "objects/kwRectangle.h"
#include "platform/gui/Button.h"
#include "platform/gui/Desktop.h"
#include "platform/runtime/CodeBlock.h"
#include "report/KwReport.h"

namespace kw {
namespace {

using test::WindowFactoryScope;
using test::WindowLog;

// Records with one key each, stepped like a table.
class FakeRecords : public rt::Object, public SectionDataSource, public RecordCursor {
 public:
  // Keys are given one per record; an empty list makes a source that is at its end from the start.
  explicit FakeRecords(std::vector<int> keys) : keys_(std::move(keys)) {}
  // The setup calls succeed without doing anything, so the keys and the position are the whole
  // state of the source.
  bool ImportCfg(const SectionReadArgs&) override { return true; }
  bool Connect2Source(gui::Window*, const std::string&, const std::string&) override {
    return true;
  }
  bool PrepareData(bool) override { return true; }
  bool InitExpressions(ExpressionCompiler&, bool) override { return true; }
  bool ExecuteExpressions() override { return true; }
  bool SetTableAttributes(const std::string&, rt::Args) override { return false; }
  void Close() override {}
  rt::Array Fields() override { return rt::Array::New(); }
  rt::Array Tables() override { return rt::Array::New(); }
  // Answers whether there is a record to stand on, so an empty source answers false.
  bool GoTop() override {
    pos_ = 0;
    return !AtEnd();
  }
  bool SkipNext() override {
    // The position stops one past the last record. With three keys it can reach 3 and further
    // skips leave it there, so a single SkipPrior returns to the last record.
    if (pos_ < keys_.size()) ++pos_;
    return !AtEnd();
  }
  bool SkipPrior() override {
    // On the first record nothing moves and the answer is false; from the end the step leads back
    // to the last record.
    if (pos_ == 0) return false;
    --pos_;
    return true;
  }
  bool AtEnd() const override { return pos_ >= keys_.size(); }
  // Record number from 1; 0 at the end.
  int Recno() const { return AtEnd() ? 0 : static_cast<int>(pos_) + 1; }
  // Answers -1 at the end, so that group and trigger blocks evaluated there do not read past the
  // keys.
  int Key() const { return AtEnd() ? -1 : keys_[pos_]; }

 private:
  std::vector<int> keys_;
  size_t pos_ = 0;
};

// One drawing in the log. The record number is 0 when the object has no records or they stand at
// the end, as they do for the page footer printed after the last record.
struct Printed {
  int page;
  std::string what;
  int recno;
  bool operator==(const Printed&) const = default;
};

// Lets the test framework show readable entries when two logs differ.
std::ostream& operator<<(std::ostream& os, const Printed& p) {
  return os << "{" << p.page << "," << p.what << "," << p.recno << "}";
}

// An object that logs every drawing with the page and the record it stands on and fills its
// band's height.
class Probe : public kwRectangle {
 public:
  Probe(std::string what, int32_t height, std::vector<Printed>* log, const FakeRecords* records)
      : kwRectangle({0, 0}, {10, height}),
        what_(std::move(what)),
        height_(height),
        log_(log),
        records_(records) {}
  int32_t Print(const DrawDevice&, int32_t x, int32_t, bool print, int32_t, bool, GDIObjectCache*,
                const rt::Value&) override {
    // Tested before the logging and also when print is false, so a failing record leaves no entry.
    // A failOn of 0 switches the failure off, even at the end where Recno is 0 too.
    if (failOn && records_ && records_->Recno() == failOn)
      rt::RaiseFatal(rt::MakeError(rt::EG_ARG, "Probe", "broken"));
    // Passes that only measure or compose a page blind arrive with print false and must not show
    // up in the log.
    if (print) {
      log_->push_back({ReportState().pageNo, what_, records_ ? records_->Recno() : 0});
      xs.push_back(x);
      ends.push_back(ReportState().reportEnd);
    }
    // The answer is the last row counted from 0: a height of 100 gives 99.
    return height_ - 1;
  }
  int failOn = 0;           // raises a runtime error on this record
  std::vector<int32_t> xs;  // x offsets of the prints
  std::vector<bool> ends;   // what KwEOF() answered at each print

 private:
  std::string what_;
  int32_t height_;
  // Both pointers are borrowed: the log belongs to the fixture, and the records belong to the
  // section's data source.
  std::vector<Printed>* log_;
  const FakeRecords* records_;
};

// Builds a report on a device that prints into a PDF file. Tests add sections, call Run and
// compare the log of the probes and the page count of the file. Sizes that depend on the paper are
// learned from a first run, because nPaperHPixels is read after one.
class PageLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    PtrDevice::Services s;
    s.catalogue = printers.catalogue.get();
    s.dialog = dialog.Fn();
    device = std::make_shared<PtrDevice>(nullptr, nullptr, std::move(s));
    // Selects the PDF printer, so that the pages land in a file whose pages can be counted.
    device->SetPrinterByName(gdi::PrinterCatalogue::kPdfPrinterName);
    report = std::make_shared<KwReport>();
    report->SetPrinterDevice(device);
    report->lConnected = true;
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Names of parameterised tests contain a slash, which would be taken for a directory in the
    // path below. The process number keeps test runs at the same time from sharing a file.
    for (char& c : name)
      if (c == '/') c = '_';
    pdf = (std::filesystem::temp_directory_path() /
           ("kw_pageloop_" + std::to_string(getpid()) + "_" + name + ".pdf"))
              .string();
  }
  void TearDown() override {
    // The sections are ended before the fixture's members go, while the report, the device and the
    // log they refer to still exist.
    for (auto& s : report->aSections) s->Destroy();
    std::remove(pdf.c_str());
  }

  // A top-level section over `keys` (no data source when empty) with a page header and footer
  // when `headerFooter`, and a body band of `detail` pixels.
  kwSection& AddSection(std::vector<int> keys, bool headerFooter, int32_t detail,
                        const std::string& tag, kwSection* parent = nullptr) {
    auto s = std::make_shared<kwSection>();
    // A child is entered in the report's list as well as in its parent's, so TearDown reaches it
    // too.
    report->aSections.push_back(s);
    s->Init(report.get(), (headerFooter ? kNewHeaderFooter : 0) | kNewDetail, parent);
    if (parent) parent->aSections.push_back(s);
    // Stays null for a section without data, and the probes then log record 0.
    FakeRecords* rec = nullptr;
    if (!keys.empty()) {
      auto r = std::make_shared<FakeRecords>(std::move(keys));
      rec = r.get();
      s->SetDataSource(r);
    }
    // Pushed even when null, so that records stays in step with the order in which sections were
    // added.
    records.push_back(rec);
    for (const BandRef& b : s->aBands) {
      const std::string what = b->nBandType == kBandPageHeader   ? tag + "PH"
                               : b->nBandType == kBandPageFooter ? tag + "PF"
                                                                 : tag + "D";
      // Page headers and footers are 48 pixels high; this is the 48 that the tests subtract twice
      // to get the room for bodies.
      b->nCanvasHeight = b->nBandType == kBandDetail ? detail : 48;
      b->AddDrawObject(std::make_shared<Probe>(what, b->nCanvasHeight, &log, rec));
    }
    return *s;
  }

  // A title or summary section with a body band of `height`.
  template <class T>
  T& AddSpecial(int32_t height, const std::string& tag) {
    auto s = std::make_shared<T>();
    report->aSections.push_back(s);
    s->Init(report.get(), 2);
    // Keeps the list in step with the sections; these sections have no records.
    records.push_back(nullptr);
    for (const BandRef& b : s->aBands) {
      b->nCanvasHeight = height;
      b->AddDrawObject(std::make_shared<Probe>(tag, height, &log, nullptr));
    }
    return *s;
  }

  // Adds a group over the record keys with a header and footer band of `height`.
  void AddGroup(kwSection& s, int32_t height, const std::string& tag) {
    // Takes the records of the section added last, so the call has to follow AddSection for the
    // same section directly.
    FakeRecords* rec = records.back();
    // Groups are numbered from 1, and the first one added is the outermost.
    const int32_t n = static_cast<int32_t>(s.aGroups.size()) + 1;
    auto g = std::make_shared<kwGroup>();
    g->cName = "G" + std::to_string(n);
    // Groups by the whole key; a test that wants another grouping replaces the block afterwards.
    g->bBlk = rt::Value(rt::MakeBlock([rec](rt::Args) { return rt::Value(rec->Key()); }));
    s.aGroups.push_back(g);
    // The band types are derived from the group number. Header types lie below 500 and footer
    // types do not, which is how the tag of the probe is chosen.
    for (int32_t type : {GroupHeaderType(n), GroupFooterType(n)}) {
      auto b = std::make_shared<kwBand>(&s, type, "", height);
      b->AddDrawObject(
          std::make_shared<Probe>(tag + (type < 500 ? "GH" : "GF"), height, &log, rec));
      // The footer is appended last, so aBands.back() is the footer of the newest group; one test
      // relies on that.
      s.aBands.push_back(b);
    }
  }

  bool Run() { return device->Print("Doc", pdf, "", ""); }

  // Keeps the order of printing, so the results can be compared as a sequence.
  std::vector<Printed> Only(const std::string& what) const {
    std::vector<Printed> out;
    for (const Printed& p : log)
      if (p.what == what) out.push_back(p);
    return out;
  }

  gui::ScopedDesktop desktop;
  // Declared before the scope that refers to it, so that it is created earlier and destroyed
  // later.
  WindowLog windows;
  WindowFactoryScope scope{windows};
  test::Printers printers = test::MakePrinters();
  test::ScriptedDialog dialog;
  std::shared_ptr<PtrDevice> device;
  std::shared_ptr<KwReport> report;
  // Borrowed pointers in the order of the sections, null for those without data.
  std::vector<FakeRecords*> records;
  std::vector<Printed> log;
  std::string pdf;
};

TEST_F(PageLoop, PlainSectionPrintsEveryRecordOnceWithHeaderAndFooterOnEveryPage) {
  AddSection(std::vector<int>(25, 1), true, 100, "");
  ASSERT_TRUE(Run());
  const int32_t area = report->Sections().empty()
                           ? 0
                           : dynamic_cast<kwSection&>(*report->aSections[0]).nPaperHPixels;
  // Guards the division below: with more than 300 pixels at least two bodies of 100 fit between
  // the bands of 48, so perPage cannot be 0.
  ASSERT_GT(area, 300);
  // Room between header and footer, in whole body bands.
  const int perPage = (area - 48 - 48) / 100;
  // Rounds up: with 10 bodies to a page, 25 records need (25 + 9) / 10 = 3 pages.
  const int pages = (25 + perPage - 1) / perPage;
  EXPECT_EQ(test::PdfPages(pdf), pages);

  const auto bodies = Only("D");
  ASSERT_EQ(bodies.size(), 25u);
  for (int i = 0; i < 25; ++i) {
    EXPECT_EQ(bodies[i].recno, i + 1);
    // Index 9 is still on page 1 and index 10 opens page 2 when 10 bodies fit.
    EXPECT_EQ(bodies[i].page, i / perPage + 1) << "record " << i + 1;
  }
  const auto headers = Only("PH"), footers = Only("PF");
  ASSERT_EQ(headers.size(), size_t(pages));
  ASSERT_EQ(footers.size(), size_t(pages));
  for (int p = 0; p < pages; ++p) {
    EXPECT_EQ(headers[p].page, p + 1);
    EXPECT_EQ(footers[p].page, p + 1);
  }
  // Header before the page's bodies, footer after them.
  EXPECT_EQ(log.front().what, "PH");
  EXPECT_EQ(log.back().what, "PF");
}

// The first run only finds the height of the paper. The detail band is then sized against the
// room, once just over half and once at half.
TEST_F(PageLoop, BandThatDoesNotFitMovesWholeToTheNextPage) {
  // Body bands a little taller than half the room: one per page.
  AddSection({1, 1, 1}, true, 10, "");
  auto& s = dynamic_cast<kwSection&>(*report->aSections[0]);
  ASSERT_TRUE(Run());
  const int32_t room = s.nPaperHPixels - 48 - 48;
  log.clear();
  // Two such bands exceed the room by 3 or 4 pixels: with a room of 900 they are 452 each, 904
  // together.
  s.GetForegroundBandFromType(kBandDetail)->nCanvasHeight = room / 2 + 2;
  // The old probe has its height fixed at construction, so it has to be replaced together with the
  // band's height.
  s.GetForegroundBandFromType(kBandDetail)->aObjList.clear();
  s.GetForegroundBandFromType(kBandDetail)
      ->AddDrawObject(std::make_shared<Probe>("D", room / 2 + 2, &log, records[0]));
  ASSERT_TRUE(Run());
  EXPECT_EQ(Only("D"), (std::vector<Printed>{{1, "D", 1}, {2, "D", 2}, {3, "D", 3}}));
  EXPECT_EQ(test::PdfPages(pdf), 3);

  // Half the room: two fit.
  log.clear();
  // For a room of 900 two bands of 450 fill it exactly, which must still count as fitting.
  s.GetForegroundBandFromType(kBandDetail)->nCanvasHeight = room / 2;
  s.GetForegroundBandFromType(kBandDetail)->aObjList.clear();
  s.GetForegroundBandFromType(kBandDetail)
      ->AddDrawObject(std::make_shared<Probe>("D", room / 2, &log, records[0]));
  ASSERT_TRUE(Run());
  EXPECT_EQ(Only("D"), (std::vector<Printed>{{1, "D", 1}, {1, "D", 2}, {2, "D", 3}}));
}

// The keys change after records 2 and 5. Each footer must be printed while the records still stand
// on the last record of its group, so GF shows 2, 5 and 6, although the change can be noticed only
// by looking at the next record.
TEST_F(PageLoop, GroupFootersSeeTheLastRecordAndHeadersTheFirst) {
  kwSection& s = AddSection({1, 1, 2, 2, 2, 3}, true, 20, "");
  AddGroup(s, 20, "");
  ASSERT_TRUE(Run());
  std::vector<Printed> body;
  // Page headers and footers are left out, so that the order of the group bands and bodies stands
  // alone.
  for (const Printed& p : log)
    if (p.what != "PH" && p.what != "PF") body.push_back(p);
  const std::vector<Printed> want = {{1, "GH", 1}, {1, "D", 1},  {1, "D", 2}, {1, "GF", 2},  //
                                     {1, "GH", 3}, {1, "D", 3},  {1, "D", 4}, {1, "D", 5},
                                     {1, "GF", 5}, {1, "GH", 6}, {1, "D", 6}, {1, "GF", 6}};
  EXPECT_EQ(body, want);
  EXPECT_EQ(test::PdfPages(pdf), 1);
}

TEST_F(PageLoop, NestedGroupsCloseInnermostFirst) {
  // Outer key: tens; inner key: the whole key.
  kwSection& s = AddSection({11, 12, 12, 21}, false, 20, "");
  AddGroup(s, 10, "O");
  AddGroup(s, 10, "I");
  FakeRecords* rec = records.back();
  // Both groups were added over the whole key, so the outer one gets its own block here: 11 and 12
  // give 1, 21 gives 2.
  s.aGroups[0]->bBlk =
      rt::Value(rt::MakeBlock([rec](rt::Args) { return rt::Value(rec->Key() / 10); }));
  ASSERT_TRUE(Run());
  std::vector<std::string> seq;
  for (const Printed& p : log) seq.push_back(p.what + std::to_string(p.recno));
  // From record 1 to 2 the key changes from 11 to 12, which closes the inner group alone. From
  // record 3 to 4 both change: the inner footer comes before the outer one, then the outer header
  // before the inner one.
  const std::vector<std::string> want = {"OGH1", "IGH1", "D1",   "IGF1", "IGH2", "D2",   "D3",
                                         "IGF3", "OGF3", "OGH4", "IGH4", "D4",   "IGF4", "OGF4"};
  EXPECT_EQ(seq, want);
}

TEST_F(PageLoop, GroupFooterThatDoesNotFitPrintsOnTheNextPageOnTheGroupsLastRecord) {
  kwSection& s = AddSection({1, 1, 2}, true, 10, "");
  AddGroup(s, 10, "");
  ASSERT_TRUE(Run());
  const int32_t room = s.nPaperHPixels - 48 - 48;
  // Group header 10, two bodies filling the rest of the page exactly: no room for the footer.
  log.clear();
  kwBand* detail = s.GetForegroundBandFromType(kBandDetail);
  // With a room of 900 each body is 445 high; the header of 10 and two bodies make 900, so the
  // footer of 10 has no place left. An odd room leaves one spare pixel, which is too little as
  // well.
  detail->nCanvasHeight = (room - 10) / 2;
  detail->aObjList.clear();
  detail->AddDrawObject(std::make_shared<Probe>("D", (room - 10) / 2, &log, records[0]));
  ASSERT_TRUE(Run());
  std::vector<Printed> body;
  for (const Printed& p : log)
    if (p.what != "PH" && p.what != "PF") body.push_back(p);
  // The first footer moves to page 2 but still shows record 2, so moving to a new page must not
  // advance the records.
  const std::vector<Printed> want = {{1, "GH", 1}, {1, "D", 1}, {1, "D", 2}, {2, "GF", 2},
                                     {2, "GH", 3}, {2, "D", 3}, {2, "GF", 3}};
  EXPECT_EQ(body, want);
}

// Describes the second section and the complete log, page bands included, that both sections must
// produce.
struct SectionChain {
  const char* name;
  bool secondHasHeader;
  std::vector<Printed> want;
};

class PageLoopSections : public PageLoop, public ::testing::WithParamInterface<SectionChain> {};

// With a header of its own, section B closes A's page and opens page 2. Without one, its body goes
// on below A's on page 1, and A's footer still ends that page after B's body.
TEST_P(PageLoopSections, SecondSectionStartsANewPageOnlyWithAHeaderOfItsOwn) {
  AddSection({1, 1}, true, 20, "A");
  AddSection({1}, GetParam().secondHasHeader, 20, "B");
  ASSERT_TRUE(Run());
  EXPECT_EQ(log, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Chains, PageLoopSections,
    ::testing::Values(
        SectionChain{"OwnHeader",
                     true,
                     {{1, "APH", 1},
                      {1, "AD", 1},
                      {1, "AD", 2},
                      {1, "APF", 0},  //
                      {2, "BPH", 1},
                      {2, "BD", 1},
                      {2, "BPF", 0}}},
        SectionChain{"NoHeader",
                     false,
                     {{1, "APH", 1}, {1, "AD", 1}, {1, "AD", 2}, {1, "BD", 1}, {1, "APF", 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// One position on the page with the height of a band and of the footer; a footer of 0 stands for
// none.
struct FitCase {
  int32_t y, height, footer;
  bool fits;
};

// Calls BandWillFit directly, without a run, so the page is set up by hand. A band fits when its
// start plus its height stays within 1000 less the footer: 801 + 100 = 901 is more than 900 and
// fails. At position 0 the answer is yes whatever the height, since a band that is refused on an
// empty page could not be placed on any page.
TEST_F(PageLoop, FixedBandFitsUpToTheFooterAndAlwaysOnAnEmptyPage) {
  kwSection& s = AddSection({1}, true, 20, "");
  s.nPaperHPixels = 1000;
  auto bandRef = std::make_shared<kwBand>(&s, kBandDetail, "", 0);
  kwBand& band = *bandRef;
  band.lFixedSize = true;
  auto footerRef = std::make_shared<kwBand>(&s, kBandPageFooter, "", 0);
  kwBand& footer = *footerRef;
  const FitCase cases[] = {
      {900, 100, 0, true},                         // ends on the last row
      {901, 100, 0, false},                        // one pixel more
      {800, 100, 100, true},                       // the footer's rows are not room
      {801, 100, 100, false}, {0, 5000, 0, true},  // taller than a page, but the page is empty
      {999, 0, 0, true},                           // no height
  };
  for (const FitCase& c : cases) {
    band.nCanvasHeight = c.height;
    footer.nCanvasHeight = c.footer;
    // A null footer is the case without one; otherwise the report's current footer supplies the
    // height that is taken off.
    report->oFooterBand = c.footer ? footer.shared_from_this() : nullptr;
    report->nYPosition = c.y;
    EXPECT_EQ(s.BandWillFit(band), c.fits) << "y " << c.y << " height " << c.height;
  }
  // The footer exists for this test alone and must not remain the report's current one while the
  // sections are ended.
  report->oFooterBand = nullptr;
}

// The title has no records and so logs 0. The section after it begins on page 2, even though a
// band of 30 pixels leaves most of page 1 free.
TEST_F(PageLoop, TitleTakesAPageOfItsOwn) {
  AddSpecial<kwTitleSection>(30, "T");
  AddSection({1, 1}, true, 20, "");
  ASSERT_TRUE(Run());
  EXPECT_EQ(log, (std::vector<Printed>{
                     {1, "T", 0}, {2, "PH", 1}, {2, "D", 1}, {2, "D", 2}, {2, "PF", 0}}));
  EXPECT_EQ(test::PdfPages(pdf), 2);
}

TEST_F(PageLoop, TitleWhoseBandIsHiddenStillUsesPageOne) {
  kwTitleSection& t = AddSpecial<kwTitleSection>(30, "T");
  // The condition hides the band, so the title logs nothing, yet its page is still produced: the
  // body stands on page 2 and the file has two pages.
  t.aBands[0]->bPrintWhenBlk = rt::Value(rt::MakeBlock([](rt::Args) { return rt::Value(false); }));
  AddSection({1}, false, 20, "");
  ASSERT_TRUE(Run());
  EXPECT_EQ(log, (std::vector<Printed>{{2, "D", 1}}));
  EXPECT_EQ(test::PdfPages(pdf), 2);
}

struct SummaryCase {
  const char* name;
  int32_t height;  // summary band height (-1: taller than a page)
  int summaryPage;
  int pages;
};

class PageLoopSummary : public PageLoop, public ::testing::WithParamInterface<SummaryCase> {};

// The summary must print once in each case: below the bodies, on page 2 if it is too high for the
// rest of page 1, and also on page 2 if it is higher than the room of a whole page.
TEST_P(PageLoopSummary, SummaryPrintsBelowTheLastRecordOrOnTheNextPage) {
  const SummaryCase& c = GetParam();
  // The room of a page between header and footer, learned from a first run.
  kwSection& body = AddSection({1}, true, 10, "");
  ASSERT_TRUE(Run());
  const int32_t room = body.nPaperHPixels - 48 - 48;
  // The measuring section is dropped together with its records and log entries, or the second run
  // would print it again.
  report->aSections.clear();
  records.clear();
  log.clear();
  // Each body is 10 pixels short of half the room, so two leave 20 for an even room: a summary of
  // 15 fits and one of 40 does not.
  AddSection({1, 1}, true, room / 2 - 10, "");
  AddSpecial<kwSummarySection>(c.height < 0 ? room + 200 : c.height, "S");
  ASSERT_TRUE(Run());
  const auto summary = Only("S");
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0].page, c.summaryPage);
  EXPECT_EQ(test::PdfPages(pdf), c.pages);
}

// Two bodies leave 20 pixels of the room.
INSTANTIATE_TEST_SUITE_P(Cases, PageLoopSummary,
                         ::testing::Values(SummaryCase{"Fits", 15, 1, 1},
                                           SummaryCase{"MovesOn", 40, 2, 2},
                                           SummaryCase{"TallerThanAPage", -1, 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Drives the report's callbacks directly instead of through Run, as a preview would that jumps
// between pages.
TEST_F(PageLoop, PreviewBeyondTheLastPageAnswersTheLastPage) {
  AddSection(std::vector<int>(7, 1), true, 10, "");
  auto& s = dynamic_cast<kwSection&>(*report->aSections[0]);
  ASSERT_TRUE(Run());
  const int32_t room = s.nPaperHPixels - 48 - 48;
  kwBand* detail = s.GetForegroundBandFromType(kBandDetail);
  detail->nCanvasHeight = room / 2 + 2;  // one record per page
  detail->aObjList.clear();
  detail->AddDrawObject(std::make_shared<Probe>("D", room / 2 + 2, &log, records[0]));
  device->SetInPreview(true);
  ASSERT_EQ(report->PrintStart(*device), kPageMore);
  // Seven records at one per page make seven pages, so the request for page 10 answers 7. The
  // search runs through the whole report, which leaves the body done.
  EXPECT_EQ(report->PrintSetPage(*device, 10), 7);
  EXPECT_TRUE(report->lBodyDone);
  EXPECT_EQ(report->PrintPageBody(*device, true), kPageBodyDone);
  // Back to page 3 from the last page the device shows: a restart, pages 1 and 2 composed
  // blind.
  device->SetCurrentPageNumber(7);
  EXPECT_EQ(report->PrintSetPage(*device, 3), 3);
  EXPECT_FALSE(report->lBodyDone);
  // Cleared after the jump, so that the next entries come from page 3 alone.
  log.clear();
  EXPECT_EQ(report->PrintPageBody(*device, true), kPageMore);
  // Pages 1 and 2 were composed with print false, so the probe logged nothing for them, but the
  // records moved on to record 3.
  EXPECT_EQ(Only("D"), (std::vector<Printed>{{3, "D", 3}}));
  report->PrintEnd(*device);
  device->SetInPreview(false);
}

TEST_F(PageLoop, ChildSectionPrintsAfterEachRunOfEqualTriggerValues) {
  kwSection& parent = AddSection({1, 1, 2}, false, 20, "P");
  // Taken before the child is added, because records.back() then belongs to the child.
  FakeRecords* parentRecords = records.back();
  kwSection& child = AddSection({7, 8}, false, 20, "C", &parent);
  // The trigger reads the parent's key, so the child runs whenever that key is about to change and
  // once more after the parent's last record. Its own records start from the first one each time.
  child.bTriggerBlk = rt::Value(
      rt::MakeBlock([parentRecords](rt::Args) { return rt::Value(parentRecords->Key()); }));
  ASSERT_TRUE(Run());
  std::vector<std::string> seq;
  for (const Printed& p : log) seq.push_back(p.what + std::to_string(p.recno));
  // The child runs while the parent stands on the last record of each run, then the parent
  // goes on with the next run's first record.
  EXPECT_EQ(seq, (std::vector<std::string>{"PD1", "PD2", "CD1", "CD2", "PD3", "CD1", "CD2"}));
  EXPECT_EQ(test::PdfPages(pdf), 1);
}

TEST_F(PageLoop, ErrorWhileComposingAPageAbortsTheRunWithOneDialogAndEndsTheSections) {
  // One entry for each dialog shown, so its size counts the dialogs and its value tells whether
  // the box for suppressing errors was visible.
  std::vector<bool> checkVisible;
  desktop->AddResponder("KWERRORDIALOG", [&](gui::ModalDriver& d) {
    auto* dlg = dynamic_cast<kwErrorDlg*>(&d.Modal());
    auto* box = dlg ? dlg->Control<gui::CheckBox>(kErrorSuppressBox) : nullptr;
    checkVisible.push_back(box && box->IsVisible());
    // The dialog is modal and has to be closed here, or the run would wait for an answer.
    return d.Click(kErrorCloseButton);
  });
  kwSection& s = AddSection({1, 2, 3}, true, 20, "");
  FakeRecords* rec = records.back();
  // The body band's object fails on the second record.
  auto probe = std::make_shared<Probe>("D", 20, &log, rec);
  // Record 1 is placed normally and the error comes in the middle of page 1, after the header was
  // printed.
  probe->failOn = 2;
  kwBand* detail = s.GetForegroundBandFromType(kBandDetail);
  detail->aObjList.clear();
  detail->AddDrawObject(probe);
  Run();
  // Exactly one dialog, with the suppress box hidden.
  EXPECT_EQ(checkVisible, (std::vector<bool>{false}));
  // Record 1 printed; the failing page printed no footer.
  EXPECT_EQ(Only("D"), (std::vector<Printed>{{1, "D", 1}}));
  EXPECT_TRUE(Only("PF").empty());
  // An aborted run must still release the drawing cache and leave no section current, as these
  // would otherwise carry over into the next run.
  EXPECT_EQ(report->GDICache(), nullptr);
  EXPECT_EQ(report->oCurSection, nullptr);
}

TEST_F(PageLoop, ColumnsDownFillTheSecondColumnBeforeTheNextPage) {
  kwSection& s = AddSection({1, 1, 1, 1, 1}, true, 10, "");
  ASSERT_TRUE(Run());
  const int32_t room = s.nPaperHPixels - 48 - 48;
  log.clear();
  s.nColCount = 2;
  // Not across means down: a column is filled before the next one begins.
  s.lColPrintAcross = false;
  s.cColLabelName = USERDEFINED_REPORT();
  s.nColWidth = 2;
  s.nColHGap = 0.5;
  kwBand* detail = s.GetForegroundBandFromType(kBandDetail);
  // With a room of 900 a body is 445 high. Two use 890 and a third does not fit, so a page holds
  // two in each column and the fifth record goes to page 2.
  detail->nCanvasHeight = room / 2 - 5;  // two per column
  detail->aObjList.clear();
  auto probe = std::make_shared<Probe>("D", room / 2 - 5, &log, records[0]);
  detail->AddDrawObject(probe);
  ASSERT_TRUE(Run());
  EXPECT_EQ(Only("D"), (std::vector<Printed>{
                           {1, "D", 1}, {1, "D", 2}, {1, "D", 3}, {1, "D", 4}, {2, "D", 5}}));
  // The second column stands one column pitch (2.5 inches) to the right.
  const int32_t pitch = s.ColumnPitch();
  // Width 2 and gap 0.5 make 2.5 inches, which is 240 pixels at 96 to the inch.
  EXPECT_EQ(pitch, 240);
  // Records 3 and 4 are shifted by one pitch, and record 5 starts again at the left edge of the
  // new page.
  EXPECT_EQ(probe->xs, (std::vector<int32_t>{0, 0, pitch, pitch, 0}));
  EXPECT_EQ(test::PdfPages(pdf), 2);
}

// Sends the messages by name, as callers do that know the report only as an object, and checks
// that each one reaches the same state as the direct members show.
TEST_F(PageLoop, StackOperationsAreReachableByName) {
  kwSection& s = AddSection({1}, true, 20, "");
  const rt::Value r{rt::ObjectRef(report)};
  EXPECT_TRUE(rt::Send(r, rt::Symbol("CreateSectionStack")).AsLogical());
  EXPECT_EQ(report->nStacked, 1u);
  const rt::Value init[] = {rt::Value(false)};
  // The one stacked section becomes the current section. The second pop finds the stack empty,
  // answers false and marks the end of the report.
  EXPECT_TRUE(rt::Send(r, rt::Symbol("PopSection"), init).AsLogical());
  EXPECT_EQ(report->oCurSection.get(), &s);
  EXPECT_FALSE(rt::Send(r, rt::Symbol("PopSection"), init).AsLogical());
  EXPECT_TRUE(report->lEOF);
  // A device argument that is no device aborts instead of failing.
  const rt::Value notDevice[] = {rt::Value(3), rt::Value(1)};
  EXPECT_EQ(rt::Send(r, rt::Symbol("PrintSetPage"), notDevice).AsLong(), kPageAbort);
}

TEST_F(PageLoop, ReportEndIsSeenByTheLastFootersOnly) {
  kwSection& s = AddSection({1, 2}, true, 20, "");
  AddGroup(s, 20, "");
  // The footer of the group added just above is the last band of the section. The probes are kept
  // so that their ends can be read after the run.
  auto footerProbe = std::dynamic_pointer_cast<Probe>(s.aBands.back()->aObjList[0]);
  auto pageFooterProbe =
      std::dynamic_pointer_cast<Probe>(s.GetForegroundBandFromType(kBandPageFooter)->aObjList[0]);
  ASSERT_TRUE(footerProbe && pageFooterProbe);
  ASSERT_TRUE(Run());
  // The keys 1 and 2 make two groups. The first footer prints while another record is still to
  // come, the second when the report is at its end.
  EXPECT_EQ(footerProbe->ends, (std::vector<bool>{false, true}));
  // There is one page, and its footer is printed after the last record, so it sees the end as
  // well.
  EXPECT_EQ(pageFooterProbe->ends, (std::vector<bool>{true}));
}

TEST_F(PageLoop, NoPrintableSectionMeansNoPage) {
  kwSection& s = AddSection({1}, true, 20, "");
  // An empty source is set afterwards, because AddSection with no keys would leave the section
  // without any data source, which is a different case.
  s.SetDataSource(std::make_shared<FakeRecords>(std::vector<int>{}));
  // Asking for the first page already answers that the body is done, so no page is begun.
  EXPECT_EQ(report->PrintSetPage(*device, 1), kPageBodyDone);
  EXPECT_TRUE(report->lEOF);
}

}  // namespace
}  // namespace kw
