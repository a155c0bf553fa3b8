// Reads a report variable's record from arbitrary bytes: a damaged record must end in the read
// error (a break to the guarded region), never in a crash or an unbounded allocation.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzInput.h"
#include "core/ReportFile.h"
#include "data/kwVariable.h"
#include "platform/runtime/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzzinput::TempPath("fuzz_variable_record_");
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  kw::ReportFile file(path);
  if (!file.IsOpen()) return 0;
  kw::kwVariable v(7);
  bool read = rt::Guarded([&] { return v.ImportCfg(file); }, false, true);
  if (read) {
    v.ReportReset();
    (void)v.MacroExpression();
  }
  return 0;
}
