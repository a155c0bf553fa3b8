// Date and time functions of the runtime library. Day and month names are English; the empty
// date answers 0 for its parts and "" for its names.
#include <algorithm>
#include <ctime>
#include <string>

#include "platform/runtime/Format.h"
#include "platform/runtime/RuntimeFunctions.h"
#include "platform/runtime/Settings.h"
#include "platform/runtime/detail/FunctionArgs.h"

namespace rt::detail {

namespace {

// Sunday comes first, so a DayOfWeek result less one is the index.
const char* const kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

// 1 for Sunday .. 7 for Saturday; 0 for the empty date. Julian day 0 fell on a Monday.
int DayOfWeek(Date d) {
  if (d.IsEmpty()) return 0;
  // The added 7 keeps the sum positive for a negative Julian day, whose remainder in C++ is
  // negative or zero. Day 0 gives 8 % 7 + 1 = 2, Monday; day 6 gives 14 % 7 + 1 = 1, Sunday.
  return ((d.julian % 7) + 7 + 1) % 7 + 1;
}

std::tm LocalNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // localtime_r fills the caller's struct, where localtime would use a buffer shared by the whole
  // process.
  localtime_r(&t, &tm);
  return tm;
}

// Pads to at least two digits and never cuts: 7 gives "07", 123 gives "123", and a negative number
// gives "00".
std::string TwoDigits(int64_t n) {
  n = std::max<int64_t>(n, 0);
  std::string s = std::to_string(n);
  if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
  return s;
}

std::string ClockText(int64_t h, int64_t m, int64_t s) {
  return TwoDigits(h) + ":" + TwoDigits(m) + ":" + TwoDigits(s);
}

// Seconds since midnight of a "hh:mm:ss" text: up to three numbers separated by ":"; missing
// parts count 0 and each part reads at most 9 digits.
int64_t SecondsOf(std::string_view t) {
  int64_t parts[3] = {0, 0, 0};
  size_t i = 0;
  // Hours come first, so "1:02:03" is 3600 + 120 + 3 = 3723 and "12" alone is 12 hours, 43200.
  // Reading stops at the first character that does not fit, keeping what was read so far.
  for (int k = 0; k < 3 && i <= t.size(); ++k) {
    while (i < t.size() && t[i] == ' ') ++i;
    int digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      // Digits past the ninth are skipped but still consumed, so the ":" after them is found; the
      // limit also keeps the final sum far inside int64_t.
      if (++digits <= 9) parts[k] = parts[k] * 10 + (t[i] - '0');
      ++i;
    }
    if (i >= t.size() || t[i] != ':') break;
    ++i;
  }
  return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

Value FnCDoW(Args args) {
  const Value& v = Arg(args, 0);
  // The check must come before AsDate. The functions here that take arguments share this pattern:
  // a wrong type answers whatever ArgError gives.
  if (!v.IsDate()) return ArgError("CDOW", args);
  int dow = DayOfWeek(v.AsDate());
  return Value(dow == 0 ? "" : kDayNames[dow - 1]);
}

Value FnCMonth(Args args) {
  const Value& v = Arg(args, 0);
  if (!v.IsDate()) return ArgError("CMONTH", args);
  int y, m, d;
  v.AsDate().ToYmd(y, m, d);
  // Month 0 marks the empty date and has to be caught before m - 1 is used as an index.
  return Value(m == 0 ? "" : kMonthNames[m - 1]);
}

Value FnNToCDoW(Args args) {
  auto n = IntArg(args, 0);
  if (!n) return ArgError("NTOCDOW", args);
  // The range is tested on the full number before indexing; 0 or 8 gives "" and no error.
  return Value(*n >= 1 && *n <= 7 ? kDayNames[*n - 1] : "");
}

Value FnNToCMonth(Args args) {
  auto n = IntArg(args, 0);
  if (!n) return ArgError("NTOCMONTH", args);
  return Value(*n >= 1 && *n <= 12 ? kMonthNames[*n - 1] : "");
}

Value FnCToD(Args args) {
  const std::string* s = StringArg(args, 0);
  if (!s) return ArgError("CTOD", args);
  return Value(CToD(*s));
}

Value FnDToC(Args args) {
  const Value& v = Arg(args, 0);
  if (!v.IsDate()) return ArgError("DTOC", args);
  return Value(DToC(v.AsDate()));
}

Value FnDToS(Args args) {
  const Value& v = Arg(args, 0);
  if (!v.IsDate()) return ArgError("DTOS", args);
  return Value(DToS(v.AsDate()));
}

Value FnSToD(Args args) {
  const std::string* s = StringArg(args, 0);
  if (!s) return ArgError("STOD", args);
  return Value(SToD(*s));
}

enum class Part { Day, Month, Year };

// P is fixed at compile time, so one body serves all three functions, including the name reported
// in the argument error.
template <Part P>
Value DatePart(Args args) {
  const Value& v = Arg(args, 0);
  if (!v.IsDate())
    return ArgError(P == Part::Day ? "DAY" : P == Part::Month ? "MONTH" : "YEAR", args);
  int y, m, d;
  v.AsDate().ToYmd(y, m, d);
  return Value(int32_t{P == Part::Day ? d : P == Part::Month ? m : y});
}

Value FnDoW(Args args) {
  const Value& v = Arg(args, 0);
  if (!v.IsDate()) return ArgError("DOW", args);
  return Value(int32_t{DayOfWeek(v.AsDate())});
}

Value FnToday(Args) {
  std::tm tm = LocalNow();
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 mean January 2024.
  return Value(Date::FromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
}

Value FnTime(Args) {
  std::tm tm = LocalNow();
  return Value(ClockText(tm.tm_hour, tm.tm_min, tm.tm_sec));
}

// ElapTime(start, end): the time from start to end as "hh:mm:ss"; an end before the start lies
// on the next day.
Value FnElapTime(Args args) {
  const std::string* a = StringArg(args, 0);
  const std::string* b = StringArg(args, 1);
  if (!a || !b) return ArgError("ELAPTIME", args);
  int64_t diff = SecondsOf(*b) - SecondsOf(*a);
  // One day is added at most once. From "23:00:00" to "01:30:00" the difference is 5400 - 82800 =
  // -77400, which becomes 9000, "02:30:00". Equal times give "00:00:00".
  if (diff < 0) diff += 86400;
  return Value(ClockText(diff / 3600, diff / 60 % 60, diff % 60));
}

// ConDate(y, m, d): an impossible date is the empty date; a year below 100 follows the epoch.
Value FnConDate(Args args) {
  auto y = IntArg(args, 0);
  auto m = IntArg(args, 1);
  auto d = IntArg(args, 2);
  if (!y || !m || !d) return ArgError("CONDATE", args);
  int64_t year = *y;
  if (year >= 0 && year < 100) {
    int epoch = Epoch();
    // Puts the year in the epoch's century, then moves it on by 100 if it falls before the epoch.
    // With epoch 1950, 50 becomes 1950, while 49 becomes 1949 and then 2049.
    year += epoch / 100 * 100;
    if (year < epoch) year += 100;
  }
  // A plain cast to int could wrap a huge number into a valid one: month 4294967297 would turn
  // into 1. Clamped, it becomes 100000, which is still no month.
  auto narrow = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -1, 100000)); };
  return Value(Date::FromYmd(narrow(year), narrow(*m), narrow(*d)));
}

