/*
 * Turns values into fixed-length index keys and orders those keys for the three formats.
 * DescribeKey settles type, length and decimals from a first value, with desc.format already set;
 * EncodeKey then builds stored keys and EncodeProbe builds seek values under the same description.
 * NTX and CDX keys are shaped so that plain byte order is value order, while MDX numbers and dates
 * are decoded back to doubles to be compared. CompareKeys and CompareProbe share that comparison
 * and flip its sign for reversed orders, so encoding and comparison must change together.
 */
#include "platform/rdd/detail/IndexKey.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/runtime/Format.h"

namespace rdd::detail {

namespace {

constexpr int kMdxNumberLength = 12;

void PutBigEndian64(uint64_t v, char* out) {
  for (int i = 7; i >= 0; --i) {
    out[i] = static_cast<char>(v & 0xFF);
    v >>= 8;
  }
}

// Positives get the sign bit set and negatives are inverted whole, so larger magnitudes below zero
// sort lower. By leading bytes, -2.0 goes from C000 to 3FFF, -1.0 from BFF0 to 400F, 0 from 0000
// to 8000 and 1.0 from 3FF0 to BFF0, which is rising order.
std::string CdxDouble(double d) {
  if (d == 0) d = 0;  // -0 sorts with 0
  uint64_t bits = std::bit_cast<uint64_t>(d);
  if (bits & (uint64_t{1} << 63)) {
    bits = ~bits;
  } else {
    bits |= uint64_t{1} << 63;
  }
  std::string out(8, '\0');
  PutBigEndian64(bits, out.data());
  return out;
}

std::string LittleEndianDouble(double d) {
  uint64_t bits = std::bit_cast<uint64_t>(d);
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) {
    out[i] = static_cast<char>(bits & 0xFF);
    bits >>= 8;
  }
  return out;
}

double FromLittleEndianDouble(std::string_view key) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) {
    bits = (bits << 8) | static_cast<unsigned char>(key[static_cast<size_t>(i)]);
  }
  return std::bit_cast<double>(bits);
}

// Fixed-width text of a number with leading zeros; the negative form maps every digit so that
// plain byte order sorts by value.
std::string NtxNumber(double value, int length, int decimals) {
  if (!std::isfinite(value)) value = 0;
  // Rounded as Str rounds (half away from zero), so that keys and seek probes both show the
  // value the way the key expression's text form does; printf alone rounds ties to even.
  value = rt::RoundHalfAway(value, decimals);
  char buf[400];
  // snprintf returns the length the full text needs, so n > length shows an overflow of the key
  // width even when buf cut the text.
  int n = std::snprintf(buf, sizeof buf, "%*.*f", length, decimals, value);
  if (n < 0 || n > length) {
    // Too wide for the key: the nearest value that fits keeps the order right.
    int intDigits = length - (decimals > 0 ? decimals + 1 : 0);
    // The minus sign takes one of the integer places. With length 6 and decimals 2, intDigits is
    // 3: the limit is 999.99 for positives and 99.99 for negatives, shown as -99.99.
    double limit =
        std::pow(10.0, value < 0 ? intDigits - 1 : intDigits) - std::pow(10.0, -decimals);
    if (limit < 0) limit = 0;
    n = std::snprintf(buf, sizeof buf, "%*.*f", length, decimals, value < 0 ? -limit : limit);
    if (n < 0 || n > length) return std::string(static_cast<size_t>(length), '9');
  }
  std::string s(buf, static_cast<size_t>(n));
  bool negative = false;
  bool anyDigit = false;
  for (char& c : s) {
    if (c == ' ') c = '0';
    if (c == '-') {
      negative = true;
      c = '0';
    }
    if (c >= '1' && c <= '9') anyDigit = true;
  }
  // A negative that rounded to zero, such as -0.00, has no digit from 1 to 9 and keeps the plain
  // zeros, so it equals the key of 0. Otherwise, at length 6 with 2 decimals, -1.50 becomes 001.50
  // and its 1 maps to '+'; the 2 of -2.50 maps to '*', one byte lower, so -2.50 sorts first.
  if (negative && anyDigit) {
    for (char& c : s) {
      if (c >= '0' && c <= '9') c = static_cast<char>(',' - (c - '0'));
    }
  }
  return s;
}

std::string Dtos(rt::Date d) {
  // Blanks sort below the digits, so empty dates come before all others.
  if (d.IsEmpty()) return std::string(8, ' ');
  int y = 0, m = 0, day = 0;
  d.ToYmd(y, m, day);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y % 10000, m, day);
  return std::string(buf, 8);
}

