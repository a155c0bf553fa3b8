// The files a run writes, as another local user or a bad moment would meet them: links, FIFOs
// and folders planted at the output's names, a PNG set over a longer earlier one, a run ended by
// a signal, a disk that fills during a sort, variables that grow at every record, and a print
// file named by the report file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CommandProcess.h"
#include "E2eFixture.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

// The kinds of output, each with the file a run writes first (the one a link is planted at).
struct OutputKind {
  const char* name;
  std::vector<std::string> args;  // after the report
  const char* target;
};

const std::vector<OutputKind>& OutputKinds() {
  static const std::vector<OutputKind> kinds = {
      {"PDF", {"export", "list.rpt", "--out", "out.pdf"}, "out.pdf"},
      {"PNG",
       {"export", "list.rpt", "--type", "PNG", "--resolution", "30", "--out", "out.png"},
       "out-1.png"},
      {"TXT", {"export", "list.rpt", "--type", "TXT", "--out", "out.txt"}, "out.txt"},
      {"print file",
       {"print", "list.rpt", "--printer", "PDF Printer", "--out", "out.prn"},
       "out.prn"},
  };
  return kinds;
}

class OutputFiles : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    tmp_ = dir_ / "tmp";
    fs::create_directories(tmp_);
  }

  CommandRun Run(const std::vector<std::string>& args, CommandOptions options = {}) {
    // The engine's private temporary folder lies below the test's folder.
    options.env.emplace_back("TMPDIR", tmp_.string());
    return RunCommandIn(dir_.string(), KW_COMMAND, args, options);
  }

  // list.rpt over orders.dbf with `n` items (about 45 a page); `sorted` sorts them on ITEM
  // through a temporary table, `variables` are the section's.
  void WriteListReport(int n, bool sorted = false,
                       std::vector<std::vector<std::string>> variables = {},
                       const std::string& printFile = "", int itemWidth = 10) {
    std::vector<std::vector<rt::Value>> rows;
    uint32_t random = 12345;
    for (int i = 1; i <= n; ++i) {
      std::string item = "Item" + std::to_string((i * 7919) % (n + 1));
      // Long keys of letters that neighbours hardly share make a sort index far larger than its
      // table: it cannot store them shortened.
      if (itemWidth > 10) {
        item.clear();
        while (static_cast<int>(item.size()) < itemWidth) {
          random = random * 1103515245u + 12345u;
          item += static_cast<char>('a' + (random >> 16) % 26);
        }
      }
      rows.push_back({rt::Value(item)});
    }
    WriteTable("orders.dbf", {{"ITEM", 'C', static_cast<uint16_t>(itemWidth), 0}}, rows);
    SectionSpec s = TableSection("orders.dbf", "Orders");
    if (sorted) {
      DataSourceSpec source;
      source.root.file = "orders.dbf";
      source.root.alias = "Orders";
      source.sort = {{"Orders.ITEM", false}};
      SetDataSource(s, source);
    }
    s.variables = std::move(variables);
    s.bands = {MakeBand(kDetail, 20, {FieldObject("Orders.ITEM", "", {0, 0, 200, 18})})};
    ReportSpec report = MakeReport({s}, false);
    report.reportFields[2] = printFile;
    WriteReport("list.rpt", report);
  }

  // The files left in a folder, by name (the inputs of the run left out).
  static std::set<std::string> FilesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
      if (!e.is_directory()) names.insert(fs::relative(e.path(), folder).string());
    return names;
  }

  std::set<std::string> Leftovers() const {
    std::set<std::string> left = FilesIn(dir_);
    for (const char* input : {"list.rpt", "orders.dbf", "victim.txt", "settings.ini"})
      left.erase(input);
    return left;
  }

  fs::path tmp_;
};

std::string Read(const fs::path& p) {
  return ReadWhole(p.string());
}

