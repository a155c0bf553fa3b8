#include "platform/runtime/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/runtime/Settings.h"
#include "platform/runtime/Text.h"

namespace rt {

namespace {

// A number as decimal digits after rounding half away from zero. The digits live in a fixed
// buffer so formatting a number does not allocate.
struct DecimalText {
  static constexpr int kCapacity = 320 + kMaxNumberWidth + 8;
  char digits[kCapacity];
  int intLen = 0;         // digits before the point; at least 1 ("0" below one)
  int fracLen = 0;        // digits after the point
  bool negative = false;  // the rounded value is below zero
  bool finite = true;
  bool exact = false;  // no digit was dropped: the rounded value is the input itself
  bool zero = false;   // every digit is 0

  const char* IntDigits() const { return digits; }
  const char* FracDigits() const { return digits + intLen; }
};

void ToDecimal(int64_t v, int decimals, DecimalText& out);

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common case without the scientific text: x is the double nearest to a decimal r / 10^d
// of at most 15 significant digits (a price read as 41.25, a product like 412.5). Every such
// double shows that decimal in its 15 significant digits, so the digits are r's own and
// nothing needs rounding. Answers false for any other x, which then takes the general path.
bool ShortDecimal(double x, int decimals, DecimalText& out) {
  if (decimals <= 0 || decimals > 22) return false;
  const double a = std::fabs(x);
  const double p = kPowersOfTen[decimals];
  const double scaled = a * p;
  if (!(scaled < 1e15)) return false;
  // Rounded by adding a half, without the library's call: a sum that rounds the wrong way gives
  // an r that the test below turns down, and the general path answers instead.
  const int64_t r = static_cast<int64_t>(scaled + 0.5);
  // Both r and 10^d are exact doubles and the division is correctly rounded: equality means x
  // is the double nearest to r / 10^d.
  if (static_cast<double>(r) / p != a) return false;
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, r);
  int len = static_cast<int>(res.ptr - buf);
  // Below one the integer part is a single 0: pad r to d + 1 digits.
  const int pad = std::max(decimals + 1 - len, 0);
  std::memset(out.digits, '0', static_cast<size_t>(pad));
  std::memcpy(out.digits + pad, buf, static_cast<size_t>(len));
  out.intLen = pad + len - decimals;
  out.fracLen = decimals;
  out.finite = true;
  out.exact = true;
  out.zero = r == 0;
  out.negative = x < 0 && r != 0;
  return true;
}

// Rounds on the shortest faithful decimal form of x: 15 significant digits, which every double
// reproduces, so values that print as 2.675 round as 2.675 would on paper. Whole numbers below
// 2^53 are exact in binary and take the integer path, so none of their digits is lost.
void ToDecimal(double x, int decimals, DecimalText& out) {
  if (std::fabs(x) < 9007199254740992.0 && x == std::trunc(x)) {
    ToDecimal(static_cast<int64_t>(x), decimals, out);
    return;
  }
  if (ShortDecimal(x, decimals, out)) return;
  decimals = std::clamp(decimals, -400, kMaxNumberWidth);
  int fracLen = std::max(decimals, 0);
  out.fracLen = fracLen;
  out.negative = false;
  out.exact = true;
  out.finite = std::isfinite(x);
  if (!out.finite) {
    out.intLen = 1;
    out.digits[0] = '0';
    out.zero = true;
    return;
  }
  auto setZero = [&]() {
    out.intLen = 1;
    std::memset(out.digits, '0', static_cast<size_t>(1 + fracLen));
    out.zero = true;
  };
  if (x == 0) {
    setZero();
    return;
  }
  bool neg = x < 0;
  double a = std::fabs(x);

  char sci[40];
  auto res = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific, 14);
  // sci = "d.dddddddddddddde[+-]XX"
  char mant[16];
  int n = 0;
  const char* p = sci;
  for (; p < res.ptr && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') mant[n++] = *p;
  int exp = 0;
  if (p < res.ptr) std::from_chars(p + (p[1] == '+' ? 2 : 1), res.ptr, exp);
  while (n > 1 && mant[n - 1] == '0') --n;  // trailing zeros carry no information

  // keep = how many significant digits have a place value of at least 10^-decimals.
  int keep = exp + 1 + decimals;
  if (keep < n) {
    out.exact = false;
    if (keep < 0) {
      setZero();
      return;
    }
    bool up = mant[keep] >= '5';
    n = keep;
    if (up) {
      int i = n - 1;
      while (i >= 0 && mant[i] == '9') mant[i--] = '0';
      if (i >= 0) {
        ++mant[i];
      } else {
        // Carry out of the leading digit: 999 -> 1000, one place higher.
        std::memmove(mant + 1, mant, static_cast<size_t>(n));
        mant[0] = '1';
        ++n;
        ++exp;
      }
    }
    if (n == 0) {
      setZero();
      return;
    }
  }
  // Digit i of mant has the place value 10^(exp - i).
  int intLen = exp >= 0 ? exp + 1 : 1;
  if (intLen + fracLen > DecimalText::kCapacity) {
    out.finite = false;  // beyond any width we can show
    out.intLen = 1;
    out.digits[0] = '0';
    out.zero = true;
    return;
  }
  bool anyNonZero = false;
  for (int k = 0; k < intLen; ++k) {
    int i = exp >= 0 ? k : -1;  // below one the integer part is a single 0
    char c = (i >= 0 && i < n) ? mant[i] : '0';
    out.digits[k] = c;
    anyNonZero |= c != '0';
  }
  for (int k = 1; k <= fracLen; ++k) {
    int i = exp + k;
    char c = (i >= 0 && i < n) ? mant[i] : '0';
    out.digits[intLen + k - 1] = c;
    anyNonZero |= c != '0';
  }
  out.intLen = intLen;
  out.zero = !anyNonZero;
  out.negative = neg && anyNonZero;
}

// The same for a LONG, without going through floating point.
void ToDecimal(int64_t v, int decimals, DecimalText& out) {
  decimals = std::clamp(decimals, -400, kMaxNumberWidth);
  int fracLen = std::max(decimals, 0);
  out.finite = true;
  out.exact = true;
  bool neg = v < 0;
  uint64_t a = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  if (decimals < 0) {
    if (decimals < -19) {
      a = 0;
    } else {
      uint64_t pw = 1;
      for (int i = 0; i < -decimals; ++i) pw *= 10;
      uint64_t r = (a + pw / 2) / pw * pw;
      if (r != a) out.exact = false;
      a = r;
    }
  }
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, a);
  int len = static_cast<int>(res.ptr - buf);
  std::memcpy(out.digits, buf, static_cast<size_t>(len));
  std::memset(out.digits + len, '0', static_cast<size_t>(fracLen));
  out.intLen = len;
  out.fracLen = fracLen;
  out.zero = a == 0;
  out.negative = neg && a != 0;
}

