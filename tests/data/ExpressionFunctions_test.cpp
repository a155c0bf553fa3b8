// The engine's expression functions, called by name as compiled report expressions call them.
#include "data/ExpressionFunctions.h"
#include "DataTestEnv.h"
#include "platform/runtime/Format.h"

namespace kwtest {
namespace {

using ExpressionFunctions = DataEnv;

// A row with {} as its expected value stands for NIL.
struct Case {
  const char* expr;
  rt::Value expected;  // NIL: the evaluation fails (or answers NIL)
};

// Evaluates each expression in turn and compares the result. Eval turns a failure into NIL, so one
// bad expression does not stop the rest. Numbers may differ by less than 1e-9 and may be long on
// one side and float on the other, so these tables do not check which kind of number a function
// answers.
void ExpectCases(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    rt::Value got = DataEnv::Eval(c->expr);
    EXPECT_TRUE(got.ExactlyEquals(c->expected) ||
                (got.IsNumber() && c->expected.IsNumber() &&
                 std::abs(got.AsDouble() - c->expected.AsDouble()) < 1e-9))
        << c->expr << " gave " << got.ValType() << " " << rt::AsText(got);
  }
}

TEST_F(ExpressionFunctions, AddressBlockLeavesNoTraceOfEmptyParts) {
  // Parts are trimmed, and each address line that is not blank ends with a carriage return, while
  // the city line has none after it. So 'x' alone gives "x\r", but a city alone gives just its
  // name. The comma appears only when there is a city with something after it. A number in place
  // of a text fails, which gives NIL.
  const Case cases[] = {
      {"AddressBlk('1 Main St', '', '', 'Springfield', 'IL', '62701')",
       rt::Value("1 Main St\rSpringfield, IL 62701")},
      {"AddressBlk('', '', '', 'Springfield', '', '')", rt::Value("Springfield")},
      {"AddressBlk('', '', '', 'Springfield', '', '62701')", rt::Value("Springfield, 62701")},
      {"AddressBlk('  a  ', '   ', ' b', '', '', '')", rt::Value("a\rb\r")},
      {"AddressBlk('', '', '', '', 'IL', '62701')", rt::Value("IL 62701")},
      {"AddressBlk('', '', '', '', '', '')", rt::Value("")},
      {"AddressBlk('x')", rt::Value("x\r")},  // missing arguments are empty
      {"AddressBlk(1, '', '', '', '', '')", {}},
  };
  ExpectCases(std::begin(cases), std::end(cases));
}

// 2026-12-25 is a Friday; 2026-12-26 a Saturday.
TEST_F(ExpressionFunctions, MinutesAndHoursBetweenDatesAndTimes) {
  // Times count as minutes of the day: 08:30 is 510 and 17:00 is 1020, so the first case gives
  // 510. An end before the start, an empty date or a malformed time answers -1, whereas an
  // argument of the wrong type fails and gives NIL. Friday 16:00 to Monday 09:00 is 4320 + 540 -
  // 960 = 3900 minutes, less 2880 for the weekend = 1020. From Saturday to Sunday the start moves
  // past the end, hence -1. Seconds are ignored, and 100 minutes are 1.67 hours, rounded to two
  // decimals.
  const Case cases[] = {
      {"MinutesBetween(0d20261223, '08:30', 0d20261223, '17:00')", rt::Value(int32_t{510})},
      {"MinutesBetween(0d20261223, '17:00', 0d20261223, '08:30')", rt::Value(int32_t{-1})},
      {"MinutesBetween(0d20261223, '', 0d20261223, '17:00')", rt::Value(int32_t{-1})},
      {"MinutesBetween(0d00000000, '0800', 0d20261223, '17:00')", rt::Value(int32_t{-1})},
      {"MinutesBetween(0d20261224, '0800', 0d20261223, '1700')", rt::Value(int32_t{-1})},
      // Friday 16:00 to Monday 09:00, with and without the weekend.
      {"MinutesBetween(0d20261225, '1600', 0d20261228, '0900')",
       rt::Value(int32_t{3 * 1440 + 540 - 960})},
      {"MinutesBetween(0d20261225, '1600', 0d20261228, '0900', .F.)", rt::Value(int32_t{1020})},
      // A start on Saturday moves to Monday 00:00; an end on Sunday back to Friday 23:59.
      {"MinutesBetween(0d20261226, '1200', 0d20261228, '0100', .F.)", rt::Value(int32_t{60})},
      {"MinutesBetween(0d20261223, '0000', 0d20261227, '1200', .F.)",
       rt::Value(int32_t{2 * 1440 + 1439})},
      {"MinutesBetween(0d20261226, '1000', 0d20261227, '1200', .F.)", rt::Value(int32_t{-1})},
      // Two full weeks without weekends: ten working days.
      {"MinutesBetween(0d20261228, '0900', 0d20270111, '0900', .F.)",
       rt::Value(int32_t{10 * 1440})},
      {"MinutesBetween(0d20261223, '08:30:59', 0d20261223, '08:31:00')", rt::Value(int32_t{1})},
      {"MinutesBetween('x', '0800', 0d20261223, '1700')", {}},
      {"HoursBetween(0d20261223, '0800', 0d20261223, '0930')", rt::Value(1.5)},
      {"HoursBetween(0d20261223, '0800', 0d20261223, '0940')", rt::Value(1.67)},
      {"HoursBetween(0d20261223, '0900', 0d20261223, '0800')", rt::Value(int32_t{-1})},
      // Hours of one digit; malformed times answer -1.
      {"MinutesBetween(0d20261223, '8:30', 0d20261223, '9:00')", rt::Value(int32_t{30})},
      {"HoursBetween(0d20261223, '8:00', 0d20261223, '9:30')", rt::Value(1.5)},
      {"MinutesBetween(0d20261223, '8:3x', 0d20261223, '9:00')", rt::Value(int32_t{-1})},
      {"MinutesBetween(0d20261223, '25:00', 0d20261223, '26:00')", rt::Value(int32_t{-1})},
      {"MinutesBetween(0d20261223, '08:60', 0d20261223, '09:00')", rt::Value(int32_t{-1})},
      {"HoursBetween(0d20261223, '800', 0d20261223, '0930')", rt::Value(int32_t{-1})},
  };
  ExpectCases(std::begin(cases), std::end(cases));
}

TEST_F(ExpressionFunctions, LongSpansDoNotWrapTheMinuteCount) {
  // The span is 3,652,058 days, or 5,258,963,520 minutes, well beyond the 2,147,483,647 that a
  // signed 32-bit integer can hold.
  rt::Value v = kw::MinutesBetween(rt::Date::FromYmd(1, 1, 1), "0000",
                                   rt::Date::FromYmd(9999, 12, 31), "0000", true);
  ASSERT_TRUE(v.IsNumber());
  EXPECT_GT(v.AsDouble(), 5e9);
  rt::Value w = kw::MinutesBetween(rt::Date::FromYmd(1, 1, 1), "0000",
                                   rt::Date::FromYmd(9999, 12, 31), "0000", false);
  // Five sevenths of the full count is still about 3.76e9. Wrapped to 32 bits it would turn
  // negative, which this check catches.
  EXPECT_GT(w.AsDouble(), 0);
  EXPECT_LT(w.AsDouble(), v.AsDouble());
}

TEST_F(ExpressionFunctions, ConversionsAndForwardedRuntimeFunctions) {
  const Case cases[] = {
      {"Sec2Days(86399)", rt::Value(int32_t{0})},
      {"Sec2Days(172800)", rt::Value(int32_t{2})},
      {"Sec2Days(-90000)", rt::Value(int32_t{-1})},
      {"SQLTimeStamp2Date('2004-02-29 13:45:00')", rt::Value(rt::Date::FromYmd(2004, 2, 29))},
      {"SQLTimeStamp2Date('')", rt::Value(rt::Date{})},
      {"SQLTimeStamp2Date('2003-02-29')", rt::Value(rt::Date{})},
      {"SQLTimeStamp2Date('20')", rt::Value(rt::Date{})},
      {"MakeDate(2026, 12, 26)", rt::Value(rt::Date::FromYmd(2026, 12, 26))},
      {"MakeDate(2026, -1, 26)", rt::Value(rt::Date{})},
      {"MakeTime(8, 5, 3)", rt::Value("08:05:03")},
      {"Modulus(7, 3)", rt::Value(int32_t{1})},
      {"Modulus(7, 0)", {}},
      {"Power(2, 10)", rt::Value(1024.0)},
      {"Power(-8, 0.5)", {}},
      {"Power('2', 2)", {}},
      {"NumTrim(42)", rt::Value("42")},
      {"Ceiling(1.2)", rt::Value(int32_t{2})},
      {"Sine(0)", rt::Value(0.0)},
      {"Cosine(0)", rt::Value(1.0)},
      {"Tangent(0)", rt::Value(0.0)},
      {"Cotangent(0)", {}},
      {"IsBetween(5, 1, 5)", rt::Value(true)},
      {"IsBetween(6, 1, 5)", rt::Value(false)},
      {"AtNoCase('B', 'abc')", rt::Value(int32_t{2})},
      {"AtLineNum('c', 'ab' + Chr(13) + Chr(10) + 'cd')", rt::Value(int32_t{2})},
      {"AtLineNoCase('C', 'ab' + Chr(13) + Chr(10) + 'cd')", rt::Value(int32_t{2})},
      {"OccursIn('a', 'banana')", rt::Value(int32_t{3})},
      {"Properize('hello world')", rt::Value("Hello World")},
      {"Num2CDOW(1)", rt::Value("Sunday")},
      {"Num2CMonth(12)", rt::Value("December")},
      {"ElapsedTime('23:00:00', '01:00:00')", rt::Value("02:00:00")},
      {"ValType(NullHandle())", rt::Value("T")},
  };
  ExpectCases(std::begin(cases), std::end(cases));
}

TEST_F(ExpressionFunctions, DateTimeAsDateAnswersThePreviousSetting) {
  EXPECT_TRUE(Eval("kwDateTimeAsDate()").AsLogical());  // TRUE after start-up
  // Each call answers the setting from before it, so the order of these lines matters. This one
  // switches to FALSE but still answers TRUE; the change shows only in the next call.
  EXPECT_TRUE(Eval("kwDateTimeAsDate(.F.)").AsLogical());
  EXPECT_FALSE(Eval("kwDateTimeAsDate(1)").AsLogical());  // not a logical: no change
  EXPECT_FALSE(Eval("kwDateTimeAsDate()").AsLogical());
  // The function changes the runtime's own setting, not a copy kept by the engine.
  EXPECT_FALSE(rt::DateTimeAsDate());
}

TEST_F(ExpressionFunctions, EveryListedFunctionButTheSqlColumnIsCallable) {
  rt::FunctionRegistry& r = rt::FunctionRegistry::Global();
  // The registry is asked by name because Eval gives NIL both for an unknown function and for a
  // known one that fails, so a NIL result would not show whether the name exists.
  for (const char* name :
       {"kwFieldGet", "kwVarValue",   "KWDSGetField", "GroupMembers", "InExport",
        "InPreview",  "InPrint",      "PgNo",         "PgCount",      "kwNum2Str",
        "KwEOF",      "KwSectionEOF", "Deleted",      "IsNil",        "Time24",
        "StrZero",    "Pad",          "SQLBIT",       "sqlc",         "SQLD",
        "SQLLI",      "SQLR4",        "SQLR8",        "SQLSI",        "SQLTS"})
    EXPECT_TRUE(r.Contains(name)) << name;
  EXPECT_FALSE(r.Contains("KwSQLCol"));
  EXPECT_TRUE(Eval("SQLTS(1, 'x')").IsNil());
}

}  // namespace
}  // namespace kwtest
