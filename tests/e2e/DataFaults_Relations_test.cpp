// Rows of a parent table with related child tables: a child whose while expression ends its
// records, a child whose relation does not compile, and a group footer after a one-to-many child
// followed by a one-to-one child. A child without records for its row prints empty fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataFaults.h"
#include "core/LanguageLibrary.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

class DataFaultsRelations : public DataFaultsTest {
 protected:
  void SetUp() override {
    DataFaultsTest::SetUp();
    WriteCustomers({"Adams", "Baker"});
    // Adams has three orders, Baker one; each has one note.
    WriteTable("orders.dbf", {{"ID", 'N', 4, 0}, {"ITEM", 'C', 10, 0}, {"N", 'N', 4, 0}},
               {{rt::Value(1), rt::Value("Pear"), rt::Value(1)},
                {rt::Value(1), rt::Value("Fig"), rt::Value(2)},
                {rt::Value(1), rt::Value("Plum"), rt::Value(3)},
                {rt::Value(2), rt::Value("Kiwi"), rt::Value(1)}});
    WriteTable("extras.dbf", {{"ID", 'N', 4, 0}, {"EXTRA", 'C', 10, 0}},
               {{rt::Value(1), rt::Value("Box")},
                {rt::Value(1), rt::Value("Bag")},
                {rt::Value(2), rt::Value("Tin")}});
    WriteTable("notes.dbf", {{"ID", 'N', 4, 0}, {"NOTE", 'C', 10, 0}},
               {{rt::Value(1), rt::Value("vip")}, {rt::Value(2), rt::Value("new")}});
  }
};

TEST_F(DataFaultsRelations, ChildrenGiveTheRowsTheirRecordsHold) {
  struct Case {
    const char* name;
    std::vector<TableSpec> children;
    std::string row;     // the detail row's expression
    std::string footer;  // the footer of the group on Cust.ID, "" for none
    std::vector<std::string> rows;
    int errorText;  // a language text the error dialog shows, 0 for none
  };
  TableSpec whileOrders = Child("orders.dbf", "Orders");
  whileOrders.whileExp = "Orders.N < 3";
  TableSpec badKey = Child("orders.dbf", "Orders");
  badKey.parentKey = "Cust.NOSUCH";
  const std::string both = "Trim(Cust.NAME) + ' ' + Trim(Orders.ITEM) + ' ' + Trim(Extras.EXTRA)";
  const Case kCases[] = {
      {"two one-to-many children",
       {Child("orders.dbf", "Orders"), Child("extras.dbf", "Extras")},
       both,
       "",
       {"Adams Pear Box", "Adams Fig Box", "Adams Plum Box", "Adams Bag", "Baker Kiwi Tin"},
       0},
      // Plum fails the while expression: it is no row, and not the first child's part of the
      // second child's row either.
      {"while expression ends the first child",
       {whileOrders, Child("extras.dbf", "Extras")},
       both,
       "",
       {"Adams Pear Box", "Adams Fig Box", "Adams Bag", "Baker Kiwi Tin"},
       0},
      // Without a relation no order belongs to a customer: one row each, the order empty.
      {"relation does not compile",
       {badKey},
       "Trim(Cust.NAME) + ' ' + Trim(Orders.ITEM)",
       "",
       {"Adams", "Baker"},
       4031},
      // The footer sees the last row of its group: the last order, with the note.
      {"footer after one-to-many and one-to-one children",
       {Child("orders.dbf", "Orders"), Child("notes.dbf", "Notes", "1")},
       "Trim(Cust.NAME) + ' ' + Trim(Orders.ITEM) + ' ' + Trim(Notes.NOTE)",
       "'last ' + Trim(Orders.ITEM) + ' ' + Trim(Notes.NOTE)",
       {"Adams Pear vip", "Adams Fig vip", "Adams Plum vip", "last Plum vip", "Baker Kiwi new",
        "last Kiwi new"},
       0},
  };
  for (const Case& c : kCases) {
    desktop_->ClearRecords();
    DataSourceSpec source = CustomerSource();
    source.root.children = c.children;
    SectionSpec s = CustomerSection(source, c.row);
    if (!c.footer.empty()) {
      s.groups = {{"Cust", "Cust.ID"}};
      s.bands.push_back(MakeBand(GroupFooter(1), 20, {FieldObject(c.footer, "", {0, 0, 400, 18})}));
    }
    auto report = Open(WriteReport("rel.rpt", MakeReport({s}, false)));
    ASSERT_TRUE(report->IsValid()) << c.name << ErrorTexts();
    EXPECT_EQ(Printed(*report), c.rows) << c.name;
    const std::string shown = ErrorTexts();
    if (c.errorText == 0) {
      EXPECT_EQ(shown, "") << c.name;
    } else {
      EXPECT_NE(shown.find(kwLangString(c.errorText)), std::string::npos) << c.name << shown;
    }
    report->Close();
  }
}

}  // namespace
}  // namespace kw::e2e
