// The preview on a real X server (an Xvfb started by the benchmark), against the export of the
// same report: a report of 960 pages with "Page N of M" over a DBF written once (untimed).
// Timed: an idle preview's processor use (this process and the X server, as a share of one
// core, over a second of idle turns) and the pixels it sends; the first page (the page count
// included) against the export of all pages; Last from page 1 and Previous from the last page
// against exporting that many pages. Skipped without Xvfb.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "ReportObjects.h"
#include "ReportWriter.h"
#include "XvfbServer.h"
#include "core/ReportFile.h"
#include "engine/PtrDevice.h"
#include "platform/gdi/PrinterCatalogue.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/X11Backend.h"
#include "platform/rdd/Db.h"
#include "platform/rdd/WorkAreas.h"
#include "platform/runtime/Environment.h"
#include "report/KwReport.h"
#include "ui/KwLibrary.h"
#include "ui/ScreenStartup.h"
#include "ui/kwPrintPreviewDlg.h"

namespace {

namespace fs = std::filesystem;
using namespace kwwriter;
using Clock = std::chrono::steady_clock;

// Four detail rows of 220 pixels fit a page: 3,840 rows give 960 pages.
constexpr int kRows = 3840;

const fs::path& Folder() {
  static const fs::path folder =
      fs::temp_directory_path() / ("kw_onscreen_bench_" + std::to_string(getpid()));
  return folder;
}

kwtest::XvfbServer& Server() {
  static kwtest::XvfbServer server;
  return server;
}

// Starts Xvfb and the library, writes the table and the report once; answers the report file
// ("" when there is no X server or the library did not start).
const std::string& Report() {
  static const std::string rpt = [] {
    if (!Server().Start("1024x768x24")) return std::string();
    setenv("DISPLAY", Server().Name().c_str(), 1);
    unsetenv("KW_HEADLESS");
    const fs::path& folder = Folder();
    fs::create_directories(folder);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(Folder(), ec);
      Server().Stop();
    });
    fs::create_symlink(KW_LANG_MODULE, folder / "libKW2ENG32.so");
    std::ofstream(folder / "KWWIN.INI") << "[Environment]\nTempPath=" << folder.string() << "\n";
    rt::SetWorkDir(folder.string());
    fs::current_path(folder);
    if (!kw::StartKwLibrary()) return std::string();
    const std::string dbf = (folder / "items.dbf").string();
    rdd::DbCreate(dbf, {{"NAME", 'C', 12, 0}, {"QTY", 'N', 6, 0}}, "DBFNTX");
    rdd::DbUseArea(true, "DBFNTX", dbf, "GEN", false, false);
    for (int i = 1; i <= kRows; ++i) {
      rdd::DbAppend();
      rdd::FieldPut(1, rt::Value("Item" + std::to_string(i)));
      rdd::FieldPut(2, rt::Value(int32_t{i % 97}));
    }
    rdd::DbCloseArea();
    SectionSpec s = TableSection("items.dbf", "Items");
    s.bands = {
        MakeBand(kPageHeader, 30,
                 {TextObject("Listing", {0, 5, 300, 20}),
                  FieldObject("'Page ' + LTrim(Str(PgNo())) + ' of ' + LTrim(Str(PgCount()))", "",
                              {500, 5, 200, 20})}),
        MakeBand(kDetail, 220,
                 {FieldObject("Items.NAME", "", {20, 0, 150, 18}),
                  FieldObject("Items.QTY", "99999", {200, 0, 80, 18}, {}, Aligned(kAlignRight)),
                  LineObject({20, 100, 500, 1})}),
        MakeBand(kPageFooter, 25, {LineObject({0, 2, 700, 1})}),
    };
    const std::string file = (folder / "listing.rpt").string();
    std::ofstream(file, std::ios::binary)
        << ReportWriter::Build(MakeReport({s}, true), kw::odbc_key2());
    return file;
  }();
  return rpt;
}

