// The device block of a report definition file: the printer settings and margins the report was
// designed with. Stored in plain form in every file:
//   version        2 characters (not interpreted)
//   DEVMODE size   5 characters, decimal (m); 0 ends the block here
//   DEVMODE        m bytes, the Windows settings block (public part plus driver-private bytes)
//   DEVNAMES size  5 characters, decimal (k)
//   DEVNAMES       k bytes, the Windows printer-names block
//   margins        4 x 10 characters, inches, in the order left, top, right, bottom; a comma
//                  reads as the decimal point
// The stored bytes are untrusted: sizes and offsets are checked against the block, nothing is
// read past it, and a damaged block is reported rather than used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/DevMode.h"
#include "platform/gdi/DevNames.h"

namespace kw {

struct DeviceBlock {
  static constexpr size_t kVersionWidth = 2;
  static constexpr size_t kSizeWidth = 5;
  static constexpr size_t kMarginWidth = 10;

  std::string version;
  // Both present, or neither (a block whose DEVMODE size is 0 holds no printer).
  std::optional<gdi::DevMode> devMode;
  std::optional<gdi::DevNames> devNames;
  // How many bytes of the settings' public part the file really held (the block's size and its
  // declared size, at most 156); members beyond them were zero-filled.
  size_t devModeBytes = 0;
  // Inches; present once all four fields were read.
  std::optional<double> left, top, right, bottom;

  bool HasPrinter() const { return devMode.has_value(); }
  bool HasMargins() const { return left && top && right && bottom; }

  // The block's bytes as the reader expects them (DEVMODE and DEVNAMES in their public Windows
  // layout, margins with four decimals). Without a printer: the 7-byte block.
  std::vector<uint8_t> Serialize() const;
};

// The outcome of reading a block: what could be read, and whether it can be used.
struct DeviceBlockRead {
  DeviceBlock block;
  bool ok = false;
  // Why the block cannot be used ("" when ok): a short read, a size that is no size, a settings
  // or names block that does not parse, or a names block missing beside a settings block.
  std::string failure;
};

// Reads a block at the stream's position. Every field is read before anything is checked, so
// the stream stands behind the block whatever the block holds (at its end for a truncated file).
// Sizes are bounded by their five digits, so at most 2 x 99999 bytes are buffered.
DeviceBlockRead ReadDeviceBlock(std::istream& in);

// A decimal field as the runtime reads numbers: leading blanks, an optional sign, digits; text
// that is no number reads as 0. Answers nullopt for a negative number.
std::optional<uint32_t> ReadSizeField(std::string_view text);
// A margin field: blanks, an optional sign, digits with at most one decimal separator, where a
// comma counts as a point; stops at the first other character; no digits reads as 0.
double ReadMarginField(std::string_view text);

}  // namespace kw
