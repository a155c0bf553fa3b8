// The whole report pipeline in the library, as a host runs it: a grouped list over a generated
// DBF (page header with title, date and "Page N of M"; a group on the customer with a header and
// a footer with count and sum; six detail fields with pictures; a report total), exported to PDF
// and printed to the built-in PDF printer, with and without the page count. The table and the
// report file are written once per process, untimed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "GroupedOrders.h"
#include "engine/PtrDevice.h"
#include "platform/gdi/PrinterCatalogue.h"
#include "platform/gui/Desktop.h"
#include "platform/rdd/WorkAreas.h"
#include "platform/runtime/Environment.h"
#include "report/KwReport.h"
#include "ui/KwLibrary.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
  static const fs::path folder =
      fs::temp_directory_path() / ("kw_report_bench_" + std::to_string(getpid()));
  return folder;
}

bool StartOnce() {
  static const bool started = [] {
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
    return kw::StartKwLibrary();
  }();
  return started;
}

enum class Run { Export, Print };

void RunReport(benchmark::State& state, Run run, bool pageCount, bool shuffled = false,
               bool sorted = false) {
  if (!StartOnce()) {
    state.SkipWithError("the library did not start");
    return;
  }
  gui::ScopedDesktop desktop{gui::ModalPolicy::AnswerCancel};
  const int records = static_cast<int>(state.range(0));
  if (!kwbench::WriteOrders(Folder(), records, shuffled)) {
    state.SkipWithError("the table was not written");
    return;
  }
  const std::string rpt = kwbench::WriteGroupedReport(Folder(), pageCount, sorted);
  const std::string pdf = (Folder() / "out.pdf").string();
  for (auto _ : state) {
    auto report = kw::KwReport::Create(nullptr, rt::Value(rpt), rt::Value(Folder().string() + "/"),
                                       rt::Value());
    if (auto* device = dynamic_cast<kw::PtrDevice*>(report->PrinterDevice()))
      device->SetPrinterByName(gdi::PrinterCatalogue::kPdfPrinterName);
    if (run == Run::Export)
      report->PrintExport(rt::Value(), rt::Value(), rt::Value("PDF"), rt::Value(pdf));
    else
      report->Print(rt::Value("bench"), rt::Value(pdf));
    if (auto* device = dynamic_cast<kw::PtrDevice*>(report->PrinterDevice()))
      state.counters["pages"] = device->CurrentPageNumber();
    report->Close();
    rdd::WorkAreas::Global().CloseAll();
  }
  std::error_code ec;
  state.counters["pdf_bytes"] = static_cast<double>(fs::file_size(pdf, ec));
  state.SetItemsProcessed(state.iterations() * records);
}

void BM_ExportPdf(benchmark::State& state) {
  RunReport(state, Run::Export, true);
}
void BM_ExportPdfNoPageCount(benchmark::State& state) {
  RunReport(state, Run::Export, false);
}
void BM_PrintPdf(benchmark::State& state) {
  RunReport(state, Run::Print, true);
}
void BM_PrintPdfNoPageCount(benchmark::State& state) {
  RunReport(state, Run::Print, false);
}
// A report sorted on the customer over a table in customer order, and over the same records
// shuffled: the ratio of the two is what reading in sort order costs.
void BM_SortedPhysicalOrder(benchmark::State& state) {
  RunReport(state, Run::Print, false, false, true);
}
void BM_SortedShuffled(benchmark::State& state) {
  RunReport(state, Run::Print, false, true, true);
}

#define KW_REPORT_BENCH(fn)           \
  BENCHMARK(fn)                       \
      ->Arg(100000)                   \
      ->Arg(10000)                    \
      ->Unit(benchmark::kMillisecond) \
      ->Iterations(1)                 \
      ->Repetitions(3)

KW_REPORT_BENCH(BM_ExportPdf);
KW_REPORT_BENCH(BM_ExportPdfNoPageCount);
KW_REPORT_BENCH(BM_PrintPdf);
KW_REPORT_BENCH(BM_PrintPdfNoPageCount);
KW_REPORT_BENCH(BM_SortedPhysicalOrder);
KW_REPORT_BENCH(BM_SortedShuffled);

}  // namespace
