// Seeks, orders and sorts as a report over a CDX table gets them: a seek with no order in
// control, a tag named with the driver in lower case, the host's unique sort, and the host's
// setters on a section whose data source has no table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DataFaults.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

class DataFaultsSeeks : public DataFaultsTest {};

TEST_F(DataFaultsSeeks, SeeksOrdersAndSortsPrintTheRecordsAsked) {
  struct Case {
    const char* name;
    std::vector<std::string> names;
    std::function<void(DataSourceSpec&)> source;
    std::function<bool(KwReport&)> host;
    std::vector<std::string> rows;
  };
  const std::vector<std::string> five = {"Adams", "Baker", "Clark", "Davis", "Evans"};
  const std::vector<std::string> twins = {"Adams", "Baker", "Adams", "Clark", "Baker"};
  const auto none = [](KwReport&) { return true; };
  const Case kCases[] = {
      // The production index is open but no tag controls it: the seek has nothing to seek in.
      {"seek, no order in control", five, [](DataSourceSpec& d) { d.root.seek = "'C'"; }, none,
       five},
      {"seek in the named tag",
       five,
       [](DataSourceSpec& d) {
         d.root.tag = "BYCODE";
         d.root.seek = "'C'";
       },
       none,
       {"Clark", "Davis", "Evans"}},
      // The driver's name is the same driver whatever its case: its production index and tag.
      {"driver in lower case",
       five,
       [](DataSourceSpec& d) {
         d.root.driver = "dbfcdx";
         d.root.tag = "BYCODE";
         d.root.seek = "'D'";
       },
       none,
       {"Davis", "Evans"}},
      {"sorted",
       twins,
       [](DataSourceSpec&) {},
       [](KwReport& r) { return r.SetSortOrder("Cust.NAME", rt::Value(false)); },
       {"Adams", "Adams", "Baker", "Baker", "Clark"}},
      {"sorted unique by the host",
       twins,
       [](DataSourceSpec&) {},
       [](KwReport& r) {
         return r.SetSortOrder("Cust.NAME", rt::Value(true)) && r.GetSortOrderUnique();
       },
       {"Adams", "Baker", "Clark"}},
      {"sorted unique, also when optimised",
       twins,
       [](DataSourceSpec& d) { d.optimizeSort = true; },
       [](KwReport& r) { return r.SetSortOrder("Cust.NAME", rt::Value(true)); },
       {"Adams", "Baker", "Clark"}},
  };
  for (const Case& c : kCases) {
    desktop_->ClearRecords();
    WriteCustomers(c.names, "DBFCDX");
    DataSourceSpec source = CustomerSource("DBFCDX");
    c.source(source);
    auto report = Open(WriteReport("seek.rpt", MakeReport({CustomerSection(source)}, false)));
    ASSERT_TRUE(report->IsValid()) << c.name << ErrorTexts();
    EXPECT_TRUE(c.host(*report)) << c.name;
    EXPECT_EQ(Printed(*report), c.rows) << c.name;
    EXPECT_EQ(ErrorTexts(), "") << c.name;
    report->Close();
  }
}

// A data source with no table takes none of the host's seek, while or start record: each setter
// says so, where a section with a table takes them.
TEST_F(DataFaultsSeeks, SettersOnADataSourceWithoutATableAnswerFalse) {
  WriteCustomers({"Adams", "Baker"});
  SectionSpec empty;
  empty.fields = SectionFields();
  empty.dataSourceClass = "kwDataSource";
  empty.dataSourceWriter = [](ReportWriter& w) {
    w.Record(1, 10, {"", "N", "N", "N"});
    w.Number(0, 5);  // no sort keys
    w.Number(0, 5);  // no root table
  };
  empty.bands = {MakeBand(kDetail, 20, {TextObject("none", {0, 0, 100, 18})})};
  auto report =
      Open(WriteReport("two.rpt", MakeReport({CustomerSection(CustomerSource()), empty}, false)));
  ASSERT_TRUE(report->IsValid()) << ErrorTexts();
  struct Case {
    int section;
    bool taken;
  };
  for (const Case c : {Case{1, true}, Case{2, false}}) {
    const rt::Value n(c.section);
    EXPECT_EQ(report->SetSeekExpression("'B'", n), c.taken) << c.section;
    EXPECT_EQ(report->SetWhileExpression(".T.", n), c.taken) << c.section;
    EXPECT_EQ(report->SetStartRec(rt::Value(2), n), c.taken) << c.section;
  }
  // The first section starts at record 2.
  EXPECT_EQ(Printed(*report), std::vector<std::string>({"Baker"}));
}

}  // namespace
}  // namespace kw::e2e