void ToDecimal(const Value& number, int decimals, DecimalText& out) {
  if (number.IsLong())
    ToDecimal(static_cast<int64_t>(number.AsLong()), decimals, out);
  else
    ToDecimal(number.AsDouble(), decimals, out);
}

// Builds a number from normalized ASCII digits "123" or "123.45" (no sign).
Value NumberFromDigits(const std::string& digits, bool negative, int fracDigits, bool hasPoint) {
  if (digits.empty()) return Value(int32_t{0});
  if (!hasPoint || fracDigits == 0) {
    // Integer text: a LONG when it fits.
    size_t first = digits.find_first_not_of('0');
    std::string_view sig = first == std::string::npos
                               ? std::string_view("0")
                               : std::string_view(digits).substr(first, digits.find('.') - first);
    if (sig.size() <= 10) {
      int64_t v = 0;
      std::from_chars(sig.data(), sig.data() + sig.size(), v);
      if (negative) v = -v;
      if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
        return Value(static_cast<int32_t>(v));
    }
  }
  double d = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), d);
  if (negative) d = -d;
  return Value::FromFloat(d, -1, std::min(fracDigits, kMaxNumberWidth));
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// ---- Pictures ---------------------------------------------------------------------------------

enum PictureFlag : unsigned {
  kLeft = 1u << 0,        // B
  kCredit = 1u << 1,      // C
  kDebit = 1u << 2,       // X
  kZeroBlank = 1u << 3,   // Z
  kParen = 1u << 4,       // (
  kParenTight = 1u << 5,  // )
  kInsert = 1u << 6,      // R
  kEuropean = 1u << 7,    // E
  kDateForm = 1u << 8,    // D
  kUpper = 1u << 9,       // !
};

struct Picture {
  unsigned flags = 0;
  int scroll = 0;  // S<n>: cut the result to n characters
  std::string_view tmpl;
};

Picture ParsePicture(std::string_view pic) {
  Picture p;
  if (pic.empty() || pic[0] != '@') {
    p.tmpl = pic;
    return p;
  }
  size_t i = 1;
  while (i < pic.size() && pic[i] != ' ') {
    switch (UpperAscii(pic[i])) {
      case 'B':
        p.flags |= kLeft;
        break;
      case 'C':
        p.flags |= kCredit;
        break;
      case 'X':
        p.flags |= kDebit;
        break;
      case 'Z':
        p.flags |= kZeroBlank;
        break;
      case '(':
        p.flags |= kParen;
        break;
      case ')':
        p.flags |= kParenTight;
        break;
      case 'R':
        p.flags |= kInsert;
        break;
      case 'E':
        p.flags |= kEuropean;
        break;
      case 'D':
        p.flags |= kDateForm;
        break;
      case '!':
        p.flags |= kUpper;
        break;
      case 'S': {
        int n = 0;
        while (i + 1 < pic.size() && pic[i + 1] >= '0' && pic[i + 1] <= '9') {
          n = std::min(n * 10 + (pic[i + 1] - '0'), 1 << 24);
          ++i;
        }
        p.scroll = n;
        break;
      }
      default:
        break;  // letters meant for data entry only (A, K, ...) do not change output
    }
    ++i;
  }
  if (i < pic.size()) p.tmpl = pic.substr(i + 1);
  return p;
}

bool IsDigitSlot(char c) {
  return c == '9' || c == '#' || c == '*' || c == '$';
}

