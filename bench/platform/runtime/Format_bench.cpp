// How long formatting takes on the paths every printed field goes through.
#include <benchmark/benchmark.h>

#include "platform/runtime/Format.h"

namespace {

// A number through a 12-character numeric picture: the common field case (goal: under 300 ns).
void BM_TransformNumber12(benchmark::State& state) {
  rt::Value v = rt::Value::FromFloat(-1234567.891, -1, 3);
  for (auto _ : state) benchmark::DoNotOptimize(rt::Transform(v, "9,999,999.99"));
}
BENCHMARK(BM_TransformNumber12);

void BM_TransformLong(benchmark::State& state) {
  rt::Value v(int32_t{123456789});
  for (auto _ : state) benchmark::DoNotOptimize(rt::Transform(v, "999,999,999,999"));
}
BENCHMARK(BM_TransformLong);

void BM_StrDefault(benchmark::State& state) {
  rt::Value v = rt::Value::FromFloat(3.14159, -1, 2);
  for (auto _ : state) benchmark::DoNotOptimize(rt::Str(v));
}
BENCHMARK(BM_StrDefault);

void BM_Val(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(rt::Val("  -1234.56"));
}
BENCHMARK(BM_Val);

void BM_TransformDate(benchmark::State& state) {
  rt::Value v(rt::Date::FromYmd(2026, 12, 25));
  for (auto _ : state) benchmark::DoNotOptimize(rt::Transform(v, "@D"));
}
BENCHMARK(BM_TransformDate);

}  // namespace
