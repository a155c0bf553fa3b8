// Skipping over the records a test passes: wherever it starts, in natural or index order, with or
// without a filter or the deleted setting, it stops where repeated single steps stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "platform/rdd/Db.h"
#include "platform/rdd/WorkAreas.h"
#include "platform/runtime/Settings.h"

namespace rdd {
namespace {

// 40 records: GROUP i % 4 (so an order on it interleaves the file), every seventh deleted.
class SkipWhileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WorkAreas::Install();
    WorkAreas::Global().CloseAll();
    WorkAreas::Global().Select(1);
    ASSERT_TRUE(DbCreate(dir_ / "groups", {{"GROUP", 'N', 3, 0}}, "DBFCDX"));
    ASSERT_TRUE(DbUseArea(true, "DBFCDX", dir_ / "groups", "G", false, false));
    for (int i = 1; i <= 40; ++i) {
      ASSERT_TRUE(DbAppend());
      ASSERT_TRUE(FieldPut(1, rt::Value(int32_t{i % 4})));
      if (i % 7 == 0) {
        ASSERT_TRUE(DbDelete());
      }
    }
    for (int i = 1; i <= 40; ++i) groups_.push_back(i % 4);
  }
  void TearDown() override {
    WorkAreas::Global().CloseAll();
    rt::SetDeleted(false);
  }

  struct Stop {
    uint32_t recno;
    bool eof;
    bool operator==(const Stop&) const = default;
  };
  // From record `from`: the fast skip, then the same by single steps.
  std::pair<Stop, Stop> Both(uint32_t from, int group) {
    auto pass = [&](uint32_t r) { return groups_[r - 1] == group; };
    DbGoto(from);
    EXPECT_TRUE(DbSkipWhile(pass));
    const Stop fast{RecNo(), Eof()};
    DbGoto(from);
    do {
      DbSkip(1);
    } while (!Eof() && pass(RecNo()));
    return {fast, Stop{RecNo(), Eof()}};
  }

  rddtest::ScratchDir dir_;
  std::vector<int> groups_;
};

TEST_F(SkipWhileTest, StopsWhereSingleStepsStop) {
  struct Setting {
    const char* name;
    bool order;
    bool filter;
    bool deleted;
  };
  const Setting kSettings[] = {
      {"natural", false, false, false},         {"by group", true, false, false},
      {"filtered", true, true, false},          {"deleted hidden", true, false, true},
      {"natural, filtered", false, true, true},
  };
  for (const Setting& s : kSettings) {
    SCOPED_TRACE(s.name);
    if (s.order) {
      ASSERT_TRUE(OrdCreate(dir_ / "groups.cdx", "GROUP", "GROUP"));
    } else {
      OrdSetFocus(rt::Value(0));
    }
    if (s.filter) {
      DbSetFilter(rt::MakeBlock([](rt::Args) { return rt::Value(RecNo() % 5 != 0); }),
                  "RECNO() % 5 != 0");
    } else {
      DbClearFilter();
    }
    rt::SetDeleted(s.deleted);
    for (uint32_t from = 1; from <= 40; ++from) {
      for (int group = 0; group < 4; ++group) {
        const auto [fast, steps] = Both(from, group);
        EXPECT_EQ(fast.recno, steps.recno) << "from " << from << " group " << group;
        EXPECT_EQ(fast.eof, steps.eof) << "from " << from << " group " << group;
      }
    }
  }
}

}  // namespace
}  // namespace rdd
