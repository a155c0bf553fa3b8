// The data of one section: the root table of a tree of related tables, the report author's
// filter and sort keys, and the current-record state (EOF, BOF) the section's page loop reads.
// Records come in the root table's order, in the order of a temporary index on the root table
// when every sort key is one of its fields (the optimised sort), or in the order of a foreign sort
// table (built by CreateForeignSort) otherwise. The filter is handed to the root table's driver
// when it can apply it, else evaluated record by record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/kwRDDField.h"
#include "data/kwRDDTable.h"
#include "data/kwSortOrder.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Value.h"

namespace gui {
class Window;
}

namespace kw {

class ExpressionCompiler;
class ReportFile;

// What a data source needs of its section and, through it, of the report and the output device.
class DataSection {
 public:
  virtual ~DataSection() = default;
  // The section's expression compiler.
  virtual ExpressionCompiler& Compiler() = 0;
  // The report's window (owner of messages and prompts); null for the active window.
  virtual gui::Window* ReportWindow() = 0;
  // The report's list of table names (upper case), or null when there is no report.
  virtual std::vector<std::string>* TableNames() = 0;
  // The output device's cancel flag.
  virtual bool Quit() = 0;
  // Records scanned between two reads of the cancel flag.
  virtual uint32_t YieldAfter() = 0;
};

class kwDataSource : public rt::Object, public TableOwner {
  RT_DECLARE_CLASS()

 public:
  explicit kwDataSource(DataSection* section = nullptr);
  // The by-name constructor: {oSection}; a section object that plays the DataSection role.
  explicit kwDataSource(rt::Args args);
  // Tables that outlive the data source (held elsewhere) forget it.
  ~kwDataSource() override;

  // Reads the data-source record (settings, sort keys, root marker) and the root table's records.
  // An unknown table class raises an error (4035 + the name), a damaged record the read error,
  // both to the reader's guarded region.
  bool ImportCfg(ReportFile& file, const rt::Value& overrides);
  // Opens the tables, adds their names to the report's list and rebuilds the table and field
  // lists. FALSE when a table of the tree is left without a work area (not found, the prompt
  // cancelled); TRUE without a root table.
  bool Connect2Source(gui::Window* owner, const std::string& dataPath, const std::string& rptPath);
  bool RebuildTableList();
  // Compiles the filter (when `filter`) and the tables' expressions. A filter that does not
  // compile, or gives a value that is no logical on its trial run, is shown (4023) and then lets
  // no record through; one whose trial run fails on the current record is kept.
  bool InitExpressions(ExpressionCompiler& compiler, bool filter);
  bool ExecuteExpressions();
  // Connect pass (TRUE: first records, BOF TRUE, EOF FALSE) or the start of a run (sort index or
  // foreign sort, optimised filter, then GoTop). FALSE without a root table; for a run, the
  // result of GoTop.
  virtual bool PrepareData(bool connect);
  // The first / next record that passes the filter; TRUE when there is one. While scanning the
  // device's cancel flag is read every YieldAfter() + 1 rejected records; a cancel ends the data
  // (EOF TRUE, answer FALSE), so no record the filter has not accepted is handed back.
  virtual bool GoTop();
  virtual bool SkipNext();
  // Back to the record before the current one (not while BOF). TRUE when it moved.
  virtual bool SkipPrior();
  // {BOF, EOF, root bookmark[, foreign sort bookmark]}; the null array without a root table.
  virtual rt::Array GetBookMark();
  virtual bool GotoBookMark(const rt::Value& mark);
  // Drops the foreign sort table, closes the tree and forgets section and root table.
  virtual bool Close();
  // Builds the tree from tables made elsewhere: parents by cParentName, join types from
  // settings[1] (TRUE "0", FALSE "1"), start record, seek, filter and while from settings[2..5].
  bool AssignRDDTables(const std::vector<std::shared_ptr<kwRDDTable>>& tables,
                       const rt::Array& settings);

