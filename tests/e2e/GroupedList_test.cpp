// A grouped list over a DBF, as a designer lays it out: a page header with "Page N of M", a
// group on the customer with a header and a footer with the item count and sum, detail fields
// with pictures and a report total in the summary band.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "E2eFixture.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

// Prints a grouped order list end to end and reads the text back from the PDF. A test first writes
// the table, then saves the layout as a report file, opens it, prints it and compares text lines.
// The first test uses data that fits one page and checks the lines in order; the second spills
// over several pages and checks titles, counts and the final total.
class GroupedList : public E2eTest {
 protected:
  // orders.dbf: `perCustomer` items for each customer, quantities 1, 2, 3 ...
  void WriteOrders(const std::vector<std::string>& customers, int perCustomer) {
    // Rows of one customer stay together, because the group breaks when Orders.CUST changes; mixed
    // rows would print extra headers and split the sums.
    std::vector<std::vector<rt::Value>> rows;
    for (const std::string& c : customers)
      for (int i = 1; i <= perCustomer; ++i)
        rows.push_back({rt::Value(c), rt::Value("Item" + std::to_string(i)), rt::Value(int32_t{i}),
                        rt::Value(1.5 * i)});
    WriteTable(
        "orders.dbf",
        {{"CUST", 'C', 10, 0}, {"ITEM", 'C', 10, 0}, {"QTY", 'N', 5, 0}, {"PRICE", 'N', 8, 2}},
        rows);
  }

  static ReportSpec Spec(int detailHeight) {
    SectionSpec s = TableSection("orders.dbf", "Orders");
    s.groups = {{"Cust", "Orders.CUST"}};
    // The variables on Cust start again from 0 for each customer, while TotalQty runs through the
    // whole report. With quantities 1, 2, 3 for two customers, CustQty ends at 6 twice and
    // TotalQty at 12.
    s.variables = {VariableRecord("CustQty", "Cust", 1, "0", "CustQty + Orders.QTY"),
                   VariableRecord("CustCount", "Cust", 2, "0", "CustCount + 1"),
                   VariableRecord("TotalQty", "Report", 3, "0", "TotalQty + Orders.QTY")};
    // Trim and LTrim drop the padding of the fixed-width field and of Str, which would otherwise
    // show up in the compared texts.
    s.bands = {
        MakeBand(kPageHeader, 30,
                 {TextObject("Order list", {0, 5, 300, 20}),
                  FieldObject("'Page ' + LTrim(Str(PgNo())) + ' of ' + LTrim(Str(PgCount()))", "",
                              {500, 5, 200, 20})}),
        MakeBand(GroupHeader(1), 25,
                 {FieldObject("'Customer ' + Trim(Orders.CUST)", "", {0, 2, 300, 20}, BoldFont())}),
        MakeBand(
            kDetail, detailHeight,
            {FieldObject("Orders.ITEM", "", {20, 0, 150, 18}),
             FieldObject("Orders.QTY", "9999", {200, 0, 80, 18}, {}, Aligned(kAlignRight)),
             FieldObject("Orders.PRICE", "999.99", {300, 0, 80, 18}, {}, Aligned(kAlignRight))}),
        MakeBand(GroupFooter(1), 25,
                 {FieldObject("'Items ' + LTrim(Str(CustCount)) + ' sum ' + LTrim(Str(CustQty))",
                              "", {20, 2, 300, 20})}),
        MakeBand(kPageFooter, 25, {LineObject({0, 2, 700, 1})}),
        MakeBand(kSummary, 25,
                 {FieldObject("'Total ' + LTrim(Str(TotalQty))", "", {20, 2, 300, 20})}),
    };
    return MakeReport({s});
  }
};

TEST_F(GroupedList, GroupSumsCountsAndTotalOnOnePage) {
  WriteOrders({"Adams", "Baker"}, 3);
  auto report = Open(WriteReport("list.rpt", Spec(20)));
  ASSERT_TRUE(report->IsValid()) << ErrorTexts();
  const std::string pdf = PrintPdf(*report, "list.pdf");
  EXPECT_EQ(ErrorTexts(), "");
  ASSERT_EQ(PdfPages(pdf), 1);
  const std::vector<std::string> expected = {
      "Order list Page 1 of 1", "Customer Adams", "Item1 1 1.50",   "Item2 2 3.00",
      "Item3 3 4.50",           "Items 3 sum 6",  "Customer Baker", "Item1 1 1.50",
      "Item2 2 3.00",           "Item3 3 4.50",   "Items 3 sum 6",  "Total 12"};
  EXPECT_EQ(PdfPageLines(pdf, 1), expected);
}

TEST_F(GroupedList, PageNOfMOnEveryPageAndNoRecordLost) {
  WriteOrders({"Adams", "Baker", "Clark", "Davis"}, 30);
  auto report = Open(WriteReport("list.rpt", Spec(20)));
  ASSERT_TRUE(report->IsValid()) << ErrorTexts();
  const std::string pdf = PrintPdf(*report, "list.pdf");
  EXPECT_EQ(ErrorTexts(), "");
  const int pages = PdfPages(pdf);
  ASSERT_GT(pages, 2);
  const std::vector<PdfLine> lines = PdfLines(pdf);
  int details = 0, footers = 0;
  for (int p = 1; p <= pages; ++p) {
    const std::string title =
        "Order list Page " + std::to_string(p) + " of " + std::to_string(pages);
    EXPECT_EQ(PdfPageLines(pdf, p).front(), title);
  }
  for (const PdfLine& l : lines) {
    // Group footers begin with "Items" and so match "Item" as well; the second condition keeps
    // them out of the detail count.
    if (l.text.rfind("Item", 0) == 0 && l.text.rfind("Items", 0) != 0) ++details;
    // 1 + 2 + ... + 30 = 465, so a group's variables have to run on when a page break falls inside
    // it.
    if (l.text == "Items 30 sum 465") ++footers;
  }
  EXPECT_EQ(details, 120);
  EXPECT_EQ(footers, 4);
  // 4 * 465 = 1860. The ASSERT ends the test before the next line would dereference a null result.
  ASSERT_NE(FindLine(lines, "Total 1860"), nullptr);
  EXPECT_EQ(FindLine(lines, "Total 1860")->page, pages);
}

}  // namespace
}  // namespace kw::e2e
