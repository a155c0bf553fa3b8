// A field whose value block only reads one field of a table has the field read straight from its
// work area; the text it prints must be the one the block's own evaluation gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ObjectsTestSupport.h"
#include "data/AccessFunctions.h"
#include "objects/kwField.h"
#include "platform/rdd/Db.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/MacroCompiler.h"
#include "platform/runtime/RuntimeFunctions.h"

namespace {

using objtest::LogDC;

class PlainReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::RegisterRuntimeFunctions();
    rdd::InstallWorkAreaLayer();
    kw::RegisterAccessFunctions(rt::FunctionRegistry::Global());
    dir_ = std::filesystem::temp_directory_path() / ("kwplain_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    const std::string table = (dir_ / "items.dbf").string();
    ASSERT_TRUE(rdd::DbCreate(table,
                              std::vector<rdd::FieldDef>{{"NAME", 'C', 10, 0},
                                                         {"QTY", 'N', 5, 0},
                                                         {"PRICE", 'N', 9, 2},
                                                         {"DAY", 'D', 8, 0},
                                                         {"PAID", 'L', 1, 0}},
                              "DBFCDX"));
    rdd::DbSelectArea(3);
    ASSERT_TRUE(rdd::DbUseArea(false, "DBFCDX", table, "ITEMS", false, false));
    ASSERT_TRUE(rdd::DbAppend());
    rdd::FieldPut(1, rt::Value("bolt (m6)"));
    rdd::FieldPut(2, rt::Value(int32_t{-42}));
    rdd::FieldPut(3, rt::Value(1234.5));
    rdd::FieldPut(4, rt::Value(rt::Date::FromYmd(2026, 12, 27)));
    rdd::FieldPut(5, rt::Value(true));
    rdd::DbSelectArea(1);
  }
  void TearDown() override {
    rdd::DbCloseAll();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
};

TEST_F(PlainReadTest, AFieldReadStraightFromItsTablePrintsWhatTheBlockGives) {
  struct Case {
    const char* block;
    const char* picture;
    bool plain;  // the block only reads one field
  };
  const Case kCases[] = {
      {"{ || kwFieldGet(3,1) }", "", true},
      {"{ || kwFieldGet(3,1) }", "@!", true},
      {"{ || kwFieldGet(3,2) }", "", true},
      {"{ || kwFieldGet(3,2) }", "9999", true},
      {"{ || kwFieldGet(3,3) }", "999,999.99", true},
      {"{ || kwFieldGet(3,3) }", "@E 999,999.99", true},
      {"{ || kwFieldGet(3,3) }", "99", true},
      {"{ || kwFieldGet(3,4) }", "", true},
      {"{ || kwFieldGet(3,4) }", "@D", true},
      {"{ || kwFieldGet(3,5) }", "", true},
      {"{ || kwFieldGet(3,5) }", "Y", true},
      {"kwFieldGet(3,2)", "", true},
      {"{ || kwFieldGet(3,9) }", "", true},  // no such field: NIL
      {"{ || kwFieldGet(3,9) }", "9999", true},
      {"{ || kwFieldGet(7,1) }", "", true},  // an area without a table
      {"{ || kwFieldGet(0,1) }", "", true},
      {"{ || kwFieldGet(3,2) + 1 }", "9999", false},
      {"{ || kwFieldGet(3) }", "", false},
      {"{ || kwFieldGet('3',2) }", "", false},
      {"{ || Str(kwFieldGet(3,2)) }", "", false},
      {"{ || PgNo() }", "", false},
  };
  LogDC dc;
  kw::FixedDrawDevice device(&dc, &dc, nullptr);
  for (const Case& c : kCases) {
    const std::string name = std::string(c.block) + " @ " + c.picture;
    kw::kwField field(gui::Point{10, 20}, gui::Dimension{200, 60});
    field.FONTNAME = "Arial";
    field.FONTHEIGHT = 14;
    field.PICTURE = c.picture;
    field.EXPBLK = rt::Value(rt::MacroCompile(c.block));
    field.PrintInit();
    EXPECT_EQ(kw::PlainFieldReadOf(field.EXPBLK).has_value(), c.plain) << name;
    // The block's own guarded evaluation through the picture.
    const std::string expected =
        kw::ExecuteTransformCodeBlock(field.EXPBLK, field.PICTURE).value_or("?");
    field.Print(device, 0, 0, true, 1000, false, nullptr, {});
    EXPECT_EQ(field.LastText(), expected) << name;
    EXPECT_EQ(rdd::Select(), 1) << name;
    // The duplicate test reads the same way: the same record prints nothing new.
    field.PRINTDUPS = false;
    EXPECT_FALSE(field.Ok2Print()) << name;
  }
}

TEST_F(PlainReadTest, OnlyTheRegisteredReadOfACompiledBlockIsTakenAsPlain) {
  // A block made in C++ is evaluated whatever its text says.
  int evaluations = 0;
  const rt::Value made(rt::MakeBlock(
      [&](rt::Args) {
        ++evaluations;
        return rt::Value("made");
      },
      "{ || kwFieldGet(3,1) }"));
  EXPECT_FALSE(kw::PlainFieldReadOf(made).has_value());
  LogDC dc;
  kw::FixedDrawDevice device(&dc, &dc, nullptr);
  kw::kwField field(gui::Point{10, 20}, gui::Dimension{200, 60});
  field.FONTNAME = "Arial";
  field.FONTHEIGHT = 14;
  field.EXPBLK = made;
  field.PrintInit();
  field.Print(device, 0, 0, true, 1000, false, nullptr, {});
  EXPECT_EQ(field.LastText(), "made");
  EXPECT_EQ(evaluations, 1);
  // The block replaced by a plain read: the new block is the one read.
  field.EXPBLK = rt::Value(rt::MacroCompile("{ || kwFieldGet(3,2) }"));
  field.PrintInit();
  field.Print(device, 0, 0, true, 1000, false, nullptr, {});
  EXPECT_EQ(field.LastText(), "-42");
  // A function registered under the name later is another function: blocks compiled after it
  // call that one, and are not taken for a read.
  rt::FunctionRegistry::Global().Register("kwFieldGet",
                                          [](rt::Args) { return rt::Value("other"); });
  const rt::Value other(rt::MacroCompile("{ || kwFieldGet(3,2) }"));
  EXPECT_FALSE(kw::PlainFieldReadOf(other).has_value());
  kw::RegisterAccessFunctions(rt::FunctionRegistry::Global());
  EXPECT_FALSE(kw::PlainFieldReadOf(rt::Value()).has_value());
  EXPECT_FALSE(kw::PlainFieldReadOf(rt::Value("kwFieldGet(3,2)")).has_value());
}

}  // namespace
