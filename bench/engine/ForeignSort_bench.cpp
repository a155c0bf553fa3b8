// The foreign sort of 100,000 parent-child rows: 10,000 customers with ten orders each, sorted
// on a child field (descending) and a parent field, so the records go through the foreign sort
// table. Measures the build of that table and its index (the data source's PrepareData).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ReportObjects.h"
#include "core/ReportFile.h"
#include "data/kwDataSource.h"
#include "engine/kwSection.h"
#include "platform/gui/Desktop.h"
#include "platform/rdd/Db.h"
#include "platform/runtime/Environment.h"
#include "report/KwReport.h"
#include "ui/KwLibrary.h"

namespace {

namespace fs = std::filesystem;
using namespace kwwriter;

// 10,000 customers with 10 orders each give the 100,000 child rows.
constexpr int kParents = 10000;
constexpr int kChildrenEach = 10;

// Creates a table and calls fill(i) with the newly appended record current. The alias is the same
// for each table, which works because the area is closed before the next one opens. The previously
// selected area is restored.
void WriteTable(const std::string& file, const std::vector<rdd::FieldDef>& fields, int rows,
                const std::function<void(int)>& fill) {
  rdd::DbCreate(file, fields, "DBFNTX");
  const int previous = rdd::Select();
  rdd::DbUseArea(true, "DBFNTX", file, "BENCHTABLE", false, false);
  for (int i = 0; i < rows; ++i) {
    rdd::DbAppend();
    fill(i);
  }
  rdd::DbCloseArea();
  rdd::DbSelectArea(previous);
}

class Setting {
 public:
  // The folder, the INI file and the current directory are set before the library starts; the
  // tables and the report follow.
  Setting() : folder_(fs::temp_directory_path() / ("kw_fsbench_" + std::to_string(getpid()))) {
    fs::create_directories(folder_);
    std::ofstream(folder_ / "KWWIN.INI") << "[Environment]\nTempPath=" << folder_.string() << "\n";
    rt::SetWorkDir(folder_.string());
    fs::current_path(folder_);
    kw::StartKwLibrary();
    WriteTable(Path("cust.dbf"), {{"CUSTNO", 'N', 6, 0}, {"NAME", 'C', 20, 0}}, kParents,
               [](int i) {
                 rdd::FieldPut(1, rt::Value(int32_t{i + 1}));
                 // 7919 and 10,000 share no factor, so the names are distinct and out of customer
                 // order: row 1 gets Customer 7919, row 2 gets Customer 5838.
                 rdd::FieldPut(2, rt::Value("Customer " + std::to_string((i * 7919) % kParents)));
               });
    WriteTable(Path("orders.dbf"), {{"CUSTNO", 'N', 6, 0}, {"AMOUNT", 'N', 10, 2}},
               kParents * kChildrenEach, [](int i) {
                 // Integer division groups the rows: 0 to 9 belong to customer 1, 10 to 19 to
                 // customer 2.
                 rdd::FieldPut(1, rt::Value(int32_t{i / kChildrenEach + 1}));
                 // Amounts lie between -2500.00 and 2499.75; row 1 gives (37 - 10000) / 4 =
                 // -2490.75. The sequence repeats after 20,000 rows, so each amount occurs five
                 // times and the second sort key has ties to settle.
                 rdd::FieldPut(2, rt::Value(static_cast<double>((i * 37) % 20000 - 10000) / 4));
               });
    SectionSpec s;
    s.fields = SectionFields();
    DataSourceSpec source;
    // The child field comes first and descending, the parent field second. A leading child key
    // cannot follow the order of the parent table, which is what calls for the foreign sort.
    source.sort = {{"Orders.AMOUNT", true}, {"Cust.NAME"}};
    source.root.file = "cust.dbf";
    source.root.alias = "Cust";
    TableSpec orders;
    orders.file = "orders.dbf";
    orders.alias = "Orders";
    // Orders are joined to their customer by matching this child field with the parent key on the
    // next line.
    orders.relation = "Orders.CUSTNO";
    orders.parentKey = "Cust.CUSTNO";
    source.root.children = {orders};
    SetDataSource(s, source);
    s.bands = {MakeBand(kDetail, 20, {FieldObject("Orders.AMOUNT", "", {0, 0, 100, 18})})};
    std::ofstream(Path("sort.rpt"), std::ios::binary)
        << ReportWriter::Build(MakeReport({s}, false), kw::odbc_key2());
  }
  // Closes the tables before deleting the folder that holds them, and ignores deletion errors.
  ~Setting() {
    rdd::DbCloseAll();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  std::string Folder() const { return folder_.string() + "/"; }

 private:
  fs::path folder_;
};

// Built on first use, which happens before the timing loop, and cleaned up at process exit.
Setting& Shared() {
  static Setting setting;
  return setting;
}

// Opening and connecting are untimed; the loop repeats PrepareData on the same source.
void BM_ForeignSortBuild(benchmark::State& state) {
  gui::ScopedDesktop desktop(gui::ModalPolicy::AnswerCancel);
  auto report = kw::KwReport::Create(nullptr, rt::Value(Shared().Path("sort.rpt")),
                                     rt::Value(Shared().Folder()));
  report->Connect2Source();
  auto* section = dynamic_cast<kw::kwSection*>(report->Sections().front().get());
  auto* source = section ? dynamic_cast<kw::kwDataSource*>(section->oDataSource.get()) : nullptr;
  if (!source) {
    state.SkipWithError("the report did not open");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(source->PrepareData(false));
  // Checked after the loop because PrepareData builds the table. Without this check a report that
  // sorted some other way would still yield a plausible time.
  if (!source->ForeignSortTable()) state.SkipWithError("no foreign sort was built");
  state.SetItemsProcessed(state.iterations() * kParents * kChildrenEach);
  report->Close();
}
BENCHMARK(BM_ForeignSortBuild)->Unit(benchmark::kMillisecond);

}  // namespace
