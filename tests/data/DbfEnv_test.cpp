// Saving and restoring a work area's record, order and relations for the host.
#include "data/DbfEnv.h"
#include "DataTestEnv.h"

namespace kwtest {
namespace {

// Opens small tables that all have the same three records and an order on ID. The different
// aliases let a state saved from one area be restored on another.
class DbfEnv : public DataEnv {
 protected:
  int Open(const std::string& name, const std::string& alias) {
    const std::string path = (dir_ / name).string();
    if (!fs::exists(path)) {
      EXPECT_TRUE(rdd::DbCreate(path, std::vector<rdd::FieldDef>{{"ID", 'C', 3, 0}}, "DBFNTX"));
      // Area 0 stands for the next unused area; without it the table would be opened in the
      // current area and close the one there.
      rdd::DbSelectArea(0);
      EXPECT_TRUE(rdd::DbUseArea(false, "DBFNTX", path, "MK", false, false));
      // The IDs are out of order on purpose: record 3 holds B, which is second by ID, so a record
      // number cannot be confused with a position in the order.
      for (const char* id : {"C", "A", "B"}) {
        rdd::DbAppend();
        rdd::FieldPut(1, id);
      }
      rdd::DbCloseArea();
    }
    rdd::DbSelectArea(0);
    EXPECT_TRUE(rdd::DbUseArea(false, "DBFNTX", path, alias, true, false));
    const int area = rdd::Select();
    // The new order becomes the controlling one, which is why the saved state holds order 1.
    EXPECT_TRUE(rdd::OrdCreate((dir_ / (alias + ".ntx")).string(), "", "ID"));
    return area;
  }
};

TEST_F(DbfEnv, SavedStateComesBackOnTheSameOrAnotherArea) {
  const int a = Open("a.dbf", "AA");
  const int b = Open("b.dbf", "BB");
  const int c = Open("c.dbf", "CC");
  rdd::DbSelectArea(a);
  ASSERT_TRUE(rdd::DbSetRelation("BB", rt::MacroCompile("{||ID}"), "ID"));
  rdd::DbGoto(3);
  // Another area is selected before saving, to show that SaveDbfEnv reaches AA by its alias and
  // selects CC again afterwards.
  rdd::DbSelectArea(c);
  const rt::Array env = kw::SaveDbfEnv("AA");
  EXPECT_EQ(rdd::Select(), c);
  ASSERT_EQ(env.Len(), 3u);
  // The saved array holds the record number, the order number and a list of relations, each as the
  // key expression's text and the target's alias.
  EXPECT_EQ(env.At(1).AsLong(), 3);
  EXPECT_EQ(env.At(2).AsLong(), 1);
  ASSERT_EQ(env.At(3).AsArray().Len(), 1u);
  EXPECT_EQ(env.At(3).AsArray().At(1).AsArray().At(1).AsString(), "ID");
  EXPECT_EQ(env.At(3).AsArray().At(1).AsArray().At(2).AsString(), "BB");

  struct Case {
    const char* alias;
    int area;
  };
  // The state holds nothing that ties it to AA, so it also fits CC, which has its own order 1 and
  // a record 3.
  for (const Case& k : {Case{"AA", a}, Case{"CC", c}}) {
    rdd::DbSelectArea(k.area);
    // Relation, order and record are all moved away from the saved state first, so the checks
    // below cannot pass on what was left from before.
    rdd::DbClearRelation();
    rdd::OrdSetFocus(rt::Value(int32_t{0}));
    rdd::DbGoto(1);
    rdd::DbSelectArea(b);
    kw::RestDbfEnv(k.alias, rt::Value(env));
    EXPECT_EQ(rdd::Select(), b) << k.alias;
    rdd::DbSelectArea(k.area);
    EXPECT_EQ(rdd::RecNo(), 3u) << k.alias;
    EXPECT_EQ(rdd::IndexOrd(), 1) << k.alias;
    EXPECT_EQ(rdd::DbRelation(1), "ID") << k.alias;
    EXPECT_EQ(rdd::DbRSelect(1), b) << k.alias;
  }
}

TEST_F(DbfEnv, AreaWithoutRelationsClearsLaterOnes) {
  const int a = Open("a.dbf", "AA");
  Open("b.dbf", "BB");
  rdd::DbSelectArea(a);
  // Saved while AA has no relation; the one set next must be gone after restoring.
  const rt::Array env = kw::SaveDbfEnv("AA");
  EXPECT_EQ(env.At(3).AsArray().Len(), 0u);
  ASSERT_TRUE(rdd::DbSetRelation("BB", rt::MacroCompile("{||ID}"), "ID"));
  kw::RestDbfEnv("AA", rt::Value(env));
  EXPECT_EQ(rdd::DbRelation(1), "");

  // Bad input changes nothing and raises nothing.
  kw::RestDbfEnv("NOTOPEN", rt::Value(env));
  kw::RestDbfEnv("AA", rt::Value("junk"));
  kw::RestDbfEnv("AA", rt::Value(rt::Array::Of({int32_t{1}})));
  // Even for an alias that is not open the answer has its third element, an empty list of
  // relations.
  EXPECT_EQ(kw::SaveDbfEnv("NOTOPEN").At(3).AsArray().Len(), 0u);
}

}  // namespace
}  // namespace kwtest
