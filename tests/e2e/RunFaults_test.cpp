// Runs that meet an error on the way: a field expression that fails from some record on, a text
// longer than the longest string allowed, a picture file that is not there. The value prints
// blank, as guarded evaluation answers, but the error reaches the error dialog once per
// expression and run, the host learns that the run did not print what was asked, and the
// kwreport command fails with the error on stderr.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "E2eFixture.h"
#include "RunCases.h"
#include "engine/PtrDevice.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class RunFaults : public E2eTest {
 protected:
  // orders.dbf: 300 items over three pages and more, a report with `objects` in its detail band.
  std::string Write(const std::vector<ObjectSpec>& objects) {
    std::vector<std::vector<rt::Value>> rows;
    for (int i = 1; i <= 300; ++i) rows.push_back({rt::Value("Item" + std::to_string(i))});
    WriteTable("orders.dbf", {{"ITEM", 'C', 10, 0}}, rows);
    SectionSpec s = TableSection("orders.dbf", "Orders");
    s.bands = {MakeBand(kPageHeader, 30, {FieldObject(kPageOfPagesExp, "", {0, 0, 300, 18})}),
               MakeBand(kDetail, 20, objects)};
    return WriteReport("faults.rpt", MakeReport({s}, true));
  }
};

TEST_F(RunFaults, EachFailingExpressionIsReportedOncePerRun) {
  struct Case {
    const char* name;
    std::vector<ObjectSpec> objects;
    const char* error;  // a part of the error's text
    int itemsPrinted;   // rows that still print their item
  };
  const Case kCases[] = {
      {"an argument error from record 11 on",
       {FieldObject("IIF(RECNO() > 10, SubStr(Orders.ITEM, 'x'), Orders.ITEM)", "",
                    {0, 0, 200, 18})},
       "Argument error",
       10},
      {"a text over the longest string",
       {FieldObject("IIF(RECNO() > 5, Space(20000000), Orders.ITEM)", "", {0, 0, 200, 18})},
       "String overflow",
       5},
      {"a missing picture file",
       {FieldObject("Orders.ITEM", "", {0, 0, 200, 18}),
        PictureObject("missing.bmp", {210, 0, 40, 18})},
       "missing.bmp",
       300},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string rpt = Write(c.objects);

    // Through the command: the pages are written, the run fails with the error said once.
    const CommandOutcome o = RunCommand(dir_, "export faults.rpt --type PDF --out faults.pdf");
    EXPECT_NE(o.status, 0) << o.err;
    EXPECT_GE(Count(o.err, c.error), 1u) << o.err;
    EXPECT_LE(Count(o.err, c.error), 2u) << "once, and its summary line: " << o.err;
    int items = 0;
    for (const PdfLine& l : PdfLines(Path("faults.pdf"))) items += l.text.rfind("Item", 0) == 0;
    EXPECT_EQ(items, c.itemsPrinted);
    EXPECT_GE(PdfPages(Path("faults.pdf")), 2);

    // Through the library, print and export: one dialog per run, and the run's outcome says so.
    for (const bool exported : {false, true}) {
      desktop_->ClearRecords();
      auto report = Open(rpt);
      ASSERT_TRUE(report->IsValid()) << DialogTexts();
      auto* device = dynamic_cast<PtrDevice*>(report->PrinterDevice());
      exported ? ExportPdf(*report, "lib.pdf") : PrintPdf(*report, "lib.pdf");
      ASSERT_EQ(ErrorDialogs().size(), 1u) << ErrorTexts();
      EXPECT_NE(ErrorTexts().find(c.error), std::string::npos) << ErrorTexts();
      EXPECT_FALSE(device->LastRun().completed);
      EXPECT_NE(device->LastRun().error.find(c.error), std::string::npos);
      // A second run of the same report reports again.
      desktop_->ClearRecords();
      PrintPdf(*report, "again.pdf");
      EXPECT_EQ(ErrorDialogs().size(), 1u) << ErrorTexts();
      EXPECT_GE(PdfPages(Path("again.pdf")), 2);
      report->Close();
    }
  }
}

// Output that cannot be written: the export never starts its pages, the print stops, and each
// run says why and is not taken for a success.
TEST_F(RunFaults, OutputThatCannotBeWrittenStopsTheRun) {
  const std::string rpt = Write({FieldObject("Orders.ITEM", "", {0, 0, 200, 18})});
  for (const bool exported : {true, false}) {
    SCOPED_TRACE(exported ? "export" : "print");
    desktop_->ClearRecords();
    auto report = Open(rpt);
    ASSERT_TRUE(report->IsValid()) << DialogTexts();
    auto* device = dynamic_cast<PtrDevice*>(report->PrinterDevice());
    const std::string file = Path("no/such/folder/out.pdf");
    if (exported)
      report->PrintExport(rt::Value(), rt::Value(), rt::Value("PDF"), rt::Value(file));
    else
      report->Print(rt::Value("e2e"), rt::Value(file));
    EXPECT_EQ(ErrorDialogs().size(), 1u) << ErrorTexts();
    EXPECT_FALSE(device->LastRun().completed);
    EXPECT_EQ(device->LastRun().pages, 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    report->Close();
  }
}

}  // namespace
}  // namespace kw::e2e
