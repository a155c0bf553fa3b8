// Process-wide runtime settings (the xBase SET values). Each setting has a getter and a setter;
// every setter answers the previous value so a caller can put it back. SettingsGuard restores all
// of them at scope exit.
#pragma once

#include <string>
#include <string_view>

namespace rt {

// Every setting at once, for saving and restoring.
struct SettingsState {
  char decimalSep = '.';
  char thousandSep = ',';
  bool ansi = true;    // text is ANSI (cp1252) rather than OEM
  bool exact = false;  // '=' on strings: prefix match when false
  int digits = 10;     // default integer digits of Str for numbers without a width
  int decimals = 2;    // default decimals of Str and of division results
  std::string dateFormat = "MM/DD/YYYY";
  bool century = true;  // follows the number of Y in the date format
  int epoch = 1900;     // two-digit years yy map into epoch .. epoch + 99
  bool softSeek = false;
  bool deleted = false;         // false: deleted records stay visible (the xBase default)
  bool exclusive = false;       // false: tables open shared
  bool dateTimeAsDate = false;  // date-time columns read as dates
  bool fixed = false;           // Str uses the decimals setting for every number
};

// The current settings as one value, and setting all of them at once.
SettingsState SaveSettings();
void RestoreSettings(const SettingsState& state);

char DecimalSep();
char SetDecimalSep(char c);
char ThousandSep();
char SetThousandSep(char c);
bool Ansi();
bool SetAnsi(bool on);
bool Exact();
bool SetExact(bool on);
int Digits();
int SetDigits(int n);  // clamped to 0..30
int Decimals();
int SetDecimals(int n);  // clamped to 0..15

// The date format is made of DD, MM and YY or YYYY and literal separators ("MM/DD/YYYY" by
// default, US order with the century shown). Setting it also sets the century from the number of
// Y; an empty text leaves the format unchanged and answers the current one.
const std::string& DateFormat();
std::string SetDateFormat(std::string_view format);
// Century on makes the year of the date format four digits, off makes it two.
bool Century();
bool SetCentury(bool on);
int Epoch();
int SetEpoch(int year);  // clamped to 100..9999 - 99

bool SoftSeek();
bool SetSoftSeek(bool on);
// True hides deleted records (SET DELETED ON); the default false shows them.
bool Deleted();
bool SetDeleted(bool on);
bool Exclusive();
bool SetExclusive(bool on);
bool DateTimeAsDate();
bool SetDateTimeAsDate(bool on);
bool Fixed();
bool SetFixed(bool on);

// Saves every setting on construction and restores them on destruction (every path, exceptions
// included).
class SettingsGuard {
 public:
  SettingsGuard() : saved_(SaveSettings()) {}
  ~SettingsGuard() { RestoreSettings(saved_); }
  SettingsGuard(const SettingsGuard&) = delete;
  SettingsGuard& operator=(const SettingsGuard&) = delete;

 private:
  SettingsState saved_;
};

}  // namespace rt
