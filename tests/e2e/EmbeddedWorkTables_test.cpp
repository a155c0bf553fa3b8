// Embedded sections whose records come from a work table built from the data: one sorted on a
// field of its own table (a foreign sort table), and a cross-tab. Their filter names the outer
// record, so each box must hold its own customer's rows, not the first customer's again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CrossTabRecords.h"
#include "E2eFixture.h"
#include "EmbeddedRecords.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

class EmbeddedWorkTables : public E2eTest {
 protected:
  // cust.dbf: customers 1 to 4; orders.dbf: customer i has i orders "Ci-k" of amount k, taken
  // in ascending order, in months 1 and 2.
  void WriteData() {
    std::vector<std::vector<rt::Value>> cust, orders;
    for (int i = 1; i <= 4; ++i) {
      cust.push_back({rt::Value(int32_t{i}), rt::Value("Cust" + std::to_string(i))});
      for (int k = 1; k <= i; ++k)
        orders.push_back({rt::Value(int32_t{i}),
                          rt::Value(std::string(1, 'C')
                                        .append(std::to_string(i))
                                        .append("-")
                                        .append(std::to_string(k))),
                          rt::Value(int32_t{1 + k % 2}), rt::Value(double(k))});
    }
    WriteTable("cust.dbf", {{"CUSTNO", 'N', 4, 0}, {"NAME", 'C', 10, 0}}, cust);
    WriteTable(
        "orders.dbf",
        {{"CUSTNO", 'N', 4, 0}, {"ITEM", 'C', 10, 0}, {"MONTH", 'N', 2, 0}, {"AMOUNT", 'N', 8, 2}},
        orders);
  }

  // Customers, each with a box holding `inner`.
  static ReportSpec Outer(const SectionSpec& inner) {
    SectionSpec s;
    s.fields = SectionFields();
    DataSourceSpec source;
    source.root.file = "cust.dbf";
    source.root.alias = "Cust";
    SetDataSource(s, source);
    s.bands = {MakeBand(kDetail, 120,
                        {FieldObject("Cust.NAME", "", {0, 0, 150, 18}),
                         EmbeddedSectionObject({200, 20, 400, 95}, inner)})};
    return MakeReport({s}, false);
  }

  // The orders of the outer customer, newest item first: a sort on a field that the driver is
  // not asked to index, so the data source builds a foreign sort table.
  static SectionSpec SortedOrders() {
    SectionSpec s;
    s.fields = SectionFields(0, 0, 0, 0);
    DataSourceSpec source;
    source.filter = "Orders.CUSTNO = Cust.CUSTNO";
    source.sort = {{"Orders.ITEM", true}};
    source.root.file = "orders.dbf";
    source.root.alias = "Orders";
    SetDataSource(s, source);
    s.bands = {MakeBand(kDetail, 18, {FieldObject("Trim(Orders.ITEM)", "", {0, 0, 90, 18})})};
    return s;
  }

  // The outer customer's amounts by month, with the column and grand totals.
  static SectionSpec Matrix() {
    SectionSpec s;
    s.fields = SectionFields(0, 0, 0, 0);
    const FieldOptions right = Aligned(kAlignRight);
    s.bands = {
        MakeBand(kDetail, 18,
                 {CrossTabFieldObject(kRowField, "Row.Row", "", {0, 0, 100, 18}),
                  CrossTabFieldObject(kSumField, "Sum.Sum", "", {100, 0, 60, 18}, {}, right)}),
        MakeBand(kSummary, 18,
                 {TextObject("Total", {0, 0, 100, 18}),
                  CrossTabFieldObject(kTotalField, "Sum.Total", "", {100, 0, 60, 18}, {}, right)})};
    CrossTabSpec ct = MakeCrossTab("orders.dbf", "Orders", "'Cust' + LTrim(Str(Orders.CUSTNO))",
                                   "Orders.MONTH", "99", "Orders.AMOUNT", "999.99", 5);
    ct.source.filter = "Orders.CUSTNO = Cust.CUSTNO";
    SetCrossTab(s, ct);
    s.className = "kwEmbeddedCTSection";
    return s;
  }
};

TEST_F(EmbeddedWorkTables, EachBoxHoldsItsOwnOuterRecordsRows) {
  WriteData();
  struct Case {
    const char* name;
    SectionSpec inner;
    std::vector<std::string> lines;
  };
  const Case kCases[] = {
      {"foreign sort",
       SortedOrders(),
       {"Cust1", "C1-1", "Cust2", "C2-2", "C2-1", "Cust3", "C3-3", "C3-2", "C3-1", "Cust4", "C4-4",
        "C4-3", "C4-2", "C4-1"}},
      // Month 1 holds the even amounts, month 2 the odd ones.
      {"cross-tab",
       Matrix(),
       {"Cust1", "Cust1 1.00 1.00", "Total 1.00 1.00", "Cust2", "Cust2 2.00 1.00 3.00",
        "Total 2.00 1.00 3.00", "Cust3", "Cust3 2.00 4.00 6.00", "Total 2.00 4.00 6.00", "Cust4",
        "Cust4 6.00 4.00 10.00", "Total 6.00 4.00 10.00"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto report = Open(WriteReport("embedded.rpt", Outer(c.inner)));
    ASSERT_TRUE(report->IsValid()) << DialogTexts();
    const std::string pdf = PrintPdf(*report, "embedded.pdf");
    EXPECT_EQ(ErrorTexts(), "");
    std::vector<std::string> printed;
    for (const PdfLine& l : PdfLines(pdf)) printed.push_back(l.text);
    EXPECT_EQ(printed, c.lines);
  }
}

}  // namespace
}  // namespace kw::e2e
