// Index benchmarks on a generated 1,000,000-record table: building a character-key CDX order,
// scanning in key order, random seeks, and opening the bag for one seek.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/rdd/Order.h"
#include "platform/runtime/CodeBlock.h"

namespace {

constexpr uint32_t kRecords = 1000000;
constexpr size_t kKeyLength = 20;

// Records held in memory, so that the numbers are those of the index code.
class Table : public rdd::KeySource {
 public:
  Table() {
    std::mt19937 rng(42);
    names_.reserve(kRecords);
    for (uint32_t i = 0; i < kRecords; ++i) {
      std::string s(kKeyLength, ' ');
      size_t len = 6 + rng() % 14;
      for (size_t k = 0; k < len; ++k) s[k] = static_cast<char>('A' + rng() % 26);
      names_.push_back(std::move(s));
    }
    key_ = rt::MakeBlock([this](rt::Args) { return rt::Value(names_[current_ - 1]); }, "NAME");
  }
  uint32_t RecordCount() override { return kRecords; }
  rt::Value EvalAt(uint32_t recno, rt::CodeBlock& block) override {
    current_ = recno <= kRecords ? recno : 1;
    return block.Eval();
  }
  bool Deleted(uint32_t) override { return false; }
  rt::BlockRef Compile(const std::string&, std::string*) override { return key_; }
  const std::string& Name(uint32_t recno) const { return names_[recno - 1]; }
  const rt::BlockRef& key() const { return key_; }

 private:
  std::vector<std::string> names_;
  rt::BlockRef key_;
  uint32_t current_ = 1;
};

Table& SharedTable() {
  static Table table;
  return table;
}

const std::string& SharedCdx() {
  static const std::string path = [] {
    std::string p = "/tmp/kw_index_bench_" + std::to_string(::getpid()) + ".CDX";
    rdd::OrderSpec spec;
    spec.tag = "NAME";
    spec.keyText = "NAME";
    std::unique_ptr<rdd::OrderBag> bag;
    rdd::Order* order = nullptr;
    (void)rdd::CreateOrder(rdd::IndexKind::Cdx, p, spec, SharedTable(), &bag, &order);
    std::atexit([] { std::remove(SharedCdx().c_str()); });
    return p;
  }();
  return path;
}

void BM_CdxCreateCharKey(benchmark::State& state) {
  Table& t = SharedTable();
  const std::string path = "/tmp/kw_index_bench_create_" + std::to_string(::getpid()) + ".CDX";
  for (auto _ : state) {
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
  rdd::Order& order = *bag->Orders()[0];
  uint64_t seen = 0;
  for (auto _ : state) {
    for (uint32_t r = order.First(); r != 0; r = order.Next(r)) ++seen;
  }
  benchmark::DoNotOptimize(seen);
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
    std::unique_ptr<rdd::OrderBag> bag;
    if (!rdd::OpenBag(rdd::IndexKind::Cdx, path, t, {true, true}, &bag).ok()) {
      state.SkipWithError("open failed");
      break;
    }
    benchmark::DoNotOptimize(bag->Orders()[0]->Seek(value, false));
  }
}
BENCHMARK(BM_CdxOpenAndOneSeek)->Unit(benchmark::kMicrosecond);

}  // namespace
