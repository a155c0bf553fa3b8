// The foreign sort of a data source: when its sort keys cannot be served by an index on the root
// table, every accepted record combination of the table tree is copied once into a temporary
// table (the key values, then each table's record number), an index on the key columns orders
// it, and stepping that table puts every table of the tree back on the records of the row.
#include <algorithm>
#include <cctype>

#include "core/ErrorReporting.h"
#include "core/KwState.h"
#include "core/Paths.h"
#include "core/TempFiles.h"
#include "data/SelectedArea.h"
#include "data/kwDataSource.h"
#include "platform/rdd/Db.h"
#include "platform/rdd/FileNames.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/WorkAreaAccess.h"

namespace kw {

namespace {

inline constexpr int kNoSortKeyText = 4145;
inline constexpr const char* kSortTableDriver = "DBFCDX";

// Where a column of the sort table takes its value: a field of a table's area, or (position 0)
// the area's record number.
struct Column {
  rdd::FieldDef def;
  int area = 0;
  int position = 0;
};

const kwRDDField* FindField(const FieldList& fields, const std::string& name) {
  const std::string wanted = rt::Upper(rt::AllTrim(name));
  for (const auto& f : fields)
    if (f && rt::Upper(rt::AllTrim(f->cAbsName)) == wanted) return f.get();
  return nullptr;
}

// The key column of a field, with the field's type, length and decimals as its driver reports
// them. A memo keeps its first 80 characters, which are all its index key reads.
rdd::FieldDef KeyColumn(const kwRDDField& field, const std::string& name) {
  SelectedArea area(static_cast<int>(field.nArea));
  const int pos = static_cast<int>(field.nPosition);
  const std::string type = rdd::DbFieldInfo(rdd::DBS_TYPE, pos).AsString();
  rdd::FieldDef def = SortKeyField(
      name,
      type.empty() ? 'C' : static_cast<char>(std::toupper(static_cast<unsigned char>(type[0]))),
      rdd::DbFieldInfo(rdd::DBS_LEN, pos).AsLong(), rdd::DbFieldInfo(rdd::DBS_DEC, pos).AsLong());
  if (def.type == 'M') {
    def.type = 'C';
    def.length = 80;
  }
  return def;
}

bool IsColumnName(const std::string& alias) {
  if (alias.empty() || alias.size() > 10) return false;
  for (size_t i = 0; i < alias.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(alias[i]);
    if (!(std::isalpha(c) || c == '_' || (i > 0 && std::isdigit(c)))) return false;
  }
  return true;
}

// Erases the half-built sort table unless it was installed.
class PendingTable {
 public:
  explicit PendingTable(std::shared_ptr<kwRDDTable> table) : table_(std::move(table)) {}
  // Runs while an error unwinds: a second error from erasing (a full disk) must not end the
  // process, and the first one is what the run reports.
  ~PendingTable() {
    if (!table_) return;
    try {
      table_->DeleteTable();
    } catch (...) {
      kwDeleteFile(rdd::ResolveFileName(table_->cTable, ".DBF"));
    }
  }
  PendingTable(const PendingTable&) = delete;
  PendingTable& operator=(const PendingTable&) = delete;
  kwRDDTable& operator*() const { return *table_; }
  kwRDDTable* operator->() const { return table_.get(); }
  std::shared_ptr<kwRDDTable> Release() { return std::move(table_); }

