// The semantics of the xBase operators on dynamic values, shared by the macro compiler and the
// function library. A type mismatch raises an EG_ARG error whose operation is the operator's text
// ("+", "<=", ...) and whose args are the operands; the error block's answer is then the result
// (so a substituting handler decides the value). Number operations do not allocate.
//
// Numbers: LONG op LONG stays LONG when the exact result fits in 32 bits and becomes a float
// otherwise. Float results carry the decimals Str shows by default: for + and - the larger
// decimals of the operands, for * their sum (a LONG counts 0 decimals); when an operand has no
// recorded decimals, and for / and ** with a fractional result, the result records none, so Str
// uses the decimals setting. The width is never recorded (Str derives it).
//
// Dates: date + n, n + date and date - n move by whole days (n truncated toward zero); an empty
// date stays empty, and a result outside the years 1-9999 is the empty date. date - date answers
// the difference in days as a LONG (an empty date counts as day 0).
#pragma once

#include <string_view>

#include "Value.h"

namespace rt {

// +  numbers; string + string (concatenation; longer than kMaxStringLength raises
// EG_STROVERFLOW); date + number and number + date (days).
Value Plus(const Value& a, const Value& b);
// -  numbers; date - date (days, LONG); date - number; string - string (concatenation with the
// left operand's trailing blanks moved to the end of the result).
Value Minus(const Value& a, const Value& b);
// *  numbers.
Value Times(const Value& a, const Value& b);
// /  numbers; a zero divisor raises EG_ZERODIV (canSubstitute). LONG / LONG that divides evenly
// stays LONG.
Value Divide(const Value& a, const Value& b);
// %  numbers, the result has the sign of the dividend; a zero divisor raises EG_ZERODIV.
Value Modulo(const Value& a, const Value& b);
// ** and ^  numbers; LONG ** LONG with an exact 32-bit result stays LONG. A result that is not a
// finite number (negative base with a fractional exponent, overflow) raises EG_NUMERR.
Value Power(const Value& a, const Value& b);
// unary -  numbers.
Value Negate(const Value& a);
// .NOT. and !  logicals.
Value Not(const Value& a);
// ++ and --  numbers (+1 / -1) and dates (one day).
Value Increment(const Value& a);
Value Decrement(const Value& a);

// ==  exact equality across all types, never an error: different types are unequal (LONG and
// float compare by value), strings byte for byte over their full length, NIL == NIL.
bool ExactEqual(const Value& a, const Value& b);

// =  Strings: with exact off, true when the left begins with the right (compared over the right's
// length; an empty right is always equal); with exact on, equal after trimming trailing blanks of
// both. Other types as ==. NIL = NIL is true, NIL = x and x = NIL false. Two non-NIL values of
// different types (LONG and float count as one type) raise EG_ARG.
Value Equal(const Value& a, const Value& b);
// != <> #  the negation of =, with the same errors.
Value NotEqual(const Value& a, const Value& b);

// < <= > >=  numbers by value, dates by day, logicals with .F. < .T., strings in byte order.
// String rule: with exact off, only the first len(right) bytes of the left take part (so
// "ABC" >= "AB" and "ABC" <= "AB" are both true, as = is); the shorter left sorts first when the
// right is longer. With exact on, trailing blanks of both are ignored and the full texts compare,
// the shorter first when it is a prefix of the other. Other types, and mixed types, raise EG_ARG.
Value Less(const Value& a, const Value& b);
Value LessEq(const Value& a, const Value& b);
Value Greater(const Value& a, const Value& b);
Value GreaterEq(const Value& a, const Value& b);

// $  true when the left string occurs in the right (case-sensitive); an empty left is false.
// Non-strings raise EG_ARG.
Value Contains(const Value& a, const Value& b);

// The string comparison under the rules above: answers <0, 0, >0. Used by sorts and scans.
int CompareStrings(std::string_view a, std::string_view b, bool exact);

// The test behind '=' without raising: answers false for values of different types.
bool EqualNoError(const Value& a, const Value& b);

}  // namespace rt
