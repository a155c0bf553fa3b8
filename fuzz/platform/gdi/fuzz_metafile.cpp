// Page metafile loading, playback and enumeration from untrusted bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/ImageDC.h"
#include "platform/gdi/Metafile.h"

// fontconfig keeps its configuration and cairo its font options for the life of the process;
// neither is our leak.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libcairo\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto mf = gdi::EnhMetaFile::FromBytes(std::vector<std::uint8_t>(data, data + size));
  if (!mf) return 0;
  auto dc = gdi::ImageDC::Create(64, 64);
  gdi::PlayEnhMetaFile(*dc, *mf);
  gdi::RECT dest{0, 0, 32, 16};
  gdi::EnumEnhMetaFile(
      dc.get(), *mf,
      [](gdi::DC* d, gdi::HandleTable& t, const gdi::MetaRecord& r, int) {
        gdi::PlayEnhMetaFileRecord(*d, t, r);
        return true;
      },
      &dest);
  return 0;
}
