/*
 * Converts between a DevNames value and its stored byte block. Parse reads the three offsets,
 * resolves each through TextIn and gives up at the first one that fails, so a caller gets either
 * all three names or an error naming the bad part. Serialize works the other way: it trims the
 * names, fixes their offsets, appends the texts and fills in the header last.
 */
#include "platform/gdi/DevNames.h"

#include <algorithm>

#include "platform/gdi/detail/PaperBytes.h"

namespace gdi {

namespace {

struct TextAt {
  const char* what;
  uint16_t offset;
};

// Answers the text at `offset`, or an error when it starts or runs outside the block.
PrintResult<std::string> TextIn(std::span<const uint8_t> b, const TextAt& t) {
  // An offset inside the header would read the offsets themselves as text, so 0 to 7 are refused
  // along with anything past the end.
  if (t.offset < DevNames::kHeaderSize || t.offset >= b.size()) {
    return PrintResult<std::string>::Fail(
        std::string("printer names block: ") + t.what + " offset " + std::to_string(t.offset) +
        " lies outside the block of " + std::to_string(b.size()) + " bytes");
  }
  auto end = std::find(b.begin() + t.offset, b.end(), uint8_t{0});
  if (end == b.end()) {
    return PrintResult<std::string>::Fail(std::string("printer names block: ") + t.what +
                                          " name does not end inside the block");
  }
  return std::string(b.begin() + t.offset, end);
}

std::string UpToNul(const std::string& s) {
  return s.substr(0, s.find('\0'));
}

}  // namespace

PrintResult<DevNames> DevNames::Parse(std::span<const uint8_t> bytes) {
  // The extra byte is the least that can hold a terminating NUL; several offsets may point at the
  // same text.
  if (bytes.size() < kHeaderSize + 1) {
    return PrintResult<DevNames>::Fail("printer names block of " + std::to_string(bytes.size()) +
                                       " bytes is too short");
  }
  const TextAt parts[] = {{"driver", detail::ReadU16(bytes, 0)},
                          {"device", detail::ReadU16(bytes, 2)},
                          {"output", detail::ReadU16(bytes, 4)}};
  DevNames dn;
  std::string* targets[] = {&dn.driver, &dn.device, &dn.output};
  for (int i = 0; i < 3; ++i) {
    auto text = TextIn(bytes, parts[i]);
    if (!text) return PrintResult<DevNames>::Fail(text.error());
    *targets[i] = std::move(text.value());
  }
  dn.flags = detail::ReadU16(bytes, 6);
  return dn;
}

std::vector<uint8_t> DevNames::Serialize() const {
  const std::string dev = UpToNul(device), drv = UpToNul(driver), out = UpToNul(output);
  // Offsets are 16-bit; names are cut so that every offset still fits.
  const size_t room = 0xFFFF - kHeaderSize - 4;
  // Each name gets at most 65523 / 3 = 21841 bytes, so the last offset is at most 43692.
  std::string d1 = dev.substr(0, std::min(dev.size(), room / 3));
  std::string d2 = drv.substr(0, std::min(drv.size(), room / 3));
  std::string d3 = out.substr(0, std::min(out.size(), room / 3));
  std::vector<uint8_t> b(kHeaderSize, 0);
  const uint16_t devOff = uint16_t(kHeaderSize);
  // A 5-byte device and a 3-byte driver give offsets 8, 14 and 18; each step adds one for the NUL.
  const uint16_t drvOff = uint16_t(devOff + d1.size() + 1);
  const uint16_t outOff = uint16_t(drvOff + d2.size() + 1);
  for (const std::string* s : {&d1, &d2, &d3}) {
    b.insert(b.end(), s->begin(), s->end());
    b.push_back(0);
  }
  b.push_back(0);
  std::span<uint8_t> s(b);
  detail::WriteU16(s, 0, drvOff);
  detail::WriteU16(s, 2, devOff);
  detail::WriteU16(s, 4, outOff);
  detail::WriteU16(s, 6, flags);
  return b;
}

}  // namespace gdi
