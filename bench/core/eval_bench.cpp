// Guarded evaluation runs for every expression of every printed object on every record: the
// guard itself (depth counter and recover point) should cost next to nothing beside the block.
#include <benchmark/benchmark.h>

#include "core/KwEval.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Error.h"

namespace {

void BM_ExecuteCodeBlock(benchmark::State& state) {
  rt::Value block(rt::ConstBlock(rt::Value(42)));
  for (auto _ : state) benchmark::DoNotOptimize(kw::ExecuteCodeBlock(block));
}

void BM_UnguardedEval(benchmark::State& state) {
  rt::Value block(rt::ConstBlock(rt::Value(42)));
  for (auto _ : state) benchmark::DoNotOptimize(kw::EvalObject().Eval(block));
}

void BM_ExecuteNilBlock(benchmark::State& state) {
  rt::Value nil;
  for (auto _ : state) benchmark::DoNotOptimize(kw::ExecuteCodeBlock(nil));
}

// A failing block: the break to the region's recover point and the NIL answer.
void BM_ExecuteFailingBlock(benchmark::State& state) {
  rt::Value block(rt::MakeBlock([](rt::Args) -> rt::Value { rt::Break(rt::Value()); }));
  for (auto _ : state) benchmark::DoNotOptimize(kw::ExecuteCodeBlock(block));
}

BENCHMARK(BM_ExecuteCodeBlock);
BENCHMARK(BM_UnguardedEval);
BENCHMARK(BM_ExecuteNilBlock);
BENCHMARK(BM_ExecuteFailingBlock);

}  // namespace
