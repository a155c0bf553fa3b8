// A report variable: a named value a section keeps while it prints (a running total, a counter),
// with an initial expression evaluated at every reset, an update expression evaluated for every
// printed record, and a reset level (report, section, page or a named group).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Object.h"
#include "platform/runtime/Value.h"

namespace kw {

class ExpressionCompiler;
class ReportFile;

// The reset words (language texts, fetched anew at every call). The page and section words are
// the core's RESET_AT_PAGE / RESET_AT_SECTION.
std::string RESET_AT_REPORT();

class kwVariable : public rt::Object {
  RT_DECLARE_CLASS()

 public:
  // Reset levels held in nReset.
  enum Level : uint32_t { kReport = 1, kSection = 2, kPage = 3, kGroup = 4 };

  // A variable of the section registered under `ownerId`, at section level, with no texts.
  explicit kwVariable(uint32_t ownerId = 0);
  // By-name construction: (nId).
  explicit kwVariable(rt::Args args);

  // Reads the variable's record (version, 10-digit length, five chr(1)-separated fields: name,
  // reset word, position, initial text, update text) at the file's position. Sets activity 4130.
  // A damaged record raises the read error to the reader's guarded region.
  bool ImportCfg(ReportFile& file);
  // Compiles both texts with the section's compiler; a text that does not compile is shown in
  // the error dialog (suppressible) and leaves its block NIL. With an initial block, uValue gets
  // its value. Sets activity 4141. Answers TRUE.
  bool InitExpressions(ExpressionCompiler& section);
  // Evaluates the initial and then the update block (those present), dropping the values.
  bool ExecuteExpressions();
  // Resets the value. A variable whose level is not known yet (nReset 0: not read from a report
  // file) takes it from cReset first (report, section, page word, else a group).
  bool ReportReset();
  // Resets unless the variable is report-level.
  bool SectionReset();
  // Resets when the variable is page-level.
  bool PageReset();
  // Resets when cReset is exactly `group`.
  bool GroupReset(const std::string& group);
  // uValue := value of the update block, when there is one.
  bool Update();
  // The reference text that compiled expressions read the value through: "kwVarValue(id,pos)".
  std::string MacroExpression() const;

  // The host's initial / update expression: a text is stored and, when `compiler` is given (the
  // report is connected), compiled at once; a text that does not compile is shown (4038 / 4037
  // + the text), leaves the block NIL and answers FALSE. A block becomes the block, with an empty
  // text. Any other value changes nothing.
  bool SetInitExpression(const rt::Value& expression, ExpressionCompiler* compiler);
  bool SetUpdateExpression(const rt::Value& expression, ExpressionCompiler* compiler);
  // A reset word set from outside (a reader, a host): the level is derived from it at the next
  // ReportReset.
  void SetReset(const std::string& word);
  // The level a reset word stands for, compared with the language's words as they are now.
  static uint32_t LevelOfWord(const std::string& word);
  // Host overrides (through the section): a set value becomes the reset value and removes the
  // initial expression.
  void SetValue(const rt::Value& value);

  uint32_t nVarId = 0;
  std::string cName;
  std::string cReset;
  uint32_t nReset = 0;
  uint32_t nIniPos = 0;
  rt::Value cIniExp;
  rt::Value bIniBlk;
  std::string cUpdateExp;
  rt::Value bUpdateBlk;
  rt::Value uSetValue;
  rt::Value uValue;

 private:
  void ResetValue();
};

using VariableList = std::vector<std::shared_ptr<kwVariable>>;

// InitExpressions / ExecuteExpressions on every variable in order; answer the count.
size_t VariablesInitExpressions(const VariableList& vars, ExpressionCompiler& section);
size_t VariablesExecuteExpressions(const VariableList& vars);
// The reset and update loops of the print engine, over every variable in order.
void VariablesReportReset(const VariableList& vars);
void VariablesSectionReset(const VariableList& vars);
void VariablesPageReset(const VariableList& vars);
void VariablesGroupReset(const VariableList& vars, const std::string& group);
void VariablesUpdate(const VariableList& vars);

}  // namespace kw
