#include "core/ResourceLimits.h"

#include <cstdint>
#include <string>

#include "core/kwIniFileSpec.h"
#include "platform/gdi/Dib.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Limits.h"

namespace kw {

namespace {

// A positive whole number of the entry; 0 when it is missing, empty or not positive.
uint64_t Entry(const char* key) {
  const std::string text = kwIniFileSpec::Engine().GetString("Engine", key, std::string());
  const double n = rt::Val(text).AsDouble();
  return n >= 1 && n < 9.0e18 ? static_cast<uint64_t>(n) : 0;
}

}  // namespace

void ApplyResourceLimits() {
  rt::SetMaxStringLength(static_cast<size_t>(Entry("MaxStringLength")));
  rt::SetMaxEvalMemory(Entry("MaxEvalMemory"));
  rt::SetMaxRunMemory(Entry("MaxRunMemory"));
  gdi::Dib::SetMaxPixels(static_cast<int64_t>(Entry("MaxImagePixels")));
}

}  // namespace kw
