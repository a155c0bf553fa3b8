// The page count behind "Page N of M" leaves the variables' updates out only when no page break
// can depend on them. Each case lets a variable decide where pages break in another way (a
// print-when, an eject, a group, a growing field, hidden duplicates, a filter, a host's filter
// set between two runs); the count must still be the number of pages printed, and the pages the
// same as without the count. An update with an effect of its own still runs in the count.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "E2eFixture.h"
#include "engine/PtrDevice.h"
#include "platform/runtime/FunctionRegistry.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

constexpr int kItems = 120;
int gUpdates = 0;

// A user function with an effect: each call counts.
rt::Value FnE2eCountedUpdate(rt::Args) {
  ++gUpdates;
  return rt::Value(int32_t{1});
}

// What a case changes in the list of items.
struct Variant {
  const char* name;
  std::function<void(SectionSpec&)> change;
  bool framed = false;  // a title section before the list and a summary section after it
};

class CountedVariables : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    rt::FunctionRegistry::Global().Register("E2eCountedUpdate", FnE2eCountedUpdate);
    gUpdates = 0;
    std::vector<std::vector<rt::Value>> rows;
    for (int i = 1; i <= kItems; ++i)
      rows.push_back({rt::Value("Item" + std::to_string(i)), rt::Value(int32_t{i % 9 + 1})});
    WriteTable("items.dbf", {{"ITEM", 'C', 10, 0}, {"QTY", 'N', 5, 0}}, rows);
  }
  void TearDown() override {
    rt::FunctionRegistry::Global().Unregister("E2eCountedUpdate");
    E2eTest::TearDown();
  }

  // Items with a running count and sum; groups of ten items show the sums in their footers.
  static SectionSpec Items(bool pageCount) {
    SectionSpec s = TableSection("items.dbf", "Items");
    const std::string page = pageCount
                                 ? "'Page ' + LTrim(Str(PgNo())) + ' of ' + LTrim(Str(PgCount()))"
                                 : "'Page ' + LTrim(Str(PgNo()))";
    s.variables = {VariableRecord("Count", "Report", 1, "0", "Count + 1"),
                   VariableRecord("Total", "Report", 2, "0", "Total + Items.QTY")};
    s.bands = {
        MakeBand(kPageHeader, 30, {FieldObject(page, "", {0, 5, 300, 20})}),
        MakeBand(kDetail, 20,
                 {FieldObject("Items.ITEM", "", {0, 0, 100, 18}),
                  FieldObject("'n ' + LTrim(Str(Count)) + ' sum ' + LTrim(Str(Total))", "",
                              {110, 0, 200, 18})}),
        MakeBand(kPageFooter, 25, {LineObject({0, 2, 700, 1})}),
        MakeBand(kSummary, 25,
                 {FieldObject("'All ' + LTrim(Str(Count)) + ' ' + LTrim(Str(Total))", "",
                              {0, 2, 300, 20})}),
    };
    return s;
  }

  static BandSpec& Detail(SectionSpec& s) {
    for (BandSpec& b : s.bands)
      if (b.type == kDetail) return b;
    return s.bands.front();
  }

  // The detail band again, with these options.
  static void Rebuild(SectionSpec& s, const BandOptions& options) {
    BandSpec& d = Detail(s);
    d = MakeBand(kDetail, d.canvasHeight, d.objects, options);
  }

  std::string Write(const std::string& name, const Variant& v, bool pageCount) {
    SectionSpec s = Items(pageCount);
    if (v.change) v.change(s);
    if (!v.framed) return WriteReport(name, MakeReport({s}, pageCount));
    SectionSpec title, summary;
    title.className = "kwTitleSection";
    title.fields = SectionFields();
    title.bands = {MakeBand(kDetail, 30, {TextObject("Title page", {0, 0, 300, 20})})};
    summary.className = "kwSummarySection";
    summary.fields = SectionFields();
    summary.bands = {MakeBand(kDetail, 30, {TextObject("Summary", {0, 0, 300, 20})})};
    return WriteReport(name, MakeReport({title, s, summary}, pageCount));
  }

  // The lines of the PDF, page by page.
  static std::vector<std::vector<std::string>> Pages(const std::string& pdf) {
    std::vector<std::vector<std::string>> pages(static_cast<size_t>(PdfPages(pdf)));
    for (const PdfLine& l : PdfLines(pdf))
      if (l.page >= 1 && static_cast<size_t>(l.page) <= pages.size())
        pages[static_cast<size_t>(l.page - 1)].push_back(l.text);
    return pages;
  }

  // Every page heads with "Page p of M", M the pages printed; apart from " of M" the pages are
  // those of the run without the count.
  static void ExpectCountedPages(const std::string& counted, const std::string& plain) {
    const auto pages = Pages(counted);
    auto without = Pages(plain);
    ASSERT_GT(pages.size(), 0u);
    ASSERT_EQ(pages.size(), without.size());
    const std::string of = " of " + std::to_string(pages.size());
    std::vector<std::string> heads, expected;
    for (size_t p = 0; p < pages.size(); ++p) {
      const std::string head = "Page " + std::to_string(p + 1);
      ASSERT_FALSE(pages[p].empty());
      std::vector<std::string> lines = pages[p];
      // A title page has no page header.
      if (lines.front().rfind("Page ", 0) == 0) {
        heads.push_back(lines.front());
        expected.push_back(head + of);
        lines.front() = head;
      }
      EXPECT_EQ(lines, without[p]) << "page " << p + 1;
    }
    EXPECT_GE(heads.size() + 1, pages.size());
    EXPECT_EQ(heads, expected);
  }
};

