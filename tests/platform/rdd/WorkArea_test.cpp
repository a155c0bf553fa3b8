/*
 * Drives the database functions on small tables in a scratch folder and checks where the area
 * stands, what its fields answer, which errors are raised and how index orders behave. Functions
 * such as DbSkip() and FieldGet() act on the area selected in the shared WorkAreas::Global(), so
 * the last open or select decides what the next call touches. The fixture closes the areas around
 * each test, and MakeSix() supplies the six records whose numbers most expectations are counted
 * from. Some tests patch table or index bytes on disk; they do so while the table is closed and
 * reopen it afterwards.
 */
#include "platform/rdd/WorkArea.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "TestFiles.h"
#include "platform/rdd/Db.h"
#include "platform/rdd/FileNames.h"
#include "platform/rdd/WorkAreas.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/RuntimeFunctions.h"
#include "platform/runtime/Settings.h"
#include "platform/runtime/Text.h"

namespace rdd {
namespace {

using rddtest::ScratchDir;

// Collects the errors raised through the error block; the block answers NIL instead of
// breaking, so each function's failure value can be checked too.
class ErrorLog {
 public:
  // The block captures this, so a log must stay where it was built; tests create one per case or
  // scope to start counting from zero.
  ErrorLog()
      : guard_(rt::MakeBlock([this](rt::Args args) {
          // Arguments that are not objects are ignored. The cast is unchecked and relies on error
          // blocks being handed an rt::Error.
          if (!args.empty() && args[0].IsObject())
            errors.push_back(std::static_pointer_cast<rt::Error>(args[0].AsObject()));
          return rt::Value();
        })) {}
  // Declared before guard_, so the list exists before the block can run and outlives the guard.
  std::vector<rt::ErrorRef> errors;

 private:
  rt::ErrorBlockGuard guard_;
};

class WorkAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WorkAreas::Install();
    WorkAreas::Global().CloseAll();
    // With area 1 selected and nothing open, MakeSix() lands in area 1, a number some tests rely
    // on.
    WorkAreas::Global().Select(1);
  }
  void TearDown() override { WorkAreas::Global().CloseAll(); }

  // Six records NAME "A".."F", N 1..6, records 2 and 5 deleted; left open as alias T.
  void MakeSix(const std::string& driver = "DBFNTX", const std::string& name = "six") {
    // One column of each type. Tests address them by position, counted from 1, so a new column
    // belongs at the end.
    std::vector<FieldDef> defs = {{"NAME", 'C', 5, 0},
                                  {"N", 'N', 4, 0},
                                  {"DAY", 'D', 8, 0},
                                  {"OK", 'L', 1, 0},
                                  {"NOTE", 'M', 10, 0}};
    ASSERT_TRUE(DbCreate(dir_ / name, defs, driver));
    // Opened for exclusive use and writable, which DbZap() needs. A failed ASSERT here leaves only
    // this helper; the calling test goes on.
    ASSERT_TRUE(DbUseArea(true, driver, dir_ / name, "T", false, false));
    for (int i = 1; i <= 6; ++i) {
      ASSERT_TRUE(DbAppend());
      ASSERT_TRUE(FieldPut(1, rt::Value(std::string(1, static_cast<char>('A' + i - 1)))));
      ASSERT_TRUE(FieldPut(2, rt::Value(int32_t{i})));
      ASSERT_TRUE(FieldPut(3, rt::Value(rt::Date::FromYmd(2020, 1, i))));
      // OK is true for even records, which gives the unique order in a later test exactly two key
      // values.
      ASSERT_TRUE(FieldPut(4, rt::Value(i % 2 == 0)));
      ASSERT_TRUE(FieldPut(5, rt::Value("note " + std::to_string(i))));
      if (i == 2 || i == 5) {
        ASSERT_TRUE(DbDelete());
      }
    }
    // The area is left on record 6, the last one appended; AliasesAndSelection reads "F" from it
    // without moving.
    ASSERT_TRUE(DbCommit());
  }

  ScratchDir dir_;
  // Spans the whole test because tests switch SetDeleted() and OpenStandsOnTheFirstVisibleRecord
  // ends with it on.
  rt::SettingsGuard settings_;
};

// One move and the position expected after it; arg is unused for "top" and "bottom". Steps run on
// from each other, so inserting one changes the start of the next.
struct Step {
  const char* op;  // "top", "bottom", "skip", "goto"
  int arg;
  uint32_t recno;
  bool eof;
  bool bof;
};

struct NavCase {
  const char* name;
  bool hideDeleted;
  int filterMod;  // 0: no filter; 2: odd N only; -1: a filter nothing passes
  std::vector<Step> steps;
};

