/*
 * Supplies functions that report expressions call by name, in three kinds: C++ functions with a
 * wrapper that checks argument types, wrappers that compute directly, and forwards that pass their
 * arguments to a runtime function of another name. The date and time functions build on each
 * other: hours come from minutes, and minutes from a time parser and a weekend counter. The
 * registration functions at the end tie the names to the wrappers.
 */
#include "data/ExpressionFunctions.h"

#include <cmath>
#include <limits>

#include "data/AccessFunctions.h"
#include "data/FunctionTable.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Operators.h"
#include "platform/runtime/Settings.h"

namespace kw {

namespace {

// A missing argument reads as NIL, so the wrappers need not check the argument count.
const rt::Value& Arg(rt::Args args, size_t i) {
  return i < args.size() ? args[i] : rt::NilValue();
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Tabs and line ends count as blank here, while TrimBlanks removes spaces only.
bool IsEmptyText(const std::string& s) {
  for (char c : s)
    if (!IsBlank(c)) return false;
  return true;
}

std::string TrimBlanks(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// Day of week as the runtime numbers it: 1 Sunday .. 7 Saturday (Julian day 0 was a Monday).
int DayOfWeek(int64_t julian) {
  // Julian day 0 gives 1 and so day 2, Monday. In C++ the remainder of a negative number is
  // negative, hence the added 7: day -2 gives -1, then 6, and answers 7, Saturday.
  int64_t r = (julian + 1) % 7;
  return static_cast<int>(r < 0 ? r + 7 : r) + 1;
}

bool IsWeekend(int64_t julian) {
  int dow = DayOfWeek(julian);
  return dow == 1 || dow == 7;
}

// Saturdays and Sundays among `days` consecutive days starting with `first`.
int64_t WeekendDays(int64_t first, int64_t days) {
  // Each whole week holds two weekend days, so at most six days are looked at singly. Ten days
  // from a Friday: 2 for the week, then Friday, Saturday and Sunday add 2 more, 4 in all.
  int64_t count = days / 7 * 2;
  int dow = DayOfWeek(first);
  for (int64_t i = 0; i < days % 7; ++i) {
    int d = (dow - 1 + static_cast<int>(i)) % 7 + 1;
    if (d == 1 || d == 7) ++count;
  }
  return count;
}

// The minute of the day of a time text: hours and minutes around the first ":" ("8:30",
// "08:30:15", seconds ignored), or four digits HHMM without one ("0830"). -1 when the text is no
// such time (hours above 23, minutes above 59, anything but digits and blanks around them).
double TimeMinute(const std::string& time) {
  const std::string t = TrimBlanks(time);
  auto digits = [](const std::string& part) {
    // One or two digits are accepted, so "8:5" is 8 hours and 5 minutes.
    if (part.empty() || part.size() > 2) return -1;
    int n = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return -1;
      n = n * 10 + (c - '0');
    }
    return n;
  };
  // A text with neither a colon nor four characters leaves both at -1 and fails the range test
  // below.
  int hours = -1, minutes = -1;
  if (const size_t colon = t.find(':'); colon != std::string::npos) {
    const size_t second = t.find(':', colon + 1);
    hours = digits(t.substr(0, colon));
    minutes =
        digits(t.substr(colon + 1, second == std::string::npos ? second : second - colon - 1));
    // Seconds must be one or two digits but do not enter the result; "08:30:" fails because
    // nothing follows the second colon.
    if (second != std::string::npos && digits(t.substr(second + 1)) < 0) return -1;
  } else if (t.size() == 4) {
    hours = digits(t.substr(0, 2));
    minutes = digits(t.substr(2, 2));
  }
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return -1;
  return hours * 60.0 + minutes;
}

// Calls a runtime function by name (the runtime's library is registered by its own layer).
rt::Value CallRuntime(const char* name, rt::Args args) {
  // Looked up at each call, so a forward can be registered before its target. An unknown name
  // raises the runtime's missing-function error with the arguments attached.
  rt::NativeFunction fn = rt::FunctionRegistry::Global().Find(name);
  if (!fn) return rt::RaiseError(rt::MakeError(rt::EG_NOFUNC, name, {}, args));
  return fn(args);
}

// An unsigned 32-bit reading of a number, as the date and time builders take their parts.
rt::Value AsUnsigned32(const rt::Value& v) {
  // Anything but a number passes through unchanged, leaving the target function to judge it.
  if (!v.IsNumber()) return v;
  double d = std::trunc(v.AsDouble());
  if (!std::isfinite(d)) return rt::Value(uint32_t{0});
  // The wrap is done in floating point because converting an out-of-range double to an integer is
  // undefined. fmod keeps the sign, so -1 stays -1 and becomes 4294967295 once 2^32 is added.
  double wrapped = std::fmod(d, 4294967296.0);
  if (wrapped < 0) wrapped += 4294967296.0;
  return rt::Value(static_cast<uint32_t>(wrapped));
}

// ---- by-name wrappers -------------------------------------------------------------------------

// A text argument: text as given, NIL as the empty text; anything else is an argument error.
bool TextArg(rt::Args args, size_t i, std::string& out) {
  const rt::Value& v = Arg(args, i);
  if (v.IsString()) {
    out = v.AsString();
    return true;
  }
  out.clear();
  return v.IsNil();
}

rt::Value FnAddressBlk(rt::Args args) {
  std::string p[6];
  for (size_t i = 0; i < 6; ++i)
    if (!TextArg(args, i, p[i])) return rt::RaiseArgError("ADDRESSBLK", args);
  return rt::Value(AddressBlk(p[0], p[1], p[2], p[3], p[4], p[5]));
}

// One wrapper serves both names, taking date, time, date, time and the weekend flag. A flag that
// is missing or no logical counts as TRUE, so weekends are included.
template <bool Hours>
rt::Value FnBetween(rt::Args args) {
  const char* name = Hours ? "HOURSBETWEEN" : "MINUTESBETWEEN";
  const rt::Value& d1 = Arg(args, 0);
  const rt::Value& d2 = Arg(args, 2);
  std::string t1, t2;
  if (!(d1.IsDate() || d1.IsNil()) || !(d2.IsDate() || d2.IsNil()) || !TextArg(args, 1, t1) ||
      !TextArg(args, 3, t2))
    return rt::RaiseArgError(name, args);
  const rt::Value& w = Arg(args, 4);
  bool weekends = w.IsLogical() ? w.AsLogical() : true;
  return Hours ? HoursBetween(d1.AsDate(), t1, d2.AsDate(), t2, weekends)
               : MinutesBetween(d1.AsDate(), t1, d2.AsDate(), t2, weekends);
}

rt::Value FnSQLTimeStamp2Date(rt::Args args) {
  std::string text;
  if (!TextArg(args, 0, text)) return rt::RaiseArgError("SQLTIMESTAMP2DATE", args);
  return rt::Value(SQLTimeStamp2Date(text));
}

rt::Value FnSec2Days(rt::Args args) {
  if (!Arg(args, 0).IsNumber()) return rt::RaiseArgError("SEC2DAYS", args);
  return Sec2Days(Arg(args, 0).AsDouble());
}

rt::Value FnDateTimeAsDate(rt::Args args) {
  return rt::Value(kwDateTimeAsDate(Arg(args, 0)));
}

rt::Value FnNullHandle(rt::Args) {
  return rt::Value(rt::Pointer{});
}

rt::Value FnPower(rt::Args args) {
  const rt::Value& b = Arg(args, 0);
  const rt::Value& e = Arg(args, 1);
  if (!b.IsNumber() || !e.IsNumber()) return rt::RaiseArgError("POWER", args);
  double r = std::pow(b.AsDouble(), e.AsDouble());
  // An infinite or undefined result, such as 0 to the power -1, raises a numeric error instead of
  // reaching the report.
  if (!std::isfinite(r)) return rt::RaiseError(rt::MakeError(rt::EG_NUMERR, "POWER", {}, args));
  return rt::Value(r);
}

rt::Value FnModulus(rt::Args args) {
  return rt::Modulo(Arg(args, 0), Arg(args, 1));
}

rt::Value FnNumTrim(rt::Args args) {
  if (!Arg(args, 0).IsNumber()) return rt::RaiseArgError("NUMTRIM", args);
  return rt::Value(rt::NumTrim(Arg(args, 0)));
}

// Functions that are the runtime's under another name, with their arguments as given.
template <const char* Target>
rt::Value Forward(rt::Args args) {
  return CallRuntime(Target, args);
}

// Trigonometry answers floats even where the runtime's function might keep a whole number.
template <const char* Target>
rt::Value ForwardFloat(rt::Args args) {
  rt::Value v = CallRuntime(Target, args);
  // A long 1 becomes the float 1; every other result, errors included, passes unchanged.
  return v.IsLong() ? rt::Value(static_cast<double>(v.AsLong())) : v;
}

template <const char* Target>
rt::Value ForwardUnsigned3(rt::Args args) {
  // The target gets three arguments whatever the caller passed: missing ones arrive as NIL and
  // further ones are dropped.
  rt::Value parts[3] = {AsUnsigned32(Arg(args, 0)), AsUnsigned32(Arg(args, 1)),
                        AsUnsigned32(Arg(args, 2))};
  return CallRuntime(Target, parts);
}

// These are named arrays because a string literal cannot be a template argument; Forward<kATCLine>
// needs an object with static storage.
constexpr char kATCLine[] = "ATCLINE";
constexpr char kATLine[] = "ATLINE";
constexpr char kAtC[] = "ATC";
constexpr char kCeil[] = "CEIL";
constexpr char kCos[] = "COS";
constexpr char kCot[] = "COT";
constexpr char kSin[] = "SIN";
constexpr char kTan[] = "TAN";
constexpr char kElapTime[] = "ELAPTIME";
constexpr char kBetween[] = "BETWEEN";
constexpr char kConDate[] = "CONDATE";
constexpr char kConTime[] = "CONTIME";
constexpr char kNToCDoW[] = "NTOCDOW";
constexpr char kNToCMonth[] = "NTOCMONTH";
constexpr char kOccurs[] = "OCCURS";
constexpr char kProper[] = "PROPER";

}  // namespace

std::string AddressBlk(const std::string& line1, const std::string& line2, const std::string& line3,
                       const std::string& city, const std::string& state, const std::string& zip) {
  std::string out;
  for (const std::string* line : {&line1, &line2, &line3})
    if (!IsEmptyText(*line)) out += TrimBlanks(*line) + '\r';
  if (!IsEmptyText(city)) {
    out += TrimBlanks(city);
    // The comma is written only when a state or zip follows. "1 Main St", "Springfield", "IL" and
    // "62701" give "1 Main St", a carriage return and "Springfield, IL 62701".
    if (!IsEmptyText(state + zip)) out += ", ";
  }
  if (!IsEmptyText(state)) out += TrimBlanks(state) + ' ';
  if (!IsEmptyText(zip)) out += TrimBlanks(zip);
  return out;
}

rt::Value MinutesBetween(rt::Date start, const std::string& startTime, rt::Date end,
                         const std::string& endTime, bool weekends) {
  // Copies, because moving off a weekend replaces the times.
  std::string t1 = startTime;
  std::string t2 = endTime;
  // Both times are checked before use, so the calls to TimeMinute further down cannot answer -1.
  if (start.IsEmpty() || end.IsEmpty() || IsEmptyText(t1) || IsEmptyText(t2) ||
      TimeMinute(t1) < 0 || TimeMinute(t2) < 0)
    return rt::Value(int32_t{-1});
  // Day numbers in 64 bits: moving past a weekend cannot overflow whatever date came in.
  int64_t first = start.julian, last = end.julian;
  if (!weekends) {
    // A start on a Saturday moves to Monday 00:00 and an end on a Sunday back to Friday 23:59. If
    // both lie on the same weekend, the start passes the end and the answer is -1.
    while (IsWeekend(first)) {
      ++first;
      t1 = "0000";
    }
    while (IsWeekend(last)) {
      --last;
      t2 = "2359";
    }
  }
  int64_t days = std::max<int64_t>(0, last - first);
  double startMinute = TimeMinute(t1);
  double endMinute = TimeMinute(t2);
  if (first > last || (first == last && startMinute > endMinute)) return rt::Value(int32_t{-1});
  // Counted per whole week, so a span of centuries costs no more than one of days.
  int64_t weekendDays = weekends ? 0 : WeekendDays(first, days);
  // Whole days are counted first, then corrected by the two times. Friday 17:00 to Monday 09:00
  // without weekends: 3 days less 2, so 1440 + 540 - 1020 = 960 minutes.
  double minutes = static_cast<double>(days - weekendDays) * 1440 + endMinute - startMinute;
  // Below 9e15 a double holds each whole number exactly, so the conversion to an integer loses
  // nothing.
  if (minutes == std::floor(minutes) && std::fabs(minutes) < 9e15)
    return rt::Value(static_cast<int64_t>(minutes));
  return rt::Value(minutes);
}

rt::Value HoursBetween(rt::Date start, const std::string& startTime, rt::Date end,
                       const std::string& endTime, bool weekends) {
  rt::Value minutes = MinutesBetween(start, startTime, end, endTime, weekends);
  // The -1 must leave before the division, which would turn it into -0.02.
  if (minutes.AsDouble() < 0) return minutes;
  return rt::Round(rt::Value(minutes.AsDouble() / 60.0), 2);
}

rt::Date SQLTimeStamp2Date(const std::string& timeStamp) {
  if (IsEmptyText(timeStamp)) return rt::Date{};
  auto part = [&](size_t from, size_t n) {
    // The length test keeps substr from throwing on a short text; a part that is not there counts
    // as 0. "2024-03-15 10:20" gives 2024, 3 and 15.
    return from < timeStamp.size() ? rt::Val(timeStamp.substr(from, n)).AsLong() : 0;
  };
  return rt::Date::FromYmd(part(0, 4), part(5, 2), part(8, 2));
}

rt::Value Sec2Days(double seconds) {
  // 90000 seconds give 1 day and -90000 give -1. An infinite or undefined input answers 0.
  double days = std::trunc(seconds / 86400.0);
  if (!std::isfinite(days)) return rt::Value(int32_t{0});
  if (std::fabs(days) < 9e15) return rt::Value(static_cast<int64_t>(days));
  return rt::Value(days);
}

bool kwDateTimeAsDate(const rt::Value& newValue) {
  // Read before the change, so a caller can pass the answer back later to restore the setting.
  bool previous = rt::DateTimeAsDate();
  if (newValue.IsLogical()) rt::SetDateTimeAsDate(newValue.AsLogical());
  return previous;
}

void RegisterEngineExpressionFunctions(rt::FunctionRegistry& r) {
  r.Register("AddressBlk", FnAddressBlk);
  r.Register("AtLineNoCase", Forward<kATCLine>);
  r.Register("AtLineNum", Forward<kATLine>);
  r.Register("AtNoCase", Forward<kAtC>);
  r.Register("Ceiling", Forward<kCeil>);
  r.Register("Cosine", ForwardFloat<kCos>);
  r.Register("Cotangent", ForwardFloat<kCot>);
  r.Register("Sine", ForwardFloat<kSin>);
  r.Register("Tangent", ForwardFloat<kTan>);
  r.Register("ElapsedTime", Forward<kElapTime>);
  r.Register("HoursBetween", FnBetween<true>);
  r.Register("MinutesBetween", FnBetween<false>);
  r.Register("IsBetween", Forward<kBetween>);
  r.Register("MakeDate", ForwardUnsigned3<kConDate>);
  r.Register("MakeTime", ForwardUnsigned3<kConTime>);
  r.Register("Modulus", FnModulus);
  r.Register("Num2CDOW", Forward<kNToCDoW>);
  r.Register("Num2CMonth", Forward<kNToCMonth>);
  r.Register("NumTrim", FnNumTrim);
  r.Register("OccursIn", Forward<kOccurs>);
  r.Register("Power", FnPower);
  r.Register("Properize", Forward<kProper>);
  r.Register("Sec2Days", FnSec2Days);
  r.Register("SQLTimeStamp2Date", FnSQLTimeStamp2Date);
  r.Register("kwDateTimeAsDate", FnDateTimeAsDate);
  r.Register("NullHandle", FnNullHandle);
}

// The default argument in the header makes the global registry the target, which is also where
// CallRuntime looks for the functions that the forwards name.
void RegisterExpressionFunctions(rt::FunctionRegistry& registry) {
  RegisterEngineExpressionFunctions(registry);
  RegisterAccessFunctions(registry);
  RegisterSqlTypeFunctions(registry);
}

}  // namespace kw