// What a numeric template holds, found in one pass: whether it has digit positions at all, where
// its decimal point is, and how many digit positions follow the point.
struct TemplateShape {
  bool digits = false;
  size_t dot = std::string_view::npos;
  int decimals = 0;
  bool plain = false;  // only 9 positions, thousands commas and points
};

TemplateShape ShapeOf(std::string_view tmpl) {
  TemplateShape shape;
  shape.plain = !tmpl.empty();
  for (size_t k = 0; k < tmpl.size(); ++k) {
    const char c = tmpl[k];
    shape.plain = shape.plain && (c == '9' || c == ',' || c == '.');
    if (IsDigitSlot(c)) {
      shape.digits = true;
      if (shape.dot != std::string_view::npos) ++shape.decimals;
    } else if (c == '.' && shape.dot == std::string_view::npos) {
      shape.dot = k;
    }
  }
  return shape;
}

// ShapeOf for the last few templates asked for: fields print with the same few pictures on every
// record.
TemplateShape CachedShapeOf(std::string_view tmpl) {
  struct Entry {
    std::string text;
    TemplateShape shape;
  };
  constexpr size_t kEntries = 8;
  thread_local Entry entries[kEntries];
  thread_local size_t next = 0;
  for (const Entry& e : entries)
    if (e.text.size() == tmpl.size() && std::string_view(e.text) == tmpl) return e.shape;
  Entry& e = entries[next];
  next = (next + 1) % kEntries;
  e.text.assign(tmpl);
  e.shape = ShapeOf(tmpl);
  return e.shape;
}

void ApplyScroll(std::string& s, const Picture& p) {
  if (p.scroll > 0 && s.size() > static_cast<size_t>(p.scroll))
    s.resize(static_cast<size_t>(p.scroll));
}

// Lays the digits into a numeric template. Answers false when they do not fit.
bool FillNumericTemplate(std::string_view tmpl, size_t dot, const DecimalText& d, bool showMinus,
                         char decChar, char thouChar, std::string& out) {
  out.assign(tmpl.size(), ' ');
  size_t intEnd = dot == std::string_view::npos ? tmpl.size() : dot;
  int di = d.intLen - 1;
  bool loneZero = d.intLen == 1 && d.IntDigits()[0] == '0';  // the number is below one
  size_t zeroAt = std::string::npos;
  bool signPending = showMinus;
  for (size_t k = intEnd; k-- > 0;) {
    char c = tmpl[k];
    if (IsDigitSlot(c)) {
      if (di >= 0) {
        if (loneZero) zeroAt = k;
        out[k] = d.IntDigits()[di--];
      } else if (signPending) {
        out[k] = '-';
        signPending = false;
      } else {
        out[k] = (c == '*' || c == '$') ? c : ' ';
      }
    } else if (c == ',') {
      if (di >= 0) {
        out[k] = thouChar;
      } else if (signPending) {
        out[k] = '-';
        signPending = false;
      } else {
        char fill = ' ';
        for (size_t j = k; j-- > 0;)
          if (IsDigitSlot(tmpl[j])) {
            if (tmpl[j] == '*' || tmpl[j] == '$') fill = tmpl[j];
            break;
          }
        out[k] = fill;
      }
    } else {
      out[k] = c;
    }
  }
  // Below one the integer 0 is optional: without a place of its own it is left out (".99"
  // shows 0.5 as ".50"), and it gives its place to the sign ("9.99" shows -0.5 as "-.50").
  if (di == 0 && loneZero) di = -1;
  if (signPending && zeroAt != std::string::npos) {
    out[zeroAt] = '-';
    signPending = false;
  }
  if (di >= 0 || signPending) return false;
  if (dot != std::string_view::npos) {
    out[dot] = decChar;
    int fi = 0;
    for (size_t k = dot + 1; k < tmpl.size(); ++k) {
      char c = tmpl[k];
      if (IsDigitSlot(c) && fi < d.fracLen)
        out[k] = d.FracDigits()[fi++];
      else
        out[k] = c;
    }
  }
  return true;
}

// FillNumericTemplate for a plain template (see TemplateShape): every place before the point is
// a blank-filled digit position or a comma, so the digits go in right to left, the comma between
// two of them is the thousands separator, the place left of the last digit takes the sign and
// everything further left stays blank.
bool FillPlainTemplate(std::string_view tmpl, size_t dot, const DecimalText& d, bool showMinus,
                       char decChar, char thouChar, std::string& out) {
  out.assign(tmpl.size(), ' ');
  const char* digits = d.IntDigits();
  int di = d.intLen - 1;
  const bool loneZero = d.intLen == 1 && digits[0] == '0';  // the number is below one
  size_t k = dot == std::string_view::npos ? tmpl.size() : dot;
  size_t zeroAt = std::string::npos;
  while (di >= 0 && k > 0) {
    --k;
    if (tmpl[k] == ',') {
      out[k] = thouChar;
    } else {
      if (loneZero) zeroAt = k;
      out[k] = digits[di--];
    }
  }
  // Below one the integer 0 needs no place of its own and gives its place to the sign.
  if (di >= 0 && !(di == 0 && loneZero)) return false;
  if (showMinus) {
    if (k > 0 && di < 0)
      out[k - 1] = '-';
    else if (zeroAt != std::string::npos)
      out[zeroAt] = '-';
    else
      return false;
  }
  if (dot != std::string_view::npos) {
    out[dot] = decChar;
    int fi = 0;
    for (size_t j = dot + 1; j < tmpl.size(); ++j) {
      const char c = tmpl[j];
      out[j] = (c != ',' && c != '.' && fi < d.fracLen) ? d.FracDigits()[fi++] : c;
    }
  }
  return true;
}

