// Sorting on a numeric field of the root table: the printed rows follow the numeric order of the
// values (negative values first, larger magnitudes first among them, decimals counted), whether
// an index on the table or the foreign sort orders them, checked against an independent sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "E2eFixture.h"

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

  static ReportSpec Spec(const std::string& driver, bool descending, bool optimizeSort) {
    SectionSpec s;
    s.fields = SectionFields();
    DataSourceSpec source;
    source.sort = {{"Amounts.AMOUNT", descending}};
    source.optimizeSort = optimizeSort;
    source.root.driver = driver;
    source.root.file = "amounts.dbf";
    source.root.alias = "Amounts";
    SetDataSource(s, source);
    s.bands = {MakeBand(kDetail, 20,
                        {FieldObject("LTrim(Str(Amounts.AMOUNT, 8, 2))", "", {0, 0, 300, 18})})};
    return MakeReport({s}, false);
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
    auto report = Open(WriteReport("sort.rpt", Spec(c.driver, c.descending, c.optimizeSort)));
    ASSERT_TRUE(report->IsValid()) << DialogTexts();
    const std::string pdf = PrintPdf(*report, "sort.pdf");
    EXPECT_EQ(PdfPageLines(pdf, 1), expected);
    EXPECT_EQ(DialogTexts(), "");
    report->Close();
    fs::remove(Path("amounts.cdx"));
  }
}

}  // namespace
}  // namespace kw::e2e
