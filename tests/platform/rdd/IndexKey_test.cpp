/*
 * Pins down how index keys are encoded, ordered and matched for the Ntx, Cdx and Mdx formats. A
 * KeyDesc of format, type letter, length and decimals steers the key and probe calls: EncodeKey
 * turns a value into stored bytes, CompareKeys orders two such strings, and EncodeProbe with
 * CompareProbe match a search value against a stored key. The first test fixes exact bytes; the
 * later ones check order, round trips and prefix matching.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rdd/detail/IndexKey.h"

namespace {

using rdd::detail::Format;
using rdd::detail::KeyDesc;

std::string Hex(const std::string& s) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // The byte must be unsigned: 0xC4 >> 4 is then 12, while a negative char would index before the
  // digits.
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The stored forms other programs read.
TEST(IndexKey, StoredFormsOfNumbersDatesAndLogicals) {
  struct Case {
    Format format;
    char type;
    int length;
    int decimals;
    rt::Value value;
    const char* hex;
  };
  // For Ntx, -5 in five places starts as "00005" and each digit byte c becomes 0x5C - c, so '0'
  // gives 0x2C and '5' gives 0x27, all below '0'. For Cdx, 1.0 is 3FF0000000000000 and gains the
  // top bit, while -1.0, BFF0000000000000, has all its bits flipped.
  const Case cases[] = {
      // NTX: fixed-width text, leading zeros; negatives digit-mapped so they sort first
      {Format::Ntx, 'N', 8, 2, rt::Value(12.5), "30303031322E3530"},  // "00012.50"
      {Format::Ntx, 'N', 5, 0, rt::Value(-5), "2C2C2C2C27"},          // ",,,,'"
      {Format::Ntx, 'N', 5, 0, rt::Value(0), "3030303030"},
      {Format::Ntx, 'D', 8, 0, rt::Value(rt::Date::FromYmd(2024, 2, 29)), "3230323430323239"},
      {Format::Ntx, 'D', 8, 0, rt::Value(rt::Date{}), "2020202020202020"},
      {Format::Ntx, 'L', 1, 0, rt::Value(true), "54"},
      // CDX: big-endian doubles, sign bit set for positives, negatives inverted
      {Format::Cdx, 'N', 8, 0, rt::Value(1.0), "BFF0000000000000"},
      {Format::Cdx, 'N', 8, 0, rt::Value(-1.0), "400FFFFFFFFFFFFF"},
      {Format::Cdx, 'N', 8, 0, rt::Value(0), "8000000000000000"},
      {Format::Cdx, 'D', 8, 0, rt::Value(rt::Date{2451545}), "C142B42C80000000"},
      // character keys padded with blanks, cut at the key length
      {Format::Cdx, 'C', 5, 0, rt::Value("AB"), "4142202020"},
      {Format::Mdx, 'C', 3, 0, rt::Value("ABCDE"), "414243"},
      {Format::Mdx, 'C', 1, 0, rt::Value(false), "46"},
  };
  for (const Case& c : cases) {
    KeyDesc d{c.format, c.type, c.length, c.decimals};
    std::string out;
    ASSERT_TRUE(rdd::detail::EncodeKey(d, c.value, out)) << c.hex;
    EXPECT_EQ(Hex(out), c.hex);
  }
}

// Encoded keys sort like the values in every format.
TEST(IndexKey, NumericAndDateKeysSortByValue) {
  // Ascending, and distinct at two decimals, so each key must compare strictly above the one
  // before.
  const double numbers[] = {-99999.99, -1000, -123.45, -1,    -0.5, -0.01,   0,
                            0.01,      0.25,  1,       99.99, 1000, 12345.67};
  for (Format f : {Format::Ntx, Format::Cdx, Format::Mdx}) {
    KeyDesc d{f, 'N', f == Format::Cdx ? 8 : (f == Format::Mdx ? 12 : 10), 2};
    std::string prev;
    for (size_t i = 0; i < std::size(numbers); ++i) {
      std::string k;
      ASSERT_TRUE(rdd::detail::EncodeKey(d, rt::Value(numbers[i]), k));
      if (i > 0) {
        EXPECT_LT(rdd::detail::CompareKeys(d, prev, k), 0) << numbers[i];
      }
      prev = k;
    }
    KeyDesc dd{f, 'D', 8, 0};
    std::string a, b, empty;
    ASSERT_TRUE(rdd::detail::EncodeKey(dd, rt::Value(rt::Date::FromYmd(1999, 12, 31)), a));
    ASSERT_TRUE(rdd::detail::EncodeKey(dd, rt::Value(rt::Date::FromYmd(2000, 1, 1)), b));
    // In Ntx an empty date is eight blanks, and 0x20 is below any digit, so it comes before real
    // dates.
    ASSERT_TRUE(rdd::detail::EncodeKey(dd, rt::Value(rt::Date{}), empty));
    EXPECT_LT(rdd::detail::CompareKeys(dd, a, b), 0);
    EXPECT_LT(rdd::detail::CompareKeys(dd, empty, a), 0);
  }
}

TEST(IndexKey, MdxDecimalFormRoundTrips) {
  for (double v : {0.0, 1.0, -1.0, 123.456, -0.001, 1e15, 98765432.1}) {
    // The comparison allows a difference of 4 units in the last place, so the decimal form need
    // not restore identical bits.
    EXPECT_DOUBLE_EQ(rdd::detail::DecodeMdxNumber(rdd::detail::EncodeMdxNumber(v)), v);
  }
}

// Character keys compare as bytes: cp1252 letters above 0x7F sort after ASCII.
TEST(IndexKey, CharacterKeysCompareAsBytesAndProbesAsPrefixes) {
  KeyDesc d{Format::Cdx, 'C', 4, 0};
  // The escape ends at the X, which is no hex digit. Compared as signed chars, 0xC4 would be
  // negative and sort before Z.
  EXPECT_LT(rdd::detail::CompareKeys(d, "ZZZZ", "\xC4XXX"), 0);  // Z before Ä
  EXPECT_LT(rdd::detail::CompareKeys(d, "ABC ", "ABCD"), 0);
  rdd::detail::Probe p;
  ASSERT_TRUE(rdd::detail::EncodeProbe(d, rt::Value("AB"), p));
  // Only the probe's two bytes take part, so "ABCD" matches "AB", while "ACAA" already differs at
  // its second byte.
  EXPECT_EQ(rdd::detail::CompareProbe(d, "ABCD", p), 0);
  EXPECT_GT(rdd::detail::CompareProbe(d, "ACAA", p), 0);
  ASSERT_TRUE(rdd::detail::EncodeProbe(d, rt::Value("AB "), p));
  EXPECT_NE(rdd::detail::CompareProbe(d, "ABCD", p), 0);       // the trailing blank counts
  EXPECT_FALSE(rdd::detail::EncodeProbe(d, rt::Value(1), p));  // not a C value
}

}  // namespace
