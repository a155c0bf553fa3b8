// A cross-tab over 100,000 sales records into a matrix of 50 regions by 12 months: the fill of
// the cross-tab's temporary table, and the whole print run (fill and pages) into a PDF.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "CrossTabRecords.h"
#include "core/ReportFile.h"
#include "data/kwDataSourceCT.h"
#include "engine/PtrDevice.h"
#include "engine/kwCrossTabSection.h"
#include "platform/gdi/PrinterCatalogue.h"
#include "platform/gui/Desktop.h"
#include "platform/rdd/Db.h"
#include "platform/runtime/Environment.h"
#include "report/KwReport.h"
#include "ui/KwLibrary.h"

namespace {

namespace fs = std::filesystem;
using namespace kwwriter;

// The matrix has 50 × 12 = 600 cells, but the generated rows reach only half of them; see
// WriteSales.
constexpr int kRecords = 100000;
constexpr int kRegions = 50;
constexpr int kMonths = 12;

// The started library in a folder of its own with the sales table and the report file.
class Setting {
 public:
  // The language module link and the INI file are in place, and the folder is current, before the
  // library starts. The table and the report are written after that.
  Setting() : folder_(fs::temp_directory_path() / ("kw_ctbench_" + std::to_string(getpid()))) {
    fs::create_directories(folder_);
    // The library finds its language module in the host program's folder.
    fs::create_symlink(KW_LANG_MODULE, folder_ / "libKW2ENG32.so");
    std::ofstream(folder_ / "KWWIN.INI") << "[Environment]\nTempPath=" << folder_.string() << "\n";
    rt::SetWorkDir(folder_.string());
    fs::current_path(folder_);
    kw::StartKwLibrary();
    WriteSales();
    WriteReport();
  }
  // Tables are closed before their folder is deleted. The error_code form of remove_all reports
  // failure without throwing, which matters in a destructor.
  ~Setting() {
    rdd::DbCloseAll();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // Opens a fresh report, selects the PDF printer when the device is a PtrDevice, and connects the
  // data. The caller closes the report.
  std::shared_ptr<kw::KwReport> Open() const {
    auto report = kw::KwReport::Create(nullptr, rt::Value(Path("sales.rpt")),
                                       rt::Value(folder_.string() + "/"));
    if (auto* device = dynamic_cast<kw::PtrDevice*>(report->PrinterDevice()))
      device->SetPrinterByName(gdi::PrinterCatalogue::kPdfPrinterName);
    report->Connect2Source();
    return report;
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

 private:
  void WriteSales() const {
    const std::string file = Path("sales.dbf");
    rdd::DbCreate(file, {{"REGION", 'C', 20, 0}, {"MONTH", 'N', 2, 0}, {"AMOUNT", 'N', 10, 2}},
                  "DBFNTX");
    // The sales table opens in a new work area; the area selected before is restored at the end.
    const int previous = rdd::Select();
    rdd::DbUseArea(true, "DBFNTX", file, "BENCHSALES", false, false);
    for (int i = 0; i < kRecords; ++i) {
      rdd::DbAppend();
      // 7 shares no factor with 50, nor 5 with 12, so all regions and months occur. Both values
      // have the parity of i, so the pairs repeat after 300 rows and 300 cells stay empty. For i =
      // 1 the row is Region 7, month 6.
      rdd::FieldPut(1, rt::Value("Region " + std::to_string((i * 7) % kRegions)));
      rdd::FieldPut(2, rt::Value(int32_t{(i * 5) % kMonths + 1}));
      // Amounts run from 0 to 249.75 in quarters, which two decimals hold exactly.
      rdd::FieldPut(3, rt::Value(static_cast<double>(i % 1000) / 4));
    }
    rdd::DbCloseArea();
    rdd::DbSelectArea(previous);
  }

  void WriteReport() const {
    SectionSpec s;
    s.fields = SectionFields(0.25, 0.5, 0.25, 0.5);
    s.fields[7] = "Y";  // landscape, so the twelve months and the total fit
    const FieldOptions right = Aligned(kAlignRight);
    // The row label takes 120 units, and the month and total columns 60 each: 120 + 12 × 60 + 60 =
    // 900 across. The column, sum and total objects share the same left edge and width so that
    // they line up.
    s.bands = {
        MakeBand(kPageHeader, 20,
                 {CrossTabFieldObject(kColumnField, "Col.Col", "", {120, 0, 60, 18}, {}, right)}),
        MakeBand(kDetail, 18,
                 {CrossTabFieldObject(kRowField, "Row.Row", "", {0, 0, 120, 18}),
                  CrossTabFieldObject(kSumField, "Sum.Sum", "", {120, 0, 60, 18}, {}, right)}),
        MakeBand(kSummary, 20,
                 {CrossTabFieldObject(kTotalField, "Sum.Total", "", {120, 0, 60, 18}, {}, right)}),
    };
    const CrossTabSpec spec = MakeCrossTab("sales.dbf", "Sales", "Sales.Region", "Sales.Month",
                                           "99", "Sales.Amount", "9999999.99", 5);
    SetCrossTab(s, spec);
    std::ofstream(Path("sales.rpt"), std::ios::binary)
        << ReportWriter::Build(MakeReport({s}), kw::odbc_key2());
  }

  fs::path folder_;
};

// The folder, table and report are made on first use, shared by both benchmarks, and removed when
// the static is destroyed at exit.
Setting& Shared() {
  static Setting setting;
  return setting;
}

// Times only PrepareData, called repeatedly on one open report. Opening and connecting happen
// before the loop.
void BM_CrossTabFill(benchmark::State& state) {
  gui::ScopedDesktop desktop(gui::ModalPolicy::AnswerCancel);
  auto report = Shared().Open();
  auto* section = dynamic_cast<kw::kwCrossTabSection*>(report->Sections().front().get());
  // Stays null when the first section is not a cross-tab section, and the benchmark is then
  // skipped.
  kw::kwDataSourceCT* source = section ? section->CrossTabSource() : nullptr;
  if (!source) {
    state.SkipWithError("the cross-tab report did not open");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(source->PrepareData(false));
  // Items are sales records, so the rate reads as records per second.
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.counters["columns"] = source->NCOLLENGTH;
  report->Close();
}
BENCHMARK(BM_CrossTabFill)->Unit(benchmark::kMillisecond);

// One report object prints every iteration to the same PDF path, so connecting is not timed but
// the fill and the pages are.
void BM_CrossTabPrint(benchmark::State& state) {
  gui::ScopedDesktop desktop(gui::ModalPolicy::AnswerCancel);
  auto report = Shared().Open();
  const std::string pdf = Shared().Path("sales.pdf");
  for (auto _ : state) report->Print(rt::Value("bench"), rt::Value(pdf));
  state.SetItemsProcessed(state.iterations() * kRecords);
  if (const auto* device = dynamic_cast<kw::PtrDevice*>(report->PrinterDevice())) {
    // LastRun describes the final iteration, so the page count is for one run and not a sum.
    state.counters["pages"] = device->LastRun().pages;
    if (!device->LastRun().completed)
      state.SkipWithError(("the print run did not complete: " + device->LastRun().error).c_str());
  }
  report->Close();
}
BENCHMARK(BM_CrossTabPrint)->Unit(benchmark::kMillisecond);

}  // namespace
