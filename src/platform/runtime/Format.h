// Number, date and picture formatting: Str, Val, Round, the plain text form of any value,
// Transform with the xBase picture language and its reverse, and the date conversions.
//
// Everything here is locale-independent: the decimal and thousands separators, the digits and
// decimals defaults, the date format, the century and the epoch come from the runtime settings
// (Settings.h) only, never from the C library's locale.
//
// The plain text form (AsText) is the one rule the whole engine uses to turn a value into text
// when no picture is given:
//   - numbers: Str with the number's default width and decimals, leading blanks removed
//     (1 -> "1", 1.5 -> "1.50" with 2 decimals, -3 -> "-3"); a field prints what it is given and
//     only trims trailing blanks, so leading blanks would print as indentation;
//   - dates: DToC, by the date format and century setting; the empty date gives the format with
//     blanks in place of digits ("  /  /    ");
//   - logicals: "T" or "F";
//   - NIL: "";
//   - strings: unchanged; symbols: their name;
//   - arrays, objects, codeblocks and pointers: "" (they have no printable form).
//
// Transform(value, picture). A picture is an optional function part and a template:
// "@<functions> <template>"; a picture starting with "@" and holding no blank is functions only;
// one without "@" is all template. Function letters (any order, case-insensitive):
//   B  numbers left-justified
//   C  " CR" after positive numbers;  X  " DB" after negative numbers (no minus sign then); other
//      numbers get three blanks instead, so columns stay aligned
//   Z  blank when the shown number is zero
//   (  negative numbers in parentheses, "(" at the left edge;  )  the same, "(" next to the digits;
//      other numbers get one trailing blank
//   R  template literals are inserted into text (without R a literal takes the place of the text
//      character at its position)
//   E  European: decimal "," and thousands "."; dates with the day before the month
//   D  dates in the date format (the default)
//   !  text in upper case          S<n>  the result cut to n characters
// Template characters for numbers: 9 # digit positions, * $ digit positions whose leading blanks
// show as "*" / "$", "." the decimal point (shown as the decimal separator setting), "," a
// thousands separator (shown as the thousands separator setting when a digit stands to its left,
// else as the fill); every other character is copied. The number is rounded half away from zero to
// the template's decimals; when it does not fit, the digit positions and thousands separators
// show "*". Below one, the integer 0 shows only where it has a place and gives that place to a
// minus sign that has none (-0.5 in "9.99" is "-.50"). A template without any digit position
// shows the number's plain text as text would. For text:
// A N X 9 # L Y copy one character, ! copies it in upper case, others are literals. Dates are
// formatted as text (DToC, or with the day first under E) and then go through the template as
// text. Logicals: "Y"/"N" when the template's first position is Y, otherwise "T"/"F".
// An empty picture gives AsText; a function part without template formats numbers as Str does
// (default width, leading blanks kept) before the functions apply.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/Value.h"

