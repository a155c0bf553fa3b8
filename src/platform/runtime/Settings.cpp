/*
 * Holds the runtime settings in one shared SettingsState that the getters read and the setters
 * change. Setters go through Swap, which stores the new value and hands back the old one, and
 * numeric settings are clamped on the way in. The date format and the century flag are tied
 * together: setting either one also updates the other. SaveSettings and RestoreSettings copy the
 * whole state, so that pair travels together.
 */
#include "platform/runtime/Settings.h"

#include <algorithm>
#include <utility>

namespace rt {

namespace {

// Built on first use, so a setting can be read even while other static objects are still being
// initialised.
SettingsState& State() {
  static SettingsState state;
  return state;
}

template <class T>
T Swap(T& slot, T value) {
  return std::exchange(slot, std::move(value));
}

// Rewrites the year part of a date format to two or four Y.
std::string WithCentury(const std::string& format, bool century) {
  // Finds the first run of Y and replaces it whole: "MM/DD/YYYY" with century off has its run at 6
  // to 9 and becomes "MM/DD/YY". A format without Y comes back unchanged.
  size_t pos = 0;
  while (pos < format.size() && format[pos] != 'Y' && format[pos] != 'y') ++pos;
  if (pos == format.size()) return format;
  size_t end = pos;
  while (end < format.size() && (format[end] == 'Y' || format[end] == 'y')) ++end;
  return format.substr(0, pos) + (century ? "YYYY" : "YY") + format.substr(end);
}

bool HasCentury(const std::string& format) {
  return std::count_if(format.begin(), format.end(), [](char c) { return c == 'Y' || c == 'y'; }) >=
         4;
}

}  // namespace

SettingsState SaveSettings() {
  return State();
}
void RestoreSettings(const SettingsState& state) {
  // Assigns the fields directly and bypasses the setters, so no clamping or date format rewriting
  // takes place.
  State() = state;
}

char DecimalSep() {
  return State().decimalSep;
}
char SetDecimalSep(char c) {
  return Swap(State().decimalSep, c);
}
char ThousandSep() {
  return State().thousandSep;
}
char SetThousandSep(char c) {
  return Swap(State().thousandSep, c);
}
bool Ansi() {
  return State().ansi;
}
bool SetAnsi(bool on) {
  return Swap(State().ansi, on);
}
bool Exact() {
  return State().exact;
}
bool SetExact(bool on) {
  return Swap(State().exact, on);
}
int Digits() {
  return State().digits;
}
int SetDigits(int n) {
  return Swap(State().digits, std::clamp(n, 0, 30));
}
int Decimals() {
  return State().decimals;
}
int SetDecimals(int n) {
  return Swap(State().decimals, std::clamp(n, 0, 15));
}

// Answers a reference to the live setting, so a caller that needs the old text after a later
// change must copy it.
const std::string& DateFormat() {
  return State().dateFormat;
}

std::string SetDateFormat(std::string_view format) {
  SettingsState& s = State();
  if (format.empty()) return s.dateFormat;
  std::string previous = std::move(s.dateFormat);
  s.dateFormat = std::string(format);
  // Keeps the flag in step with the new text: four or more Y turn it on, "DD.MM.YY" turns it off.
  s.century = HasCentury(s.dateFormat);
  return previous;
}

bool Century() {
  return State().century;
}

bool SetCentury(bool on) {
  SettingsState& s = State();
  bool previous = s.century;
  s.century = on;
  s.dateFormat = WithCentury(s.dateFormat, on);
  return previous;
}

int Epoch() {
  return State().epoch;
}
int SetEpoch(int year) {
  // The upper bound is 9900, so that the last year of the window, epoch + 99, still has four
  // digits.
  return Swap(State().epoch, std::clamp(year, 100, 9999 - 99));
}
bool SoftSeek() {
  return State().softSeek;
}
bool SetSoftSeek(bool on) {
  return Swap(State().softSeek, on);
}
bool Deleted() {
  return State().deleted;
}
bool SetDeleted(bool on) {
  return Swap(State().deleted, on);
}
bool Exclusive() {
  return State().exclusive;
}
bool SetExclusive(bool on) {
  return Swap(State().exclusive, on);
}
bool DateTimeAsDate() {
  return State().dateTimeAsDate;
}
bool SetDateTimeAsDate(bool on) {
  return Swap(State().dateTimeAsDate, on);
}
bool Fixed() {
  return State().fixed;
}
bool SetFixed(bool on) {
  return Swap(State().fixed, on);
}

}  // namespace rt
