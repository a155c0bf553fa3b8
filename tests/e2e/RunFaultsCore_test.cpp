// Runs whose failing expression is not a plain field: a variable's initial or update expression,
// a band's print-when condition, a group's expression, a rich-text field. What prints stays what
// guarded evaluation answers (NIL), but the error reaches the error dialog once per expression
// and run, the host learns that the run did not print what was asked, and the kwreport command
// fails with the error on stderr.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "E2eFixture.h"
#include "RunCases.h"
#include "engine/PtrDevice.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

// An argument error from record 11 on, the first ten records good.
const std::string kFailsFrom11 = "IIF(RECNO() > 10, SubStr(Orders.ITEM, 'x'), Orders.ITEM)";

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

int ItemsIn(const std::string& pdf) {
  int items = 0;
  for (const PdfLine& l : PdfLines(pdf)) items += l.text.rfind("Item", 0) == 0;
  return items;
}

struct Case {
  const char* name;
  std::function<void(SectionSpec&)> edit;  // puts the failing expression in the section
  int itemsPrinted;                        // lines that still print an item
};

class RunFaultsCore : public E2eTest {
 protected:
  // orders.dbf: 300 items over several pages; the detail band prints each item, then `c` puts
  // its failing expression in.
  std::string Write(const Case& c) {
    std::vector<std::vector<rt::Value>> rows;
    for (int i = 1; i <= 300; ++i) rows.push_back({rt::Value("Item" + std::to_string(i))});
    WriteTable("orders.dbf", {{"ITEM", 'C', 10, 0}}, rows);
    SectionSpec s = TableSection("orders.dbf", "Orders");
    s.bands = {MakeBand(kPageHeader, 30, {FieldObject(kPageOfPagesExp, "", {0, 0, 300, 18})}),
               MakeBand(kDetail, 20, {FieldObject("Orders.ITEM", "", {0, 0, 200, 18})})};
    c.edit(s);
    return WriteReport("faults.rpt", MakeReport({s}, true));
  }
};

TEST_F(RunFaultsCore, EachFailingExpressionIsReportedOncePerRun) {
  const Case kCases[] = {
      {"a variable's update expression",
       [](SectionSpec& s) {
         s.variables = {VariableRecord("vLast", "Report", 1, "", kFailsFrom11)};
       },
       300},
      {"a variable's initial expression, reset on every page",
       [](SectionSpec& s) {
         s.variables = {VariableRecord("vFirst", "Page", 1, kFailsFrom11, "")};
       },
       300},
      {"a band's print-when condition (a failure prints the band)",
       [](SectionSpec& s) {
         BandOptions o;
         o.printWhen = "IIF(RECNO() > 10, SubStr(Orders.ITEM, 'x') = 'I', .T.)";
         s.bands[1] = MakeBand(kDetail, 20, {FieldObject("Orders.ITEM", "", {0, 0, 200, 18})}, o);
       },
       300},
      {"a group's expression",
       [](SectionSpec& s) {
         s.groups = {{"Part", kFailsFrom11}};
         s.bands.push_back(MakeBand(GroupHeader(1), 20, {}));
         s.bands.push_back(MakeBand(GroupFooter(1), 20, {}));
       },
       300},
      {"a rich-text field",
       [](SectionSpec& s) {
         FieldOptions rich;
         rich.richText = true;
         s.bands[1] = MakeBand(
             kDetail, 20,
             {FieldObject(
                 "IIF(RECNO() > 10, SubStr(Orders.ITEM, 'x'), '{\\rtf1 ' + Orders.ITEM + '}')", "",
                 {0, 0, 200, 18}, {}, rich)});
       },
       10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string rpt = Write(c);

    // Through the command: the pages are written, the run fails with the error said once.
    const CommandOutcome o = RunCommand(dir_, "export faults.rpt --type PDF --out faults.pdf");
    EXPECT_NE(o.status, 0) << o.err;
    EXPECT_GE(Count(o.err, "Argument error"), 1u) << o.err;
    EXPECT_LE(Count(o.err, "Argument error"), 2u) << "once, and its summary line: " << o.err;
    EXPECT_EQ(ItemsIn(Path("faults.pdf")), c.itemsPrinted);
    EXPECT_GE(PdfPages(Path("faults.pdf")), 2);

    // Through the library, print and export: one dialog per run, and the run's outcome says so.
    for (const bool exported : {false, true}) {
      desktop_->ClearRecords();
      auto report = Open(rpt);
      ASSERT_TRUE(report->IsValid()) << DialogTexts();
      auto* device = dynamic_cast<PtrDevice*>(report->PrinterDevice());
      exported ? ExportPdf(*report, "lib.pdf") : PrintPdf(*report, "lib.pdf");
      ASSERT_EQ(ErrorDialogs().size(), 1u) << ErrorTexts();
      EXPECT_NE(ErrorTexts().find("Argument error"), std::string::npos) << ErrorTexts();
      EXPECT_FALSE(device->LastRun().completed);
      EXPECT_NE(device->LastRun().error.find("Argument error"), std::string::npos);
      EXPECT_EQ(ItemsIn(Path("lib.pdf")), c.itemsPrinted);
      // A second run of the same report reports again, once.
      desktop_->ClearRecords();
      PrintPdf(*report, "again.pdf");
      EXPECT_EQ(ErrorDialogs().size(), 1u) << ErrorTexts();
      EXPECT_EQ(ItemsIn(Path("again.pdf")), c.itemsPrinted);
      report->Close();
    }
  }
}

// The compile pass at the start of a run evaluates every expression once where the last run
// left its tables: on the blank record after the end. A failure there says nothing of the pages
// and is not reported, however many runs follow.
TEST_F(RunFaultsCore, TheCompilePassReportsNothing) {
  const Case c{"a field that fails on a blank item only",
               [](SectionSpec& s) {
                 s.bands[1] = MakeBand(
                     kDetail, 20,
                     {FieldObject("IIF(Empty(Orders.ITEM), SubStr(Orders.ITEM, 'x'), Orders.ITEM)",
                                  "", {0, 0, 200, 18})});
               },
               300};
  const std::string rpt = Write(c);
  const CommandOutcome o = RunCommand(dir_, "export faults.rpt --type PDF --out faults.pdf");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(ItemsIn(Path("faults.pdf")), 300);
  auto report = Open(rpt);
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  auto* device = dynamic_cast<PtrDevice*>(report->PrinterDevice());
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE(run);
    desktop_->ClearRecords();
    PrintPdf(*report, "lib.pdf");
    EXPECT_EQ(ErrorDialogs().size(), 0u) << ErrorTexts();
    EXPECT_TRUE(device->LastRun().completed);
    EXPECT_EQ(ItemsIn(Path("lib.pdf")), 300);
  }
  report->Close();
}

}  // namespace
}  // namespace kw::e2e
