// kwFieldGet reads a column that cannot fail straight from its table, without the guarded region
// and the change of selection that every other read takes. Both ways must answer the same value,
// keep the selection and the evaluation depth, and leave the error block alone.
#include "DataTestEnv.h"
#include "data/AccessFunctions.h"
#include "platform/rdd/WorkAreas.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/WorkAreaAccess.h"

namespace kwtest {
namespace {

// The work areas as an access that offers no read without failure: every read takes the general
// way (select, guarded read, select back).
class GeneralOnly final : public rt::WorkAreaAccess {
 public:
  explicit GeneralOnly(rt::WorkAreaAccess& inner) : inner_(inner) {}
  int Selected() const override { return inner_.Selected(); }
  int Select(int area) override { return inner_.Select(area); }
  int AreaOfAlias(std::string_view alias) const override { return inner_.AreaOfAlias(alias); }
  int FieldPos(int area, std::string_view name) const override {
    return inner_.FieldPos(area, name);
  }
  rt::Value FieldGet(int area, int pos) const override { return inner_.FieldGet(area, pos); }
  void FieldPut(int area, int pos, const rt::Value& v) override { inner_.FieldPut(area, pos, v); }

 private:
  rt::WorkAreaAccess& inner_;
};

// Both values of one kind and of the same contents (a float also by its width and decimals,
// which Str and the pictures show).
void ExpectSame(const rt::Value& fast, const rt::Value& general, const std::string& name) {
  ASSERT_EQ(fast.type(), general.type()) << name;
  EXPECT_TRUE(fast.ExactlyEquals(general) || (fast.IsNil() && general.IsNil())) << name;
  if (fast.FloatPtr()) {
    EXPECT_EQ(fast.FloatPtr()->width, general.FloatPtr()->width) << name;
    EXPECT_EQ(fast.FloatPtr()->decimals, general.FloatPtr()->decimals) << name;
  }
}

using FieldReadPaths = DataEnv;

TEST_F(FieldReadPaths, AReadWithoutFailureAnswersWhatTheGuardedReadAnswers) {
  const std::string file = (dir_ / "parts.dbf").string();
  ASSERT_TRUE(rdd::DbCreate(file,
                            std::vector<rdd::FieldDef>{{"NAME", 'C', 20, 0},
                                                       {"QTY", 'N', 5, 0},
                                                       {"PRICE", 'N', 12, 2},
                                                       {"DAY", 'D', 8, 0},
                                                       {"OK", 'L', 1, 0},
                                                       {"NOTE", 'M', 10, 0}},
                            "DBFCDX"));
  rdd::DbSelectArea(3);
  ASSERT_TRUE(rdd::DbUseArea(false, "DBFCDX", file, "PARTS"));
  struct Row {
    const char* name;
    int32_t qty;
    double price;
    rt::Date day;
    bool ok;
  };
  const Row rows[] = {
      {"washer, zinc plated", -42, 1234567.89, rt::Date::FromYmd(2026, 12, 27), true},
      {"", 0, -0.5, rt::Date{}, false},
      {"nut", 99999, 0, rt::Date::FromYmd(1900, 2, 28), true},
  };
  for (const Row& r : rows) {
    ASSERT_TRUE(rdd::DbAppend());
    rdd::FieldPut(1, rt::Value(r.name));
    rdd::FieldPut(2, rt::Value(r.qty));
    rdd::FieldPut(3, rt::Value(r.price));
    rdd::FieldPut(4, rt::Value(r.day));
    rdd::FieldPut(5, rt::Value(r.ok));
    rdd::FieldPut(6, rt::Value("a memo text"));
  }
  // The second record is deleted: it still reads as it is.
  rdd::DbGoto(2);
  ASSERT_TRUE(rdd::DbDelete());
  rdd::DbSelectArea(1);

  rt::WorkAreaAccess& areas = *rt::GetWorkAreaAccess();
  GeneralOnly general(areas);
  bool raised = false;
  rt::ErrorBlockGuard spy(rt::MakeBlock([&](rt::Args) {
    raised = true;
    return rt::Value();
  }));
  // Every record, then the ghost record after the last; every column, a bad position, an area
  // without a table, area 0 and a negative one.
  const int positions[] = {1, 2, 3, 4, 5, 6, 0, 7, -1};
  const int areaNumbers[] = {3, 4, 0, -2};
  for (int record = 1; record <= 4; ++record) {
    rdd::DbSelectArea(3);
    if (record <= 3) {
      rdd::DbGoto(record);
    } else {
      rdd::DbGoBottom();
      rdd::DbSkip(1);
    }
    rdd::DbSelectArea(1);
    for (int area : areaNumbers) {
      for (int pos : positions) {
        const std::string name = "record " + std::to_string(record) + " area " +
                                 std::to_string(area) + " pos " + std::to_string(pos);
        const int depth = rt::EvalDepth();
        const rt::Value fast = kw::kwFieldGet(area, pos);
        EXPECT_EQ(rdd::Select(), 1) << name;
        rt::SetWorkAreaAccess(&general);
        const rt::Value slow = kw::kwFieldGet(area, pos);
        rt::SetWorkAreaAccess(&areas);
        EXPECT_EQ(rdd::Select(), 1) << name;
        EXPECT_EQ(rt::EvalDepth(), depth) << name;
        ExpectSame(fast, slow, name);
      }
    }
  }
  EXPECT_FALSE(raised);
  // The direct read is offered only where it cannot fail.
  struct Offer {
    int area, pos;
    bool plain;
  };
  const Offer kOffers[] = {{3, 6, false}, {3, 7, false}, {4, 1, false},
                           {0, 1, false}, {3, 2, true},  {3, 1, true}};
  for (const Offer& o : kOffers)
    EXPECT_EQ(areas.FieldReadCannotFail(o.area, o.pos), o.plain) << o.area << "," << o.pos;
}

}  // namespace
}  // namespace kwtest
