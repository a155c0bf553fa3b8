// Evaluation cost of compiled blocks against a fake field source.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/runtime/FunctionRegistry.h"
#include "platform/runtime/MacroCompiler.h"
#include "platform/runtime/RuntimeFunctions.h"
#include "platform/runtime/WorkAreaAccess.h"

namespace {

using rt::Value;

// One area with the fields X (text), N (number), _1 and _2 (texts).
class FakeArea : public rt::WorkAreaAccess {
 public:
  int Selected() const override { return selected_; }
  int Select(int area) override {
    int previous = selected_;
    selected_ = area;
    return previous;
  }
  int AreaOfAlias(std::string_view) const override { return 1; }
  // Positions count from 1 and must match the cases in FieldGet; 0 means no such field. The
  // comparison is exact, so "x" in lower case would not be found.
  int FieldPos(int, std::string_view name) const override {
    if (name == "X") return 1;
    if (name == "N") return 2;
    if (name == "_1") return 3;
    if (name == "_2") return 4;
    return 0;
  }
  // The area is ignored, and a position outside 1 to 3 gives _2, even 0.
  Value FieldGet(int, int pos) const override {
    switch (pos) {
      case 1:
        return x_;
      case 2:
        return n_;
      case 3:
        return k1_;
      default:
        return k2_;
    }
  }
  void FieldPut(int, int, const Value&) override {}

 private:
  int selected_ = 1;
  // The trailing blanks give Trim work: "abc   " becomes "abc", then "ABC".
  Value x_{"abc   "};
  Value n_{20};
  Value k1_{"Miller"};
  Value k2_{"Anna"};
};

FakeArea gArea;

// Reads gArea directly, without a field name lookup: kwFieldGet(1,2) gives N, 20.
Value FieldGetFn(rt::Args a) {
  return gArea.FieldGet(a[0].AsLong(), a[1].AsLong());
}

// Hands over the address of gArea, which is global and so outlives each benchmark.
void Setup() {
  auto& reg = rt::FunctionRegistry::Global();
  reg.Register("kwFieldGet", &FieldGetFn);
  rt::RegisterRuntimeFunctions(reg);
  rt::SetWorkAreaAccess(&gArea);
}

// Compiles before the loop, so that only Eval is timed.
void EvalBlock(benchmark::State& state, const char* text) {
  Setup();
  rt::BlockRef block = rt::MacroCompile(text);
  for (auto _ : state) benchmark::DoNotOptimize(block->Eval());
}

void BM_FieldGetPlusOne(benchmark::State& state) {
  EvalBlock(state, "{|| kwFieldGet(1,2) + 1 }");
}
BENCHMARK(BM_FieldGetPlusOne);

void BM_UpperTrimCompare(benchmark::State& state) {
  EvalBlock(state, "{|| Upper(Trim(x)) == \"ABC\" .AND. n > 10 }");
}
BENCHMARK(BM_UpperTrimCompare);

// An index key of the kind the foreign sort builds, evaluated once per record.
void BM_IndexKey(benchmark::State& state) {
  // A bare expression without {|| }; _1 and _2 are read as fields.
  EvalBlock(state, "upper(_1)+descend(upper(_2))");
}
BENCHMARK(BM_IndexKey);

void BM_Arithmetic(benchmark::State& state) {
  // Constants only, no field or function: 1 + 6 - 4 = 3, and 3 > 2.
  EvalBlock(state, "{|| 1 + 2 * 3 - 4 > 2 .AND. 5 <= 6 }");
}
BENCHMARK(BM_Arithmetic);

// Compiles anew on each iteration and never evaluates the block.
void BM_Compile(benchmark::State& state) {
  Setup();
  for (auto _ : state)
    benchmark::DoNotOptimize(rt::MacroCompile("{|| Upper(Trim(x)) == \"ABC\" .AND. n > 10 }"));
}
BENCHMARK(BM_Compile);

}  // namespace