namespace rt {

// The longest text a formatting or string function builds; longer requests raise EG_STROVERFLOW.
inline constexpr size_t kMaxTextLength = 16u * 1024u * 1024u;
// The widest Str / StrZero result; larger widths are cut to this.
inline constexpr int kMaxNumberWidth = 1024;

// ---- Numbers ----------------------------------------------------------------------------------

// The default width and decimals Str uses for a number: LONG -> width 10, decimals 0; a float
// with a recorded width -> that width (decimals: recorded, else the decimals setting); a float
// without -> digits setting + decimals + 1 (the fixed setting forces the decimals setting).
void DefaultWidth(const Value& number, int& width, int& decimals);

// Str(n), Str(n, w), Str(n, w, d): the number right-aligned in exactly w characters, rounded
// half away from zero to d decimals, with the decimal separator setting; "*" in every position
// when it does not fit. Without w the default width is used and grows to fit the number (d alone
// gives the default shape of a float with d decimals); with w but without d there are no
// decimals. w < 1 is taken as 10; d is cut so that w > d + 1.
// Non-numbers answer "".
std::string Str(const Value& number, std::optional<int> width = {},
                std::optional<int> decimals = {});
// Str with leading zeros in place of the blanks; a minus sign goes first ("-0005").
std::string StrZero(const Value& number, std::optional<int> width = {},
                    std::optional<int> decimals = {});
// Str with its default width and decimals, without leading blanks (the runtime's NumTrim).
std::string NumTrim(const Value& number);

// Val(text): leading blanks and tabs skipped, an optional sign, digits and at most one decimal
// separator (the setting); stops at the first other character. No digits gives LONG 0. Answers a
// LONG when the text has no decimals and fits in 32 bits, else a float with the text's decimals.
Value Val(std::string_view text);

// x rounded half away from zero to the given decimals (negative: tens, hundreds, ...). Works on
// the number's shortest decimal form (15 significant digits), so 2.675 -> 2.68 and 1.005 -> 1.01
// although neither is exact in binary.
double RoundHalfAway(double x, int decimals);
// Round(n, d): a LONG stays a LONG (rounded to tens etc. for d < 0; a float when it no longer
// fits); a float answers a float showing max(d, 0) decimals. Non-numbers answer NIL.
Value Round(const Value& number, int decimals);

// ---- Dates ------------------------------------------------------------------------------------

// The date format in force with the year width set by the century setting ("MM/DD/YYYY" or
// "MM/DD/YY").
std::string EffectiveDateFormat();
// The date as text by a format made of DD, MM, YY / YYYY and literals; the empty date shows
// blanks in place of the digits.
std::string FormatDate(Date d, std::string_view format);
// DToC: FormatDate with EffectiveDateFormat().
std::string DToC(Date d);
// Reads a date written in the format: the day, month and year are the digit groups in the
// format's order (or, for a format without separators, the digits at the format's positions).
// A year given with one or two digits falls into epoch .. epoch + 99. Blank, incomplete or
// impossible dates give the empty date.
Date ParseDate(std::string_view text, std::string_view format);
// CToD: ParseDate with EffectiveDateFormat().
Date CToD(std::string_view text);
// DToS: "YYYYMMDD"; eight blanks for the empty date.
std::string DToS(Date d);
// SToD: reads "YYYYMMDD" (leading blanks allowed); anything else gives the empty date.
Date SToD(std::string_view text);

// ---- Text forms -------------------------------------------------------------------------------

// The plain text form of any value (see the rule at the top of this header).
std::string AsText(const Value& v);
// Transform(value, picture) (see the picture language at the top of this header).
std::string Transform(const Value& v, std::string_view picture);

// A picture taken apart once (its functions, its template and the template's shape), for
// formatting value after value with it: Transform(v, prepared) answers what
// Transform(v, prepared.Text()) answers, without reading the picture again.
class PreparedPicture {
 public:
  PreparedPicture() = default;
  explicit PreparedPicture(std::string_view picture);
  const std::string& Text() const { return text_; }

 private:
  friend std::string Transform(const Value& v, const PreparedPicture& picture);
  std::string text_;
  unsigned flags_ = 0;
  int scroll_ = 0;
  size_t templateStart_ = 0;  // the template is what follows in text_
  bool digits_ = false;       // the template has digit positions
  size_t dot_ = std::string::npos;
  int decimals_ = 0;
  bool plain_ = false;  // a template of digit positions, commas and points alone
};
std::string Transform(const Value& v, const PreparedPicture& picture);
// The reverse of Transform: the value that text, made by Transform with the picture, stands for.
// typeLetter 'N': the digits with the picture's decimal separator, thousands separators and other
// literals dropped; "-", "(...)" and a trailing "DB" make it negative (LONG or float as Val
// decides). 'D': the date in the picture's order (E puts the day first). 'L': TRUE when the
// first non-blank is T, t, Y or y. 'C' (and any other letter): the text unchanged. 'U': NIL.
Value Unformat(std::string_view text, std::string_view picture, char typeLetter);

}  // namespace rt