 private:
  std::shared_ptr<kwRDDTable> table_;
};

// The runtime's create error for a temporary file that was reserved but could not be made into
// a table; raised to the run's recover point.
[[noreturn]] void RaiseCreateFailure(const std::string& file) {
  rt::ErrorRef error = rt::MakeError(rt::EG_CREATE, "FOREIGNSORT",
                                     "the temporary sort table " + file + " cannot be made");
  error->fileName = file;
  rt::RaiseFatal(error);
}

}  // namespace

bool kwDataSource::CreateForeignSort() {
  SetKwertoState(4115);
  std::vector<Column> columns;
  std::string key;
  for (size_t i = 0; i < aSortOrder.size(); ++i) {
    const kwSortOrder& order = aSortOrder[i];
    const kwRDDField* field = FindField(aFlds, order.cName);
    if (!field) continue;
    Column column{KeyColumn(*field, "_" + std::to_string(i + 1)), static_cast<int>(field->nArea),
                  static_cast<int>(field->nPosition)};
    const std::string part =
        SortKeyExpression(column.def.name, column.def.type, column.def.length, column.def.decimals);
    if (part.empty()) continue;  // a type no index key can be made of
    key += order.lDescending ? "descend(" + part + ")+" : part + "+";
    columns.push_back(std::move(column));
  }
  if (key.empty()) {
    std::string names;
    for (const kwSortOrder& order : aSortOrder) names += (names.empty() ? "" : ", ") + order.cName;
    rt::RaiseFatal(NewErrorObject(kNoSortKeyText, names));
  }
  key = rt::AllTrim(key.substr(0, key.size() - 1));

  std::vector<int> positionAreas;
  for (const kwRDDTable* t : aTables) {
    if (!t || t->nArea <= 0) continue;
    // Tables that share one work area share one position column.
    if (std::find(positionAreas.begin(), positionAreas.end(), t->nArea) != positionAreas.end())
      continue;
    std::string name = rt::Upper(rdd::Alias(t->nArea));
    if (!IsColumnName(name) || std::any_of(columns.begin(), columns.end(), [&](const Column& c) {
          return rt::EqualsNoCase(c.def.name, name);
        }))
      name = "_P" + std::to_string(positionAreas.size() + 1);
    columns.push_back(Column{rdd::FieldDef{name, 'N', 10, 0}, t->nArea, 0});
    positionAreas.push_back(t->nArea);
  }

  // A sort that cannot be made must stop the run: printed in the tree's order the report would
  // look complete and be wrong.
  const std::string file = RequireTempFile("DBF");
  PendingTable table(std::make_shared<kwRDDTable>(this, kSortTableDriver, file, nullptr));
  table->MarkEngineFiles();
  {
    std::vector<rdd::FieldDef> defs;
    for (const Column& c : columns) defs.push_back(c.def);
    if (!rdd::DbCreate(file, defs, kSortTableDriver)) RaiseCreateFailure(file);
  }
  if (!table->Use(false, false, true)) RaiseCreateFailure(file);
  const uint32_t yieldAfter = oSection ? oSection->YieldAfter() : 100;
  uint32_t copied = 0;
  rt::WorkAreaAccess* access = rt::GetWorkAreaAccess();
  const int sortArea = table->nArea;
  // The tree's own steps, also for sources whose GoTop and SkipNext walk other records.
  for (kwDataSource::GoTop(); !lEOF;) {
    {
      SelectedArea area(sortArea);
      rdd::DbAppend();
    }
    for (size_t k = 0; k < columns.size(); ++k) {
      const Column& c = columns[k];
      rt::Value v;
      if (c.position == 0) {
        SelectedArea area(c.area);
        v = rt::Value(static_cast<int32_t>(rdd::RecNo()));
      } else {
        v = access->FieldGet(c.area, c.position);
      }
      access->FieldPut(sortArea, static_cast<int>(k) + 1, v);
    }
    kwDataSource::SkipNext();
    if (++copied > yieldAfter) {
      if (oSection && oSection->Quit()) rt::Break();
      copied = 0;
    }
  }
  // The index is built once the rows are in: one build is far cheaper than keeping an order up
  // to date on every append.
  {
    SelectedArea area(sortArea);
    const std::string index = RequireTempFile(rdd::OrdBagExt());
    // The reserved name is taken over by the index build, which writes a new bag.
    kwDeleteFile(index);
    table->cTempNtx = index;
    const std::string tag = rt::Upper(ParseWoExt(index));
    rdd::OrdCreate(index, tag, key, {}, lUniqueSort);
    table->SetIndexTag(tag, index);
  }

  oForeignSortTable = table.Release();
  nForeignPosFields = static_cast<int32_t>(positionAreas.size());
  aForeignPosAreas = std::move(positionAreas);
  return true;
}

bool kwDataSource::ForeignPos() {
  if (!oForeignSortTable || oForeignSortTable->nArea <= 0) return true;
  rt::WorkAreaAccess* access = rt::GetWorkAreaAccess();
  const int sortArea = oForeignSortTable->nArea;
  int fields = 0;
  {
    SelectedArea area(sortArea);
    fields = rdd::FCount();
  }
  const int first = fields - nForeignPosFields + 1;
  for (int k = std::max(first, 1); k <= fields; ++k) {
    const int target = aForeignPosAreas[static_cast<size_t>(k - first)];
    const int64_t record = access->FieldGet(sortArea, k).AsLong();
    SelectedArea area(target);
    rdd::DbGoto(record);
  }
  return true;
}

}  // namespace kw
