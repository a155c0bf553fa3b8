// The runtime's function library: the string, memo, number, date and miscellaneous functions
// that compiled expressions call by name (Upper, SubStr, Str, Round, DToS, MemoLine, Empty, ...).
//
// Conventions shared by all of them: positions are 1-based; a missing argument is NIL and takes
// the function's default; an argument of the wrong type raises an EG_ARG error whose operation is
// the function's name in capitals, and when the error block substitutes a value the function
// answers it. Results longer than kMaxTextLength (Format.h) raise EG_STROVERFLOW. Numbers keep
// the LONG / float distinction: integer results are LONG when they fit.
//
// Behaviour callers rely on, where the xBase tradition leaves a choice:
// - At, RAt, AtC, Occurs, ATLine: an empty search text is never found (0). Occurs counts
//   non-overlapping matches. SubStr: start 0 is 1, a negative start counts from the end.
// - Trim, LTrim, AllTrim remove blanks only; Empty also treats tabs, CR and LF as blank.
// - Pad, PadR, PadL, PadC turn numbers, dates and logicals into their plain text (AsText) and cut
//   a longer text to its first n characters.
// - Proper: a word starts at a letter that follows anything but a letter, digit or apostrophe.
// - IsAlpha, IsDigit, IsLower, IsUpper test the first byte (cp1252 classes) and answer FALSE for
//   an empty text or a value that is not text.
// - Descend: strings byte by byte (256 - b) & 0xFF, numbers negated, dates to the negated day
//   number, logicals inverted.
// - Mod has the sign of the divisor (the % operator that of the dividend); a zero divisor, Log of
//   a number <= 0 and Cot of 0 raise numeric errors. SqRt of a negative number is 0.
// - Memo functions: width 79, tab 4, wrap on by default; CR LF, chr(141) LF, lone LF and lone CR
//   break lines; ATLine counts those hard lines.
// - Day and month names are English. Time and Time24 both answer "hh:mm:ss" on a 24-hour clock.
// - IIf is registered eagerly (both branches evaluated) for calls by name; compiled expressions
//   evaluate it lazily. Type(text) compiles and evaluates the text: "UE" when it does not compile,
//   "U" when the evaluation fails.
#pragma once

#include "platform/runtime/FunctionRegistry.h"

namespace rt {

// Registers every function of the library in the registry (case-insensitive names); by default
// the global one that the macro compiler resolves names against. Registering again replaces the
// same entries, so calling it more than once is harmless.
void RegisterRuntimeFunctions(FunctionRegistry& registry = FunctionRegistry::Global());

}  // namespace rt
