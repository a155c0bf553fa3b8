/*
 * Turns a variable's stored texts into code blocks and runs them at the moments the print engine
 * dictates. ImportCfg or a host fills in the texts, InitExpressions compiles them, and from then
 * on the reset methods and Update write uValue from the blocks. ReportReset has to come before the
 * section and page resets, because it settles nReset, the level those two compare. The free
 * functions at the end apply one step to a whole list, and the update step also checks the memory
 * the values hold.
 */
#include "data/kwVariable.h"

#include <algorithm>

#include "core/CfgRecord.h"
#include "core/ErrorReporting.h"
#include "core/KwEval.h"
#include "core/KwState.h"
#include "core/LanguageLibrary.h"
#include "data/DataRoles.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Limits.h"

namespace kw {

namespace {

constexpr int kReadActivity = 4130;
constexpr int kCompileActivity = 4141;
constexpr int kBadInitText = 4038;
constexpr int kBadUpdateText = 4037;

// An empty text counts as blank too, since all_of holds for an empty range.
bool IsBlankText(const std::string& s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// Clamps before the cast, because converting a double outside the target's range is undefined. The
// negated test also sends NaN to 0. Examples: -5 gives 0, 3.9 gives 3, and 5000000000 gives
// 4294967295.
uint32_t ToUnsigned(double n) {
  if (!(n > 0)) return 0;
  if (n >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(n);
}

void DescribeVariable(rt::ClassInfo& c) {
  auto self = [](rt::Object& o) -> kwVariable& { return static_cast<kwVariable&>(o); };
  c.Access("nVarId", [=](rt::Object& o) { return rt::Value(self(o).nVarId); })
      .Access("cName", [=](rt::Object& o) { return rt::Value(self(o).cName); })
      .Access("cReset", [=](rt::Object& o) { return rt::Value(self(o).cReset); })
      .Access("nReset", [=](rt::Object& o) { return rt::Value(self(o).nReset); })
      .Access("nIniPos", [=](rt::Object& o) { return rt::Value(self(o).nIniPos); })
      .Access("cIniExp", [=](rt::Object& o) { return self(o).cIniExp; })
      .Access("bIniBlk", [=](rt::Object& o) { return self(o).bIniBlk; })
      .Access("cUpdateExp", [=](rt::Object& o) { return rt::Value(self(o).cUpdateExp); })
      .Access("bUpdateBlk", [=](rt::Object& o) { return self(o).bUpdateBlk; })
      .Access("uSetValue", [=](rt::Object& o) { return self(o).uSetValue; })
      .Access("uValue", [=](rt::Object& o) { return self(o).uValue; })
      .Access("MacroExpression",
              [=](rt::Object& o) { return rt::Value(self(o).MacroExpression()); });
  // Assigning cReset goes through SetReset, so the level is cleared together with the word. nVarId
  // and nReset get no assigner here and can only be read by name.
  c.Assign("cName", [=](rt::Object& o, const rt::Value& v) { self(o).cName = v.AsString(); })
      .Assign("cReset", [=](rt::Object& o, const rt::Value& v) { self(o).SetReset(v.AsString()); })
      .Assign("nIniPos", [=](rt::Object& o,
                             const rt::Value& v) { self(o).nIniPos = ToUnsigned(v.AsDouble()); })
      .Assign("cIniExp", [=](rt::Object& o, const rt::Value& v) { self(o).cIniExp = v; })
      .Assign("bIniBlk", [=](rt::Object& o, const rt::Value& v) { self(o).bIniBlk = v; })
      .Assign("cUpdateExp",
              [=](rt::Object& o, const rt::Value& v) { self(o).cUpdateExp = v.AsString(); })
      .Assign("bUpdateBlk", [=](rt::Object& o, const rt::Value& v) { self(o).bUpdateBlk = v; })
      .Assign("uSetValue", [=](rt::Object& o, const rt::Value& v) { self(o).uSetValue = v; })
      .Assign("uValue", [=](rt::Object& o, const rt::Value& v) { self(o).uValue = v; });
  c.Method("ExecuteExpressions",
           [=](rt::Object& o, rt::Args) { return rt::Value(self(o).ExecuteExpressions()); })
      .Method("GroupReset",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).GroupReset(a.empty() ? std::string() : a[0].AsString()));
              })
      .Method("InitExpressions",
              [=](rt::Object& o, rt::Args a) {
                // A missing argument, a value that is no object and an object of another class all
                // end as a null pointer, so the one test below covers the three cases.
                auto* compiler = a.empty() || !a[0].IsObject()
                                     ? nullptr
                                     : dynamic_cast<ExpressionCompiler*>(a[0].AsObject().get());
                if (!compiler) return rt::RaiseArgError("INITEXPRESSIONS", a);
                return rt::Value(self(o).InitExpressions(*compiler));
              })
      .Method("PageReset", [=](rt::Object& o, rt::Args) { return rt::Value(self(o).PageReset()); })
      .Method("ReportReset",
              [=](rt::Object& o, rt::Args) { return rt::Value(self(o).ReportReset()); })
      .Method("SectionReset",
              [=](rt::Object& o, rt::Args) { return rt::Value(self(o).SectionReset()); })
      .Method("Update", [=](rt::Object& o, rt::Args) { return rt::Value(self(o).Update()); });
}

}  // namespace