// Each case opens with "top" or "bottom", so where the case before ended does not matter. With six
// records, 7 is the position past the end.
TEST_F(WorkAreaTest, NavigationTable) {
  MakeSix();
  // In "plain", skipping back from 1 stays on 1 and sets Bof(), and the next skip forward clears
  // it. With deleted records hidden, 1, 3, 4 and 6 are visible, so skipping 2 from 3 counts 4 and
  // lands on 6. "goto" ignores filter and deleted setting: it lands on hidden 2, and a skip from
  // there finds 3 or 1. When nothing passes, "top" answers 7 with both flags set, while running
  // off the end from 2 sets only Eof().
  const NavCase kCases[] = {
      {"plain",
       false,
       0,
       {{"top", 0, 1, false, false},
        {"skip", -1, 1, false, true},
        {"skip", 1, 2, false, false},
        {"bottom", 0, 6, false, false},
        {"skip", 1, 7, true, false},
        {"skip", 1, 7, true, false},
        {"skip", -1, 6, false, false},
        {"skip", -10, 1, false, true},
        {"skip", 3, 4, false, false},
        {"goto", 0, 7, true, false},
        {"goto", 7, 7, true, false},
        {"goto", 3, 3, false, false}}},
      {"deleted hidden",
       true,
       0,
       {{"top", 0, 1, false, false},
        {"skip", 1, 3, false, false},
        {"skip", 2, 6, false, false},
        {"skip", 1, 7, true, false},
        {"skip", -1, 6, false, false},
        {"skip", -2, 3, false, false},
        {"goto", 2, 2, false, false},
        {"skip", 1, 3, false, false},
        {"goto", 2, 2, false, false},
        {"skip", -1, 1, false, false},
        {"skip", -1, 1, false, true}}},
      {"odd filter",
       false,
       2,
       {{"top", 0, 1, false, false},
        {"skip", 1, 3, false, false},
        {"skip", 1, 5, false, false},
        {"skip", 1, 7, true, false},
        {"bottom", 0, 5, false, false},
        {"goto", 4, 4, false, false},
        {"skip", 1, 5, false, false},
        {"goto", 2, 2, false, false},
        {"skip", -1, 1, false, false}}},
      {"odd filter, deleted hidden",
       true,
       2,
       {{"bottom", 0, 3, false, false},
        {"skip", 1, 7, true, false},
        {"top", 0, 1, false, false},
        {"skip", -1, 1, false, true}}},
      {"nothing passes",
       false,
       -1,
       {{"top", 0, 7, true, true},
        {"bottom", 0, 7, true, true},
        {"skip", -1, 7, true, true},
        {"goto", 2, 2, false, false},
        {"skip", 1, 7, true, false}}},
  };
  for (const NavCase& c : kCases) {
    SCOPED_TRACE(c.name);
    rt::SetDeleted(c.hideDeleted);
    if (c.filterMod == 0) {
      // Clearing keeps a case without a filter independent of the cases placed before it.
      DbClearFilter();
    } else {
      int mod = c.filterMod;
      // The block is kept by the area and runs during later moves, so it captures mod by value.
      DbSetFilter(rt::MakeBlock([mod](rt::Args) {
                    if (mod < 0) return rt::Value(false);
                    // FieldGet() reads the record under test, since the area stands on it when the
                    // filter runs. N 3 gives 3 % 2 == 1 and passes; N 4 gives 0.
                    return rt::Value(FieldGet(2).AsLong() % mod == 1);
                  }),
                  "filter");
    }
    for (const Step& s : c.steps) {
      SCOPED_TRACE(std::string(s.op) + " " + std::to_string(s.arg));
      // Copied into a string so that == compares the text and not two pointers.
      std::string op = s.op;
      if (op == "top") DbGoTop();
      if (op == "bottom") DbGoBottom();
      if (op == "skip") DbSkip(s.arg);
      if (op == "goto") DbGoto(s.arg);
      EXPECT_EQ(RecNo(), s.recno);
      EXPECT_EQ(Eof(), s.eof);
      EXPECT_EQ(Bof(), s.bof);
    }
  }
}

// Past the last record each column answers a blank of its own type, never NIL, both after skipping
// off the end and in a table without records.
TEST_F(WorkAreaTest, GhostRecordFieldsAreBlank) {
  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "empty table" : "after the last record");
    // A folder for each round lets both create a table named "g".
    ScratchDir dir;
    ASSERT_TRUE(DbCreate(dir / "g", std::vector<FieldDef>{{"C", 'C', 4, 0},
                                                          {"N", 'N', 6, 2},
                                                          {"D", 'D', 8, 0},
                                                          {"L", 'L', 1, 0},
                                                          {"M", 'M', 10, 0}}));
    ASSERT_TRUE(DbUseArea(true, "DBFNTX", dir / "g", "G", false, false));
    if (!empty) {
      DbAppend();
      // The values written are all different from blanks, so leftovers of the last record would
      // show after the skip.
      FieldPut(1, rt::Value("full"));
      FieldPut(2, rt::Value(1.5));
      FieldPut(4, rt::Value(true));
      FieldPut(5, rt::Value("memo"));
      DbGoBottom();
      DbSkip(1);
    } else {
      DbGoTop();
    }
    EXPECT_TRUE(Eof());
    // This is 2 after the one record and 1 in the empty table.
    EXPECT_EQ(RecNo(), LastRec() + 1);
    EXPECT_EQ(FieldGet(1).AsString(), "    ");
    EXPECT_TRUE(FieldGet(2).IsNumber());
    EXPECT_EQ(FieldGet(2).AsDouble(), 0);
    EXPECT_TRUE(FieldGet(3).IsDate());
    EXPECT_TRUE(FieldGet(3).AsDate().IsEmpty());
    EXPECT_TRUE(FieldGet(4).IsLogical());
    EXPECT_FALSE(FieldGet(4).AsLogical());
    EXPECT_EQ(FieldGet(5).AsString(), "");
    // An empty table is at both ends at once; after the skip off a filled table Bof() is not
    // checked.
    if (empty) {
      EXPECT_TRUE(Bof());
    }
    DbCloseArea();
  }
}

// Moves answer false and queries answer zero, empty or NIL, without raising an error, both for
// area 0 and for a numbered area with no table.
TEST_F(WorkAreaTest, UnusedAreasFailHarmlessly) {
  ErrorLog log;
  for (int area : {0, 7}) {
    SCOPED_TRACE(area);
    WorkAreas::Global().Select(area);
    EXPECT_EQ(WorkAreas::Global().Current(), nullptr);
    EXPECT_FALSE(DbGoTop());
    EXPECT_FALSE(DbSkip(1));
    EXPECT_FALSE(DbGoto(3));
    EXPECT_FALSE(DbSeek(rt::Value("x")));
    EXPECT_FALSE(DbAppend());
    // Both flags are true, so a loop running until Eof() or Bof() ends at once.
    EXPECT_TRUE(Eof());
    EXPECT_TRUE(Bof());
    EXPECT_EQ(RecNo(), 0u);
    EXPECT_EQ(RecCount(), 0u);
    EXPECT_EQ(FCount(), 0);
    EXPECT_TRUE(FieldGet(1).IsNil());
    EXPECT_EQ(Alias(), "");
    EXPECT_EQ(IndexOrd(), 0);
    EXPECT_EQ(DbFilter(), "");
  }
  // The log spans both rounds, so a single error from either area fails here.
  EXPECT_TRUE(log.errors.empty());
}

