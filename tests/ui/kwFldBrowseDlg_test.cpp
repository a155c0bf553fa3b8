/*
 * Checks the dialog that lists the values of one field of a table. Its constructor takes the table
 * name, the field name and an array with path and driver, reads the table and fills the list and
 * the information line. The table file must therefore be written first, and the controls can be
 * read without showing the dialog. The last test also runs it modally, with its script registered
 * before Show.
 */
#include "ui/kwFldBrowseDlg.h"

#include "UiTestEnv.h"
#include "core/LanguageLibrary.h"

namespace kwtest {
namespace {

class FieldBrowserTest : public UiTest {
 protected:
  // Record i gets the name "Name i", the amount i + 0.5, an empty date and true for even i. Record
  // 3, for example, holds "Name 3", 3.5 and false.
  void WriteCustomers(int records) {
    std::vector<std::vector<rt::Value>> rows;
    for (int i = 1; i <= records; ++i)
      rows.push_back({rt::Value("Name " + std::to_string(i)), rt::Value(double(i) + 0.5),
                      rt::Value(rt::Date()), rt::Value(i % 2 == 0), rt::Value("memo text")});
    WriteTable(Path("customer.dbf"),
               {{"NAME", 'C', 30, 0},
                {"AMOUNT", 'N', 10, 2},
                {"WHEN", 'D', 8, 0},
                {"OK", 'L', 1, 0},
                {"NOTE", 'M', 10, 0}},
               rows);
  }
  // The order matters: path first, then driver.
  rt::Value Info() const { return rt::Value(rt::Array::Of({Path("customer.dbf"), "DBFCDX"})); }
  // The text must not be longer than n, because the unsigned difference would wrap round to a huge
  // count.
  static std::string Padded(std::string s, size_t n) { return s.append(n - s.size(), ' '); }
  static std::vector<std::string> Lines(const kw::kwFldBrowseDlg& dlg) {
    std::vector<std::string> out;
    for (int i = 0; i < dlg.oDCTheListBox1->ItemCount(); ++i)
      out.push_back(dlg.oDCTheListBox1->ItemText(i));
    return out;
  }
};

TEST_F(FieldBrowserTest, ListsAtMostTheFirstHundredRecordsInOrder) {
  struct Case {
    int records;
    size_t lines;
  };
  // With 250 records the list stops at "Name 100"; with 3 it holds them all and ends at "Name 3".
  for (const Case& c : {Case{250, 100}, Case{3, 3}}) {
    WriteCustomers(c.records);
    kw::kwFldBrowseDlg dlg(nullptr, "Customer", "NAME", Info());
    const std::vector<std::string> lines = Lines(dlg);
    // Front and back need a list that is not empty, hence the assertion before them.
    ASSERT_EQ(lines.size(), c.lines) << c.records;
    // Character values keep their trailing blanks.
    EXPECT_EQ(lines.front(), Padded("Name 1", 30));
    EXPECT_EQ(lines.back(), Padded("Name " + std::to_string(c.lines), 30));
    EXPECT_EQ(dlg.Caption(), "Customer.NAME");
    // The view's work area is closed again before the dialog is shown.
    EXPECT_EQ(rdd::WorkAreas::Global().LowestFree(), 1);
  }
}

TEST_F(FieldBrowserTest, InformationLineNamesTypeLengthAndDecimals) {
  WriteCustomers(1);
  // The two blanks after the comma are part of the expected text.
  const std::string len = ",  " + kw::kwLangString(4178) + " = ";
  const std::string dec = ",  " + kw::kwLangString(4179) + " = ";
  struct Case {
    const char* field;
    std::string expected;
  };
  // Decimals are named for the numeric field alone, and the memo field shows its type without a
  // length.
  const Case kCases[] = {
      {"AMOUNT", kw::kwLangString(4172) + len + "10" + dec + "2"},
      {"NAME", kw::kwLangString(4173) + len + "30"},
      {"WHEN", kw::kwLangString(4174) + len + "8"},
      {"OK", kw::kwLangString(4175) + len + "1"},
      {"NOTE", kw::kwLangString(4176)},
  };
  for (const Case& c : kCases) {
    kw::kwFldBrowseDlg dlg(nullptr, "Customer", c.field, Info());
    EXPECT_EQ(dlg.oDCInfo->Caption(), c.expected) << c.field;
  }
}

TEST_F(FieldBrowserTest, EmptyValuesShowAsNull) {
  WriteTable(Path("customer.dbf"),
             {{"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 8, 2}, {"WHEN", 'D', 8, 0}, {"OK", 'L', 1, 0}},
             {{rt::Value(""), rt::Value(int32_t{0}), rt::Value(rt::Date()), rt::Value(false)},
              {rt::Value("   "), rt::Value(1.25), rt::Value(rt::Date()), rt::Value(true)}});
  struct Case {
    const char* field;
    std::vector<std::string> lines;
  };
  // Blank text and empty dates turn into "<null>", but a zero amount stays "0.00" with the two
  // decimals of the field, and false shows as "F".
  const Case kCases[] = {
      {"NAME", {"<null>", "<null>"}},  // empty and blanks only
      {"AMOUNT", {"0.00", "1.25"}},
      {"WHEN", {"<null>", "<null>"}},
      {"OK", {"F", "T"}},
  };
  for (const Case& c : kCases) {
    kw::kwFldBrowseDlg dlg(nullptr, "Customer", c.field, Info());
    EXPECT_EQ(Lines(dlg), c.lines) << c.field;
  }
}

TEST_F(FieldBrowserTest, UnknownTableGivesOneLineAndShowsModally) {
  // An empty value in place of the path and driver array leaves the dialog without a table. It
  // still gets built, with one message line and no caption.
  kw::kwFldBrowseDlg dlg(nullptr, "Nowhere", "NAME", rt::Value());
  EXPECT_EQ(Lines(dlg), std::vector<std::string>{kw::kwLangString(4018)});
  EXPECT_EQ(dlg.Caption(), "");
  EXPECT_EQ(dlg.oDCInfo->Caption(), "");
  Script("KWFLDBROWSEDIALOG", {[](gui::ModalDriver& d) { d.Click(kw::kFldBrowseClose); }});
  dlg.Show();
  EXPECT_EQ(dlg.GetResult(), 0);
  EXPECT_EQ(dlg.oCCCloseBtn->Caption(), kw::kwLangString(4004));
}

}  // namespace
}  // namespace kwtest
