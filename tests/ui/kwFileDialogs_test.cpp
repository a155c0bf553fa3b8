/*
 * Runs the file dialogs and the table-open retry loop against scripted answers instead of a user.
 * The answers are registered by dialog name and must be in place before the call under test,
 * because that call runs its dialog modally and returns after the dialog has ended. One fixture
 * leaves two small text files to pick from, the other a readable table and a file that is no
 * table. The tests then compare the returned path, or the driver string that is changed in place,
 * with the dialogs recorded by the desktop and the work areas still in use.
 */
#include "ui/kwFileDialogs.h"

#include <fstream>

#include "UiTestEnv.h"
#include "core/LanguageLibrary.h"
#include "data/TableOpen.h"
#include "ui/kwDialogTableLocator.h"
#include "ui/kwRDDDlg.h"

namespace kwtest {
namespace {

// Both files exist before a test body runs, so either of them can be confirmed as an existing
// file.
class FileDialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    std::ofstream(Path("first.txt")) << "a";
    std::ofstream(Path("second.txt")) << "b";
  }
  // Confirms `file` in the file dialog.
  static std::function<void(gui::ModalDriver&)> Confirm(const std::string& file) {
    // The name is captured by value because the step runs later, inside the modal dialog, when the
    // argument of Confirm may be gone.
    return [file](gui::ModalDriver& d) {
      d.SetText(gui::kFileNameEdit, file);
      d.Click(gui::IDOK);
    };
  }
};

TEST_F(FileDialogTest, ValidationDecidesWhichFileIsAnswered) {
  struct Case {
    bool cancelAfterRefusal;
    const char* expected;  // "" or the accepted file's name
  };
  // The check accepts paths containing "second", so first.txt is refused in both cases. The next
  // step then decides: confirming second.txt makes that path the answer, cancelling makes the
  // answer empty.
  const Case kCases[] = {{false, "second.txt"}, {true, ""}};
  for (const Case& c : kCases) {
    // The responder of the previous pass is registered under the same dialog name and has to go
    // before the new script is added.
    desktop_->ClearResponders();
    std::vector<std::string> validated;
    std::vector<std::function<void(gui::ModalDriver&)>> steps = {Confirm(Path("first.txt"))};
    if (c.cancelAfterRefusal)
      steps.push_back([](gui::ModalDriver& d) { d.Click(gui::IDCANCEL); });
    else
      steps.push_back(Confirm(Path("second.txt")));
    Script("OpenDialog", steps);
    std::vector<std::string> names{"Text files"};
    std::vector<std::string> filters{"*.txt"};
    const std::string answer = kw::OpenFileName32(nullptr, "Locate", Path("first.txt"), names,
                                                  filters, [&](const std::string& f) {
                                                    validated.push_back(f);
                                                    return f.find("second") != std::string::npos;
                                                  });
    // An empty expected name starts with the terminating zero, so it selects the empty string and
    // not Path(""), which would add the test folder.
    EXPECT_EQ(answer, *c.expected ? Path(c.expected) : std::string()) << c.cancelAfterRefusal;
    // Stops here if the check was not called, since validated[0] would then read outside the
    // vector.
    ASSERT_FALSE(validated.empty());
    EXPECT_EQ(validated[0], Path("first.txt"));
    // Both lists were extended in place by the filter for all files.
    // "All files" is added for the dialog, not to the caller's arrays.
    EXPECT_EQ(filters, (std::vector<std::string>{"*.txt"}));
    EXPECT_EQ(names, (std::vector<std::string>{"Text files"}));
  }
}

TEST_F(FileDialogTest, FileDialogsAreCentredAtOneThirdOfTheFreeHeight) {
  // The two rectangles differ in height, so the expected top shows which one counts. A dialog 400
  // high belongs at (700 - 400) / 3 = 100, while 660 would give 86.
  desktop_->SetScreen(gui::Rect::FromXYWH(0, 0, 1000, 700), gui::Rect::FromXYWH(0, 0, 1000, 660));
  for (bool save : {false, true}) {
    desktop_->ClearResponders();
    gui::Rect placed;
    // The rectangle is read while the dialog is open, because the window no longer exists once the
    // call has returned.
    Script(save ? "SaveAsDialog" : "OpenDialog", {[&](gui::ModalDriver& d) {
             placed = d.Modal().WindowRect();
             d.Click(gui::IDCANCEL);
           }});
    std::vector<std::string> names, filters;
    const std::string answer =
        save ? kw::SaveFileName32(nullptr, "Save", Path("out.pdf"), names, filters)
             : kw::OpenFileName32(nullptr, "Open", Path("first.txt"), names, filters);
    EXPECT_EQ(answer, "");
    // The dialog starts on the name part of the file given.
    ASSERT_FALSE(desktop_->Records().empty());
    EXPECT_EQ(desktop_->Records().back().text, save ? "out.pdf" : "first.txt");
    EXPECT_EQ(placed.left, (1000 - placed.Width()) / 2) << save;
    EXPECT_EQ(placed.top, (700 - placed.Height()) / 3) << save;
  }
}

