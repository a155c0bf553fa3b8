// Opening tables outside the table class: the guarded open, the open into a given area, the
// engine's aliases and the test open of the table-locating prompt.
#include "data/TableOpen.h"
#include "DataTestEnv.h"
#include "core/LanguageLibrary.h"

namespace kwtest {
namespace {

// Exercises the ways of opening a table without a table object, from the guarded open to the test
// open behind the prompt. MakeTable puts a real file into the test folder, and the tests then
// compare the result, the work area left selected and whether the user saw a message box, an error
// dialog or nothing. DriverChooser takes the place of the user's choice of driver and counts how
// often it is asked.
class TableOpen : public DataEnv {
 protected:
  std::string MakeTable(const std::string& name, const std::string& driver = "DBFNTX") {
    const std::string path = (dir_ / name).string();
    // EXPECT_TRUE is used because the bare return inside ASSERT_TRUE does not compile in a method
    // that returns a value.
    EXPECT_TRUE(rdd::DbCreate(path, std::vector<rdd::FieldDef>{{"ID", 'C', 3, 0}}, driver));
    return path;
  }
};

class DriverChooser : public kw::TableLocator {
 public:
  std::string OpenFileName(gui::Window*, const std::string&, const std::string&, const std::string&,
                           const std::string&,
                           const std::function<bool(const std::string&)>&) override {
    return {};
  }
  // The request is counted before the answer is looked at, so a cancelled choice counts too. An
  // empty answer acts as the cancel: the result is false and the driver name stays as it was.
  bool ChooseDriver(gui::Window*, std::string& driver) override {
    ++asked;
    if (answer.empty()) return false;
    driver = answer;
    return true;
  }
  std::string answer;
  int asked = 0;
};

TEST_F(TableOpen, GuardedOpenAnswersFalseWithoutAMessage) {
  const std::string path = MakeTable("cust.dbf");
  struct Case {
    const char* what;
    std::string file;
    const char* driver;
    bool opened;
  };
  // The last case names a table that exists, so only the driver can make it fail.
  const Case cases[] = {
      {"opens", path, "DBFNTX", true},
      {"missing file", (dir_ / "none.dbf").string(), "DBFNTX", false},
      {"unknown driver", path, "NOSUCHDRV", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kw::KwVODbUseArea(true, c.driver, c.file, "T1", true, true), c.opened) << c.what;
    if (c.opened) {
      EXPECT_EQ(rdd::Alias(), "T1");
      rdd::DbCloseArea();
    }
  }
  EXPECT_TRUE(MessageBoxTexts().empty());
  EXPECT_TRUE(errorDialogs_.empty());
}

// A table whose last record was cut off (a program stopped during an append) opens read-only
// with the records it holds and a warning naming the file; a writable open fails quietly.
TEST_F(TableOpen, TableCutShortOpensReadOnlyWithAWarning) {
  const std::string path = MakeTable("cut.dbf");
  rdd::DbUseArea(true, "DBFNTX", path, "W", false, false);
  for (const char* id : {"A", "B", "C"}) {
    rdd::DbAppend();
    rdd::FieldPut(1, rt::Value(id));
  }
  rdd::DbCloseArea();
  // A record takes 4 bytes, the deletion flag and the 3 characters of ID. Cutting 3 bytes reaches
  // into the third record whether or not an end-of-file byte follows it, and leaves the first two
  // whole.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 3);
  struct Case {
    const char* what;
    bool readOnly;
    bool opened;
    size_t dialogs;
  };
  const Case cases[] = {
      {"read-only", true, true, 1},
      {"writable", false, false, 0},
  };
  for (const Case& c : cases) {
    errorDialogs_.clear();
    EXPECT_EQ(kw::KwVODbUseArea(true, "DBFNTX", path, "T1", true, c.readOnly), c.opened) << c.what;
    ASSERT_EQ(errorDialogs_.size(), c.dialogs) << c.what;
    if (c.dialogs) {
      EXPECT_NE(errorDialogs_[0].find("cut.dbf"), std::string::npos) << c.what;
    }
    if (!c.opened) continue;
    EXPECT_EQ(rdd::LastRec(), 2u);
    rdd::DbGoBottom();
    // The text comes back padded to the field width of 3.
    EXPECT_EQ(rdd::FieldGet(1).AsString(), "B  ");
    rdd::DbCloseArea();
  }
}

TEST_F(TableOpen, OpenDatabaseSelectsTheAreaOrPutsTheOldOneBack) {
  const std::string path = MakeTable("cust.dbf", "DBFCDX");
  rdd::DbSelectArea(3);
  EXPECT_TRUE(kw::OpenDatabase("", path, "CU", 7, true, true, false));
  EXPECT_EQ(rdd::Select(), 7);
  EXPECT_EQ(rdd::Alias(7), "CU");
  rdd::DbCloseArea();

  struct Case {
    bool quiet;
    size_t boxes;
  };
  // The last argument silences the message box only; the false result and the return to area 3 are
  // the same in both passes.
  for (const Case c : {Case{false, 1}, Case{true, 0}}) {
    desktop_->ClearRecords();
    rdd::DbSelectArea(3);
    const std::string missing = (dir_ / "none.dbf").string();
    EXPECT_FALSE(kw::OpenDatabase("DBFNTX", missing, "NO", 8, true, true, c.quiet));
    EXPECT_EQ(rdd::Select(), 3);
    const auto texts = MessageBoxTexts();
    ASSERT_EQ(texts.size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(texts[0], kw::kwLangString(kw::kOpenTableText) + missing);
    }
  }
}

TEST_F(TableOpen, UniqueAliasSkipsOpenOnes) {
  const std::string path = MakeTable("cust.dbf");
  EXPECT_EQ(kw::GetUniqueAlias(), "_XY1");
  ASSERT_TRUE(rdd::DbUseArea(true, "DBFNTX", path, "_XY1", true, true));
  // Both opens are shared and read-only, so one file can stand in two areas under two aliases.
  ASSERT_TRUE(rdd::DbUseArea(true, "DBFNTX", path, "_XY2", true, true));
  EXPECT_EQ(kw::GetUniqueAlias(), "_XY3");
}

TEST_F(TableOpen, TestOpenTriesAnotherDriverOnlyWhenTheUserAsks) {
  const std::string path = MakeTable("cust.dbf");
  DriverChooser chooser;
  // The chooser is a local object, so the previous locator must be back before the test returns.
  // The checks in between are all EXPECTs, which do not leave the test early.
  kw::TableLocator* previous = kw::SetTableLocator(&chooser);
  rdd::DbSelectArea(2);
  std::string driver = "DBFNTX";
  EXPECT_TRUE(kw::OpenDbfValid(nullptr, path, driver));
  EXPECT_EQ(rdd::Select(), 2);
  EXPECT_EQ(rdd::Alias(1), "");  // the test area is closed again

  // The headless desktop answers the question with No: no driver dialog.
  driver = "NOSUCHDRV";
  EXPECT_FALSE(kw::OpenDbfValid(nullptr, path, driver));
  EXPECT_EQ(chooser.asked, 0);
  EXPECT_EQ(driver, "NOSUCHDRV");
  EXPECT_EQ(rdd::Select(), 2);
  kw::SetTableLocator(previous);
  EXPECT_EQ(kw::CurrentTableLocator().OpenFileName(nullptr, "", "", "", "", nullptr), "");
}

}  // namespace
}  // namespace kwtest