void OverflowTemplate(std::string_view tmpl, char decChar, std::string& out) {
  out.assign(tmpl.size(), '*');
  bool afterDot = false;
  for (size_t k = 0; k < tmpl.size(); ++k) {
    char c = tmpl[k];
    if (c == '.' && !afterDot) {
      out[k] = decChar;
      afterDot = true;
    } else if (!IsDigitSlot(c) && c != ',') {
      out[k] = c;
    }
  }
}

std::string TransformNumber(const Value& v, const Picture& p, const TemplateShape& shape) {
  bool european = p.flags & kEuropean;
  char decChar = european ? ',' : DecimalSep();
  char thouChar = european ? '.' : ThousandSep();
  bool signByDecoration = p.flags & (kParen | kParenTight | kDebit);

  DecimalText d;
  std::string synth;
  std::string_view tmpl = p.tmpl;
  size_t dot = shape.dot;
  if (tmpl.empty()) {
    // Functions only: the number as Str shows it by default, as a template of that shape.
    int width = 10, dec = 0;
    DefaultWidth(v, width, dec);
    ToDecimal(v, dec, d);
    int intSlots = dec > 0 ? width - dec - 1 : width;
    int need = d.intLen + ((d.negative && !signByDecoration) ? 1 : 0);
    intSlots = std::max(intSlots, need);
    synth.assign(static_cast<size_t>(intSlots), '9');
    if (dec > 0) {
      dot = synth.size();
      synth += '.';
      synth.append(static_cast<size_t>(dec), '9');
    }
    tmpl = synth;
  } else {
    ToDecimal(v, shape.decimals, d);
  }

  std::string out;
  bool neg = d.negative;
  const bool filled =
      d.finite &&
      (shape.plain && tmpl.data() == p.tmpl.data()
           ? FillPlainTemplate(tmpl, dot, d, neg && !signByDecoration, decChar, thouChar, out)
           : FillNumericTemplate(tmpl, dot, d, neg && !signByDecoration, decChar, thouChar, out));
  if (!filled) {
    OverflowTemplate(tmpl, decChar, out);
    ApplyScroll(out, p);
    return out;
  }
  if ((p.flags & kZeroBlank) && d.zero) {
    out.assign(out.size(), ' ');
    ApplyScroll(out, p);
    return out;
  }
  if (p.flags & (kParen | kParenTight)) {
    if (neg) {
      size_t first = out.find_first_not_of(' ');
      if (first == std::string::npos) first = out.size();
      size_t at = (p.flags & kParen) ? 0 : first;
      if (at > 0 && out[at - 1] == ' ')
        out[at - 1] = '(';
      else if (at == 0 && !out.empty() && out[0] == ' ')
        out[0] = '(';
      else
        out.insert(at, 1, '(');
      out += ')';
    } else {
      out += ' ';  // keeps positive and negative numbers aligned on their digits
    }
  }
  if (p.flags & (kCredit | kDebit)) {
    if ((p.flags & kCredit) && !neg && !d.zero)
      out += " CR";
    else if ((p.flags & kDebit) && neg)
      out += " DB";
    else
      out += "   ";
  }
  if (p.flags & kLeft) {
    size_t first = out.find_first_not_of(' ');
    if (first != std::string::npos && first > 0) {
      out.erase(0, first);
      out.append(first, ' ');
    }
  }
  ApplyScroll(out, p);
  return out;
}

// Text through a text template: template characters take one character of the text, literals
// are inserted (R) or take the place of the text's character at their position.
std::string TransformText(std::string_view s, const Picture& p) {
  bool upper = p.flags & kUpper;
  std::string out;
  if (p.tmpl.empty()) {
    out.assign(s);
    if (upper) UpperInPlace(out);
  } else {
    out.reserve(p.tmpl.size());
    size_t i = 0;
    for (char c : p.tmpl) {
      char uc = UpperAscii(c);
      bool slot = uc == 'A' || uc == 'N' || uc == 'X' || uc == '9' || uc == '#' || uc == 'L' ||
                  uc == 'Y' || uc == '!';
      if (slot) {
        char ch = i < s.size() ? s[i] : ' ';
        ++i;
        if (uc == '!' || upper) ch = UpperChar(ch);
        out += ch;
      } else {
        out += c;
        if (!(p.flags & kInsert)) ++i;
      }
    }
  }
  ApplyScroll(out, p);
  return out;
}

// The European order of a date format: day before month. A format that already has the day
// first stays as it is, just as European numbers ignore what the separator settings say.
std::string DayFirst(std::string_view format) {
  std::string f(format);
  size_t d = f.find_first_of("Dd"), m = f.find_first_of("Mm");
  if (d == std::string::npos || m == std::string::npos || d < m) return f;
  for (char& c : f) {
    char u = UpperAscii(c);
    if (u == 'D')
      c = 'M';
    else if (u == 'M')
      c = 'D';
  }
  return f;
}

