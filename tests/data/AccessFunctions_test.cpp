// The object registry and the functions rewritten expressions call: field reads by work area,
// variable values and data-source fields by registration number, report-state questions and the
// sortable number text.
#include <algorithm>

#include "DataTestEnv.h"
#include "core/KwEval.h"
#include "data/AccessFunctions.h"
#include "data/DataRoles.h"
#include "data/ObjectRegistry.h"
#include "data/ReportState.h"
#include "data/kwVariable.h"
#include "platform/rdd/WorkAreas.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Object.h"

namespace kwtest {
namespace {

// A section as the variables see it.
class TestSection : public rt::Object, public kw::VariableScope {
 public:
  // Hands out the list itself, so a test changes what the variable functions see by assigning to
  // vars.
  const kw::VariableList& Variables() const override { return vars; }
  kw::VariableList vars;
};

// A data source whose pseudo-field id answers id * 2.
class TestSource : public rt::Object, public kw::FieldSource {
 public:
  // Doubling shows that the id reached the source unchanged: 8001 must come back as 16002.
  rt::Value FieldGet(const rt::Value& id) override { return rt::Value(id.AsDouble() * 2); }
};

// A group and a device reached by name, as the print engine's classes are.
class TestGroup : public rt::Object {
  RT_DECLARE_CLASS()
 public:
  // The default count lets the class be made without arguments as well.
  explicit TestGroup(int32_t n = 0) : members(n) {}
  int32_t members;
};
// The member count is published under a name because GroupMembers is given plain objects and has
// to ask for it by name. The cast relies on the accessor being called for objects of this class
// only.
RT_DEFINE_CLASS(TestGroup, rt::Object, "TestGroup", [](rt::ClassInfo& c) {
  c.Access("nMembers", [](rt::Object& o) { return rt::Value(static_cast<TestGroup&>(o).members); });
})

class TestDevice : public rt::Object {
  RT_DECLARE_CLASS()
 public:
  bool print = false, preview = false, exportRun = false;
};
// The three flags are published under the same names as the functions that expressions call,
// InPrint, InPreview and InExport, so a test sets a plain bool and sees it through the engine.
RT_DEFINE_CLASS(TestDevice, rt::Object, "TestDevice", [](rt::ClassInfo& c) {
  c.Access("InPrint", [](rt::Object& o) { return rt::Value(static_cast<TestDevice&>(o).print); })
      .Access("InPreview",
              [](rt::Object& o) { return rt::Value(static_cast<TestDevice&>(o).preview); })
      .Access("InExport",
              [](rt::Object& o) { return rt::Value(static_cast<TestDevice&>(o).exportRun); });
})

std::shared_ptr<kw::kwVariable> VariableWith(rt::Value value) {
  // The value is put straight into uValue, so the tests read a known value without evaluating an
  // expression for it first.
  auto v = std::make_shared<kw::kwVariable>(1u);
  v->uValue = std::move(value);
  return v;
}

using Registry = DataEnv;

TEST_F(Registry, IdsStayFixedAndOnlyTrailingGapsGo) {
  auto a = std::make_shared<TestSection>(), b = std::make_shared<TestSection>(),
       c = std::make_shared<TestSection>();
  EXPECT_EQ(kw::RegisterObject(rt::Value(rt::ObjectRef(a))), 1u);
  EXPECT_EQ(kw::RegisterObject(rt::Value(rt::ObjectRef(b))), 2u);
  EXPECT_EQ(kw::RegisterObject(rt::Value(rt::ObjectRef(c))), 3u);
  // Removing an entry in the middle leaves a gap, since closing it would change the id of the
  // third object, which rewritten expressions hold as a number. The count therefore stays 3.
  kw::UnRegisterObject(2);
  EXPECT_EQ(kw::RegisteredObjectCount(), 3u);
  EXPECT_TRUE(kw::RegisteredObject(2).IsNil());
  EXPECT_EQ(kw::RegisteredObject(3).AsObject().get(), c.get());
  kw::UnRegisterObject(3);  // the gap at 2 goes with it
  // With 3 gone, the gap at 2 is at the end too, so the count falls from 3 to 1 and the next
  // object gets id 2.
  EXPECT_EQ(kw::RegisteredObjectCount(), 1u);
  EXPECT_EQ(kw::RegisterObject(rt::Value(rt::ObjectRef(b))), 2u);
  // Zero, one past the end and a huge id must all be ignored; the count of 2 shows that no entry
  // was touched.
  for (uint32_t bad : {0u, 3u, 4000000000u}) {
    kw::UnRegisterObject(bad);
    EXPECT_EQ(kw::RegisteredObjectCount(), 2u) << bad;
  }
  EXPECT_TRUE(kw::RegisteredObject(-1).IsNil());
}

TEST_F(Registry, VariableValuesAreReadByIdAndPosition) {
  auto section = std::make_shared<TestSection>();
  section->vars = {VariableWith(rt::Value(int32_t{10})), VariableWith(rt::Value("two"))};
  auto id = kw::RegisterObject(rt::Value(rt::ObjectRef(section)));
  auto source = std::make_shared<TestSource>();
  auto dsId = kw::RegisterObject(rt::Value(rt::ObjectRef(source)));
  // Registered and removed at once, so an id that was valid for a moment lies just past the end
  // when the cases run.
  kw::UnRegisterObject(kw::RegisterObject(rt::Value(int32_t{5})));  // a removed tail entry

  struct Case {
    std::string expr;
    rt::Value expected;  // NIL: the evaluation fails
  };
  const std::string s = std::to_string(id), d = std::to_string(dsId);
  // Positions count from 1, so 0 and 3 both miss a list of two. The id must be a number: the text
  // '1' fails although its digit names a registered object.
  const Case cases[] = {
      {"kwVarValue(" + s + ",1)", rt::Value(int32_t{10})},
      {"kwVarValue(" + s + ",2)", rt::Value("two")},
      {"kwVarValue(" + s + ",3)", {}},  // beyond the variables
      {"kwVarValue(" + s + ",0)", {}},
      {"kwVarValue(" + d + ",1)", {}},  // a data source holds no variables
      {"kwVarValue(99,1)", {}},
      {"kwVarValue(0,1)", {}},
      {"kwVarValue('1',1)", {}},
      {"KWDSGetField(" + d + ",8001)", rt::Value(16002.0)},
      {"KWDSGetField(" + s + ",8001)", {}},  // a section has no FieldGet
      {"KWDSGetField(77,8001)", {}},
  };
  for (const Case& c : cases) {
    int depth = rt::EvalDepth();
    rt::Value got = Eval(c.expr);
    EXPECT_TRUE(got.ExactlyEquals(c.expected)) << c.expr << " gave " << got.ValType();
    // A failing call leaves the evaluator early, so the depth must be restored on that path too;
    // otherwise every failure would bring later evaluations closer to a nesting limit.
    EXPECT_EQ(rt::EvalDepth(), depth) << c.expr;
  }
  // Failures inside an evaluation end as NIL for the caller and must not open a dialog.
  EXPECT_TRUE(errorDialogs_.empty());
}

// An id whose object is replaced answers from the new object, even one made where the old one
// lay: the variables of a section that is gone are never read again.
TEST_F(Registry, AReplacedObjectAnswersForItself) {
  const int depth = rt::EvalDepth();
  auto first = std::make_shared<TestSection>();
  first->vars = {VariableWith(rt::Value("old"))};
  const auto id = kw::RegisterObject(rt::Value(rt::ObjectRef(first)));
  const std::string call = "kwVarValue(" + std::to_string(id) + ",1)";
  EXPECT_EQ(Eval(call).AsString(), "old");
  kw::UnRegisterObject(id);
  // The last reference goes here, so the memory is free and a later section may get the same
  // address. Anything remembered by address would then answer "old".
  first.reset();
  for (int round = 0; round < 3; ++round) {
    auto source = std::make_shared<TestSource>();
    // The freed id was the last one and is handed out again, so the unchanged call text now meets
    // an object of another kind.
    ASSERT_EQ(kw::RegisterObject(rt::Value(rt::ObjectRef(source))), id);
    EXPECT_TRUE(Eval(call).IsNil()) << "a data source holds no variables";
    kw::UnRegisterObject(id);
    source.reset();
    auto next = std::make_shared<TestSection>();
    // The value is the round number, so an answer left over from an earlier round would not match.
    next->vars = {VariableWith(rt::Value(int32_t{round}))};
    ASSERT_EQ(kw::RegisterObject(rt::Value(rt::ObjectRef(next))), id);
    EXPECT_TRUE(Eval(call).ExactlyEquals(rt::Value(int32_t{round})));
    kw::UnRegisterObject(id);
  }
  EXPECT_EQ(rt::EvalDepth(), depth);
  EXPECT_TRUE(errorDialogs_.empty());
}

TEST_F(Registry, AReferenceOutsideAGuardReachesTheErrorBlock) {
  bool raised = false;
  // The block's result takes the place of the failed call's value, so "substitute" arrives as the
  // return value of kwVarValue.
  rt::ErrorBlockGuard trap(rt::MakeBlock([&](rt::Args) {
    raised = true;
    return rt::Value("substitute");
  }));
  rt::Value got = kw::kwVarValue(42, 1);
  EXPECT_TRUE(raised);
  EXPECT_EQ(got.AsString(), "substitute");
}

TEST_F(Registry, FieldGetReadsTheNamedAreaAndKeepsTheSelection) {
  // Each row gives name, type, length and decimals, so NAME holds eight characters and QTY a
  // number of five digits.
  rt::Array structure =
      rt::Array::Of({rt::Value(rt::Array::Of({"NAME", "C", int32_t{8}, int32_t{0}})),
                     rt::Value(rt::Array::Of({"QTY", "N", int32_t{5}, int32_t{0}}))});
  std::string file = (dir_ / "items.dbf").string();
  ASSERT_TRUE(rdd::DbCreate(file, structure, "DBFCDX"));
  rdd::DbSelectArea(3);
  ASSERT_TRUE(rdd::DbUseArea(false, "DBFCDX", file, "ITEMS"));
  // The new table has no records, so one must be appended before the fields can be written.
  ASSERT_TRUE(rdd::DbAppend());
  rdd::FieldPut(1, rt::Value("bolt"));
  rdd::FieldPut(2, rt::Value(int32_t{42}));
  // Another area is selected on purpose: kwFieldGet has to switch to area 3 for the read and then
  // come back.
  rdd::DbSelectArea(1);

  struct Case {
    const char* expr;
    rt::Value expected;
  };
  // A character field comes back at its full length, so "bolt" has four blanks after it to fill
  // the eight.
  const Case cases[] = {
      {"kwFieldGet(3,1)", rt::Value("bolt    ")},
      {"kwFieldGet(3,2)", rt::Value(int32_t{42})},
      {"kwFieldGet(3,9)", {}},  // no such field: NIL, no error
      {"kwFieldGet(4,1)", {}},  // unused area
      {"kwFieldGet(0,1)", {}},
  };
  for (const Case& c : cases) {
    rt::Value got = Eval(c.expr);
    EXPECT_TRUE(got.ExactlyEquals(c.expected)) << c.expr << ": " << got.ValType();
    // Checked after the failing reads as well, because a selection left on the wrong area would
    // misdirect whatever reads the current area next.
    EXPECT_EQ(rdd::Select(), 1) << c.expr;
  }
  // Unguarded, a bad position still answers NIL without reaching the error block.
  bool raised = false;
  rt::ErrorBlockGuard spy(rt::MakeBlock([&](rt::Args) {
    raised = true;
    return rt::Value();
  }));
  EXPECT_TRUE(kw::kwFieldGet(3, 9).IsNil());
  EXPECT_FALSE(raised);
}

TEST_F(Registry, ReportStateFunctionsReadWhatTheEngineWrote) {
  // Before any run: no device, so every run question answers TRUE.
  EXPECT_TRUE(Eval("InPrint() .AND. InPreview() .AND. InExport()").AsLogical());
  EXPECT_EQ(Eval("PgNo()").AsLong(), 0);

  // Starting a run sets the page number to 1 and clears the end flag, so both are checked before
  // the setters change them.
  kw::BeginReportRun();
  EXPECT_EQ(Eval("PgNo()").AsLong(), 1);
  EXPECT_FALSE(Eval("KwEOF()").AsLogical());
  auto device = std::make_shared<TestDevice>();
  device->preview = true;
  kw::SetCurrentDevice(rt::Value(rt::ObjectRef(device)));
  kw::SetCurrentPageNo(4);
  kw::SetCurrentPageCount(9);
  kw::SetReportEnd(true);
  kw::SetSectionEnd(true);
  // The two counts differ, so the answers 3 and 7 also show that groups are numbered from 1 in
  // array order.
  kw::SetCurrentGroups(rt::Array::Of({rt::Value(rt::ObjectRef(std::make_shared<TestGroup>(3))),
                                      rt::Value(rt::ObjectRef(std::make_shared<TestGroup>(7)))}));
  struct Case {
    const char* expr;
    rt::Value expected;
  };
  // Only preview is set on the device, so each of the three run questions must read its own flag.
  // A group number out of range, or none at all, answers 0 and not an error.
  const Case cases[] = {
      {"InPrint()", rt::Value(false)},
      {"InPreview()", rt::Value(true)},
      {"InExport()", rt::Value(false)},
      {"PgNo()", rt::Value(int32_t{4})},
      {"PgCount()", rt::Value(int32_t{9})},
      {"KwEOF()", rt::Value(true)},
      {"KwSectionEOF()", rt::Value(true)},
      {"GroupMembers(1)", rt::Value(int32_t{3})},
      {"GroupMembers(2)", rt::Value(int32_t{7})},
      {"GroupMembers(0)", rt::Value(int32_t{0})},
      {"GroupMembers(3)", rt::Value(int32_t{0})},
      {"GroupMembers(-1)", rt::Value(int32_t{0})},
      {"GroupMembers()", rt::Value(int32_t{0})},
  };
  for (const Case& c : cases) EXPECT_TRUE(Eval(c.expr).ExactlyEquals(c.expected)) << c.expr;

  // The device stays after the run: the answers come from the last run's device.
  kw::BeginReportRun();
  EXPECT_TRUE(Eval("InPreview()").AsLogical());
  EXPECT_EQ(Eval("GroupMembers(1)").AsLong(), 0);  // a new run starts with no groups
}

TEST_F(Registry, Num2StrSortsInNumericOrder) {
  struct Case {
    rt::Value value;
    int width, decimals;
    const char* expected;
  };
  // The first character is 1 for zero and above and 0 below. A negative number has each digit
  // taken from 9 so that larger amounts sort first: -5 at width 3 is 005, then 994, giving "0994",
  // and -10 gives "0989". A number too wide becomes stars, and question marks when negative.
  const Case cases[] = {
      {rt::Value(int32_t{5}), 3, 0, "1005"},     {rt::Value(int32_t{0}), 3, 0, "1000"},
      {rt::Value(int32_t{-5}), 3, 0, "0994"},    {rt::Value(int32_t{-10}), 3, 0, "0989"},
      {rt::Value(-1.25), 5, 2, "098.74"},        {rt::Value(1.25), 5, 2, "101.25"},
      {rt::Value(int32_t{12345}), 3, 0, "1***"}, {rt::Value(int32_t{-12345}), 3, 0, "0???"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kw::kwNum2Str(c.value, rt::Value(int32_t{c.width}), rt::Value(int32_t{c.decimals})),
              c.expected)
        << c.expected;

  // The separator is a global setting and is put back below, since the texts that follow are built
  // with the point again.
  rt::SetDecimalSep(',');
  EXPECT_EQ(kw::kwNum2Str(rt::Value(-1.25), rt::Value(int32_t{5}), rt::Value(int32_t{2})),
            "098,74");
  rt::SetDecimalSep('.');

  // Byte order of the texts is the numeric order of the values.
  const double values[] = {-999.99, -100, -10.5, -10.25, -1, -0.01, 0, 0.01, 3, 10.5, 999.99};
  // Width 7 with two decimals holds every value here. Around zero the texts are "09999.98" for
  // -0.01, "10000.00" for 0 and "10000.01" for 0.01, so the leading character keeps the signs
  // apart.
  std::vector<std::string> texts;
  for (double v : values)
    texts.push_back(kw::kwNum2Str(rt::Value(v), rt::Value(int32_t{7}), rt::Value(int32_t{2})));
  for (size_t i = 1; i < texts.size(); ++i)
    EXPECT_LT(texts[i - 1], texts[i]) << values[i - 1] << " vs " << values[i];
  EXPECT_EQ(Eval("kwNum2Str(-5, 3, 0)").AsString(), "0994");
  // A text in place of the number makes the evaluation fail, so the result is NIL and not a sort
  // key.
  EXPECT_TRUE(Eval("kwNum2Str('x', 3, 0)").IsNil());
}

}  // namespace
}  // namespace kwtest
