// What every report section has: its report, its data source, its numbers in the object
// registry, its parent and child sections and its variables, and the expression compiler that
// every element of the section compiles its texts through.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/EngineInterfaces.h"
#include "data/DataRoles.h"
#include "data/kwDataSource.h"
#include "data/kwVariable.h"
#include "engine/ExpressionRewriter.h"
#include "objects/ObjectInterfaces.h"
#include "platform/runtime/Object.h"

namespace kw {

class ReportContext;
class DataSourceAdapter;

// What a section needs of its data source (the class named in the file, created with the
// section as its only argument). A data-source class derives from this role next to
// rt::Object.
class SectionDataSource {
 public:
  virtual ~SectionDataSource() = default;
  // Reads the data source's own records (tables, relations, filter, sort orders).
  virtual bool ImportCfg(const SectionReadArgs& args) = 0;
  // Opens the tables and indexes.
  virtual bool Connect2Source(gui::Window* owner, const std::string& dataPath,
                              const std::string& rptPath) = 0;
  // Relations and temporary indexes (connect TRUE), or the records of a new run (FALSE).
  virtual bool PrepareData(bool connect) = 0;
  // Compiles the tables' expressions; with `filter` the filter first, then those again.
  virtual bool InitExpressions(ExpressionCompiler& section, bool filter) = 0;
  virtual bool ExecuteExpressions() = 0;
  // Index, order, filter and such of a table of this source; FALSE when it holds no such table.
  virtual bool SetTableAttributes(const std::string& table, rt::Args values) = 0;
  // Closes the tables and erases temporary indexes and tables.
  virtual void Close() = 0;
  // Field objects expressions may name: each answers cAbsName and MacroExpression by name.
  virtual rt::Array Fields() = 0;
  // Table objects: each answers cAbsName (and cTable, cDriver or oSQLQuery) by name.
  virtual rt::Array Tables() = 0;
};

// How the page loop steps through a section's records. The standard data source steps its own
// way; any other data-source class offers this role next to SectionDataSource.
class RecordCursor {
 public:
  virtual ~RecordCursor() = default;
  // To the first record; FALSE when there is none.
  virtual bool GoTop() = 0;
  // To the next record; FALSE at the end of the data.
  virtual bool SkipNext() = 0;
  // Back one record (not before the first); TRUE when it moved.
  virtual bool SkipPrior() = 0;
  // TRUE when the data has no current record.
  virtual bool AtEnd() const = 0;
};

inline constexpr int32_t kDataSourceReadState = 4118;
inline constexpr int32_t kConnectState = 4106;
inline constexpr int32_t kPrepareState = 4109;
inline constexpr int32_t kDataSourceCompileState = 4132;
inline constexpr int kDataSourceClassErrorText = 4022;

class kwBaseSection : public ReportSection,
                      public VariableScope,
                      public ExpressionCompiler,
                      public DataSection {
  RT_DECLARE_CLASS()
 public:
  kwBaseSection();
  ~kwBaseSection() override;

  // Sets the report and the parent and registers the section (nId). The section must be owned
  // by a shared_ptr already.
  void Init(ReportContext* report, kwBaseSection* parent);

  // Reads the data-source block: "Y", a class name and the data source's records, or any other
  // character for none ("N"; another one is a damaged file and is warned of). A class that cannot
  // be made into a data source raises language text 4022 + the name.
  bool ImportCfg(const SectionReadArgs& args) override;
  // Shows the warning that the file is damaged where section `this` was read: `what` it lost.
  void WarnDamaged(const SectionReadArgs& args, const std::string& what) const;
  void CalcBandPosition() override {}
  // The data source's and the variables' expressions (the filter after the variables).
  bool InitExpressions() override;
  bool Connect2Source(gui::Window* owner, const std::string& dataPath,
                      const std::string& rptPath) override;
  bool PrepareData(bool connect) override;
  bool ExecuteExpressions() override;
  // Closes the data source and removes both registrations; the variables are forgotten.
  bool Destroy() override;
  ReportSection* ParentSection() const override { return oParSection; }

  // The codeblock of an expression text of this section: field and variable references
  // rewritten, compiled, and evaluated once on trial. NIL, with nothing shown, when the text is
  // blank, does not compile or fails on trial.
  rt::Value ExpBlk(const std::string& text) override;
  // ExpBlk without the trial evaluation.
  rt::Value CompileBlk(const std::string& text) override;
  // Passed on to the data source; FALSE without one.
  bool SetTableAttributes(const std::string& table, rt::Args values);

  // Field objects of this section followed by those of its ancestors.
  virtual rt::Array Fields() const;
  // Table objects of this section followed by those of its ancestors.
  virtual rt::Array Tables() const;
  // The variables expressions of this section may name: its own, then each child's (with their
  // descendants), children in order.
  virtual std::vector<std::shared_ptr<kwVariable>> VisibleVariables() const;
  // {file, driver} of a kwRDDTable, {file, connection} of a kwSQLTable, sought here and then in
  // the ancestors; NIL when not found or of another class.
  rt::Value TableType(const std::string& name) const;

  // The variables by reference number: entry i holds the variable whose record gave position
  // i + 1 (empty where none), so compiled references reach the variable they were compiled
  // for even when a nameless variable was dropped while reading.
  const std::vector<std::shared_ptr<kwVariable>>& Variables() const override { return slots_; }

  // The data source as a value (NIL when none), as report objects are given it.
  rt::Value DataSourceValue() const;
  SectionDataSource* DataSource() const { return dataSource_; }
  // Closes and unregisters the present data source, then makes `source` the data source and
  // registers it. A kwDataSource is taken too (the section reaches it through an adapter). A
  // null object, or an object that is no data source, leaves the section without one (nothing
  // is registered for it). The new source is not connected here.
  void SetDataSource(rt::ObjectRef source);
  // DataSection: what a kwDataSource asks of its section. The compiler is the section itself;
  // the window, cancel flag and yield count come from the report and its print device (none,
  // FALSE and the default without them). The report keeps no table-name list: null.
  ExpressionCompiler& Compiler() override { return *this; }
  gui::Window* ReportWindow() override;
  std::vector<std::string>* TableNames() override { return nullptr; }
  bool Quit() override;
  uint32_t YieldAfter() override;

  // Adds a variable at the end of aVars and gives it the next reference number.
  void AddVariable(std::shared_ptr<kwVariable> variable);

  ReportContext* oKwReport = nullptr;
  rt::ObjectRef oDataSource;
  uint32_t nId = 0;
  uint32_t nDSId = 0;
  kwBaseSection* oParSection = nullptr;  // the parent owns this section
  std::vector<std::shared_ptr<kwBaseSection>> aSections;
  std::vector<std::shared_ptr<kwVariable>> aVars;

 protected:
  // Rebuilds the reference-number table from aVars; positions outside 1..limit get no entry,
  // which bounds the table by what the file holds.
  void IndexVariables(size_t limit);
  // The (name, call) pairs of the fields and variables for the rewriter.
  std::vector<ExpressionName> FieldNames() const;
  std::vector<ExpressionName> VariableNames() const;

 private:
  SectionDataSource* dataSource_ = nullptr;
  std::unique_ptr<DataSourceAdapter> adapter_;  // when the data source is a kwDataSource
  std::vector<std::shared_ptr<kwVariable>> slots_;
  bool destroyed_ = false;
  bool noTrial_ = false;  // CompileBlk in progress: ExpBlk leaves out the trial evaluation
};

}  // namespace kw