// Text built on the stack and turned into a string once: a date's digits are appended a few
// characters at a time. Longer texts go on in a string.
class ShortText {
 public:
  void append(size_t count, char c) {
    if (Room(count)) {
      std::memset(buf_ + n_, c, count);
      n_ += count;
    } else {
      long_.append(count, c);
    }
  }
  void append(const char* first, const char* last) {
    const size_t count = static_cast<size_t>(last - first);
    if (Room(count)) {
      std::memcpy(buf_ + n_, first, count);
      n_ += count;
    } else {
      long_.append(first, last);
    }
  }
  void operator+=(char c) { append(1, c); }
  std::string Take() { return spilled_ ? std::move(long_) : std::string(buf_, n_); }

 private:
  bool Room(size_t count) {
    if (!spilled_ && count <= sizeof buf_ - n_) return true;
    if (!spilled_) long_.assign(buf_, n_);
    spilled_ = true;
    return false;
  }
  char buf_[48];
  size_t n_ = 0;
  bool spilled_ = false;
  std::string long_;
};

template <class Text>
void AppendPadded(Text& out, int value, int width) {
  char buf[16];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  int len = static_cast<int>(res.ptr - buf);
  if (len < width) out.append(static_cast<size_t>(width - len), '0');
  out.append(buf, res.ptr);
}

int ApplyEpoch(int twoDigitYear) {
  int epoch = Epoch();
  int year = epoch / 100 * 100 + twoDigitYear;
  if (year < epoch) year += 100;
  return year;
}

}  // namespace

// ---- Numbers ----------------------------------------------------------------------------------

void DefaultWidth(const Value& number, int& width, int& decimals) {
  if (const Float* f = number.FloatPtr()) {
    decimals = Fixed() ? Decimals() : (f->decimals >= 0 ? f->decimals : Decimals());
    if (f->width >= 0)
      width = f->width;
    else
      width = std::abs(Digits()) + (decimals > 0 ? decimals + 1 : 0);
  } else {
    decimals = Fixed() ? Decimals() : 0;
    width = 10 + (decimals > 0 ? decimals + 1 : 0);
  }
  width = std::min(width, kMaxNumberWidth);
}

std::string Str(const Value& number, std::optional<int> width, std::optional<int> decimals) {
  if (!number.IsNumber()) return {};
  if (!width && decimals) {
    // Decimals without a width: the default shape of a float with those decimals.
    int d = std::clamp(*decimals, 0, kMaxNumberWidth - 32);
    return Str(Value::FromFloat(number.AsDouble(), -1, d));
  }
  int w = 10, dec = 0;
  bool grow = !width.has_value();
  if (grow) {
    DefaultWidth(number, w, dec);
  } else {
    w = *width < 1 ? 10 : std::min(*width, kMaxNumberWidth);
    dec = decimals.value_or(0);
  }
  dec = std::max(dec, 0);
  if (dec > 0 && dec > w - 2) dec = std::max(w - 2, 0);

  DecimalText d;
  ToDecimal(number, dec, d);
  if (!d.finite) return std::string(static_cast<size_t>(w), '*');
  size_t len = static_cast<size_t>(d.intLen + (d.negative ? 1 : 0) + (dec > 0 ? dec + 1 : 0));
  // Below one the leading 0 goes when it alone does not fit (Str(-0.5, 4, 2) is "-.50").
  bool dropZero = len > static_cast<size_t>(w) && !grow && dec > 0 && d.intLen == 1 &&
                  d.IntDigits()[0] == '0' && len - 1 == static_cast<size_t>(w);
  if (dropZero) --len;
  if (len > static_cast<size_t>(w)) {
    if (!grow) return std::string(static_cast<size_t>(w), '*');
    w = static_cast<int>(len);
  }
  std::string out(static_cast<size_t>(w) - len, ' ');
  if (d.negative) out += '-';
  if (!dropZero) out.append(d.IntDigits(), static_cast<size_t>(d.intLen));
  if (dec > 0) {
    out += DecimalSep();
    out.append(d.FracDigits(), static_cast<size_t>(dec));
  }
  return out;
}

std::string StrZero(const Value& number, std::optional<int> width, std::optional<int> decimals) {
  std::string s = Str(number, width, decimals);
  size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos || s[first] == '*') return s;
  if (s[first] == '-') {
    // The sign moves to the front, the zeros go between it and the digits.
    std::string out = "-";
    out.append(first, '0');
    out.append(s, first + 1, std::string::npos);
    return out;
  }
  std::fill(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(first), '0');
  return s;
}

std::string NumTrim(const Value& number) {
  std::string s = Str(number);
  size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  s.erase(0, first);
  return s;
}

Value Val(std::string_view text) {
  char sep = DecimalSep();
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
  std::string digits;
  bool point = false;
  int frac = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      digits += c;
      if (point) ++frac;
    } else if (c == sep && !point) {
      point = true;
      digits += '.';
    } else {
      break;
    }
  }
  if (digits.empty() || digits == ".") return Value(int32_t{0});
  if (digits.front() == '.') digits.insert(digits.begin(), '0');
  return NumberFromDigits(digits, neg, frac, point);
}