TEST_F(WorkAreaTest, FailingOpenRaisesAndAnswersFalse) {
  MakeSix();
  // Taken before the failing opens, which ask for a new area and must still leave the selection
  // where it was.
  int before = Select();
  struct Case {
    const char* driver;
    std::string file;
    const char* alias;
  };
  // A missing file, an unknown driver and a used alias raise the same code, EG_OPEN, once each.
  const Case kCases[] = {
      {"DBFNTX", dir_ / "missing", "M"},
      {"NODRIVER", dir_ / "six", "M"},
      {"DBFNTX", dir_ / "six", "T"},  // alias in use
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.driver + std::string(" ") + c.file);
    ErrorLog log;
    EXPECT_FALSE(DbUseArea(true, c.driver, c.file, c.alias, true, true));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0]->genCode, rt::EG_OPEN);
    EXPECT_FALSE(log.errors[0]->fileName.empty());
    EXPECT_EQ(Select(), before);
  }
  // Inside a guarded region the error breaks to the recover point instead.
  rt::ErrorBlockGuard trap(rt::TrapErrorBlock());
  // The first lambda is the guarded body; when the error breaks out of it, the second runs and its
  // answer becomes the result.
  bool recovered = rt::Sequence([&] { return DbUseArea(true, "DBFNTX", dir_ / "nope", "N"); },
                                [](const rt::Value&) { return false; });
  EXPECT_FALSE(recovered);
}

TEST_F(WorkAreaTest, FileNamesAreWindowsNamesFoundInAnyCase) {
  std::filesystem::create_directories(dir_ / "Data");
  ASSERT_TRUE(DbCreate(dir_ / "Data/Cust.DBF", std::vector<FieldDef>{{"A", 'C', 1, 0}}));
  // The folder's case, the file's case, the separators and the missing extension all differ from
  // what is on disk, so the open depends on name resolution. The empty alias is filled from the
  // file name.
  std::string windowsName = dir_.path() + "\\data\\CUST";
  ASSERT_TRUE(DbUseArea(true, "DBFNTX", windowsName, "", true, true));
  EXPECT_EQ(Alias(), "CUST");
}

TEST_F(WorkAreaTest, AliasesAndSelection) {
  MakeSix();
  // Aliases are matched without regard to case.
  int t = Select("t");
  EXPECT_EQ(t, 1);
  EXPECT_EQ(WorkAreas::Global().LowestFree(), 2);
  // The table T holds exclusively can be opened again from this process under another alias. It
  // goes to area 2, the lowest free one, and becomes the selected area.
  ASSERT_TRUE(DbUseArea(true, "DBFNTX", dir_ / "six", "SECOND", true, true));
  EXPECT_EQ(Select(), 2);
  EXPECT_EQ(Select("second"), 2);
  // 0 stands for no such alias; no table lives in area 0.
  EXPECT_EQ(Select("nothere"), 0);
  EXPECT_EQ(Alias(1), "T");
  DbSelectArea(0);  // the lowest free area
  EXPECT_EQ(Select(), 3);
  EXPECT_EQ(WorkAreas::Global().FieldPos(1, "n"), 2);
  // The forms taking an area number read area 1 while empty area 3 is selected.
  EXPECT_EQ(WorkAreas::Global().FieldGet(1, 1).AsString(), "F    ");
}

TEST_F(WorkAreaTest, GotoOutsideTheTableRaises) {
  MakeSix();
  struct Case {
    int64_t recno;
    bool raises;
    uint32_t at;
  };
  // 0 and 7 both mean the position past the end and are no error. 8 and -1 raise EG_BOUND,
  // DbGoto() answers false and the area stands on 7.
  const Case kCases[] = {{0, false, 7}, {7, false, 7}, {8, true, 7}, {-1, true, 7}, {6, false, 6}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.recno);
    ErrorLog log;
    EXPECT_EQ(DbGoto(c.recno), !c.raises);
    EXPECT_EQ(log.errors.size(), c.raises ? 1u : 0u);
    if (c.raises) {
      EXPECT_EQ(log.errors[0]->genCode, rt::EG_BOUND);
    }
    EXPECT_EQ(RecNo(), c.at);
  }
}

TEST_F(WorkAreaTest, FieldAccessAndInfo) {
  MakeSix();
  DbGoto(3);
  EXPECT_EQ(FCount(), 5);
  EXPECT_EQ(FieldName(2), "N");
  // Unknown names and positions answer "" or 0 here, whereas FieldGet() on a missing column of an
  // open table raises EG_BOUND.
  EXPECT_EQ(FieldName(9), "");
  EXPECT_EQ(FieldPos("note"), 5);
  EXPECT_EQ(FieldPos("nothing"), 0);
  EXPECT_EQ(FieldGet(5).AsString(), "note 3");
  EXPECT_EQ(DbFieldInfo(DBS_TYPE, 2).AsString(), "N");
  EXPECT_EQ(DbFieldInfo(DBS_LEN, 1).AsLong(), 5);
  EXPECT_EQ(DbFieldInfo(DBS_DEC, 2).AsLong(), 0);
  EXPECT_EQ(DbFieldInfo(DBS_NAME, 4).AsString(), "OK");
  ErrorLog log;
  EXPECT_TRUE(FieldGet(6).IsNil());
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(log.errors[0]->genCode, rt::EG_BOUND);
}

