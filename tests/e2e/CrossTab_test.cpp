// Cross-tab reports over a sales table (region x month x amount): the matrix the cross-tab data
// source fills (rows, columns and their order), the aggregates of every cell and total against a
// computation of their own, the printed matrix with its row, column and grand totals, a matrix
// wider than the page, a filter that rejects every record, an expression that fails in the middle
// of the fill, and the temporary files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "CrossTabRecords.h"
#include "E2eFixture.h"
#include "data/CrossTabAggregates.h"
#include "data/kwDataSourceCT.h"
#include "engine/kwCrossTabSection.h"
#include "objects/KwCrossTabField.h"
#include "platform/gui/Desktop.h"
#include "platform/rdd/Db.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/FunctionRegistry.h"
#include "platform/runtime/Settings.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

struct Sale {
  std::string region;
  int month;
  double amount;
  int key;
};

const std::string kLongA(40, 'A');

// Row texts that differ only in case or after character 40, negative and positive amounts,
// months met in the order 3, 1, 3, 2.
const std::vector<Sale> kSales = {
    {"East", 3, 10, 3}, {"east", 1, 5, 123},     {"West", 3, 2.5, -5},    {"East", 1, -4, 3},
    {"East", 3, 6, 3},  {kLongA + "1", 2, 7, 7}, {kLongA + "2", 2, 8, 8}, {"West", 1, 1.25, -5},
};