TEST_F(CountedVariables, TheCountIsThePagesPrintedWhateverAVariableDecides) {
  FieldOptions grow;
  grow.canGrow = true;
  FieldOptions hidden;
  hidden.printDuplicates = false;
  const Variant kVariants[] = {
      // Nothing but the texts reads the variables: the count leaves the updates out.
      {"texts only", nullptr},
      {"detail printed while a count allows",
       [](SectionSpec& s) { Rebuild(s, {.printWhen = "Count < 40"}); }},
      {"page break after every seventh item",
       [](SectionSpec& s) { Rebuild(s, {.ejectWhen = "Mod(Count, 7) = 0"}); }},
      {"groups of ten by the count",
       [](SectionSpec& s) {
         s.groups = {{"Tens", "Int(Count / 10)"}};
         s.bands.insert(s.bands.begin() + 1,
                        MakeBand(GroupHeader(1), 200, {TextObject("Ten", {0, 2, 100, 20})}));
       }},
      {"a field that grows with the count",
       [grow](SectionSpec& s) {
         Detail(s).objects.push_back(
             FieldObject("Replicate('word ', Mod(Count, 25))", "", {320, 0, 120, 18}, {}, grow));
       }},
      {"an object printed from the sixtieth item on",
       [](SectionSpec& s) {
         FieldOptions late;
         late.frame.printWhen = "Count > 60";
         Detail(s).objects.push_back(FieldObject("'late'", "", {320, 0, 60, 80}, {}, late));
       }},
      {"a band that takes room when a value changes",
       [hidden](SectionSpec& s) {
         BandSpec& d = Detail(s);
         d = MakeBand(kDetail, 60,
                      {FieldObject("LTrim(Str(Int(Count / 3)))", "", {0, 0, 100, 60}, {}, hidden)},
                      {.skipIfEmpty = true});
       }},
      {"a group header repeated on every page once the count passes 20",
       [](SectionSpec& s) {
         s.groups = {{"Tens", "Int(Count / 10)"}};
         s.bands.insert(s.bands.begin() + 1,
                        MakeBand(GroupHeader(1), 120, {TextObject("Ten", {0, 2, 100, 20})},
                                 {.printWhen = "Count > 20", .printEveryPage = true}));
       }},
      {"title and summary sections, texts only", nullptr, true},
      {"title and summary sections, a page break after every seventh item",
       [](SectionSpec& s) { Rebuild(s, {.ejectWhen = "Mod(Count, 7) = 0"}); }, true},
      {"a filter on the count",
       [](SectionSpec& s) {
         DataSourceSpec source;
         source.root.file = "items.dbf";
         source.root.alias = "Items";
         source.filter = "Count < 25";
         SetDataSource(s, source);
       }},
  };
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    auto plain = Open(Write("plain.rpt", v, false));
    ASSERT_TRUE(plain->IsValid()) << ErrorTexts();
    const std::string plainPdf = ExportPdf(*plain, "plain.pdf");
    auto counted = Open(Write("counted.rpt", v, true));
    ASSERT_TRUE(counted->IsValid()) << ErrorTexts();
    for (const bool printed : {false, true}) {
      SCOPED_TRACE(printed ? "print" : "export");
      const std::string pdf =
          printed ? PrintPdf(*counted, "counted.pdf") : ExportPdf(*counted, "counted.pdf");
      EXPECT_EQ(ErrorTexts(), "");
      ExpectCountedPages(pdf, plainPdf);
    }
  }
}