double RoundHalfAway(double x, int decimals) {
  if (!std::isfinite(x)) return x;
  DecimalText d;
  ToDecimal(x, decimals, d);
  if (d.exact || !d.finite) return x;
  if (d.zero) return 0.0;
  char buf[DecimalText::kCapacity + 4];
  size_t n = 0;
  std::memcpy(buf, d.IntDigits(), static_cast<size_t>(d.intLen));
  n += static_cast<size_t>(d.intLen);
  if (d.fracLen > 0) {
    buf[n++] = '.';
    std::memcpy(buf + n, d.FracDigits(), static_cast<size_t>(d.fracLen));
    n += static_cast<size_t>(d.fracLen);
  }
  double r = 0;
  std::from_chars(buf, buf + n, r);
  return x < 0 ? -r : r;
}

Value Round(const Value& number, int decimals) {
  if (number.IsLong()) {
    if (decimals >= 0) return number;
    DecimalText d;
    ToDecimal(static_cast<int64_t>(number.AsLong()), decimals, d);
    int64_t v = 0;
    std::from_chars(d.IntDigits(), d.IntDigits() + d.intLen, v);
    return Value(d.negative ? -v : v);
  }
  if (!number.IsFloat()) return Value();
  return Value::FromFloat(RoundHalfAway(number.AsDouble(), decimals), -1, std::max(decimals, 0));
}

// ---- Dates ------------------------------------------------------------------------------------

namespace {

// Formats up to this long take the direct way below: what they give fits its buffer (every run
// gives at most one character more than its letters).
constexpr size_t kShortDateFormat = 24;

// Writes value (0 to 9999) with zeros in front up to width; answers the characters written.
size_t PutPadded(char* out, int value, int width) {
  // The day and the month of every printed date: two places, written without a loop.
  if (width == 2 && value < 100) {
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
    return 2;
  }
  const int len = value >= 1000 ? 4 : value >= 100 ? 3 : value >= 10 ? 2 : 1;
  const int n = std::max(len, width);
  for (int i = n - 1; i >= 0; --i, value /= 10) out[i] = static_cast<char>('0' + value % 10);
  return static_cast<size_t>(n);
}

// A date format of up to kShortDateFormat characters taken apart into its runs once: DToC
// writes every printed date by it, without reading the format again.
struct DatePart {
  char letter = 0;  // D, M or Y; 0 for a literal
  char literal = 0;
  int run = 0;  // the letters in the run
};
struct DatePlan {
  DatePart parts[kShortDateFormat];
  size_t count = 0;
  bool usable = false;  // the format is short enough (else FormatDate reads it)
};

DatePlan PlanOf(std::string_view format) {
  DatePlan plan;
  if (format.size() > kShortDateFormat) return plan;
  for (size_t i = 0; i < format.size();) {
    DatePart& part = plan.parts[plan.count++];
    const char u = UpperAscii(format[i]);
    if (u != 'D' && u != 'M' && u != 'Y') {
      part.literal = format[i++];
      continue;
    }
    size_t j = i + 1;
    while (j < format.size() && UpperAscii(format[j]) == u) ++j;
    part.letter = u;
    part.run = static_cast<int>(j - i);
    i = j;
  }
  plan.usable = true;
  return plan;
}

// One part of a date: the day, month or year with zeros up to its run (a year of three letters or
// more shows four digits, of one or two its last digits), or the literal.
size_t PutPart(char* out, const DatePart& part, int year, int month, int day) {
  switch (part.letter) {
    case 'D':
      return PutPadded(out, day, part.run);
    case 'M':
      return PutPadded(out, month, part.run);
    case 'Y':
      if (part.run >= 3) return PutPadded(out, year, 4);
      return PutPadded(out, year % (part.run == 1 ? 10 : 100), part.run);
    default:
      *out = part.literal;
      return 1;
  }
}

// The date of a usable plan.
std::string WriteDate(const DatePlan& plan, int year, int month, int day) {
  char buf[2 * kShortDateFormat];
  size_t n = 0;
  for (size_t i = 0; i < plan.count; ++i) n += PutPart(buf + n, plan.parts[i], year, month, day);
  return std::string(buf, n);
}

// EffectiveDateFormat for the settings in force, worked out again only when the date format or
// the century changed since the last call: every printed date asks for it.
struct DateCache {
  std::string source;
  bool century = false;
  bool valid = false;
  std::string format;
  DatePlan plan;
};

const DateCache& CurrentDateCache() {
  thread_local DateCache cache;
  const std::string& f = DateFormat();
  const bool century = Century();
  if (cache.valid && cache.century == century && cache.source == f) return cache;
  size_t y = f.find_first_of("Yy");
  if (y == std::string::npos) {
    cache.format = f;
  } else {
    size_t end = f.find_first_not_of("Yy", y);
    if (end == std::string::npos) end = f.size();
    cache.format = f.substr(0, y);
    cache.format += century ? "YYYY" : "YY";
    cache.format.append(f, end, std::string::npos);
  }
  cache.plan = PlanOf(cache.format);
  cache.source = f;
  cache.century = century;
  cache.valid = true;
  return cache;
}

const std::string& CurrentDateFormat() {
  return CurrentDateCache().format;
}

}  // namespace