TEST_F(FileDialogTest, SaveAsAnswersTheNameWhateverTheValidationSays) {
  Script("SaveAsDialog",
         {Confirm(Path("new.pdf")), [](gui::ModalDriver& d) { d.Click(gui::IDCANCEL); }});
  // The refused name keeps the dialog open for the second step. Cancel ends it without asking the
  // check again, which leaves one call and an empty answer.
  std::vector<std::string> names, filters;
  int calls = 0;
  const std::string refusedThenCancelled =
      kw::SaveFileName32(nullptr, "Save", Path("x.pdf"), names, filters, [&](const std::string&) {
        ++calls;
        return false;
      });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(refusedThenCancelled, "");

  // Removes the first script so that the next dialog begins with the new confirm step.
  desktop_->ClearResponders();
  Script("SaveAsDialog", {Confirm(Path("new.pdf"))});
  const std::string accepted = kw::SaveFileName32(nullptr, "Save", Path("x.pdf"), names, filters,
                                                  [](const std::string&) { return true; });
  EXPECT_EQ(accepted, Path("new.pdf"));
}

// The table locator is shared by the whole process, so the one found at set-up is kept and put
// back at tear-down. Otherwise later tests would run with the dialog version.
class TableLocateTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    previous_ = kw::InstallDialogTableLocator();
    WriteTable(Path("cust.dbf"), {{"NAME", 'C', 10, 0}}, {{rt::Value("Ann")}});
    std::ofstream(Path("broken.dbf")) << "not a table at all";
  }
  void TearDown() override {
    kw::SetTableLocator(previous_);
    UiTest::TearDown();
  }
  kw::TableLocator* previous_ = nullptr;
};

TEST_F(TableLocateTest, TableThatOpensAsksNothing) {
  // No responder is registered in this test: the table opens at the first attempt, and the empty
  // record list proves that no dialog came up.
  std::string driver = "DBFCDX";
  const int selected = rdd::Select();
  EXPECT_TRUE(kw::OpenDbfValid(nullptr, Path("cust.dbf"), driver));
  EXPECT_EQ(driver, "DBFCDX");
  EXPECT_TRUE(desktop_->Records().empty());
  EXPECT_EQ(rdd::Select(), selected);
  EXPECT_EQ(rdd::WorkAreas::Global().LowestFree(), 1);  // the test area was closed
}

TEST_F(TableLocateTest, ChosenDriverIsTriedAgainAndHandedBack) {
  // The unknown driver makes the first attempt fail. Yes in the message box leads to the driver
  // list, whose row 1 is DBFNTX, and the second attempt opens the table with it.
  Script("TextBox", {[](gui::ModalDriver& d) { d.Click(gui::IDYES); }});
  Script("KWRDDDIALOG", {[](gui::ModalDriver& d) {
           d.Select(kw::kRDDList, 1);
           d.Click(kw::kRDDOk);
         }});
  std::string driver = "NOSUCHDRIVER";
  EXPECT_TRUE(kw::OpenDbfValid(nullptr, Path("cust.dbf"), driver));
  EXPECT_EQ(driver, "DBFNTX");
  // The records hold the message box first and the driver list second; the size is asserted before
  // they are indexed.
  ASSERT_EQ(desktop_->Records().size(), 2u);
  EXPECT_EQ(desktop_->Records()[0].kind, "messagebox");
  EXPECT_EQ(desktop_->Records()[0].caption, kw::kwLangString(4058));
  EXPECT_EQ(desktop_->Records()[0].text, kw::kwLangString(4014) + "\r" + kw::kwLangString(4105));
  EXPECT_EQ(rdd::WorkAreas::Global().LowestFree(), 1);
}

TEST_F(TableLocateTest, DamagedFileEndsWhenTheUserGivesUp) {
  // Yes, a driver, and then No: the file opens with none of them.
  auto answers = std::make_shared<int>(0);
  desktop_->AddResponder("TextBox", [answers](gui::ModalDriver& d) {
    return d.Click((*answers)++ == 0 ? gui::IDYES : gui::IDNO);
  });
  Script("KWRDDDIALOG", {[](gui::ModalDriver& d) { d.DoubleClickRow(kw::kRDDList, 2); }});
  std::string driver = "DBFCDX";
  EXPECT_FALSE(kw::OpenDbfValid(nullptr, Path("broken.dbf"), driver));
  // The driver tried last is handed back even though the open failed.
  EXPECT_EQ(driver, "DBFMDX");
  EXPECT_EQ(*answers, 2);

  desktop_->ClearResponders();
  Script("TextBox", {[](gui::ModalDriver& d) { d.Click(gui::IDYES); }});
  Script("KWRDDDIALOG", {[](gui::ModalDriver& d) { d.Click(kw::kRDDCancel); }});
  std::string kept = "DBFCDX";
  EXPECT_FALSE(kw::OpenDbfValid(nullptr, Path("broken.dbf"), kept));
  // Cancel in the driver list ends the loop before another driver is taken, so the string keeps
  // its old value.
  EXPECT_EQ(kept, "DBFCDX");
}

}  // namespace
}  // namespace kwtest
