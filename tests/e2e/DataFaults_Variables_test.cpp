// Report variables and the expressions around them: page-level resets whatever language library
// is loaded, the host's variable expressions that do not compile, variables whose stored
// positions disagree with their places, and the time functions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DataFaults.h"
#include "core/LanguageLibrary.h"
#include "platform/runtime/Object.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

// The language library is chosen by a call that names no report, so the choice outlasts the report
// and the test that made it.
class DataFaultsVariables : public DataFaultsTest {
 protected:
  void TearDown() override {
    // A failed ASSERT leaves a test at once, perhaps with NOSUCHLANG.DLL still selected. TearDown
    // runs even then, so the next test starts with KW2ENG32.DLL.
    SetKwRunLangDLL("KW2ENG32.DLL");
    DataFaultsTest::TearDown();
  }
};

// 60 rows over two pages; each row shows the running count of the report and of its page.
TEST_F(DataFaultsVariables, PageVariablesResetWhateverLanguageIsLoaded) {
  std::vector<std::string> names;
  for (int i = 1; i <= 60; ++i) names.push_back("N" + std::to_string(i));
  WriteCustomers(names);
  // Each row prints both counters and no name, so a line such as "41 1" shows the report's count
  // and then the page's.
  SectionSpec s = CustomerSection(CustomerSource(), "LTrim(Str(Total)) + ' ' + LTrim(Str(OnPage))");
  s.variables = {VariableRecord("Total", "Report", 1, "0", "Total + 1"),
                 VariableRecord("OnPage", "Page", 2, "0", "OnPage + 1")};
  const std::string rpt = WriteReport("pages.rpt", MakeReport({s}, false));
  struct Case {
    const char* name;
    bool readWithLibrary;
    bool printWithLibrary;
  };
  const Case kCases[] = {
      {"with the library", true, true},
      {"without the library", false, false},
      {"library gone after reading", true, false},
      {"library loaded after reading", false, true},
  };
  for (const Case& c : kCases) {
    // The library is selected twice, once before the report is read and once before it is printed,
    // so a reset level recognised at only one of these moments would show in the mixed cases.
    SetKwRunLangDLL(c.readWithLibrary ? "KW2ENG32.DLL" : "NOSUCHLANG.DLL");
    auto report = Open(rpt);
    ASSERT_TRUE(report->IsValid()) << c.name;
    SetKwRunLangDLL(c.printWithLibrary ? "KW2ENG32.DLL" : "NOSUCHLANG.DLL");
    const std::string pdf = PrintPdf(*report, "pages.pdf");
    // The checks below take the second page as the last one, so exactly two pages are required.
    ASSERT_EQ(PdfPages(pdf), 2) << c.name;
    const std::vector<std::string> first = PdfPageLines(pdf, 1);
    const std::vector<std::string> second = PdfPageLines(pdf, 2);
    ASSERT_FALSE(second.empty()) << c.name;
    EXPECT_EQ(first.front(), "1 1") << c.name;
    // The number of rows a page holds is taken from the output. If the first page held 40 rows,
    // the second would have to start with "41 1" and end with "60 20".
    EXPECT_EQ(second.front(), std::to_string(first.size() + 1) + " 1") << c.name;
    EXPECT_EQ(second.back(), "60 " + std::to_string(second.size())) << c.name;
    report->Close();
  }
}