TEST_F(WorkAreaTest, SettingAFilterDoesNotMove) {
  MakeSix();
  DbGoto(4);
  // This filter passes nothing, yet the area stays on 4: a filter takes effect at the next move.
  // The text is only what DbFilter() reports.
  DbSetFilter(rt::MakeBlock([](rt::Args) { return rt::Value(false); }), "FALSE");
  EXPECT_EQ(RecNo(), 4u);
  EXPECT_EQ(DbFilter(), "FALSE");
  DbClearFilter();
  EXPECT_EQ(RecNo(), 4u);
  EXPECT_EQ(DbFilter(), "");
}

TEST_F(WorkAreaTest, AppendAndZap) {
  MakeSix();
  EXPECT_EQ(LastRec(), 6u);
  ASSERT_TRUE(DbAppend());
  EXPECT_EQ(RecNo(), 7u);
  // The appended record is a real one, so its number 7 no longer means the end of the table.
  EXPECT_FALSE(Eof());
  EXPECT_EQ(FieldGet(1).AsString(), "     ");
  ASSERT_TRUE(DbZap());
  EXPECT_EQ(LastRec(), 0u);
  EXPECT_TRUE(Eof());
  // Zap needs exclusive use.
  ASSERT_TRUE(DbUseArea(true, "DBFNTX", dir_ / "six", "SH", true, false));
  ErrorLog log;
  EXPECT_FALSE(DbZap());
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(log.errors[0]->genCode, rt::EG_SHARED);
}

TEST_F(WorkAreaTest, RelationByRecordNumber) {
  MakeSix();
  // Remembered before the parent is opened, since that open selects another area.
  int child = Select();
  ASSERT_TRUE(DbCreate(dir_ / "parent", std::vector<FieldDef>{{"CREC", 'N', 3, 0}}));
  ASSERT_TRUE(DbUseArea(true, "DBFNTX", dir_ / "parent", "P", false, false));
  for (int r : {3, 0, 6, 99}) {
    DbAppend();
    FieldPut(1, rt::Value(int32_t{r}));
  }
  // The child has no order, so the value is taken as a record number. The block reads the parent's
  // CREC, so it is evaluated with the parent as the current area.
  ASSERT_TRUE(
      DbSetRelation(rt::Value("T"), rt::MakeBlock([](rt::Args) { return FieldGet(1); }), "CREC"));
  EXPECT_EQ(DbRelation(1), "CREC");
  EXPECT_EQ(DbRelation(2), "");
  EXPECT_EQ(DbRSelect(1), child);
  struct Case {
    int parentRec;
    uint32_t childRec;
    bool childEof;
  };
  // Parents 2 and 4 hold 0 and 99, which match no child record, so the child goes to 7 with Eof()
  // set.
  const Case kCases[] = {{1, 3, false}, {2, 7, true}, {3, 6, false}, {4, 7, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.parentRec);
    DbGoto(c.parentRec);
    // Moving the parent has already moved the child. It is read through its area number because
    // the parent stays selected.
    EXPECT_EQ(WorkAreas::Global().Get(child)->RecNo(), c.childRec);
    EXPECT_EQ(WorkAreas::Global().Get(child)->Eof(), c.childEof);
  }
  DbGoTop();
  EXPECT_EQ(WorkAreas::Global().Get(child)->RecNo(), 3u);
  ASSERT_TRUE(DbClearRelation());
  EXPECT_EQ(DbRelation(1), "");
}

TEST_F(WorkAreaTest, RelationSeeksInTheChildsOrder) {
  MakeSix();
  int child = Select();
  // Created while the child is still selected. The new order becomes the controlling one, which
  // turns the relation from a record number into a seek.
  ASSERT_TRUE(OrdCreate(dir_ / "byname", "", "NAME"));
  ASSERT_TRUE(DbCreate(dir_ / "parent", std::vector<FieldDef>{{"KEY", 'C', 5, 0}}));
  ASSERT_TRUE(DbUseArea(true, "DBFNTX", dir_ / "parent", "P", false, false));
  for (const char* k : {"D", "Z", "B"}) {
    DbAppend();
    FieldPut(1, rt::Value(k));
  }
  ASSERT_TRUE(DbSetRelation(rt::Value(int32_t{child}),
                            rt::MakeBlock([](rt::Args) { return FieldGet(1); }), "KEY"));
  struct Case {
    int parentRec;
    uint32_t childRec;
  };
  // "D" is found on record 4 and "B" on 2; "Z" has no match and sends the child past its end to 7.
  const Case kCases[] = {{1, 4}, {2, 7}, {3, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.parentRec);
    DbGoto(c.parentRec);
    EXPECT_EQ(WorkAreas::Global().Get(child)->RecNo(), c.childRec);
  }
}

