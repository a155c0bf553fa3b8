#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/PrinterResult.h"

namespace gdi {

// Field bits of DevMode::fields: which members a block actually carries.
enum DevModeField : uint32_t {
  DM_ORIENTATION = 0x1,
  DM_PAPERSIZE = 0x2,
  DM_PAPERLENGTH = 0x4,
  DM_PAPERWIDTH = 0x8,
  DM_SCALE = 0x10,
  DM_POSITION = 0x20,
  DM_NUP = 0x40,
  DM_DISPLAYORIENTATION = 0x80,
  DM_COPIES = 0x100,
  DM_DEFAULTSOURCE = 0x200,
  DM_PRINTQUALITY = 0x400,
  DM_COLOR = 0x800,
  DM_DUPLEX = 0x1000,
  DM_YRESOLUTION = 0x2000,
  DM_TTOPTION = 0x4000,
  DM_COLLATE = 0x8000,
  DM_FORMNAME = 0x10000,
  DM_LOGPIXELS = 0x20000,
  DM_BITSPERPEL = 0x40000,
  DM_PELSWIDTH = 0x80000,
  DM_PELSHEIGHT = 0x100000,
  DM_DISPLAYFLAGS = 0x200000,
  DM_DISPLAYFREQUENCY = 0x400000,
  DM_ICMMETHOD = 0x800000,
  DM_ICMINTENT = 0x1000000,
  DM_MEDIATYPE = 0x2000000,
  DM_DITHERTYPE = 0x4000000,
  DM_PANNINGWIDTH = 0x8000000,
  DM_PANNINGHEIGHT = 0x10000000,
  DM_DISPLAYFIXEDOUTPUT = 0x20000000,
};

// The members copied when settings move from one printer to another: orientation, paper size,
// length and width, copies, colour and duplex (the form name goes with them).
inline constexpr uint32_t kCriticalDevModeFields = 0x190F;

inline constexpr int16_t DMORIENT_PORTRAIT = 1;
inline constexpr int16_t DMORIENT_LANDSCAPE = 2;
inline constexpr int16_t DMCOLOR_MONOCHROME = 1;
inline constexpr int16_t DMCOLOR_COLOR = 2;
inline constexpr int16_t DMDUP_SIMPLEX = 1;
inline constexpr int16_t DMDUP_VERTICAL = 2;    // long edge
inline constexpr int16_t DMDUP_HORIZONTAL = 3;  // short edge
inline constexpr int16_t DMCOLLATE_FALSE = 0;
inline constexpr int16_t DMCOLLATE_TRUE = 1;
inline constexpr int16_t DMPAPER_USER = 256;
inline constexpr int16_t DMBIN_AUTO = 7;

// Printer settings with the members and layout of the ANSI DEVMODE block that report files store.
// Only the 156-byte public part is modelled; driver-private bytes are not kept.
struct DevMode {
  static constexpr size_t kPublicSize = 156;
  static constexpr size_t kNameSize = 32;  // device and form names, NUL included
  static constexpr uint16_t kSpecVersion = 0x0401;

  std::string deviceName;  // at most 31 bytes are written, so the stored name always ends
  uint16_t specVersion = kSpecVersion;
  uint16_t driverVersion = 0;
  uint32_t fields = 0;  // DevModeField bits
  int16_t orientation = DMORIENT_PORTRAIT;
  int16_t paperSize = 0;    // DMPAPER_ code; 256 = size given by length and width
  int16_t paperLength = 0;  // tenths of a millimetre
  int16_t paperWidth = 0;   // tenths of a millimetre
  int16_t scale = 100;
  int16_t copies = 1;
  int16_t defaultSource = DMBIN_AUTO;
  int16_t printQuality = 0;  // dpi when positive, DMRES_ code when negative
  int16_t color = DMCOLOR_MONOCHROME;
  int16_t duplex = DMDUP_SIMPLEX;
  int16_t yResolution = 0;
  int16_t ttOption = 0;
  int16_t collate = DMCOLLATE_FALSE;
  std::string formName;  // up to 32 bytes; a 32-byte name fills the member without a NUL
  uint16_t logPixels = 0;
  uint32_t bitsPerPel = 0;
  uint32_t pelsWidth = 0;
  uint32_t pelsHeight = 0;
  uint32_t nup = 0;  // dmDisplayFlags / dmNup
  uint32_t displayFrequency = 0;
  uint32_t icmMethod = 0;
  uint32_t icmIntent = 0;
  uint32_t mediaType = 0;
  uint32_t ditherType = 0;
  uint32_t reserved1 = 0;
  uint32_t reserved2 = 0;
  uint32_t panningWidth = 0;
  uint32_t panningHeight = 0;

  bool Has(uint32_t bits) const { return (fields & bits) == bits; }

  // Reads a stored block. Needs at least the bytes up to and including dmFields (44); a block
  // shorter than the public part, or one whose dmSize declares less, has the missing members
  // zeroed and their field bits cleared. Driver-private bytes are dropped. Never reads past
  // `bytes`. Fails on a block too short to hold the header.
  static PrintResult<DevMode> Parse(std::span<const uint8_t> bytes);

  // The 156-byte public part, little-endian, with dmSize 156 and dmDriverExtra 0.
  std::vector<uint8_t> Serialize() const;

  // Copies the critical members (kCriticalDevModeFields plus the form name) from `from`;
  // leaves `fields` unchanged.
  void CopyCriticalMembers(const DevMode& from);

  bool operator==(const DevMode&) const = default;
};

}  // namespace gdi
