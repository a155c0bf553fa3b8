/*
 * Implements arithmetic, comparison and containment on dynamic values by testing the operand types
 * in turn and computing on the first pair that fits. Operands that fit no branch go to Mismatch,
 * whose raised error yields the operator's result, so callers must expect a value of whatever type
 * the handler chose. The ordering operators share Order through Relation, while = and != share
 * EqualTest; both paths compare strings with CompareStrings under the current Exact() setting.
 * Integer work is done in 64 bits and handed to Long64, and date shifts go through AddDays.
 */
#include "platform/runtime/Operators.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/runtime/Error.h"
#include "platform/runtime/Limits.h"
#include "platform/runtime/Settings.h"

namespace rt {

namespace {

// Any negative decimals count means "not recorded"; MakeFloat folds them all into this one value.
constexpr int kNoDecimals = -1;
// Julian day numbers of 0001-01-01 and 9999-12-31: the dates a Date can hold.
constexpr double kFirstDay = 1721426;
constexpr double kLastDay = 5373484;

Value Mismatch(std::string_view op, const Value& a, const Value& b) {
  const Value args[] = {a, b};
  return RaiseArgError(op, args);
}

Value Mismatch(std::string_view op, const Value& a) {
  return RaiseArgError(op, Args(&a, 1));
}

int DecimalsOf(const Value& v) {
  if (const Float* f = v.FloatPtr()) return f->decimals;
  return 0;
}

// The width is passed as -1 and recorded decimals are capped at 99, which matters for products,
// where SumDecimals adds the counts of both operands.
Value MakeFloat(double d, int decimals) {
  return Value::FromFloat(d, -1, decimals < 0 ? kNoDecimals : (decimals > 99 ? 99 : decimals));
}

int MaxDecimals(const Value& a, const Value& b) {
  int x = DecimalsOf(a), y = DecimalsOf(b);
  if (x < 0 || y < 0) return kNoDecimals;
  return x > y ? x : y;
}

// Operands with 2 and 1 decimals give 3. One operand without recorded decimals makes the whole
// result unrecorded, because the sum would otherwise be off by the -1 marker.
int SumDecimals(const Value& a, const Value& b) {
  int x = DecimalsOf(a), y = DecimalsOf(b);
  if (x < 0 || y < 0) return kNoDecimals;
  return x + y;
}

// Callers widen to 64 bits before calculating, so the exact result arrives here and the choice
// between LONG and float is left to Value.
Value Long64(int64_t n) {
  return Value(n);
}

Value ZeroDivide(std::string_view op, const Value& a, const Value& b) {
  const Value args[] = {a, b};
  ErrorRef e = MakeError(EG_ZERODIV, op, {}, args);
  e->canSubstitute = true;
  return RaiseError(e);
}

Value StringOverflow(std::string_view op, const Value& a, const Value& b) {
  const Value args[] = {a, b};
  return RaiseError(MakeError(EG_STROVERFLOW, op, {}, args));
}

Value NumError(std::string_view op, const Value& a, const Value& b) {
  const Value args[] = {a, b};
  ErrorRef e = MakeError(EG_NUMERR, op, {}, args);
  e->canSubstitute = true;
  return RaiseError(e);
}

// date + days: empty stays empty, results outside the representable years become empty.
Value AddDays(Date d, double days) {
  // Infinity and NaN must be caught here: NaN would pass both range comparisons below and reach
  // the integer cast.
  if (d.IsEmpty() || !std::isfinite(days)) return Value(Date{});
  double j = static_cast<double>(d.julian) + std::trunc(days);
  // The range is tested while the day is still a double, so a huge shift cannot overflow the cast
  // to int32_t.
  if (j < kFirstDay || j > kLastDay) return Value(Date{});
  return Value(Date{static_cast<int32_t>(j)});
}

std::string_view TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

int CompareBytes(std::string_view a, std::string_view b, size_t n) {
  // A zero length skips memcmp, since an empty string_view may hold a null pointer.
  int r = n ? std::memcmp(a.data(), b.data(), n) : 0;
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// LONG and float share Number, which is what lets Order compare them with each other.
enum class Kind { Nil, Number, Logical, String, Date, Other };

Kind KindOf(const Value& v) {
  switch (v.type()) {
    case Type::Nil:
      return Kind::Nil;
    case Type::Long:
    case Type::Float:
      return Kind::Number;
    case Type::Logical:
      return Kind::Logical;
    case Type::String:
      return Kind::String;
    case Type::Date:
      return Kind::Date;
    default:
      return Kind::Other;
  }
}

int Sign(double x, double y) {
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Orders two values for < <= > >=; false when the types cannot be ordered.
bool Order(const Value& a, const Value& b, int& result) {
  // NIL and Other fall to the default branch even when both kinds match, so NIL < NIL is a
  // mismatch although NIL = NIL is true.
  Kind k = KindOf(a);
  if (k != KindOf(b)) return false;
  switch (k) {
    case Kind::Number:
      if (a.IsLong() && b.IsLong())
        result = a.AsLong() < b.AsLong() ? -1 : (a.AsLong() > b.AsLong() ? 1 : 0);
      else
        result = Sign(a.AsDouble(), b.AsDouble());
      return true;
    case Kind::Logical:
      result = int(a.AsLogical()) - int(b.AsLogical());
      return true;
    case Kind::String:
      result = CompareStrings(a.AsString(), b.AsString(), Exact());
      return true;
    case Kind::Date:
      result = Sign(a.AsDate().julian, b.AsDate().julian);
      return true;
    default:
      return false;
  }
}

// '=' without errors: `comparable` tells whether the types could be compared at all.
bool EqualTest(const Value& a, const Value& b, bool& comparable) {
  comparable = true;
  // Tested before the type check so that NIL against another type is plainly unequal instead of
  // not comparable.
  if (a.IsNil() || b.IsNil()) return a.IsNil() && b.IsNil();
  if (a.IsString() && b.IsString()) return CompareStrings(a.AsString(), b.AsString(), Exact()) == 0;
  bool sameKind = (a.IsNumber() && b.IsNumber()) || a.type() == b.type();
  if (!sameKind) {
    comparable = false;
    return false;
  }
  return a.ExactlyEquals(b);
}

// The test receives the sign from Order and turns it into the logical answer, so the four
// operators differ only in their text and test.
Value Relation(std::string_view op, const Value& a, const Value& b, bool (*test)(int)) {
  int r = 0;
  if (!Order(a, b, r)) return Mismatch(op, a, b);
  return Value(test(r));
}

}  // namespace

// With exact off the operands are not interchangeable: "ABC" against "AB" agrees over 2 bytes and
// answers 0, while "AB" against "ABC" answers -1. With exact on, "AB " and "AB" are both trimmed
// to "AB" and answer 0.
int CompareStrings(std::string_view a, std::string_view b, bool exact) {
  if (exact) {
    a = TrimRight(a);
    b = TrimRight(b);
  }
  size_t n = a.size() < b.size() ? a.size() : b.size();
  int r = CompareBytes(a, b, n);
  if (r != 0) return r;
  if (a.size() == b.size()) return 0;
  // With exact off a left that is at least as long as the right compares over the right's length.
  if (!exact && a.size() > b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

Value Plus(const Value& a, const Value& b) {
  // Widening one operand first keeps 2147483647 + 1 from overflowing; the sum 2147483648 is exact
  // in 64 bits.
  if (a.IsLong() && b.IsLong()) return Long64(int64_t(a.AsLong()) + b.AsLong());
  if (a.IsNumber() && b.IsNumber())
    return MakeFloat(a.AsDouble() + b.AsDouble(), MaxDecimals(a, b));
  if (a.IsString() && b.IsString()) {
    if (a.AsString().size() + b.AsString().size() > MaxStringLength())
      return StringOverflow("+", a, b);
    // The memory is charged after the length check and before the result is allocated.
    ChargeEvalMemory(a.AsString().size() + b.AsString().size(), "+");
    std::string s;
    s.reserve(a.AsString().size() + b.AsString().size());
    s += a.AsString();
    s += b.AsString();
    return Value(std::move(s));
  }
  if (a.IsDate() && b.IsNumber()) return AddDays(a.AsDate(), b.AsDouble());
  if (a.IsNumber() && b.IsDate()) return AddDays(b.AsDate(), a.AsDouble());
  return Mismatch("+", a, b);
}

Value Minus(const Value& a, const Value& b) {
  if (a.IsLong() && b.IsLong()) return Long64(int64_t(a.AsLong()) - b.AsLong());
  if (a.IsNumber() && b.IsNumber())
    return MakeFloat(a.AsDouble() - b.AsDouble(), MaxDecimals(a, b));
  if (a.IsDate() && b.IsDate()) return Long64(int64_t(a.AsDate().julian) - b.AsDate().julian);
  // Truncation happens after the negation but is toward zero, so subtracting 1.9 moves back one
  // day. A number minus a date has no branch and ends in Mismatch.
  if (a.IsDate() && b.IsNumber()) return AddDays(a.AsDate(), -b.AsDouble());
  if (a.IsString() && b.IsString()) {
    if (a.AsString().size() + b.AsString().size() > MaxStringLength())
      return StringOverflow("-", a, b);
    ChargeEvalMemory(a.AsString().size() + b.AsString().size(), "-");
    std::string_view left = TrimRight(a.AsString());
    std::string s;
    s.reserve(a.AsString().size() + b.AsString().size());
    s += left;
    s += b.AsString();
    // The result keeps the combined length: "AB  " - "CD" trims the left to "AB", appends "CD" and
    // puts the 2 blanks last, giving "ABCD  ".
    s.append(a.AsString().size() - left.size(), ' ');
    return Value(std::move(s));
  }
  return Mismatch("-", a, b);
}

Value Times(const Value& a, const Value& b) {
  if (a.IsLong() && b.IsLong()) return Long64(int64_t(a.AsLong()) * b.AsLong());
  if (a.IsNumber() && b.IsNumber())
    return MakeFloat(a.AsDouble() * b.AsDouble(), SumDecimals(a, b));
  return Mismatch("*", a, b);
}

Value Divide(const Value& a, const Value& b) {
  if (!a.IsNumber() || !b.IsNumber()) return Mismatch("/", a, b);
  // Covers LONG and float zeros alike, and must precede the integer remainder below, where a zero
  // divisor is undefined.
  if (b.AsDouble() == 0) return ZeroDivide("/", a, b);
  if (a.IsLong() && b.IsLong()) {
    int64_t x = a.AsLong(), y = b.AsLong();
    // 6 / 3 leaves no remainder and answers LONG 2; 7 / 2 leaves 1 and falls through to the float
    // 3.5.
    if (x % y == 0) return Long64(x / y);
  }
  return MakeFloat(a.AsDouble() / b.AsDouble(), kNoDecimals);
}

Value Modulo(const Value& a, const Value& b) {
  if (!a.IsNumber() || !b.IsNumber()) return Mismatch("%", a, b);
  if (b.AsDouble() == 0) return ZeroDivide("%", a, b);
  // 64-bit, so that the smallest LONG % -1 is well defined.
  if (a.IsLong() && b.IsLong()) return Long64(int64_t(a.AsLong()) % int64_t(b.AsLong()));
  // fmod keeps the dividend's sign, so -7.5 % 2 is -1.5.
  return MakeFloat(std::fmod(a.AsDouble(), b.AsDouble()), MaxDecimals(a, b));
}

Value Power(const Value& a, const Value& b) {
  if (!a.IsNumber() || !b.IsNumber()) return Mismatch("**", a, b);
  double r = std::pow(a.AsDouble(), b.AsDouble());
  // Also catches zero raised to a negative power, where pow answers infinity.
  if (!std::isfinite(r)) return NumError("**", a, b);
  // 2 ** 10 gives 1024 and stays LONG; 2 ** 31 gives 2147483648, beyond the bound, and becomes a
  // float. The bound also keeps the cast in range.
  if (a.IsLong() && b.IsLong() && b.AsLong() >= 0 && std::trunc(r) == r &&
      std::fabs(r) <= 2147483647.0)
    return Value(static_cast<int32_t>(r));
  return MakeFloat(r, kNoDecimals);
}

Value Negate(const Value& a) {
  // The smallest LONG has no 32-bit negative, so it is widened before the sign changes.
  if (a.IsLong()) return Long64(-int64_t(a.AsLong()));
  if (const Float* f = a.FloatPtr()) return Value(Float{-f->value, f->width, f->decimals});
  return Mismatch("-", a);
}

Value Not(const Value& a) {
  if (a.IsLogical()) return Value(!a.AsLogical());
  return Mismatch("!", a);
}

Value Increment(const Value& a) {
  if (a.IsLong()) return Long64(int64_t(a.AsLong()) + 1);
  if (const Float* f = a.FloatPtr()) return Value(Float{f->value + 1, f->width, f->decimals});
  // Incrementing the last representable day gives the empty date, and an empty date stays empty.
  if (a.IsDate()) return AddDays(a.AsDate(), 1);
  return Mismatch("++", a);
}

Value Decrement(const Value& a) {
  if (a.IsLong()) return Long64(int64_t(a.AsLong()) - 1);
  if (const Float* f = a.FloatPtr()) return Value(Float{f->value - 1, f->width, f->decimals});
  if (a.IsDate()) return AddDays(a.AsDate(), -1);
  return Mismatch("--", a);
}

bool ExactEqual(const Value& a, const Value& b) {
  return a.ExactlyEquals(b);
}

Value Equal(const Value& a, const Value& b) {
  bool comparable = true;
  bool r = EqualTest(a, b, comparable);
  if (!comparable) return Mismatch("=", a, b);
  return Value(r);
}

Value NotEqual(const Value& a, const Value& b) {
  bool comparable = true;
  bool r = EqualTest(a, b, comparable);
  // Must come before the negation: EqualTest answers false for types it cannot compare, which
  // would otherwise turn into true here.
  if (!comparable) return Mismatch("!=", a, b);
  return Value(!r);
}

bool EqualNoError(const Value& a, const Value& b) {
  bool comparable = true;
  return EqualTest(a, b, comparable);
}

Value Less(const Value& a, const Value& b) {
  return Relation("<", a, b, [](int r) { return r < 0; });
}
Value LessEq(const Value& a, const Value& b) {
  return Relation("<=", a, b, [](int r) { return r <= 0; });
}
Value Greater(const Value& a, const Value& b) {
  return Relation(">", a, b, [](int r) { return r > 0; });
}
Value GreaterEq(const Value& a, const Value& b) {
  return Relation(">=", a, b, [](int r) { return r >= 0; });
}

Value Contains(const Value& a, const Value& b) {
  if (!a.IsString() || !b.IsString()) return Mismatch("$", a, b);
  const std::string& needle = a.AsString();
  // find would report an empty needle at position 0, so this case is answered separately.
  if (needle.empty()) return Value(false);
  return Value(b.AsString().find(needle) != std::string::npos);
}

}  // namespace rt
