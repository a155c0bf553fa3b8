// Calls the engine's expression functions by name with arguments built from the input: any
// argument types and values must give a value or a runtime error, never a crash or a hang.
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "data/ExpressionFunctions.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/FunctionRegistry.h"
#include "platform/runtime/RuntimeFunctions.h"

namespace {

const char* const kFunctions[] = {
    "AddressBlk", "MinutesBetween", "HoursBetween", "SQLTimeStamp2Date", "Sec2Days",
    "kwNum2Str",  "MakeDate",       "MakeTime",     "Modulus",           "Power",
    "NumTrim",    "GroupMembers",   "kwVarValue",   "KWDSGetField",      "kwFieldGet",
    "Ceiling",    "Properize",      "OccursIn",     "ElapsedTime",       "IsBetween",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool registered = [] {
    rt::RegisterRuntimeFunctions();
    kw::RegisterExpressionFunctions();
    return true;
  }();
  (void)registered;
  fuzzinput::Reader in{data, size};
  const char* name = kFunctions[in.Byte() % (sizeof kFunctions / sizeof *kFunctions)];
  std::vector<rt::Value> args;
  int count = in.Byte() % 7;
  for (int i = 0; i < count; ++i) {
    switch (in.Byte() % 6) {
      case 0:
        args.emplace_back();
        break;
      case 1:
        args.emplace_back(in.Long());
        break;
      case 2:
        args.emplace_back(in.Number());
        break;
      case 3:
        args.emplace_back(in.Text());
        break;
      case 4:
        args.emplace_back(rt::Date{in.Long()});
        break;
      default:
        args.emplace_back(in.Byte() % 2 == 0);
        break;
    }
  }
  rt::NativeFunction fn = rt::FunctionRegistry::Global().Find(name);
  if (fn) rt::Guarded([&] { return fn(args); }, rt::Value(), true);
  return 0;
}
