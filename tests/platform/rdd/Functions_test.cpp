// The work-area functions as expressions see them, and the data-server class.
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "platform/rdd/DataServer.h"
#include "platform/rdd/Db.h"
#include "platform/rdd/WorkAreas.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MacroCompiler.h"

namespace rdd {
namespace {

// Gives each test a table of three records, open in area 1 as PEOPLE, with no order and record 1
// current.
class FunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallWorkAreaLayer();
    // Work areas are global and outlive a single test, so leftovers are closed and area 1
    // selected; the tests rely on the area numbers 1 and 2.
    WorkAreas::Global().CloseAll();
    WorkAreas::Global().Select(1);
    ASSERT_TRUE(
        DbCreate(dir_ / "people", std::vector<FieldDef>{{"NAME", 'C', 6, 0}, {"AGE", 'N', 3, 0}}));
    ASSERT_TRUE(DbUseArea(true, "DBFNTX", dir_ / "people", "PEOPLE", false, false));
    for (auto [name, age] : {std::pair{"Ann", 31}, {"Bob", 42}, {"Cy", 7}}) {
      // Each append makes the new record current, so the two FieldPut calls fill that record.
      DbAppend();
      FieldPut(1, rt::Value(name));
      FieldPut(2, rt::Value(int32_t{age}));
    }
    // The appends end on record 3, but the tests expect to start on Ann.
    DbGoTop();
  }
  // Runs before dir_ is destroyed, so the tables are closed while their folder still exists.
  void TearDown() override { WorkAreas::Global().CloseAll(); }

  // A text that fails to compile is recorded as a test failure and yields an empty value, so the
  // calling test carries on.
  rt::Value Eval(const char* text) {
    rt::BlockRef block;
    std::string error;
    EXPECT_TRUE(rt::MacroCompileNoRaise(text, block, error)) << error;
    return block ? block->Eval() : rt::Value();
  }

  rddtest::ScratchDir dir_;
};

TEST_F(FunctionsTest, ExpressionsReachTheSelectedArea) {
  EXPECT_EQ(Eval("RECNO()").AsLong(), 1);
  EXPECT_EQ(Eval("RECCOUNT()").AsLong(), 3);
  EXPECT_EQ(Eval("LASTREC()").AsLong(), 3);
  EXPECT_EQ(Eval("FCOUNT()").AsLong(), 2);
  EXPECT_EQ(Eval("ALIAS()").AsString(), "PEOPLE");
  EXPECT_EQ(Eval("FIELDPOS('age')").AsLong(), 2);
  // Character fields come back padded to their width: Ann plus three spaces fills the 6 of NAME.
  EXPECT_EQ(Eval("FIELDGET(1)").AsString(), "Ann   ");
  EXPECT_EQ(Eval("NAME").AsString(), "Ann   ");
  EXPECT_EQ(Eval("PEOPLE->AGE").AsDouble(), 31);
  // The move lasts beyond this expression, so AGE below reads Bob's 42.
  EXPECT_TRUE(Eval("DBGOTO(2)").AsLogical());
  EXPECT_EQ(Eval("FIELDNAME(2)").AsString(), "AGE");
  EXPECT_EQ(Eval("AGE").AsDouble(), 42);
  EXPECT_FALSE(Eval("EOF()").AsLogical());
  // Five steps on from record 2 run past record 3, the last one, and leave the area at end of file
  // for the checks below.
  Eval("DBSKIP(5)");
  EXPECT_TRUE(Eval("EOF()").AsLogical());
  EXPECT_EQ(Eval("SELECT('people')").AsLong(), 1);
  EXPECT_EQ(Eval("SELECT('nobody')").AsLong(), 0);
  EXPECT_FALSE(Eval("DELETED()").AsLogical());
  EXPECT_FALSE(Eval("DBSEEK('Bob')").AsLogical());  // no order: not found, no error
}

TEST_F(FunctionsTest, FilterFromText) {
  ASSERT_TRUE(DbSetFilter(nullptr, "AGE > 10"));
  EXPECT_EQ(DbFilter(), "AGE > 10");
  DbGoBottom();
  // Ages 31 and 42 pass the filter and 7 does not, so the bottom is record 2 instead of 3.
  EXPECT_EQ(RecNo(), 2u);
  rt::ErrorBlockGuard trap(rt::TrapErrorBlock());
  // The broken text may raise an error or simply return false; the recovery function turns a
  // raised error into false, so either way ok is false.
  bool ok = rt::Sequence([] { return DbSetFilter(nullptr, "AGE >"); },
                         [](const rt::Value&) { return false; });
  EXPECT_FALSE(ok);
  EXPECT_EQ(DbFilter(), "AGE > 10");  // a bad filter leaves the old one
}

TEST_F(FunctionsTest, DataServerWorksInItsOwnArea) {
  // The same table is opened a second time, while area 1 still holds it.
  rt::Value args[] = {rt::Value(dir_ / "people"), rt::Value(true), rt::Value(true)};
  auto server = std::make_shared<DataServer>(args);
  ASSERT_TRUE(server->Used());
  EXPECT_EQ(server->Area(), 2);
  EXPECT_EQ(Select(), 1);                  // the caller's area stays selected
  EXPECT_EQ(server->Alias(), "PEOPLE_2");  // PEOPLE is taken by area 1
  EXPECT_TRUE(server->GoBottom());
  EXPECT_EQ(server->FieldGet(rt::Value("NAME")).AsString(), "Cy    ");
  EXPECT_EQ(server->RecNo(), 3u);
  // The two areas keep separate positions: the server went to record 3 while area 1 stayed on
  // record 1.
  EXPECT_EQ(RecNo(), 1u);
  EXPECT_EQ(
      rt::IVarGet(rt::Value(std::static_pointer_cast<rt::Object>(server)), rt::Symbol("Alias"))
          .AsString(),
      server->Alias());
  auto fields = server->Fields();
  ASSERT_EQ(fields.size(), 2u);
  // This list counts from 0, unlike FieldPut and FIELDNAME, where AGE is field 2.
  EXPECT_EQ(fields[1]->name, "AGE");
  EXPECT_EQ(fields[1]->length, 3);
  // Closing frees area 2, yet the server object can still be asked and reports itself unused and
  // at end of file.
  server->Close();
  EXPECT_FALSE(server->Used());
  EXPECT_TRUE(server->Eof());
  EXPECT_EQ(WorkAreas::Global().Get(2), nullptr);

  // An attached (host-owned) area survives Close.
  auto host = DataServer::Attach(1);
  EXPECT_EQ(host->Alias(), "PEOPLE");
  host->Close();
  EXPECT_NE(WorkAreas::Global().Get(1), nullptr);
}

}  // namespace
}  // namespace rdd