// Relations chain from child to grandchild; a relation back to an ancestor is refused.
TEST_F(WorkAreaTest, RelationChainsAndCycles) {
  // pos is captured by value because the block outlives this call.
  auto byField = [](int pos) { return rt::MakeBlock([pos](rt::Args) { return FieldGet(pos); }); };
  std::vector<FieldDef> defs = {{"NEXT", 'N', 3, 0}};
  // The empty alias makes the areas A, B and C. Each table holds 2, 3, 1, so a record's value
  // names the record to visit in the next table.
  for (const char* name : {"a", "b", "c"}) {
    ASSERT_TRUE(DbCreate(dir_ / name, defs));
    ASSERT_TRUE(DbUseArea(true, "DBFNTX", dir_ / name, "", false, false));
    for (int r : {2, 3, 1}) {
      DbAppend();
      FieldPut(1, rt::Value(int32_t{r}));
    }
  }
  DbSelectArea(std::string_view("A"));
  ASSERT_TRUE(DbSetRelation(rt::Value("B"), byField(1), "NEXT"));
  DbSelectArea(std::string_view("B"));
  ASSERT_TRUE(DbSetRelation(rt::Value("C"), byField(1), "NEXT"));
  {
    ErrorLog log;
    // B is selected here, so this would close A -> B -> A.
    EXPECT_FALSE(DbSetRelation(rt::Value("A"), byField(1), "NEXT"));  // a cycle
    EXPECT_EQ(log.errors.size(), 1u);
    DbSelectArea(std::string_view("C"));
    // From C the loop would be A -> B -> C -> A, so the check has to follow the chain and not just
    // the direct parent.
    EXPECT_FALSE(DbSetRelation(rt::Value("A"), byField(1), "NEXT"));  // a longer one
    // A refused relation leaves nothing behind in the area.
    EXPECT_EQ(DbRelation(1), "");
  }
  DbSelectArea(std::string_view("A"));
  DbGoto(1);  // A on 1 -> B on 2 -> C on 3
  auto& areas = WorkAreas::Global();
  EXPECT_EQ(areas.Get(Select("B"))->RecNo(), 2u);
  EXPECT_EQ(areas.Get(Select("C"))->RecNo(), 3u);
  // Following the chain selects other areas on the way; A must be selected again afterwards and
  // not have moved.
  EXPECT_EQ(RecNo(), 1u);
  // Closing a child drops the relations into it.
  DbSelectArea(std::string_view("C"));
  DbCloseArea();
  DbSelectArea(std::string_view("B"));
  EXPECT_EQ(DbRelation(1), "");
}

TEST_F(WorkAreaTest, SeekHonoursFilterAndMissingOrder) {
  MakeSix();
  // No controlling order: not found, no error.
  {
    ErrorLog log;
    EXPECT_FALSE(DbSeek(rt::Value("C")));
    EXPECT_TRUE(Eof());
    EXPECT_TRUE(log.errors.empty());
  }
  // With no tag name given, the order is called after its file, in capitals, and controls at once.
  ASSERT_TRUE(OrdCreate(dir_ / "byname", "", "NAME"));
  EXPECT_EQ(IndexOrd(), 1);
  EXPECT_EQ(OrdName(), "BYNAME");
  EXPECT_EQ(OrdKey(1), "NAME");
  EXPECT_EQ(OrdBagExt(), ".NTX");
  struct Case {
    const char* key;
    bool soft;
    bool hideDeleted;
    bool found;
    uint32_t recno;
  };
  // A short key matches as a prefix, so "C" finds "C    ". "CC" sorts between "C" and "D": a plain
  // seek ends on 7, a soft one on 4. With deleted records hidden, "E" on record 5 does not count,
  // and the soft seek goes on to 6. A soft seek past the last key also ends on 7.
  const Case kCases[] = {
      {"C", false, false, true, 3},   {"C    ", false, false, true, 3},
      {"CC", false, false, false, 7}, {"CC", true, false, false, 4},
      {"E", false, true, false, 7},   {"E", true, true, false, 6},
      {"Z", true, false, false, 7},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.key) + (c.soft ? " soft" : "") + (c.hideDeleted ? " hidden" : ""));
    rt::SetDeleted(c.hideDeleted);
    EXPECT_EQ(DbSeek(rt::Value(c.key), c.soft), c.found);
    // A soft seek that stops on a later key still reports not found.
    EXPECT_EQ(Found(), c.found);
    EXPECT_EQ(RecNo(), c.recno);
  }
  // A NIL key is answered with false.
  EXPECT_FALSE(DbSeek(rt::Value()));
}

TEST_F(WorkAreaTest, OrderListRules) {
  struct Case {
    const char* driver;
    const char* name;
    const char* ext;
  };
  const Case kCases[] = {{"DBFCDX", "sixc", ".cdx"}, {"DBFMDX", "sixm", ".mdx"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.driver);
    const std::string table = dir_ / c.name;
    MakeSix(c.driver, c.name);
    // The bag has the table's own name, which makes it the production bag.
    ASSERT_TRUE(OrdCreate(table, "NAME", "NAME"));
    // The last argument asks for descending order, so the highest N comes first; the top of this
    // order is therefore record 6.
    ASSERT_TRUE(OrdCreate(table, "NDESC", "N", {}, false, true));
    EXPECT_TRUE(WorkAreas::Global().Current()->table().hasProductionFlag());
    ASSERT_TRUE(OrdListClear());
    EXPECT_EQ(OrdName(2), "NDESC");  // the production bag stays
    DbCloseArea();

    // The production bag opens with the table, in natural order, and survives OrdListClear().
    ASSERT_TRUE(DbUseArea(true, c.driver, table, "T", true, true));
    EXPECT_EQ(IndexOrd(), 0);
    EXPECT_EQ(OrdName(1), "NAME");
    EXPECT_EQ(OrdName(2), "NDESC");
    EXPECT_TRUE(OrdListAdd(table + c.ext));  // already open: quietly fine
    EXPECT_EQ(OrdName(3), "");
    {
      // A log of its own keeps this expected error out of the count checked further down.
      ErrorLog missing;
      EXPECT_FALSE(OrdListAdd(dir_ / (std::string("missing") + c.ext)));
      ASSERT_EQ(missing.errors.size(), 1u);
      EXPECT_EQ(missing.errors[0]->genCode, rt::EG_OPEN);
    }
    ErrorLog log;
    OrdSetFocus(rt::Value("ndesc"));
    EXPECT_EQ(IndexOrd(), 2);
    DbGoTop();
    EXPECT_EQ(RecNo(), 6u);
    OrdSetFocus(rt::Value("nosuchtag"));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0]->genCode, rt::EG_NOORDER);
    // A failed choice keeps the order that was in control.
    EXPECT_EQ(IndexOrd(), 2);
    OrdSetFocus(rt::Value(int32_t{0}));
    EXPECT_EQ(IndexOrd(), 0);
    ASSERT_TRUE(OrdListClear());
    EXPECT_EQ(OrdName(1), "NAME");
    // The next round opens its table as T again, so the alias has to be free.
    DbCloseAll();
  }
}