RT_DEFINE_CLASS(kwVariable, rt::Object, "kwVariable", DescribeVariable)

std::string RESET_AT_REPORT() {
  return kwLangString(4103);
}

// nReset stays 0 although the word is the section's; the first ReportReset works out the level.
kwVariable::kwVariable(uint32_t ownerId) : nVarId(ownerId), cReset(RESET_AT_SECTION()) {}

kwVariable::kwVariable(rt::Args args)
    : kwVariable(args.empty() ? 0u : ToUnsigned(args[0].AsDouble())) {}

bool kwVariable::ImportCfg(ReportFile& file) {
  SetKwertoState(kReadActivity);
  CfgRecord record = ReadRecord(file, 10, true);
  CfgFields fields = record.Fields();
  // Each call takes the next field of the record, so the order of these reads must stay that of
  // the stored fields.
  cName = fields.Text();
  std::string reset = fields.Text();
  // The level comes from the stored word, once: the language texts that cReset holds may be
  // missing (all empty, so all alike) or change with another language library.
  if (reset == "Page") {
    cReset = RESET_AT_PAGE();
    nReset = kPage;
  } else if (reset == "Section") {
    cReset = RESET_AT_SECTION();
    nReset = kSection;
  } else if (reset == "Report") {
    cReset = RESET_AT_REPORT();
    nReset = kReport;
  } else {
    // Any other word is a group's name, kept as stored because GroupReset compares it literally.
    cReset = reset;
    nReset = kGroup;
  }
  nIniPos = ToUnsigned(fields.Number());
  cIniExp = rt::Value(fields.Text());
  cUpdateExp = fields.Text();
  return true;
}

// Blank texts are skipped, so a block that a host supplied directly survives this call. The
// initial block is also evaluated at once, which gives uValue a value before the first reset; if
// its text fails to compile, uValue stays as it was.
bool kwVariable::InitExpressions(ExpressionCompiler& section) {
  SetKwertoState(kCompileActivity);
  if (cIniExp.IsString() && !IsBlankText(cIniExp.AsString())) {
    bIniBlk = section.ExpBlk(cIniExp.AsString());
    if (bIniBlk.IsNil())
      ShowErrorDialog(NewErrorObject(kBadInitText, cIniExp.AsString()), true);
    else
      uValue = ExecuteCodeBlock(bIniBlk);
  }
  if (!IsBlankText(cUpdateExp)) {
    bUpdateBlk = section.ExpBlk(cUpdateExp);
    if (bUpdateBlk.IsNil()) ShowErrorDialog(NewErrorObject(kBadUpdateText, cUpdateExp), true);
  }
  return true;
}

bool kwVariable::ExecuteExpressions() {
  ExecuteCodeBlock(bIniBlk);
  ExecuteCodeBlock(bUpdateBlk);
  return true;
}

// The initial block takes precedence over uSetValue and is evaluated anew at each reset, so its
// result may differ from one reset to the next.
void kwVariable::ResetValue() {
  uValue = bIniBlk.IsNil() ? uSetValue : ExecuteCodeBlock(bIniBlk);
}

// Resets the variable whatever its level, since the start of a report restarts them all.
bool kwVariable::ReportReset() {
  // A variable not read from a report file (made by a host or another reader, or whose word a
  // host assigned) is classified by its word against the language's words, once.
  if (nReset == 0) nReset = LevelOfWord(cReset);
  ResetValue();
  return true;
}

// The report word is tested first, so it wins if the language's words coincide. A word that
// matches none of the three is taken as a group name.
uint32_t kwVariable::LevelOfWord(const std::string& word) {
  if (word == RESET_AT_REPORT()) return kReport;
  if (word == RESET_AT_SECTION()) return kSection;
  if (word == RESET_AT_PAGE()) return kPage;
  return kGroup;
}

// Section, page and group variables all start over with a section, as does one whose level is
// still 0.
bool kwVariable::SectionReset() {
  if (nReset != kReport) ResetValue();
  return true;
}

bool kwVariable::PageReset() {
  if (nReset == kPage) ResetValue();
  return true;
}

// Compares the word rather than nReset, so the outcome does not depend on the level having been
// worked out.
bool kwVariable::GroupReset(const std::string& group) {
  if (cReset == group) ResetValue();
  return true;
}

// The block finishes before uValue is replaced, so an update expression that reads its own
// variable sees the previous value: with 10 held and 5 added, 15 is stored. Without an update
// block the value stays.
bool kwVariable::Update() {
  if (!bUpdateBlk.IsNil()) uValue = ExecuteCodeBlock(bUpdateBlk);
  return true;
}

