// Key encoding and collation of the three index formats.
//
// Every key of a tag has the same length in bytes. Character keys are the expression's bytes,
// cut or padded with blanks to that length, and compare byte by byte. The other types:
//   NTX  numbers: the fixed-width text of the number, leading blanks as '0', negatives with every
//        digit mapped to ',' - digit so that they sort below the positives and by value;
//        dates: YYYYMMDD ("        " empty); logicals: "T" / "F".
//   CDX  numbers and dates (Julian day) as 8-byte big-endian doubles with the sign bit flipped
//        (negatives fully inverted), so that bytes compare like the values; logicals "T" / "F".
//   MDX  numbers: a 12-byte decimal form (exponent, digit count and sign, packed digits);
//        dates: the Julian day as a little-endian double; both compare by value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/Value.h"

namespace rdd::detail {

enum class Format : uint8_t { Ntx, Cdx, Mdx };

struct KeyDesc {
  Format format = Format::Cdx;
  char type = 0;     // 'C', 'N', 'D', 'L'; 0 while not yet known
  int length = 0;    // bytes of every key
  int decimals = 0;  // NTX numeric keys
  // Keys stored highest first: NTX descending orders keep their file in the order's own order.
  bool reversed = false;
};

// The longest key each format holds.
int MaxKeyLength(Format format);

// The key type of a value ('C', 'N', 'D', 'L'), 0 for any other type.
char KeyTypeOf(const rt::Value& value);

// Fills type, length and decimals of desc from the first key value of a new order. Answers false
// when the type cannot be a key.
bool DescribeKey(const rt::Value& value, KeyDesc& desc);

// Encodes value as a full key of desc (exactly desc.length bytes). Answers false when the value's
// type does not fit the key.
bool EncodeKey(const KeyDesc& desc, const rt::Value& value, std::string& out);

// A seek value encoded for comparison: full keys for N/D/L, and for C the value's bytes (at most
// the key length) that a key must start with.
struct Probe {
  std::string bytes;
  bool prefix = false;
};
bool EncodeProbe(const KeyDesc& desc, const rt::Value& value, Probe& probe);

// Orders a stored key against a probe: < 0, 0 (equal, or starts with the probe for a prefix),
// > 0. Stored keys shorter than the probe compare on their length.
int CompareProbe(const KeyDesc& desc, std::string_view key, const Probe& probe);
// Orders two stored keys.
int CompareKeys(const KeyDesc& desc, std::string_view a, std::string_view b);

// The byte that pads a key of this type at its end (blank for C, zero otherwise): CDX leaves
// leave it out of the stored bytes.
char PadByte(const KeyDesc& desc);

// Decoders the MDX comparison needs; exposed for tests.
double DecodeMdxNumber(std::string_view key);
std::string EncodeMdxNumber(double value);

}  // namespace rdd::detail