double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The X server's processor time from /proc (user and system ticks).
double ServerCpuSeconds() {
  std::ifstream stat("/proc/" + std::to_string(Server().Pid()) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Opens the report on a desktop shown on the X server, runs `body` with it, closes it.
void WithReport(const std::function<void(kw::KwReport&, kw::PtrDevice&)>& body) {
  gui::ScopedDesktop desktop{gui::ModalPolicy::AnswerCancel};
  if (!kw::OpenScreen()) return;
  auto report = kw::KwReport::Create(nullptr, rt::Value(Report()),
                                     rt::Value(Folder().string() + "/"), rt::Value());
  auto* device = dynamic_cast<kw::PtrDevice*>(report->PrinterDevice());
  if (device) {
    device->SetPrinterByName(gdi::PrinterCatalogue::kPdfPrinterName);
    body(*report, *device);
  }
  report->Close();
  rdd::WorkAreas::Global().CloseAll();
  desktop->SetBackend(nullptr);
}

// Opens the preview; `idle` is called on each idle turn of the dialog until it answers true,
// then the dialog is closed. `opened` is the time PrintPreview was called.
void Preview(kw::KwReport& report,
             const std::function<bool(kw::kwPrintPreviewDlg&, kw::PtrDevice&)>& idle,
             kw::PtrDevice& device, Clock::time_point* opened = nullptr) {
  gui::Desktop::Current().AddResponder(kw::kPreviewDialogName, [&](gui::ModalDriver& d) {
    auto& w = dynamic_cast<kw::kwPrintPreviewDlg&>(d.Modal());
    if (!w.Stable() || !idle(w, device)) return false;
    w.CloseBtn();
    return true;
  });
  if (opened) *opened = Clock::now();
  report.PrintPreview(rt::Value("bench"), {}, rt::Value("Preview"), {}, {}, {}, {}, {});
}

void BM_OnScreenIdle(benchmark::State& state) {
  if (Report().empty()) return state.SkipWithError("no Xvfb, or the library did not start");
  for (auto _ : state) {
    WithReport([&](kw::KwReport& report, kw::PtrDevice& device) {
      Clock::time_point from{};
      double cpu = 0, server = 0;
      std::uint64_t presents = 0;
      Preview(
          report,
          [&](kw::kwPrintPreviewDlg&, kw::PtrDevice&) {
            const Clock::time_point now = Clock::now();
            if (from == Clock::time_point{}) {
              from = now;
              cpu = ProcessCpuSeconds();
              server = ServerCpuSeconds();
              presents = gui::X11PresentCount(*gui::Desktop::Current().GetBackend());
              return false;
            }
            const double wall = std::chrono::duration<double>(now - from).count();
            if (wall < 2.0) return false;
            state.SetIterationTime(wall);
            state.counters["cpu_pct"] = 100 * (ProcessCpuSeconds() - cpu) / wall;
            state.counters["server_cpu_pct"] = 100 * (ServerCpuSeconds() - server) / wall;
            state.counters["presents"] = static_cast<double>(
                gui::X11PresentCount(*gui::Desktop::Current().GetBackend()) - presents);
            return true;
          },
          device);
    });
  }
}
BENCHMARK(BM_OnScreenIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The export of all 960 pages: what the first page of the preview (which counts them) is
// measured against.
void BM_ExportAllPages(benchmark::State& state) {
  if (Report().empty()) return state.SkipWithError("no Xvfb, or the library did not start");
  for (auto _ : state) {
    WithReport([&](kw::KwReport& report, kw::PtrDevice&) {
      const std::string pdf = (Folder() / "all.pdf").string();
      const Clock::time_point start = Clock::now();
      report.PrintExport(rt::Value(), rt::Value(), rt::Value("PDF"), rt::Value(pdf));
      state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    });
  }
}
BENCHMARK(BM_ExportAllPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OnScreenFirstPage(benchmark::State& state) {
  if (Report().empty()) return state.SkipWithError("no Xvfb, or the library did not start");
  for (auto _ : state) {
    WithReport([&](kw::KwReport& report, kw::PtrDevice& device) {
      Clock::time_point start, shown;
      Preview(
          report,
          [&](kw::kwPrintPreviewDlg&, kw::PtrDevice& d) {
            shown = Clock::now();
            state.counters["pages"] = d.TotalPageCount();
            state.counters["one_of_n"] = d.Support1ofN();
            return true;
          },
          device, &start);
      state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
    });
  }
}
BENCHMARK(BM_OnScreenFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Last from page 1 (the report runs on to page 960) and then Previous (it runs again from page
// 1 to page 959): each against the export of all pages.
void BM_OnScreenLastThenPrevious(benchmark::State& state) {
  if (Report().empty()) return state.SkipWithError("no Xvfb, or the library did not start");
  const bool previous = state.range(0) == 1;
  for (auto _ : state) {
    WithReport([&](kw::KwReport& report, kw::PtrDevice& device) {
      Preview(
          report,
          [&](kw::kwPrintPreviewDlg& w, kw::PtrDevice& d) {
            Clock::time_point start = Clock::now();
            w.LastPageBtn();
            if (previous) {
              start = Clock::now();
              w.PrevPageBtn();
            }
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
            state.counters["page_reached"] = d.CurrentPageNumber();
            return true;
          },
          device);
    });
  }
}
BENCHMARK(BM_OnScreenLastThenPrevious)
    ->ArgName("previous")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
