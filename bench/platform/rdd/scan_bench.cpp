// Full scans of a generated 1,000,000-record table through the work-area functions, and appends
// as the engine fills its temporary tables.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/rdd/Db.h"
#include "platform/rdd/DbfTable.h"
#include "platform/rdd/WorkAreas.h"

namespace {

constexpr uint32_t kRecords = 1000000;

// Writes the table once per process: NAME C(20), AMOUNT N(12,2), DAY D, OK L.
const std::string& Table() {
  static const std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() / "kw_scan_bench.dbf").string();
    (void)rdd::DbfTable::Create(
        p, {{"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 12, 2}, {"DAY", 'D', 8, 0}, {"OK", 'L', 1, 0}},
        rdd::MemoKind::None);
    FILE* f = std::fopen(p.c_str(), "r+b");
    std::fseek(f, 0, SEEK_END);
    std::fseek(f, std::ftell(f) - 1, SEEK_SET);  // over the end-of-file mark
    char rec[1 + 20 + 12 + 8 + 1 + 1];
    for (uint32_t i = 0; i < kRecords; ++i) {
      std::snprintf(rec, sizeof rec, " NAME%-16u%12.2f2024%02u%02u%c", i, i * 0.25, i % 12 + 1,
                    i % 28 + 1, i % 2 ? 'T' : 'F');
      std::fwrite(rec, 1, sizeof rec - 1, f);
    }
    std::fputc(0x1A, f);
    unsigned char count[4] = {kRecords & 0xFF, (kRecords >> 8) & 0xFF, (kRecords >> 16) & 0xFF,
                              kRecords >> 24};
    std::fseek(f, 4, SEEK_SET);
    std::fwrite(count, 1, 4, f);
    std::fclose(f);
    return p;
  }();
  // Registered once path is made, so that it runs before path is destroyed at exit.
  static const bool removed = (std::atexit([] { std::remove(Table().c_str()); }), true);
  (void)removed;
  return path;
}

void BM_FullScanThreeFields(benchmark::State& state) {
  rdd::WorkAreas::Install();
  if (!rdd::DbUseArea(true, "DBFNTX", Table(), "SCAN", true, true)) {
    state.SkipWithError("cannot open the table");
    return;
  }
  uint64_t records = 0;
  for (auto _ : state) {
    rdd::DbGoTop();
    while (!rdd::Eof()) {
      benchmark::DoNotOptimize(rdd::FieldGet(1));
      benchmark::DoNotOptimize(rdd::FieldGet(2));
      benchmark::DoNotOptimize(rdd::FieldGet(3));
      rdd::DbSkip(1);
      ++records;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(records));
  rdd::DbCloseArea();
}
BENCHMARK(BM_FullScanThreeFields)->Unit(benchmark::kMillisecond);

// The same scan on the table object alone: what reading the file costs without the work area.
void BM_TableScanThreeFields(benchmark::State& state) {
  std::unique_ptr<rdd::DbfTable> table;
  if (!rdd::DbfTable::Open(Table(), {}, table).ok()) {
    state.SkipWithError("cannot open the table");
    return;
  }
  uint64_t records = 0;
  for (auto _ : state) {
    for (uint32_t r = 1; r <= table->recCount(); ++r) {
      (void)table->Load(r);
      rt::Value v;
      for (size_t f = 0; f < 3; ++f) {
        (void)table->Get(f, v);
        benchmark::DoNotOptimize(v);
      }
      ++records;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(records));
}
BENCHMARK(BM_TableScanThreeFields)->Unit(benchmark::kMillisecond);

// 100,000 records appended with three fields each, through the work-area functions, into a new
// table opened exclusively (shared: as another program would see each record at once).
void BM_AppendThreeFields(benchmark::State& state) {
  const bool shared = state.range(0) != 0;
  const std::string path =
      (std::filesystem::temp_directory_path() / "kw_append_bench.dbf").string();
  rdd::WorkAreas::Install();
  const int64_t kAppends = 100000;
  for (auto _ : state) {
    if (!rdd::DbCreate(path, {{"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 12, 2}, {"DAY", 'D', 8, 0}}) ||
        !rdd::DbUseArea(true, "DBFNTX", path, "APPEND", shared, false)) {
      state.SkipWithError("cannot create the table");
      break;
    }
    const rt::Value name("NAME OF SOMEONE"), amount(1234.5), day(rt::Date::FromYmd(2024, 5, 17));
    for (int64_t i = 0; i < kAppends; ++i) {
      rdd::DbAppend();
      rdd::FieldPut(1, name);
      rdd::FieldPut(2, amount);
      rdd::FieldPut(3, day);
    }
    rdd::DbCloseArea();
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_AppendThreeFields)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
