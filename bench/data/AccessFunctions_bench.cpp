// Cost of the per-record reads of compiled expressions: a variable's value by registration
// number through a guarded evaluation, and the sortable number text.
#include <benchmark/benchmark.h>

#include "core/KwEval.h"
#include "data/AccessFunctions.h"
#include "data/DataRoles.h"
#include "data/ExpressionFunctions.h"
#include "data/ObjectRegistry.h"
#include "data/kwVariable.h"
#include "platform/runtime/MacroCompiler.h"
#include "platform/runtime/RuntimeFunctions.h"

namespace {

// A minimal owner for the variable: it is registered as an object and hands out its list through
// the VariableScope interface.
class BenchSection : public rt::Object, public kw::VariableScope {
 public:
  const kw::VariableList& Variables() const override { return vars; }
  kw::VariableList vars;
};

void BM_GuardedVariableRead(benchmark::State& state) {
  rt::RegisterRuntimeFunctions();
  kw::RegisterExpressionFunctions();
  auto section = std::make_shared<BenchSection>();
  auto id = kw::RegisterObject(rt::Value(rt::ObjectRef(section)));
  // The variable gets the section's registration number, so the section is registered first and
  // the expression text is taken last.
  auto v = std::make_shared<kw::kwVariable>(id);
  v->nIniPos = 1;
  v->uValue = rt::Value(int32_t{41});
  section->vars.push_back(v);
  // Compiled once before the loop, so only the guarded evaluation is timed.
  rt::Value block(rt::MacroCompile(v->MacroExpression() + " + 1"));
  for (auto _ : state) benchmark::DoNotOptimize(kw::ExecuteCodeBlock(block));
  // The registration is dropped only after the last evaluation, since the block reads the variable
  // through that number.
  kw::UnRegisterObject(id);
}
BENCHMARK(BM_GuardedVariableRead);

void BM_Num2Str(benchmark::State& state) {
  // The arguments are built once, which leaves only the conversion in the loop.
  rt::Value value(-1234.5), width(int32_t{12}), decimals(int32_t{2});
  for (auto _ : state) benchmark::DoNotOptimize(kw::kwNum2Str(value, width, decimals));
}
BENCHMARK(BM_Num2Str);

}  // namespace
