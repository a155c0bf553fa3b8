// Printer settings and printer names blocks as report files store them: parsing never reads
// past the block, and what parses writes back to a block that parses to the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/gdi/DevMode.h"
#include "platform/gdi/DevNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  if (auto dm = gdi::DevMode::Parse(bytes)) {
    const auto once = dm->Serialize();
    auto again = gdi::DevMode::Parse(once);
    if (!again || again->Serialize() != once) std::abort();
  }
  if (auto dn = gdi::DevNames::Parse(bytes)) {
    const auto once = dn->Serialize();
    auto again = gdi::DevNames::Parse(once);
    if (!again || again->Serialize() != once) std::abort();
  }
  return 0;
}
