// Reads any bytes as the engine's settings file: every key the engine reads, whole sections, the
// data-driver list built from it, and a write and delete that must leave the file readable.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSession.h"
#include "core/kwIniFileSpec.h"
#include "data/DataDriverList.h"
#include "platform/runtime/Environment.h"

namespace {
std::string g_path;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_path = fuzzsession::WorkFolder("kw_fuzz_ini") + "/KWWIN.INI";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const kw::kwIniFileSpec ini = kw::kwIniFileSpec::Engine();
  for (const char* section : {"Environment", "Engine", "DataDrivers", "FunctionLibs", "Limits"})
    (void)ini.GetSection(section);
  for (const char* key : {"TempPath", "DataPath", "RptPath", "LanguageDLL32"})
    (void)ini.GetString("Environment", key, "x");
  (void)ini.GetInt("Engine", "Yield");
  (void)ini.GetStringUpper("Engine", "Yield");
  kw::InitKwDataSourceList();
  (void)kw::_GetDS();
  ini.WriteString("Engine", "Yield", "25");
  ini.WriteInt("Environment", "New", -7);
  ini.DeleteEntry("Environment", "TempPath");
  ini.DeleteSection("FunctionLibs");
  (void)ini.GetInt("Engine", "Yield");
  (void)ini.GetSection("Environment");
  return 0;
}
