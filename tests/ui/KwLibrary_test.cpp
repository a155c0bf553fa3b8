/*
 * Starts the library and checks that its parts work together: the logged start-up steps, functions
 * and classes found by name, and a macro expression that reads an open table. The fixture shuts
 * the library down first and then lets the base class close the work areas and delete the folder
 * that holds the table.
 */
#include "ui/KwLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "UiTestEnv.h"
#include "core/Library.h"
#include "platform/rdd/Db.h"
#include "platform/runtime/FunctionRegistry.h"
#include "platform/runtime/MacroCompiler.h"
#include "platform/runtime/Object.h"

namespace kw {
namespace {

class KwLibraryTest : public kwtest::UiTest {
 protected:
  void TearDown() override {
    Library::Shutdown();
    kwtest::UiTest::TearDown();
  }
};

// After start-up every subsystem is reachable the way report expressions and the reader reach it:
// fields of an open table by name, the engine's expression functions, classes by name.
TEST_F(KwLibraryTest, StartupJoinsEverySubsystem) {
  ASSERT_TRUE(StartKwLibrary());
  EXPECT_TRUE(StartKwLibrary()) << "a second start-up does nothing";
  const auto& log = Library::StartupLog();
  // Only the presence of each step in the log is checked, not the order of the steps.
  for (const char* step :
       {"RegisterDrawObjectClasses", "InstallWorkAreaLayer", "TempInit", "InitRTFTables"})
    EXPECT_NE(std::find(log.begin(), log.end(), step), log.end()) << step;

  for (const char* fn : {"kwFieldGet", "kwVarValue", "PgNo", "Upper", "RecNo", "MinutesBetween"})
    EXPECT_TRUE(rt::FunctionRegistry::Global().Contains(fn)) << fn;
  for (const char* cls :
       {"PtrDevice", "KwReport", "KwEval", "FileSpec", "kwSection", "kwTitleSection",
        "kwDataSource", "kwRDDTable", "RTF", "kwExpBuilderDlg", "kwField", "kwGraph"})
    EXPECT_NE(rt::ClassRegistry::Global().Find(cls), nullptr) << cls;

  std::string table = (dir_ / "cust.dbf").string();
  ASSERT_TRUE(rdd::DbCreate(table, {{"NAME", 'C', 10, 0}, {"QTY", 'N', 5, 0}}));
  ASSERT_TRUE(rdd::DbUseArea(true, "DBFNTX", table, "CUST", false, false));
  ASSERT_TRUE(rdd::DbAppend());
  ASSERT_TRUE(rdd::FieldPut(1, rt::Value("Smith")));
  ASSERT_TRUE(rdd::FieldPut(2, rt::Value(int32_t{7})));
  // NAME is stored padded to 10 characters, so Trim leaves "Smith". Str(14, 3) gives " 14", and
  // its leading blank is the one seen in "Smith 14". QTY carries no alias and is found in the
  // current work area.
  rt::BlockRef block = rt::MacroCompile("{|| Trim(CUST->NAME) + Str(QTY * 2, 3) }");
  EXPECT_EQ(block->Eval().AsString(), "Smith 14");
}

}  // namespace
}  // namespace kw
