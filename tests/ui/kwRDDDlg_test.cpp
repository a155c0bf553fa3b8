/*
 * Drives the driver selection dialog without a user. A script is registered for the dialog first;
 * constructing kwRDDDlg then runs the whole modal exchange, so the result and the chosen driver
 * can be read right after the constructor. Rows hold a display text, a driver and a class name, of
 * which the last two may be left out.
 */
#include "ui/kwRDDDlg.h"

#include "UiTestEnv.h"
#include "core/LanguageLibrary.h"
#include "ui/kwDialogTableLocator.h"

namespace kwtest {
namespace {

class RDDDlgTest : public UiTest {};

TEST_F(RDDDlgTest, SelectionFollowsTheDriverGiven) {
  struct Case {
    const char* driver;
    int selectedRow;  // -1 none
    const char* driverAnswer;
    const char* classAnswer;
  };
  // Blanks around the name and its case do not matter, and an empty name selects row 0. An unknown
  // one selects nothing, and OK then answers DBFCDX with RDDTable.
  const Case kCases[] = {
      {"", 0, "DBFCDX", ""},
      {"dbfntx ", 1, "DBFNTX", ""},
      {"  DBFMDX", 2, "DBFMDX", ""},
      {"SQLRDD", -1, "DBFCDX", "RDDTable"},
  };
  for (const Case& c : kCases) {
    desktop_->ClearResponders();
    // -2 means the script never ran and -3 that the list was missing, both distinct from -1 for no
    // selection.
    int shownRow = -2;
    Script(
        "KWRDDDIALOG", {[&](gui::ModalDriver& d) {
          shownRow =
              d.Modal().FindChild(kw::kRDDList) != nullptr
                  ? dynamic_cast<gui::ListBox*>(d.Modal().FindChild(kw::kRDDList))->CurrentIndex()
                  : -3;
          d.Click(kw::kRDDOk);
        }});
    kw::kwRDDDlg dlg(nullptr, c.driver, kw::DbfDriverRows());
    EXPECT_EQ(shownRow, c.selectedRow) << c.driver;
    EXPECT_EQ(dlg.GetResult(), 1);
    EXPECT_EQ(dlg.Driver(), c.driverAnswer) << c.driver;
    EXPECT_EQ(dlg.DriverClassName(), c.classAnswer) << c.driver;
  }
}

TEST_F(RDDDlgTest, ShortRowsAnswerTheDefaults) {
  // A missing column gets its default, but an empty driver that is present stays empty, as row 2
  // shows.
  const rt::Array rows =
      rt::Array::Of({rt::Array::Of({"Only a name"}), rt::Array::Of({"Two\t(X)", "DBFNTX"}),
                     rt::Array::Of({"Sql", "", "kwSQLTable"})});
  struct Case {
    int row;
    const char* driver;
    const char* cls;
  };
  const Case kCases[] = {
      {0, "DBFCDX", "RDDTable"}, {1, "DBFNTX", "RDDTable"}, {2, "", "kwSQLTable"}};
  for (const Case& c : kCases) {
    desktop_->ClearResponders();
    Script("KWRDDDIALOG", {[&](gui::ModalDriver& d) {
             d.Select(kw::kRDDList, c.row);
             d.Click(kw::kRDDOk);
           }});
    kw::kwRDDDlg dlg(nullptr, "", rows);
    EXPECT_EQ(dlg.Driver(), c.driver) << c.row;
    EXPECT_EQ(dlg.DriverClassName(), c.cls) << c.row;
  }
}

TEST_F(RDDDlgTest, DoubleClickAcceptsAndCancelRefuses) {
  Script("KWRDDDIALOG", {[](gui::ModalDriver& d) { d.DoubleClickRow(kw::kRDDList, 2); }});
  kw::kwRDDDlg picked(nullptr, "", kw::DbfDriverRows());
  EXPECT_EQ(picked.GetResult(), 1);
  EXPECT_EQ(picked.Driver(), "DBFMDX");

  desktop_->ClearResponders();
  Script("KWRDDDIALOG", {[](gui::ModalDriver& d) {
           auto& w = d.Modal();
           EXPECT_EQ(w.Caption(), kw::kwLangString(4100));
           EXPECT_EQ(w.Label().helpContext, "Database Drivers");
           auto* list = dynamic_cast<gui::ListBox*>(w.FindChild(kw::kRDDList));
           // Leaves only the script, not the test.
           ASSERT_NE(list, nullptr);
           EXPECT_EQ(list->ItemCount(), 3);
           EXPECT_EQ(list->ItemText(1), "Clipper\t(NTX)");
           d.Click(kw::kRDDCancel);
         }});
  kw::kwRDDDlg cancelled(nullptr, "DBFNTX", kw::DbfDriverRows());
  EXPECT_EQ(cancelled.GetResult(), 0);
}

}  // namespace
}  // namespace kwtest
