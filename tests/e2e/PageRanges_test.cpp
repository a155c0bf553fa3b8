// `kwreport print --from --to` as a user runs it: the pages of a range are the pages of the full
// run (also when fields grow on the pages before it), a range that reaches beyond the end prints
// the pages that exist, and a range wholly beyond the end prints nothing, says so and fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "E2eFixture.h"
#include "RunCases.h"
#include "engine/PtrDevice.h"

namespace kw::e2e {
namespace {

const char kBeyondText[] = "The selected pages lie beyond the last page of the report.";

class PageRanges : public E2eTest {};

TEST_F(PageRanges, RangesPrintThePagesOfTheFullRun) {
  WriteTable("items.dbf", GrowingFields(), GrowingRows(60));
  WriteReport("growing.rpt", GrowingSpec());
  ASSERT_TRUE(WriteSamples(dir_));
  struct Case {
    const char* report;
    int from, to;
    int first, last;  // the pages of the full run expected; 0, 0: nothing, the run fails
  };
  const Case kCases[] = {
      {"growing.rpt", 2, 2, 2, 2},     {"growing.rpt", 3, 3, 3, 3},
      {"growing.rpt", 1, 2, 1, 2},     {"growing.rpt", 2, 9, 2, -1},
      {"growing.rpt", 9, 12, 0, 0},    {"picture.rpt", 6, 9, 0, 0},
      {"picture.rpt", 4, 9, 4, -1},    {"grouped.rpt", 90, 95, 0, 0},
      {"grouped.rpt", 79, 95, 79, -1}, {"grouped.rpt", 80, 80, 80, 80},
  };
  for (const Case& c : kCases) {
    const std::string name =
        std::string(c.report) + " " + std::to_string(c.from) + "-" + std::to_string(c.to);
    SCOPED_TRACE(name);
    const std::string all = std::string(c.report) + ".all.pdf";
    if (PdfPages(Path(all)) == 0) {
      const CommandOutcome full =
          RunCommand(dir_, std::string("print ") + c.report + " --out " + all);
      ASSERT_EQ(full.status, 0) << full.err;
    }
    const int pages = PdfPages(Path(all));
    ASSERT_GT(pages, 2);
    std::filesystem::remove(Path("range.pdf"));
    const CommandOutcome o =
        RunCommand(dir_, std::string("print ") + c.report + " --out range.pdf --from " +
                             std::to_string(c.from) + " --to " + std::to_string(c.to));
    if (c.first == 0) {
      EXPECT_GT(c.from, pages);
      EXPECT_NE(o.status, 0);
      EXPECT_NE(o.err.find(kBeyondText), std::string::npos) << o.err;
      EXPECT_EQ(PdfPages(Path("range.pdf")), 0) << "no page is made up";
      continue;
    }
    EXPECT_EQ(o.status, 0) << o.err;
    const int last = c.last == -1 ? pages : c.last;
    ASSERT_EQ(PdfPages(Path("range.pdf")), last - c.first + 1);
    for (int p = c.first; p <= last; ++p)
      EXPECT_EQ(PdfPageLines(Path("range.pdf"), p - c.first + 1), PdfPageLines(Path(all), p))
          << "page " << p;
  }
}

// The same through the library: the host learns that the run did not print what was asked.
TEST_F(PageRanges, ARangeBeyondTheEndIsTheRunsOutcome) {
  WriteTable("items.dbf", GrowingFields(), GrowingRows(60));
  auto report = Open(WriteReport("growing.rpt", GrowingSpec()));
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  auto* device = dynamic_cast<PtrDevice*>(report->PrinterDevice());
  device->SetPageNums(true);
  device->SetFromPage(40);
  device->SetToPage(41);
  PrintPdf(*report, "beyond.pdf");
  EXPECT_FALSE(device->LastRun().completed);
  EXPECT_EQ(device->LastRun().pages, 0);
  EXPECT_NE(device->LastRun().error.find(kBeyondText), std::string::npos) << ErrorTexts();
  EXPECT_EQ(PdfPages(Path("beyond.pdf")), 0);
}

}  // namespace
}  // namespace kw::e2e
