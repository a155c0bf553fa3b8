// The kwreport command line as a user meets it: help and version, the two spellings of an
// option and its place, the names of unknown options and bounds, the dialogs said on stderr, and
// the exit status of a run that met only a warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CommandProcess.h"
#include "E2eFixture.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

class CommandLine : public E2eTest {
 protected:
  CommandRun Run(const std::vector<std::string>& args) {
    return RunCommandIn(dir_.string(), KW_COMMAND, args);
  }

  // list.rpt over orders.dbf with `n` items, one detail line each.
  void WriteListReport(int n) {
    std::vector<std::vector<rt::Value>> rows;
    for (int i = 1; i <= n; ++i) rows.push_back({rt::Value("Item" + std::to_string(i))});
    WriteTable("orders.dbf", {{"ITEM", 'C', 10, 0}}, rows);
    SectionSpec s = TableSection("orders.dbf", "Orders");
    s.bands = {MakeBand(kDetail, 20, {FieldObject("Orders.ITEM", "", {0, 0, 200, 18})})};
    WriteReport("list.rpt", MakeReport({s}, false));
  }
};

TEST_F(CommandLine, OptionsAndTheirStatus) {
  WriteListReport(3);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* outPart;  // in stdout ("" : stdout empty)
    const char* errPart;  // in stderr ("" : stderr empty)
    const char* written;  // a file the run leaves, or ""
  };
  const Case cases[] = {
      {{"--help"}, 0, "usage: kwreport export REPORT", "", ""},
      {{"-h"}, 0, "usage: kwreport export REPORT", "", ""},
      {{"export", "list.rpt", "--help"}, 0, "kwreport printers", "", ""},
      {{"--version"}, 0, "kwreport 1.", "", ""},
      // --opt=value, and options before the command and the report.
      {{"--out=eq.pdf", "export", "list.rpt"}, 0, "wrote ", "", "eq.pdf"},
      {{"export", "--quiet", "--out", "before.pdf", "list.rpt"}, 0, "", "", "before.pdf"},
      {{"export", "list.rpt", "--bogus"}, 2, "", "kwreport: unknown option --bogus\n", ""},
      {{"--bogus=1", "export", "list.rpt"}, 2, "", "unknown option --bogus\n", ""},
      {{"export", "list.rpt", "--out"}, 2, "", "option --out needs a value", ""},
      {{"export", "list.rpt", "--quiet=yes"}, 2, "", "option --quiet takes no value", ""},
      {{"export", "list.rpt", "other.rpt"}, 2, "", "unexpected argument \"other.rpt\"", ""},
      {{"print", "list.rpt", "--type", "PDF"}, 2, "", "unknown option --type for print", ""},
      // Bounds are named.
      {{"print", "list.rpt", "--copies", "1000"},
       2,
       "",
       "--copies takes a number from 1 to 999",
       ""},
      {{"print", "list.rpt", "--from=0"}, 2, "", "--from takes a page number from 1 to 31999", ""},
      {{"print", "list.rpt", "--to", "40000"},
       2,
       "",
       "--to takes a page number from 1 to 31999",
       ""},
      {{"export", "list.rpt", "--type", "PNG", "--resolution", "10"},
       2,
       "",
       "--resolution takes pixels per inch from 24 to 1200",
       ""},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const CommandRun o = Run(c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    if (*c.outPart)
      EXPECT_NE(o.out.find(c.outPart), std::string::npos) << o.out;
    else
      EXPECT_EQ(o.out, "");
    if (*c.errPart)
      EXPECT_NE(o.err.find(c.errPart), std::string::npos) << o.err;
    else
      EXPECT_EQ(o.err, "");
    if (*c.written) {
      EXPECT_EQ(PdfPages(Path(c.written)), 1);
      fs::remove(Path(c.written));
    }
  }
}

TEST_F(CommandLine, DialogsAreSaidOnOneLineInTheCommandsName) {
  WriteReport("notable.rpt", [] {
    SectionSpec s = TableSection("missing.dbf", "Missing");
    s.bands = {MakeBand(kDetail, 20, {FieldObject("Missing.ITEM", "", {0, 0, 200, 18})})};
    return MakeReport({s}, false);
  }());
  const CommandRun o = Run({"export", "notable.rpt", "--out", "x.pdf"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err.find("gui:"), std::string::npos) << o.err;
  // Every line is the command's, and the dialog's caption and text share one.
  size_t lines = 0, at = 0;
  while (at < o.err.size()) {
    const size_t end = o.err.find('\n', at);
    const std::string line = o.err.substr(at, end - at);
    EXPECT_EQ(line.rfind("kwreport: ", 0), 0u) << line;
    at = end == std::string::npos ? o.err.size() : end + 1;
    ++lines;
  }
  EXPECT_GE(lines, 1u);
  EXPECT_NE(o.err.find("MISSING.DBF"), std::string::npos) << o.err;
  EXPECT_FALSE(fs::exists(Path("x.pdf")));
}

TEST_F(CommandLine, ALanguageModuleThatIsNotFoundIsSaid) {
  WriteListReport(1);
  std::ofstream(Path("lang.ini")) << "[Environment]\nLanguageDLL32=KWNONE.DLL\n";
  const CommandRun o = Run({"export", "list.rpt", "--out", "x.pdf", "--ini", "lang.ini"});
  EXPECT_NE(o.err.find("no language module libKWNONE.so found"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("captions and messages are empty"), std::string::npos) << o.err;
  // With the module there, nothing is said.
  const CommandRun found = Run({"export", "list.rpt", "--out", "x.pdf"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.err, "");
}

TEST_F(CommandLine, ADamagedTableWhoseRecordsAllPrintedIsASuccess) {
  WriteListReport(3);
  // The last record cut short: the header claims three, the file holds two whole ones.
  const fs::path table = Path("orders.dbf");
  fs::resize_file(table, fs::file_size(table) - 6);
  const CommandRun o = Run({"export", "list.rpt", "--out", "cut.pdf"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("damaged file"), std::string::npos) << o.err;
  const std::vector<std::string> expected = {"Item1", "Item2"};
  EXPECT_EQ(PdfPageLines(Path("cut.pdf"), 1), expected);
}

}  // namespace
}  // namespace kw::e2e
