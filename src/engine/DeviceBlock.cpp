/*
 * Converts the device block of a report file between its stored bytes and a DeviceBlock. Reading
 * takes the fields in order, with each size field deciding how many bytes come next, and parses
 * the two Windows blocks only after the margins are in. Writing lays out the same fields with the
 * same widths, so a change to one direction needs its counterpart in the other.
 */
#include "engine/DeviceBlock.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace kw {

namespace {

// Reads up to `n` bytes; answers false when the stream ends first.
bool ReadBytes(std::istream& in, size_t n, std::string& out) {
  // The buffer gets its full size first so that the stream can write into it directly. After a
  // short read it is cut to the bytes that arrived.
  out.assign(n, '\0');
  if (n == 0) return true;
  in.read(out.data(), static_cast<std::streamsize>(n));
  const size_t got = static_cast<size_t>(in.gcount());
  out.resize(got);
  return got == n;
}

// The span only refers to the string's bytes, so the string must outlive it and stay unchanged.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Right-aligns the number in five characters, so 156 becomes two blanks and "156". The width holds
// for sizes up to 99999.
std::string SizeField(size_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%5zu", n);
  return buf;
}

// The format's width is only a minimum, so a longer number is cut to keep the next field in its
// place: 123456.7891 is stored as "123456.789".
std::string MarginField(double inches) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%10.4f", inches);
  std::string s = buf;
  return s.size() > DeviceBlock::kMarginWidth ? s.substr(0, DeviceBlock::kMarginWidth) : s;
}

}  // namespace

// Reading stops at the first character that is no digit, so "12x" gives 12. "-5" gives nullopt,
// while "-0" still counts as 0.
std::optional<uint32_t> ReadSizeField(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  uint32_t n = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    digits = true;
    n = n * 10 + uint32_t(text[i] - '0');  // at most five digits: no overflow
  }
  if (negative && digits && n != 0) return std::nullopt;
  return n;
}

double ReadMarginField(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string number;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-') number += '-';
    ++i;
  }
  bool point = false;
  bool digits = false;
  // "1,25" is collected as "1.25". A second separator ends the number, so "1.2.3" reads as 1.2.
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      number += c;
      digits = true;
    } else if ((c == '.' || c == ',') && !point) {
      number += '.';
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return 0;
  double v = 0;
  const char* b = number.data();
  if (*b == '-') ++b;
  // The text holds digits and one point at most, which from_chars always takes; reading it
  // ourselves keeps the result independent of the locale and the runtime's separator setting.
  std::from_chars(b, number.data() + number.size(), v);
  return number[0] == '-' ? -v : v;
}

DeviceBlockRead ReadDeviceBlock(std::istream& in) {
  DeviceBlockRead r;
  std::string field;
  auto truncated = [&]() {
    r.failure = "the device block ends before its fields";
    // A short read leaves the stream in a failed state, in which seekg would do nothing, so the
    // state is cleared before moving to the end.
    in.clear();
    in.seekg(0, std::ios::end);
    return r;
  };

  if (!ReadBytes(in, DeviceBlock::kVersionWidth, r.block.version)) return truncated();
  if (!ReadBytes(in, DeviceBlock::kSizeWidth, field)) return truncated();
  const std::optional<uint32_t> m = ReadSizeField(field);
  if (!m) {
    // A negative size says nothing about where the block ends; the reader stops here.
    r.failure = "the printer settings size \"" + field + "\" is no size";
    return r;
  }
  if (*m == 0) {
    r.ok = true;
    return r;
  }
  std::string devMode;
  if (!ReadBytes(in, *m, devMode)) return truncated();
  if (!ReadBytes(in, DeviceBlock::kSizeWidth, field)) return truncated();
  // If this size is invalid, the length of the names is unknown and the margins cannot be located,
  // so neither is read.
  const std::optional<uint32_t> k = ReadSizeField(field);
  std::string devNames;
  if (k && !ReadBytes(in, *k, devNames)) return truncated();
  // The order of these pointers is the order of the margins in the file.
  std::optional<double>* margins[] = {&r.block.left, &r.block.top, &r.block.right, &r.block.bottom};
  if (k) {
    std::string text;
    for (std::optional<double>* margin : margins) {
      if (!ReadBytes(in, DeviceBlock::kMarginWidth, text)) return truncated();
      *margin = ReadMarginField(text);
    }
  }

  // Everything is read; only now is it judged.
  if (!k) {
    r.failure = "the printer names size \"" + field + "\" is no size";
    return r;
  }
  if (*k == 0) {
    r.failure = "the device block has printer settings but no printer names";
    return r;
  }
  auto dm = gdi::DevMode::Parse(Bytes(devMode));
  if (!dm) {
    r.failure = dm.error();
    return r;
  }
  auto dn = gdi::DevNames::Parse(Bytes(devNames));
  if (!dn) {
    r.failure = dn.error();
    return r;
  }
  // The settings block declares its own size in bytes 36 and 37, low byte first: 0x9C and 0x00
  // make 156. The casts to uint8_t matter because a signed char would turn 0x9C negative.
  const size_t declared = size_t(uint8_t(devMode[36])) | size_t(uint8_t(devMode[37])) << 8;
  r.block.devModeBytes = std::min({devMode.size(), declared, gdi::DevMode::kPublicSize});
  // Both parts are stored only after both have parsed, so a failed read never leaves settings
  // without names.
  r.block.devMode = std::move(dm.value());
  r.block.devNames = std::move(dn.value());
  r.ok = true;
  return r;
}

std::vector<uint8_t> DeviceBlock::Serialize() const {
  // Adding two blanks before cutting gives exactly two characters for any version: "A" becomes "A"
  // and a blank.
  std::string out = (version + "  ").substr(0, kVersionWidth);
  if (!devMode) {
    out += SizeField(0);
    return {out.begin(), out.end()};
  }
  const std::vector<uint8_t> dm = devMode->Serialize();
  const std::vector<uint8_t> dn = devNames ? devNames->Serialize() : std::vector<uint8_t>{};
  // The size is taken from the serialized bytes, not from devModeBytes, so it matches what follows
  // it.
  out += SizeField(dm.size());
  out.append(dm.begin(), dm.end());
  out += SizeField(dn.size());
  out.append(dn.begin(), dn.end());
  // A margin that was never set is written as 1 inch, because the reader expects all four fields.
  for (const std::optional<double>& m : {left, top, right, bottom})
    out += MarginField(m.value_or(1));
  return {out.begin(), out.end()};
}

}  // namespace kw
