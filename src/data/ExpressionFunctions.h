// The engine's own functions for report authors: address blocks, trigonometry and text search
// under long names, date and time arithmetic over date and "hh:mm" pairs with an optional weekend
// rule, and small conversions. Called by name from compiled expressions (a wrong argument type
// raises the runtime's argument error, so the guarded evaluation yields NIL) and callable from C++.
#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/FunctionRegistry.h"
#include "platform/runtime/Value.h"

namespace kw {

// Address lines, city, state and zip as one text: each non-empty line trimmed and followed by a
// carriage return, then "city, state zip" with no trace of empty parts.
std::string AddressBlk(const std::string& line1, const std::string& line2, const std::string& line3,
                       const std::string& city, const std::string& state, const std::string& zip);
// Minutes from (start date, "hhmm" or "hh:mm") to (end date, time); without weekends (FALSE)
// Saturdays and Sundays do not count and a start or end on one moves to the nearest working
// time. -1 for an empty input or an end before the start. Answers a number (a float beyond the
// 32-bit range).
rt::Value MinutesBetween(rt::Date start, const std::string& startTime, rt::Date end,
                         const std::string& endTime, bool weekends = true);
// MinutesBetween in hours rounded to 2 decimals; a negative result passes through unchanged.
rt::Value HoursBetween(rt::Date start, const std::string& startTime, rt::Date end,
                       const std::string& endTime, bool weekends = true);
// The date of "YYYY-MM-DD..." (characters 1-4, 6-7, 9-10); the empty date for empty text or an
// impossible date.
rt::Date SQLTimeStamp2Date(const std::string& timeStamp);
// Whole days in a number of seconds (truncated toward zero).
rt::Value Sec2Days(double seconds);
// Answers the date-time-as-date setting as it was; a logical argument sets it.
bool kwDateTimeAsDate(const rt::Value& newValue = {});

// Registers the functions above and the rest of the engine's expression functions (Ceiling,
// Cosine, Modulus, NumTrim, Properize, ...), which forward to runtime functions of other names.
void RegisterEngineExpressionFunctions(rt::FunctionRegistry& registry);

// Registers every function the engine adds for compiled expressions: the ones above, the
// field/variable access and report-state functions and the SQL type names. The runtime's own
// functions (rt::RegisterRuntimeFunctions) and the work-area functions are registered by their
// layers. Registering again is harmless.
void RegisterExpressionFunctions(rt::FunctionRegistry& registry = rt::FunctionRegistry::Global());

}  // namespace kw