TEST_F(DataFaultsVariables, HostVariablesAndExpressionsPrintWhatTheySay) {
  WriteCustomers({"Adams", "Baker"});
  struct Case {
    const char* name;
    // What the host does to the connected report before it prints; its result is compared with
    // `answer`.
    std::function<bool(KwReport&)> host;
    bool answer;
    std::vector<std::string> rows;
    int errorText;  // shown with the host's text, 0 for no error
    std::string errorDetail;
  };
  const Case kCases[] = {
      {"as stored", [](KwReport&) { return true; }, true, {"Adams L O", "Baker L O"}, 0, ""},
      {"initial text set",
       [](KwReport& r) { return r.SetVarInitExpression("Label", rt::Value("'New'")); },
       true,
       {"Adams New O", "Baker New O"},
       0,
       ""},
      {"initial text does not compile",
       [](KwReport& r) { return r.SetVarInitExpression("Label", rt::Value("Cust.NOSUCH +")); },
       false,
       {"Adams - O", "Baker - O"},
       4038,
       "Cust.NOSUCH +"},
      {"update text does not compile",
       [](KwReport& r) { return r.SetVarUpdateExpression("Other", rt::Value("Other +")); },
       false,
       {"Adams L O", "Baker L O"},
       4037,
       "Other +"},
      // A section is never left without its data.
      {"no data source",
       [](KwReport& r) {
         // Stores nil as the section's data source and reads it back. The answer is true when the
         // section still has a source, and the rows must then print as stored.
         rt::IVarPut(rt::Value(r.aSections.front()), rt::Symbol("DataSource"), rt::Value());
         return !rt::IVarGet(rt::Value(r.aSections.front()), rt::Symbol("DataSource")).IsNil();
       },
       true,
       {"Adams L O", "Baker L O"},
       0,
       ""},
      {"minutes and hours between times",
       [](KwReport& r) {
         // 8:30 to 9:00 gives 30, and 8:00 to 9:30 gives 1.50 with two decimals. '8:3x' is no
         // time, and -1 is expected for it. Other becomes empty so that only these figures follow
         // the name.
         return r.SetVarInitExpression(
                    "Label", rt::Value("LTrim(Str(MinutesBetween(Date(), '8:30', Date(), '9:00')))"
                                       " + '/' + LTrim(Str(HoursBetween(Date(), '8:00', Date(), "
                                       "'9:30'), 5, 2)) + '/' + LTrim(Str(MinutesBetween(Date(), "
                                       "'8:3x', Date(), '9:00')))")) &&
                r.SetVarInitExpression("Other", rt::Value("''"));
       },
       true,
       {"Adams 30/1.50/-1", "Baker 30/1.50/-1"},
       0,
       ""},
  };
  for (const Case& c : kCases) {
    // Shown dialogs stay recorded on the desktop. Without clearing them, the error of one case
    // would fail the next case that expects none.
    desktop_->ClearRecords();
    // Label is joined only while it holds text. After an initial expression that does not compile,
    // the row shows '-' in its place, as in "Adams - O".
    SectionSpec s = CustomerSection(CustomerSource(),
                                    "Trim(Cust.NAME) + ' ' + iif(ValType(Label) == 'C', "
                                    "Label, '-') + ' ' + Other");
    // The nameless variable is dropped; the two after it both stored at position 2.
    s.variables = {VariableRecord("", "Report", 1, "'gone'", ""),
                   VariableRecord("Label", "Report", 2, "'L'", ""),
                   VariableRecord("Other", "Report", 2, "'O'", "")};
    auto report = Open(WriteReport("vars.rpt", MakeReport({s}, false)));
    ASSERT_TRUE(report->IsValid()) << c.name << ErrorTexts();
    ASSERT_TRUE(report->Connect2Source()) << c.name;
    // A refused expression does not end the case: the report is still printed, and the rows show
    // which value the variable was left with.
    EXPECT_EQ(c.host(*report), c.answer) << c.name;
    EXPECT_EQ(Printed(*report), c.rows) << c.name;
    // Read after printing, so it also covers errors raised while the report was opened, connected
    // or changed.
    const std::string shown = ErrorTexts();
    if (c.errorText == 0) {
      EXPECT_EQ(shown, "") << c.name;
    } else {
      // The message must be followed directly by the rejected expression, for example text 4037
      // and then "Other +". A search is used because the caption stands before it.
      EXPECT_NE(shown.find(kwLangString(c.errorText) + c.errorDetail), std::string::npos)
          << c.name << shown;
    }
    report->Close();
  }
}

}  // namespace
}  // namespace kw::e2e
