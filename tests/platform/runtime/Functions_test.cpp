/*
 * Checks the runtime's built-in functions by calling them through a registry by name, the way a
 * by-name lookup would reach them, and comparing the results with literal expectations. Before
 * each test the fixture resets the settings and fills a fresh registry. Call then turns one
 * invocation into an Outcome, either a value or an error code, and RunTable feeds rows of name,
 * arguments and expected value through Call. Tests that expect an error, or whose result depends
 * on the clock or the random sequence, use Call directly and assert on the Outcome themselves.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/runtime/Error.h"
#include "platform/runtime/FunctionRegistry.h"
#include "platform/runtime/RuntimeFunctions.h"
#include "platform/runtime/Settings.h"

namespace rt {
namespace {

// Passes -1 as the decimals unless a row states them, as Val("  12.50") does with F(12.5, 2).
Value F(double v, int dec = -1) {
  return Value::FromFloat(v, -1, dec);
}
// Fixes the integer width at 32 bits; rows whose result needs 64 bits build the Value from an
// int64_t instead.
Value L(int32_t v) {
  return Value(v);
}
Value D(int y, int m, int d) {
  return Value(Date::FromYmd(y, m, d));
}
// A default-constructed Value, which rows also pass in an argument slot to mean "not given", as in
// Str(5, nil, 2).
const Value kNil;
// Holds a date without a day in it: ValType still answers "D", yet Empty is true. Impossible dates
// such as 02/30/2026 are expected to come back as this value rather than as an error.
const Value kEmptyDate{Date{}};
const std::string kCRLF = "\r\n";
// Byte 141 followed by a line feed marks a soft line break. The cast is needed because 141 lies
// outside the range of a signed char.
const std::string kSoft = std::string(1, static_cast<char>(141)) + "\n";

// A call's outcome for comparison: the value, or "error <gencode>" when the function raised.
struct Outcome {
  Value value;
  // Stays 0 when the call succeeds, and is -1 when something was raised that carried no error
  // object.
  int32_t error = 0;
};

// Googletest builds a new fixture object for each test, so registrations never carry over from one
// test to the next.
class FunctionsTest : public ::testing::Test {
 protected:
  // Resetting the settings first keeps results such as DToC's "12/25/2026" and ConDate's reading
  // of year 26 as 1926 independent of what ran before.
  void SetUp() override {
    RestoreSettings(SettingsState{});
    RegisterRuntimeFunctions(registry_);
  }

  // An unknown name records a failure but does not stop the test; the caller gets a default
  // Outcome, whose error of 0 looks like success, so the added failure is what reveals the
  // problem.
  Outcome Call(std::string_view name, std::vector<Value> args) {
    NativeFunction fn = registry_.Find(name);
    if (!fn) {
      ADD_FAILURE() << "not registered: " << name;
      return {};
    }
    // Has to exist before Sequence starts and stays alive until Call returns, so the trapping
    // error block is in force for the whole invocation.
    ErrorBlockGuard trap(TrapErrorBlock());
    Outcome out;
    // The first lambda's result becomes the value. If it breaks, the second lambda records the
    // code in out.error and returns nil, so a raised error always comes with a nil value.
    out.value = Sequence([&] { return fn(Args(args)); },
                         [&](const Value& broken) {
                           ErrorRef e = BreakException(broken).error();
                           out.error = e ? e->genCode : -1;
                           return Value();
                         });
    return out;
  }

  struct Case {
    const char* name;
    std::vector<Value> args;
    Value expected;
  };

  // Uses EXPECT checks throughout, so one bad row does not hide the rows after it. Rows count from
  // 1, and the number in the message tells apart rows that test the same function.
  void RunTable(std::initializer_list<Case> cases) {
    int row = 0;
    for (const Case& c : cases) {
      ++row;
      Outcome got = Call(c.name, c.args);
      EXPECT_EQ(got.error, 0) << c.name << " row " << row;
      // The type is checked apart from the value, so a result of the wrong type is reported as
      // such and not just as a mismatch.
      EXPECT_EQ(got.value.type(), c.expected.type()) << c.name << " row " << row;
      EXPECT_TRUE(got.value.ExactlyEquals(c.expected))
          << c.name << " row " << row << ": got '" << got.value.AsString() << "' "
          << got.value.AsDouble();
    }
  }

  FunctionRegistry registry_;
  // Constructed with the fixture, thus before SetUp changes the settings, and destroyed after the
  // test body has finished.
  SettingsGuard guard_;
};

TEST_F(FunctionsTest, EveryLibraryFunctionIsRegisteredAndRegisteringAgainIsHarmless) {
  const char* names[] = {
      "AllTrim",  "Asc",       "At",      "RAt",     "Chr",    "Left",     "Right",    "SubStr",
      "Len",      "Lower",     "Upper",   "LTrim",   "Trim",   "RTrim",    "Space",    "Replicate",
      "Stuff",    "StrTran",   "PadR",    "PadL",    "PadC",   "Pad",      "IsAlpha",  "IsDigit",
      "IsLower",  "IsUpper",   "Descend", "AtC",     "Occurs", "Proper",   "MemoLine", "MLCount",
      "MemoTran", "HardCR",    "ATLine",  "ATCLine", "Abs",    "Int",      "Integer",  "Round",
      "SqRt",     "Log",       "Exp",     "Rand",    "Max",    "Min",      "Str",      "StrZero",
      "Val",      "Mod",       "Ceil",    "Cos",     "Sin",    "Tan",      "Cot",      "CDoW",
      "CMonth",   "CToD",      "DToC",    "DToS",    "SToD",   "Day",      "Month",    "Year",
      "DoW",      "Date",      "Today",   "Time",    "Time24", "ElapTime", "ConDate",  "ConTime",
      "NToCDoW",  "NToCMonth", "Empty",   "iif",     "IIf",    "ValType",  "Type",     "IsNil",
      "Between"};
  // SetUp has already registered everything once, so this is the second pass over the same
  // registry.
  RegisterRuntimeFunctions(registry_);
  for (const char* n : names) EXPECT_TRUE(registry_.Contains(n)) << n;
  // The list holds the spelling "SubStr"; finding both other spellings shows that lookup ignores
  // case.
  EXPECT_TRUE(registry_.Contains("SUBSTR"));
  EXPECT_TRUE(registry_.Contains("substr"));
}

// Positions count from 1 and out-of-range ones are clamped instead of raising. SubStr("abcdef",
// -2) starts at 6 - 2 + 1 = 5 and gives "ef", while -10 falls before the text and starts at 1. The
// first Len row is 1 because a plain literal ends at its first zero byte; the row with an explicit
// length of 3 keeps all the bytes.
TEST_F(FunctionsTest, SubstringsAtBoundaries) {
  RunTable({
      {"SubStr", {"abcdef", L(2), L(3)}, "bcd"},
      {"SubStr", {"abcdef", L(0), L(2)}, "ab"},  // 0 counts as 1
      {"SubStr", {"abcdef", L(-2)}, "ef"},       // from the end
      {"SubStr", {"abcdef", L(-10), L(2)}, "ab"},
      {"SubStr", {"abcdef", L(7)}, ""},
      {"SubStr", {"abcdef", L(3), L(-1)}, ""},
      {"SubStr", {"abcdef", L(5), L(100)}, "ef"},
      {"SubStr", {"abcdef", F(2.9), kNil}, "bcdef"},  // positions truncate
      {"Left", {"abc", L(2)}, "ab"},
      {"Left", {"abc", L(-1)}, ""},
      {"Left", {"abc", L(9)}, "abc"},
      {"Right", {"abc", L(2)}, "bc"},
      {"Right", {"abc", L(0)}, ""},
      {"Right", {"abc", L(9)}, "abc"},
      {"Stuff", {"abcdef", L(2), L(3), "XY"}, "aXYef"},
      {"Stuff", {"abc", L(0), L(0), "X"}, "Xabc"},
      {"Stuff", {"abc", L(9), L(2), "X"}, "abcX"},
      {"Stuff", {"abc", L(2), L(-5), "X"}, "aXbc"},
      {"Len", {"a\0b"}, L(1)},
      {"Len", {Value(std::string("a\0b", 3))}, L(3)},  // binary safe
      {"Len", {Value(Array::New(4))}, L(4)},
      {"Len", {Value(Array())}, L(0)},
  });
}

// Results are 1-based positions, with 0 for not found. Occurs resumes after each match: in "aaaaa"
// it finds "aa" at 1 and 3, and the single "a" left over cannot match, so the count is 2.
TEST_F(FunctionsTest, SearchingAndCounting) {
  RunTable({
      {"At", {"c", "abcabc"}, L(3)},
      {"At", {"", "abc"}, L(0)},  // empty needle is never found
      {"At", {"x", "abc"}, L(0)},
      {"At", {"abcd", "abc"}, L(0)},
      {"RAt", {"c", "abcabc"}, L(6)},
      {"RAt", {"\\", "C:\\a\\b.txt"}, L(5)},
      {"RAt", {"", "abc"}, L(0)},
      {"AtC", {"B", "aabb"}, L(3)},
      {"AtC", {"\xc9", "caf\xe9"}, L(4)},  // cp1252 case folding
      {"AtC", {"", "abc"}, L(0)},
      {"Occurs", {"aa", "aaaaa"}, L(2)},  // non-overlapping
      {"Occurs", {"", "aaa"}, L(0)},
      {"Occurs", {"x", ""}, L(0)},
  });
}

// PadC puts the odd fill character on the right: width 5 minus 2 leaves 3, split as 1 and 2. Chr
// takes its code modulo 256, so 322 gives 66, "B". In Proper a blank, a hyphen or a dot starts a
// new word but an apostrophe does not, hence "O'neil".
TEST_F(FunctionsTest, TrimPadAndCase) {
  RunTable({
      {"AllTrim", {"  a b  "}, "a b"},
      {"AllTrim", {"   "}, ""},
      {"LTrim", {"  a  "}, "a  "},
      {"Trim", {"  a  "}, "  a"},
      {"RTrim", {"a\t "}, "a\t"},  // only blanks are trimmed
      {"PadR", {"ab", L(4)}, "ab  "},
      {"PadL", {"ab", L(4), "*"}, "**ab"},
      {"PadC", {"ab", L(5), "-"}, "-ab--"},
      {"PadR", {"abcdef", L(3)}, "abc"},
      {"PadL", {"abcdef", L(3)}, "abc"},  // cut on the right like the others
      {"Pad", {"ab", L(3)}, "ab "},
      {"PadL", {L(42), L(5)}, "   42"},  // numbers as their plain text
      {"PadR", {D(2026, 1, 2), L(12)}, "01/02/2026  "},
      {"PadR", {"ab", L(0)}, ""},
      {"Upper", {"abc\xe9\xff"}, "ABC\xc9\x9f"},
      {"Lower", {"ABC\xc9"}, "abc\xe9"},
      {"Proper", {"jOHN o'neil smith-jones"}, "John O'neil Smith-Jones"},
      {"Proper", {"customer.name"}, "Customer.Name"},
      {"IsAlpha", {"\xe9x"}, true},
      {"IsAlpha", {"1a"}, false},
      {"IsDigit", {"7"}, true},
      {"IsDigit", {""}, false},
      {"IsUpper", {"Ab"}, true},
      {"IsLower", {"Ab"}, false},
      {"Space", {L(3)}, "   "},
      {"Space", {L(-3)}, ""},
      {"Replicate", {"ab", L(3)}, "ababab"},
      {"Replicate", {"ab", L(0)}, ""},
      {"Asc", {"\xff"}, L(255)},
      {"Asc", {""}, L(0)},
      {"Chr", {L(65)}, "A"},
      {"Chr", {L(256 + 66)}, "B"},
      {"Chr", {L(0)}, Value(std::string(1, '\0'))},
  });
}

// The optional numbers are the first occurrence to replace and how many. With 2 and 2 on "aaaa",
// the second and third change, giving "abba". Leaving out the replacement deletes the matches, and
// an empty search text changes nothing.
TEST_F(FunctionsTest, StrTranReplacesChosenOccurrences) {
  RunTable({
      {"StrTran", {"a.b.c", "."}, "abc"},
      {"StrTran", {"1,5", ",", "."}, "1.5"},
      {"StrTran", {"aaaa", "a", "b", L(2), L(2)}, "abba"},
      {"StrTran", {"aaaa", "", "b"}, "aaaa"},
      {"StrTran", {"aaaa", "a", "b", kNil, L(0)}, "aaaa"},
      {"StrTran", {"abab", "ab", "abab"}, "abababab"},  // replacements are not rescanned
  });
}

// Each string byte b becomes (256 - b) modulo 256, so "A", 65, turns into 191 or \xbf, and a zero
// byte stays zero. Numbers are negated, and a date becomes its negated Julian day number, 2451545
// for 1 January 2000.
TEST_F(FunctionsTest, DescendReversesOrder) {
  RunTable({
      {"Descend", {Value(std::string("\x01\x00\xff", 3))}, Value(std::string("\xff\x00\x01", 3))},
      {"Descend", {"A"}, "\xbf"},
      {"Descend", {L(5)}, L(-5)},
      {"Descend", {F(-1.5)}, F(1.5)},
      {"Descend", {D(2000, 1, 1)}, Value(int64_t{-2451545})},
      {"Descend", {true}, false},
  });
  // Descending keys sort in reverse: "B" < "A" after Descend.
  Outcome a = Call("Descend", {"A"}), b = Call("Descend", {"B"});
  // "B" maps to \xbe and "A" to \xbf. String comparison treats bytes as unsigned, so these high
  // bytes still order correctly.
  EXPECT_LT(b.value.AsString(), a.value.AsString());
}

// Results change representation when they must: Abs of the lowest 32-bit integer needs 64 bits,
// and Int of 1e12 stays a float. Round goes half away from zero and must give 2.68 for 2.675,
// although the nearest double lies slightly below that. Mod follows the divisor: -1 + 3 = 2, and 7
// - 9 = -2. Str defaults to width 10, and asking for 2 decimals alone widens it to 10 + 1 + 2 =
// 13.
TEST_F(FunctionsTest, NumberFunctions) {
  RunTable({
      {"Abs", {L(-5)}, L(5)},
      {"Abs", {F(-2.5)}, F(2.5)},
      {"Abs", {L(-2147483647 - 1)}, Value(int64_t{2147483648})},
      {"Int", {F(-2.7)}, L(-2)},
      {"Integer", {F(2.7)}, L(2)},
      {"Int", {F(1e12)}, F(1e12, 0)},
      {"Ceil", {F(2.1)}, L(3)},
      {"Ceil", {F(-2.1)}, L(-2)},
      {"Round", {F(2.675), L(2)}, F(2.68)},
      {"Round", {L(1250), L(-2)}, L(1300)},
      {"Round", {F(-2.5)}, F(-3)},
      {"SqRt", {L(16)}, F(4)},
      {"SqRt", {L(-4)}, F(0)},
      {"Exp", {L(0)}, F(1)},
      {"Log", {L(1)}, F(0)},
      {"Max", {L(3), F(2.5)}, L(3)},
      {"Min", {L(3), F(2.5)}, F(2.5)},
      {"Max", {D(2020, 1, 1), D(2021, 1, 1)}, D(2021, 1, 1)},
      {"Min", {"b", "a"}, "a"},
      {"Mod", {L(-1), L(3)}, L(2)},  // sign of the divisor
      {"Mod", {L(7), L(-3)}, L(-2)},
      {"Mod", {F(5.5), L(2)}, F(1.5)},
      {"Str", {L(5)}, "         5"},
      {"Str", {F(-1.5), L(6), L(1)}, "  -1.5"},
      {"Str", {L(123456), L(3)}, "***"},
      {"Str", {L(5), kNil, L(2)}, "         5.00"},  // default shape, 2 decimals
      {"Str", {F(1.0 / 3), L(20), L(10)}, "        0.3333333333"},
      {"StrZero", {L(-5), L(5)}, "-0005"},
      {"Val", {"  12.50"}, F(12.5, 2)},
      {"Val", {"abc"}, L(0)},
  });
}

// The order of the three calls matters: the first seeds, the second continues that sequence
// without a seed, and the third seeds again and must repeat the first value.
TEST_F(FunctionsTest, RandRepeatsForASeed) {
  Outcome a = Call("Rand", {L(7)});
  Outcome b = Call("Rand", {});
  Outcome c = Call("Rand", {L(7)});
  EXPECT_DOUBLE_EQ(a.value.AsDouble(), c.value.AsDouble());
  EXPECT_NE(a.value.AsDouble(), b.value.AsDouble());
  for (int i = 0; i < 100; ++i) {
    double r = Call("Rand", {}).value.AsDouble();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
  }
}

TEST_F(FunctionsTest, TrigonometryAndDomainErrors) {
  EXPECT_NEAR(Call("Cos", {L(0)}).value.AsDouble(), 1.0, 1e-12);
  EXPECT_NEAR(Call("Sin", {F(3.141592653589793 / 2)}).value.AsDouble(), 1.0, 1e-12);
  EXPECT_NEAR(Call("Tan", {F(0.5)}).value.AsDouble(), 0.5463024898, 1e-9);
  // The reference tangent has ten decimals, and taking its reciprocal magnifies the rounding error
  // roughly threefold, so the tolerance is wider than for Tan.
  EXPECT_NEAR(Call("Cot", {F(0.5)}).value.AsDouble(), 1 / 0.5463024898, 1e-8);
  struct Case {
    const char* name;
    std::vector<Value> args;
    // The generic error code expected in Outcome::error.
    int32_t gen;
  } cases[] = {
      {"Log", {L(0)}, EG_NUMERR},           {"Log", {L(-1)}, EG_NUMERR},
      {"Exp", {L(100000)}, EG_NUMOVERFLOW}, {"Cot", {L(0)}, EG_ZERODIV},
      {"Mod", {L(1), L(0)}, EG_ZERODIV},
  };
  for (const auto& c : cases) EXPECT_EQ(Call(c.name, c.args).error, c.gen) << c.name;
}

// No argument is converted to fit: "1" is not accepted as a number, 2020 not as a date, nor 1 as
// iif's logical condition. Between and Max also refuse operands of mixed types.
TEST_F(FunctionsTest, WrongArgumentTypesRaiseArgumentErrors) {
  struct Case {
    const char* name;
    std::vector<Value> args;
  } cases[] = {
      {"SubStr", {L(1), L(1)}},
      {"SubStr", {"abc", "1"}},
      {"Upper", {kNil}},
      {"Len", {L(5)}},
      {"At", {"a", L(1)}},
      {"Val", {L(1)}},
      {"Str", {"1"}},
      {"Round", {"1", L(0)}},
      {"DToS", {"20200101"}},
      {"CToD", {D(2020, 1, 1)}},
      {"Year", {L(2020)}},
      {"Max", {L(1), "a"}},
      {"iif", {L(1), L(2), L(3)}},
      {"Between", {L(1), "a", L(3)}},
      {"MemoLine", {"abc", "x"}},
      {"Space", {"3"}},
      {"Descend", {Value(Array::New())}},
  };
  for (const auto& c : cases) EXPECT_EQ(Call(c.name, c.args).error, EG_ARG) << c.name;
}

// Replicate's result would take 3 * 1000000000 bytes, more than a signed 32-bit integer can hold,
// so its size check has to work without wrapping round.
TEST_F(FunctionsTest, HugeResultsRaiseInsteadOfAllocating) {
  EXPECT_EQ(Call("Space", {L(2147483647)}).error, EG_STROVERFLOW);
  EXPECT_EQ(Call("Replicate", {"abc", L(1000000000)}).error, EG_STROVERFLOW);
  EXPECT_EQ(Call("PadL", {"a", L(2000000000)}).error, EG_STROVERFLOW);
  // Str differs from the others here: an excessive width is cut to 1024 characters and still
  // yields text.
  EXPECT_EQ(Call("Str", {L(1), L(2000000000)}).value.AsString().size(), 1024u);
}

// Empty dates give zeros or blank text instead of errors, and DToC and DToS keep their full width.
// ConDate does not roll 30 February over into March. ElapTime adds a day when the end precedes the
// start: 01:00 - 23:00 is -22 hours, plus 24 makes 2. An empty time counts as midnight.
TEST_F(FunctionsTest, DatesAndEmptyDates) {
  Value xmas = D(2026, 12, 25);  // a Friday
  RunTable({
      {"CDoW", {xmas}, "Friday"},
      {"CDoW", {kEmptyDate}, ""},
      {"CMonth", {xmas}, "December"},
      {"CMonth", {kEmptyDate}, ""},
      {"DoW", {xmas}, L(6)},
      {"DoW", {D(2026, 12, 27)}, L(1)},  // Sunday is 1
      {"DoW", {kEmptyDate}, L(0)},
      {"Day", {xmas}, L(25)},
      {"Month", {xmas}, L(12)},
      {"Year", {xmas}, L(2026)},
      {"Day", {kEmptyDate}, L(0)},
      {"Year", {kEmptyDate}, L(0)},
      {"DToC", {xmas}, "12/25/2026"},
      {"DToC", {kEmptyDate}, "  /  /    "},
      {"DToS", {xmas}, "20261225"},
      {"DToS", {kEmptyDate}, "        "},
      {"CToD", {"12/25/2026"}, xmas},
      {"CToD", {""}, kEmptyDate},
      {"CToD", {"02/30/2026"}, kEmptyDate},
      {"SToD", {"20261225"}, xmas},
      {"SToD", {"garbage!"}, kEmptyDate},
      {"ConDate", {L(2026), L(12), L(25)}, xmas},
      {"ConDate", {L(2026), L(2), L(30)}, kEmptyDate},
      {"ConDate", {L(26), L(12), L(25)}, D(1926, 12, 25)},
      {"ConTime", {L(8), L(5), L(0)}, "08:05:00"},
      {"NToCDoW", {L(1)}, "Sunday"},
      {"NToCDoW", {L(8)}, ""},
      {"NToCMonth", {L(2)}, "February"},
      {"NToCMonth", {L(0)}, ""},
      {"ElapTime", {"08:30:00", "17:00:15"}, "08:30:15"},
      {"ElapTime", {"23:00:00", "01:00:00"}, "02:00:00"},  // past midnight
      {"ElapTime", {"8:05", "9:00:30"}, "00:55:30"},
      {"ElapTime", {"", "00:00:01"}, "00:00:01"},
  });
}

// The values depend on the moment of the run, so only types and layout are checked.
TEST_F(FunctionsTest, ClockFunctionsAnswerTheirForms) {
  Value today = Call("Today", {}).value;
  // Stops the test here on a wrong type, before AsDate is called on the value.
  ASSERT_TRUE(today.IsDate());
  EXPECT_FALSE(today.AsDate().IsEmpty());
  EXPECT_TRUE(Call("Date", {}).value.IsDate());
  for (const char* name : {"Time", "Time24"}) {
    std::string t = Call(name, {}).value.AsString();
    // The length must hold before the characters at indexes 2 and 5 are read.
    ASSERT_EQ(t.size(), 8u) << name;
    EXPECT_EQ(t[2], ':');
    EXPECT_EQ(t[5], ':');
  }
}

// Arguments after the text are the width, then for MemoLine the line number, then tab size and
// wrap flag. Existing lines come back padded to the width, while a line number out of range gives
// an empty string. The blank at a wrap point is dropped, so "aaaa bbbb" at width 4 makes 2 lines.
// With tab size 4, "a\tb" puts b in column 5. At the default width, 200 characters split into 79,
// 79 and 42.
TEST_F(FunctionsTest, MemoLinesWrapAtBlanks) {
  // Two breaks in a row produce the blank third line that the rows below expect.
  std::string text = "The quick brown fox" + kCRLF + kCRLF + "jumps";
  RunTable({
      {"MLCount", {text, L(10)}, L(4)},  // "The quick", "brown fox", "", "jumps"
      {"MemoLine", {text, L(10), L(1)}, "The quick "},
      {"MemoLine", {text, L(10), L(2)}, "brown fox "},
      {"MemoLine", {text, L(10), L(3)}, "          "},
      {"MemoLine", {text, L(10), L(4)}, "jumps     "},
      {"MemoLine", {text, L(10), L(5)}, ""},
      {"MemoLine", {text, L(10), L(0)}, ""},
      {"MLCount", {"", L(10)}, L(0)},
      {"MLCount", {"abc" + kCRLF, L(10)}, L(1)},  // a final break opens no line
      {"MLCount", {"abcdefghij", L(4)}, L(3)},    // words longer than the width are cut
      {"MemoLine", {"abcdefghij", L(4), L(3)}, "ij  "},
      {"MLCount", {"aaaa bbbb", L(4)}, L(2)},
      {"MemoLine", {"a\tb", L(10), L(1), L(4)}, "a   b     "},
      {"MLCount", {"one two three", L(5), L(4), false}, L(1)},  // no wrap
      {"MemoLine", {"one two three", L(5), L(1), L(4), false}, "one t"},
      {"MLCount", {"ab" + kSoft + "cd", L(10)}, L(2)},
      {"MLCount", {std::string(200, 'x')}, L(3)},  // default width 79
  });
}

TEST_F(FunctionsTest, MemoLineBreakTranslation) {
  std::string text = "a" + kCRLF + "b" + kSoft + "c";
  RunTable({
      {"MemoTran", {text}, "a;b c"},
      {"MemoTran", {text, "|", "_"}, "a|b_c"},
      {"HardCR", {text}, "a" + kCRLF + "b" + kCRLF + "c"},
      {"ATLine", {"c", text}, L(3)},
      {"ATLine", {"C", text}, L(0)},
      {"ATCLine", {"C", text}, L(3)},
      {"ATLine", {"", text}, L(0)},
  });
}

// Empty judges by content: whitespace, zero, false and an array without elements count as empty,
// but an array of one element does not, even though nothing was stored in it. A numeric picture
// sets the width, so 123 under 999999 is padded to six characters.
TEST_F(FunctionsTest, TypeTestsEmptyAndBetween) {
  RunTable({
      {"Empty", {kNil}, true},
      {"Empty", {" \t\r\n"}, true},
      {"Empty", {" x"}, false},
      {"Empty", {L(0)}, true},
      {"Empty", {F(0.0)}, true},
      {"Empty", {F(0.1)}, false},
      {"Empty", {kEmptyDate}, true},
      {"Empty", {false}, true},
      {"Empty", {Value(Array::New())}, true},
      {"Empty", {Value(Array::New(1))}, false},
      {"Empty", {Value::NullObject()}, true},
      {"ValType", {"x"}, "C"},
      {"ValType", {F(1)}, "N"},
      {"ValType", {kEmptyDate}, "D"},
      {"ValType", {true}, "L"},
      {"ValType", {kNil}, "U"},
      {"ValType", {Value(Array::New())}, "A"},
      {"IsNil", {kNil}, true},
      {"IsNil", {""}, false},
      {"iif", {true, L(1), L(2)}, L(1)},
      {"IIF", {false, L(1), L(2)}, L(2)},
      {"Between", {L(5), L(1), L(5)}, true},  // inclusive
      {"Between", {L(6), L(1), L(5)}, false},
      {"Between", {D(2020, 6, 1), D(2020, 1, 1), D(2020, 12, 31)}, true},
      {"Between", {"b", "a", "c"}, true},
      {"Transform", {F(1234.5), "9,999.99"}, "1,234.50"},
      {"Transform", {L(123), L(999999)}, "   123"},  // numeric picture
      {"LToC", {true}, "T"},
  });
}

}  // namespace
}  // namespace rt
