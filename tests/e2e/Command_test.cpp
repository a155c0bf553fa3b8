// The kwreport command run as a user runs it: its exit status, what it writes, and the engine's
// error text on stderr for each way a run can fail.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "E2eFixture.h"
#include "KwCommand.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

using Outcome = CommandOutcome;

class Command : public E2eTest {
 protected:
  // Runs kwreport with `args` in the test's folder.
  Outcome Run(const std::string& args) { return RunKwCommand(dir_, args); }

  // orders.dbf with `n` items and a report listing them.
  void WriteListReport(int n, const std::string& file = "orders.dbf") {
    std::vector<std::vector<rt::Value>> rows;
    for (int i = 1; i <= n; ++i) rows.push_back({rt::Value("Item" + std::to_string(i))});
    WriteTable(file, {{"ITEM", 'C', 10, 0}}, rows);
    SectionSpec s = TableSection("orders.dbf", "Orders");
    s.bands = {MakeBand(kPageHeader, 30, {TextObject("Items", {0, 0, 300, 20})}),
               MakeBand(kDetail, 20, {FieldObject("Orders.ITEM", "", {0, 0, 200, 18})})};
    WriteReport("list.rpt", MakeReport({s}, false));
  }
};

TEST_F(Command, ExportWritesThePdfAndSaysSo) {
  WriteListReport(3);
  const Outcome o = Run("export list.rpt --out list.pdf");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "wrote " + Path("list.pdf") + " (1 page)\n");
  EXPECT_EQ(o.err, "");
  const std::vector<std::string> expected = {"Items", "Item1", "Item2", "Item3"};
  EXPECT_EQ(PdfPageLines(Path("list.pdf"), 1), expected);
  // Without --out the file is named after the report; --quiet says nothing.
  const Outcome quiet = Run("export list.rpt --quiet");
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(PdfPages(Path("list.pdf")), 1);
}

// The width in pixels stored in a PNG file's header (0 when it is no PNG).
uint32_t PngWidth(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[24] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head) || head[1] != 'P') return 0;
  return uint32_t(head[16]) << 24 | uint32_t(head[17]) << 16 | uint32_t(head[18]) << 8 | head[19];
}

TEST_F(Command, PngExportTakesTheResolutionAsked) {
  WriteListReport(3);
  // Letter paper, 8.5 inches wide: the image is as wide as the resolution says.
  const struct {
    const char* args;
    uint32_t width;
  } kCases[] = {{"", 1275}, {" --resolution 72", 612}, {" --resolution 200", 1700}};
  for (const auto& c : kCases) {
    std::filesystem::remove(Path("list-1.png"));
    const Outcome o = Run(std::string("export list.rpt --type PNG --out list.png") + c.args);
    EXPECT_EQ(o.status, 0) << c.args << o.err;
    EXPECT_EQ(PngWidth(Path("list-1.png")), c.width) << c.args;
  }
  const Outcome pdf = Run("export list.rpt --resolution 72");
  EXPECT_NE(pdf.status, 0);
  EXPECT_NE(pdf.err.find("--resolution goes with --type PNG"), std::string::npos) << pdf.err;
  const Outcome zero = Run("export list.rpt --type PNG --resolution 0");
  EXPECT_NE(zero.status, 0);
}

TEST_F(Command, PrintOnThePdfPrinterWithCopiesAndARange) {
  WriteListReport(120);
  const Outcome all = Run("print list.rpt --printer 'PDF Printer' --out all.pdf");
  ASSERT_EQ(all.status, 0) << all.err;
  const int pages = PdfPages(Path("all.pdf"));
  ASSERT_GE(pages, 3);
  const Outcome two = Run("print list.rpt --printer 'PDF Printer' --out two.pdf --copies 2");
  EXPECT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(PdfPages(Path("two.pdf")), 2 * pages);
  const Outcome range = Run("print list.rpt --out range.pdf --from 2 --to 3");
  EXPECT_EQ(range.status, 0) << range.err;
  EXPECT_EQ(range.out, "wrote " + Path("range.pdf") + " (2 pages)\n");
  EXPECT_EQ(PdfPages(Path("range.pdf")), 2);
  EXPECT_EQ(PdfPageLines(Path("range.pdf"), 1), PdfPageLines(Path("all.pdf"), 2));
}

