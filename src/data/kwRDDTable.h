// One table of a section's data source, opened through a database driver in a work area of its
// own, with its child tables. A child is related to its parent by the child's key expression
// (cRelationExp) and the parent's (cParentExp), and steps through the records that match its
// parent's record: a join type "0" child gives one row per match, any other stays on its first
// match. The table never leaves a work area selected: every operation that selects its area
// selects the previous one again. Areas handed in by the host are never closed or filtered, and
// their record, order and relations are put back on Close.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/kwRDDField.h"
#include "data/kwSortOrder.h"
#include "platform/rdd/DbfField.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Value.h"

namespace gui {
class Window;
}

namespace kw {

class ExpressionCompiler;
class ReportFile;

// What a table needs of the data source that owns it (and, through it, of the section and the
// report).
class TableOwner {
 public:
  virtual ~TableOwner() = default;
  // The report's window, owner of the table's messages; null for the active window.
  virtual gui::Window* MessageOwner() = 0;
  // The compiler of the data source's section, or null when there is none.
  virtual ExpressionCompiler* Compiler() = 0;
  // Removes the first entry equal to upperName from the report's list of table names.
  virtual void RemoveTableName(const std::string& upperName) = 0;
};

// TRUE when driver occurs in "DBFCDX,DBFMDX", the index file's extension does not contradict it
// (DBFMDX needs ".MDX", DBFCDX ".CDX") and the index file and the table have the same name without
// extension.
bool IsProductionIndex(const std::string& driver, const std::string& table,
                       const std::string& indexFile);

// The position of the first delimiter of "$!&*()-+=[]{}<>,./@ " at or after pos (1-based) outside
// protected stretches ('...', "...", [...]), or len + 1 when there is none. Reads text[pos-1 ..
// len-1] only (len is clamped to the text's size).
uint32_t NextTokenPos(const std::string& text, uint32_t pos, uint32_t len);

// The column a sort key of a field of this type is made from: FoxPro's float and variable text
// as numeric and character columns, its integer and currency as numeric columns wide enough for
// every value, its date-time as a date; other types as they are.
rdd::FieldDef SortKeyField(const std::string& name, char type, int length, int decimals);
// The index key of one field (after SortKeyField): upper(NAME) for text up to 80 characters,
// upper(left(NAME,80)) above and for memos, kwNum2Str(NAME,w,d) with w = max(len, 2) (a text
// whose byte order is the numeric order, negatives first), dtos(NAME), iif(NAME,'1','2'); "" for
// other types.
std::string SortKeyExpression(const std::string& name, char type, int length, int decimals);

// Translates full field names of `fields` in text into the fields' own names. maxPoints 1 is the
// filter's matcher (a name with one point); 3 the relation key's (table names with up to two
// points). Every other character is kept; a name at the very end is followed by one blank.
std::string TranslateFieldNames(const std::string& text, const FieldList& fields, int maxPoints);

class kwRDDTable : public rt::Object {
  RT_DECLARE_CLASS()

 public:
  // The by-name constructor: {oDataSource, cDriver, cTable, oParent}; a parent object that is a
  // kwRDDTable becomes the parent.
  explicit kwRDDTable(rt::Args args);
  kwRDDTable(TableOwner* owner = nullptr, std::string driver = "DBFNTX", std::string table = {},
             kwRDDTable* parent = nullptr);
  // Leaves work areas as they are (Close closes them); children that live on forget this table.
  ~kwRDDTable() override;

  // --- definition record and host overrides -------------------------------------------------
  // Reads the table record and its children's from the file (depth-first). overrides is an array
  // of {name, file, index, tag, driver, area} rows or NIL; a row whose element 6 names an open
  // area makes the table use that host area. An unknown child class raises an error (4035 + the
  // name); a damaged record raises the read error. Both go to the reader's guarded region.
  bool ImportCfg(ReportFile& file, const rt::Value& overrides, int depth = 0);
  // Applies the first override row whose trimmed upper-case name is cAbsName in upper case.
  void ApplyOverrides(const rt::Value& overrides);

  // --- connection -----------------------------------------------------------------------------
  // Opens the table (dataPath + name, the stored name, rptPath + name, then the user's prompt) or
  // takes the host area, opens the index, then connects the children. FALSE when the user had to
  // locate the table, cancelled, or an index or a child failed.
  bool Connect2Source(gui::Window* owner, const std::string& dataPath, const std::string& rptPath);
  // Opens file with driver in a new area under a fresh alias. On success nArea, cDriver and
  // cTable take the new values; on failure (message unless quiet) nothing changes.
  bool Use(const std::string& driver, const std::string& file, bool shared, bool readOnly,
           bool quiet);
  bool Use(bool shared, bool readOnly, bool quiet) {
    return Use(cDriver, cTable, shared, readOnly, quiet);
  }
  bool Connected() const { return nArea > 0; }
  // Opens cNtx (dataPath, stored, rptPath) and sets cNtxTag; falls back to the production index.
  bool OpenIndex(const std::string& dataPath, const std::string& rptPath);
  // Adds indexFile to the order list (empty: the production index only). FALSE when the runtime
  // raised an error (message unless quiet).
  bool UseIndex(const std::string& indexFile, bool quiet);
  bool UseIndex(bool quiet) { return UseIndex(cNtx, quiet); }
  // Makes tag of indexFile the controlling order (empty tag: the natural order). Remembers both
  // in cNtxTag / cNtx unless indexFile is the temporary index. FALSE when the runtime raised.
  bool SetIndexTag(const std::string& tag, const std::string& indexFile);
  bool SetIndexTag() { return SetIndexTag(cNtxTag, cNtx); }
  // Takes the production index of a CDX/MDX table as cNtx. TRUE when there is none.
  bool SetDfltIndex();
  // Host areas: saves record, order and relations and marks the area as the host's.
  bool SaveTableEnv();
  // Puts the saved record, order and relations back.
  bool RestTableEnv();
  // Drops the temporary index, closes the area (or restores a host area), removes the name from
  // the report's list, closes the children when asked, and empties every link.
  bool Close(bool children);
  // Close(TRUE), then erases cTable and cNtx when the engine made them for itself
  // (MarkEngineFiles); a report's own table is only closed.
  bool DeleteTable();
  // Marks cTable and cNtx as work files the engine created, which DeleteTable erases.
  void MarkEngineFiles() { lEngineFiles = true; }

