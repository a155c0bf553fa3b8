/*
 * Checks the splitter that TokenInit prepares and TokenNext advances. TokenInit rewrites the
 * separators inside the caller's text, so the same string must be passed on to TokenNext; the
 * position is kept between the calls and read through the separator functions.
 */
#include "core/Tokenizer.h"

#include <gtest/gtest.h>

#include <vector>

namespace kw {
namespace {

// The text is taken by value because TokenInit changes it, which leaves the case table as it was.
std::vector<std::string> Fields(std::string text, const std::string& seps, bool quotes, int calls) {
  TokenInit(text, seps, quotes);
  std::vector<std::string> out;
  for (int i = 0; i < calls; ++i) out.push_back(TokenNext(text));
  return out;
}

TEST(Tokenizer, SplitsFields) {
  struct Case {
    std::string text, seps;
    bool quotes;
    std::vector<std::string> fields;  // one more call than fields gives ""
  };
  // With quotes on, separators inside double quotes, single quotes or brackets do not split, even
  // when the quote opens in mid-field as in "b'c,d'". A lone closing bracket has no effect. A
  // trailing separator yields one more empty field.
  const Case kCases[] = {
      {"", "\x01", false, {""}},
      {std::string("a\x01\x01"
                   "b"),
       "\x01",
       false,
       {"a", "", "b", ""}},
      {"a,\"b,c\",[d,e],'f\"g',h", ",", true, {"a", "\"b,c\"", "[d,e]", "'f\"g'", "h", ""}},
      {"a],b'c,d'", ",", true, {"a]", "b'c,d'", ""}},
      {"a\"b,c", ",\"", false, {"a", "b", "c", ""}},
      {"x,", ",", false, {"x", "", ""}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Fields(c.text, c.seps, c.quotes, static_cast<int>(c.fields.size())), c.fields)
        << c.text;
  }
}

TEST(Tokenizer, ReportsSeparatorPositions) {
  std::string text =
      "a\x01"
      "b";
  TokenInit(text, "\x01");
  // Positions count from 1, with 0 for the start: the separator of this three-byte text is at 2,
  // and the end counts as a separator at 4.
  EXPECT_EQ(RightTokenSepPos(), 0u);
  EXPECT_FALSE(TokenEnd());
  EXPECT_EQ(TokenNext(text), "a");
  EXPECT_EQ(LeftTokenSepPos(), 0u);
  EXPECT_EQ(RightTokenSepPos(), 2u);
  EXPECT_EQ(TokenNext(text), "b");
  EXPECT_EQ(LeftTokenSepPos(), 2u);
  EXPECT_EQ(RightTokenSepPos(), 4u);
  EXPECT_TRUE(TokenEnd());
  EXPECT_EQ(TokenNext(text), "");
  EXPECT_EQ(RightTokenSepPos(), 4u);
}

TEST(Tokenizer, RewritesTheCallersText) {
  std::string text = "a;b";
  TokenInit(text, ";");
  EXPECT_EQ(text, std::string("a\x01"
                              "b"));
}

TEST(Tokenizer, WindowsConversions) {
  EXPECT_EQ(WinInt(2.5), 3);
  EXPECT_EQ(WinInt(-2.5), -3);
  // Values too large stop at the highest 32-bit number, while WinUInt keeps the bits, so all ones
  // read as -1. In kwchrWord the low byte comes first: 66 gives "B", then 65 gives "A".
  EXPECT_EQ(WinInt(1e12), 2147483647);
  EXPECT_EQ(WinUInt(0xFFFFFFFFu), -1);
  EXPECT_EQ(kwchrWord(static_cast<uint16_t>(65 * 256 + 66)), "BA");
}

}  // namespace
}  // namespace kw