std::string Padded(std::string_view s, int length) {
  std::string out(s.substr(0, static_cast<size_t>(length)));
  out.resize(static_cast<size_t>(length), ' ');
  return out;
}

}  // namespace

int MaxKeyLength(Format format) {
  switch (format) {
    case Format::Ntx:
      return 256;
    case Format::Cdx:
      return 240;
    case Format::Mdx:
      return 100;
  }
  return 0;
}

char KeyTypeOf(const rt::Value& value) {
  if (value.IsString()) return 'C';
  if (value.IsNumber()) return 'N';
  if (value.IsDate()) return 'D';
  if (value.IsLogical()) return 'L';
  return 0;
}

// The length of a character key is that of this first value; EncodeKey cuts or pads later values
// to it.
bool DescribeKey(const rt::Value& value, KeyDesc& desc) {
  desc.type = KeyTypeOf(value);
  desc.decimals = 0;
  switch (desc.type) {
    case 'C':
      desc.length = static_cast<int>(value.AsString().size());
      return true;
    case 'L':
      desc.length = 1;
      return true;
    case 'D':
      desc.length = 8;
      return true;
    case 'N':
      if (desc.format == Format::Cdx) {
        desc.length = 8;
      } else if (desc.format == Format::Mdx) {
        desc.length = kMdxNumberLength;
      } else if (const rt::Float* f = value.FloatPtr()) {
        // The width and decimals the number shows with, as a field value carries them.
        desc.decimals = f->decimals >= 0 ? f->decimals : 2;
        desc.length = f->width > 0 ? f->width : 10 + desc.decimals + 1;
        // Leaves room for a leading digit and the point: 2 decimals need at least 4 bytes, as in
        // 0.00.
        if (desc.decimals > 0 && desc.decimals + 2 > desc.length) desc.length = desc.decimals + 2;
      } else {
        desc.length = 10;
      }
      return true;
    default:
      return false;
  }
}

bool EncodeKey(const KeyDesc& desc, const rt::Value& value, std::string& out) {
  char type = KeyTypeOf(value);
  if (type == 'L' && desc.type == 'C') {
    // Formats without a logical key type hold logicals as "T" / "F".
    out = Padded(value.AsLogical() ? "T" : "F", desc.length);
    return true;
  }
  if (type != desc.type) return false;
  switch (type) {
    case 'C':
      if (value.IsString()) out = Padded(value.AsString(), desc.length);
      return true;
    case 'L':
      out = value.AsLogical() ? "T" : "F";
      return true;
    case 'D':
      if (desc.format == Format::Ntx) {
        out = Dtos(value.AsDate());
      } else if (desc.format == Format::Cdx) {
        out = CdxDouble(value.AsDate().julian);
      } else {
        out = LittleEndianDouble(value.AsDate().julian);
      }
      return true;
    case 'N':
      if (desc.format == Format::Ntx) {
        out = NtxNumber(value.AsDouble(), desc.length, desc.decimals);
      } else if (desc.format == Format::Cdx) {
        out = CdxDouble(value.AsDouble());
      } else {
        out = EncodeMdxNumber(value.AsDouble());
      }
      out.resize(static_cast<size_t>(desc.length), '\0');
      return true;
    default:
      return false;
  }
}

bool EncodeProbe(const KeyDesc& desc, const rt::Value& value, Probe& probe) {
  if (desc.type == 'C' && value.IsString()) {
    const std::string& s = value.AsString();
    // Left unpadded, so that a seek for AB finds the first key starting with AB rather than just
    // AB followed by blanks.
    probe.bytes = s.substr(0, static_cast<size_t>(desc.length));
    probe.prefix = true;
    return true;
  }
  probe.prefix = false;
  if (desc.format == Format::Ntx && desc.type == 'N' && value.IsNumber()) {
    // A number too wide for the key sorts beyond every key rather than onto the widest one.
    char buf[400];
    const double rounded = rt::RoundHalfAway(value.AsDouble(), desc.decimals);
    int n = std::snprintf(buf, sizeof buf, "%*.*f", desc.length, desc.decimals, rounded);
    // EncodeKey would clamp such a number to the widest key and could match a stored one. Bytes of
    // 0x00 or 0xFF lie outside the characters a number key uses, so the probe falls before or
    // after the keys, and equals none.
    if (n < 0 || n > desc.length || !std::isfinite(value.AsDouble())) {
      probe.bytes.assign(static_cast<size_t>(desc.length), value.AsDouble() < 0 ? '\0' : '\xFF');
      return true;
    }
  }
  return EncodeKey(desc, value, probe.bytes);
}

