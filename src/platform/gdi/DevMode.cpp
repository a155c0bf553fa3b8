#include "platform/gdi/DevMode.h"

#include <algorithm>

#include "platform/gdi/detail/PaperBytes.h"

namespace gdi {

using detail::ReadI16;
using detail::ReadText;
using detail::ReadU16;
using detail::ReadU32;

namespace {

constexpr size_t kOffSpecVersion = 32;
constexpr size_t kOffDriverVersion = 34;
constexpr size_t kOffSize = 36;
constexpr size_t kOffDriverExtra = 38;
constexpr size_t kOffFields = 40;
constexpr size_t kHeaderSize = 44;  // through dmFields
constexpr size_t kOffFormName = 70;

// Where each flagged member lives, so that a block cut short loses exactly the members it no
// longer holds (and their bits), never a neighbour's.
struct MemberSpan {
  uint32_t bit;
  size_t offset;
  size_t size;
};
constexpr MemberSpan kMembers[] = {
    {DM_ORIENTATION, 44, 2},
    {DM_PAPERSIZE, 46, 2},
    {DM_PAPERLENGTH, 48, 2},
    {DM_PAPERWIDTH, 50, 2},
    {DM_SCALE, 52, 2},
    {DM_COPIES, 54, 2},
    {DM_DEFAULTSOURCE, 56, 2},
    {DM_PRINTQUALITY, 58, 2},
    {DM_COLOR, 60, 2},
    {DM_DUPLEX, 62, 2},
    {DM_YRESOLUTION, 64, 2},
    {DM_TTOPTION, 66, 2},
    {DM_COLLATE, 68, 2},
    {DM_FORMNAME, 70, 32},
    {DM_LOGPIXELS, 102, 2},
    {DM_BITSPERPEL, 104, 4},
    {DM_PELSWIDTH, 108, 4},
    {DM_PELSHEIGHT, 112, 4},
    {DM_NUP | DM_DISPLAYFLAGS, 116, 4},
    {DM_DISPLAYFREQUENCY, 120, 4},
    {DM_ICMMETHOD, 124, 4},
    {DM_ICMINTENT, 128, 4},
    {DM_MEDIATYPE, 132, 4},
    {DM_DITHERTYPE, 136, 4},
    {DM_PANNINGWIDTH, 148, 4},
    {DM_PANNINGHEIGHT, 152, 4},
};

}  // namespace

PrintResult<DevMode> DevMode::Parse(std::span<const uint8_t> bytes) {
  if (bytes.size() < kHeaderSize) {
    return PrintResult<DevMode>::Fail("printer settings block of " + std::to_string(bytes.size()) +
                                      " bytes is too short (at least " +
                                      std::to_string(kHeaderSize) + " needed)");
  }
  const size_t declared = ReadU16(bytes, kOffSize);
  if (declared < kHeaderSize) {
    return PrintResult<DevMode>::Fail("printer settings block declares a size of " +
                                      std::to_string(declared) + " bytes");
  }
  // The public part is what both the block and its declared size hold; anything after it
  // (driver-private bytes, or members of a later layout) is not ours to read.
  const size_t publicSize = std::min({declared, bytes.size(), kPublicSize});
  std::span<const uint8_t> b = bytes.first(publicSize);

  DevMode dm;
  dm.deviceName = ReadText(b, 0, kNameSize);
  dm.specVersion = ReadU16(b, kOffSpecVersion);
  dm.driverVersion = ReadU16(b, kOffDriverVersion);
  (void)ReadU16(b, kOffDriverExtra);
  dm.fields = ReadU32(b, kOffFields);
  for (const MemberSpan& m : kMembers) {
    if (m.offset + m.size > publicSize) dm.fields &= ~m.bit;
  }
  // Readers answer 0 for members outside `b`: the zero padding of a short block.
  dm.orientation = ReadI16(b, 44);
  dm.paperSize = ReadI16(b, 46);
  dm.paperLength = ReadI16(b, 48);
  dm.paperWidth = ReadI16(b, 50);
  dm.scale = ReadI16(b, 52);
  dm.copies = ReadI16(b, 54);
  dm.defaultSource = ReadI16(b, 56);
  dm.printQuality = ReadI16(b, 58);
  dm.color = ReadI16(b, 60);
  dm.duplex = ReadI16(b, 62);
  dm.yResolution = ReadI16(b, 64);
  dm.ttOption = ReadI16(b, 66);
  dm.collate = ReadI16(b, 68);
  // A form name cut by the end of the block is no name: it is dropped with its bit.
  if (kOffFormName + kNameSize <= publicSize) dm.formName = ReadText(b, kOffFormName, kNameSize);
  dm.logPixels = ReadU16(b, 102);
  dm.bitsPerPel = ReadU32(b, 104);
  dm.pelsWidth = ReadU32(b, 108);
  dm.pelsHeight = ReadU32(b, 112);
  dm.nup = ReadU32(b, 116);
  dm.displayFrequency = ReadU32(b, 120);
  dm.icmMethod = ReadU32(b, 124);
  dm.icmIntent = ReadU32(b, 128);
  dm.mediaType = ReadU32(b, 132);
  dm.ditherType = ReadU32(b, 136);
  dm.reserved1 = ReadU32(b, 140);
  dm.reserved2 = ReadU32(b, 144);
  dm.panningWidth = ReadU32(b, 148);
  dm.panningHeight = ReadU32(b, 152);
  return dm;
}

std::vector<uint8_t> DevMode::Serialize() const {
  using detail::WriteText;
  using detail::WriteU16;
  using detail::WriteU32;
  std::vector<uint8_t> out(kPublicSize, 0);
  std::span<uint8_t> b(out);
  // One byte short of the member so the stored device name always ends in a NUL.
  WriteText(b, 0, deviceName, kNameSize - 1);
  WriteU16(b, kOffSpecVersion, specVersion);
  WriteU16(b, kOffDriverVersion, driverVersion);
  WriteU16(b, kOffSize, uint16_t(kPublicSize));
  WriteU16(b, kOffDriverExtra, 0);
  WriteU32(b, kOffFields, fields);
  auto w16 = [&](size_t at, int16_t v) { WriteU16(b, at, uint16_t(v)); };
  w16(44, orientation);
  w16(46, paperSize);
  w16(48, paperLength);
  w16(50, paperWidth);
  w16(52, scale);
  w16(54, copies);
  w16(56, defaultSource);
  w16(58, printQuality);
  w16(60, color);
  w16(62, duplex);
  w16(64, yResolution);
  w16(66, ttOption);
  w16(68, collate);
  WriteText(b, kOffFormName, formName, kNameSize);
  WriteU16(b, 102, logPixels);
  WriteU32(b, 104, bitsPerPel);
  WriteU32(b, 108, pelsWidth);
  WriteU32(b, 112, pelsHeight);
  WriteU32(b, 116, nup);
  WriteU32(b, 120, displayFrequency);
  WriteU32(b, 124, icmMethod);
  WriteU32(b, 128, icmIntent);
  WriteU32(b, 132, mediaType);
  WriteU32(b, 136, ditherType);
  WriteU32(b, 140, reserved1);
  WriteU32(b, 144, reserved2);
  WriteU32(b, 148, panningWidth);
  WriteU32(b, 152, panningHeight);
  return out;
}

void DevMode::CopyCriticalMembers(const DevMode& from) {
  orientation = from.orientation;
  paperSize = from.paperSize;
  paperLength = from.paperLength;
  paperWidth = from.paperWidth;
  copies = from.copies;
  color = from.color;
  duplex = from.duplex;
  formName = from.formName;
}

}  // namespace gdi
