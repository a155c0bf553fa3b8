#include "ui/kwEnumMetaFile.h"

#include <cstring>
#include <filesystem>
#include <map>

namespace kw {
namespace {

// The marker carries a number, not an address: a metafile is outside data, and a file name must
// never be read from where a record points.
struct MarkedFiles {
  std::map<std::uint32_t, std::string> files;
  std::uint32_t next = 1;
};

MarkedFiles& Marked() {
  static MarkedFiles m;
  return m;
}

std::int32_t& StripTotal() {
  static std::int32_t total = 0;
  return total;
}

void Put32(std::vector<std::uint8_t>& bytes, std::size_t off, std::uint32_t v) {
  if (off + 4 <= bytes.size()) std::memcpy(bytes.data() + off, &v, 4);
}

}  // namespace

std::uint32_t RegisterMarkedTempFile(const std::string& path) {
  MarkedFiles& m = Marked();
  if (m.next == 0) m.next = 1;
  const std::uint32_t id = m.next++;
  m.files[id] = path;
  return id;
}

std::int32_t MarkedStripTotal() {
  return StripTotal();
}

int kwEnumMetaFile(gdi::DC* dc, gdi::HandleTable& table, const gdi::MetaRecord& record,
                   int /*nHandles*/, std::intptr_t /*user*/) {
  std::vector<std::uint8_t> copy;
  // Every enumeration starts at its metafile's header: its strips stack from the top again.
  if (record.type() == gdi::EMR_HEADER) StripTotal() = 0;
  if (record.type() == gdi::EMR_GDICOMMENT && record.fits(12, 8) &&
      record.u32(12) == kTempFileMarker) {
    const std::uint32_t id = record.u32(16);
    if (id != 0) {
      auto it = Marked().files.find(id);
      if (it != Marked().files.end()) {
        std::error_code ec;
        std::filesystem::remove(it->second, ec);
        Marked().files.erase(it);
      }
      copy = record.copy();
      Put32(copy, 16, 0);
    }
  } else if (record.type() == gdi::EMR_STRETCHDIBITS && record.fits(76, 4)) {
    copy = record.copy();
    std::int32_t& total = StripTotal();
    Put32(copy, 28, static_cast<std::uint32_t>(total));
    // Wraps as a 32-bit sum does rather than overflowing.
    total = static_cast<std::int32_t>(static_cast<std::uint32_t>(total) + record.u32(76));
  }
  if (dc) {
    if (copy.empty())
      gdi::PlayEnhMetaFileRecord(*dc, table, record);
    else
      gdi::PlayEnhMetaFileRecord(*dc, table, gdi::MetaRecord(copy.data(), copy.size()));
  }
  return 1;
}

}  // namespace kw
