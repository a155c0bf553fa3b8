// Index benchmarks on a generated 1,000,000-record table: building a character-key CDX order,
// scanning in key order, random seeks, and opening the bag for one seek. The Cdx* cases hold the
// records in memory (the index code alone); the Dbf* cases go through a DBF table and the
// work-area functions, as the engine does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <filesystem>

#include "platform/rdd/Db.h"
#include "platform/rdd/DbfTable.h"
#include "platform/rdd/Order.h"
#include "platform/rdd/WorkAreas.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Error.h"

namespace {

// Generates random names once, keeps them in a shared in-memory table and derives from it an index
// file, a DBF table and that table's production bag, each made on first use and reused by later
// cases. The in-memory cases hand the table to the index code as its key source, which sets a
// current record and evaluates a key block. The DBF cases open a work area, focus the NAME order
// and move or seek through it, closing the area before the next case opens it. Shared data is
// prepared before the timed loops, and the files carry the process id so that parallel runs keep
// apart.
constexpr uint32_t kRecords = 1000000;
constexpr size_t kKeyLength = 20;

// Records held in memory, so that the numbers are those of the index code.
class Table : public rdd::KeySource {
 public:
  // The fixed seed gives the same names in every run. Each has 6 to 19 random capitals (6 plus a
  // remainder of 0 to 13) and is padded with spaces to the full key length of 20.
  Table() {
    std::mt19937 rng(42);
    names_.reserve(kRecords);
    for (uint32_t i = 0; i < kRecords; ++i) {
      std::string s(kKeyLength, ' ');
      size_t len = 6 + rng() % 14;
      for (size_t k = 0; k < len; ++k) s[k] = static_cast<char>('A' + rng() % 26);
      names_.push_back(std::move(s));
    }
    // The block captures this and reads whichever record current_ names, so the table must stay at
    // its address for as long as the block is used.
    key_ = rt::MakeBlock([this](rt::Args) { return rt::Value(names_[current_ - 1]); }, "NAME");
  }
  uint32_t RecordCount() override { return kRecords; }
  // Selects the record first, then evaluates the block, which has no other way to learn the
  // record. Numbers start at 1, and one above the record count is answered with record 1's name.
  rt::Value EvalAt(uint32_t recno, rt::CodeBlock& block) override {
    current_ = recno <= kRecords ? recno : 1;
    return block.Eval();
  }
  bool Deleted(uint32_t) override { return false; }
  // Ignores the expression text and returns the one block there is, so every key expression means
  // the name here.
  rt::BlockRef Compile(const std::string&, std::string*) override { return key_; }
  const std::string& Name(uint32_t recno) const { return names_[recno - 1]; }
  const rt::BlockRef& key() const { return key_; }

