// Report variables: reading their record, compiling their expressions through the section,
// the reset levels, updates, host-set values and the reference text expressions read them by.
#include <cstdio>

#include "DataTestEnv.h"
#include "core/CfgRecord.h"
#include "core/LanguageLibrary.h"
#include "core/ReportFile.h"
#include "data/DataRoles.h"
#include "data/ObjectRegistry.h"
#include "data/kwVariable.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Object.h"

namespace kwtest {
namespace {

// A section that compiles texts as they are (no rewriting) and fails like the real compiler:
// NIL for text that does not compile.
class CompilingSection : public rt::Object,
                         public kw::VariableScope,
                         public kw::ExpressionCompiler {
 public:
  const kw::VariableList& Variables() const override { return vars; }
  // The error text is dropped here and empty text never reaches the compiler, so the messages
  // counted in errorDialogs_ have to come from the code that calls ExpBlk.
  rt::Value ExpBlk(const std::string& text) override {
    rt::BlockRef block;
    std::string error;
    if (text.empty() || !rt::MacroCompileNoRaise(text, block, error)) return {};
    return rt::Value(block);
  }
  kw::VariableList vars;
  // Handed to the constructor of each variable made by Add; a reference text carries it, which is
  // how an evaluated text gets back to this section.
  uint32_t id = 0;
};

class Variables : public DataEnv {
 protected:
  void SetUp() override {
    DataEnv::SetUp();
    section_ = std::make_shared<CompilingSection>();
    // Registering must come before the first Add, which copies the id into the new variable.
    section_->id = kw::RegisterObject(rt::Value(rt::ObjectRef(section_)));
  }
  // A variable appended to the section at the next position.
  kw::kwVariable& Add(const std::string& reset, const std::string& ini, const std::string& update) {
    auto v = std::make_shared<kw::kwVariable>(section_->id);
    v->cName = "V" + std::to_string(section_->vars.size() + 1);
    v->cReset = reset;
    // Positions count from 1: the size is read before the push_back, so the first variable is V1
    // at position 1.
    v->nIniPos = static_cast<uint32_t>(section_->vars.size() + 1);
    v->cIniExp = rt::Value(ini);
    v->cUpdateExp = update;
    section_->vars.push_back(v);
    return *v;
  }
  std::shared_ptr<CompilingSection> section_;
};

// Puts 99 in the value before each reset and looks for the 0 of uSetValue afterwards, so a reset
// that does not apply leaves 99 standing. There is no initial expression, so uSetValue alone
// supplies the reset value.
TEST_F(Variables, ResetLevelsDecideWhichResetsApply) {
  struct Case {
    std::string reset;
    uint32_t level;
    bool bySection, byPage, byGroup;
  };
  // A page variable also answers to the section reset, while a report variable answers to none of
  // the three narrower ones. Text that is none of the constants, such as "Region", makes a group
  // variable bound to that name.
  const Case cases[] = {
      {kw::RESET_AT_REPORT(), kw::kwVariable::kReport, false, false, false},
      {kw::RESET_AT_SECTION(), kw::kwVariable::kSection, true, false, false},
      {kw::RESET_AT_PAGE(), kw::kwVariable::kPage, true, true, false},
      {"Region", kw::kwVariable::kGroup, true, false, true},
  };
  for (const Case& c : cases) {
    kw::kwVariable v(1);
    v.cReset = c.reset;
    v.uSetValue = rt::Value(int32_t{0});
    v.uValue = rt::Value(int32_t{99});
    v.ReportReset();  // every level is reset by the report reset
    EXPECT_EQ(v.nReset, c.level) << c.reset;
    EXPECT_EQ(v.uValue.AsLong(), 0) << c.reset;
    auto resetBy = [&](auto step) {
      // The mark is set again for each step; otherwise the 0 left by an earlier reset would pass
      // for the work of this one.
      v.uValue = rt::Value(int32_t{99});
      step();
      return v.uValue.AsLong() == 0;
    };
    EXPECT_EQ(resetBy([&] { v.SectionReset(); }), c.bySection) << c.reset;
    EXPECT_EQ(resetBy([&] { v.PageReset(); }), c.byPage) << c.reset;
    EXPECT_EQ(resetBy([&] { v.GroupReset("Region"); }), c.byGroup) << c.reset;
    // Group names are compared with their case: "region" does not even reset the variable that
    // belongs to "Region".
    EXPECT_FALSE(resetBy([&] { v.GroupReset("region"); })) << c.reset;
  }
  kw::kwVariable fresh(1);
  EXPECT_EQ(fresh.cReset, kw::RESET_AT_SECTION());
  fresh.ReportReset();
  EXPECT_EQ(fresh.nReset, kw::kwVariable::kSection);
}

TEST_F(Variables, RunningTotalThroughItsOwnReference) {
  kw::kwVariable& total = Add(kw::RESET_AT_SECTION(), "10", "");
  // The text can only be built after Add, because the reference contains the owner's id and the
  // position that Add assigns.
  total.cUpdateExp = total.MacroExpression() + " + 1";
  kw::VariablesInitExpressions(section_->vars, *section_);
  EXPECT_EQ(total.uValue.AsLong(), 10);  // the initial value right after compiling
  // Each update reads the value the last one stored: 10 becomes 11, 12, then 13.
  for (int i = 0; i < 3; ++i) kw::VariablesUpdate(section_->vars);
  EXPECT_EQ(total.uValue.AsLong(), 13);
  EXPECT_EQ(Eval(total.MacroExpression()).AsLong(), 13);
  kw::VariablesSectionReset(section_->vars);
  EXPECT_EQ(total.uValue.AsLong(), 10);
  EXPECT_TRUE(errorDialogs_.empty());
}

// Both texts are broken, "1 +" for want of an operand and "Upper(" for want of its end. Each gives
// one dialog, the initial expression's first, and the variable then lives on its host value.
TEST_F(Variables, TextsThatDoNotCompileAreShownAndLeaveTheVariableUsable) {
  kw::kwVariable& v = Add(kw::RESET_AT_PAGE(), "1 +", "Upper(");
  v.uSetValue = rt::Value("host");
  kw::VariablesInitExpressions(section_->vars, *section_);
  ASSERT_EQ(errorDialogs_.size(), 2u);
  EXPECT_NE(errorDialogs_[0].find(kw::kwLangString(4038) + "1 +"), std::string::npos)
      << errorDialogs_[0];
  EXPECT_NE(errorDialogs_[1].find(kw::kwLangString(4037) + "Upper("), std::string::npos)
      << errorDialogs_[1];
  // The state number tells of the failure too: 4141 here, against 4130 after a record is read
  // well.
  EXPECT_EQ(kw::KwertoState(), 4141);
  EXPECT_TRUE(v.bIniBlk.IsNil());
  EXPECT_TRUE(v.bUpdateBlk.IsNil());
  // With no block to evaluate, the reset falls back to uSetValue, and the update below leaves the
  // value as it is.
  v.ReportReset();
  EXPECT_EQ(v.uValue.AsString(), "host");
  v.Update();
  EXPECT_EQ(v.uValue.AsString(), "host");
}

TEST_F(Variables, FailingEvaluationsGiveNilWithoutAMessage) {
  // "1 + 'a'" compiles and fails only when evaluated, so this takes another path than the broken
  // texts above: no dialog, just NIL.
  kw::kwVariable& v = Add(kw::RESET_AT_SECTION(), "1", "1 + 'a'");
  kw::VariablesInitExpressions(section_->vars, *section_);
  EXPECT_EQ(v.uValue.AsLong(), 1);
  // Taken before the failing update, to show that the error unwinds the evaluation depth
  // completely.
  int depth = rt::EvalDepth();
  v.Update();
  EXPECT_TRUE(v.uValue.IsNil());
  EXPECT_EQ(rt::EvalDepth(), depth);
  EXPECT_TRUE(errorDialogs_.empty());
  // The result is 1 for this list of one variable, although its update expression still cannot be
  // evaluated.
  EXPECT_EQ(kw::VariablesExecuteExpressions(section_->vars), 1u);
}

TEST_F(Variables, AHostValueReplacesTheInitialExpression) {
  kw::kwVariable& counter = Add(kw::RESET_AT_REPORT(), "7", "");
  kw::VariablesInitExpressions(section_->vars, *section_);
  // Overwritten so that the 7 below can only come from evaluating the expression again.
  counter.uValue = rt::Value(int32_t{0});
  counter.ReportReset();
  EXPECT_EQ(counter.uValue.AsLong(), 7);  // evaluated anew at each reset
  // SetValue has to clear both the text and the compiled block; if the block stayed, the next
  // reset would bring back 7 instead of 5.
  counter.SetValue(rt::Value(int32_t{5}));
  EXPECT_EQ(counter.cIniExp.AsString(), "");
  EXPECT_TRUE(counter.bIniBlk.IsNil());
  counter.uValue = rt::Value(int32_t{0});
  counter.ReportReset();
  EXPECT_EQ(counter.uValue.AsLong(), 5);
}

TEST_F(Variables, ReferenceTextUsesPlainNumbers) {
  struct Case {
    uint32_t owner, pos;
    const char* expected;
  };
  const Case cases[] = {
      {3, 2, "kwVarValue(3,2)"},
      {12, 10, "kwVarValue(12,10)"},
      {123456, 1, "kwVarValue(123456,1)"},  // would not fit a five-column field
  };
  for (const Case& c : cases) {
    kw::kwVariable v(c.owner);
    v.nIniPos = c.pos;
    EXPECT_EQ(v.MacroExpression(), c.expected);
  }
}

// Builds "01", the payload's length as ten digits with leading zeros, then the payload: "abc"
// gives "010000000003abc".
std::string Record(const std::string& payload) {
  char len[16];
  std::snprintf(len, sizeof len, "%010zu", payload.size());
  return "01" + std::string(len) + payload;
}

TEST_F(Variables, ReadsItsRecordAndRefusesADamagedOne) {
  const char sep = '\1';
  struct Case {
    std::string stored;
    std::string reset;
  };
  const Case cases[] = {
      {"Page", kw::RESET_AT_PAGE()},
      {"Section", kw::RESET_AT_SECTION()},
      {"Report", kw::RESET_AT_REPORT()},
      {"Region", "Region"},
  };
  for (const Case& c : cases) {
    // The order is name, reset level, position, initial expression, update expression. With "Page"
    // the payload is 24 bytes, so its record starts "010000000024". Starting from a std::string
    // makes each + join text; a char pointer plus sep would only move the pointer.
    std::string payload =
        std::string("Total") + sep + c.stored + sep + "2" + sep + "0" + sep + "Total + 1";
    std::string path = WriteFile("var.rpt", Record(payload) + "tail");
    kw::ReportFile file(path);
    ASSERT_TRUE(file.IsOpen());
    kw::kwVariable v(4);
    EXPECT_TRUE(v.ImportCfg(file));
    EXPECT_EQ(kw::KwertoState(), 4130);
    EXPECT_EQ(v.cName, "Total");
    EXPECT_EQ(v.cReset, c.reset);
    EXPECT_EQ(v.nIniPos, 2u);
    EXPECT_EQ(v.cIniExp.AsString(), "0");
    EXPECT_EQ(v.cUpdateExp, "Total + 1");
    // The id comes from the constructor, as the record holds none.
    EXPECT_EQ(v.nVarId, 4u);
    EXPECT_EQ(file.ReadRaw(4), "tail");  // the file is left after the record
  }
  // A length beyond the end of the file is a read error raised to the reader's region.
  std::string path = WriteFile("bad.rpt", "010000009999Total");
  kw::ReportFile file(path);
  kw::kwVariable v(4);
  // The result is negated, so an import that quietly succeeded would give false and fail the test.
  bool broke = rt::Guarded([&] { return !v.ImportCfg(file); }, true);
  EXPECT_TRUE(broke);
}

TEST_F(Variables, OperationsAreReachableByName) {
  rt::Value arg(int32_t{3});
  // The single argument reaches the constructor as the owner's id, read back as NVARID.
  rt::ObjectRef obj = rt::ClassRegistry::Global().CreateInstance("kwVariable", rt::Args(&arg, 1));
  ASSERT_TRUE(obj);
  rt::Value v(obj);
  EXPECT_EQ(rt::IVarGet(v, rt::Symbol("NVARID")).AsLong(), 3);
  rt::IVarPut(v, rt::Symbol("USETVALUE"), rt::Value("x"));
  rt::Send(v, rt::Symbol("REPORTRESET"));
  EXPECT_EQ(rt::IVarGet(v, rt::Symbol("UVALUE")).AsString(), "x");
  // The level is the section level, since the reset text was left at its default.
  EXPECT_EQ(rt::IVarGet(v, rt::Symbol("NRESET")).AsLong(), 2);
  // The method is read like a field here. Its position is 0 because nothing has placed this
  // variable in a section.
  EXPECT_EQ(rt::IVarGet(v, rt::Symbol("MACROEXPRESSION")).AsString(), "kwVarValue(3,0)");
}

}  // namespace
}  // namespace kwtest
