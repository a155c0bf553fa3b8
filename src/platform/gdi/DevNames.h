#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/PrinterResult.h"

namespace gdi {

inline constexpr uint16_t DN_DEFAULTPRN = 1;

// The printer's names as the DEVNAMES block that report files store: four 16-bit members
// (driver, device and output offsets, then wDefault) followed by NUL-ended texts.
struct DevNames {
  static constexpr size_t kHeaderSize = 8;

  std::string driver;
  std::string device;
  std::string output;  // the port
  uint16_t flags = 0;  // wDefault; DN_DEFAULTPRN marks the default printer

  bool isDefault() const { return (flags & DN_DEFAULTPRN) != 0; }

  // Reads a stored block. Each offset must lie behind the header and inside the block, and
  // each text must end (NUL) inside the block; otherwise the block is rejected. Never reads
  // past `bytes`.
  static PrintResult<DevNames> Parse(std::span<const uint8_t> bytes);

  // The block in the order device, driver, port (offsets 8, 9 + device length, 10 + device
  // length + driver length) with a closing extra NUL. Texts are cut where they contain a NUL.
  std::vector<uint8_t> Serialize() const;

  bool operator==(const DevNames&) const = default;
};

}  // namespace gdi