// The aggregate of some values as the cross-tab defines it for one cell.
double AggregateOf(int aggregate, const std::vector<double>& v) {
  double sum = 0, lo = v.empty() ? 0 : v[0], hi = lo;
  for (double x : v) {
    sum += x;
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  switch (aggregate) {
    case 1:
      return v.empty() ? 0 : sum / static_cast<double>(v.size());
    case 2:
      return static_cast<double>(v.size());
    case 3:
      return hi;
    case 4:
      return lo;
    default:
      return sum;
  }
}

class CrossTab : public E2eTest {
 protected:
  void WriteSales(const std::vector<Sale>& sales) {
    std::vector<std::vector<rt::Value>> rows;
    for (const Sale& s : sales)
      rows.push_back({rt::Value(s.region), rt::Value(int32_t{s.month}), rt::Value(s.amount),
                      rt::Value(int32_t{s.key})});
    WriteTable(
        "sales.dbf",
        {{"REGION", 'C', 50, 0}, {"MONTH", 'N', 2, 0}, {"AMOUNT", 'N', 10, 2}, {"RKEY", 'N', 5, 0}},
        rows);
  }

  static CrossTabSpec Matrix(int aggregate) {
    return MakeCrossTab("sales.dbf", "Sales", "Sales.Region", "Sales.Month", "99", "Sales.Amount",
                        "99999.99", aggregate);
  }

  // Column headings in the page header, one line per row with its cells and row total, the
  // column totals and the grand total in the summary band.
  static ReportSpec Printed(const CrossTabSpec& spec, int cellWidth = 70) {
    SectionSpec s;
    s.fields = SectionFields();
    const FieldOptions right = Aligned(kAlignRight);
    s.bands = {
        MakeBand(
            kPageHeader, 22,
            {TextObject("Region", {0, 2, 400, 18}),
             CrossTabFieldObject(kColumnField, "Col.Col", "", {400, 2, cellWidth, 18}, {}, right)}),
        MakeBand(
            kDetail, 20,
            {CrossTabFieldObject(kRowField, "Row.Row", "", {0, 0, 400, 18}),
             CrossTabFieldObject(kSumField, "Sum.Sum", "", {400, 0, cellWidth, 18}, {}, right)}),
        MakeBand(kSummary, 22,
                 {TextObject("Total", {0, 2, 400, 18}),
                  CrossTabFieldObject(kTotalField, "Sum.Total", "", {400, 2, cellWidth, 18}, {},
                                      right)}),
    };
    SetCrossTab(s, spec);
    return MakeReport({s});
  }

  kwCrossTabSection* OpenCrossTab(const ReportSpec& spec) {
    report_ = Open(WriteReport("crosstab.rpt", spec)).get();
    EXPECT_TRUE(report_->IsValid()) << DialogTexts();
    if (!report_->IsValid() || report_->Sections().empty()) return nullptr;
    EXPECT_TRUE(report_->Connect2Source()) << DialogTexts();
    return dynamic_cast<kwCrossTabSection*>(report_->Sections().front().get());
  }

  // The row texts in the order the section steps through them.
  static std::vector<std::string> Rows(kwDataSourceCT& source) {
    std::vector<std::string> rows;
    for (bool more = source.GoTop(); more && rows.size() < 100; more = source.SkipNext())
      rows.push_back(source.FieldGet(kCTRow).AsString());
    return rows;
  }

  KwReport* report_ = nullptr;
};

TEST_F(CrossTab, FillsOneLinePerRowTextAndTheColumnsSortedByText) {
  WriteSales(kSales);
  kwCrossTabSection* section = OpenCrossTab(Printed(Matrix(5)));
  ASSERT_NE(section, nullptr);
  kwDataSourceCT* source = section->CrossTabSource();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(section->nSumFunction, 5);
  ASSERT_TRUE(source->PrepareData(false));
  EXPECT_EQ(DialogTexts(), "");

  // Months met in the order 3, 1, 2 get the ids 1, 2, 3 and are kept sorted by their text.
  ASSERT_EQ(source->NCOLLENGTH, 3);
  const std::vector<std::pair<std::string, int32_t>> columns = {{" 1", 2}, {" 2", 3}, {" 3", 1}};
  for (size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(source->ACOLUMN[i].text, columns[i].first);
    EXPECT_EQ(source->ACOLUMN[i].id, columns[i].second);
  }
  EXPECT_EQ(source->TranslateColumnRecord(1), 3);
  EXPECT_EQ(source->TranslateColumnRecord(4), 0);

  // Case, and the characters after the 40th, keep rows apart; each row text is one line.
  EXPECT_EQ(Rows(*source),
            (std::vector<std::string>{kLongA + "1", kLongA + "2", "East", "east", "West"}));
  EXPECT_FALSE(source->SkipNext());
  EXPECT_TRUE(source->lEOF);
}

// Sort keys the root table cannot index give a foreign sort: the fill walks it, so the columns
// are met in the sort's order, and the matrix keeps its rows.
TEST_F(CrossTab, ASortedSourceFillsThroughItsSort) {
  WriteSales(kSales);
  CrossTabSpec spec = Matrix(5);
  spec.source.sort = {{"Sales.Month", true}};
  kwCrossTabSection* section = OpenCrossTab(Printed(spec));
  ASSERT_NE(section, nullptr);
  kwDataSourceCT* source = section->CrossTabSource();
  ASSERT_TRUE(source->PrepareData(false));
  EXPECT_EQ(DialogTexts(), "");
  ASSERT_EQ(source->NCOLLENGTH, 3);
  // Months 3, 2, 1 in that order: ids 1, 2, 3, listed by their texts " 1", " 2", " 3".
  EXPECT_EQ(source->ACOLUMN[0].id, 3);
  EXPECT_EQ(source->ACOLUMN[1].id, 2);
  EXPECT_EQ(source->ACOLUMN[2].id, 1);
  EXPECT_EQ(Rows(*source),
            (std::vector<std::string>{kLongA + "1", kLongA + "2", "East", "east", "West"}));
}

TEST_F(CrossTab, NumericRowsSortNegativesFirst) {
  WriteSales(kSales);
  CrossTabSpec spec = Matrix(2);
  spec.rowExp = "Sales.Rkey";
  spec.rowPicture = "99999";
  kwCrossTabSection* section = OpenCrossTab(Printed(spec));
  ASSERT_NE(section, nullptr);
  kwDataSourceCT* source = section->CrossTabSource();
  ASSERT_TRUE(source->PrepareData(false));
  EXPECT_EQ(Rows(*source), (std::vector<std::string>{"   -5", "    3", "    7", "    8", "  123"}));
}

// A row text met again after another one (two row values the picture shows alike, with a third
// sorting between them) is a line of its own each time, and each such line's cells hold every
// record of that row text: the walks go by row text, as the records hold it.
TEST_F(CrossTab, ARowTextMetAgainLaterIsALineOfItsOwnWithAllItsRecords) {
  WriteSales(kSales);
  CrossTabSpec spec = Matrix(5);
  spec.rowExp = "Sales.Rkey";
  spec.rowPicture = "9";  // -5 and 123 do not fit: both show "*"
  kwCrossTabSection* section = OpenCrossTab(Printed(spec));
  ASSERT_NE(section, nullptr);
  kwDataSourceCT* source = section->CrossTabSource();
  ASSERT_TRUE(source->PrepareData(false));
  EXPECT_EQ(Rows(*source), (std::vector<std::string>{"*", "3", "7", "8", "*"}));

  std::map<std::string, std::map<int, double>> sums;  // row text -> month -> sum
  for (const Sale& s : kSales) {
    const std::string text = s.key == -5 || s.key == 123 ? "*" : std::to_string(s.key);
    sums[text][s.month] += s.amount;
  }
  auto field = std::make_shared<kwSumField>(gui::Point{0, 0}, gui::Dimension{10, 10}, std::string(),
                                            rt::Value(section->oDataSource));
  const rt::Value self{rt::ObjectRef(field)};
  const int months[] = {3, 1, 2};  // column ids 1, 2, 3
  size_t lines = 0;
  for (bool more = source->GoTop(); more; more = source->SkipNext(), ++lines) {
    const std::string row = source->FieldGet(kCTRow).AsString();
    SCOPED_TRACE(row + " line " + std::to_string(lines));
    const int previous = rdd::DbSelectArea(source->TableArea());
    const int64_t record = rdd::RecNo();
    rdd::OrdSetFocus(rt::Value("COL"));
    rdd::DbSeek(rdd::FieldGet(kCTFieldRow), false);
    for (int32_t n = 1; n <= 3; ++n) {
      source->NCOLREC = source->TranslateColumnRecord(n);
      EXPECT_NEAR(_CTSum(self, n, row).AsDouble(), sums[row][months[n - 1]], 1e-9) << n;
    }
    EXPECT_FALSE(_CTSum(self, -1, "").IsNil());
    rdd::OrdSetFocus(rt::Value("MAIN"));
    rdd::DbGoto(record);
    rdd::DbSelectArea(previous);
  }
  EXPECT_EQ(lines, 5u);
}

// Every cell and total of every aggregate, computed the way the sum and total fields ask for
// them, against a computation from the records themselves.
TEST_F(CrossTab, AggregatesMatchAnIndependentComputation) {
  WriteSales(kSales);
  const char* const names[] = {"_CTAverage", "_CTCount", "_CTMaximum", "_CTMinimum", "_CTSum"};
  for (int aggregate = 1; aggregate <= 5; ++aggregate) {
    SCOPED_TRACE(names[aggregate - 1]);
    // A picture too narrow for the values: their texts show "*", the aggregates stay exact.
    CrossTabSpec spec = Matrix(aggregate);
    spec.cellPicture = "9";
    kwCrossTabSection* section = OpenCrossTab(Printed(spec));
    ASSERT_NE(section, nullptr);
    kwDataSourceCT* source = section->CrossTabSource();
    ASSERT_TRUE(source->PrepareData(false));

    std::map<std::string, std::map<int, std::vector<double>>> cells;
    for (const Sale& s : kSales) cells[s.region][s.month].push_back(s.amount);
    const bool extremes = aggregate == 3 || aggregate == 4;

    auto field = std::make_shared<kwSumField>(gui::Point{0, 0}, gui::Dimension{10, 10},
                                              std::string(), rt::Value(section->oDataSource));
    const rt::Value self{rt::ObjectRef(field)};
    rt::NativeFunction fn = rt::FunctionRegistry::Global().Find(names[aggregate - 1]);
    ASSERT_NE(fn, nullptr);
    auto call = [&](int32_t column, const std::string& row) {
      const rt::Value args[] = {self, rt::Value(column), rt::Value(row)};
      return fn(rt::Args(args, 3));
    };

    const int months[] = {3, 1, 2};  // column ids 1, 2, 3
    std::vector<double> all;
    std::map<int, std::vector<double>> byColumn;
    size_t rows = 0;
    for (bool more = source->GoTop(); more; more = source->SkipNext(), ++rows) {
      const std::string row = source->FieldGet(kCTRow).AsString();
      SCOPED_TRACE(row);
      const int previous = rdd::DbSelectArea(source->TableArea());
      const int64_t record = rdd::RecNo();
      rdd::OrdSetFocus(rt::Value("COL"));
      rdd::DbSeek(rdd::FieldGet(kCTFieldRow), false);
      std::vector<double> rowValues;
      for (int32_t n = 1; n <= 3; ++n) {
        source->NCOLREC = source->TranslateColumnRecord(n);
        const std::vector<double>& values = cells[row][months[n - 1]];
        const rt::Value got = call(n, row);
        if (extremes && values.empty())
          EXPECT_EQ(got.AsString(), "") << n;
        else
          EXPECT_NEAR(got.AsDouble(), AggregateOf(aggregate, values), 1e-9) << n;
        rowValues.insert(rowValues.end(), values.begin(), values.end());
        byColumn[n].insert(byColumn[n].end(), values.begin(), values.end());
      }
      // The row average divides the row's sum by its cells, empty ones included.
      const double expectedRow =
          aggregate == 1 ? AggregateOf(5, rowValues) / 3 : AggregateOf(aggregate, rowValues);
      EXPECT_NEAR(call(-1, "").AsDouble(), expectedRow, 1e-9);
      all.insert(all.end(), rowValues.begin(), rowValues.end());
      rdd::OrdSetFocus(rt::Value("MAIN"));
      rdd::DbGoto(record);
      rdd::DbSelectArea(previous);
    }
    ASSERT_EQ(rows, 5u);
    for (int32_t n = 1; n <= 3; ++n) {
      source->NCOLREC = source->TranslateColumnRecord(n);
      const double expected =
          aggregate == 1 ? AggregateOf(5, byColumn[n]) / rows : AggregateOf(aggregate, byColumn[n]);
      EXPECT_NEAR(source->FieldGet(kCTTotal).AsDouble(), expected, 1e-9) << n;
    }
    source->NCOLREC = 0;
    const double expectedGrand =
        aggregate == 1 ? AggregateOf(5, all) / (rows * 3.0) : AggregateOf(aggregate, all);
    EXPECT_NEAR(call(-2, "").AsDouble(), expectedGrand, 1e-9);
    // Answered once: the grand total is cleared.
    const rt::Value again = call(-2, "");
    EXPECT_TRUE(again.IsNil() || again.AsDouble() == 0);
    report_->Close();
  }
}

TEST_F(CrossTab, PrintsTheMatrixWithRowColumnAndGrandTotals) {
  WriteSales(kSales);
  kwCrossTabSection* section = OpenCrossTab(Printed(Matrix(5)));
  ASSERT_NE(section, nullptr);
  const std::string pdf = PrintPdf(*report_, "matrix.pdf");
  EXPECT_EQ(DialogTexts(), "");
  ASSERT_EQ(PdfPages(pdf), 1);
  const std::vector<std::string> expected = {
      "Region 1 2 3 Sum",
      kLongA + "1 0.00 7.00 0.00 7.00",
      kLongA + "2 0.00 8.00 0.00 8.00",
      "East -4.00 0.00 16.00 12.00",
      "east 5.00 0.00 0.00 5.00",
      "West 1.25 0.00 2.50 3.75",
      "Total 2.25 15.00 18.50 35.75",
  };
  EXPECT_EQ(PdfPageLines(pdf, 1), expected);

  // A second run starts its totals from zero again.
  const std::string again = PrintPdf(*report_, "again.pdf");
  EXPECT_EQ(PdfPageLines(again, 1), expected);
}

// Every aggregate printed: the lines of the page against texts computed from the records.
TEST_F(CrossTab, PrintsEachAggregateAsComputedFromTheRecords) {
  WriteSales(kSales);
  const char* const headings[] = {"Average", "Count", "Maximum", "Minimum", "Sum"};
  const std::vector<std::string> rowOrder = {kLongA + "1", kLongA + "2", "East", "east", "West"};
  const int months[] = {1, 2, 3};  // the columns in the order of their texts
  auto text = [](double v) {
    std::string t = rt::Transform(rt::Value(v), "99999.99");
    return t.substr(t.find_first_not_of(' '));
  };
  for (int aggregate = 1; aggregate <= 5; ++aggregate) {
    SCOPED_TRACE(headings[aggregate - 1]);
    const bool extremes = aggregate == 3 || aggregate == 4;
    std::map<std::string, std::map<int, std::vector<double>>> cells;
    std::map<int, std::vector<double>> columns;
    std::vector<double> all;
    for (const Sale& s : kSales) {
      cells[s.region][s.month].push_back(s.amount);
      columns[s.month].push_back(s.amount);
      all.push_back(s.amount);
    }
    // Averages of rows, columns and the grand total divide by their cells, empty ones included.
    auto total = [&](const std::vector<double>& v, size_t cellCount) {
      return aggregate == 1 ? AggregateOf(5, v) / static_cast<double>(cellCount)
                            : AggregateOf(aggregate, v);
    };
    std::vector<std::string> expected = {std::string("Region 1 2 3 ") + headings[aggregate - 1]};
    for (const std::string& row : rowOrder) {
      std::string line = row;
      std::vector<double> values;
      for (int m : months) {
        const std::vector<double>& v = cells[row][m];
        if (!(extremes && v.empty())) line += " " + text(AggregateOf(aggregate, v));
        values.insert(values.end(), v.begin(), v.end());
      }
      expected.push_back(line + " " + text(total(values, 3)));
    }
    std::string last = "Total";
    for (int m : months) last += " " + text(total(columns[m], rowOrder.size()));
    expected.push_back(last + " " + text(total(all, rowOrder.size() * 3)));

    ASSERT_NE(OpenCrossTab(Printed(Matrix(aggregate))), nullptr);
    const std::string pdf = PrintPdf(*report_, "matrix" + std::to_string(aggregate) + ".pdf");
    EXPECT_EQ(DialogTexts(), "");
    EXPECT_EQ(PdfPageLines(pdf, 1), expected);
    report_->Close();
  }
}

// A matrix longer than a page goes on on the next page with the rows that are left.
TEST_F(CrossTab, AMatrixLongerThanAPageGoesOnOnTheNextPage) {
  std::vector<Sale> sales;
  for (int i = 0; i < 60; ++i) sales.push_back({"R" + std::to_string(100 + i), i % 3 + 1, 1, i});
  WriteSales(sales);
  ASSERT_NE(OpenCrossTab(Printed(Matrix(2))), nullptr);
  const std::string pdf = PrintPdf(*report_, "long.pdf");
  EXPECT_EQ(DialogTexts(), "");
  ASSERT_EQ(PdfPages(pdf), 2);
  std::vector<std::string> rows;
  for (int page = 1; page <= 2; ++page)
    for (const std::string& line : PdfPageLines(pdf, page))
      if (line.rfind("R1", 0) == 0) rows.push_back(line.substr(0, line.find(" ")));
  ASSERT_EQ(rows.size(), 60u);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(rows[i], "R" + std::to_string(100 + i));
  EXPECT_NE(FindLine(PdfLines(pdf), "Total 20.00 20.00 20.00 60.00"), nullptr);
}

TEST_F(CrossTab, AMatrixWiderThanThePageKeepsItsRowsAndTheCellsThatFit) {
  std::vector<Sale> sales;
  for (int month = 1; month <= 30; ++month) sales.push_back({"North", month, 1.0 * month, 1});
  sales.push_back({"South", 2, 5, 2});
  WriteSales(sales);
  CrossTabSpec spec = Matrix(2);
  spec.cellPicture = "9999";
  kwCrossTabSection* section = OpenCrossTab(Printed(spec, 60));
  ASSERT_NE(section, nullptr);
  const std::string pdf = PrintPdf(*report_, "wide.pdf");
  EXPECT_EQ(DialogTexts(), "");
  ASSERT_EQ(PdfPages(pdf), 1);
  const std::vector<std::string> lines = PdfPageLines(pdf, 1);
  ASSERT_EQ(lines.size(), 4u);
  // 7.5 inches of print area hold the row field and the first cells; the rest lie beyond
  // the paper, and no row is lost.
  EXPECT_EQ(lines[0].rfind("Region 1 2 3 4 5", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("North 1 1 1 1 1", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("South 0 1 0 0 0", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("Total 1 2 1 1 1", 0), 0u) << lines[3];
}

TEST_F(CrossTab, AFilterThatRejectsEveryRecordPrintsNoStaleRows) {
  WriteSales(kSales);
  kwCrossTabSection* section = OpenCrossTab(Printed(Matrix(5)));
  ASSERT_NE(section, nullptr);
  kwDataSourceCT* source = section->CrossTabSource();
  ASSERT_TRUE(source->PrepareData(false));
  ASSERT_EQ(Rows(*source).size(), 5u);
  ASSERT_TRUE(section->SetFilterExpression("Sales.Amount > 1000"));
  const std::string pdf = PrintPdf(*report_, "none.pdf");
  EXPECT_EQ(DialogTexts(), "");
  EXPECT_TRUE(Rows(*source).empty());
  EXPECT_EQ(source->NCOLLENGTH, 0);
  for (const std::string& line : PdfPageLines(pdf, 1)) {
    EXPECT_EQ(line.find("East"), std::string::npos) << line;
    EXPECT_EQ(line.find("West"), std::string::npos) << line;
  }
}

TEST_F(CrossTab, AnExpressionThatFailsMidFillIsShownOnceAndPrintsNoPartialMatrix) {
  WriteSales(kSales);
  CrossTabSpec spec = Matrix(5);
  // The first record compiles the expression; the fourth record (a negative amount in month 1)
  // fails.
  spec.cellExp = "IIF(Sales.Month = 1 .AND. Sales.Amount < 0, Sales.Amount + \"x\", Sales.Amount)";
  kwCrossTabSection* section = OpenCrossTab(Printed(spec));
  ASSERT_NE(section, nullptr);
  ASSERT_EQ(DialogTexts(), "");
  const std::string pdf = PrintPdf(*report_, "failed.pdf");
  EXPECT_EQ(Dialogs().size(), 1u) << DialogTexts();
  EXPECT_TRUE(Rows(*section->CrossTabSource()).empty());
  for (const std::string& line : PdfPageLines(pdf, 1))
    EXPECT_EQ(line.find("East"), std::string::npos) << line;
}

// The host's messages are handled every 100 records, outside the fill's guarded region: a fill
// asked for from there is refused, and the fill goes on to the end with the progress cursor.
TEST_F(CrossTab, TheHostIsServedDuringTheFillWhichRefusesASecondFill) {
  std::vector<Sale> sales;
  for (int i = 0; i < 150; ++i) sales.push_back({"R" + std::to_string(i % 5), i % 12 + 1, 1, i});
  WriteSales(sales);
  kwCrossTabSection* section = OpenCrossTab(Printed(Matrix(2)));
  ASSERT_NE(section, nullptr);
  kwDataSourceCT* source = section->CrossTabSource();
  int served = 0;
  bool nested = true;
  std::string cursor;
  gui::Desktop::Current().PostAction([&] {
    ++served;
    EXPECT_TRUE(source->Filling());
    nested = source->PrepareData(false);
    cursor = gui::Desktop::Current().CurrentCursor().Name();
  });
  ASSERT_TRUE(source->PrepareData(false));
  EXPECT_EQ(served, 1);
  EXPECT_FALSE(nested);
  // Served after the 100th record, before its progress step: the third cursor (from the 75th
  // record on) still shows.
  EXPECT_EQ(cursor, "KWCT3");
  EXPECT_FALSE(source->Filling());
  EXPECT_EQ(Rows(*source).size(), 5u);
  EXPECT_EQ(source->NCOLLENGTH, 12);
}

TEST_F(CrossTab, TemporaryFilesLiveInTheTemporaryFolderUntilClose) {
  WriteSales(kSales);
  kwCrossTabSection* section = OpenCrossTab(Printed(Matrix(5)));
  ASSERT_NE(section, nullptr);
  kwDataSourceCT* source = section->CrossTabSource();
  ASSERT_TRUE(source->PrepareData(false));
  const std::string table = source->TempTableFile(), index = source->TempIndexFile();
  ASSERT_FALSE(table.empty());
  EXPECT_TRUE(fs::exists(table));
  EXPECT_TRUE(fs::exists(index));
  const fs::path folder = fs::path(table).parent_path();
  EXPECT_EQ(fs::path(index).parent_path(), folder);
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  report_->Close();
  EXPECT_FALSE(fs::exists(table));
  EXPECT_FALSE(fs::exists(index));
}

TEST_F(CrossTab, PseudoFieldsAreNamedOnlyWhileTheSectionCompiles) {
  WriteSales(kSales);
  CrossTabSpec spec = Matrix(-1);  // a record without the aggregate field
  kwCrossTabSection* section = OpenCrossTab(Printed(spec));
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->nSumFunction, 0);
  EXPECT_EQ(section->CrossTabSource()->NSUMFUNCTION, 0);
  EXPECT_EQ(section->Fields().Len(), 4u);  // the table's own fields
  for (const char* name : {"Sum.Total", "sum.TOTAL", "Row.Row", "Col.Col", "Sum.Tag"})
    EXPECT_FALSE(section->ExpBlk(name).IsNil()) << name;
  EXPECT_FALSE(section->lInExpBlk);
  EXPECT_EQ(section->Fields().Len(), 4u);
}

TEST_F(CrossTab, ANewSectionSizesItsBandsToTheDefaultFont) {
  WriteSales(kSales);
  ASSERT_NE(OpenCrossTab(Printed(Matrix(5))), nullptr);
  const rt::Value args[] = {rt::Value(report_->shared_from_this()), rt::Value(int32_t{7}),
                            rt::Value::NullObject()};
  const rt::ObjectRef made =
      rt::ClassRegistry::Global().CreateInstance("kwCrossTabSection", rt::Args(args, 3));
  auto* fresh = dynamic_cast<kwCrossTabSection*>(made.get());
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->nSumFunction, 2);
  const int32_t line = fresh->kwGetSizeNeededForDefaultFont();
  EXPECT_GT(line, 10);
  ASSERT_EQ(fresh->aBands.size(), 4u);
  EXPECT_EQ(fresh->aBands[1]->nCanvasHeight, line);  // detail
  EXPECT_EQ(fresh->aBands[2]->nCanvasHeight, 0);     // page footer
  EXPECT_EQ(fresh->aBands[3]->nCanvasHeight, line);  // summary
  fresh->Destroy();
}

TEST(CrossTabHelpers, ColumnsStaySortedAndKeepTheirFirstIds) {
  std::vector<CrossTabColumn> columns;
  const std::pair<const char*, int32_t> cases[] = {{"B", 1}, {"A", 2}, {"B", 1}, {"C", 3}};
  for (const auto& [text, id] : cases) EXPECT_EQ(FindColumnRecord(columns, text, {}), id) << text;
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0].text, "A");
  EXPECT_EQ(columns[1].text, "B");
  EXPECT_EQ(columns[2].text, "C");
}

