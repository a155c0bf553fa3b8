// The read-only table view of the field browser: opening, stepping and display texts.
#include "data/kwDBServer.h"
#include "DataTestEnv.h"
#include "core/LanguageLibrary.h"
#include "data/TableOpen.h"
#include "platform/runtime/Error.h"

namespace kwtest {
namespace {

// Follows a kwDBServer view from the constructor that opens the table, through reads by field name
// and single steps, to Close, after which reads give empty text and steps fail. An empty cAlias
// marks a view that is not open. Both tests select area 4 first and expect it to stay selected.
class DBServer : public DataEnv {};

TEST_F(DBServer, FieldsShowAsText) {
  const std::string path = (dir_ / "view.dbf").string();
  ASSERT_TRUE(rdd::DbCreate(path,
                            std::vector<rdd::FieldDef>{{"LONGTEXT", 'C', 100, 0},
                                                       {"AMOUNT", 'N', 8, 2},
                                                       {"DAY", 'D', 8, 0},
                                                       {"FLAG", 'L', 1, 0},
                                                       {"NOTE", 'M', 10, 0}},
                            "DBFNTX"));
  rdd::DbSelectArea(0);
  ASSERT_TRUE(rdd::DbUseArea(false, "DBFNTX", path, "MK", false, false));
  rdd::DbAppend();
  // The ten b's lie beyond the 80 characters that are shown, so a cut made too late would bring
  // them into the text.
  rdd::FieldPut(1, std::string(90, 'a') + "bbbbbbbbbb");
  rdd::FieldPut(2, 12.5);
  rdd::FieldPut(3, rt::Date::FromYmd(2005, 3, 3));
  rdd::FieldPut(4, true);
  rdd::FieldPut(5, std::string(85, 'm'));
  // The writer holds the table unshared, so it has to close before the view opens the same file.
  rdd::DbCloseArea();

  rdd::DbSelectArea(4);
  kw::kwDBServer view(path, "DBFNTX");
  ASSERT_FALSE(view.cAlias.empty());
  EXPECT_EQ(rdd::Select(), 4);
  struct Case {
    const char* field;
    std::string expected;
  };
  // Field names match in any case, a number shows all its decimals, and an unknown field gives
  // empty text instead of a break.
  const Case cases[] = {
      {"LongText", std::string(80, 'a')}, {"AMOUNT", "12.50"}, {"DAY", "20050303"}, {"FLAG", "T"},
      {"NOTE", std::string(80, 'm')},     {"NOSUCH", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(view.FieldGetFormatted(c.field), c.expected) << c.field;
  EXPECT_EQ(view.FieldInfo(rdd::DBS_LEN, "AMOUNT").AsLong(), 8);
  EXPECT_FALSE(view.Eof());
  // Skip answers true even though it steps off the only record; Eof is what tells that the data
  // has ended.
  EXPECT_TRUE(view.Skip());
  EXPECT_TRUE(view.Eof());
  EXPECT_EQ(rdd::Select(), 4);
  view.Close();
  EXPECT_TRUE(view.cAlias.empty());
  EXPECT_TRUE(view.Eof());
  EXPECT_FALSE(view.Skip());
  EXPECT_EQ(view.FieldGetFormatted("AMOUNT"), "");
}

TEST_F(DBServer, FailedOpenLeavesAClosedView) {
  rdd::DbSelectArea(4);
  const std::string missing = (dir_ / "none.dbf").string();
  const bool broke = rt::Sequence(
      [&] {
        kw::kwDBServer view(missing, "DBFNTX");
        EXPECT_TRUE(view.cAlias.empty());
        EXPECT_TRUE(view.Eof());
        return false;
      },
      [](const rt::Value&) { return true; });
  // The open is guarded: no break, the failure named in the error dialog, nothing left open and
  // the caller's area selected.
  EXPECT_FALSE(broke);
  ASSERT_EQ(errorDialogs_.size(), 1u);
  EXPECT_NE(errorDialogs_[0].find(kw::kwLangString(kw::kOpenTableText) + missing),
            std::string::npos)
      << errorDialogs_[0];
  // _XY1 is the first name GetUniqueAlias gives out when none is taken, and 0 means that no open
  // area carries it.
  EXPECT_EQ(rdd::Select("_XY1"), 0);
  EXPECT_EQ(rdd::Select(), 4);
}

}  // namespace
}  // namespace kwtest
