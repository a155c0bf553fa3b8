/*
 * Checks how the fixed-text field classes read their records, come out of the object factory and
 * print. The printing tests log the drawing calls on a LogDC and read text and position back from
 * that log. For the column field a fake cross-tab source answers, by name, the calls the field
 * makes while printing: the field points NCOLREC at a column, evaluates its block, which reads the
 * same number, and puts the old value back at the end. Counters for evaluations and translations
 * show when the source is consulted at all.
 */
#include "objects/kwFixedField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ObjectsTestSupport.h"
#include "objects/CreateKwDrawObject.h"
#include "objects/KwCrossTabField.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Object.h"

namespace {

using objtest::LogDC;
using objtest::Record;
using objtest::ScratchReport;

// A cross-tab source with the members the fields reach by name: its columns in the order they
// were met (ids 1, 2, ...), kept sorted by text for the positions.
class FakeCrossTab : public rt::Object {
  RT_DECLARE_CLASS()

 public:
  std::vector<std::string> met;  // column texts by id
  int32_t colRec = 0;
  int translations = 0;
  // The position of column `id` in the text order; 0 when there is none.
  int32_t Translate(int32_t id) {
    // Counts the calls made by AtPosition too, so a test can compare it with zero but cannot read
    // it as the number of calls the field made.
    ++translations;
    if (id < 1 || id > static_cast<int32_t>(met.size())) return 0;
    // One more than the number of smaller texts: with B, A, C met in that order, id 1 has one text
    // below it and gets position 2. Equal texts would share a position.
    int32_t pos = 1;
    for (const std::string& t : met)
      if (t < met[id - 1]) ++pos;
    return pos;
  }
  // The text of the column at position `pos`.
  std::string AtPosition(int32_t pos) {
    // Inverts Translate by trying each id. A position that no column has, such as 0, gives the
    // empty text; if two columns shared a position, the lower id would win.
    for (size_t id = 1; id <= met.size(); ++id)
      if (Translate(static_cast<int32_t>(id)) == pos) return met[id - 1];
    return {};
  }
};

// NCOLREC needs both directions, since the field reads the old value, sets its own and restores
// the old one. A call without arguments translates id 0, which gives 0.
void DescribeFake(rt::ClassInfo& c) {
  c.Method("TranslateColumnRecord", [](rt::Object& o, rt::Args a) {
    return rt::Value(static_cast<FakeCrossTab&>(o).Translate(a.empty() ? 0 : a[0].AsLong()));
  });
  c.Method("_GetSumText", [](rt::Object&, rt::Args) { return rt::Value("Sum"); });
  c.Access("NCOLREC",
           [](rt::Object& o) { return rt::Value(static_cast<FakeCrossTab&>(o).colRec); });
  c.Assign("NCOLREC", [](rt::Object& o, const rt::Value& v) {
    static_cast<FakeCrossTab&>(o).colRec = v.AsLong();
  });
}

RT_DEFINE_CLASS(FakeCrossTab, rt::Object, "FakeFixedFieldCrossTab", DescribeFake)

std::string RectRecord() {
  return Record(2, {"10", "20", "100", "30", "1", "0", "0",  "0",   "0",   "1",   "0", "0",  "0",
                    "0",  "1",  "0",   "0",  "0", "0", "1",  "0",   "0",   "0",   "0", "13", "",
                    "0",  "0",  "0",   "-2", "2", "2", "-2", "255", "255", "255", "N", "22", "22"});
}

TEST(kwFixedFieldRead, TheOwnRecordComesFirstAndKeepsTheFixedText) {
  ScratchReport r(Record(1, {"Heading", "ignored"}) + RectRecord() +
                  Record(3, {"x", "", "Arial", "10", "N", "N", "N", "0", "0", "0", "0", "Y", "N",
                             "N", "N", "0"}));
  kw::kwRowField f;
  ASSERT_TRUE(f.ImportCfg(r.Args(), 0));
  EXPECT_EQ(f.FixedText(), "Heading");
  EXPECT_EQ(f.EXPRESSION, "x");
  EXPECT_EQ(f.BoundingBox(), gui::BoundingBox(10, 20, 100, 30));
  // All three records must be used up, because whatever follows a field in the file is read from
  // where the field stopped.
  EXPECT_EQ(r.file().Remaining(), 0u);
}

TEST(kwFixedFieldFactory, CodesMakeTheFieldClassesWithTheirBorders) {
  // The factory finds a creator by its code, so the registration has to come before the first
  // object is made.
  kw::RegisterFieldClasses();
  struct Case {
    int code;
    int borders;
  };
  const Case kCases[] = {{2, 0}, {8, 0}, {9, 1}, {10, 1}, {11, 1}, {12, 1}, {13, 1}};
  for (const Case& c : kCases) {
    kw::DrawObjectRef o = kw::CreateKwDrawObject(c.code, {0, 0}, {0, 0});
    ASSERT_NE(o, nullptr) << c.code;
    EXPECT_EQ(o->ObjType(), c.code);
    EXPECT_EQ(o->LEFTTHICKNESS, c.borders) << c.code;
    EXPECT_EQ(o->BOTTOMTHICKNESS, c.borders) << c.code;
    EXPECT_NE(dynamic_cast<kw::kwField*>(o.get()), nullptr);
  }
  // A fixed field from the factory starts with an empty text until its record is read.
  auto fixed = std::dynamic_pointer_cast<kw::kwFixedField>(kw::CreateKwDrawObject(8, {}, {}));
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed->FixedText(), "");
  // The class registry knows the family by name.
  EXPECT_TRUE(rt::ClassRegistry::Global().Find("kwSumField")->IsA("kwField"));
  EXPECT_TRUE(rt::ClassRegistry::Global().Find("kwTagField")->IsA("kwFixedField"));
  // Other tests see the factory as it was.
  for (int code : {2, 8, 9, 10, 11, 12, 13}) kw::RegisterDrawObjectCreator(code, {});
}

class ColFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source = std::make_shared<FakeCrossTab>();
    field = std::make_unique<kw::kwColField>(gui::Point{10, 20}, gui::Dimension{50, 20}, "",
                                             rt::Value(rt::ObjectRef(source)));
    field->FONTNAME = "Arial";
    field->FONTHEIGHT = 12;
    // The column heading: the text of the column NCOLREC points at.
    field->EXPBLK = rt::Value(rt::MakeBlock([this](rt::Args) {
      ++evaluations;
      return rt::Value(source->AtPosition(source->colRec));
    }));
    field->PrintInit();
  }
  // The text drawn and the left edge of the box in each cell, in drawing order.
  std::vector<std::pair<std::string, int>> Cells() {
    std::vector<std::pair<std::string, int>> out;
    int left = 0;
    for (const auto& c : dc.calls) {
      if (c.name == "GdiComment" && c.args[0] == 0xFFFE) left = c.args[2];
      if (c.name == "ExtTextOut") out.push_back({c.text, left});
    }
    return out;
  }
  // Declared before the device, which is built from its address, so that it is constructed first
  // and destroyed last.
  LogDC dc;
  kw::FixedDrawDevice device{&dc, &dc, nullptr};
  std::shared_ptr<FakeCrossTab> source;
  std::unique_ptr<kw::kwColField> field;
  int evaluations = 0;
};

