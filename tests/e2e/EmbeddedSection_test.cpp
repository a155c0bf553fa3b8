// A section printed inside a box of a band: each customer's detail band holds a frame with an
// embedded section over the orders of that customer (a filter on the parent's key), printed
// across pages, with columns inside the box, and with more orders than the box holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CrossTabRecords.h"
#include "E2eFixture.h"
#include "EmbeddedRecords.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

class EmbeddedSection : public E2eTest {
 protected:
  // cust.dbf: customers C01..Cnn; orders.dbf: `orders(i)` items "Cnn-k" for customer i.
  template <class Count>
  void WriteData(int customers, Count orders) {
    std::vector<std::vector<rt::Value>> cust, items;
    for (int i = 1; i <= customers; ++i) {
      const std::string name = Name(i);
      cust.push_back({rt::Value(int32_t{i}), rt::Value(name)});
      for (int k = 1; k <= orders(i); ++k)
        items.push_back({rt::Value(int32_t{i}), rt::Value(name + "-" + std::to_string(k))});
    }
    WriteTable("cust.dbf", {{"CUSTNO", 'N', 4, 0}, {"NAME", 'C', 10, 0}}, cust);
    WriteTable("orders.dbf", {{"CUSTNO", 'N', 4, 0}, {"ITEM", 'C', 10, 0}}, items);
  }
  static std::string Name(int i) { return std::string(i < 10 ? "C0" : "C") + std::to_string(i); }

  // The embedded section: the orders of the parent's current customer, one per 20-pixel row, an
  // "end" band after the last; `fields` its section record (columns).
  static SectionSpec Orders(const std::vector<std::string>& fields = SectionFields(0, 0, 0, 0)) {
    SectionSpec s;
    s.fields = fields;
    DataSourceSpec source;
    source.filter = "Orders.CUSTNO = Cust.CUSTNO";
    source.root.file = "orders.dbf";
    source.root.alias = "Orders";
    SetDataSource(s, source);
    s.bands = {MakeBand(kDetail, 20, {FieldObject("Trim(Orders.ITEM)", "", {0, 0, 90, 18})}),
               MakeBand(kSummary, 20, {TextObject("end", {0, 0, 90, 18})})};
    return s;
  }

  // Customers with their names at the band's top and the box 25 pixels below, 75 high.
  static ReportSpec Spec(const SectionSpec& embedded, int boxWidth = 200) {
    SectionSpec s;
    s.fields = SectionFields();
    DataSourceSpec source;
    source.root.file = "cust.dbf";
    source.root.alias = "Cust";
    SetDataSource(s, source);
    s.bands = {MakeBand(kDetail, 110,
                        {FieldObject("Cust.NAME", "", {0, 0, 150, 18}),
                         EmbeddedSectionObject({200, 25, boxWidth, 75}, embedded)})};
    return MakeReport({s}, false);
  }
};

TEST_F(EmbeddedSection, EachRecordPrintsItsOwnOrdersInsideTheBoxOnEveryPage) {
  WriteData(24, [](int i) { return i % 3; });  // 0, 1 or 2 orders
  auto report = Open(WriteReport("embedded.rpt", Spec(Orders())));
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  const std::string pdf = PrintPdf(*report, "embedded.pdf");
  EXPECT_EQ(DialogTexts(), "");
  const int pages = PdfPages(pdf);
  ASSERT_GT(pages, 2);
  std::vector<std::string> expected, printed;
  for (int i = 1; i <= 24; ++i) {
    expected.push_back(Name(i));
    for (int k = 1; k <= i % 3; ++k) expected.push_back(Name(i) + "-" + std::to_string(k));
    expected.push_back("end");
  }
  const std::vector<PdfLine> lines = PdfLines(pdf);
  for (const PdfLine& l : lines) printed.push_back(l.text);
  EXPECT_EQ(printed, expected);
  // The box's content starts at the box (200 design pixels = 150 points right of the name) and
  // lies below the customer's name, never past the box's bottom.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].text.rfind(Name(2) + "-", 0) != 0 && lines[i].text != "end") continue;
    EXPECT_NEAR(lines[i].x - FindLine(lines, Name(1))->x, 150, 2) << lines[i].text;
  }
  const PdfLine* name2 = FindLine(lines, Name(2));
  const PdfLine* item2 = FindLine(lines, Name(2) + "-1");
  ASSERT_TRUE(name2 && item2);
  EXPECT_EQ(item2->page, name2->page);
  EXPECT_NEAR(item2->y - name2->y, 25 * 0.75, 2);
}