std::string EffectiveDateFormat() {
  return CurrentDateFormat();
}

std::string FormatDate(Date d, std::string_view format) {
  int year = 0, month = 0, day = 0;
  d.ToYmd(year, month, day);
  // A short format: the date's parts written straight into one buffer.
  if (!d.IsEmpty() && format.size() <= kShortDateFormat)
    return WriteDate(PlanOf(format), year, month, day);
  ShortText out;
  for (size_t i = 0; i < format.size();) {
    char u = UpperAscii(format[i]);
    if (u != 'D' && u != 'M' && u != 'Y') {
      out += format[i++];
      continue;
    }
    size_t j = i;
    while (j < format.size() && UpperAscii(format[j]) == u) ++j;
    int run = static_cast<int>(j - i);
    i = j;
    if (d.IsEmpty()) {
      out.append(static_cast<size_t>(u == 'Y' && run >= 3 ? 4 : run), ' ');
      continue;
    }
    if (u == 'D') {
      AppendPadded(out, day, run);
    } else if (u == 'M') {
      AppendPadded(out, month, run);
    } else if (run >= 3) {
      AppendPadded(out, year, 4);
    } else {
      int mod = run == 1 ? 10 : 100;
      AppendPadded(out, year % mod, run);
    }
  }
  return out.Take();
}

std::string DToC(Date d) {
  const DateCache& cache = CurrentDateCache();
  if (d.IsEmpty() || !cache.plan.usable) return FormatDate(d, cache.format);
  int year = 0, month = 0, day = 0;
  d.ToYmd(year, month, day);
  return WriteDate(cache.plan, year, month, day);
}

Date ParseDate(std::string_view text, std::string_view format) {
  if (text.find_first_not_of(" \t") == std::string_view::npos) return Date{};
  // The order of day, month and year in the format, and where each run stands.
  struct Field {
    char kind;
    size_t pos, len;
  };
  Field fields[3];
  int nFields = 0;
  bool separated = false;
  for (size_t i = 0; i < format.size();) {
    char u = UpperAscii(format[i]);
    if (u != 'D' && u != 'M' && u != 'Y') {
      separated = true;
      ++i;
      continue;
    }
    size_t j = i;
    while (j < format.size() && UpperAscii(format[j]) == u) ++j;
    if (nFields < 3) fields[nFields++] = Field{u, i, j - i};
    i = j;
  }
  if (nFields < 3) return Date{};

  int values[3] = {0, 0, 0};
  int digitsOf[3] = {0, 0, 0};
  std::string compact;
  if (separated) {
    // Digits typed without the separators ("12252026") are read by position.
    std::string_view t = text.substr(text.find_first_not_of(" \t"));
    t = t.substr(0, t.find_last_not_of(" \t") + 1);
    if (t.find_first_not_of("0123456789") == std::string_view::npos) {
      for (char c : format) {
        char u = UpperAscii(c);
        if (u == 'D' || u == 'M' || u == 'Y') compact += c;
      }
      if (t.size() == compact.size()) return ParseDate(t, compact);
    }
  }
  if (separated) {
    size_t i = 0;
    for (int f = 0; f < 3; ++f) {
      while (i < text.size() && !(text[i] >= '0' && text[i] <= '9')) ++i;
      if (i >= text.size()) return Date{};
      int v = 0, n = 0;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (++n > 6) return Date{};
        v = v * 10 + (text[i++] - '0');
      }
      values[f] = v;
      digitsOf[f] = n;
    }
  } else {
    for (int f = 0; f < 3; ++f) {
      size_t len = fields[f].kind == 'Y' && fields[f].len >= 3 ? 4 : fields[f].len;
      // Without separators the year run of a four-digit format takes four places.
      size_t pos = 0;
      for (int g = 0; g < f; ++g)
        pos += fields[g].kind == 'Y' && fields[g].len >= 3 ? 4 : fields[g].len;
      if (pos + len > text.size()) return Date{};
      int v = 0, n = 0;
      for (size_t k = pos; k < pos + len; ++k) {
        char c = text[k];
        if (c == ' ' && n == 0) continue;
        if (c < '0' || c > '9') return Date{};
        v = v * 10 + (c - '0');
        ++n;
      }
      if (n == 0) return Date{};
      values[f] = v;
      digitsOf[f] = n;
    }
  }
  int year = 0, month = 0, day = 0;
  for (int f = 0; f < 3; ++f) {
    switch (fields[f].kind) {
      case 'D':
        day = values[f];
        break;
      case 'M':
        month = values[f];
        break;
      default:
        year = digitsOf[f] <= 2 ? ApplyEpoch(values[f]) : values[f];
        break;
    }
  }
  return Date::FromYmd(year, month, day);
}

Date CToD(std::string_view text) {
  return ParseDate(text, CurrentDateFormat());
}

