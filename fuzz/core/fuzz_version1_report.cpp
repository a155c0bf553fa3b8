// Reads any bytes as a whole report file through the library as a host starts it, so that
// version-1 bodies (every minor version, as the seeds hold them) reach the version-1 reader and
// the element readers it drives. Every read must end in a clean failure or a valid report.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSession.h"
#include "ui/KwLibrary.h"

namespace {
std::string g_path;
}  // namespace

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libcairo.so\nleak:libfreetype.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_path = fuzzsession::Start("kw_fuzz_v1") + "/fuzz.rpt";
  kw::StartKwLibrary();
  fuzzsession::WarmUpDialogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsession::ReadReport(g_path, std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
