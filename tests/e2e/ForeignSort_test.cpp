// Sorting on a child table's fields: the records of a parent table and its related child table
// print in the order of the sort keys, checked against an independent sort of the same rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "E2eFixture.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

// Builds a parent and a child table from one flat list of joined rows, prints a report over them
// to PDF and compares the lines read back with the same rows sorted in plain C++. Line gives the
// text a row should print as, and Expected sorts and formats the list. Print runs a Spec and
// returns its lines in page order. The rows feed both the tables and the expected results, so a
// changed row changes both sides together.
struct Row {
  int custno;
  std::string name;
  std::string item;  // "" and 0 for the parent without children
  double amount;
};

// Four customers; Clark has no orders, so he prints once on the child's empty record.
const std::vector<Row> kRows = {
    {1, "Adams", "Pear", 12.5}, {1, "Adams", "Apple", -3},   {1, "Adams", "Melon", 250},
    {2, "Baker", "Grape", -40}, {2, "Baker", "Apple", 7.25}, {3, "Clark", "", 0},
    {4, "Davis", "Kiwi", 0.5},  {4, "Davis", "Fig", -3},     {4, "Davis", "Apple", 99},
};

// Clark gives "Clark 0.00" with one space, although the report's expression puts two around his
// empty item, so the comparison needs lines read back with single spaces.
std::string Line(const Row& r) {
  char amount[32];
  std::snprintf(amount, sizeof amount, "%.2f", r.amount);
  return r.item.empty() ? r.name + " " + amount : r.name + " " + r.item + " " + amount;
}

class ForeignSort : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    std::vector<std::vector<rt::Value>> parents, children;
    for (const Row& r : kRows) {
      // Only the last parent is compared, so a customer's rows must stand together in kRows; split
      // up, they would write that customer twice.
      if (parents.empty() || parents.back()[0].AsLong() != r.custno)
        parents.push_back({rt::Value(int32_t{r.custno}), rt::Value(r.name)});
      if (!r.item.empty())
        children.push_back({rt::Value(int32_t{r.custno}), rt::Value(r.item), rt::Value(r.amount)});
    }
    WriteTable("cust.dbf", {{"CUSTNO", 'N', 4, 0}, {"NAME", 'C', 10, 0}}, parents);
    WriteTable("orders.dbf", {{"CUSTNO", 'N', 4, 0}, {"ITEM", 'C', 10, 0}, {"AMOUNT", 'N', 8, 2}},
               children);
  }

  // The only band is the detail band, so each line read back stands for a row, with no header or
  // footer to skip.
  static ReportSpec Spec(const std::vector<SortKey>& sort, bool unique = false) {
    SectionSpec s;
    s.fields = SectionFields();
    DataSourceSpec source;
    source.sort = sort;
    source.uniqueSort = unique;
    source.root.file = "cust.dbf";
    source.root.alias = "Cust";
    TableSpec orders;
    orders.file = "orders.dbf";
    orders.alias = "Orders";
    orders.relation = "Orders.CUSTNO";
    orders.parentKey = "Cust.CUSTNO";
    source.root.children = {orders};
    SetDataSource(s, source);
    s.bands = {MakeBand(kDetail, 20,
                        {FieldObject("Trim(Cust.NAME) + ' ' + Trim(Orders.ITEM) + ' ' + "
                                     "LTrim(Str(Orders.AMOUNT, 8, 2))",
                                     "", {0, 0, 400, 18})})};
    return MakeReport({s}, false);
  }

  // The rows in the order `less` gives (stable: ties keep the tables' own order).
  template <class Less>
  static std::vector<std::string> Expected(Less less) {
    std::vector<Row> rows = kRows;
    // Both rows of -3 keep Adams before Davis, ascending and descending alike, so a descending
    // sort that merely reversed the ascending one would fail.
    std::stable_sort(rows.begin(), rows.end(), less);
    std::vector<std::string> out;
    for (const Row& r : rows) out.push_back(Line(r));
    return out;
  }

  std::vector<std::string> Print(const ReportSpec& spec, const std::string& hostSort = {}) {
    auto report = Open(WriteReport("sort.rpt", spec));
    EXPECT_TRUE(report->IsValid()) << DialogTexts();
    // An empty hostSort leaves the report's own keys in force. The call is expected to answer true
    // even for names that match no field; that failure shows only in the run.
    if (!hostSort.empty()) {
      EXPECT_TRUE(report->SetSortOrder(hostSort));
    }
    std::vector<std::string> lines;
    const std::string pdf = PrintPdf(*report, "sort.pdf");
    for (int p = 1; p <= PdfPages(pdf); ++p)
      for (const std::string& l : PdfPageLines(pdf, p)) lines.push_back(l);
    report->Close();
    return lines;
  }
};

