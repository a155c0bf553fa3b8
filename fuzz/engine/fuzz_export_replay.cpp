// Export replay of damaged page recordings: whole metafiles, and single records handed to the
// record step as they come.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ExportReplay.h"
#include "platform/gdi/MeasureDC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<gdi::DC> printer = gdi::CreateInfoDC(96, 400, 400);
  xp::ExportReceiver receiver;
  std::vector<uint8_t> bytes(data, data + size);
  if (auto page = gdi::EnhMetaFile::FromBytes(bytes)) kw::ReplayPage(*page, *printer, receiver);
  if (size >= 8) {
    auto dc = gdi::CreateCompatibleDC(*printer);
    gdi::HandleTable table(8);
    kw::kwMFExportCallback(dc.get(), table, gdi::MetaRecord(data, size), 8, receiver);
  }
  return 0;
}
