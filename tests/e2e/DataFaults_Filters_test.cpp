// Filters as a report over a CDX table gets them: optimised or compiled, naming a report
// variable spelled like a field, and filters that cannot be used, which let no record through
// instead of every record.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DataFaults.h"
#include "core/LanguageLibrary.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

class DataFaultsFilters : public DataFaultsTest {};

TEST_F(DataFaultsFilters, FiltersAcceptTheRecordsTheySayAndNoOthers) {
  struct Case {
    const char* name;
    std::string filter;  // stored in the report
    bool optimise;
    std::function<bool(KwReport&)> host;
    std::vector<std::string> rows;
    std::string error;  // the filter text the error dialog names, "" when none
    // An error of the filter's evaluation during the run, reported once ("" when none).
    std::string runError = "";
  };
  const auto none = [](KwReport&) { return true; };
  const Case kCases[] = {
      {"optimised", "Cust.ID > 3", true, none, {"Davis", "Evans"}, ""},
      // The variable Id (3) is not the field ID, whichever way the filter runs.
      {"variable like a field, optimised", "Cust.ID > Id", true, none, {"Davis", "Evans"}, ""},
      {"variable like a field, compiled", "Cust.ID > Id", false, none, {"Davis", "Evans"}, ""},
      // It compiles but fails on the first record, which it rejects: the others are its own.
      // The run says so, once.
      {"fails on one record",
       "iif(Cust.ID == 1, 'x' + 1, Cust.ID > 3)",
       true,
       none,
       {"Davis", "Evans"},
       "",
       "Argument error"},
      {"no such field", "Cust.NOSUCH > 1", false, none, {}, "Cust.NOSUCH > 1"},
      {"no such field, optimised", "Cust.NOSUCH > 1", true, none, {}, "Cust.NOSUCH > 1"},
      {"a number, no logical", "Cust.ID", false, none, {}, "Cust.ID"},
      {"set by the host, does not compile",
       "",
       true,
       [](KwReport& r) { return r.Connect2Source() && r.SetFilterExpression("Cust.ID >"); },
       {},
       "Cust.ID >"},
  };
  for (const Case& c : kCases) {
    desktop_->ClearRecords();
    WriteCustomers({"Adams", "Baker", "Clark", "Davis", "Evans"}, "DBFCDX");
    DataSourceSpec source = CustomerSource("DBFCDX");
    source.filter = c.filter;
    source.optimizeFilter = c.optimise;
    SectionSpec s = CustomerSection(source);
    s.variables = {VariableRecord("Id", "Report", 1, "3", "")};
    auto report = Open(WriteReport("filter.rpt", MakeReport({s}, false)));
    ASSERT_TRUE(report->IsValid()) << c.name << ErrorTexts();
    EXPECT_TRUE(c.host(*report)) << c.name;
    EXPECT_EQ(Printed(*report), c.rows) << c.name;
    const std::string shown = ErrorTexts();
    if (!c.runError.empty()) {
      EXPECT_EQ(ErrorDialogs().size(), 1u) << c.name << shown;
      EXPECT_NE(shown.find(c.runError), std::string::npos) << c.name << shown;
    } else if (c.error.empty()) {
      EXPECT_EQ(shown, "") << c.name;
    } else {
      EXPECT_NE(shown.find(kwLangString(4023) + c.error), std::string::npos) << c.name << shown;
    }
    report->Close();
  }
}

}  // namespace
}  // namespace kw::e2e