TEST_F(EmbeddedSection, RecordsBeyondTheBoxAreDroppedAndTheNextPrintStartsAgain) {
  WriteData(3, [](int i) { return i == 2 ? 7 : 2; });
  auto report = Open(WriteReport("embedded.rpt", Spec(Orders())));
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  const std::string pdf = PrintPdf(*report, "embedded.pdf");
  EXPECT_EQ(DialogTexts(), "");
  // The box holds three or four rows (the text's own height decides): C02 shows its first
  // orders and no end band; C03 starts again at its first order.
  const std::vector<std::string> lines = PdfPageLines(pdf, 1);
  std::vector<std::string> expected = {"C01", "C01-1", "C01-2", "end", "C02"};
  const size_t shown = lines.size() - 4 - expected.size();
  EXPECT_TRUE(shown == 3 || shown == 4) << shown;
  for (size_t k = 1; k <= shown; ++k) expected.push_back("C02-" + std::to_string(k));
  for (const char* l : {"C03", "C03-1", "C03-2", "end"}) expected.push_back(l);
  EXPECT_EQ(lines, expected);
}

TEST_F(EmbeddedSection, ColumnsInsideTheBoxLeaveThePagePositionAlone) {
  WriteData(3, [](int) { return 5; });
  // Two labels across, each 1 inch wide and 20 pixels (0.2083 in) high.
  auto report = Open(WriteReport(
      "embedded.rpt", Spec(Orders(LabelSectionFields(2, 1.0, 20.0 / 96, 0, 0, true)), 220)));
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  const std::string pdf = PrintPdf(*report, "embedded.pdf");
  EXPECT_EQ(DialogTexts(), "");
  const std::vector<std::string> expected = {"C01", "C01-1 C01-2", "C01-3 C01-4", "C01-5 end",
                                             "C02", "C02-1 C02-2", "C02-3 C02-4", "C02-5 end",
                                             "C03", "C03-1 C03-2", "C03-3 C03-4", "C03-5 end"};
  EXPECT_EQ(PdfPageLines(pdf, 1), expected);
  // The names stay in the page's first column.
  const std::vector<PdfLine> lines = PdfLines(pdf);
  EXPECT_NEAR(FindLine(lines, "C03")->x, FindLine(lines, "C01")->x, 0.5);
}

TEST_F(EmbeddedSection, ACrossTabPrintsItsMatrixInsideTheBoxOnEveryPrint) {
  WriteTable("sales.dbf", {{"REGION", 'C', 10, 0}, {"MONTH", 'N', 2, 0}, {"AMOUNT", 'N', 8, 2}},
             {{rt::Value("East"), rt::Value(int32_t{1}), rt::Value(10.0)},
              {rt::Value("West"), rt::Value(int32_t{2}), rt::Value(2.5)},
              {rt::Value("East"), rt::Value(int32_t{2}), rt::Value(-4.0)},
              {rt::Value("West"), rt::Value(int32_t{1}), rt::Value(1.25)}});
  WriteTable("pages.dbf", {{"N", 'N', 2, 0}}, {{rt::Value(int32_t{1})}, {rt::Value(int32_t{2})}});
  SectionSpec matrix;
  matrix.fields = SectionFields(0, 0, 0, 0);
  const FieldOptions right = Aligned(kAlignRight);
  matrix.bands = {
      MakeBand(kDetail, 20,
               {CrossTabFieldObject(kRowField, "Row.Row", "", {0, 0, 100, 18}),
                CrossTabFieldObject(kSumField, "Sum.Sum", "", {100, 0, 60, 18}, {}, right)}),
      MakeBand(kSummary, 20,
               {TextObject("Total", {0, 0, 100, 18}),
                CrossTabFieldObject(kTotalField, "Sum.Total", "", {100, 0, 60, 18}, {}, right)})};
  SetCrossTab(matrix, MakeCrossTab("sales.dbf", "Sales", "Sales.Region", "Sales.Month", "99",
                                   "Sales.Amount", "99999.99", 5));
  matrix.className = "kwEmbeddedCTSection";
  SectionSpec s;
  s.fields = SectionFields();
  DataSourceSpec source;
  source.root.file = "pages.dbf";
  source.root.alias = "Pages";
  SetDataSource(s, source);
  s.bands = {MakeBand(kDetail, 110,
                      {FieldObject("'Copy ' + LTrim(Str(Pages.N))", "", {0, 0, 150, 18}),
                       EmbeddedSectionObject({200, 25, 400, 80}, matrix)})};
  auto report = Open(WriteReport("embedded.rpt", MakeReport({s}, false)));
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  const std::string pdf = PrintPdf(*report, "embedded.pdf");
  EXPECT_EQ(DialogTexts(), "");
  // Each print of the box fills the matrix from the start: the totals do not add up across
  // prints, and measuring the bands adds nothing.
  const std::vector<std::string> block = {"East 10.00 -4.00 6.00", "West 1.25 2.50 3.75",
                                          "Total 11.25 -1.50 9.75"};
  std::vector<std::string> expected;
  for (const char* copy : {"Copy 1", "Copy 2"}) {
    expected.push_back(copy);
    expected.insert(expected.end(), block.begin(), block.end());
  }
  EXPECT_EQ(PdfPageLines(pdf, 1), expected);
}

}  // namespace
}  // namespace kw::e2e
