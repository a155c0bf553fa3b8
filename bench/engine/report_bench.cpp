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

#include "ReportObjects.h"
#include "ReportWriter.h"
#include "core/KwReport.h"
#include "core/ReportFile.h"
#include "engine/PtrDevice.h"
#include "platform/gdi/PrinterCatalogue.h"
#include "platform/gui/Desktop.h"
#include "platform/rdd/Db.h"
#include "platform/rdd/WorkAreas.h"
#include "platform/runtime/Environment.h"
#include "ui/KwLibrary.h"

namespace {

namespace fs = std::filesystem;
using namespace kwwriter;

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

// orders.dbf: `records` items, customers of 1 to 80 items each, in customer order.
void WriteOrders(int records, bool shuffled) {
  const std::string file = (Folder() / "orders.dbf").string();
  rdd::DbCreate(file,
                {{"CUST", 'C', 12, 0},
                 {"ITEM", 'C', 10, 0},
                 {"DAY", 'D', 8, 0},
                 {"QTY", 'N', 5, 0},
                 {"PRICE", 'N', 9, 2},
                 {"OK", 'L', 1, 0}},
                "DBFNTX");
  rdd::DbUseArea(true, "DBFNTX", file, "GEN", false, false);
  uint32_t seed = 7;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  std::vector<int> order(records);
  for (int i = 0; i < records; ++i) order[i] = i;
  if (shuffled)
    for (int i = records - 1; i > 0; --i) std::swap(order[i], order[next() % (i + 1)]);
  for (int i : order) {
    rdd::DbAppend();
    const int cust = i / 52;
    rdd::FieldPut(1, rt::Value("C" + std::to_string(100000 + cust)));
    rdd::FieldPut(2, rt::Value("I" + std::to_string(i)));
    rdd::FieldPut(3, rt::Value(rt::Date::FromYmd(2024, i % 12 + 1, i % 28 + 1)));
    rdd::FieldPut(4, rt::Value(int32_t{i % 17 + 1}));
    rdd::FieldPut(5, rt::Value(1.25 * (i % 400)));
    rdd::FieldPut(6, rt::Value(i % 3 == 0));
  }
  rdd::DbCloseArea();
}

std::string WriteReport(bool pageCount, bool sorted) {
  SectionSpec s;
  s.fields = SectionFields();
  DataSourceSpec source;
  source.root.file = "orders.dbf";
  source.root.alias = "Orders";
  if (sorted) {
    source.optimizeSort = true;
    source.sort = {{"Orders.CUST", false}, {"Orders.ITEM", false}};
  }
  SetDataSource(s, source);
  s.groups = {{"Cust", "Orders.CUST"}};
  s.variables = {VariableRecord("CustQty", "Cust", 1, "0", "CustQty + Orders.QTY"),
                 VariableRecord("CustCount", "Cust", 2, "0", "CustCount + 1"),
                 VariableRecord("TotalQty", "Report", 3, "0", "TotalQty + Orders.QTY")};
  const std::string pageText = pageCount
                                   ? "'Page ' + LTrim(Str(PgNo())) + ' of ' + LTrim(Str(PgCount()))"
                                   : "'Page ' + LTrim(Str(PgNo()))";
  s.bands = {
      MakeBand(kPageHeader, 30,
               {TextObject("Order list", {0, 5, 300, 20}),
                FieldObject("DToC(Date())", "", {320, 5, 120, 20}),
                FieldObject(pageText, "", {500, 5, 200, 20})}),
      MakeBand(GroupHeader(1), 25,
               {FieldObject("'Customer ' + Trim(Orders.CUST)", "", {0, 2, 300, 20}, BoldFont())}),
      MakeBand(
          kDetail, 18,
          {FieldObject("Orders.ITEM", "", {20, 0, 100, 18}),
           FieldObject("Orders.DAY", "", {130, 0, 90, 18}),
           FieldObject("Orders.QTY", "9999", {230, 0, 60, 18}, {}, Aligned(kAlignRight)),
           FieldObject("Orders.PRICE", "999,999.99", {300, 0, 100, 18}, {}, Aligned(kAlignRight)),
           FieldObject("Orders.QTY * Orders.PRICE", "9,999,999.99", {410, 0, 120, 18}, {},
                       Aligned(kAlignRight)),
           FieldObject("If(Orders.OK, 'yes', 'no')", "", {540, 0, 60, 18})}),
      MakeBand(GroupFooter(1), 25,
               {FieldObject("'Items ' + LTrim(Str(CustCount)) + ' sum ' + LTrim(Str(CustQty))", "",
                            {20, 2, 300, 20})}),
      MakeBand(kPageFooter, 25, {LineObject({0, 2, 700, 1})}),
      MakeBand(kSummary, 25,
               {FieldObject("'Total ' + LTrim(Str(TotalQty))", "", {20, 2, 300, 20})}),
  };
  const std::string file =
      (Folder() / (std::string(pageCount ? "ofm" : "plain") + (sorted ? "_sorted" : "") + ".rpt"))
          .string();
  std::ofstream(file, std::ios::binary)
      << ReportWriter::Build(MakeReport({s}, pageCount), kw::odbc_key2());
  return file;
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
  WriteOrders(records, shuffled);
  const std::string rpt = WriteReport(pageCount, sorted);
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
