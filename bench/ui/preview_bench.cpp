// The preview as a user meets it: a report of 1,000 pages without "Page N of M" over a DBF
// written once per process (untimed), opened in the preview dialog on a headless desktop. Timed:
// from PrintPreview to the first page painted in the window; a page command forward (the report
// runs on from the page on show) and back (the report runs again from page 1 up to the page
// before), at several places in the report.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ReportObjects.h"
#include "ReportWriter.h"
#include "core/ReportFile.h"
#include "engine/PtrDevice.h"
#include "platform/gdi/PrinterCatalogue.h"
#include "platform/gui/Desktop.h"
#include "platform/rdd/Db.h"
#include "platform/rdd/WorkAreas.h"
#include "platform/runtime/Environment.h"
#include "report/KwReport.h"
#include "ui/KwLibrary.h"
#include "ui/kwPrintPreviewDlg.h"

namespace {

namespace fs = std::filesystem;
using namespace kwwriter;
using Clock = std::chrono::steady_clock;

// Four detail rows of 220 pixels fit a page: 4,000 rows give 1,000 pages.
constexpr int kRows = 4000;

const fs::path& Folder() {
  static const fs::path folder =
      fs::temp_directory_path() / ("kw_preview_bench_" + std::to_string(getpid()));
  return folder;
}

// Starts the library and writes the table and the report once; answers the report file.
const std::string& Report() {
  static const std::string rpt = [] {
    const fs::path& folder = Folder();
    fs::create_directories(folder);
    fs::create_symlink(KW_LANG_MODULE, folder / "libKW2ENG32.so");
    std::ofstream(folder / "KWWIN.INI") << "[Environment]\nTempPath=" << folder.string() << "\n";
    rt::SetWorkDir(folder.string());
    fs::current_path(folder);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(Folder(), ec);
    });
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
                  FieldObject("'Page ' + LTrim(Str(PgNo()))", "", {500, 5, 200, 20})}),
        MakeBand(kDetail, 220,
                 {FieldObject("Items.NAME", "", {20, 0, 150, 18}),
                  FieldObject("Items.QTY", "99999", {200, 0, 80, 18}, {}, Aligned(kAlignRight)),
                  LineObject({20, 100, 500, 1})}),
        MakeBand(kPageFooter, 25, {LineObject({0, 2, 700, 1})}),
    };
    const std::string file = (folder / "listing.rpt").string();
    std::ofstream(file, std::ios::binary)
        << ReportWriter::Build(MakeReport({s}, false), kw::odbc_key2());
    return file;
  }();
  return rpt;
}

// Opens the preview and calls `idle` with the dialog on its first idle turn (page 1 painted);
// the dialog is closed afterwards.
void WithPreview(const std::function<void(kw::kwPrintPreviewDlg&, kw::PtrDevice&)>& idle,
                 Clock::time_point* opened = nullptr) {
  gui::ScopedDesktop desktop{gui::ModalPolicy::AnswerCancel};
  auto report = kw::KwReport::Create(nullptr, rt::Value(Report()),
                                     rt::Value(Folder().string() + "/"), rt::Value());
  auto* device = dynamic_cast<kw::PtrDevice*>(report->PrinterDevice());
  if (!device) return;
  device->SetPrinterByName(gdi::PrinterCatalogue::kPdfPrinterName);
  desktop->AddResponder(kw::kPreviewDialogName, [&](gui::ModalDriver& d) {
    auto& w = dynamic_cast<kw::kwPrintPreviewDlg&>(d.Modal());
    idle(w, *device);
    w.CloseBtn();
    return true;
  });
  if (opened) *opened = Clock::now();
  report->PrintPreview(rt::Value("bench"), {}, rt::Value("Preview"), {}, {}, {}, {}, {});
  report->Close();
  rdd::WorkAreas::Global().CloseAll();
}

void BM_PreviewFirstPage(benchmark::State& state) {
  if (Report().empty()) return state.SkipWithError("the library did not start");
  for (auto _ : state) {
    Clock::time_point start, shown;
    WithPreview([&](kw::kwPrintPreviewDlg&, kw::PtrDevice&) { shown = Clock::now(); }, &start);
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
  }
}
BENCHMARK(BM_PreviewFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Goes to page `page` (untimed), then times one page command per iteration: forward from
// page, page + 1, ...; back from page, page - 1, ...
void PageCommand(benchmark::State& state, bool forward) {
  if (Report().empty()) return state.SkipWithError("the library did not start");
  const int page = static_cast<int>(state.range(0));
  WithPreview([&](kw::kwPrintPreviewDlg& w, kw::PtrDevice& device) {
    device.SetNextPageNumber(page);
    device.CollectPreviewPage();
    for (auto _ : state) {
      if (forward)
        w.NextPageBtn();
      else
        w.PrevPageBtn();
    }
    state.counters["page_reached"] = device.CurrentPageNumber();
  });
}
void BM_PreviewNextPage(benchmark::State& state) {
  PageCommand(state, true);
}
void BM_PreviewPreviousPage(benchmark::State& state) {
  PageCommand(state, false);
}
BENCHMARK(BM_PreviewNextPage)
    ->Arg(2)
    ->Arg(500)
    ->Arg(980)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewPreviousPage)
    ->Arg(20)
    ->Arg(500)
    ->Arg(1000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