TEST(CrossTabHelpers, SortKeysOrderValuesAsTheirType) {
  // Each pair: the first value sorts before the second.
  const std::pair<rt::Value, rt::Value> cases[] = {
      {rt::Value(-5), rt::Value(3)},       {rt::Value(3), rt::Value(123)},
      {rt::Value(-123), rt::Value(-5)},    {rt::Value(-0.5), rt::Value(0)},
      {rt::Value(2), rt::Value(2.5)},      {rt::Value(true), rt::Value(false)},
      {rt::Value("abc"), rt::Value("ABD")}};
  for (const auto& [a, b] : cases)
    EXPECT_LT(CrossTabSortKey(a), CrossTabSortKey(b)) << rt::AsText(a) << " " << rt::AsText(b);
  EXPECT_EQ(CrossTabSortKey(rt::Value("east")), CrossTabSortKey(rt::Value("EAST")));
}

TEST(CrossTabHelpers, DefaultPicturesUseThePointForDecimals) {
  rt::SettingsGuard settings;
  rt::SetDecimalSep(',');
  rt::SetDigits(4);
  rt::SetDecimals(2);
  EXPECT_EQ(_DefaultPicture(rt::Value(1.5)), "9999.99");
  EXPECT_EQ(rt::Transform(rt::Value(12.5), _DefaultPicture(rt::Value(1.5))), "  12,50");
  EXPECT_EQ(_DefaultPicture(rt::Value(7)), "999,999,999,999");
  EXPECT_EQ(_DefaultPicture(rt::Value(true)), "L");
  EXPECT_EQ(_DefaultPicture(rt::Value("x")), "");
}

}  // namespace
}  // namespace kw::e2e