// With nVarId 7 and nIniPos 2 the result is "kwVarValue(7,2)".
std::string kwVariable::MacroExpression() const {
  // Plain decimal numbers: a fixed five-column field would turn ids above 99999 into
  // asterisks and the reference would no longer compile.
  return "kwVarValue(" + std::to_string(nVarId) + "," + std::to_string(nIniPos) + ")";
}

namespace {

// Compiles a host's text into `block`; FALSE, with the error shown, when it does not compile.
bool CompileHostText(const std::string& text, ExpressionCompiler& compiler, int errorText,
                     rt::Value& block) {
  // Suppression is switched off first so that an error in the host's text is shown.
  SetKwertoErrorSuppression(false);
  SetKwertoState(kCompileActivity);
  // A blank text clears the former block and counts as success; the second blank test below tells
  // that case from a failed compilation.
  block = IsBlankText(text) ? rt::Value() : compiler.ExpBlk(text);
  if (!block.IsNil() || IsBlankText(text)) return true;
  ShowErrorDialog(NewErrorObject(errorText, text), true);
  return false;
}

}  // namespace

bool kwVariable::SetInitExpression(const rt::Value& expression, ExpressionCompiler* compiler) {
  if (expression.IsBlock()) {
    // The text is emptied so that a later InitExpressions finds nothing to compile and leaves the
    // host's block in place.
    cIniExp = rt::Value(std::string());
    bIniBlk = expression;
    return true;
  }
  if (!expression.IsString()) return true;
  cIniExp = expression;
  // Without a compiler only the text changes, and the old block stays in force until
  // InitExpressions runs. uValue is not touched here in either case; the next reset brings in the
  // new expression.
  return !compiler || CompileHostText(expression.AsString(), *compiler, kBadInitText, bIniBlk);
}

// Follows the same steps as SetInitExpression. The new block first shows its effect at the next
// Update.
bool kwVariable::SetUpdateExpression(const rt::Value& expression, ExpressionCompiler* compiler) {
  if (expression.IsBlock()) {
    cUpdateExp.clear();
    bUpdateBlk = expression;
    return true;
  }
  if (!expression.IsString()) return true;
  cUpdateExp = expression.AsString();
  return !compiler || CompileHostText(cUpdateExp, *compiler, kBadUpdateText, bUpdateBlk);
}

void kwVariable::SetReset(const std::string& word) {
  cReset = word;
  // 0 equals none of the levels, so until the next ReportReset a PageReset passes this variable
  // over.
  nReset = 0;
}

// The initial text and block must both go: ResetValue would prefer the block to uSetValue, and
// InitExpressions would compile the text again. The update block stays, so updates carry on from
// the new value.
void kwVariable::SetValue(const rt::Value& value) {
  uValue = value;
  uSetValue = value;
  cIniExp = rt::Value(std::string());
  bIniBlk = rt::Value();
}

// The list must hold no null pointers, here and in the loops below, since each entry is used
// untested. The answer is the length of the list, not the number of texts that compiled.
size_t VariablesInitExpressions(const VariableList& vars, ExpressionCompiler& section) {
  for (const auto& v : vars) v->InitExpressions(section);
  return vars.size();
}

size_t VariablesExecuteExpressions(const VariableList& vars) {
  for (const auto& v : vars) v->ExecuteExpressions();
  return vars.size();
}

void VariablesReportReset(const VariableList& vars) {
  for (const auto& v : vars) v->ReportReset();
}

void VariablesSectionReset(const VariableList& vars) {
  for (const auto& v : vars) v->SectionReset();
}

void VariablesPageReset(const VariableList& vars) {
  for (const auto& v : vars) v->PageReset();
}

void VariablesGroupReset(const VariableList& vars, const std::string& group) {
  for (const auto& v : vars) v->GroupReset(group);
}

// Updates run in list order, so an expression that reads a variable earlier in the list gets that
// variable's value for the current record.
void VariablesUpdate(const VariableList& vars) {
  for (const auto& v : vars) v->Update();
  // What the variables keep lives across records, beyond any one evaluation's bound: a value
  // that grows at every record (an array holding the previous one) stops the run here.
  // Only texts and arrays hold memory of their own; numbers, dates and logicals are not counted,
  // so the usual variables (sums, counts) cost no walk at every record.
  std::vector<const rt::Value*> values;
  // The collected pointers refer to the variables' own values, so nothing may change those values
  // before the measurement is done.
  for (const auto& v : vars)
    if (v->uValue.IsString() || v->uValue.IsArray()) values.push_back(&v->uValue);
  // A total exactly at the limit still passes; only more than that ends the run.
  if (!values.empty() && rt::HeldMemory(values, rt::MaxRunMemory()) > rt::MaxRunMemory())
    rt::RaiseFatal(rt::MakeError(rt::EG_MEM, "VARIABLES",
                                 "The report's variables hold more memory than a run may keep"));
}

}  // namespace kw
