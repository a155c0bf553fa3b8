// Sorting on a numeric field of the root table: the printed rows follow the numeric order of the
// values (negative values first, larger magnitudes first among them, decimals counted), whether
// an index on the table or the foreign sort orders them, checked against an independent sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "E2eFixture.h"
#include "platform/rdd/TestFiles.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

const std::vector<double> kAmounts = {12.5, -3, 250, -40, 7.25, 0, -0.5, -10, -2, 1000.5, -2.25};

class NumericSort : public E2eTest {
 protected:
  void WriteAmounts(const std::string& driver) {
    std::vector<std::vector<rt::Value>> rows;
    for (size_t i = 0; i < kAmounts.size(); ++i)
      rows.push_back({rt::Value("R" + std::to_string(i + 1)), rt::Value(kAmounts[i])});
    WriteTable("amounts.dbf", {{"NAME", 'C', 4, 0}, {"AMOUNT", 'N', 8, 2}}, rows, driver);
  }

  // Amounts.dbf sorted on AMOUNT, one line per record: `text` of the record.
  static ReportSpec Spec(const std::string& driver, bool descending, bool optimizeSort,
                         const std::string& text = "LTrim(Str(Amounts.AMOUNT, 8, 2))") {
    SectionSpec s;
    s.fields = SectionFields();
    DataSourceSpec source;
    source.sort = {{"Amounts.AMOUNT", descending}};
    source.optimizeSort = optimizeSort;
    source.root.driver = driver;
    source.root.file = "amounts.dbf";
    source.root.alias = "Amounts";
    SetDataSource(s, source);
    s.bands = {MakeBand(kDetail, 20, {FieldObject(text, "", {0, 0, 300, 18})})};
    return MakeReport({s}, false);
  }

  // The lines of the first page printed of `spec`; no error on the way.
  std::vector<std::string> PrintedLines(const ReportSpec& spec) {
    auto report = Open(WriteReport("sort.rpt", spec));
    EXPECT_TRUE(report->IsValid()) << DialogTexts();
    if (!report->IsValid()) return {};
    const std::vector<std::string> lines = PdfPageLines(PrintPdf(*report, "sort.pdf"), 1);
    EXPECT_EQ(DialogTexts(), "");
    report->Close();
    fs::remove(Path("amounts.cdx"));
    return lines;
  }
};

TEST_F(NumericSort, RowsPrintInNumericOrder) {
  struct Case {
    const char* name;
    const char* driver;
    bool descending, optimizeSort;
  };
  const Case kCases[] = {
      {"index on the table", "DBFNTX", false, true},
      {"index on the table, descending", "DBFNTX", true, true},
      {"CDX index on the table", "DBFCDX", false, true},
      {"foreign sort", "DBFNTX", false, false},
      {"foreign sort, descending", "DBFNTX", true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteAmounts(c.driver);
    std::vector<double> sorted = kAmounts;
    std::sort(sorted.begin(), sorted.end());
    if (c.descending) std::reverse(sorted.begin(), sorted.end());
    std::vector<std::string> expected;
    for (double v : sorted) {
      char text[32];
      std::snprintf(text, sizeof text, "%.2f", v);
      expected.push_back(text);
    }
    EXPECT_EQ(PrintedLines(Spec(c.driver, c.descending, c.optimizeSort)), expected);
  }
}

// A FoxPro table's integer column (written raw: our tables are never made with one) sorts by its
// values too, through an index on the table and through the foreign sort.
TEST_F(NumericSort, FoxProIntegersPrintInNumericOrder) {
  const std::vector<int32_t> values = {12, -3, 250, -2147483647, 0, -40};
  std::vector<std::string> records;
  for (int32_t v : values)
    records.push_back(rddtest::LE(static_cast<uint32_t>(v), 4) + "N" + std::to_string(v));
  std::vector<int32_t> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> expected;
  for (int32_t v : sorted) expected.push_back(std::to_string(v));
  for (bool optimizeSort : {true, false}) {
    SCOPED_TRACE(optimizeSort ? "index on the table" : "foreign sort");
    rddtest::WriteFile(
        Path("amounts.dbf"),
        rddtest::RawDbf(0x30, {{"AMOUNT", 'I', 4}, {"NAME", 'C', 12}}, records, {}, 0x03, 263));
    EXPECT_EQ(PrintedLines(Spec("DBFCDX", false, optimizeSort, "LTrim(Str(Amounts.AMOUNT))")),
              expected);
  }
}

}  // namespace
}  // namespace kw::e2e