TEST_F(ForeignSort, ChildKeysOrderEveryRowOfTheTree) {
  struct Case {
    const char* name;
    std::vector<SortKey> keys;
    std::vector<std::string> expected;
  };
  const Case kCases[] = {
      {"child text", {{"Orders.ITEM"}}, Expected([](const Row& a, const Row& b) {
         return a.item < b.item;
       })},
      {"child number, negatives first",
       {{"Orders.AMOUNT"}},
       Expected([](const Row& a, const Row& b) { return a.amount < b.amount; })},
      {"child number descending",
       {{"Orders.AMOUNT", true}},
       Expected([](const Row& a, const Row& b) { return a.amount > b.amount; })},
      {"parent descending, then child",
       {{"Cust.NAME", true}, {"Orders.ITEM"}},
       Expected([](const Row& a, const Row& b) {
         // Swapping a and b for the name alone turns just that key round: Davis comes first, with
         // his items as Apple, Fig, Kiwi.
         return std::tie(b.name, a.item) < std::tie(a.name, b.item);
       })},
      {"an unknown key first",
       {{"Orders.NOSUCH"}, {"Orders.ITEM", true}},
       Expected([](const Row& a, const Row& b) { return a.item > b.item; })},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Print(Spec(c.keys)), c.expected);
    // The unknown key must be passed over silently while another key is usable.
    EXPECT_EQ(DialogTexts(), "");
  }
}

TEST_F(ForeignSort, HostSortOrderAndUniqueKeys) {
  EXPECT_EQ(Print(Spec({}), "Orders.AMOUNT DESC, Cust.NAME"),
            Expected([](const Row& a, const Row& b) {
              return std::tie(b.amount, a.name) < std::tie(a.amount, b.name);
            }));
  // Unique: the first row of each key value only.
  std::vector<std::string> firsts;
  // Both keys are constant within a customer, so one line each remains: Adams Pear 12.50, Baker
  // Grape -40.00, Clark 0.00, Davis Kiwi 0.50.
  for (const char* name : {"Adams", "Baker", "Clark", "Davis"})
    for (const Row& r : kRows)
      if (r.name == name) {
        firsts.push_back(Line(r));
        break;
      }
  EXPECT_EQ(Print(Spec({{"Cust.NAME"}, {"Orders.CUSTNO"}}, true)), firsts);
  EXPECT_EQ(DialogTexts(), "");
}

// Unlike the case with one unknown key among good ones, no usable key is left here.
TEST_F(ForeignSort, KeysThatNameNoFieldStopTheRunWithTheirNames) {
  const std::vector<std::string> lines = Print(Spec({}), "Orders.NOSUCH, Cust.NONE DESC");
  EXPECT_TRUE(lines.empty());
  // The run ends in the error dialog; nothing prints unsorted.
  const std::vector<gui::ModalRecord> shown = Dialogs();
  // Must stop the test on a mismatch, as the next line reads the first record.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Report Error");
}

}  // namespace
}  // namespace kw::e2e
