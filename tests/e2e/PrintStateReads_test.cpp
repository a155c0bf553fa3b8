// What expressions read of the print state (group members, section end, page) names the section
// that prints, also when a section embedded in the band has printed in between and written the
// state for itself: the customers' rows and group footers count customers, never the orders the
// embedded section groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "E2eFixture.h"
#include "EmbeddedRecords.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

class PrintStateReads : public E2eTest {};

TEST_F(PrintStateReads, RowsAndFootersSeeTheirOwnSectionAfterAnEmbeddedOne) {
  constexpr int kCustomers = 23;
  std::vector<std::vector<rt::Value>> cust, orders;
  for (int i = 1; i <= kCustomers; ++i) {
    cust.push_back({rt::Value(int32_t{i}), rt::Value("N" + std::to_string(i))});
    for (int k = 1; k <= 3; ++k)
      orders.push_back({rt::Value(int32_t{i}), rt::Value("O" + std::to_string(k))});
  }
  WriteTable("cust.dbf", {{"CUSTNO", 'N', 4, 0}, {"NAME", 'C', 10, 0}}, cust);
  WriteTable("orders.dbf", {{"CUSTNO", 'N', 4, 0}, {"ITEM", 'C', 10, 0}}, orders);

  // The embedded section groups every order on its own.
  SectionSpec inner;
  inner.fields = SectionFields(0, 0, 0, 0);
  DataSourceSpec innerSource;
  innerSource.filter = "Orders.CUSTNO = Cust.CUSTNO";
  innerSource.root.file = "orders.dbf";
  innerSource.root.alias = "Orders";
  SetDataSource(inner, innerSource);
  inner.groups = {{"Each", "Orders.ITEM"}};
  inner.bands = {MakeBand(GroupHeader(1), 0, {}),
                 MakeBand(kDetail, 20, {FieldObject("Trim(Orders.ITEM)", "", {0, 0, 90, 18})}),
                 MakeBand(GroupFooter(1), 0, {})};

  // Customers in groups of five; each row shows the members counted so far and the section end.
  SectionSpec s;
  s.fields = SectionFields();
  DataSourceSpec source;
  source.root.file = "cust.dbf";
  source.root.alias = "Cust";
  SetDataSource(s, source);
  s.groups = {{"Fives", "Int((Cust.CUSTNO - 1) / 5)"}};
  s.bands = {
      MakeBand(kPageHeader, 30, {FieldObject("'Page ' + LTrim(Str(PgNo()))", "", {0, 5, 200, 20})}),
      MakeBand(GroupHeader(1), 0, {}),
      MakeBand(kDetail, 90,
               {FieldObject("Trim(Cust.NAME) + ' m' + LTrim(Str(GroupMembers(1))) + "
                            "If(KwSectionEOF(), ' end', ' on')",
                            "", {0, 0, 190, 18}),
                EmbeddedSectionObject({200, 10, 200, 70}, inner)}),
      MakeBand(GroupFooter(1), 25,
               {FieldObject("'members ' + LTrim(Str(GroupMembers(1)))", "", {0, 2, 200, 20})}),
  };
  auto report = Open(WriteReport("state.rpt", MakeReport({s}, false)));
  ASSERT_TRUE(report->IsValid()) << ErrorTexts();

  std::vector<std::string> expected;
  for (int i = 1; i <= kCustomers; ++i) {
    const int inGroup = (i - 1) % 5;
    expected.push_back("N" + std::to_string(i) + " m" + std::to_string(inGroup) + " on");
    if (inGroup == 4 || i == kCustomers)
      expected.push_back("members " + std::to_string(inGroup + 1));
  }
  for (const bool printed : {false, true}) {
    SCOPED_TRACE(printed ? "print" : "export");
    const std::string pdf =
        printed ? PrintPdf(*report, "state.pdf") : ExportPdf(*report, "state.pdf");
    EXPECT_EQ(ErrorTexts(), "");
    ASSERT_GT(PdfPages(pdf), 1);
    std::vector<std::string> rows;
    int page = 0;
    for (const PdfLine& l : PdfLines(pdf)) {
      if (l.text.rfind("Page ", 0) == 0) {
        EXPECT_EQ(l.text, "Page " + std::to_string(++page));
        continue;
      }
      // The customer's part of the row (the orders print to its right).
      const std::string text = l.text.substr(0, l.text.find(" O"));
      if (text.rfind("N", 0) == 0 || text.rfind("members", 0) == 0) rows.push_back(text);
    }
    EXPECT_EQ(rows, expected);
  }
}

}  // namespace
}  // namespace kw::e2e