  // --- navigation -----------------------------------------------------------------------------
  // Prepares the area for a run (connect pass: filter cleared, first record; run pass: relation or
  // sort index and the optimised filter), then the children.
  bool PrepareData(bool connect, const std::string& sortKey = {}, bool unique = false,
                   const std::string& filter = {});
  // The start record, else the seek value (soft) when an order controls the area, else the
  // first record; then the children. TRUE when not at the end.
  bool GoTop();
  // TRUE when the while expression fails or the area is at its end.
  bool Eof();
  // The next row (see the header comment). FALSE when there is none; a child then stands on its
  // ghost record (its while expression or its relation ended its records). With `save` the
  // whole subtree first saves where it stands, for one SkipPrior.
  bool SkipNext(bool save);
  bool SkipChildren(bool save);
  bool UpdateChildPos();
  // Seeks key in the controlling order; then the children. TRUE when not at the end.
  bool Seek(const rt::Value& key, bool soft);
  bool GotoGhostRecord();
  bool SaveRecordPos();
  bool SkipPrior();
  // {record, nPrevRecNo, child bookmarks...}
  rt::Array GetBookMark();
  // Goes back to a bookmark of GetBookMark; parts that are not numbers are skipped.
  bool GotoBookMark(const rt::Value& mark);
  // Field position of the current record; 0 the record number. A bad position raises.
  rt::Value FieldGet(int32_t position);

  // --- temporary indexes, optimised filter and sort -------------------------------------------
  bool CreateSortNTX(const std::string& key, bool unique);
  bool CreateRelationshipNTX();
  bool DeleteTempNtx();
  // The filter translated into this table's field names when the driver can apply it (a CDX
  // table of the engine with no filter of its own) and it compiles and runs; else "".
  std::string BuildOptimizedFilter(const std::string& filter);
  // The index key of the sort orders when every field belongs to this table; else "".
  std::string BuildOptimizedSort(const std::vector<kwSortOrder>& sortOrders);
  // Chooses the relation from the first field name the child shares with its parent.
  bool AutoSelectRelation();

  // --- fields and expressions -----------------------------------------------------------------
  bool AddFields2List(FieldList& list) const;
  bool AllAddFields2List(FieldList& list) const;
  bool AllAddName2List(std::vector<std::string>& list) const;
  bool AllAddTables2List(std::vector<kwRDDTable*>& list);
  // Compiles seek, while and (for a child) the relation with the section's compiler; failures
  // are shown (4029, 4030, 4031) and replaced by fallback blocks. Then the children.
  bool InitExpressions(ExpressionCompiler& section);
  bool ExecuteExpressions();
  // Takes the string values of driver, file, index and tag when upperName is cAbsName in upper
  // case; else asks the children. TRUE when some table took them.
  bool SetTableAttributes(const std::string& upperName, const rt::Value& driver,
                          const rt::Value& table, const rt::Value& index, const rt::Value& tag);
  bool SetSeekExpression(const std::string& text);
  std::string SetWhileExpression(const std::string& text);

  // --- links ------------------------------------------------------------------------------------
  TableOwner* DataSource() const { return owner_; }
  void SetDataSource(TableOwner* owner) { owner_ = owner; }
  kwRDDTable* Parent() const { return parent_; }
  const std::vector<std::shared_ptr<kwRDDTable>>& ChildTables() const { return children_; }
  void AddChild(std::shared_ptr<kwRDDTable> child);
  bool IsHostArea() const { return lAppArea; }
  uint32_t ChildCount() const { return nChildCount; }

  // Fields of the table (see the class comment).
  std::string cDriver = "DBFNTX";
  std::string cTable;
  std::string cAbsName;
  std::string cNtx;
  std::string cNtxTag;
  int32_t nStartRec = 0;
  std::string cSeekExp;
  rt::Value bSeekBlk;
  std::string cWhileExp;
  rt::Value bWhileBlk;
  std::string cFilterExp;
  std::string cRelationExp;
  std::string cParentName;
  std::string cParentExp;
  std::string cJoinType = "0";
  std::string cTempNtx;
  int32_t nArea = 0;

 private:
  // Evaluates a block guarded (NIL when it fails).
  static rt::Value Run(const rt::Value& block);
  gui::Window* MessageOwner() const;
  void ShowOpenFailure(gui::Window* owner, int textId, const std::string& file) const;

  TableOwner* owner_ = nullptr;
  kwRDDTable* parent_ = nullptr;
  std::vector<std::shared_ptr<kwRDDTable>> children_;
  rt::Value bParentKeyBlk;
  rt::Value bRelationBlk;
  uint32_t nChildCount = 0;
  int32_t nPrevRecNo = 0;
  bool lAppArea = false;
  bool lEngineFiles = false;
  // A child whose relation did not compile: it stands on its ghost record for every parent row.
  bool lRelationFailed = false;
  uint32_t nSavedRecNo = 0;
  uint32_t nSavedOrder = 0;
  std::vector<std::pair<std::string, std::string>> aSavedRelations;
};

// Deepest nesting of child tables a definition file may hold.
inline constexpr int kMaxTableDepth = 64;

}  // namespace kw