// A production bag written by another program may hold a tag whose key or FOR expression uses
// functions this runtime lacks, or a known function with arguments it does not take. The table
// still opens read-only with every other tag; selecting that tag fails with its error, naming the
// tag and the file; a writable open fails as before.
TEST_F(WorkAreaTest, ForeignTagKeepsTheTableOpenAndFailsWhenSelected) {
  // The key and FOR texts call functions such as LOWER and DTOS, which have to be registered
  // before the index can be created.
  rt::RegisterRuntimeFunctions();
  struct Case {
    const char* what;
    const char* key;      // written by us...
    const char* forText;  // (empty: none)
    const char* stored;   // ...then changed in the file to this text of the same length
  };
  // The lengths are 11, 12 and 9 on both sides, so the change leaves every later byte of the index
  // where it was.
  const Case kCases[] = {
      {"unknown function", "LOWER(NAME)", "", "NVL(NAME,1)"},
      {"known function, extra argument", "DTOS(DAY)+''", "", "DTOC(DAY, 1)"},
      {"unknown function in FOR", "NAME", "NAME<>' '", "SYS(2)=''"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WorkAreas::Global().CloseAll();
    // The case's position in the array gives each one its own file name.
    const std::string name = "foreign" + std::to_string(&c - kCases);
    const std::string table = dir_ / name;
    MakeSix("DBFCDX", name);
    ASSERT_TRUE(OrdCreate(table, "GOOD", "N"));
    ASSERT_TRUE(OrdCreate(table, "ODD", c.key, {}, false, false, c.forText));
    DbCloseArea();
    const std::string cdx = ResolveFileName(table + ".cdx");
    std::string bytes = rddtest::ReadFile(cdx);
    // Where a FOR text is given only that is changed, so the third case keeps a good key.
    const std::string written = *c.forText ? c.forText : c.key;
    const size_t at = bytes.find(written);
    // Without a match, replace() would throw for its position.
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, written.size(), c.stored);
    rddtest::WriteFile(cdx, bytes);

    int area = 0;
    // Open() answers a Status where DbUseArea() raises an error, and it reports the area it chose
    // through the last argument.
    ASSERT_TRUE(WorkAreas::Global().Open(0, "DBFCDX", table, "F", true, true, &area).ok());
    WorkArea& wa = *WorkAreas::Global().Get(area);
    ASSERT_EQ(wa.OrderCount(), 2);
    EXPECT_EQ(wa.IndexOrd(), 0);
    // Unusable() holds the reason as text, so empty means the tag works. GOOD was created first
    // and is order 1.
    EXPECT_TRUE(wa.OrderAt(1)->Unusable().empty());
    EXPECT_FALSE(wa.OrderAt(2)->Unusable().empty());
    // 2 selects the tag by position and 0 by its name in small letters; both ways must fail alike
    // and leave natural order in place.
    for (int n : {2, 0}) {
      const Status s = n ? wa.OrdSetFocus(n) : wa.OrdSetFocus("odd");
      EXPECT_FALSE(s.ok());
      EXPECT_NE(s.Message().find("ODD"), std::string::npos) << s.Message();
      EXPECT_EQ(s.file(), cdx) << s.Message();
      EXPECT_NE(s.Message().find(c.stored), std::string::npos) << s.Message();
      EXPECT_EQ(wa.IndexOrd(), 0);
    }
    // The unusable tag holds no entries; the other tag works.
    EXPECT_EQ(wa.OrderAt(2)->First(), 0u);
    ASSERT_TRUE(wa.OrdSetFocus("good").ok());
    ASSERT_TRUE(wa.GoBottom().ok());
    EXPECT_EQ(wa.RecNo(), 6u);
    // wa refers to this area and must not be used after the close. It also frees alias F, so the
    // refusal below is not about a used alias.
    WorkAreas::Global().Close(area);
    EXPECT_FALSE(WorkAreas::Global().Open(0, "DBFCDX", table, "F", false, false, &area).ok());
  }
}