Value FnConTime(Args args) {
  auto h = IntArgOr(args, 0, 0);
  auto m = IntArgOr(args, 1, 0);
  auto s = IntArgOr(args, 2, 0);
  if (!h || !m || !s) return ArgError("CONTIME", args);
  // The parts are neither checked for range nor carried over: 25, 70 and 5 give "25:70:05".
  return Value(ClockText(*h, *m, *s));
}

}  // namespace

void RegisterDateFunctions(FunctionRegistry& r) {
  r.Register("CDoW", FnCDoW, 1);
  r.Register("CMonth", FnCMonth, 1);
  r.Register("NToCDoW", FnNToCDoW, 1);
  r.Register("NToCMonth", FnNToCMonth, 1);
  r.Register("CToD", FnCToD, 1);
  r.Register("DToC", FnDToC, 1);
  r.Register("DToS", FnDToS, 1);
  r.Register("SToD", FnSToD, 1);
  r.Register("Day", DatePart<Part::Day>, 1);
  r.Register("Month", DatePart<Part::Month>, 1);
  r.Register("Year", DatePart<Part::Year>, 1);
  r.Register("DoW", FnDoW, 1);
  // Date and Today share one function, as Time and Time24 do below, so a change to it shows under
  // both names.
  r.Register("Date", FnToday, 0);
  r.Register("Today", FnToday, 0);
  r.Register("Time", FnTime, 0);
  r.Register("Time24", FnTime, 0);
  r.Register("ElapTime", FnElapTime, 2);
  r.Register("ConDate", FnConDate, 3);
  r.Register("ConTime", FnConTime, 3);
}

}  // namespace rt::detail
