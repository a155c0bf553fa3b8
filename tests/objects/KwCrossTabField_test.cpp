/*
 * Checks how the cross-tab fields print a row of cells, and what call text kwCTField builds. The
 * fixture writes a four-record table with the orders MAIN and COL, gives the field a FakeSource
 * for the column data and registers FakeSum as _CTSum. Print reaches both by name; FakeSum reads
 * the table from its current record and keeps its sums in g_totals, while LogDC records what
 * arrives at the device. g_totals and the function registry outlive a test, so SetUp clears the
 * one and TearDown undoes the other.
 */
#include "objects/KwCrossTabField.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ObjectsTestSupport.h"
#include "data/ObjectRegistry.h"
#include "platform/rdd/Db.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/FunctionRegistry.h"
#include "platform/runtime/Object.h"

namespace {

using objtest::LogDC;

// A cross-tab source with the members the fields reach by name.
class FakeSource : public rt::Object {
  RT_DECLARE_CLASS()

 public:
  std::vector<std::string> met;  // column texts by id, in the order they were met
  int32_t colRec = 0;
  int32_t function = 5;
  bool summary = true;
  std::string alias;
  // Turns a column id, counted from 1 in the order met, into its place in text order: one plus the
  // number of smaller texts. With B, A, C the ids 1, 2, 3 give 2, 1, 3. An id outside the list
  // gives 0, and equal texts would share a place.
  int32_t Translate(int32_t id) const {
    if (id < 1 || id > static_cast<int32_t>(met.size())) return 0;
    int32_t pos = 1;
    for (const std::string& t : met)
      if (t < met[id - 1]) ++pos;
    return pos;
  }
};

void DescribeSource(rt::ClassInfo& c) {
  c.Method("TranslateColumnRecord", [](rt::Object& o, rt::Args a) {
    return rt::Value(static_cast<FakeSource&>(o).Translate(a.empty() ? 0 : a[0].AsLong()));
  });
  c.Method("_GetSumText", [](rt::Object&, rt::Args) { return rt::Value("Sum"); });
  c.Access("NCOLREC", [](rt::Object& o) { return rt::Value(static_cast<FakeSource&>(o).colRec); });
  c.Assign("NCOLREC", [](rt::Object& o, const rt::Value& v) {
    static_cast<FakeSource&>(o).colRec = v.AsLong();
  });
  c.Access("NSUMFUNCTION",
           [](rt::Object& o) { return rt::Value(static_cast<FakeSource&>(o).function); });
  c.Access("CSUMPICTURE", [](rt::Object&) { return rt::Value(""); });
  c.Access("CROWALIAS", [](rt::Object& o) { return rt::Value(static_cast<FakeSource&>(o).alias); });
  c.Access("LSUMMARY",
           [](rt::Object& o) { return rt::Value(static_cast<FakeSource&>(o).summary); });
}

RT_DEFINE_CLASS(FakeSource, rt::Object, "FakeCrossTabFieldSource", DescribeSource)

// A sum aggregate over the temporary table as the cross-tab keeps it: a cell adds the values of
// the records of its row and column from the current record on, the totals answer and clear.
struct Totals {
  int row = 0;
  int grand = 0;
  int calls = 0;
  std::vector<std::string> orders;  // the controlling order at each cell call
};
Totals g_totals;

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Takes the column in a[1] and the row's text in a[2]. Column -1 answers the row total and -2 the
// grand total, each set back to 0 by the call that reads it; other columns sum their records and
// add the result to both totals.
rt::Value FakeSum(rt::Args a) {
  ++g_totals.calls;
  const int col = a[1].AsLong();
  if (col == -1) return rt::Value(std::to_string(std::exchange(g_totals.row, 0)));
  if (col == -2) return rt::Value(std::to_string(std::exchange(g_totals.grand, 0)));
  g_totals.orders.push_back(rdd::OrdName());
  int sum = 0;
  // Stops at the first record of another row or column, so it depends on COL, which puts the
  // records of a cell side by side: row x with column 1 gives 2 + 4 = 6. Character fields come
  // back padded, hence the trimming.
  while (!rdd::Eof() && Trimmed(rdd::FieldGet(1).AsString()) == a[2].AsString() &&
         rdd::FieldGet(2).AsLong() == col) {
    sum += std::stoi(Trimmed(rdd::FieldGet(3).AsString()));
    rdd::DbSkip(1);
  }
  g_totals.row += sum;
  g_totals.grand += sum;
  return rt::Value(std::to_string(sum));
}

class CrossTabFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::FunctionRegistry::Global().Register("_CTSum", &FakeSum);
    g_totals = Totals{};
    dir_ = std::filesystem::temp_directory_path() / ("kwct_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    const std::string table = (dir_ / "rows.dbf").string();
    ASSERT_TRUE(
        rdd::DbCreate(table,
                      std::vector<rdd::FieldDef>{
                          {"ROW", 'C', 10, 0}, {"COLREC", 'N', 7, 0}, {"VALUE", 'C', 25, 0}},
                      "DBFCDX"));
    ASSERT_TRUE(rdd::DbUseArea(true, "DBFCDX", table, "CTROWS", false, false));
    area_ = rdd::Select();
    struct Row {
      const char* row;
      int col;
      const char* value;
    };
    // Columns met B (id 1), A (id 2), C (id 3); the records are not in column order.
    const Row kRows[] = {{"x", 3, "6"}, {"x", 1, "2"}, {"y", 2, "5"}, {"x", 1, "4"}};
    for (const Row& r : kRows) {
      rdd::DbAppend();
      rdd::FieldPut(1, rt::Value(r.row));
      rdd::FieldPut(2, rt::Value(int32_t{r.col}));
      rdd::FieldPut(3, rt::Value(r.value));
    }
    const std::string bag = (dir_ / "rows.cdx").string();
    ASSERT_TRUE(rdd::OrdCreate(bag, "MAIN", "ROW",
                               rt::MakeBlock([](rt::Args) { return rdd::FieldGet(1); })));
    // The block must give the same key as the expression text: the row padded to its 10
    // characters, then the number right-aligned in 10. The padding makes text order agree with
    // number order, so 9 sorts before 10.
    ASSERT_TRUE(rdd::OrdCreate(bag, "COL", "ROW+STR(COLREC,10,0)", rt::MakeBlock([](rt::Args) {
                                 char n[16];
                                 std::snprintf(n, sizeof n, "%10d", rdd::FieldGet(2).AsLong());
                                 return rt::Value(rdd::FieldGet(1).AsString() + n);
                               })));
    // MAIN goes back in control, so the tests can tell whether Print switches to COL and restores
    // the order afterwards.
    rdd::OrdSetFocus(rt::Value("MAIN"));
    rdd::DbGoTop();

    source = std::make_shared<FakeSource>();
    source->met = {"B", "A", "C"};
    source->alias = "CTROWS";
    sum = std::make_shared<kw::kwSumField>(gui::Point{10, 20}, gui::Dimension{50, 20}, "",
                                           rt::Value(rt::ObjectRef(source)));
    sum->FONTNAME = "Arial";
    sum->FONTHEIGHT = 12;
    sum->PrintInit();
  }
  void TearDown() override {
    rdd::DbSelectArea(area_);
    rdd::DbCloseArea();
    rt::FunctionRegistry::Global().Unregister("_CTSum");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Pairs each drawn text with a left position. The logged ExtTextOut holds no coordinates, so the
  // position comes from the latest comment whose first word is 0xFFFE, taken from its third word.
  std::vector<std::pair<std::string, int>> Cells() {
    std::vector<std::pair<std::string, int>> out;
    int left = 0;
    for (const auto& c : dc.calls) {
      if (c.name == "GdiComment" && c.args[0] == 0xFFFE) left = c.args[2];
      if (c.name == "ExtTextOut") out.push_back({c.text, left});
    }
    return out;
  }

  LogDC dc;
  kw::FixedDrawDevice device{&dc, &dc, nullptr};
  std::shared_ptr<FakeSource> source;
  std::shared_ptr<kw::kwSumField> sum;
  std::filesystem::path dir_;
  int area_ = 0;
  // The step between neighbouring cells, one less than the field's width of 50.
  static constexpr int p = 49;
};

TEST_F(CrossTabFieldTest, SumFieldPrintsEachRowsCellsInColumnOrderThenTheRowTotal) {
  struct Case {
    int record;  // where the section stands, in the table's main order
    std::vector<std::pair<std::string, int>> cells;
  };
  // Cells are computed in column-id order (B, A, C) and stand in text order (A, B, C).
  const Case kCases[] = {
      {1, {{"6", 10 + p}, {"0", 10}, {"6", 10 + 2 * p}, {"12", 10 + 3 * p}}},
      {3, {{"0", 10 + p}, {"5", 10}, {"0", 10 + 2 * p}, {"5", 10 + 3 * p}}},
  };
  // Record 1 is in row x: column 1 holds 2 + 4, column 2 nothing and column 3 holds 6, which makes
  // 12. Column 1 is B, second in text order, so its cell is drawn first but stands at 10 + 49 =
  // 59.
  for (const Case& c : kCases) {
    dc.calls.clear();
    rdd::DbSelectArea(area_);
    rdd::DbGoto(c.record);
    // Selecting 0 moves to an unused area, so Print has to find the table through CROWALIAS.
    rdd::DbSelectArea(0);
    const int before = rdd::Select();
    // 39 is the last pixel row of the field: top 20 plus height 20, less 1.
    EXPECT_EQ(sum->Print(device, 0, 0, true, 1000, false, nullptr, {}), 39);
    EXPECT_EQ(Cells(), c.cells) << c.record;
    // The work area, the table's order and record, the box and NCOLREC are as they were.
    EXPECT_EQ(rdd::Select(), before);
    rdd::DbSelectArea(area_);
    EXPECT_EQ(rdd::OrdName(), "MAIN");
    EXPECT_EQ(static_cast<int>(rdd::RecNo()), c.record);
    EXPECT_EQ(sum->AbsLeft(), 10);
    EXPECT_EQ(source->colRec, 0);
  }
  for (const std::string& order : g_totals.orders) EXPECT_EQ(order, "COL");
  // 12 from row x and 5 from row y; the sum field does not ask for the grand total, which would
  // have cleared it.
  EXPECT_EQ(g_totals.grand, 17);
}

TEST_F(CrossTabFieldTest, MeasuringComputesOnlyWhenPagesRunWithoutOutput) {
  struct Case {
    bool summary;
    int calls;
  };
  // With LSUMMARY set, measuring makes four calls: three cells and the row total. Without it no
  // sum is computed.
  const Case kCases[] = {{false, 0}, {true, 4}};
  for (const Case& c : kCases) {
    g_totals.calls = 0;
    dc.calls.clear();
    source->summary = c.summary;
    rdd::DbSelectArea(area_);
    rdd::DbGoto(1);
    EXPECT_EQ(sum->Print(device, 0, 0, false, 1000, false, nullptr, {}), 39);
    EXPECT_EQ(g_totals.calls, c.calls) << c.summary;
    EXPECT_EQ(dc.Drawn(), "");
  }
}

TEST_F(CrossTabFieldTest, AnAggregateOutsideTheFiveGivesNoCellsAndAnEmptyTotal) {
  source->function = 9;
  rdd::DbSelectArea(area_);
  rdd::DbGoto(1);
  EXPECT_EQ(sum->Print(device, 0, 0, true, 1000, false, nullptr, {}), 39);
  EXPECT_EQ(g_totals.calls, 0);
  EXPECT_EQ(dc.Drawn(), "");
  // The empty total cell stands at the field's own position.
  const auto comments = dc.Named("GdiComment");
  // No text is output, yet the total cell still logs its pair of comments; two of them therefore
  // mean that no column cell was printed.
  ASSERT_EQ(comments.size(), 2u);
  EXPECT_EQ(comments[0].args[2], 10);
}

TEST_F(CrossTabFieldTest, WithoutItsTableTheRowHasNoCellsAndAnEmptyTotal) {
  source->alias = "NOSUCHALIAS";
  rdd::DbSelectArea(area_);
  EXPECT_EQ(sum->Print(device, 0, 0, true, 1000, false, nullptr, {}), 39);
  EXPECT_EQ(g_totals.orders.size(), 0u);
  EXPECT_EQ(rdd::Select(), area_);
  EXPECT_EQ(sum->AbsLeft(), 10);
}

TEST_F(CrossTabFieldTest, TotalFieldPrintsItsExpressionPerColumnThenTheGrandTotalOnce) {
  kw::kwTotalField total(gui::Point{10, 20}, gui::Dimension{50, 20}, "",
                         rt::Value(rt::ObjectRef(source)));
  total.FONTNAME = "Arial";
  total.FONTHEIGHT = 12;
  // Its own expression reads the column NCOLREC points at.
  total.EXPBLK = rt::Value(
      rt::MakeBlock([this](rt::Args) { return rt::Value("c" + std::to_string(source->colRec)); }));
  total.PrintInit();
  // Set by hand, because no sum field prints in this test to build the grand total up.
  g_totals.grand = 17;
  // NCOLREC holds the place in text order, not the id: id 1 has place 2 and prints c2 at 59, id 2
  // has place 1 and prints c1 at 10.
  EXPECT_EQ(total.Print(device, 0, 0, true, 1000, false, nullptr, {}), 39);
  const std::vector<std::pair<std::string, int>> first = {
      {"c2", 10 + p}, {"c1", 10}, {"c3", 10 + 2 * p}, {"17", 10 + 3 * p}};
  EXPECT_EQ(Cells(), first);
  EXPECT_EQ(source->colRec, 0);
  // The grand total was cleared as it was answered.
  dc.calls.clear();
  total.Print(device, 0, 0, true, 1000, false, nullptr, {});
  EXPECT_EQ(Cells().back(), (std::pair<std::string, int>{"0", 10 + 3 * p}));
  // Its own expression is back after the total cell.
  EXPECT_EQ(total.EXPBLK.AsBlock()->Eval().AsString(), "c0");
  // Measuring answers AbsTop and computes nothing.
  g_totals.calls = 0;
  // LSUMMARY is still true here, yet unlike the sum field this one makes no calls while measuring.
  EXPECT_EQ(total.Print(device, 0, 0, false, 1000, false, nullptr, {}), 39);
  EXPECT_EQ(g_totals.calls, 0);
}

TEST(kwCTFieldMacro, CallTextNamesTheRegisteredSourceAndTheFieldWithoutBlanks) {
  auto source = std::make_shared<FakeSource>();
  const rt::Value v{rt::ObjectRef(source)};
  kw::kwCTField unregistered(v, 8001, "Row.Row");
  EXPECT_EQ(unregistered.MacroExpression(), "KWDSGetField(0,8001)");
  const uint32_t id = kw::RegisterObject(v);
  kw::kwCTField total(v, 8004, "Sum.Total");
  EXPECT_EQ(total.MacroExpression(), "KWDSGetField(" + std::to_string(id) + ",8004)");
  EXPECT_EQ(total.CABSNAME, "Sum.Total");
  // The section's expression rewriter reaches both by name.
  auto shared = std::make_shared<kw::kwCTField>(v, 8005, "Sum.Tag");
  const rt::Value field{rt::ObjectRef(shared)};
  EXPECT_EQ(rt::IVarGet(field, rt::Symbol("CABSNAME")).AsString(), "Sum.Tag");
  EXPECT_EQ(rt::IVarGet(field, rt::Symbol("MACROEXPRESSION")).AsString(),
            "KWDSGetField(" + std::to_string(id) + ",8005)");
  kw::UnRegisterObject(id);
}

}  // namespace
