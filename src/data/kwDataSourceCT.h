// The cross-tab data source: reads the section's records once, with the filter and sort of the
// standard data source, and writes one row per record into a temporary table (row text, column
// id, value text and a sort key of the row value); the raw values are kept beside it, by record,
// so the aggregates never work from display texts. It keeps the distinct columns
// sorted by their text. The section then prints from the temporary table, one matrix line per
// distinct row text; the cross-tab fields compute the cells with the aggregates and read the row
// text, column headings and column totals through the pseudo-fields 8001 to 8005.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/DataRoles.h"
#include "data/kwDataSource.h"

namespace kw {

// One distinct column of a cross-tab.
struct CrossTabColumn {
  std::string text;  // the column value through the column picture
  int32_t id = 0;    // numbered in order of first appearance, from 1
  rt::Value value;   // the column value of the record that first gave this text
  rt::Value total;   // accumulated by the aggregates while cells print (GoTop resets it)
  rt::Value count;   // cells counted for the average
};

// Pseudo-field ids.
enum CrossTabPseudoField : int32_t {
  kCTRow = 8001,
  kCTColumn = 8002,
  kCTValue = 8003,
  kCTTotal = 8004,
  kCTTag = 8005,
};

// Columns of the temporary table, by position.
enum CrossTabTableField : int {
  kCTFieldRow = 1,     // C 128: the row text
  kCTFieldColRec = 2,  // N 7: the column id
  kCTFieldValue = 3,   // C 25: the value text, for printing only
  kCTFieldSort = 4,    // C 80: the row value's sort key
};

// The raw values of a cross-tab's records, by record number: plain numbers while every value is
// a float of one width and decimals (or NIL), whole values once anything else is met; kept in
// blocks, so that growing never holds two copies of a million values.
class CrossTabRawValues {
 public:
  void Clear();
  // Sets the value of record `record` (from 1), NIL for a value of another type than the fill's.
  void Put(uint32_t record, const rt::Value& value);
  // The value of record `record`; NIL when none was put.
  rt::Value Get(uint32_t record) const;

 private:
  std::deque<double> numbers_;
  std::vector<bool> nil_;
  std::deque<rt::Value> values_;
  rt::Float shape_;  // width and decimals of every number held
  bool shaped_ = false;
  bool general_ = false;
};

class kwDataSourceCT : public kwDataSource, public FieldSource {
  RT_DECLARE_CLASS()

 public:
  // Base Init, then the temporary table, created exclusively in the library's temporary folder
  // and kept open under CROWALIAS. A table that cannot be created raises the runtime's error.
  explicit kwDataSourceCT(DataSection* section = nullptr);
  // The by-name constructor: {oSection}.
  explicit kwDataSourceCT(rt::Args args);
  // Closes and erases the temporary files when Close did not.
  ~kwDataSourceCT() override;

  // Default pictures from one trial evaluation of the row and value blocks, and the two orders
  // of the temporary table: "MAIN" (sort key, then the full row text) and "COL" (row text, then
  // column id). FALSE without a row block.
  bool _RefreshIndices();
  // Fills the temporary table: from the current record only (TRUE) or from every record the
  // base preparation accepts (FALSE). When the base preparation answers FALSE, or an expression
  // fails during the fill (shown once in the error dialog), the table and the column list are
  // left empty and the answer is FALSE. A fill asked for while one runs is refused (FALSE).
  bool PrepareData(bool currentOnly) override;
  // The first record of the temporary table in "MAIN" order; clears the column totals. TRUE
  // when there is a row.
  bool GoTop() override;
  // The first record of the next row text. FALSE at the end (EOF TRUE).
  bool SkipNext() override;
  // One record back; FALSE at the beginning of the table.
  bool SkipPrior() override;
  // {BOF, EOF, record of the temporary table}: where the matrix stands, which the section's
  // records do not tell once the table is filled.
  rt::Array GetBookMark() override;
  bool GotoBookMark(const rt::Value& mark) override;
  // The base Close, then closes and erases the temporary table and its index.
  bool Close() override;