std::string DToS(Date d) {
  if (d.IsEmpty()) return std::string(8, ' ');
  int year = 0, month = 0, day = 0;
  d.ToYmd(year, month, day);
  std::string out;
  out.reserve(8);
  AppendPadded(out, year, 4);
  AppendPadded(out, month, 2);
  AppendPadded(out, day, 2);
  return out;
}

Date SToD(std::string_view text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos || text.size() - i < 8) return Date{};
  int v[8];
  for (int k = 0; k < 8; ++k) {
    char c = text[i + static_cast<size_t>(k)];
    if (c < '0' || c > '9') return Date{};
    v[k] = c - '0';
  }
  int year = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
  return Date::FromYmd(year, v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

// ---- Text forms -------------------------------------------------------------------------------

std::string AsText(const Value& v) {
  switch (v.type()) {
    case Type::Logical:
      return v.AsLogical() ? "T" : "F";
    case Type::Long:
    case Type::Float:
      return NumTrim(v);
    case Type::String:
      return v.AsString();
    case Type::Date:
      return DToC(v.AsDate());
    case Type::Symbol:
      return v.AsSymbol().Name();
    default:
      return {};
  }
}

namespace {

// Transform with the picture taken apart; shape is the template's, or null to be found here.
std::string TransformParsed(const Value& v, const Picture& p, const TemplateShape* known) {
  switch (v.type()) {
    case Type::Long:
    case Type::Float: {
      // A template without digit positions ("XXXX", "!!") shows the number's plain text in it.
      const TemplateShape shape = known ? *known : CachedShapeOf(p.tmpl);
      if (!p.tmpl.empty() && !shape.digits) return TransformText(AsText(v), p);
      return TransformNumber(v, p, shape);
    }
    case Type::String:
      return TransformText(v.AsString(), p);
    case Type::Date: {
      std::string_view format = CurrentDateFormat();
      std::string dayFirst;
      if (p.flags & kEuropean) format = dayFirst = DayFirst(format);
      Picture asText = p;
      asText.flags &= ~kUpper;
      return TransformText(FormatDate(v.AsDate(), format), asText);
    }
    case Type::Logical: {
      bool yes = !p.tmpl.empty() && UpperAscii(p.tmpl[0]) == 'Y';
      std::string out = yes ? (v.AsLogical() ? "Y" : "N") : (v.AsLogical() ? "T" : "F");
      return out;
    }
    case Type::Nil:
      return {};
    default:
      return AsText(v);
  }
}

}  // namespace

std::string Transform(const Value& v, std::string_view picture) {
  if (picture.empty()) return AsText(v);
  return TransformParsed(v, ParsePicture(picture), nullptr);
}

PreparedPicture::PreparedPicture(std::string_view picture) : text_(picture) {
  const Picture p = ParsePicture(text_);
  flags_ = p.flags;
  scroll_ = p.scroll;
  templateStart_ =
      p.tmpl.empty() ? text_.size() : static_cast<size_t>(p.tmpl.data() - text_.data());
  const TemplateShape shape = ShapeOf(p.tmpl);
  digits_ = shape.digits;
  dot_ = shape.dot;
  decimals_ = shape.decimals;
  plain_ = shape.plain;
}

std::string Transform(const Value& v, const PreparedPicture& picture) {
  if (picture.text_.empty()) return AsText(v);
  const Picture p{picture.flags_, picture.scroll_,
                  std::string_view(picture.text_).substr(picture.templateStart_)};
  const TemplateShape shape{picture.digits_, picture.dot_, picture.decimals_, picture.plain_};
  return TransformParsed(v, p, &shape);
}

Value Unformat(std::string_view text, std::string_view picture, char typeLetter) {
  Picture p = ParsePicture(picture);
  switch (UpperAscii(typeLetter)) {
    case 'N': {
      bool european = p.flags & kEuropean;
      char decChar = european ? ',' : DecimalSep();
      std::string digits;
      bool neg = false, point = false;
      int frac = 0;
      for (char c : text) {
        if (c >= '0' && c <= '9') {
          digits += c;
          if (point) ++frac;
        } else if (c == decChar && !point) {
          point = true;
          digits += '.';
        } else if (c == '-' || c == '(') {
          neg = true;
        }
        // Thousands separators, fill characters, currency signs and other literals carry no
        // value.
      }
      size_t last = text.find_last_not_of(' ');
      if (last != std::string_view::npos && last >= 1 && UpperAscii(text[last - 1]) == 'D' &&
          UpperAscii(text[last]) == 'B')
        neg = true;
      if (digits.empty() || digits == ".") return Value(int32_t{0});
      if (digits.front() == '.') digits.insert(digits.begin(), '0');
      return NumberFromDigits(digits, neg, frac, point);
    }
    case 'D': {
      std::string format = EffectiveDateFormat();
      if (p.flags & kEuropean) format = DayFirst(format);
      return Value(ParseDate(text, format));
    }
    case 'L': {
      size_t i = text.find_first_not_of(' ');
      if (i == std::string_view::npos) return Value(false);
      char u = UpperAscii(text[i]);
      return Value(u == 'T' || u == 'Y');
    }
    case 'U':
      return Value();
    default:
      return Value(text);
  }
}

}  // namespace rt