// The indexes of a table held in DOS code page 437 hold their keys in that page, as the programs
// that share them write them: keys sort by the DOS bytes, and seek values (engine text) are
// converted before they are looked up.
TEST_F(WorkAreaTest, DosCodePageTableKeysAndSeeksAreInItsPage) {
  rt::RegisterRuntimeFunctions();
  struct Case {
    const char* driver;
    const char* ext;
  };
  const Case kCases[] = {{"DBFNTX", ".ntx"}, {"DBFCDX", ".cdx"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.driver);
    WorkAreas::Global().CloseAll();
    const std::string table = dir_ / (std::string("dos_") + c.driver);
    ASSERT_TRUE(DbCreate(table, std::vector<FieldDef>{{"NAME", 'C', 5, 0}}, c.driver));
    const std::string dbf = ResolveFileName(table + ".dbf");
    // Marked before it is opened, while it has no records and no index, so text and keys are
    // converted from the first write on.
    std::string bytes = rddtest::ReadFile(dbf);
    bytes[29] = 0x01;  // DOS code page 437
    rddtest::WriteFile(dbf, bytes);
    ASSERT_TRUE(DbUseArea(true, c.driver, table, "D", false, false));
    // "\xC7" is cut off from its "a" because a hex escape takes in every hex digit that follows.
    for (const char* name : {"\xC7"
                             "a va",
                             "Zoo", "\xC9t\xE9"}) {  // Ça va, Zoo, Été
      ASSERT_TRUE(DbAppend());
      ASSERT_TRUE(FieldPut(1, rt::Value(name)));
    }
    ASSERT_TRUE(OrdCreate(table, "UNAME", "UPPER(NAME)"));
    DbCloseArea();
    const std::string index = rddtest::ReadFile(ResolveFileName(table + c.ext));
    // The raw file is searched because reading through the engine would convert the keys back and
    // hide how they are stored.
    EXPECT_NE(index.find("\x80"
                         "A VA"),
              std::string::npos);                           // ÇA VA in cp437
    EXPECT_NE(index.find("\x90T\x90"), std::string::npos);  // ÉTÉ

    ASSERT_TRUE(DbUseArea(true, c.driver, table, "D", true, true));
    // An NTX file is its own order (named after the file); the production bag's tag is chosen.
    if (std::string(c.driver) == "DBFNTX") {
      ASSERT_TRUE(OrdListAdd(table + c.ext));
    } else {
      OrdSetFocus(rt::Value("UNAME"));
    }
    std::vector<uint32_t> order;
    for (DbGoTop(); !Eof(); DbSkip(1)) order.push_back(RecNo());
    EXPECT_EQ(order, (std::vector<uint32_t>{2, 1, 3}));  // Z (0x5A) < Ç (0x80) < É (0x90)
    struct Seek {
      const char* value;
      uint32_t recno;
    };
    // Values are in capitals, as the keys are UPPER(NAME). "ÇA" is 0xC7 0x41 in engine text and
    // matches 0x80 0x41 in the index only after conversion, as the beginning of the longer key.
    for (const Seek& k : {Seek{"\xC7"
                               "A",
                               1},
                          Seek{"\xC9T\xC9", 3}, Seek{"ZOO", 2}}) {
      EXPECT_TRUE(DbSeek(rt::Value(k.value))) << k.value;
      EXPECT_EQ(RecNo(), k.recno) << k.value;
    }
    // The last seek left the area on record 2; the column still has its small letters, as only the
    // key is in capitals.
    EXPECT_EQ(FieldGet(1).AsString(), "Zoo  ");
    DbCloseArea();
  }
}

TEST_F(WorkAreaTest, OpenStandsOnTheFirstVisibleRecord) {
  // Record 1 is marked deleted and record 2 is not.
  rddtest::WriteFile(dir_ / "del.dbf",
                     rddtest::RawDbf(0x03, {{"A", 'C', 1}}, {"x", "y"}, {true, false}));
  for (bool hide : {false, true}) {
    // Set before the open, since the open itself picks the first record to stand on.
    rt::SetDeleted(hide);
    ASSERT_TRUE(DbUseArea(true, "DBFNTX", dir_ / "del", "DEL", true, true));
    EXPECT_EQ(RecNo(), hide ? 2u : 1u);
    EXPECT_FALSE(Eof());
    DbCloseArea();
  }
}

// A temporary order covers every record whatever the filter, joins the list without closing the
// other bags, is named after its bag when no tag is given, and goes again on its own.
TEST_F(WorkAreaTest, TemporaryOrderOverAllRecords) {
  MakeSix("DBFCDX");
  ASSERT_TRUE(OrdCreate(dir_ / "six", "NAME", "NAME"));
  DbSetFilter(rt::MakeBlock([](rt::Args) { return rt::Value(FieldGet(2).AsLong() % 2 == 1); }),
              "odd");
  ASSERT_TRUE(OrdCreate(dir_ / "tmp1", "", "N", {}, false, true));
  EXPECT_EQ(OrdName(), "TMP1");
  EXPECT_EQ(IndexOrd(), 2);
  // All six records have a key although the filter passes three.
  EXPECT_EQ(WorkAreas::Global().Current()->controlling()->KeyCount(), 6u);
  // Descending N begins with 6, which the filter rejects, so 5 comes first. Record 5 is deleted,
  // but deleted records are not hidden here.
  EXPECT_EQ(RecNo(), 5u);  // descending N, first record the filter passes
  EXPECT_EQ(OrdBagName(2), "tmp1.CDX");
  OrdSetFocus(rt::Value("name"));
  EXPECT_EQ(IndexOrd(), 1);
  // Given a file name, OrdListClear() closes that bag alone, and the order in control stays.
  ASSERT_TRUE(OrdListClear(dir_ / "tmp1.CDX"));
  EXPECT_EQ(OrdName(2), "");
  EXPECT_EQ(IndexOrd(), 1);
  // Unique keeps the first record of each key value.
  ASSERT_TRUE(OrdCreate(dir_ / "tmp2", "", "OK", {}, true));
  // Record 2 has an even N, so the walk below would miss it with the filter still on.
  DbClearFilter();
  EXPECT_EQ(WorkAreas::Global().Current()->controlling()->KeyCount(), 2u);
  DbGoTop();
  EXPECT_EQ(RecNo(), 1u);  // FALSE first
  DbSkip(1);
  EXPECT_EQ(RecNo(), 2u);
  DbSkip(1);
  EXPECT_TRUE(Eof());
}

