/*
 * Checks the runtime settings, which free functions read and change as state shared by the whole
 * test process. It covers the defaults, the previous value each tested setter answers, the link
 * between century and date format, and restoring by guard. Tests that change a setting do so under
 * a SettingsGuard, because the expected previous values are the defaults and a leaked change would
 * break other tests.
 */
#include "platform/runtime/Settings.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace rt {
namespace {

TEST(Settings, DefaultsAreTheUsRuntimeOnes) {
  SettingsState d;
  // This is the live state, while d is a freshly built one; comparing their date formats ties the
  // two sets of defaults together.
  SettingsState now = SaveSettings();
  EXPECT_EQ(now.decimalSep, '.');
  EXPECT_EQ(now.thousandSep, ',');
  EXPECT_EQ(Digits(), 10);
  EXPECT_EQ(Decimals(), 2);
  EXPECT_EQ(DateFormat(), "MM/DD/YYYY");
  EXPECT_TRUE(Century());
  EXPECT_EQ(Epoch(), 1900);
  EXPECT_FALSE(Exact());
  // Deleted records stay visible unless SET DELETED is switched on.
  EXPECT_FALSE(Deleted());
  EXPECT_FALSE(DateTimeAsDate());
  EXPECT_EQ(d.dateFormat, now.dateFormat);
}

TEST(Settings, SettersAnswerThePreviousValue) {
  SettingsGuard guard;
  EXPECT_EQ(SetDecimalSep(','), '.');
  EXPECT_EQ(SetDecimalSep('.'), ',');
  EXPECT_EQ(SetExact(true), false);
  EXPECT_EQ(SetExact(false), true);
  EXPECT_EQ(SetDecimals(4), 2);
  // The answer is the 4 stored by the call before, not the requested 99 or the clamped 15.
  EXPECT_EQ(SetDecimals(99), 4);
  EXPECT_EQ(Decimals(), 15);  // clamped
  // The lower bound is zero, so -3 is stored as 0.
  EXPECT_EQ(SetDigits(-3), 10);
  EXPECT_EQ(Digits(), 0);
  EXPECT_EQ(SetDeleted(true), false);
  EXPECT_EQ(SetAnsi(false), true);
}

// One row gives a format to set, the century flag that must follow from it, and the format after
// century is switched on and then off.
struct FormatCase {
  const char* format;
  bool century;
  const char* withCenturyOn;
  const char* withCenturyOff;
};

const FormatCase kFormats[] = {
    {"MM/DD/YYYY", true, "MM/DD/YYYY", "MM/DD/YY"},
    {"DD.MM.YY", false, "DD.MM.YYYY", "DD.MM.YY"},
    {"YYYY-MM-DD", true, "YYYY-MM-DD", "YY-MM-DD"},
    {"YY/MM/DD", false, "YYYY/MM/DD", "YY/MM/DD"},
};

TEST(Settings, CenturyFollowsAndRewritesTheDateFormat) {
  for (const FormatCase& c : kFormats) {
    // The guard lives inside the loop, so each row's changes are undone before the next row
    // starts.
    SettingsGuard guard;
    SetDateFormat(c.format);
    EXPECT_EQ(Century(), c.century) << c.format;
    SetCentury(true);
    EXPECT_EQ(DateFormat(), c.withCenturyOn) << c.format;
    // This starts from the format just rewritten with four year digits: "YY/MM/DD" has become
    // "YYYY/MM/DD" and must now shrink back.
    SetCentury(false);
    EXPECT_EQ(DateFormat(), c.withCenturyOff) << c.format;
  }
}

TEST(Settings, EmptyDateFormatIsIgnored) {
  SettingsGuard guard;
  EXPECT_EQ(SetDateFormat(""), "MM/DD/YYYY");
  EXPECT_EQ(DateFormat(), "MM/DD/YYYY");
}

TEST(Settings, GuardRestoresEverythingOnEveryPath) {
  SettingsState before = SaveSettings();
  try {
    // Declared inside the try block, the guard is destroyed by stack unwinding before the handler
    // is entered, so the state saved afterwards is already the restored one.
    SettingsGuard guard;
    SetDecimalSep(',');
    SetThousandSep('.');
    SetDateFormat("DD.MM.YY");
    SetExact(true);
    SetEpoch(1950);
    SetSoftSeek(true);
    SetExclusive(true);
    SetDateTimeAsDate(true);
    SetFixed(true);
    throw std::runtime_error("leave");
  } catch (const std::runtime_error&) {
  }
  SettingsState after = SaveSettings();
  EXPECT_EQ(after.decimalSep, before.decimalSep);
  EXPECT_EQ(after.thousandSep, before.thousandSep);
  EXPECT_EQ(after.dateFormat, before.dateFormat);
  // Century is not set directly above; the two-digit year in "DD.MM.YY" switched it off, so this
  // covers a derived change.
  EXPECT_EQ(after.century, before.century);
  EXPECT_EQ(after.exact, before.exact);
  EXPECT_EQ(after.epoch, before.epoch);
  EXPECT_EQ(after.softSeek, before.softSeek);
  EXPECT_EQ(after.exclusive, before.exclusive);
  EXPECT_EQ(after.dateTimeAsDate, before.dateTimeAsDate);
  EXPECT_EQ(after.fixed, before.fixed);
}

}  // namespace
}  // namespace rt