bool IsLink(const fs::path& p) {
  struct stat st {};
  return lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// One test per kind of output, each with every plant.
class PlantedFiles : public OutputFiles, public ::testing::WithParamInterface<size_t> {};

TEST_P(PlantedFiles, LinksFifosAndFoldersAreNeverWrittenThrough) {
  const OutputKind& kind = OutputKinds()[GetParam()];
  WriteListReport(3);
  std::ofstream(Path("victim.txt")) << "precious";
  struct Plant {
    const char* name;
    int status;
    const char* errPart;
  };
  const Plant plants[] = {
      {"link to a file", 0, ""},
      {"link at the old side-file name", 0, ""},
      {"link to a missing file", 1, "is a link to a missing file"},
      {"FIFO", 1, "is not a regular file"},
      {"folder", 1, "is a folder"},
  };
  for (const Plant& plant : plants) {
    SCOPED_TRACE(plant.name);
    const fs::path target = Path(kind.target);
    const fs::path side = Path(std::string(kind.target) + ".part");
    const std::string what = plant.name;
    if (what == "link to a file") fs::create_symlink(Path("victim.txt"), target);
    if (what == "link at the old side-file name") fs::create_symlink(Path("victim.txt"), side);
    if (what == "link to a missing file") fs::create_symlink(Path("created.txt"), target);
    if (what == "FIFO") {
      ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
    }
    if (what == "folder") fs::create_directory(target);
    CommandOptions options;
    options.timeoutSeconds = 10;  // a FIFO that is opened blocks: the run is killed then
    const CommandRun o = Run(kind.args, options);
    EXPECT_EQ(o.status, plant.status) << o.err;
    EXPECT_NE(o.err.find(plant.errPart), std::string::npos) << o.err;
    EXPECT_EQ(Read(Path("victim.txt")), "precious");
    EXPECT_FALSE(fs::exists(Path("created.txt")));
    if (plant.status == 0) {
      EXPECT_FALSE(IsLink(target));
      EXPECT_TRUE(fs::is_regular_file(target));
      EXPECT_GT(fs::file_size(target), 0u);
    }
    std::error_code ec;
    fs::remove_all(target, ec);
    fs::remove(side, ec);
    for (const std::string& left : Leftovers()) ADD_FAILURE() << "left: " << left;
    for (const std::string& left : Leftovers()) fs::remove(Path(left), ec);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryOutput, PlantedFiles, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string name = OutputKinds()[info.param].name;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

TEST_F(OutputFiles, APngSetReplacesTheEarlierSetWhole) {
  WriteListReport(150);  // four pages
  const std::vector<std::string> png = {"export",       "list.rpt", "--type", "PNG",
                                        "--resolution", "24",       "--out",  "set.png"};
  ASSERT_EQ(Run(png).status, 0);
  for (int page = 1; page <= 4; ++page)
    EXPECT_TRUE(fs::exists(Path("set-" + std::to_string(page) + ".png")));
  std::ofstream(Path("set-10.png")) << "an older page";
  std::ofstream(Path("set-notes.png")) << "not a page";
  std::ofstream(Path("set-07.png")) << "not a page number";

  // A run that stops on its third page writes nothing: the earlier four pages stay as they were.
  const std::string before = Read(Path("set-2.png"));
  std::ofstream(Path("settings.ini")) << "[Engine]\nMaxRunMemory=1000000\n";
  WriteListReport(150, false, {VariableRecord("Grow", "Report", 1, "{}", "{Grow, Space(10000)}")});
  std::vector<std::string> failing = png;
  failing.insert(failing.end(), {"--ini", "settings.ini"});
  const CommandRun stopped = Run(failing);
  EXPECT_EQ(stopped.status, 1) << stopped.err;
  EXPECT_EQ(Read(Path("set-2.png")), before);
  EXPECT_TRUE(fs::exists(Path("set-4.png")));

  // One page now: pages 2 to 4 and the older page 10 go; names that are no page of it stay.
  WriteListReport(5);
  ASSERT_EQ(Run(png).status, 0);
  const std::set<std::string> expected = {"set-1.png", "set-notes.png", "set-07.png"};
  EXPECT_EQ(Leftovers(), expected);
}

TEST_F(OutputFiles, ARunEndedBySignalLeavesNoFile) {
  // Long enough to be under way when the signal comes: a sorted table (a temporary table and
  // index in the private folder) and many pages.
  WriteListReport(20000, true);
  struct Case {
    int signal, status;
  };
  for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}, Case{SIGHUP, 129}}) {
    SCOPED_TRACE(c.signal);
    bool sent = false;
    CommandOptions options;
    options.whileRunning = [&](pid_t pid) {
      // Once the output's side file exists, the run is writing pages.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
      while (std::chrono::steady_clock::now() < deadline && !sent) {
        for (const auto& e : fs::directory_iterator(dir_))
          if (e.path().filename().string().rfind("out.pdf.part", 0) == 0) sent = true;
        if (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      kill(pid, c.signal);
    };
    const CommandRun o = Run({"export", "list.rpt", "--out", "out.pdf"}, options);
    EXPECT_TRUE(sent);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_EQ(Leftovers(), std::set<std::string>{});
  }
}

TEST_F(OutputFiles, StartUpSweepsTheTemporaryFilesOfProcessesThatAreGone) {
  WriteListReport(3);
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const fs::path kw2 = tmp_ / "Kw2";
  fs::create_directory(kw2);
  fs::permissions(kw2, fs::perms::owner_all, fs::perm_options::replace);
  const std::string dead = std::to_string(gone), alive = std::to_string(getpid());
  for (const std::string& name : std::vector<std::string>{
           "KW" + dead + "-abcdef.dbf", "KW" + dead + "-abcdef.cdx", "kwprint-" + dead + "-1.pdf",
           "KW" + alive + "-ghijkl.dbf", "cm_xyzabc.tmp"})
    std::ofstream(kw2 / name) << "x";
  const CommandRun o = Run({"export", "list.rpt", "--out", "out.pdf"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::set<std::string> expected = {"KW" + alive + "-ghijkl.dbf", "cm_xyzabc.tmp"};
  EXPECT_EQ(FilesIn(kw2), expected);
}

TEST_F(OutputFiles, ADiskThatFillsDuringASortEndsTheRunWithTheError) {
  // The sorted copy of the table takes about 420 KB, its index about 90 KB more. Two disks for
  // the run's temporary folder: one with no room for the table, one with room for the table but
  // not for its index (whose clean-up, while the error unwinds, meets the full disk again); and
  // a file-size limit that cuts the table.
  WriteListReport(2000, true, {}, "", 200);
  struct Case {
    const char* name;
    long tmpfsBytes, fileSizeLimit;
  };
  const Case cases[] = {
      {"no room for the table", 300 * 1024, 0},
      {"no room for the index", 508 * 1024, 0},
      {"file-size limit", 0, 200 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandOptions options;
    options.fileSizeLimit = c.fileSizeLimit;
    if (c.tmpfsBytes) {
      options.tmpfsAt = tmp_.string();
      options.tmpfsBytes = c.tmpfsBytes;
    }
    const CommandRun o = Run({"export", "list.rpt", "--out", "out.pdf"}, options);
    if (o.status == 125) {
      std::cerr << "no mount namespace here: " << c.name << " not run\n";
      continue;
    }
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.err.find("terminate"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("kwreport: "), std::string::npos) << o.err;
    EXPECT_EQ(Leftovers(), std::set<std::string>{});
  }
}

TEST_F(OutputFiles, VariablesThatGrowPastTheRunsBoundStopTheRun) {
  struct Case {
    const char* ini;
    int status;
  };
  WriteListReport(200, false, {VariableRecord("Grow", "Report", 1, "{}", "{Grow, Space(10000)}")});
  // 200 records keep about 2 MB: within the default bound, past a bound of 1 MB.
  for (const Case c : {Case{"", 0}, Case{"[Engine]\nMaxRunMemory=1000000\n", 1}}) {
    SCOPED_TRACE(c.ini);
    std::ofstream(Path("settings.ini")) << c.ini;
    const CommandRun o = Run({"export", "list.rpt", "--out", "out.pdf", "--ini", "settings.ini"});
    EXPECT_EQ(o.status, c.status) << o.err;
    if (c.status != 0) {
      EXPECT_NE(o.err.find("more memory than a run may keep"), std::string::npos) << o.err;
      EXPECT_FALSE(fs::exists(Path("out.pdf")));
    }
    std::error_code ec;
    fs::remove(Path("out.pdf"), ec);
  }
}

TEST_F(OutputFiles, APrintFileNamedByTheReportIsABareNameInItsFolder) {
  fs::create_directory(Path("elsewhere"));
  WriteListReport(3, false, {}, Path("elsewhere/chosen.pdf"));
  const CommandRun o = Run({"print", "list.rpt", "--printer", "PDF Printer"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_FALSE(fs::exists(Path("elsewhere/chosen.pdf")));
  EXPECT_EQ(PdfPages(Path("chosen.pdf")), 1);
  EXPECT_NE(o.err.find("is used as " + Path("chosen.pdf")), std::string::npos) << o.err;
  EXPECT_EQ(o.out, "wrote " + Path("chosen.pdf") + " (1 page)\n");
  // The command's --out wins over the report's name.
  const CommandRun out =
      Run({"print", "list.rpt", "--printer", "PDF Printer", "--out", "mine.pdf"});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out, "wrote " + Path("mine.pdf") + " (1 page)\n");
  // No print file at all: the default file, named in full.
  WriteListReport(3);
  const CommandRun none = Run({"print", "list.rpt", "--printer", "PDF Printer"});
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_NE(none.out.find("wrote /"), std::string::npos) << none.out;
}

}  // namespace
}  // namespace kw::e2e