// Two areas on one table: what one writes (in place or appended), the other reads, also where
// it read the record before out of the file's order.
TEST_F(WorkAreaTest, WritesThroughOneAreaReachAnother) {
  for (bool sharedWriter : {true, false}) {
    SCOPED_TRACE(sharedWriter ? "shared writer" : "exclusive writer");
    // Each round creates its own file, as both share one scratch folder.
    const std::string file = dir_ / (sharedWriter ? "two_s" : "two_x");
    ASSERT_TRUE(DbCreate(file, std::vector<FieldDef>{{"NAME", 'C', 200, 0}}, "DBFNTX"));
    ASSERT_TRUE(DbUseArea(true, "DBFNTX", file, "W", sharedWriter, false));
    // At 201 bytes a record, counting the deletion flag, the data is 603,000 bytes, and record
    // 2500 lies far from the start where the reader opened.
    for (int i = 1; i <= 3000; ++i) {
      ASSERT_TRUE(DbAppend());
      ASSERT_TRUE(FieldPut(1, rt::Value("old")));
    }
    ASSERT_TRUE(DbCommit());
    ASSERT_TRUE(DbUseArea(true, "DBFNTX", file, "R", true, true));
    // The reader takes in the old text before the write, so a stale copy on its side would be
    // caught below.
    ASSERT_TRUE(DbGoto(2500));
    EXPECT_EQ(rt::AllTrim(FieldGet(1).AsString()), "old");

    ASSERT_TRUE(DbSelectArea("W"));
    ASSERT_TRUE(DbGoto(2500));
    ASSERT_TRUE(FieldPut(1, rt::Value("new")));
    ASSERT_TRUE(DbAppend());
    ASSERT_TRUE(FieldPut(1, rt::Value("added")));
    // Moves nowhere, but hands the pending change on so that the other area can read it.
    ASSERT_TRUE(DbSkip(0));

    ASSERT_TRUE(DbSelectArea("R"));
    // The reader already stands on 2500; going there again has to fetch the record afresh.
    ASSERT_TRUE(DbGoto(2500));
    EXPECT_EQ(rt::AllTrim(FieldGet(1).AsString()), "new");
    ASSERT_TRUE(DbGoBottom());
    // The reader was opened with 3000 records and must notice the one appended since.
    EXPECT_EQ(RecNo(), 3001u);
    EXPECT_EQ(rt::AllTrim(FieldGet(1).AsString()), "added");
    WorkAreas::Global().CloseAll();
  }
}

// A value read from a column keeps its text when the area moves on, when the column is written
// and when the next value is read into the variable that holds it.
TEST_F(WorkAreaTest, FieldValuesKeepTheirTextAfterMovesAndWrites) {
  const std::string file = dir_ / "keep";
  ASSERT_TRUE(DbCreate(file, std::vector<FieldDef>{{"NAME", 'C', 20, 0}}, "DBFNTX"));
  ASSERT_TRUE(DbUseArea(true, "DBFNTX", file, "K", false, false));
  for (const char* name : {"first record", "second record", "third record"}) {
    ASSERT_TRUE(DbAppend());
    ASSERT_TRUE(FieldPut(1, rt::Value(name)));
  }
  // Fills text to the column's width. It takes at most 20 characters; a longer text would wrap the
  // unsigned difference into a huge count.
  auto padded = [](std::string s) { return s.append(20 - s.size(), ' '); };
  ASSERT_TRUE(DbGoTop());
  const rt::Value one = FieldGet(1);
  ASSERT_TRUE(DbSkip(1));
  rt::Value two = FieldGet(1);
  EXPECT_EQ(one.AsString(), padded("first record"));
  EXPECT_EQ(two.AsString(), padded("second record"));

  // two was read from this very record, so a value that pointed into the record buffer would
  // change with it.
  ASSERT_TRUE(FieldPut(1, rt::Value("written")));
  EXPECT_EQ(two.AsString(), padded("second record"));
  EXPECT_EQ(FieldGet(1).AsString(), padded("written"));

  const rt::Value copy = two;
  // Reading into two again must not alter copy, which was made from its earlier value.
  two = FieldGet(1);
  ASSERT_TRUE(DbSkip(1));
  EXPECT_EQ(FieldGet(1).AsString(), padded("third record"));
  EXPECT_EQ(two.AsString(), padded("written"));
  EXPECT_EQ(copy.AsString(), padded("second record"));

  // The table object's own reads into a variable that holds the previous value.
  DbfTable& table = WorkAreas::Global().Current()->table();
  // Get() counts columns from 0, unlike FieldGet(). v is filled twice on purpose, with held
  // keeping the first text.
  rt::Value v;
  ASSERT_TRUE(table.Load(1).ok());
  ASSERT_TRUE(table.Get(0, v).ok());
  const rt::Value held = v;
  ASSERT_TRUE(table.Load(3).ok());
  ASSERT_TRUE(table.Get(0, v).ok());
  EXPECT_EQ(held.AsString(), padded("first record"));
  EXPECT_EQ(v.AsString(), padded("third record"));
  EXPECT_EQ(one.AsString(), padded("first record"));

  // A record written before a skip reaches the file, and another area scanning the file with
  // skips reads what this one wrote after its scan began.
  ASSERT_TRUE(DbGoto(2));
  EXPECT_EQ(FieldGet(1).AsString(), padded("written"));
  ASSERT_TRUE(DbCommit());
  ASSERT_TRUE(DbUseArea(true, "DBFNTX", file, "S", true, true));
  // The scan starts before K writes, so a reader that had fetched record 3 ahead would still
  // answer "third record" below.
  ASSERT_TRUE(DbGoTop());
  ASSERT_TRUE(DbSelectArea("K"));
  ASSERT_TRUE(DbGoto(3));
  ASSERT_TRUE(FieldPut(1, rt::Value("changed third")));
  // Without a move or commit K's change could still be waiting in its own record when S gets
  // there.
  ASSERT_TRUE(DbSkip(0));
  ASSERT_TRUE(DbSelectArea("S"));
  ASSERT_TRUE(DbSkip(1));
  EXPECT_EQ(FieldGet(1).AsString(), padded("written"));
  ASSERT_TRUE(DbSkip(1));
  EXPECT_EQ(FieldGet(1).AsString(), padded("changed third"));
  ASSERT_TRUE(DbSkip(1));
  EXPECT_TRUE(Eof());
}

}  // namespace
}  // namespace rdd
