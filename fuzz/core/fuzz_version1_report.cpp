// Reads any bytes as a whole report file through the library as a host starts it, so that
// version-1 bodies (every minor version, as the seeds hold them) reach the version-1 reader and
// the element readers it drives. Every read must end in a clean failure or a valid report.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSession.h"
#include "core/ErrorReporting.h"
#include "core/KwReport.h"
#include "core/ReportFile.h"
#include "platform/gui/Desktop.h"
#include "platform/runtime/Environment.h"
#include "platform/runtime/Error.h"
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
  // Font lookups cache what they load on first use; do that once here, so the cache does not
  // count as a leak of the first input that shows a dialog.
  kw::ShowErrorDialog(kw::NewErrorObject(), false);
  kw::ErrorMsg(nullptr, "", "");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  gui::Desktop::Current().ClearRecords();
  gui::Desktop::Current().ClearLog();
  auto report = kw::KwReport::Create(nullptr, rt::Value(g_path));
  if (report->IsValid()) report->Close();
  if (rt::EvalDepth() != 0 || kw::ScrambledFile()) std::abort();
  return 0;
}
