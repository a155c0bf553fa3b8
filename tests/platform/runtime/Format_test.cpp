/*
 * Checks the conversions between values and text: Str, StrZero and Val for numbers, Round, the
 * date functions, and Transform with its reverse, Unformat. Most tests are tables of input and
 * expected text run through one loop. Several results depend on global settings such as
 * separators, decimals, century and epoch, so the fixture starts each test from the defaults.
 * Where there are two ways to the same result, such as a prepared picture and its text, the tests
 * compare one with the other.
 */
#include "platform/runtime/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "platform/runtime/Settings.h"

namespace rt {
namespace {

// A width or dec of -1 leaves that property unset, and the settings then decide how the number
// shows.
Value F(double v, int width = -1, int dec = -1) {
  return Value::FromFloat(v, width, dec);
}
Value L(int32_t v) {
  return Value(v);
}

// Every test starts from the default settings and leaves them as it found them.
class FormatTest : public ::testing::Test {
 protected:
  // The guard member is constructed before SetUp runs, so it is in place before the defaults are
  // applied and can put the earlier settings back when the fixture is destroyed.
  void SetUp() override { RestoreSettings(SettingsState{}); }
  SettingsGuard guard_;
};

TEST_F(FormatTest, StrWidthDecimalsRoundingAndOverflow) {
  // An empty w or d stands for an argument left out. The value's own width and decimals then
  // apply, or failing those the settings: 1.0/3 takes 10 digits, a point and 2 decimals, 13
  // characters in all. When the text is too wide, decimals are given up first if the call asks for
  // more than the width can hold, as with 1.25 at width 3 and 5 decimals, which shows "1.3". Stars
  // appear when the whole part does not fit.
  struct Case {
    Value n;
    std::optional<int> w, d;
    const char* expected;
  } cases[] = {
      {L(5), {}, {}, "         5"},
      {L(-2147483647 - 1), {}, {}, "-2147483648"},  // default width grows, never stars
      {F(1.5, -1, 1), {}, {}, "         1.5"},      // digits 10 + "." + 1
      {F(1.0 / 3), {}, {}, "         0.33"},        // decimals setting
      {F(123.456, 8, 3), {}, {}, " 123.456"},       // the float's own width
      {F(-1.5), 6, 1, "  -1.5"},
      {L(123456), 3, {}, "***"},
      {F(99.995), 5, 2, "*****"},  // rounds up to 100.00, which no longer fits
      {F(99.994), 5, 2, "99.99"},
      {F(2.675), 6, 2, "  2.68"},  // decimal-correct half away from zero
      {F(-2.675), 6, 2, " -2.68"},
      {F(1.005), 5, 2, " 1.01"},
      {F(0.5), 3, 0, "  1"},
      {F(-0.5), 3, 0, " -1"},
      {F(-0.001), 5, 2, " 0.00"},  // no negative zero
      {F(-0.5), 4, 2, "-.50"},     // the leading 0 gives way rather than overflow
      {F(0.5), 3, 2, "0.5"},       // decimals cut to 1 to fit
      {F(-0.5), 3, 2, "-.5"},
      {F(1234.5), 4, {}, "1235"},   // width without decimals: none
      {L(7), 0, {}, "         7"},  // width below 1 is the default 10
      {L(7), 5, 2, " 7.00"},
      {F(1.25), 3, 5, "1.3"},  // decimals cut to fit the width
      {F(1e20, -1, 0), {}, {}, "100000000000000000000"},
      {F(9007199254740991.0), 20, 0, "    9007199254740991"},  // whole numbers stay exact
      {F(std::nan("")), 4, {}, "****"},
      {Value("x"), 5, {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Str(c.n, c.w, c.d), c.expected) << c.expected;
}

// A number read from text (a price of 41.25) shows its own digits; the doubles next to it take
// the general path and, at up to 12 significant digits, show the same text at every number of
// decimals, rounding included.
TEST_F(FormatTest, ShortDecimalsShowTheirDigitsLikeTheirNeighbours) {
  // A fixed seed makes each run test the same 20000 numbers. The unsigned arithmetic wraps by
  // definition, and the shift drops the low bits, which vary least in a generator of this kind.
  uint32_t seed = 11;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int i = 0; i < 20000; ++i) {
    const int d = 1 + static_cast<int>(next() % 6);
    const int digits = 1 + static_cast<int>(next() % 12);
    int64_t r = 0;
    for (int k = 0; k < digits; ++k) r = r * 10 + next() % 10;
    // Zero is kept positive, because a negative zero would show without the sign that the expected
    // text gets below.
    const bool negative = r != 0 && next() % 2;
    std::string expected = std::to_string(r);
    // Makes sure a digit is left in front of the point: 5 with 2 decimals becomes "005" and then
    // "0.05".
    if (expected.size() <= static_cast<size_t>(d))
      expected.insert(0, static_cast<size_t>(d) + 1 - expected.size(), '0');
    expected.insert(expected.size() - static_cast<size_t>(d), ".");
    if (negative) expected.insert(0, "-");
    // At most 12 digits, a point and a sign make 14 characters, so the subtraction from 20 cannot
    // wrap below zero.
    expected.insert(0, 20 - expected.size(), ' ');
    // Both the integer and the power of ten are exact in a double, so the single division gives
    // the double nearest to the written decimal.
    const double x = (negative ? -1.0 : 1.0) * static_cast<double>(r) / std::pow(10.0, d);
    EXPECT_EQ(Str(F(x), 20, d), expected);
    // Runs from two decimals fewer than the number has, which forces rounding, to two more, which
    // adds zeros. The lower end stops at 0.
    for (int shown = std::max(d - 2, 0); shown <= d + 2; ++shown) {
      const std::string text = Str(F(x), 20, shown);
      EXPECT_EQ(Str(F(std::nextafter(x, 1e300)), 20, shown), text) << expected << " " << shown;
      EXPECT_EQ(Str(F(std::nextafter(x, -1e300)), 20, shown), text) << expected << " " << shown;
    }
  }
}

TEST_F(FormatTest, StrZeroPutsSignFirst) {
  // The zeros go between the sign and the digits: -1.5 at width 6 with 2 decimals gives "-01.50".
  // A number that is too wide still gives stars, not a cut-off number.
  struct Case {
    Value n;
    int w, d;
    const char* expected;
  } cases[] = {
      {L(5), 4, 0, "0005"},    {L(-5), 5, 0, "-0005"}, {F(-1.5), 6, 2, "-01.50"},
      {L(12345), 3, 0, "***"}, {L(0), 3, 0, "000"},
  };
  for (const auto& c : cases) EXPECT_EQ(StrZero(c.n, c.w, c.d), c.expected) << c.expected;
}

TEST_F(FormatTest, StrFollowsDecimalSeparatorAndDigits) {
  SetDecimalSep(',');
  EXPECT_EQ(Str(F(1.25), 6, 2), "  1,25");
  // The default width is built from both settings: 4 digits, a separator and 1 decimal make 6
  // characters, so 2.25 shows as three blanks and "2,3".
  SetDigits(4);
  SetDecimals(1);
  EXPECT_EQ(Str(F(2.25)), "   2,3");
}

TEST_F(FormatTest, ValParsesLeadingNumber) {
  // Reading stops at the first character that cannot continue the number, so "1e5" gives 1 and
  // "1.2.3" gives 1.2. The decimals are counted as typed: "12.50" keeps 2. A point with no digit
  // after it leaves a LONG, and text without a number gives LONG 0.
  struct Case {
    const char* text;
    char type;  // 'L' LONG, 'F' float
    double value;
    int decimals;
  } cases[] = {
      {"", 'L', 0, 0},
      {"abc", 'L', 0, 0},
      {"  42", 'L', 42, 0},
      {"\t-17xyz", 'L', -17, 0},
      {"+3", 'L', 3, 0},
      {"12.50", 'F', 12.5, 2},
      {".5", 'F', 0.5, 1},
      {"-0.25", 'F', -0.25, 2},
      {"1,5", 'L', 1, 0},  // "," is not the decimal separator by default
      {"1.2.3", 'F', 1.2, 1},
      {"1e5", 'L', 1, 0},
      {"2147483647", 'L', 2147483647, 0},
      {"2147483648", 'F', 2147483648.0, 0},  // beyond LONG
      {"-", 'L', 0, 0},
      {"   ", 'L', 0, 0},
      {"5.", 'L', 5, 0},
  };
  for (const auto& c : cases) {
    Value v = Val(c.text);
    SCOPED_TRACE(c.text);
    ASSERT_EQ(c.type == 'L' ? v.IsLong() : v.IsFloat(), true);
    EXPECT_DOUBLE_EQ(v.AsDouble(), c.value);
    // Only a float carries a count of decimals; a LONG has no float part to look at.
    if (c.type == 'F') {
      EXPECT_EQ(v.FloatPtr()->decimals, c.decimals);
    }
  }
}

TEST_F(FormatTest, ValUsesDecimalSeparatorSetting) {
  SetDecimalSep(',');
  EXPECT_DOUBLE_EQ(Val("1,5").AsDouble(), 1.5);
  EXPECT_TRUE(Val("1.5").IsLong());  // "." now ends the number
  EXPECT_EQ(Val("1.5").AsLong(), 1);
}

TEST_F(FormatTest, RoundHalfAwayFromZero) {
  // Halves are judged on the decimal number as written, not on the double's exact value: 2.675 is
  // stored slightly below the half, yet gives 2.68. Negative d rounds in front of the point, so
  // 1250 at -2 gives 1300 and 49.9 at -2 gives 0.
  struct Case {
    double x;
    int d;
    double expected;
  } cases[] = {
      {2.5, 0, 3},        {-2.5, 0, -3},     {2.675, 2, 2.68},      {1.005, 2, 1.01},
      {-1.005, 2, -1.01}, {0.285, 2, 0.29},  {1234.5, -2, 1200},    {1250, -2, 1300},
      {-1250, -2, -1300}, {0.0004, 3, 0},    {123.456, 5, 123.456}, {0.1 + 0.2, 2, 0.3},
      {999.5, 0, 1000},   {1e300, 2, 1e300}, {49.9, -2, 0},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(RoundHalfAway(c.x, c.d), c.expected) << c.x << " at " << c.d;
}

TEST_F(FormatTest, RoundKeepsIntegerAndFloatApart) {
  Value r = Round(L(1250), -2);
  ASSERT_TRUE(r.IsLong());
  EXPECT_EQ(r.AsLong(), 1300);
  // Decimals after the point cannot change a whole number, so the LONG comes back as it was.
  r = Round(L(17), 2);
  ASSERT_TRUE(r.IsLong());
  EXPECT_EQ(r.AsLong(), 17);
  r = Round(L(-15), -1);
  EXPECT_EQ(r.AsLong(), -20);
  // Rounding to tens gives 2147483650, which is 3 above the largest LONG, so the result has to
  // change to a float.
  r = Round(L(2147483647), -1);  // leaves the LONG range
  ASSERT_TRUE(r.IsFloat());
  EXPECT_DOUBLE_EQ(r.AsDouble(), 2147483650.0);
  r = Round(F(2.5), 0);
  ASSERT_TRUE(r.IsFloat());
  EXPECT_DOUBLE_EQ(r.AsDouble(), 3);
  // Rounding to 0 also sets the result's decimals to 0. Str therefore uses the plain width of 10
  // and not the 13 of a float under the default settings.
  EXPECT_EQ(Str(r), "         3");  // shows no decimals
  EXPECT_EQ(Str(Round(F(3.14159), 2)), "         3.14");
  EXPECT_TRUE(Round(Value("1"), 0).IsNil());
}

TEST_F(FormatTest, AsTextIsThePlainForm) {
  // Numbers come without padding and text keeps its blanks. An empty date keeps its separators and
  // has blanks in place of the digits. NIL and arrays both give the empty string.
  struct Case {
    Value v;
    const char* expected;
  } cases[] = {
      {Value(), ""},
      {Value(true), "T"},
      {Value(false), "F"},
      {L(-3), "-3"},
      {F(1.5, -1, 2), "1.50"},
      {F(1.0 / 3), "0.33"},
      {Value("  text  "), "  text  "},
      {Value(Date::FromYmd(2026, 12, 5)), "12/05/2026"},
      {Value(Date{}), "  /  /    "},
      {Value(Array::New(2)), ""},
      {Value(Symbol("abc")), "ABC"},
  };
  for (const auto& c : cases) EXPECT_EQ(AsText(c.v), c.expected) << c.expected;
}

TEST_F(FormatTest, DatesFollowFormatCenturyAndEpoch) {
  Date d = Date::FromYmd(2026, 3, 7);
  EXPECT_EQ(DToC(d), "03/07/2026");
  SetCentury(false);
  EXPECT_EQ(DToC(d), "03/07/26");
  EXPECT_EQ(DToC(Date{}), "  /  /  ");
  EXPECT_EQ(CToD("03/07/26"), Date::FromYmd(1926, 3, 7));  // epoch 1900
  // A two-digit year falls in the hundred years that begin with the epoch. From 1950, 26 becomes
  // 2026 and 51 becomes 1951, while the epoch of 1900 above made the same 26 into 1926.
  SetEpoch(1950);
  EXPECT_EQ(CToD("03/07/26"), Date::FromYmd(2026, 3, 7));
  EXPECT_EQ(CToD("03/07/51"), Date::FromYmd(1951, 3, 7));
  // The century was switched off above, but a format written with YYYY brings the four-digit year
  // back.
  SetDateFormat("DD.MM.YYYY");
  EXPECT_EQ(DToC(d), "07.03.2026");
  // With separators in the text, a day or month may be typed with a single digit.
  EXPECT_EQ(CToD("7.3.2026"), d);
  SetDateFormat("YYYYMMDD");
  EXPECT_EQ(DToC(d), "20260307");
  EXPECT_EQ(CToD("20260307"), d);
}

// DToC writes by the date format taken apart once, per format and century setting: every format,
// short or long, and every date show as FormatDate shows them with the format in force, also
// after the format or the century changed between two dates.
TEST_F(FormatTest, DToCShowsWhatFormatDateShowsWithTheFormatInForce) {
  const char* kFormats[] = {"MM/DD/YYYY",  "DD.MM.YY", "YYYYMMDD", "d/m/y",
                            "DDD-MMM-YYY", "yy.mm.dd", "Y-M-D",    "MM/DD/YYYY, DD.MM.YYYY (YY)"};
  const Date kDates[] = {Date::FromYmd(2026, 3, 7),   Date::FromYmd(1, 1, 1),
                         Date::FromYmd(9999, 12, 31), Date::FromYmd(999, 10, 5),
                         Date::FromYmd(2024, 2, 29),  Date{}};
  for (const char* format : kFormats) {
    // Going back to true after false checks that what was prepared for an earlier setting is not
    // used again once the setting has changed.
    for (bool century : {true, false, true}) {
      // The format is set before the century because a new format brings its own year width, which
      // would override a century setting made first.
      SetDateFormat(format);
      SetCentury(century);
      for (const Date& d : kDates) {
        EXPECT_EQ(DToC(d), FormatDate(d, EffectiveDateFormat()))
            << format << " " << century << " " << d.julian;
        EXPECT_EQ(AsText(Value(d)), DToC(d)) << format;
      }
    }
  }
}

TEST_F(FormatTest, DatePartsTakeTheirRunsWidthWithLeadingZeros) {
  // Runs of one to five letters, years of one to four digits: a part shorter than its run gets
  // zeros in front, a longer one keeps every digit.
  struct Case {
    Date d;
    const char* format;
    const char* expected;
  };
  // The year has its own rule. One or two letters show that many of its last digits, so 1000 under
  // "Y" gives 0 and 999 under "yy" gives 99. Runs of three to five letters show four digits, so
  // 2026 under "YYY" stays 2026 and 100 under "YYYYY" gives 0100.
  const Case kCases[] = {
      {Date::FromYmd(1, 1, 1), "YYYY-MM-DD", "0001-01-01"},
      {Date::FromYmd(9, 2, 3), "D.M.Y", "3.2.9"},
      {Date::FromYmd(99, 10, 31), "DDD/MMM/YY", "031/010/99"},
      {Date::FromYmd(100, 12, 9), "DDDDD MMMMM YYYYY", "00009 00012 0100"},
      {Date::FromYmd(999, 7, 15), "yy.mm.dd", "99.07.15"},
      {Date::FromYmd(1000, 7, 15), "Y/M/D", "0/7/15"},
      {Date::FromYmd(2026, 12, 27), "YYY MM DD", "2026 12 27"},
      {Date::FromYmd(9999, 12, 31), "DDDD-MMMM-YYYY", "0031-0012-9999"},
      {Date{}, "DD/MM/YYYY", "  /  /    "},
      {Date::FromYmd(2024, 2, 29), "MMMMMMMMMMMMMMMMMMMMMMMM", "000000000000000000000002"},
      {Date::FromYmd(2024, 2, 29), "Y.M.D.YY.MM.DD.YYYY.MMM", "4.2.29.24.02.29.2024.002"},
  };
  // Short formats are written directly, long ones piece by piece: each case both ways.
  const std::string tail(30, '-');
  // The 30 dashes are copied unchanged, so they lengthen the format without altering what its
  // letters give. Placing them in front as well checks that the parts do not depend on where they
  // start.
  for (const Case& c : kCases) {
    EXPECT_EQ(FormatDate(c.d, c.format), c.expected) << c.format;
    EXPECT_EQ(FormatDate(c.d, c.format + tail), c.expected + tail) << c.format;
    EXPECT_EQ(FormatDate(c.d, tail + c.format), tail + c.expected) << c.format;
  }
}

TEST_F(FormatTest, APictureTakenApartOnceFormatsAsThePictureText) {
  // Covers the empty picture, functions without a template, templates without a function, and a
  // bare "@", so that preparing a picture meets incomplete forms as well as full ones.
  const char* kPictures[] = {"",
                             "9999",
                             "999,999.99",
                             "9,999,999.99",
                             "@E 999,999.99",
                             "@Z 99",
                             "@( 999.9",
                             "@) 999.9",
                             "@C 999",
                             "@X 999",
                             "@B 99999",
                             "@S3 99999",
                             "@!",
                             "XXXX",
                             "@D",
                             "Y",
                             "!!!",
                             "@R 99-99",
                             "*,***.99",
                             "$999.99",
                             ".99",
                             "9.99",
                             "@E",
                             "@",
                             "@Z",
                             "@S2",
                             "##.#",
                             "@BZ( 9,999.99"};
  // Numbers, text, logicals, dates and NIL are each combined with the whole list of pictures, even
  // where the two do not belong together. The test fixes no output for such pairs; it asks only
  // that both ways agree, also for NaN and the infinities.
  const Value kValues[] = {
      L(0),
      L(7),
      L(-7),
      L(99999),
      L(-2147483647 - 1),
      F(0.5, 9, 2),
      F(-0.5, 9, 2),
      F(1234.5, 9, 2),
      F(-1234.56),
      F(123456789.125),
      F(1e300),
      F(-1e-300),
      F(std::nan("")),
      F(INFINITY),
      F(-INFINITY),
      Value("abc"),
      Value(""),
      Value("  text with blanks "),
      Value(true),
      Value(false),
      Value(Date::FromYmd(2026, 12, 27)),
      Value(Date{}),
      Value(),
  };
  for (const char* picture : kPictures) {
    const PreparedPicture prepared(picture);
    EXPECT_EQ(prepared.Text(), picture);
    for (const Value& v : kValues)
      EXPECT_EQ(Transform(v, prepared), Transform(v, picture)) << picture << " " << AsText(v);
  }
  // The separators in force when formatting count, not those when the picture was taken apart.
  const PreparedPicture prepared("999,999.99");
  // The picture was prepared under the default separators, so "1.234,50" can only appear if the
  // separators are looked up at formatting time.
  SetDecimalSep(',');
  SetThousandSep('.');
  EXPECT_EQ(Transform(F(1234.5, 9, 2), prepared), Transform(F(1234.5, 9, 2), "999,999.99"));
  EXPECT_EQ(Transform(F(1234.5, 9, 2), prepared), "  1.234,50");
}

// Templates of 9 positions, commas and points are filled by a short way of their own; a #
// position fills as a 9 does but takes the general way, so the same template written with # must
// show every number alike, prepared or not, with every function and separator setting.
TEST_F(FormatTest, PlainNumberTemplatesShowAsTheGeneralFill) {
  // Includes odd shapes such as a leading comma, two points and a point at the end, where a short
  // way and a general way could most easily differ. The last one asks for 12 decimals.
  const char* kTemplates[] = {
      "9",          "99",           "9999", "999999999", "9,999",     "9,999.99",
      "999,999.99", "9,999,999.99", "9.99", ".99",       "99.",       "9.9,9",
      "9.99.9",     ",9",           "9,",   ",.99",      ",,99,.9,9", "999999.999999999999"};
  const char* kFunctions[] = {"", "@Z ", "@( ", "@) ", "@C ", "@X ", "@B ", "@E ", "@S3 ", "@BZ( "};
  // Gathers the edges of rounding and width: both ends of the LONG range, values on and just below
  // a half, numbers that round up to one more digit such as 9.995, and values with no digits to
  // show, such as NaN.
  const Value kValues[] = {
      L(0),
      L(1),
      L(-1),
      L(9),
      L(-9),
      L(10),
      L(999),
      L(-999),
      L(1000),
      L(1234567),
      L(-1234567),
      L(2147483647),
      L(-2147483647 - 1),
      F(0.0, 9, 2),
      F(-0.0),
      F(0.5, 9, 2),
      F(-0.5, 9, 2),
      F(0.004),
      F(-0.004),
      F(0.005),
      F(-0.005),
      F(0.125),
      F(-0.125),
      F(2.675),
      F(1.005),
      F(9.995),
      F(-9.995),
      F(99.995),
      F(999.995),
      F(1234.5, 9, 2),
      F(-1234.56),
      F(41.25),
      F(412.5),
      F(123456789.125),
      F(0.1 + 0.2),
      F(0.49999999999999994),
      F(0.049999999999999996),
      F(-0.0049999999999999999),
      F(1e15),
      F(-1e15),
      F(1e300),
      F(-1e-300),
      F(std::nan("")),
      F(INFINITY),
      F(-INFINITY),
  };
  // Rewrites the template alone; the function part is put in front afterwards, so both pictures
  // ask for the same functions.
  auto general = [](std::string t) {
    for (char& c : t)
      if (c == '9') c = '#';
    return t;
  };
  for (int european = 0; european < 2; ++european) {
    // The second round swaps the two separators, which also tests "@E" when the settings are
    // already European.
    SetDecimalSep(european ? ',' : '.');
    SetThousandSep(european ? '.' : ',');
    for (const char* tmpl : kTemplates)
      for (const char* fn : kFunctions) {
        const std::string plain = std::string(fn) + tmpl;
        const std::string other = std::string(fn) + general(tmpl);
        const PreparedPicture prepared(plain);
        for (const Value& v : kValues) {
          // The result of the # template is the yardstick, so the test needs no hand-written texts
          // and still notices when either way is changed alone.
          const std::string expected = Transform(v, other);
          EXPECT_EQ(Transform(v, plain), expected) << plain << " " << AsText(v);
          EXPECT_EQ(Transform(v, prepared), expected) << plain << " " << AsText(v);
        }
      }
  }
}

TEST_F(FormatTest, CToDRejectsBadText) {
  // A rejected text gives the empty date and raises no error. The list has a month of 13, a day
  // that February lacks, a missing year, the year 0 and a first part far too long for a month.
  const char* bad[] = {"",      "   ",        "  /  /    ", "13/01/2026",  "02/30/2026",
                       "12/25", "ab/cd/efgh", "1/1/0000",   "99999999/1/1"};
  for (const char* t : bad) EXPECT_TRUE(CToD(t).IsEmpty()) << t;
  EXPECT_EQ(CToD(" 2/29/2024"), Date::FromYmd(2024, 2, 29));
  EXPECT_EQ(CToD("02292024"), Date::FromYmd(2024, 2, 29));  // typed without separators
  // Without separators all eight digits are needed; seven cannot be split into month, day and
  // year.
  EXPECT_TRUE(CToD("0229202").IsEmpty());
}

TEST_F(FormatTest, DToSAndSToD) {
  EXPECT_EQ(DToS(Date::FromYmd(987, 1, 2)), "09870102");
  EXPECT_EQ(DToS(Date{}), "        ");
  EXPECT_EQ(SToD("20040229"), Date::FromYmd(2004, 2, 29));
  // Only the first eight characters are read, so a time written behind the date is ignored.
  EXPECT_EQ(SToD("20040229000000"), Date::FromYmd(2004, 2, 29));
  EXPECT_TRUE(SToD("        ").IsEmpty());
  EXPECT_TRUE(SToD("20030229").IsEmpty());
  EXPECT_TRUE(SToD("2004022").IsEmpty());
  // The text must start with eight digits. Separators are not skipped here, unlike in CToD.
  EXPECT_TRUE(SToD("2004-02-29").IsEmpty());
}

TEST_F(FormatTest, TransformNumbers) {
  // A negative number needs a position for its sign: -5 fits "9999", but -1234 gives stars, and
  // with "9.99" the sign of -0.5 takes the place of the leading zero. Under "@(" the closing
  // parenthesis is added behind the template, and the opening one takes the first position if it
  // is blank. So -123 gives "(123)" and -1234 gives "(1234)". A positive 123 gets a blank in both
  // places, which keeps columns aligned.
  struct Case {
    Value v;
    const char* picture;
    const char* expected;
  } cases[] = {
      {L(1234), "9999", "1234"},
      {L(5), "9999", "   5"},
      {L(-5), "9999", "  -5"},
      {L(12345), "9999", "****"},
      {L(-1234), "9999", "****"},  // the sign needs a place too
      {F(1234.567), "9,999.99", "1,234.57"},
      {F(12.5), "9,999.99", "   12.50"},
      {F(-1234.5), "99,999.99", "-1,234.50"},
      {F(-123.0), "9,999", " -123"},
      {F(1234567.891), "999,999.99", "*******.**"},
      {F(0.5), "999.99", "  0.50"},
      {F(0.5), ".99", ".50"},
      {F(-0.5), "9.99", "-.50"},
      {F(-0.5), ".99", ".**"},
      {L(5), "***9", "***5"},
      {L(5), "$$,$$9", "$$$$$5"},
      {L(1234567), "999-9999", "123-4567"},
      {L(0), "@Z 9999", "    "},
      {F(0.001), "@Z 9.99", "    "},  // blank when it shows as zero
      {L(7), "@Z 9999", "   7"},
      {F(1234.5), "@E 9,999.99", "1.234,50"},
      {L(-123), "@( 9999", "(123)"},
      {L(-5), "@( 9999", "(  5)"},
      {L(-5), "@) 9999", "  (5)"},
      {L(123), "@( 9999", " 123 "},
      {L(-1234), "@( 9999", "(1234)"},
      {L(50), "@C 9999", "  50 CR"},
      {L(-50), "@X 9999", "  50 DB"},
      {L(-50), "@C 9999", " -50   "},
      {L(50), "@X 9999", "  50   "},
      {L(42), "@B 9999", "42  "},
      {L(42), "@B", "42        "},
      {L(-3), "@(", "(        3)"},
      {F(1.5, -1, 2), "@E", "         1,50"},
      {F(123456.789), "@S4 999999.99", "1234"},
      {L(123), "999999999", "      123"},
      {L(5), "XXX", "5  "},  // no digit positions: the plain text through the template
      // Just below a half of the last place: rounded on the shortest form, as on paper.
      {F(0.049999999999999996), "9.9", "0.1"},
      {F(0.049999999999999996), "9.99", "0.05"},
      {F(-0.49999999999999994), "99.9", "-0.5"},
  };
  // Some results come from steps in sequence. "@S4" cuts after formatting: 123456.789 becomes
  // "123456.79" and then "1234". "@Z" looks at the rounded number, so 0.001 under "9.99" is blank.
  // "@C" marks only positive numbers and "@X" only negative ones; the others get three blanks, so
  // the width stays the same.
  for (const auto& c : cases) EXPECT_EQ(Transform(c.v, c.picture), c.expected) << c.picture;
}

TEST_F(FormatTest, TransformNumbersShowSeparatorSettings) {
  SetDecimalSep(',');
  SetThousandSep('.');
  // The comma and point in a template mark places and are not the characters shown. With European
  // settings "@E" therefore changes nothing more and does not swap them back.
  EXPECT_EQ(Transform(F(1234.5), "9,999.99"), "1.234,50");
  EXPECT_EQ(Transform(F(1234.5), "@E 9,999.99"), "1.234,50");
}

TEST_F(FormatTest, TransformTextDatesAndLogicals) {
  Date d = Date::FromYmd(2026, 12, 25);
  // With "@R" a literal in the template is inserted between the characters, so "5551234" gets its
  // dash. Without it the literal uses up a character of the text, which is why "555-1234" must
  // already contain the dash. Text longer than the template is cut: "abc" under "@R! (XX)" loses
  // its c.
  struct Case {
    Value v;
    const char* picture;
    const char* expected;
  } cases[] = {
      {Value("abc"), "@!", "ABC"},
      {Value("abc\xe9"), "!!!!", "ABC\xc9"},  // cp1252 upper case
      {Value("abcdef"), "XXX", "abc"},
      {Value("ab"), "XXXX", "ab  "},
      {Value("5551234"), "@R 999-9999", "555-1234"},
      {Value("555-1234"), "999-9999", "555-1234"},  // without R the literal takes the place
      {Value("abcdef"), "@S3", "abc"},
      {Value("abc"), "@R! (XX)", "(AB)"},
      {Value(d), "", "12/25/2026"},
      {Value(d), "@D", "12/25/2026"},
      {Value(d), "@E", "25/12/2026"},
      {Value(d), "99/99/9999", "12/25/2026"},
      {Value(Date{}), "@D", "  /  /    "},
      {Value(true), "L", "T"},
      {Value(false), "L", "F"},
      {Value(true), "Y", "Y"},
      {Value(false), "Y", "N"},
      {Value(true), "", "T"},
      {Value(), "999", ""},
      {L(12), "", "12"},
  };
  for (const auto& c : cases) EXPECT_EQ(Transform(c.v, c.picture), c.expected) << c.picture;
}

TEST_F(FormatTest, UnformatUndoesThePicture) {
  // The type letter decides what is built from the text: N, D, L or C, and NIL for U. Parentheses
  // and "DB" make a number negative, while "CR" leaves it positive. Empty text and stars both give
  // 0, so a number that overflowed its picture cannot be recovered from the text.
  struct Case {
    const char* text;
    const char* picture;
    char type;
    Value expected;
  } cases[] = {
      {"1,234", "999,999,999,999", 'N', L(1234)},
      {"    1,234", "", 'N', L(1234)},
      {"1,234.50", "9,999.99", 'N', F(1234.5)},
      {"1.234,50", "@E 9,999.99", 'N', F(1234.5)},
      {"(  123)", "@( 9999", 'N', L(-123)},
      {"  50 DB", "@X 9999", 'N', L(-50)},
      {"  50 CR", "@C 9999", 'N', L(50)},
      {"-1,234", "99,999", 'N', L(-1234)},
      {"", "9999", 'N', L(0)},
      {"****", "9999", 'N', L(0)},
      {"12/25/2026", "", 'D', Value(Date::FromYmd(2026, 12, 25))},
      {"25/12/2026", "@E", 'D', Value(Date::FromYmd(2026, 12, 25))},
      {"  /  /    ", "", 'D', Value(Date{})},
      {"T", "L", 'L', Value(true)},
      {"y", "Y", 'L', Value(true)},
      {"N", "Y", 'L', Value(false)},
      {"", "L", 'L', Value(false)},
      {" as is ", "@!", 'C', Value(" as is ")},
      {"x", "", 'U', Value()},
  };
  for (const auto& c : cases) {
    Value v = Unformat(c.text, c.picture, c.type);
    EXPECT_TRUE(v.ExactlyEquals(c.expected)) << c.text << " with " << c.picture;
    // The type is compared too, so "1,234" has to come back as a LONG and "1,234.50" as a float.
    EXPECT_EQ(v.type(), c.expected.type()) << c.text;
  }
}

TEST_F(FormatTest, TransformThenUnformatRoundTrips) {
  Date d = Date::FromYmd(1999, 7, 4);
  // Each picture has room for its whole value, with sign and decimals. A picture that rounds or
  // overflows would lose digits, and the text could not give the value back.
  struct Case {
    Value v;
    const char* picture;
  } cases[] = {
      {L(1234567), "999,999,999,999"},
      {L(-42), "999,999"},
      {F(-1234.56), "@E 99,999.99"},
      {F(1234.56), "9999999999.99"},
      {L(-77), "@( 9999"},
      {L(-77), "@X 9999"},
      {L(0), "9999"},
      {Value(d), ""},
      {Value(d), "@E"},
      {Value(d), "99/99/9999"},
      {Value(Date{}), "99/99/9999"},
      {Value(true), "L"},
      {Value(false), "Y"},
      {Value("text "), ""},
  };
  for (const auto& c : cases) {
    std::string text = Transform(c.v, c.picture);
    // The type letter comes from the original value, because the text alone does not say whether
    // it was a number, a date or a logical.
    Value back = Unformat(text, c.picture, c.v.ValType());
    EXPECT_TRUE(back.ExactlyEquals(c.v)) << c.picture << " -> '" << text << "'";
  }
  // With European separator settings.
  {
    // Limited to this block so that the default separators are back before the date checks that
    // follow.
    SettingsGuard european;
    SetDecimalSep(',');
    SetThousandSep('.');
    for (const char* picture : {"99,999.99", "", "@E 99,999.99", "@( 9,999.99"}) {
      // The value carries 2 decimals of its own, since the empty picture has no template to say
      // how many to show.
      Value v = F(-1234.56, -1, 2);
      std::string shown = Transform(v, picture);
      EXPECT_TRUE(Unformat(shown, picture, 'N').ExactlyEquals(v)) << picture << " -> " << shown;
    }
  }
  // With century off and a European date format as well.
  SetDateFormat("DD.MM.YY");
  // The text now holds a two-digit year. The hundred years from 1950 put 99 in 1999, so the date
  // survives the round trip.
  SetEpoch(1950);
  std::string text = Transform(Value(d), "");
  EXPECT_EQ(text, "04.07.99");
  EXPECT_EQ(Unformat(text, "", 'D').AsDate(), d);
  // A format that has the day first already is European as it stands.
  EXPECT_EQ(Transform(Value(d), "@E"), "04.07.99");
  EXPECT_EQ(Unformat("04.07.99", "@E", 'D').AsDate(), d);
}

}  // namespace
}  // namespace rt