  // The host's run-time overrides.
  const std::string& FilterExpression() const { return cFilterExp; }
  bool SetFilterExpression(const std::string& text);
  std::string SeekExpression() const { return oPrimary ? oPrimary->cSeekExp : std::string(); }
  bool SetSeekExpression(const std::string& text);
  std::string WhileExpression() const { return oPrimary ? oPrimary->cWhileExp : std::string(); }
  bool SetWhileExpression(const std::string& text);
  int32_t StartRecord() const { return oPrimary ? oPrimary->nStartRec : 0; }
  bool SetStartRecord(int32_t record);
  // The root table's SetIndexTag(tag, index).
  bool SetIndex(const std::string& index, const std::string& tag);
  // Replaces the sort keys from "NAME [ASC|DESC], ..." (upper case; an empty piece ends the list)
  // and sets the unique sort from `unique`. Takes effect at the next PrepareData(FALSE).
  bool SetSortOrder(const std::string& text, bool unique);
  // The keys as "NAME ASC, OTHER DESC"; "" without keys.
  std::string SortOrderText() const;
  bool SortOrderUnique() const { return lUniqueSort; }
  bool SetTableAttributes(const std::string& upperName, const rt::Value& driver,
                          const rt::Value& table, const rt::Value& index, const rt::Value& tag);

  const FieldList& Fields() const { return aFlds; }
  const std::vector<kwRDDTable*>& Tables() const { return aTables; }
  DataSection* Section() const { return oSection; }

  // TableOwner: what the tables reach through the data source.
  gui::Window* MessageOwner() override;
  ExpressionCompiler* Compiler() override;
  void RemoveTableName(const std::string& upperName) override;

  std::shared_ptr<kwRDDTable> oPrimary;
  std::vector<kwSortOrder> aSortOrder;
  bool lUniqueSort = false;
  bool lOptimizeSort = true;
  std::string cOptimizedSort;
  std::string cFilterExp;
  rt::Value bFilterBlk;
  bool lOptimizeFilter = true;
  std::string cOptimizedFilter;
  bool lEOF = true;
  bool lBOF = true;
  // The filter could not be used: no record passes.
  bool lFilterFailed = false;

  // Builds the foreign sort table for sort keys the root table cannot index (a key on a child
  // table's field, or optimise-sort off): one row per accepted record combination of the tree,
  // with the sort-key values and every table's record number, ordered by a temporary index (unique
  // when lUniqueSort). Both files are made in the engine's temporary folder and erased when the
  // data source is prepared again or closed, and at once when the build does not finish. Raises
  // language text 4145 + the key names when no key names a field; a cancel noticed while copying
  // (the device's Quit, every YieldAfter() + 1 rows) breaks to the run's trap with no table left.
  // A temporary file or table that cannot be made raises the runtime's create error to the run's
  // trap: the run stops rather than print in another order.
  virtual bool CreateForeignSort();
  // Puts every table on the record it stood on when the foreign sort table's current row was
  // written (the ghost record where a child had no match), without evaluating relations.
  virtual bool ForeignPos();
  // The foreign sort table while one is installed, else null.
  const std::shared_ptr<kwRDDTable>& ForeignSortTable() const { return oForeignSortTable; }

 protected:
  std::shared_ptr<kwRDDTable> oForeignSortTable;
  // Record-position columns that end each row of the foreign sort table, and the work area each
  // one positions (kept beside the columns, so no column is told apart by its name).
  int32_t nForeignPosFields = 0;
  std::vector<int> aForeignPosAreas;

 private:
  bool Scan();
  // TRUE when a token of text is the name of a variable the section's expressions see.
  bool NamesVariable(const std::string& text) const;
  // The filter as the root table's driver would apply it; "" when it is not to be optimised.
  std::string OptimizedFilterText();
  void CompileFilter(ExpressionCompiler& compiler);
  void DropForeignSort();

  DataSection* oSection = nullptr;
  std::vector<kwRDDTable*> aTables;
  FieldList aFlds;
};

// Entry n of the object registry, whatever it holds (NIL outside it).
rt::Value GetDataSource(int64_t n);

// Registers kwDataSource, kwRDDTable and kwRDDField with the class registry, so that report
// files can name them (start-up; calling again changes nothing).
void RegisterTableClasses();

}  // namespace kw
