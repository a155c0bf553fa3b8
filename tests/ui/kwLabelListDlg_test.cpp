/*
 * Tests the dialog that lets the user pick a label layout. Its constructor runs the dialog
 * modally, so the script has to be registered before the object is created, and the choice is read
 * from the same object afterwards. The layouts come from Labels.Sys in the test folder, and one
 * user-defined entry follows them in the list. The tests end the dialog with OK, Cancel, Escape or
 * a double click and compare the result, the entry and its dimensions.
 */
#include "ui/kwLabelListDlg.h"

#include "UiTestEnv.h"
#include "core/LanguageLibrary.h"

namespace kwtest {
namespace {

class LabelListTest : public UiTest {
 protected:
  // Three layouts in table order (not sorted by name).
  void WriteLayouts() {
    const std::vector<rdd::FieldDef> fields = {{"NAME", 'C', 20, 0},      {"TOPMARGIN", 'N', 6, 2},
                                               {"LEFTMARGIN", 'N', 6, 2}, {"BOTMARGIN", 'N', 6, 2},
                                               {"RGTMARGIN", 'N', 6, 2},  {"WIDTH", 'N', 6, 2},
                                               {"HEIGHT", 'N', 6, 2},     {"HGAP", 'N', 6, 2},
                                               {"VGAP", 'N', 6, 2},       {"COLS", 'N', 2, 0}};
    // The eight dimensions are base, base + 1 and so on, in field order, so two swapped fields
    // would show up. "Alpha 2x7" with base 1.25 has a top margin of 1.25 and a VGAP of 8.25.
    auto row = [](const char* name, double base, int cols) {
      std::vector<rt::Value> r{rt::Value(name)};
      for (int i = 0; i < 8; ++i) r.push_back(rt::Value(base + i));
      r.push_back(rt::Value(int32_t{cols}));
      return r;
    };
    WriteTable(Path("Labels.Sys"), fields,
               {row("Zeta 3x10", 0.5, 3), row("Alpha 2x7", 1.25, 2), row("Mid 1x1", 2, 1)});
  }
  // Works only while the dialog is open. If the control isn't found, the list comes back empty and
  // the comparison in the test fails.
  std::vector<std::string> Listed(gui::ModalDriver& d) {
    std::vector<std::string> out;
    auto* list = dynamic_cast<gui::ListBox*>(d.Modal().FindChild(kw::kLabelList));
    for (int i = 0; list && i < list->ItemCount(); ++i) out.push_back(list->ItemText(i));
    return out;
  }
};

TEST_F(LabelListTest, ListsTheTableInItsOrderThenTheUserDefinedEntry) {
  WriteLayouts();
  std::vector<std::string> listed;
  Script("KWLABELLISTDIALOG", {[&](gui::ModalDriver& d) {
           listed = Listed(d);
           EXPECT_EQ(d.Modal().Caption(), kw::kwLangString(4062));
           d.Select(kw::kLabelList, 1);
           d.Click(kw::kLabelOk);
         }});
  // Returns after the script has closed the dialog; from here on the captured list is complete.
  kw::kwLabelListDlg dlg(nullptr);
  const std::vector<std::string> expected = {"Zeta 3x10", "Alpha 2x7", "Mid 1x1",
                                             kw::kwLangString(4008)};
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(dlg.GetResult(), 1);
  EXPECT_EQ(dlg.LabelName(), "Alpha 2x7");
  // The row selected in the list counts from 0 and nCurLabel from 1, so row 1 gives 2.
  EXPECT_EQ(dlg.nCurLabel(), 2u);
  struct Case {
    rt::Value got;
    double expected;
  };
  const Case kCases[] = {
      {dlg.TopMargin(), 1.25},   {dlg.LeftMargin(), 2.25}, {dlg.BottomMargin(), 3.25},
      {dlg.RightMargin(), 4.25}, {dlg.ColWidth(), 5.25},   {dlg.ColHeight(), 6.25},
      {dlg.HColGap(), 7.25},     {dlg.VColGap(), 8.25},    {dlg.Columns(), 2}};
  // The cases stand in the field order of the table, and the number in a failure message counts
  // from 1 in that order.
  for (size_t i = 0; i < std::size(kCases); ++i)
    EXPECT_DOUBLE_EQ(kCases[i].got.AsDouble(), kCases[i].expected) << "dimension " << i + 1;
}

TEST_F(LabelListTest, CancelStillAnswersTheEntrySelectedLast) {
  WriteLayouts();
  Script("KWLABELLISTDIALOG", {[](gui::ModalDriver& d) {
           d.Select(kw::kLabelList, 2);
           d.Click(kw::kLabelCancel);
         }});
  kw::kwLabelListDlg dlg(nullptr);
  // The result alone tells Cancel from OK. The name and dimensions still follow the last
  // selection, here row 2 with base 2, so a caller has to look at the result first.
  EXPECT_EQ(dlg.GetResult(), 0);
  EXPECT_EQ(dlg.LabelName(), "Mid 1x1");
  EXPECT_DOUBLE_EQ(dlg.TopMargin().AsDouble(), 2);
  EXPECT_EQ(dlg.Columns().AsLong(), 1);
}

TEST_F(LabelListTest, OpenedAndClosedAtOnceAnswersTheFirstEntry) {
  WriteLayouts();
  // Nothing is selected by the script, which shows that the first entry is already selected when
  // the dialog opens.
  Script("KWLABELLISTDIALOG", {[](gui::ModalDriver& d) { d.PressKey(gui::VK_ESCAPE); }});
  kw::kwLabelListDlg dlg(nullptr);
  EXPECT_EQ(dlg.GetResult(), 0);
  EXPECT_EQ(dlg.nCurLabel(), 1u);
  EXPECT_EQ(dlg.LabelName(), "Zeta 3x10");
  EXPECT_DOUBLE_EQ(dlg.TopMargin().AsDouble(), 0.5);
}

TEST_F(LabelListTest, DoubleClickAccepts) {
  WriteLayouts();
  Script("KWLABELLISTDIALOG", {[](gui::ModalDriver& d) { d.DoubleClickRow(kw::kLabelList, 2); }});
  kw::kwLabelListDlg dlg(nullptr);
  // A double click gives the same result as selecting the row and pressing OK.
  EXPECT_EQ(dlg.GetResult(), 1);
  EXPECT_EQ(dlg.LabelName(), "Mid 1x1");
  EXPECT_EQ(dlg.nCurLabel(), 3u);
}

TEST_F(LabelListTest, WithoutTheTableOnlyTheUserDefinedEntryIsListed) {
  // The missing table is reported by the layout reader in a message box first.
  desktop_->AddResponder("TextBox", [](gui::ModalDriver& d) { return d.Click(gui::IDOK); });
  // WriteLayouts is not called in this test, so the folder holds no Labels.Sys.
  std::vector<std::string> listed;
  Script("KWLABELLISTDIALOG", {[&](gui::ModalDriver& d) {
           listed = Listed(d);
           d.Click(kw::kLabelOk);
         }});
  kw::kwLabelListDlg dlg(nullptr);
  // The size is asserted first because the next check indexes the list.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0], kw::kwLangString(4008));
  EXPECT_EQ(dlg.GetResult(), 1);
  EXPECT_EQ(dlg.LabelName(), kw::kwLangString(4008));
  EXPECT_DOUBLE_EQ(dlg.ColWidth().AsDouble(), 6.5);  // the default user-defined row
  EXPECT_EQ(dlg.Columns().AsLong(), 1);
}

}  // namespace
}  // namespace kwtest
