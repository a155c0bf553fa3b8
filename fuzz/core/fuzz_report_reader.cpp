// Reads damaged report files: the input picks one of the writer's files (plain, scrambled body,
// scrambled header, nested sections) and edits it (byte changes, a cut), or with its first bit
// set is itself the file. Every read must end in a clean failure or a valid report.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FakeEngine.h"
#include "FuzzSession.h"
#include "ReportWriter.h"
#include "core/ErrorReporting.h"
#include "core/Library.h"
#include "core/ReportFile.h"
#include "platform/gui/Desktop.h"
#include "platform/runtime/Environment.h"
#include "platform/runtime/Error.h"
#include "report/KwReport.h"

namespace {

std::string g_path;
std::vector<std::string> g_templates;

kwwriter::SectionSpec Section(int children) {
  kwwriter::SectionSpec s;
  kwwriter::BandSpec band;
  band.objects.resize(2);
  s.bands.push_back(band);
  s.groups.push_back({"G", "X"});
  s.variables.push_back({"v", "Report", "1", "0", "v+1"});
  if (children > 0) s.children.push_back(Section(children - 1));
  return s;
}

void MakeTemplates() {
  const std::string key = kw::odbc_key2();
  struct Variant {
    const char* signature;
    bool scrambledHeader;
    const char* block;
  };
  for (Variant v :
       {Variant{"REZ_V02.000_RPT_FILE", false, ""}, Variant{"REZ_V02.001_RPT_FILE", false, "extra"},
        Variant{"REZ_V02.001_RPT_FILE", true, ""}, Variant{"REZ_V02.001_RPT_FILE", true, "x"}}) {
    kwwriter::ReportSpec spec;
    spec.signature = v.signature;
    spec.scrambledHeader = v.scrambledHeader;
    spec.extraBlock = v.block;
    spec.sections = {Section(2), Section(0)};
    g_templates.push_back(kwwriter::ReportWriter::Build(spec, key));
  }
}

}  // namespace

// Fontconfig keeps its configuration for the process and loses track of a few blocks while
// loading it; that is not the reader's leak.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_path = fuzzsession::Start("kw_fuzz_report") + "/fuzz.rpt";
  kwtest::RegisterFakeEngine();
  kw::Library::Startup();
  fuzzsession::WarmUpDialogs();
  MakeTemplates();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string file;
  if (data[0] & 0x80) {
    file.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  } else {
    file = g_templates[data[0] % g_templates.size()];
    size_t i = 1;
    if (i + 2 <= size) {
      size_t cut = (static_cast<size_t>(data[i]) << 8 | data[i + 1]);
      if (cut < file.size() && (data[0] & 0x40)) file.resize(cut);
      i += 2;
    }
    for (; i + 3 <= size && !file.empty(); i += 3) {
      size_t at = (static_cast<size_t>(data[i]) << 8 | data[i + 1]) % file.size();
      file[at] = static_cast<char>(data[i + 2]);
    }
  }
  kwtest::ResetFakeEngine();
  fuzzsession::ReadReport(g_path, file);
  return 0;
}
