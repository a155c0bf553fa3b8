#include "platform/runtime/Text.h"

#include <gtest/gtest.h>

namespace rt {
namespace {

struct CaseMap {
  unsigned char upper;
  unsigned char lower;
};

// Every cp1252 letter pair, including the ones outside the Latin-1 block.
const CaseMap kPairs[] = {
    {'A', 'a'},   {'Z', 'z'},   {0xC0, 0xE0}, {0xC9, 0xE9}, {0xD6, 0xF6}, {0xD8, 0xF8},
    {0xDE, 0xFE}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF},
};

TEST(TextCase, LetterPairsMapBothWays) {
  for (const CaseMap& c : kPairs) {
    char up = static_cast<char>(c.upper), low = static_cast<char>(c.lower);
    EXPECT_EQ(UpperChar(low), up) << int(c.lower);
    EXPECT_EQ(LowerChar(up), low) << int(c.upper);
    EXPECT_TRUE(IsUpper(up) && !IsLower(up) && IsAlpha(up)) << int(c.upper);
    EXPECT_TRUE(IsLower(low) && !IsUpper(low) && IsAlpha(low)) << int(c.lower);
  }
}

TEST(TextCase, NonLettersAndUnpairedLettersStay) {
  // Multiplication and division signs sit between the accented letters; sharp s and y
  // diaeresis' neighbours must not move; digits and punctuation never change.
  const unsigned char kFixed[] = {0xD7, 0xF7, 0xDF, 0xB5, '0', '@', '[', '`', '{', 0x80, 0xA0, 0};
  for (unsigned char c : kFixed) {
    char ch = static_cast<char>(c);
    EXPECT_EQ(UpperChar(ch), ch) << int(c);
    EXPECT_EQ(LowerChar(ch), ch) << int(c);
  }
  EXPECT_FALSE(IsAlpha(static_cast<char>(0xD7)));
  EXPECT_FALSE(IsAlpha(static_cast<char>(0xF7)));
  EXPECT_TRUE(IsLower(static_cast<char>(0xDF)));
  EXPECT_TRUE(IsAlpha(static_cast<char>(0xAA)));
  EXPECT_FALSE(IsUpper(static_cast<char>(0xAA)) || IsLower(static_cast<char>(0xAA)));
}

TEST(TextCase, StringsKeepLengthAndEmbeddedZeros) {
  std::string s("ab\0\xE9\xFF", 5);
  EXPECT_EQ(Upper(s), std::string("AB\0\xC9\x9F", 5));
  EXPECT_EQ(Lower(Upper(s)), s);
}

TEST(TextClass, Digits) {
  for (int c = 0; c < 256; ++c) EXPECT_EQ(IsDigit(static_cast<char>(c)), c >= '0' && c <= '9') << c;
  EXPECT_FALSE(IsAlpha('5'));
  EXPECT_FALSE(IsAlpha('_'));
}

struct CompareCase {
  const char* a;
  const char* b;
  int sign;
};

const CompareCase kCompares[] = {
    {"abc", "ABC", 0},
    {"abc", "abd", -1},
    {"ab", "abc", -1},
    {"abc", "ab", 1},
    {"", "", 0},
    {"", "a", -1},
    {"\xE9t\xE9", "\xC9T\xC9", 0},
    {"Z", "a", 1},  // folded: 'Z' > 'A'
    {"\xFF", "\x9F", 0},
    {"\xE9", "f", 1},  // bytes compare unsigned
};

TEST(TextCompare, NoCaseTable) {
  for (const CompareCase& c : kCompares) {
    int r = CompareNoCase(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(EqualsNoCase(c.a, c.b), c.sign == 0) << c.a << " vs " << c.b;
  }
}

TEST(TextUtf8, KnownCharacters) {
  EXPECT_EQ(ToUtf8("A\xE9\x80\x9F\x85"), "A\xC3\xA9\xE2\x82\xAC\xC5\xB8\xE2\x80\xA6");
  EXPECT_EQ(FromUtf8("A\xC3\xA9\xE2\x82\xAC\xC5\xB8\xE2\x80\xA6"), "A\xE9\x80\x9F\x85");
}

TEST(TextUtf8, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(FromUtf8(ToUtf8(all)), all);
}

struct Utf8Case {
  const char* utf8;
  const char* cp1252;
};

const Utf8Case kBadUtf8[] = {
    {"\xE4\xB8\xAD", "?"},        // CJK: not in cp1252
    {"\xF0\x9F\x98\x80x", "?x"},  // emoji
    {"\xC3", "?"},                // truncated sequence
    {"\xC3x", "?x"},              // bad continuation
    {"\x80", "?"},                // stray continuation byte
    {"\xC0\x80", "??"},           // overlong zero
    {"\xED\xA0\x80", "???"},      // surrogate
    {"\xC2\x80", "?"},            // U+0080 is a C1 control cp1252 uses for the euro sign
    {"\xC2\x81", "\x81"},         // an undefined byte round-trips through its C1 control
};

TEST(TextUtf8, UnmappableAndMalformedBecomeQuestionMarks) {
  for (const Utf8Case& c : kBadUtf8) EXPECT_EQ(FromUtf8(c.utf8), c.cp1252) << c.utf8;
}

}  // namespace
}  // namespace rt
