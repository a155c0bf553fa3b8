/*
 * Drives the open and save dialogs without a user, against real files in a temporary folder. Each
 * test registers responders by dialog name on a ScopedDesktop, then calls Show, which runs the
 * responder while the dialog is up and returns whether a file was accepted. A refused file leaves
 * the dialog open and the responder is called again, so several responders count rounds and cancel
 * on the second one to let Show end. FileName then gives the chosen path, or an empty string after
 * a cancel.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/gui/Desktop.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/TextBox.h"

namespace fs = std::filesystem;

namespace gui {
namespace {

// Gives each test its own folder with two tables, a text file and an empty subfolder.
class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder name, so tests of this fixture do not share files;
    // removing the folder first clears what an aborted run left behind.
    dir_ = fs::path(::testing::TempDir()) /
           ("gui_files_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub");
    for (const char* f : {"orders.dbf", "CUSTOMER.DBF", "notes.txt"})
      std::ofstream(dir_ / f) << "x";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* f) const { return (dir_ / f).string(); }
  fs::path dir_;
};

TEST(MatchesFilterTest, WildcardsAreCaseBlindAndListsSplitOnSemicolons) {
  struct Case {
    const char* name;
    const char* patterns;
    bool match;
  };
  // The less obvious rows: "*.*" matches a name without a dot, "?" stands for exactly one
  // character, so report12 fails, and an empty pattern list matches nothing. The last row has many
  // stars and no final "c" to find, an input on which a naive backtracking matcher takes very
  // long.
  const Case kCases[] = {
      {"orders.dbf", "*.dbf", true},
      {"CUSTOMER.DBF", "*.dbf", true},
      {"notes.txt", "*.dbf", false},
      {"notes.txt", "*.dbf;*.txt", true},
      {"a", "*.*", true},
      {"report1.kwr", "report?.kwr", true},
      {"report12.kwr", "report?.kwr", false},
      {"x", "", false},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*c", false},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(MatchesFilter(c.name, c.patterns), c.match) << c.name << " " << c.patterns;
}

TEST_F(FileDialogTest, OpenListsFilteredFilesAndAnswersTheChosenPath) {
  ScopedDesktop d;
  OpenDialog dlg(nullptr, Path("start.dbf"));
  dlg.SetFilter({"*.dbf", "*.*"}, {"Tables", "All files"});
  dlg.SetStyle(OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
  std::vector<std::string> listed;
  d->AddResponder("OpenDialog", [&](ModalDriver& drv) {
    auto* files = dynamic_cast<ListBox*>(drv.Modal().FindChild(kFileList));
    // The null check keeps a missing list from crashing the responder; listed then stays empty and
    // the comparison after Show fails instead.
    for (int i = 0; files && i < files->ItemCount(); ++i) listed.push_back(files->ItemText(i));
    drv.SetText(kFileNameEdit, "orders.dbf");
    return drv.Click(IDOK);
  });
  ASSERT_TRUE(dlg.Show());
  // The first filter, "*.dbf", is in force, so notes.txt is absent, and the upper-case name is
  // matched and listed first.
  EXPECT_EQ(listed, (std::vector<std::string>{"CUSTOMER.DBF", "orders.dbf"}));
  EXPECT_EQ(dlg.FileName(), Path("orders.dbf"));
  ASSERT_EQ(d->Records().size(), 1u);
  EXPECT_EQ(d->Records()[0].kind, "open");
  EXPECT_EQ(d->Records()[0].text, Path("orders.dbf"));
}

TEST_F(FileDialogTest, MissingFileIsRefusedWithAMessageThenCancelAnswersEmpty) {
  ScopedDesktop d;
  OpenDialog dlg(nullptr, Path("x"));
  dlg.SetStyle(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
  int rounds = 0;
  d->AddResponder("OpenDialog", [&](ModalDriver& drv) {
    // The first round names a file that does not exist. The dialog reports it in a message box,
    // which the TextBox responder closes, and stays up for the second round to cancel.
    if (rounds++ == 0) {
      drv.SetText(kFileNameEdit, "missing.dbf");
      return drv.Click(IDOK);
    }
    return drv.Click(IDCANCEL);
  });
  d->AddResponder("TextBox", [](ModalDriver& drv) { return drv.Click(IDOK); });
  EXPECT_FALSE(dlg.Show());
  EXPECT_EQ(dlg.FileName(), "");
  // Record 0 belongs to the file dialog and record 1 to the message box raised while it was open.
  ASSERT_EQ(d->Records().size(), 2u);
  EXPECT_EQ(d->Records()[1].kind, "messagebox");
}

// Refuses every file until told otherwise, counting what it saw, as a table locator does.
class ValidatingOpen : public OpenDialog {
 public:
  using OpenDialog::OpenDialog;
  std::vector<std::string> seen;
  bool accept = false;
  bool initDone = false;
  // For the file-name message, 0 accepts the file and 1 refuses it, which keeps the dialog open.
  std::intptr_t HookDispatch(Message& m) override {
    if (m.msg == WM_NOTIFY && reinterpret_cast<NotifyHeader*>(m.lParam)->code == CDN_INITDONE) {
      initDone = true;
      return 0;
    }
    // The number is assigned by the current desktop at run time, so it is looked up here and
    // cannot be a case label.
    if (m.msg == Desktop::Current().RegisterWindowMessage("commdlg_FileNameOK")) {
      // The path is recorded before the question is asked, so refused files are counted too.
      seen.push_back(reinterpret_cast<FileNameOkInfo*>(m.lParam)->path);
      // Validation may ask questions of its own while the file dialog is up.
      const bool yes = TextBox(nullptr, "Locate", "Try another driver?", MB_YESNO).Show() == IDYES;
      return accept && yes ? 0 : 1;
    }
    return 0;
  }
};

TEST_F(FileDialogTest, HookSeesTheStartAndCanRefuseAFile) {
  struct Case {
    const char* name;
    bool accept;
    bool expectShown;
  };
  // IDYES is answered in both cases, so accept alone decides. When it is false, the hook returns 1
  // and the second round cancels; when true, Show ends after the first round.
  const Case kCases[] = {{"refused then cancelled", false, false}, {"accepted", true, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedDesktop d;
    ValidatingOpen dlg(nullptr, Path("orders.dbf"));
    dlg.accept = c.accept;
    dlg.SetStyle(OFN_ENABLEHOOK | OFN_FILEMUSTEXIST);
    int rounds = 0;
    d->AddResponder("OpenDialog", [&](ModalDriver& drv) {
      return rounds++ == 0 ? drv.Click(IDOK) : drv.Click(IDCANCEL);
    });
    d->AddResponder("TextBox", [](ModalDriver& drv) { return drv.Click(IDYES); });
    EXPECT_EQ(dlg.Show(), c.expectShown);
    EXPECT_TRUE(dlg.initDone);
    // One entry in both cases: cancelling does not ask the hook about the file again.
    EXPECT_EQ(dlg.seen, (std::vector<std::string>{Path("orders.dbf")}));
    EXPECT_EQ(dlg.FileName(), c.accept ? Path("orders.dbf") : "");
  }
}

TEST_F(FileDialogTest, SaveAsAsksBeforeReplacing) {
  struct Case {
    int answer;
    bool accepted;
  };
  // IDYES accepts the existing notes.txt at once. IDNO returns to the save dialog, where the
  // second round cancels, so Show is false and the name is empty.
  for (const Case& c : {Case{IDYES, true}, Case{IDNO, false}}) {
    ScopedDesktop d;
    SaveAsDialog dlg(nullptr, Path("notes.txt"));
    dlg.SetStyle(OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN);
    int rounds = 0;
    d->AddResponder("SaveAsDialog", [&](ModalDriver& drv) {
      return rounds++ == 0 ? drv.Click(IDOK) : drv.Click(IDCANCEL);
    });
    d->AddResponder("TextBox", [&](ModalDriver& drv) { return drv.Click(c.answer); });
    EXPECT_EQ(dlg.Show(), c.accepted);
    EXPECT_EQ(dlg.FileName(), c.accepted ? Path("notes.txt") : "");
  }
}

TEST_F(FileDialogTest, FolderDoubleClickNavigates) {
  ScopedDesktop d;
  // The subfolder's single table differs from the two in the parent, so a file count of 1 in the
  // second round shows that the list was refilled after the double click.
  std::ofstream(dir_ / "sub" / "inner.dbf") << "x";
  OpenDialog dlg(nullptr, Path("orders.dbf"));
  dlg.SetFilter({"*.dbf"}, {"Tables"});
  int rounds = 0;
  d->AddResponder("OpenDialog", [&](ModalDriver& drv) {
    auto* folders = dynamic_cast<ListBox*>(drv.Modal().FindChild(kFolderList));
    if (rounds++ == 0) {
      for (int i = 0; i < folders->ItemCount(); ++i)
        if (folders->ItemText(i) == "[sub]") return drv.DoubleClickRow(kFolderList, i);
      return drv.Click(IDCANCEL);
    }
    auto* files = dynamic_cast<ListBox*>(drv.Modal().FindChild(kFileList));
    // Cancelling on an unexpected count makes Show return false, so the test fails at the
    // assertion and does not select a wrong row.
    if (files->ItemCount() != 1) return drv.Click(IDCANCEL);
    drv.Select(kFileList, 0);
    return drv.Click(IDOK);
  });
  ASSERT_TRUE(dlg.Show());
  EXPECT_EQ(fs::path(dlg.FileName()).filename(), "inner.dbf");
  EXPECT_EQ(fs::path(dlg.FileName()).parent_path().filename(), "sub");
}

TEST_F(FileDialogTest, UnansweredFileDialogFollowsThePolicy) {
  {
    // FailFast turns a dialog without a responder into a ModalError. The inner scope ends this
    // desktop before the next one, which answers such dialogs with Cancel, is created.
    ScopedDesktop d(ModalPolicy::FailFast);
    OpenDialog dlg(nullptr, Path("orders.dbf"));
    EXPECT_THROW(dlg.Show(), ModalError);
  }
  ScopedDesktop d(ModalPolicy::AnswerCancel);
  OpenDialog dlg(nullptr, Path("orders.dbf"));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(dlg.Show());
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(dlg.FileName(), "");
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST_F(FileDialogTest, NamesAreCp1252InsideAndUtf8OnDisk) {
  ScopedDesktop d;
  // The same letter is two bytes, C3 A9, in UTF-8 and one byte, E9, in cp1252. The listing must
  // convert one way, and the existence check required by OFN_FILEMUSTEXIST the other way.
  std::ofstream(dir_ / "caf\xC3\xA9.dbf") << "x";  // "café.dbf" as the file system spells it
  OpenDialog dlg(nullptr, Path("orders.dbf"));
  dlg.SetFilter({"*.dbf"}, {"Tables"});
  dlg.SetStyle(OFN_FILEMUSTEXIST);
  bool listed = false;
  d->AddResponder("OpenDialog", [&](ModalDriver& drv) {
    auto* files = dynamic_cast<ListBox*>(drv.Modal().FindChild(kFileList));
    for (int i = 0; i < files->ItemCount(); ++i)
      listed = listed || files->ItemText(i) == "caf\xE9.dbf";
    drv.SetText(kFileNameEdit, "caf\xE9.dbf");  // typed in cp1252
    return drv.Click(IDOK);
  });
  ASSERT_TRUE(dlg.Show());
  EXPECT_TRUE(listed);
  // FileName keeps the cp1252 byte, so its result is not the spelling stored on disk.
  EXPECT_EQ(fs::path(dlg.FileName()).filename().string(), "caf\xE9.dbf");
}

}  // namespace
}  // namespace gui