TEST_F(Command, TableOverrideTakesAnotherFile) {
  WriteListReport(2);
  WriteTable("other.dbf", {{"ITEM", 'C', 10, 0}}, {{rt::Value("Other")}});
  const Outcome o = Run("export list.rpt --out o.pdf --table Orders=other.dbf");
  EXPECT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> expected = {"Items", "Other"};
  EXPECT_EQ(PdfPageLines(Path("o.pdf"), 1), expected);
}

TEST_F(Command, FilterSortAndVariablesPassThroughTheReport) {
  WriteTable("orders.dbf", {{"ITEM", 'C', 10, 0}},
             {{rt::Value("Item1")}, {rt::Value("Item2")}, {rt::Value("Item3")}});
  SectionSpec s = TableSection("orders.dbf", "Orders");
  s.variables = {VariableRecord("Heading", "Report", 1, "'Items'", "")};
  s.bands = {MakeBand(kPageHeader, 30, {FieldObject("Heading", "", {0, 0, 300, 20})}),
             MakeBand(kDetail, 20, {FieldObject("Orders.ITEM", "", {0, 0, 200, 18})})};
  WriteReport("list.rpt", MakeReport({s}, false));
  const Outcome o = Run(
      "export list.rpt --out o.pdf --filter \"Orders.ITEM <> 'Item2'\" --sort 'Orders.ITEM DESC' "
      "--var Heading=Chosen --section 1");
  EXPECT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> expected = {"Chosen", "Item3", "Item1"};
  EXPECT_EQ(PdfPageLines(Path("o.pdf"), 1), expected);
  const Outcome none = Run("export list.rpt --out x.pdf --filter .T. --section 4");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("the report has no section 4"), std::string::npos) << none.err;
  const Outcome unknown = Run("export list.rpt --out x.pdf --var Nosuch=1");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("the report has no variable Nosuch"), std::string::npos)
      << unknown.err;
  EXPECT_FALSE(std::filesystem::exists(Path("x.pdf")));
}

TEST_F(Command, PrintersListsTheBuiltInPdfPrinter) {
  const Outcome o = Run("printers");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("PDF Printer"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("* "), std::string::npos) << "the default is marked: " << o.out;
}

// Each failure: non-zero status, the engine's own text on stderr, no output file.
TEST_F(Command, FailuresSayWhyAndExitNonZero) {
  WriteListReport(2);
  std::ofstream(Path("damaged.rpt"), std::ios::binary) << "REZ_V02.000_RPT_FILE  96  96garbage";
  WriteReport("notable.rpt", [] {
    SectionSpec s = TableSection("missing.dbf", "Missing");
    s.bands = {MakeBand(kDetail, 20, {FieldObject("Missing.ITEM", "", {0, 0, 200, 18})})};
    return MakeReport({s}, false);
  }());
  struct Case {
    const char* args;
    int status;
    const char* stderrPart;
  };
  const Case cases[] = {
      {"export nosuch.rpt --out x.pdf", 1, "Cannot open the report file"},
      {"export damaged.rpt --out x.pdf", 1, "Report Error"},
      {"export notable.rpt --out x.pdf", 1, "MISSING.DBF"},
      {"export list.rpt --out no/such/folder/x.pdf", 1, "cannot write"},
      {"export list.rpt --type XLS --out x.pdf", 1, "unknown export type \"XLS\" (known: PDF"},
      {"print list.rpt --printer NoSuchPrinter --out x.pdf", 1, "The printer was not found."},
      {"export", 2, "no report file"},
      {"print list.rpt --copies many", 2, "--copies takes a number"},
      {"frobnicate list.rpt", 2, "unknown command"},
      {"export list.rpt --printer X", 2, "unknown option --printer for export"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_NE(o.err.find(c.stderrPart), std::string::npos) << o.err;
    EXPECT_FALSE(std::filesystem::exists(Path("x.pdf")));
  }
}

}  // namespace
}  // namespace kw::e2e
