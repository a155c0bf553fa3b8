// Calls the engine's expression functions by name with arguments built from the input: any
// argument types and values must give a value or a runtime error, never a crash or a hang.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

struct Reader {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  double Number() {
    double d = 0;
    size_t k = n < sizeof d ? n : sizeof d;
    std::memcpy(&d, p, k);
    p += k;
    n -= k;
    return d;
  }
  // A number in the 32-bit range (any other double would be undefined to convert).
  int32_t Long() {
    const double d = Number();
    return d > -2147483648.0 && d < 2147483648.0 ? static_cast<int32_t>(d) : 0;
  }
  std::string Text() {
    size_t len = Byte() % 32;
    if (len > n) len = n;
    std::string s(reinterpret_cast<const char*>(p), len);
    p += len;
    n -= len;
    return s;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool registered = [] {
    rt::RegisterRuntimeFunctions();
    kw::RegisterExpressionFunctions();
    return true;
  }();
  (void)registered;
  Reader in{data, size};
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