namespace {

int CompareNatural(const KeyDesc& desc, std::string_view a, std::string_view b) {
  // Little-endian doubles and the MDX decimal form do not sort by their bytes. Keys shorter than 8
  // bytes fall through to the byte comparison, which keeps the double decoder within the key.
  if (desc.format == Format::Mdx && a.size() >= 8 && b.size() >= 8) {
    if (desc.type == 'D' || desc.type == 'N') {
      double x = desc.type == 'D' ? FromLittleEndianDouble(a) : DecodeMdxNumber(a);
      double y = desc.type == 'D' ? FromLittleEndianDouble(b) : DecodeMdxNumber(b);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
  }
  size_t n = std::min(a.size(), b.size());
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Bytes of the key beyond the probe are ignored: ABCD against AB gives 0, while A against AB gives
// -1.
int ComparePrefix(std::string_view key, const Probe& probe) {
  size_t n = std::min(key.size(), probe.bytes.size());
  int c = n ? std::memcmp(key.data(), probe.bytes.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  return key.size() < probe.bytes.size() ? -1 : 0;
}

}  // namespace

int CompareKeys(const KeyDesc& desc, std::string_view a, std::string_view b) {
  int c = CompareNatural(desc, a, b);
  // Reversed keys are stored highest first; the flipped sign makes them rise in stored order, as
  // the binary search in TreeCursor::Bound needs.
  return desc.reversed ? -c : c;
}

int CompareProbe(const KeyDesc& desc, std::string_view key, const Probe& probe) {
  int c = probe.prefix ? ComparePrefix(key, probe) : CompareNatural(desc, key, probe.bytes);
  return desc.reversed ? -c : c;
}

char PadByte(const KeyDesc& desc) {
  return desc.type == 'C' || desc.type == 0 ? ' ' : '\0';
}

// The value is stored as 0.digits times a power of ten. For 12.5 the digits are 125 and the
// exponent is 2, so the bytes are 36 0C 12 50 and then zeros; -12.5 has 8C as its second byte.
std::string EncodeMdxNumber(double value) {
  std::string out(kMdxNumberLength, '\0');
  if (!std::isfinite(value) || value == 0) {
    out[0] = 0x34;
    return out;
  }
  bool negative = value < 0;
  char buf[64];
  // d.ddddddddddddddddddde+XX: 20 significant digits at most.
  std::snprintf(buf, sizeof buf, "%.19e", std::fabs(value));
  std::string digits;
  for (const char* p = buf; *p && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') digits.push_back(*p);
  }
  // printf puts one digit before the point and the stored form none, hence the added 1.
  int exponent = std::atoi(std::strchr(buf, 'e') + 1) + 1;
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.size() > 20) digits.resize(20);
  // Too small an exponent for the first byte gives the key of zero; too large a one is held at 75
  // with the digits kept.
  if (exponent < -0x34) return EncodeMdxNumber(0);
  if (exponent > 0x7F - 0x34) exponent = 0x7F - 0x34;
  out[0] = static_cast<char>(0x34 + exponent);
  // At most 20 digits shift to 0x50, which leaves the top bit free for the sign.
  out[1] = static_cast<char>((digits.size() << 2) | (negative ? 0x80 : 0));
  for (size_t i = 0; i < digits.size(); ++i) {
    int d = digits[i] - '0';
    out[2 + i / 2] = static_cast<char>(out[2 + i / 2] | (i % 2 == 0 ? d << 4 : d));
  }
  return out;
}

double DecodeMdxNumber(std::string_view key) {
  if (key.size() < 2) return 0;
  auto b1 = static_cast<unsigned char>(key[1]);
  size_t count = (b1 >> 2) & 0x1F;
  if (count == 0) return 0;
  // The digit count comes from the key itself, so it is held to 20 and to the two digits per byte
  // that the key has room for.
  count = std::min<size_t>(count, std::min<size_t>(20, (key.size() - 2) * 2));
  std::string text = "0.";
  for (size_t i = 0; i < count; ++i) {
    auto byte = static_cast<unsigned char>(key[2 + i / 2]);
    int d = i % 2 == 0 ? byte >> 4 : byte & 0x0F;
    // A half byte above 9 is no decimal digit and is read as 9, which keeps the text valid for
    // strtod.
    text.push_back(static_cast<char>('0' + (d > 9 ? 9 : d)));
  }
  int exponent = static_cast<unsigned char>(key[0]) - 0x34;
  text += "e" + std::to_string(exponent);
  double v = std::strtod(text.c_str(), nullptr);
  return (b1 & 0x80) ? -v : v;
}

}  // namespace rdd::detail