// Cells are drawn in the order the columns were met but placed by text order. With the offset 5
// the first place is 10 + 5 = 15, and B, at position 2, lands one pitch further, at 64. The result
// 39 is top 20 plus height 20 less 1.
TEST_F(ColFieldTest, ColumnsStandInTextOrderThenTheAggregateName) {
  source->met = {"B", "A", "C"};
  const int p = 49;  // width 50 less the shared border line
  EXPECT_EQ(field->Print(device, 5, 0, true, 1000, false, nullptr, {}), 39);
  const std::vector<std::pair<std::string, int>> expected = {
      {"B", 15 + p}, {"A", 15}, {"C", 15 + 2 * p}, {"Sum", 15 + 3 * p}};
  EXPECT_EQ(Cells(), expected);
  EXPECT_EQ(evaluations, 3);  // once per column; the heading takes the given text
  EXPECT_EQ(source->colRec, 0);
}

TEST_F(ColFieldTest, WithoutColumnsOnlyTheHeadingAtTheOwnPosition) {
  EXPECT_EQ(field->Print(device, 0, 0, true, 1000, false, nullptr, {}), 39);
  const std::vector<std::pair<std::string, int>> expected = {{"Sum", 10}};
  EXPECT_EQ(Cells(), expected);
  // The aggregate heading comes from _GetSumText, so the field's own block is not needed for it.
  EXPECT_EQ(evaluations, 0);
}

TEST_F(ColFieldTest, MeasuringEvaluatesNothing) {
  source->met = {"A"};
  // A value that fits no column, so that any change made while measuring would show.
  source->colRec = 7;
  EXPECT_EQ(field->Print(device, 0, 0, false, 1000, false, nullptr, {}), 39);
  EXPECT_EQ(evaluations, 0);
  EXPECT_EQ(source->translations, 0);
  EXPECT_EQ(source->colRec, 7);
  EXPECT_TRUE(dc.calls.empty());
}

TEST_F(ColFieldTest, ABorderWiderThanOnePixelWidensThePitch) {
  source->met = {"A", "B"};
  field->LEFTTHICKNESS = 3;
  field->RIGHTTHICKNESS = 2;
  field->Print(device, 0, 0, true, 1000, false, nullptr, {});
  // The left border of 3 adds 2 and the right border of 2 adds 1, as the first pixel of each adds
  // nothing; less the shared line that makes 52, so the cells start at 10, 62 and 114.
  const int p = 50 + 2 + 1 - 1;
  const std::vector<std::pair<std::string, int>> expected = {
      {"A", 10}, {"B", 10 + p}, {"Sum", 10 + 2 * p}};
  EXPECT_EQ(Cells(), expected);
}

TEST(kwColFieldSource, AFieldWithoutASourcePrintsTheEmptyHeading) {
  LogDC dc;
  kw::FixedDrawDevice device(&dc, &dc, nullptr);
  kw::kwColField f(gui::Point{0, 0}, gui::Dimension{40, 20});
  // The block would give x, so the empty log shows that its value does not stand in for the
  // missing heading.
  f.EXPBLK = rt::Value(rt::ConstBlock(rt::Value("x")));
  f.PrintInit();
  EXPECT_EQ(f.Print(device, 0, 0, true, 1000, false, nullptr, {}), 19);
  EXPECT_EQ(dc.Drawn(), "");
}

TEST(kwTagFieldPrint, RowAndTagFieldsPrintLikeAPlainField) {
  LogDC dc;
  kw::FixedDrawDevice device(&dc, &dc, nullptr);
  // The fixed text differs from the block's value, so the log tells which of the two is printed.
  kw::kwRowField row(gui::Point{0, 0}, gui::Dimension{80, 20}, "fixed");
  kw::kwTagField tag(gui::Point{0, 0}, gui::Dimension{80, 20});
  for (kw::kwField* f : std::vector<kw::kwField*>{&row, &tag}) {
    // Both fields draw on the same log; uncleared, it would read "value|value|" after the second
    // one.
    dc.calls.clear();
    f->EXPBLK = rt::Value(rt::ConstBlock(rt::Value("value")));
    f->PrintInit();
    EXPECT_EQ(f->Print(device, 0, 0, true, 1000, false, nullptr, {}), 19);
    EXPECT_EQ(dc.Drawn(), "value|");
  }
}

}  // namespace
