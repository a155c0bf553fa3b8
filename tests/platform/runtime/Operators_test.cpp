/*
 * Checks the operators on Value operands: arithmetic, equality, ordering, containment and
 * concatenation, including result type, decimals and error code. Most tests are tables whose rows
 * go through Evaluate, which traps a raised error and returns either the value or the error's code
 * and operation text as an Outcome. String comparison depends on the exact setting, so tests that
 * change it do so under a SettingsGuard. Global operator new and delete are replaced for the whole
 * test program, which lets one test read an allocation counter before and after a run of number
 * operations.
 */
#include "platform/runtime/Operators.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include "platform/runtime/Error.h"
#include "platform/runtime/Settings.h"

// Counts heap allocations so a test can show that number operations make none.
namespace {
// Atomic because any thread of the test program may allocate.
std::atomic<long> gAllocations{0};
}

// The array form of new forwards here by default, so arrays are counted too.
void* operator new(std::size_t size) {
  ++gAllocations;
  // A request for zero bytes still asks malloc for one, since malloc(0) may return null while
  // operator new must not.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Has to use free, because the replaced operator new takes its memory from malloc.
void operator delete(void* p) noexcept {
  std::free(p);
}
// The compiler may choose this sized form when it knows the size, so it is replaced along with the
// plain one.
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace rt {
namespace {

using Binary = Value (*)(const Value&, const Value&);

// What an operation gave: its value, or the error it raised (trapped to a recover point).
struct Outcome {
  // Keeps its default when the operation raises, so look at genCode first; 0 there means that no
  // error was caught.
  Value value;
  int32_t genCode = 0;
  std::string operation;
};

// Runs f once under its own trapping block. A normal return fills value; a raised error lands in
// the second function, which copies its code and operation text. The ASSERT there leaves only that
// inner function, so Evaluate still returns an Outcome.
template <class F>
Outcome Evaluate(F&& f) {
  // Installs a block of its own for this call, so a test that wants to try another handler must
  // not go through Evaluate.
  ErrorBlockGuard trap(TrapErrorBlock());
  Outcome out;
  Sequence([&] { out.value = f(); },
           [&](const Value& v) {
             auto e = std::dynamic_pointer_cast<Error>(v.AsObject());
             ASSERT_NE(e, nullptr);
             out.genCode = e->genCode;
             out.operation = e->operation;
           });
  return out;
}

Date D(int y, int m, int d) {
  return Date::FromYmd(y, m, d);
}
Value L(int32_t n) {
  return Value(n);
}
// A decimals value of -1 stands for an unknown count, as expected for the result of 7 / 2.
Value F(double d, int decimals) {
  return Value::FromFloat(d, -1, decimals);
}

// Same type (LONG and float apart) and the same value.
void ExpectSame(const Value& got, const Value& want, const std::string& what) {
  // Types are compared separately because exact equality treats the long 1 and the float 1.0 as
  // equal; without this check a missed promotion to float would pass.
  EXPECT_EQ(got.type(), want.type()) << what;
  EXPECT_TRUE(got.ExactlyEquals(want)) << what;
  // Equal floats may differ in decimals, so the count needs its own check. FloatPtr gives null for
  // other types, which skips it.
  if (want.FloatPtr() && got.FloatPtr()) {
    EXPECT_EQ(got.FloatPtr()->decimals, want.FloatPtr()->decimals) << what;
  }
}

struct ArithCase {
  const char* what;
  Binary op;
  // a is the left operand. Order matters: a date minus a number works, while a number minus a date
  // is an error.
  Value a, b;
  Value expected;  // ignored when genCode is set
  int32_t genCode;
  const char* operation;
};

const int32_t kMax = std::numeric_limits<int32_t>::max();
const int32_t kMin = std::numeric_limits<int32_t>::min();

// Long results that leave the 32-bit range become floats: 65536 * 65536 gives 4294967296.0. Sums
// and differences keep the larger count of decimals, products add the counts: 1.5 with one decimal
// times 0.25 with two gives 0.375 with three. One unknown count makes the result's count unknown.
TEST(Operators, ArithmeticTable) {
  // String minus moves the trailing blanks of both operands to the end: two from the left and one
  // from the right give "abcd" and three blanks. A date pushed past year 9999, or by a number far
  // too large, becomes the empty date. The smallest long divided by -1 does not fit a long and
  // gives a float, while its remainder is 0; the C++ integer operators would overflow on both.
  const ArithCase kCases[] = {
      {"long+long", Plus, L(2), L(3), L(5), 0, ""},
      {"long overflow promotes", Plus, L(kMax), L(1), F(2147483648.0, 0), 0, ""},
      {"long underflow promotes", Minus, L(kMin), L(1), F(-2147483649.0, 0), 0, ""},
      {"long*long overflow", Times, L(65536), L(65536), F(4294967296.0, 0), 0, ""},
      {"float+long keeps decimals", Plus, F(1.25, 2), L(1), F(2.25, 2), 0, ""},
      {"float-float max decimals", Minus, F(1.5, 1), F(0.25, 2), F(1.25, 2), 0, ""},
      {"float*float sums decimals", Times, F(1.5, 1), F(0.25, 2), F(0.375, 3), 0, ""},
      {"unknown decimals propagate", Plus, Value(0.5), F(1.5, 1), F(2.0, -1), 0, ""},
      {"string+string", Plus, Value("ab "), Value("cd"), Value("ab cd"), 0, ""},
      {"string-string moves blanks", Minus, Value("ab  "), Value("cd "), Value("abcd   "), 0, ""},
      {"date+n", Plus, Value(D(2024, 2, 28)), L(2), Value(D(2024, 3, 1)), 0, ""},
      {"n+date", Plus, L(1), Value(D(2023, 12, 31)), Value(D(2024, 1, 1)), 0, ""},
      {"date+float truncates", Plus, Value(D(2024, 1, 1)), F(1.9, 1), Value(D(2024, 1, 2)), 0, ""},
      {"date-n", Minus, Value(D(2024, 3, 1)), L(1), Value(D(2024, 2, 29)), 0, ""},
      {"date-date days", Minus, Value(D(2024, 3, 1)), Value(D(2023, 3, 1)), L(366), 0, ""},
      {"date-later date", Minus, Value(D(2024, 1, 1)), Value(D(2024, 1, 31)), L(-30), 0, ""},
      {"empty date+n stays empty", Plus, Value(Date{}), L(5), Value(Date{}), 0, ""},
      {"date past year 9999", Plus, Value(D(9999, 12, 31)), L(1), Value(Date{}), 0, ""},
      {"date huge n", Plus, Value(D(2000, 1, 1)), Value(1e300), Value(Date{}), 0, ""},
      {"divide even longs", Divide, L(6), L(3), L(2), 0, ""},
      {"divide uneven longs", Divide, L(7), L(2), F(3.5, -1), 0, ""},
      {"divide min by -1", Divide, L(kMin), L(-1), F(2147483648.0, 0), 0, ""},
      {"modulo sign of dividend", Modulo, L(-7), L(3), L(-1), 0, ""},
      {"modulo positive", Modulo, L(7), L(-3), L(1), 0, ""},
      {"modulo min by -1", Modulo, L(kMin), L(-1), L(0), 0, ""},
      {"modulo float", Modulo, F(7.5, 1), L(2), F(1.5, 1), 0, ""},
      {"power longs", Power, L(2), L(10), L(1024), 0, ""},
      {"power fractional", Power, L(2), L(-1), F(0.5, -1), 0, ""},
      {"power big stays float", Power, L(10), L(12), F(1e12, -1), 0, ""},
      // Errors: the operator's text names the operation.
      {"divide by zero", Divide, L(1), L(0), {}, EG_ZERODIV, "/"},
      {"divide by float zero", Divide, F(1.5, 1), F(0.0, 1), {}, EG_ZERODIV, "/"},
      {"modulo by zero", Modulo, L(5), L(0), {}, EG_ZERODIV, "%"},
      {"negative root", Power, L(-8), F(0.5, 1), {}, EG_NUMERR, "**"},
      {"string+number", Plus, Value("a"), L(1), {}, EG_ARG, "+"},
      {"number+string", Plus, L(1), Value("a"), {}, EG_ARG, "+"},
      {"date+date", Plus, Value(D(2024, 1, 1)), Value(D(2024, 1, 1)), {}, EG_ARG, "+"},
      {"nil+number", Plus, Value(), L(1), {}, EG_ARG, "+"},
      {"number-date", Minus, L(1), Value(D(2024, 1, 1)), {}, EG_ARG, "-"},
      {"string*number", Times, Value("a"), L(2), {}, EG_ARG, "*"},
      {"logical/number", Divide, Value(true), L(2), {}, EG_ARG, "/"},
      {"string%number", Modulo, Value("a"), L(2), {}, EG_ARG, "%"},
      {"string**number", Power, Value("a"), L(2), {}, EG_ARG, "**"},
  };
  for (const ArithCase& c : kCases) {
    Outcome o = Evaluate([&] { return c.op(c.a, c.b); });
    // Compared in success rows as well, where 0 proves that no error was raised.
    EXPECT_EQ(o.genCode, c.genCode) << c.what;
    if (c.genCode)
      EXPECT_EQ(o.operation, c.operation) << c.what;
    else
      ExpectSame(o.value, c.expected, c.what);
  }
}

struct UnaryCase {
  const char* what;
  Value (*op)(const Value&);
  Value a;
  Value expected;
  int32_t genCode;
  const char* operation;
};

// The smallest long has no positive counterpart in 32 bits, so negating it gives a float, just as
// incrementing the largest one does. Not accepts logicals alone: numbers and nil raise an error
// and are not read as true or false.
TEST(Operators, UnaryTable) {
  const UnaryCase kCases[] = {
      {"negate long", Negate, L(5), L(-5), 0, ""},
      {"negate min long", Negate, L(kMin), F(2147483648.0, 0), 0, ""},
      {"negate float keeps decimals", Negate, F(1.5, 1), F(-1.5, 1), 0, ""},
      {"not", Not, Value(true), Value(false), 0, ""},
      {"increment long", Increment, L(41), L(42), 0, ""},
      {"increment max long", Increment, L(kMax), F(2147483648.0, 0), 0, ""},
      {"decrement float", Decrement, F(1.5, 1), F(0.5, 1), 0, ""},
      {"increment date", Increment, Value(D(2024, 12, 31)), Value(D(2025, 1, 1)), 0, ""},
      {"decrement date", Decrement, Value(D(2024, 3, 1)), Value(D(2024, 2, 29)), 0, ""},
      {"negate string", Negate, Value("a"), {}, EG_ARG, "-"},
      {"not number", Not, L(1), {}, EG_ARG, "!"},
      {"not nil", Not, Value(), {}, EG_ARG, "!"},
      {"increment string", Increment, Value("a"), {}, EG_ARG, "++"},
      {"decrement logical", Decrement, Value(true), {}, EG_ARG, "--"},
  };
  for (const UnaryCase& c : kCases) {
    Outcome o = Evaluate([&] { return c.op(c.a); });
    EXPECT_EQ(o.genCode, c.genCode) << c.what;
    if (c.genCode)
      EXPECT_EQ(o.operation, c.operation) << c.what;
    else
      ExpectSame(o.value, c.expected, c.what);
  }
}

struct EqualityCase {
  Value a, b;
  // One value serves both settings, since the strict comparison is expected to ignore exact.
  bool exactEqual;  // ==
  int equalOff;     // = with exact off: 1 true, 0 false, -1 error
  int equalOn;      // = with exact on
};

// With exact off the right operand sets the length compared: "ABC" = "AB" holds, "AB" = "ABC" does
// not, and an empty right side matches any string. With exact on the full texts count but trailing
// blanks do not, so "AB" = "AB  " fails with exact off and holds with it on. Nil against another
// type is simply unequal, while other mixed types, such as a number and a string, raise an error.
TEST(Operators, EqualityTable) {
  // Arrays compare by identity: the same array equals itself, but a second one of the same length
  // does not.
  Array arr = Array::New(1);
  const EqualityCase kCases[] = {
      {Value("ABC"), Value("AB"), false, 1, 0},
      {Value("AB"), Value("ABC"), false, 0, 0},
      {Value("ABC"), Value(""), false, 1, 0},
      {Value(""), Value(""), true, 1, 1},
      {Value("   "), Value(""), false, 1, 1},
      {Value("AB  "), Value("AB"), false, 1, 1},
      {Value("AB"), Value("AB  "), false, 0, 1},
      {Value("abc"), Value("ABC"), false, 0, 0},
      {Value(std::string("A\0B", 3)), Value(std::string("A\0C", 3)), false, 0, 0},
      {L(1), F(1.0, 2), true, 1, 1},
      {L(1), L(2), false, 0, 0},
      {Value(D(2024, 1, 1)), Value(D(2024, 1, 1)), true, 1, 1},
      {Value(Date{}), Value(Date{}), true, 1, 1},
      {Value(true), Value(false), false, 0, 0},
      {Value(), Value(), true, 1, 1},
      {Value(), L(0), false, 0, 0},
      {Value(""), Value(), false, 0, 0},
      {Value(arr), Value(arr), true, 1, 1},
      {Value(arr), Value(Array::New(1)), false, 0, 0},
      {L(1), Value("1"), false, -1, -1},
      {Value(D(2024, 1, 1)), Value("01/01/2024"), false, -1, -1},
      {Value(true), L(1), false, -1, -1},
  };
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const EqualityCase& c = kCases[i];
    EXPECT_EQ(ExactEqual(c.a, c.b), c.exactEqual) << "case " << i;
    for (bool exact : {false, true}) {
      // Comes before SetExact so that the change is confined to this pass.
      SettingsGuard guard;
      SetExact(exact);
      int want = exact ? c.equalOn : c.equalOff;
      Outcome eq = Evaluate([&] { return Equal(c.a, c.b); });
      Outcome ne = Evaluate([&] { return NotEqual(c.a, c.b); });
      if (want < 0) {
        EXPECT_EQ(eq.genCode, EG_ARG) << "case " << i;
        EXPECT_EQ(eq.operation, "=") << "case " << i;
        EXPECT_EQ(ne.genCode, EG_ARG) << "case " << i;
        // The variant without errors must answer false where Equal raises.
        EXPECT_FALSE(EqualNoError(c.a, c.b)) << "case " << i;
      } else {
        EXPECT_EQ(eq.genCode, 0) << "case " << i;
        EXPECT_TRUE(eq.value.IsLogical()) << "case " << i;
        EXPECT_EQ(eq.value.AsLogical(), want == 1) << "case " << i << " exact " << exact;
        // NotEqual must be the exact opposite of Equal under either setting.
        EXPECT_EQ(ne.value.AsLogical(), want != 1) << "case " << i << " exact " << exact;
        EXPECT_EQ(EqualNoError(c.a, c.b), want == 1) << "case " << i;
      }
    }
  }
}

// Carries its own exact flag, as a string pair can order differently under the two settings.
struct OrderCase {
  Value a, b;
  bool exact;
  // Expected results of <, <=, >, >=.
  bool lt, le, gt, ge;
};

// When two operands count as equal, both <= and >= hold and both strict forms fail; with exact off
// that includes "ABC" against "AB". An empty date sorts before a real one, and false before true.
// The byte 0xE9 has to be compared as unsigned: as a signed char it would be negative and sort
// before "z".
TEST(Operators, OrderingTable) {
  const OrderCase kCases[] = {
      {L(1), L(2), false, true, true, false, false},
      {F(2.5, 1), L(2), false, false, false, true, true},
      {L(3), F(3.0, 1), false, false, true, false, true},
      {Value(false), Value(true), false, true, true, false, false},
      {Value(D(2024, 1, 2)), Value(D(2024, 1, 1)), false, false, false, true, true},
      {Value(Date{}), Value(D(1900, 1, 1)), false, true, true, false, false},
      {Value("ABC"), Value("ABD"), false, true, true, false, false},
      // Exact off: only len(right) bytes of the left count, as for '='.
      {Value("ABC"), Value("AB"), false, false, true, false, true},
      {Value("AB"), Value("ABC"), false, true, true, false, false},
      {Value("B"), Value(""), false, false, true, false, true},
      // Exact on: full texts, trailing blanks ignored, the shorter prefix first.
      {Value("ABC"), Value("AB"), true, false, false, true, true},
      {Value("AB  "), Value("AB"), true, false, true, false, true},
      {Value("AB"), Value("ABC"), true, true, true, false, false},
      // Bytes above 0x7F sort after ASCII.
      {Value("\xE9"), Value("z"), false, false, false, true, true},
  };
  // Must stay in the same order as the want array below, because one index selects from both.
  Binary ops[] = {Less, LessEq, Greater, GreaterEq};
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const OrderCase& c = kCases[i];
    SettingsGuard guard;
    SetExact(c.exact);
    bool want[] = {c.lt, c.le, c.gt, c.ge};
    for (int k = 0; k < 4; ++k) {
      Outcome o = Evaluate([&] { return ops[k](c.a, c.b); });
      EXPECT_EQ(o.genCode, 0) << "case " << i << " op " << k;
      EXPECT_EQ(o.value.AsLogical(), want[k]) << "case " << i << " op " << k;
    }
  }
}

// Ordering is stricter than equality: two nils are equal, yet neither < nor <= accepts them, and
// arrays have no order at all.
TEST(Operators, OrderingMismatchesRaise) {
  struct Mismatch {
    Value a, b;
  };
  const Mismatch kCases[] = {
      {L(1), Value("1")},
      {Value(), Value()},
      {Value(), L(1)},
      {Value(D(2024, 1, 1)), L(1)},
      {Value(Array::New(0)), Value(Array::New(0))},
  };
  // Pairs each function with the text its error has to carry, so an operator that reports
  // another's name is caught.
  const struct {
    Binary op;
    const char* text;
  } kOps[] = {{Less, "<"}, {LessEq, "<="}, {Greater, ">"}, {GreaterEq, ">="}};
  for (const Mismatch& c : kCases)
    for (const auto& op : kOps) {
      Outcome o = Evaluate([&] { return op.op(c.a, c.b); });
      EXPECT_EQ(o.genCode, EG_ARG) << op.text;
      EXPECT_EQ(o.operation, op.text);
    }
}

// Looks for a inside b, with case significant. An empty a is never found, not even in an empty b,
// which differs from std::string::find. The row with a zero byte passes explicit lengths, so a
// search that stopped at the first zero would fail it.
TEST(Operators, ContainsTable) {
  struct Case {
    Value a, b;
    int expected;  // 1, 0, or -1 for an error
  };
  const Case kCases[] = {
      {Value("CDX"), Value("DBFCDX"), 1},
      {Value("cdx"), Value("DBFCDX"), 0},
      {Value("DBFCDX"), Value("DBFCDX,DBFMDX"), 1},
      {Value(""), Value("ABC"), 0},
      {Value(""), Value(""), 0},
      {Value("ABCD"), Value("ABC"), 0},
      {Value(std::string("\0", 1)), Value(std::string("a\0b", 3)), 1},
      {L(1), Value("1"), -1},
      {Value("a"), Value(), -1},
  };
  for (size_t i = 0; i < std::size(kCases); ++i) {
    Outcome o = Evaluate([&] { return Contains(kCases[i].a, kCases[i].b); });
    // A negative expectation means that the operands are not both strings and the error must name
    // "$".
    if (kCases[i].expected < 0) {
      EXPECT_EQ(o.genCode, EG_ARG) << i;
      EXPECT_EQ(o.operation, "$") << i;
    } else {
      EXPECT_EQ(o.value.AsLogical(), kCases[i].expected == 1) << i;
    }
  }
}

// The limit itself is still a valid length: two halves fill it exactly, and one more character
// raises the overflow error. Minus is held to the same limit, because with no blanks to move its
// result is as long as that of Plus.
TEST(Operators, ConcatenationStopsAtTheStringLimit) {
  Value half(std::string(kMaxStringLength / 2, 'x'));
  Value one("y");
  EXPECT_EQ(Evaluate([&] { return Plus(half, half); }).value.AsString().size(), kMaxStringLength);
  for (Binary op : {Plus, Minus}) {
    // The inner Plus stays within the limit, so the error can only come from the outer operator.
    Outcome o = Evaluate([&] { return op(Plus(half, half), one); });
    EXPECT_EQ(o.genCode, EG_STROVERFLOW);
  }
}

TEST(Operators, SubstitutingHandlerSuppliesTheResult) {
  // Inside a guarded evaluation a handler may answer a value in place of the failed operation.
  ErrorBlockGuard guard(MakeBlock([](Args) { return Value(int32_t(0)); }));
  // Called directly, since Evaluate would put its trapping block in place of the substituting
  // handler.
  ExpectSame(Divide(L(1), L(0)), L(0), "zero divide");
  ExpectSame(Plus(Value("a"), L(1)), L(0), "mismatch");
}

// Operands are built before the first reading of the counter, because making a string value may
// allocate. Nothing but operator calls stands between the two readings, as an assertion there
// could allocate and spoil the count.
TEST(Operators, NumberOperationsDoNotAllocate) {
  Value a = L(7), b = F(2.5, 1), d = Value(D(2024, 1, 1));
  Value strings[] = {Value("ABC"), Value("AB")};
  long before = gAllocations.load();
  // The chain runs through 9.5, 2.5, 6.25 and back to 2.5, then the remainder 1, the power 49 and
  // its negation -49.
  Value r = Plus(a, b);
  r = Minus(r, a);
  r = Times(r, b);
  r = Divide(r, b);
  r = Modulo(a, L(3));
  r = Power(a, L(2));
  r = Negate(r);
  r = Plus(d, a);
  // r holds 8 January at this point, so the difference is the long -7.
  r = Minus(d, r);
  bool t = ExactEqual(a, b) || Less(a, b).AsLogical() || Equal(a, b).AsLogical() ||
           GreaterEq(strings[0], strings[1]).AsLogical() ||
           Equal(strings[0], strings[1]).AsLogical();
  EXPECT_EQ(gAllocations.load() - before, 0);
  EXPECT_TRUE(t);
}

// Compares each ordered pair of the eight texts under both settings, 128 checks in all. Both
// orders are needed because equality with exact off is not symmetric.
TEST(Operators, CompareStringsIsConsistentWithEqual) {
  SettingsGuard guard;
  const char* kTexts[] = {"", " ", "A", "AB", "AB ", "ABC", "B", "a"};
  for (bool exact : {false, true}) {
    // Equal reads the setting, while CompareStrings takes the flag as an argument; the two must
    // agree for the comparison to mean anything.
    SetExact(exact);
    for (const char* a : kTexts)
      for (const char* b : kTexts)
        EXPECT_EQ(CompareStrings(a, b, exact) == 0, Equal(Value(a), Value(b)).AsLogical())
            << '"' << a << "\" \"" << b << "\" exact " << exact;
  }
}

}  // namespace
}  // namespace rt
