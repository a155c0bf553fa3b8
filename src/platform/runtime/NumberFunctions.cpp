// Number functions of the runtime library. Integer results are LONG when they fit in 32 bits;
// floating-point results carry the decimals setting as their default display (width -1).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/runtime/Format.h"
#include "platform/runtime/RuntimeFunctions.h"
#include "platform/runtime/detail/FunctionArgs.h"

namespace rt::detail {

namespace {

// A whole number as a LONG when it fits, else a float showing no decimals.
Value WholeNumber(double w) {
  // Both bounds are exact as doubles and inclusive, and the test comes first because casting a
  // double outside the int32_t range is undefined. 2147483647.0 becomes a LONG, while 2147483648.0
  // stays a float.
  if (w >= -2147483648.0 && w <= 2147483647.0) return Value(static_cast<int32_t>(w));
  return Value::FromFloat(w, -1, 0);
}

Value FloatResult(double d) {
  return Value::FromFloat(d, -1, -1);
}

// Raises the error with the call's arguments attached and answers whatever RaiseError gives back,
// so callers return it directly and compute nothing further.
Value NumError(int32_t gen, std::string_view op, Args args) {
  return RaiseError(MakeError(gen, op, {}, args));
}

Value FnAbs(Args args) {
  const Value& v = Arg(args, 0);
  // Widening comes before abs because -2147483648 has no positive counterpart in 32 bits; in 64
  // bits the result is 2147483648.
  if (v.IsLong()) return Value(std::abs(static_cast<int64_t>(v.AsLong())));
  if (v.IsFloat()) {
    // Copies the whole Float and changes only its value, so whatever display shape came with the
    // argument goes into the result.
    Float f = *v.FloatPtr();
    f.value = std::fabs(f.value);
    return Value(f);
  }
  return ArgError("ABS", args);
}

Value FnInt(Args args) {
  const Value& v = Arg(args, 0);
  if (v.IsLong()) return v;
  if (!v.IsFloat()) return ArgError("INT", args);
  double d = v.AsDouble();
  // Infinity and NaN have no whole part, so the argument comes back unchanged.
  if (!std::isfinite(d)) return v;
  // Cuts toward zero, so -2.7 gives -2 where Floor gives -3.
  return WholeNumber(std::trunc(d));
}

// Checks the type itself before handing over to FnInt, so that a bad argument is reported under
// INTEGER and not INT.
Value FnInteger(Args args) {
  const Value& v = Arg(args, 0);
  if (!v.IsNumber()) return ArgError("INTEGER", args);
  return FnInt(args);
}

Value FnCeil(Args args) {
  const Value& v = Arg(args, 0);
  if (v.IsLong()) return v;
  if (!v.IsFloat()) return ArgError("CEIL", args);
  double d = v.AsDouble();
  if (!std::isfinite(d)) return v;
  // Rounds toward positive infinity: 2.1 gives 3 and -2.1 gives -2. For -0.5 std::ceil yields
  // -0.0, which the cast in WholeNumber turns into a plain 0.
  return WholeNumber(std::ceil(d));
}

Value FnFloor(Args args) {
  const Value& v = Arg(args, 0);
  if (v.IsLong()) return v;
  if (!v.IsFloat()) return ArgError("FLOOR", args);
  double d = v.AsDouble();
  if (!std::isfinite(d)) return v;
  return WholeNumber(std::floor(d));
}

Value FnRound(Args args) {
  const Value& v = Arg(args, 0);
  auto d = IntArgOr(args, 1, 0);
  if (!v.IsNumber() || !d) return ArgError("ROUND", args);
  // The clamp must come before the narrowing to int: 5000000000 ends up as kMaxNumberWidth instead
  // of wrapping to some unrelated count.
  return Round(v, static_cast<int>(std::clamp<int64_t>(*d, -400, kMaxNumberWidth)));
}

// SqRt of a negative number is 0, as the runtime has always answered.
Value FnSqRt(Args args) {
  const Value& v = Arg(args, 0);
  if (!v.IsNumber()) return ArgError("SQRT", args);
  double d = v.AsDouble();
  // A NaN also fails the comparison and so gives 0.
  return FloatResult(d > 0 ? std::sqrt(d) : 0.0);
}

Value FnLog(Args args) {
  const Value& v = Arg(args, 0);
  if (!v.IsNumber()) return ArgError("LOG", args);
  double d = v.AsDouble();
  // The negated test turns away NaN along with zero and negative numbers; written as d <= 0 it
  // would let NaN through.
  if (!(d > 0)) return NumError(EG_NUMERR, "LOG", args);
  return FloatResult(std::log(d));
}

Value FnExp(Args args) {
  const Value& v = Arg(args, 0);
  if (!v.IsNumber()) return ArgError("EXP", args);
  double r = std::exp(v.AsDouble());
  // A double overflows a little above Exp(709), so Exp(710) raises the error. A large negative
  // argument merely underflows toward 0, which is finite and is returned.
  if (!std::isfinite(r)) return NumError(EG_NUMOVERFLOW, "EXP", args);
  return FloatResult(r);
}

// Shared body of Cos, Sin and Tan, with the function fixed at compile time. The result is tested
// rather than the argument: the sine of infinity is NaN, which ends as EG_NUMERR.
template <double (*F)(double)>
Value Trig(Args args, std::string_view op) {
  const Value& v = Arg(args, 0);
  if (!v.IsNumber()) return ArgError(op, args);
  double r = F(v.AsDouble());
  if (!std::isfinite(r)) return NumError(EG_NUMERR, op, args);
  return FloatResult(r);
}

// std::cos is overloaded, so this wrapper and the two below supply one plain double(double)
// function each as the argument for Trig.
double Cos(double x) {
  return std::cos(x);
}
double Sin(double x) {
  return std::sin(x);
}
double Tan(double x) {
  return std::tan(x);
}

Value FnCos(Args args) {
  return Trig<Cos>(args, "COS");
}
Value FnSin(Args args) {
  return Trig<Sin>(args, "SIN");
}
Value FnTan(Args args) {
  return Trig<Tan>(args, "TAN");
}

Value FnCot(Args args) {
  const Value& v = Arg(args, 0);
  if (!v.IsNumber()) return ArgError("COT", args);
  double t = std::tan(v.AsDouble());
  // Catches an exact zero such as Cot(0). The double nearest to pi has a tiny nonzero tangent, so
  // it gives a huge number and no error.
  if (t == 0) return NumError(EG_ZERODIV, "COT", args);
  return FloatResult(1.0 / t);
}

// Rand: a process-wide generator (splitmix64), so a seeded sequence repeats exactly.
uint64_t gRandState = 0x9E3779B97F4A7C15ull;

Value FnRand(Args args) {
  const Value& seed = Arg(args, 0);
  if (!seed.IsNil() && !seed.IsNumber()) return ArgError("RAND", args);
  // Only a seed above 0 restarts the sequence; NIL, 0 or a negative number draws the next value
  // from the current state.
  if (seed.IsNumber() && seed.AsDouble() > 0)
    gRandState = static_cast<uint64_t>(seed.AsDouble() * 1000003.0) ^ 0x5DEECE66Dull;
  uint64_t z = (gRandState += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53. The result
  // is at least 0 and always below 1.
  return FloatResult(static_cast<double>(z >> 11) * 0x1.0p-53);
}

// Max / Min of two numbers, two dates, two texts (byte order) or two logicals; the chosen
// argument is answered as it is (a LONG stays a LONG). On a tie the first wins.
Value MaxMin(Args args, bool wantMax, std::string_view op) {
  const Value& a = Arg(args, 0);
  const Value& b = Arg(args, 1);
  int cmp;
  if (a.IsNumber() && b.IsNumber()) {
    // Numbers are compared as doubles, so a LONG and a float can be mixed; a NaN on either side
    // counts as a tie.
    double x = a.AsDouble(), y = b.AsDouble();
    cmp = x < y ? -1 : (x > y ? 1 : 0);
  } else if (a.IsDate() && b.IsDate()) {
    cmp = a.AsDate() < b.AsDate() ? -1 : (b.AsDate() < a.AsDate() ? 1 : 0);
  } else if (a.IsString() && b.IsString()) {
    cmp = a.AsString().compare(b.AsString());
  } else if (a.IsLogical() && b.IsLogical()) {
    cmp = static_cast<int>(a.AsLogical()) - static_cast<int>(b.AsLogical());
  } else {
    return ArgError(op, args);
  }
  if (wantMax) return cmp >= 0 ? a : b;
  return cmp <= 0 ? a : b;
}

Value FnMax(Args args) {
  return MaxMin(args, true, "MAX");
}
Value FnMin(Args args) {
  return MaxMin(args, false, "MIN");
}

// Mod: the remainder with the sign of the divisor (Mod(-1, 3) is 2), unlike the % operator.
Value FnMod(Args args) {
  const Value& a = Arg(args, 0);
  const Value& b = Arg(args, 1);
  if (!a.IsNumber() || !b.IsNumber()) return ArgError("MOD", args);
  // Must precede both branches, since an integer % by zero is undefined.
  if (b.AsDouble() == 0) return NumError(EG_ZERODIV, "MOD", args);
  if (a.IsLong() && b.IsLong()) {
    int64_t x = a.AsLong(), y = b.AsLong();
    // C++ gives the remainder the sign of the dividend, so a nonzero one of the wrong sign is
    // moved by one divisor: -1 % 3 is -1 and becomes 2, and 1 % -3 is 1 and becomes -2. Working in
    // 64 bits also keeps -2147483648 % -1 from overflowing.
    int64_t r = x % y;
    if (r != 0 && ((r < 0) != (y < 0))) r += y;
    return Value(r);
  }
  double y = b.AsDouble();
  double r = std::fmod(a.AsDouble(), y);
  // Same correction as for whole numbers: Mod(-0.5, 3) goes from -0.5 to 2.5.
  if (r != 0 && ((r < 0) != (y < 0))) r += y;
  return FloatResult(r);
}

// Str(n, w, d): without w the number's default width; d without w keeps that default shape with
// d decimals.
Value StrLike(Args args, bool zeros, std::string_view op) {
  const Value& n = Arg(args, 0);
  const Value& w = Arg(args, 1);
  const Value& d = Arg(args, 2);
  if (!n.IsNumber() || !(w.IsNil() || w.IsNumber()) || !(d.IsNil() || d.IsNumber()))
    return ArgError(op, args);
  // An optional stays empty for a NIL argument, which lets the formatter tell an omitted width or
  // decimals from a given one. Given values are clamped, so a decimals argument of -2 counts as 0.
  std::optional<int> width, decimals;
  if (w.IsNumber()) width = static_cast<int>(std::clamp<int64_t>(w.AsLong(), -1, kMaxNumberWidth));
  if (d.IsNumber())
    decimals = static_cast<int>(std::clamp<int64_t>(d.AsLong(), 0, kMaxNumberWidth));
  const Value& number = n;
  return Value(zeros ? StrZero(number, width, decimals) : Str(number, width, decimals));
}

Value FnStr(Args args) {
  return StrLike(args, false, "STR");
}
Value FnStrZero(Args args) {
  return StrLike(args, true, "STRZERO");
}

Value FnVal(Args args) {
  const std::string* s = StringArg(args, 0);
  if (!s) return ArgError("VAL", args);
  return Val(*s);
}

}  // namespace

void RegisterNumberFunctions(FunctionRegistry& r) {
  r.Register("Abs", FnAbs, 1);
  r.Register("Int", FnInt, 1);
  r.Register("Integer", FnInteger, 1);
  r.Register("Ceil", FnCeil, 1);
  r.Register("Floor", FnFloor, 1);
  r.Register("Round", FnRound, 2);
  r.Register("SqRt", FnSqRt, 1);
  r.Register("Log", FnLog, 1);
  r.Register("Exp", FnExp, 1);
  r.Register("Cos", FnCos, 1);
  r.Register("Sin", FnSin, 1);
  r.Register("Tan", FnTan, 1);
  r.Register("Cot", FnCot, 1);
  r.Register("Rand", FnRand, 1);
  r.Register("Max", FnMax, 2);
  r.Register("Min", FnMin, 2);
  r.Register("Mod", FnMod, 2);
  r.Register("Str", FnStr, 3);
  r.Register("StrZero", FnStrZero, 3);
  r.Register("Val", FnVal, 1);
}

}  // namespace rt::detail
