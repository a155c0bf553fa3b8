/*
 * Checks the paper arithmetic against tables of worked cases: a paper code gives a size, the size
 * is turned for the orientation and may come from a form or a printer's list, and inches then
 * become logical units. Each table row carries its expected value, and the loops print the row's
 * data on failure. The last test differs, since it swaps the shared form query and has to put the
 * earlier one back.
 */
#include <gtest/gtest.h>

#include "engine/Paper.h"

namespace kw {
namespace {

TEST(PaperTable, SizesInInchesAndMillimetres) {
  // Codes 0, -3, 48 and 69 expect 8.5 by 11 inches, so a code without an entry still yields a
  // usable size. Metric answers are whole millimetres, not converted inches: code 1 expects 216,
  // where 8.5 x 25.4 would give 215.9.
  struct Case {
    int code;
    bool width;
    bool metric;
    double expected;
  };
  const Case kCases[] = {
      {9, true, false, 8.268},   {9, false, true, 297},    {1, true, true, 216},
      {25, false, false, 11},    {25, true, false, 8.5},   {0, true, false, 8.5},
      {-3, false, false, 11},    {48, true, false, 8.5},   {69, false, false, 11},
      {35, false, false, 4.921}, {68, true, false, 12.68}, {8, false, true, 420},
      {39, true, false, 14.875}, {23, false, false, 11.5},
  };
  for (const Case& c : kCases)
    EXPECT_DOUBLE_EQ(GetPaperSize(c.code, c.width, c.metric), c.expected)
        << c.code << (c.width ? " width" : " length") << (c.metric ? " mm" : "");
}

// Length comes before width, both in tenths of a millimetre: 2794 / 254 is 11 inches and 2159 /
// 254 is 8.5.
gdi::DevMode Paper(int code, bool landscape, int16_t length = 0, int16_t width = 0,
                   std::string form = "") {
  gdi::DevMode dm;
  dm.deviceName = "Office Laser";
  dm.paperSize = int16_t(code);
  dm.orientation = landscape ? gdi::DMORIENT_LANDSCAPE : gdi::DMORIENT_PORTRAIT;
  dm.paperLength = length;
  dm.paperWidth = width;
  dm.formName = std::move(form);
  return dm;
}

TEST(PaperInches, OrientationCustomSizesFormsAndPrinterLists) {
  const gdi::PaperInfo kList[] = {{70, "A6", 1050, 1480}, {9, "A4", 2100, 2970}};
  // The same sheet as code 70 in the list: 105000 thousandths are 1050 tenths.
  const gdi::SIZE kForm{105000, 148000};  // A6 in thousandths of a millimetre
  struct Case {
    const char* what;
    gdi::DevMode dm;
    std::optional<gdi::SIZE> form;
    double length;
    double width;
  };
  // Code 9 must come from the built-in table: the list's 2970 / 254 is 11.69291, which the
  // comparison tells apart from 11.693. In landscape the fallback size is turned for the unknown
  // code 24 but not for the unlisted code 90.
  const Case kCases[] = {
      {"A4 portrait", Paper(9, false), {}, 11.693, 8.268},
      {"A4 landscape swaps", Paper(9, true), {}, 8.268, 11.693},
      {"256 takes its own size", Paper(256, false, 2794, 2159), {}, 11, 8.5},
      {"256 turned in landscape", Paper(256, true, 2794, 2159), {}, 8.5, 11},
      {"above 41: the form first", Paper(70, false, 0, 0, "A6"), kForm, 1480 / 254.0, 1050 / 254.0},
      {"above 41: the form turned in landscape", Paper(70, true, 0, 0, "A6"), kForm, 1050 / 254.0,
       1480 / 254.0},
      {"above 41: the printer list without a form",
       Paper(70, false),
       {},
       1480 / 254.0,
       1050 / 254.0},
      {"above 41: the list turned in landscape", Paper(70, true), {}, 1050 / 254.0, 1480 / 254.0},
      {"above 41: not listed keeps Letter, unswapped", Paper(90, true), {}, 11, 8.5},
      {"a table code the printer also lists uses the table", Paper(9, false), kForm, 11.693, 8.268},
      {"unknown small code", Paper(24, true), {}, 8.5, 11},
  };
  for (const Case& c : kCases) {
    EXPECT_DOUBLE_EQ(PaperInches(c.dm, true, c.form, kList), c.length) << c.what;
    EXPECT_DOUBLE_EQ(PaperInches(c.dm, false, c.form, kList), c.width) << c.what;
  }
}

TEST(LogicalUnits, RoundsHalfAwayFromZeroOnce) {
  struct Case {
    double inches;
    int ppi;
    int32_t expected;
  };
  // The margin is taken off in inches, before rounding: (8.268 - 1) x 96 = 697.728 becomes 698. A
  // product too large for 32 bits is held at INT32_MAX.
  const Case kCases[] = {
      {11, 96, 1056},        {11 - 2, 96, 864},     {8.268, 96, 794}, {8.268 - 1, 96, 698},
      {0.5 / 96 * 96, 1, 1}, {-0.5, 1, -1},         {2.5, 1, 3},      {-2.5, 1, -3},
      {-1.25, 96, -120},     {1e12, 96, INT32_MAX},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(LogicalUnits(c.inches, c.ppi), c.expected) << c.inches << " x " << c.ppi;
}

TEST(FormName, LongPaperNamesKeepTheTerminator) {
  struct Case {
    std::string name;
    std::string expected;
  };
  // Blanks go before the cut: cutting the 65-character name first would leave 30 letters instead
  // of 31.
  const Case kCases[] = {
      {"  A4  ", "A4"},
      {std::string(31, 'x'), std::string(31, 'x')},
      {std::string(32, 'y'), std::string(31, 'y')},
      {" " + std::string(64, 'z'), std::string(31, 'z')},
      {"", ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FormNameOf(c.name), c.expected);
    EXPECT_LT(FormNameOf(c.name).size(), gdi::DevMode::kNameSize);
  }
}

bool FakeForm(const std::string&, const std::string& form, gdi::SIZE* size) {
  if (form != "Known") return false;
  *size = {1, 2};
  return true;
}

TEST(FormQuery, StubUntilInstalledAndRestorable) {
  // A marker value, so that a write by the stub would show.
  gdi::SIZE s{7, 7};
  EXPECT_FALSE(GetFormQuery()("p", "Known", &s));
  EXPECT_EQ(s, (gdi::SIZE{7, 7})) << "the stub writes nothing";
  FormQuery previous = SetFormQuery(&FakeForm);
  EXPECT_TRUE(GetFormQuery()("p", "Known", &s));
  EXPECT_EQ(s, (gdi::SIZE{1, 2}));
  SetFormQuery(nullptr);
  EXPECT_FALSE(GetFormQuery()("p", "Known", &s)) << "null puts the stub back";
  // The query outlives this test, so the one found at the start goes back.
  SetFormQuery(previous);
}

}  // namespace
}  // namespace kw
