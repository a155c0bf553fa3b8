// Compiles arbitrary text with the macro compiler and evaluates what compiles, against a small
// fake work area. Nothing may crash, hang, or recurse without bound; errors must arrive as
// runtime errors (breaks), never as C++ exceptions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/Error.h"
#include "platform/runtime/FunctionRegistry.h"
#include "platform/runtime/MacroCompiler.h"
#include "platform/runtime/RuntimeFunctions.h"
#include "platform/runtime/WorkAreaAccess.h"

namespace {

using rt::Value;

// Areas 1 and 2 (aliases A and B), each with the fields N (number), C (text), L (logical).
class FuzzAreas : public rt::WorkAreaAccess {
 public:
  int Selected() const override { return selected_; }
  int Select(int area) override {
    int previous = selected_;
    selected_ = area;
    return previous;
  }
  int AreaOfAlias(std::string_view alias) const override {
    if (alias == "A" || alias == "a") return 1;
    if (alias == "B" || alias == "b") return 2;
    return 0;
  }
  int FieldPos(int area, std::string_view name) const override {
    if (area != 1 && area != 2) return 0;
    if (name == "N") return 1;
    if (name == "C") return 2;
    if (name == "L") return 3;
    return 0;
  }
  Value FieldGet(int area, int pos) const override {
    if ((area != 1 && area != 2) || pos < 1 || pos > 3)
      return rt::RaiseError(rt::MakeError(rt::EG_BOUND, "FieldGet"));
    return fields_[area - 1][pos - 1];
  }
  void FieldPut(int area, int pos, const Value& v) override {
    if ((area != 1 && area != 2) || pos < 1 || pos > 3) return;
    fields_[area - 1][pos - 1] = v;
  }
  void Reset() {
    selected_ = 1;
    for (auto& row : fields_) {
      row[0] = Value(3);
      row[1] = Value("abc ");
      row[2] = Value(true);
    }
  }

 private:
  int selected_ = 1;
  Value fields_[2][3];
};

FuzzAreas gAreas;

Value FieldGetFn(rt::Args a) {
  if (a.size() < 2) return Value();
  int area = a[0].AsLong();
  int previous = gAreas.Select(area);
  Value v;
  if (gAreas.FieldPos(area, "N") && a[1].AsLong() >= 1 && a[1].AsLong() <= 3)
    v = gAreas.FieldGet(area, a[1].AsLong());
  gAreas.Select(previous);
  return v;
}
Value ArgCountFn(rt::Args a) {
  return Value(static_cast<int32_t>(a.size()));
}

bool Init() {
  auto& reg = rt::FunctionRegistry::Global();
  rt::RegisterRuntimeFunctions(reg);
  // Type() compiles and runs text made at run time: text that calls it twice on itself recurses
  // along a binary tree. Every path is bounded, but the number of paths is not, so it would only
  // make the fuzzer time out.
  reg.Unregister("Type");
  reg.Register("kwFieldGet", &FieldGetFn);
  reg.Register("ArgCount", &ArgCountFn);
  rt::SetWorkAreaAccess(&gAreas);
  return true;
}

}  // namespace

// Values are reference-counted: text that stores an array in itself, or a block in a parameter
// the block captures, builds a cycle that is never freed. That is a property of the value model,
// not a fault of the compiler, so leak reports would only hide the crashes this target looks for.
extern "C" const char* __lsan_default_options() {
  return "detect_leaks=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = Init();
  (void)ready;
  gAreas.Reset();
  std::string_view text(reinterpret_cast<const char*>(data), size);

  rt::BlockRef block;
  std::string error;
  if (!rt::MacroCompileNoRaise(text, block, error)) return 0;
  // The raising entry point must fail the same way, as a break.
  rt::Sequence([&] { rt::MacroCompile(text); }, [](const Value&) {});

  Value args[2] = {Value(2), Value("xy")};
  rt::Sequence([&] { block->Eval(rt::Args(args, 2)); }, [](const Value&) {});
  // Some errors substitute: evaluation goes on with the handler's answer.
  rt::ErrorBlockGuard substitute(rt::MakeBlock([](rt::Args) { return Value(); }));
  rt::Sequence([&] { block->Eval(); }, [](const Value&) {});
  if (gAreas.Selected() != 1) __builtin_trap();  // an area switch leaked
  return 0;
}