 private:
  std::vector<std::string> names_;
  rt::BlockRef key_;
  uint32_t current_ = 1;
};

// A function-local static: the million names are generated at the first call, and the address that
// the key block captured never changes.
Table& SharedTable() {
  static Table table;
  return table;
}

// The lambda runs once per process, so the cases that only read share a single index build.
const std::string& SharedCdx() {
  static const std::string path = [] {
    std::string p = "/tmp/kw_index_bench_" + std::to_string(::getpid()) + ".CDX";
    rdd::OrderSpec spec;
    spec.tag = "NAME";
    spec.keyText = "NAME";
    std::unique_ptr<rdd::OrderBag> bag;
    rdd::Order* order = nullptr;
    (void)rdd::CreateOrder(rdd::IndexKind::Cdx, p, spec, SharedTable(), &bag, &order);
    return p;
  }();
  // Registered once path is made, so that it runs before path is destroyed at exit.
  static const bool removed = (std::atexit([] { std::remove(SharedCdx().c_str()); }), true);
  (void)removed;
  return path;
}

void BM_CdxCreateCharKey(benchmark::State& state) {
  Table& t = SharedTable();
  const std::string path = "/tmp/kw_index_bench_create_" + std::to_string(::getpid()) + ".CDX";
  for (auto _ : state) {
    // Every round starts without the file. This removal is part of the measured time, as is the
    // destruction of the bag at the end of the round.
    std::remove(path.c_str());
    rdd::OrderSpec spec;
    spec.tag = "NAME";
    spec.keyText = "NAME";
    spec.keyBlock = t.key();
    std::unique_ptr<rdd::OrderBag> bag;
    rdd::Order* order = nullptr;
    if (!rdd::CreateOrder(rdd::IndexKind::Cdx, path, spec, t, &bag, &order).ok()) {
      state.SkipWithError("create failed");
    }
  }
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_CdxCreateCharKey)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CdxScanInKeyOrder(benchmark::State& state) {
  std::unique_ptr<rdd::OrderBag> bag;
  if (!rdd::OpenBag(rdd::IndexKind::Cdx, SharedCdx(), SharedTable(), {true, true}, &bag).ok()) {
    state.SkipWithError("open failed");
    return;
  }
  // The file was created with a single tag, so the first order is NAME.
  rdd::Order& order = *bag->Orders()[0];
  uint64_t seen = 0;
  for (auto _ : state) {
    // Record number 0 marks the end of the order.
    for (uint32_t r = order.First(); r != 0; r = order.Next(r)) ++seen;
  }
  benchmark::DoNotOptimize(seen);
  // Counts the records really visited, so the rate does not rest on the assumed table size.
  state.SetItemsProcessed(static_cast<int64_t>(seen));
}
BENCHMARK(BM_CdxScanInKeyOrder)->Unit(benchmark::kMillisecond);

void BM_CdxRandomSeeks10000(benchmark::State& state) {
  Table& t = SharedTable();
  std::unique_ptr<rdd::OrderBag> bag;
  if (!rdd::OpenBag(rdd::IndexKind::Cdx, SharedCdx(), t, {true, true}, &bag).ok()) {
    state.SkipWithError("open failed");
    return;
  }
  rdd::Order& order = *bag->Orders()[0];
  std::mt19937 rng(7);
  std::vector<rt::Value> values;
  // Record numbers fall in 1 to 1,000,000, so each value sought is a name in the table. The list
  // is built before timing, which leaves the random generator out of the result.
  for (int i = 0; i < 10000; ++i) values.emplace_back(t.Name(1 + rng() % kRecords));
  uint64_t found = 0;
  for (auto _ : state) {
    for (const rt::Value& v : values) found += order.Seek(v, false).found;
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_CdxRandomSeeks10000)->Unit(benchmark::kMillisecond);

void BM_CdxOpenAndOneSeek(benchmark::State& state) {
  Table& t = SharedTable();
  const std::string& path = SharedCdx();
  rt::Value value(t.Name(12345));
  for (auto _ : state) {
    // The bag lives for one iteration only, so each seek starts from a newly opened bag.
    std::unique_ptr<rdd::OrderBag> bag;
    if (!rdd::OpenBag(rdd::IndexKind::Cdx, path, t, {true, true}, &bag).ok()) {
      state.SkipWithError("open failed");
      break;
    }
    benchmark::DoNotOptimize(bag->Orders()[0]->Seek(value, false));
  }
}
BENCHMARK(BM_CdxOpenAndOneSeek)->Unit(benchmark::kMicrosecond);

// ---- through a DBF table

// NAME C(20) with the same random names, AMOUNT N(12,2); written once per process.
const std::string& DbfPath() {
  static const std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() /
                     ("kw_index_bench_" + std::to_string(::getpid()) + ".dbf"))
                        .string();
    (void)rdd::DbfTable::Create(p, {{"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 12, 2}},
                                rdd::MemoKind::None);
    // The records are written straight into the file that Create made, without going through the
    // work-area functions.
    FILE* f = std::fopen(p.c_str(), "r+b");
    std::fseek(f, -1, SEEK_END);  // over the end-of-file mark
    const Table& t = SharedTable();
    // Deletion flag, name, amount and the terminating zero of snprintf: 34 bytes, of which 33 are
    // written as the record.
    char rec[1 + 20 + 12 + 1];
    for (uint32_t i = 1; i <= kRecords; ++i) {
      // The leading space marks the record as not deleted. Record 3 gets the amount 0.75 and the
      // last one 250000.00, which fits the 12 columns.
      std::snprintf(rec, sizeof rec, " %-20s%12.2f", t.Name(i).c_str(), i * 0.25);
      std::fwrite(rec, 1, sizeof rec - 1, f);
    }
    std::fputc(0x1A, f);
    // The DBF header holds the record count at offset 4, low byte first: 1,000,000 is 0x0F4240,
    // stored as 40 42 0F 00. It has to be set here because the records were appended by hand.
    unsigned char count[4] = {kRecords & 0xFF, (kRecords >> 8) & 0xFF, (kRecords >> 16) & 0xFF,
                              kRecords >> 24};
    std::fseek(f, 4, SEEK_SET);
    std::fwrite(count, 1, 4, f);
    std::fclose(f);
    return p;
  }();
  // Registered once path is made, so that it runs before path is destroyed at exit.
  static const bool removed = (std::atexit([] {
                                 std::string base = DbfPath().substr(0, DbfPath().size() - 4);
                                 std::remove(DbfPath().c_str());
                                 std::remove((base + ".cdx").c_str());
                               }),
                               true);
  (void)removed;
  return path;
}

// Swaps the four characters of ".dbf" for ".cdx"; the shared base name is what ties the bag to its
// table.
std::string ProductionBag() {
  return DbfPath().substr(0, DbfPath().size() - 4) + ".cdx";
}

// Reads field 1, NAME, of the current work area, so the table must be open and selected whenever
// the block is evaluated.
rt::BlockRef NameField() {
  return rt::MakeBlock([](rt::Args) { return rdd::FieldGet(1); }, "NAME");
}

// Runs body; a runtime error raised by the work-area functions ends the benchmark with its
// message instead of the process.
template <class Body>
void Guarded(benchmark::State& state, Body body) {
  try {
    body();
  } catch (rt::BreakException& e) {
    state.SkipWithError(e.error() ? e.error()->Message().c_str() : "runtime error");
    // The error left the body before its own close, so the area is closed here and the next case
    // can open the table under the same alias.
    rdd::DbCloseArea();
  }
}

bool OpenDbf(bool exclusive) {
  rdd::WorkAreas::Install();
  // The last two arguments are shared and read-only: building an index opens the table exclusively
  // and writable, reading opens it shared and read-only.
  return rdd::DbUseArea(true, "DBFCDX", DbfPath(), "IDXBENCH", !exclusive, !exclusive);
}

// The production bag with tag NAME, made once.
void EnsureProductionBag() {
  static bool made = [] {
    // Removed before the table is opened, since opening would bring an existing bag along.
    std::remove(ProductionBag().c_str());
    if (!OpenDbf(true)) return false;
    bool ok = rdd::OrdCreate(ProductionBag(), "NAME", "NAME", NameField());
    // Closes the exclusive use so that the callers can open the table shared.
    rdd::DbCloseArea();
    return ok;
  }();
  (void)made;
}

void BM_DbfOrdCreateCharKey(benchmark::State& state) {
  Guarded(state, [&] {
    // A name other than the production bag's, so that this case leaves that one alone.
    const std::string bag = DbfPath().substr(0, DbfPath().size() - 4) + "_tmp.cdx";
    if (!OpenDbf(true)) {
      state.SkipWithError("cannot open the table");
      return;
    }
    for (auto _ : state) {
      if (!rdd::OrdCreate(bag, "TMP", "NAME", NameField())) state.SkipWithError("create failed");
      // Only the creation is timed. The bag is taken off the order list before its file is
      // deleted, and the next round creates it anew.
      state.PauseTiming();
      rdd::OrdListClear(bag);
      std::remove(bag.c_str());
      state.ResumeTiming();
    }
    rdd::DbCloseArea();
    state.SetItemsProcessed(state.iterations() * kRecords);
  });
}
BENCHMARK(BM_DbfOrdCreateCharKey)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DbfScanInCdxOrder(benchmark::State& state) {
  Guarded(state, [&] {
    EnsureProductionBag();
    if (!OpenDbf(false)) {
      state.SkipWithError("cannot open the table");
      return;
    }
    rdd::OrdSetFocus(rt::Value("NAME"));
    uint64_t records = 0;
    for (auto _ : state) {
      // Each iteration is one full pass; going to the top also clears the end-of-file state that
      // the previous pass stopped on.
      for (rdd::DbGoTop(); !rdd::Eof(); rdd::DbSkip(1)) ++records;
    }
    state.SetItemsProcessed(static_cast<int64_t>(records));
    rdd::DbCloseArea();
  });
}
BENCHMARK(BM_DbfScanInCdxOrder)->Unit(benchmark::kMillisecond);

void BM_DbfRandomSeeks10000(benchmark::State& state) {
  Guarded(state, [&] {
    EnsureProductionBag();
    if (!OpenDbf(false)) {
      state.SkipWithError("cannot open the table");
      return;
    }
    rdd::OrdSetFocus(rt::Value("NAME"));
    std::mt19937 rng(9);
    std::vector<rt::Value> values;
    for (int i = 0; i < 10000; ++i) values.emplace_back(SharedTable().Name(1 + rng() % kRecords));
    uint64_t found = 0;
    // The table stays open across iterations, so later rounds can use what earlier ones have
    // cached.
    for (auto _ : state) {
      for (const rt::Value& v : values) found += rdd::DbSeek(v);
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * 10000);
    rdd::DbCloseArea();
  });
}
BENCHMARK(BM_DbfRandomSeeks10000)->Unit(benchmark::kMillisecond);

// The same seeks each on a table just opened: what a first pass costs (the system's file cache is
// warm, this layer's blocks are not).
void BM_DbfRandomSeeks10000FreshOpen(benchmark::State& state) {
  Guarded(state, [&] {
    EnsureProductionBag();
    // The same seed as in the case above gives the same names in the same order, so the two
    // results differ by the opening and the cold blocks.
    std::mt19937 rng(9);
    std::vector<rt::Value> values;
    for (int i = 0; i < 10000; ++i) values.emplace_back(SharedTable().Name(1 + rng() % kRecords));
    uint64_t found = 0;
    for (auto _ : state) {
      if (!OpenDbf(false)) {
        state.SkipWithError("cannot open the table");
        break;
      }
      rdd::OrdSetFocus(rt::Value("NAME"));
      for (const rt::Value& v : values) found += rdd::DbSeek(v);
      // Closed inside the loop, so opening and closing count in the time of each pass.
      rdd::DbCloseArea();
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * 10000);
  });
}
BENCHMARK(BM_DbfRandomSeeks10000FreshOpen)->Unit(benchmark::kMillisecond);

// Opening the table brings its production bag; then one seek.
void BM_DbfOpenWithProductionCdxAndSeek(benchmark::State& state) {
  Guarded(state, [&] {
    EnsureProductionBag();
    // A fixed record, so every iteration looks for the same name; the bag itself is made
    // beforehand, outside the timing.
    rt::Value value(SharedTable().Name(777));
    for (auto _ : state) {
      if (!OpenDbf(false)) {
        state.SkipWithError("cannot open the table");
        break;
      }
      rdd::OrdSetFocus(rt::Value("NAME"));
      benchmark::DoNotOptimize(rdd::DbSeek(value));
      rdd::DbCloseArea();
    }
  });
}
BENCHMARK(BM_DbfOpenWithProductionCdxAndSeek)->Unit(benchmark::kMicrosecond);

}  // namespace