// The decision is taken anew for each run: a filter the host sets on a variable between two
// runs makes the next count update the variables again.
TEST_F(CountedVariables, AFilterSetBetweenRunsIsCountedWithTheVariables) {
  const Variant none{"none", nullptr};
  auto report = Open(Write("counted.rpt", none, true));
  ASSERT_TRUE(report->IsValid()) << ErrorTexts();
  auto plain = Open(Write("plain.rpt", none, false));
  ASSERT_TRUE(plain->IsValid()) << ErrorTexts();
  ExpectCountedPages(ExportPdf(*report, "first.pdf"), ExportPdf(*plain, "plain.pdf"));
  ASSERT_GT(PdfPages(Path("first.pdf")), 1);

  ASSERT_TRUE(report->SetFilterExpression("Count < 25"));
  ASSERT_TRUE(plain->SetFilterExpression("Count < 25"));
  const std::string second = ExportPdf(*report, "second.pdf");
  ExpectCountedPages(second, ExportPdf(*plain, "plain2.pdf"));
  EXPECT_EQ(PdfPages(second), 1);
  EXPECT_EQ(ErrorTexts(), "");
}

// An update with an effect of its own runs in the count as in the print; so do the updates of
// the pages a page range passes over, whose sums the first page printed carries on.
TEST_F(CountedVariables, UpdatesThatDoMoreRunInTheCountAndRangesKeepTheSums) {
  const Variant effect{
      "update with an effect", [](SectionSpec& s) {
        s.variables.push_back(VariableRecord("Calls", "Report", 3, "0", "E2eCountedUpdate()"));
      }};
  auto plain = Open(Write("plain.rpt", effect, false));
  ASSERT_TRUE(plain->IsValid()) << ErrorTexts();
  gUpdates = 0;
  const std::string plainPdf = ExportPdf(*plain, "plain.pdf");
  const int onePass = gUpdates;
  EXPECT_GE(onePass, kItems);
  auto counted = Open(Write("counted.rpt", effect, true));
  ASSERT_TRUE(counted->IsValid()) << ErrorTexts();
  gUpdates = 0;
  ExpectCountedPages(ExportPdf(*counted, "counted.pdf"), plainPdf);
  EXPECT_EQ(gUpdates, onePass + kItems) << "the count updates every item as the export does";

  const Variant none{"none", nullptr};
  auto full = Open(Write("full.rpt", none, true));
  ASSERT_TRUE(full->IsValid()) << ErrorTexts();
  const auto all = Pages(PrintPdf(*full, "all.pdf"));
  ASSERT_GE(all.size(), 3u);
  auto* device = dynamic_cast<PtrDevice*>(full->PrinterDevice());
  ASSERT_NE(device, nullptr);
  device->SetPageNums(true);
  device->SetFromPage(2);
  device->SetToPage(3);
  const auto range = Pages(PrintPdf(*full, "range.pdf"));
  ASSERT_EQ(range.size(), 2u);
  EXPECT_EQ(range[0], all[1]);
  EXPECT_EQ(range[1], all[2]);
  EXPECT_EQ(ErrorTexts(), "");
}

}  // namespace
}  // namespace kw::e2e