  // The pseudo-fields 8001 to 8005 (NIL for any other id).
  rt::Value FieldGet(const rt::Value& id) override;
  rt::Value FieldGet(int32_t id);
  // The aggregate's name (language texts 4009 to 4013), or the internal-error text.
  std::string _GetSumText() const;
  // The position in ACOLUMN of the column with id `id`; 0 when there is none.
  int32_t TranslateColumnRecord(int32_t id) const;

  // The temporary table's work area; 0 when it is not open.
  int TableArea() const;
  // The raw value of the temporary table's current record (NIL when it has none of the
  // cross-tab's value type).
  rt::Value RawValue() const;
  // The raw value of record `record` of the temporary table.
  rt::Value RawValueOf(uint32_t record) const { return raw_.Get(record); }
  // TRUE while a fill runs.
  bool Filling() const { return filling_; }
  // The number of the row text `row` (trimmed at the end) among the fill's rows; kNoRow when no
  // record has it.
  static constexpr uint32_t kNoRow = UINT32_MAX;
  uint32_t RowNumber(const std::string& row) const;
  // Whether record `record` of the temporary table is of row number `row` (and, with column 0
  // or more, of column id `column`), as filled: the walks learn it without reading the record.
  bool Holds(uint32_t record, uint32_t row, int32_t column) const;

  std::string CCOLUMNPICTURE;
  rt::Value BCOLUMNBLK;
  int32_t NCOLREC = 0;
  std::vector<CrossTabColumn> ACOLUMN;
  int32_t NCOLLENGTH = 0;
  std::string CROWALIAS;
  std::string CROWPICTURE;
  rt::Value BROWBLK;
  std::string CSUMPICTURE;
  rt::Value BSUMBLK;
  int32_t NSUMFUNCTION = 0;
  std::string CSUMTYPE;
  bool LSUMMARY = true;
  int64_t LICOUNT1 = 0;
  double FSUM1 = 0;
  int64_t LICOUNT2 = 0;
  double FSUM2 = 0;
  rt::Value XVALUE1;
  rt::Value XVALUE2;

  // The temporary files (erased by Close).
  const std::string& TempTableFile() const { return cTempTableFile; }
  const std::string& TempIndexFile() const { return cTempIndexFile; }

 private:
  void CreateTable();
  // The "MAIN" and "COL" orders over the table's records, once _RefreshIndices asked for them.
  void BuildOrders();
  // Empties the table, the column list and the accumulators.
  void ClearFill();
  // Appends the current record of the base data source; raises what the expressions raise.
  void AppendRecord();
  void IndexColumns();
  void EraseFiles();

  std::string cTempTableFile;
  std::string cTempIndexFile;
  char sumType_ = 0;  // the value type of this fill, from its first non-NIL value
  bool filling_ = false;
  bool ordered_ = false;
  std::vector<int32_t> positions_;  // column id - 1 -> position in ACOLUMN
  CrossTabRawValues raw_;
  // record number - 1 -> its row number and column id
  struct Cell {
    uint32_t row;
    int32_t column;
  };
  std::deque<Cell> cells_;
  std::unordered_map<std::string, uint32_t> rows_;  // row text, trimmed -> row number
};

// The column list kept sorted by text: the id of the column `text`, appended as a new column
// (with the next id) where it belongs when it is not there yet.
int32_t FindColumnRecord(std::vector<CrossTabColumn>& columns, const std::string& text,
                         const rt::Value& value);
// The row's sort text: numbers in an order-preserving form (negatives below positives), dates
// as DToS, texts by their first 40 characters in upper case, logicals "1" / "2", others "".
std::string CrossTabSortKey(const rt::Value& value);
// The display picture of a value when the section's record gives none.
std::string _DefaultPicture(const rt::Value& value);

// Registers kwDataSourceCT by name, the aggregates and the progress cursors KWCT1 to KWCT4
// (start-up; calling again changes nothing).
void RegisterCrossTabClasses();

}  // namespace kw
