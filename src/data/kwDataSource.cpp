/*
 * Drives a tree of related tables as one stream of records for a report section. ImportCfg or
 * AssignRDDTables builds the tree under oPrimary, Connect2Source opens it, InitExpressions
 * compiles the filter, and PrepareData settles the sort and goes to the first record; GoTop and
 * SkipNext then move on. Filter and sort are each handed to the driver where it can take them;
 * otherwise Scan runs the filter block on each record, and a foreign sort table supplies the
 * order. lBOF and lEOF carry the position between calls, and a source without a root table has no
 * records.
 */
#include "data/kwDataSource.h"

#include <algorithm>

#include "core/CfgRecord.h"
#include "core/ErrorReporting.h"
#include "core/KwEval.h"
#include "core/KwState.h"
#include "core/ReportFile.h"
#include "data/DataRoles.h"
#include "data/ObjectRegistry.h"
#include "data/kwDataSourceCT.h"
#include "data/kwRDDField.h"
#include "data/kwRDDTable.h"
#include "data/kwVariable.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MacroCompiler.h"
#include "platform/runtime/Text.h"

namespace kw {

namespace {

// One shared block stands for "no filter". Scan recognises it by identity, so code that removes a
// filter must assign this block and not compile another ".T.".
const rt::Value& TrueBlock() {
  static const rt::Value block(rt::MacroCompile(".T."));
  return block;
}

// NIL and values that are no logical count as FALSE, so a filter block that fails on a record
// rejects that record.
bool IsTrue(const rt::Value& v) {
  return v.IsLogical() && v.AsLogical();
}

// A missing argument and one of another type both become "", so the late-bound setters read them
// as an empty text.
std::string TextArg(rt::Args a, size_t i) {
  return a.size() > i && a[i].IsString() ? a[i].AsString() : std::string();
}

rt::Value Arg(rt::Args a, size_t i) {
  return a.size() > i ? a[i] : rt::Value();
}

rt::Array ObjectsOf(const FieldList& fields) {
  rt::Array out = rt::Array::New();
  for (const auto& f : fields)
    if (f) out.Add(rt::Value(rt::ObjectRef(f)));
  return out;
}

rt::Array ObjectsOf(const std::vector<kwRDDTable*>& tables) {
  rt::Array out = rt::Array::New();
  // A table not held by a shared owner cannot be handed out as an object; it is left out.
  for (kwRDDTable* t : tables)
    if (rt::ObjectRef ref = t ? t->weak_from_this().lock() : nullptr) out.Add(rt::Value(ref));
  return out;
}

// Every operation other classes call on a data source is reachable by name, under the names the
// callers use; the late-bound entry converts the arguments and does nothing else.
void DescribeDataSource(rt::ClassInfo& info) {
  auto self = [](rt::Object& o) -> kwDataSource& { return static_cast<kwDataSource&>(o); };
  info.Access("EOF", [self](rt::Object& o) -> rt::Value { return self(o).lEOF; })
      .Access("BOF", [self](rt::Object& o) -> rt::Value { return self(o).lBOF; })
      .Access("FilterExpression",
              [self](rt::Object& o) -> rt::Value { return self(o).FilterExpression(); })
      .Assign("FilterExpression",
              [self](rt::Object& o, const rt::Value& v) {
                // An assign of another type leaves the filter as it is, while the method
                // SetFilterExpression below turns it into "" and so removes the filter.
                if (v.IsString()) self(o).SetFilterExpression(v.AsString());
              })
      .Access("SeekExpression",
              [self](rt::Object& o) -> rt::Value { return self(o).SeekExpression(); })
      .Assign("SeekExpression",
              [self](rt::Object& o, const rt::Value& v) {
                if (v.IsString()) self(o).SetSeekExpression(v.AsString());
              })
      .Access("WhileExpression",
              [self](rt::Object& o) -> rt::Value { return self(o).WhileExpression(); })
      .Assign("WhileExpression",
              [self](rt::Object& o, const rt::Value& v) {
                if (v.IsString()) self(o).SetWhileExpression(v.AsString());
              })
      .Access("StartRecord", [self](rt::Object& o) -> rt::Value { return self(o).StartRecord(); })
      .Assign("StartRecord",
              [self](rt::Object& o, const rt::Value& v) {
                if (v.IsNumber()) self(o).SetStartRecord(v.AsLong());
              })
      .Access("SortOrderText",
              [self](rt::Object& o) -> rt::Value { return self(o).SortOrderText(); })
      .Access("SortOrderUnique",
              [self](rt::Object& o) -> rt::Value { return self(o).SortOrderUnique(); })
      .Access("Fields", [self](rt::Object& o) -> rt::Value { return ObjectsOf(self(o).Fields()); })
      .Access("Tables", [self](rt::Object& o) -> rt::Value { return ObjectsOf(self(o).Tables()); })
      .Access("aFlds", [self](rt::Object& o) -> rt::Value { return ObjectsOf(self(o).Fields()); })
      .Access("aTables", [self](rt::Object& o) -> rt::Value { return ObjectsOf(self(o).Tables()); })
      .Access("oPrimary",
              [self](rt::Object& o) -> rt::Value {
                return self(o).oPrimary ? rt::Value(rt::ObjectRef(self(o).oPrimary)) : rt::Value();
              })
      .Access("cFilterExp", [self](rt::Object& o) -> rt::Value { return self(o).cFilterExp; })
      .Access("lUniqueSort", [self](rt::Object& o) -> rt::Value { return self(o).lUniqueSort; })
      .Access("lOptimizeSort", [self](rt::Object& o) -> rt::Value { return self(o).lOptimizeSort; })
      .Access("lOptimizeFilter",
              [self](rt::Object& o) -> rt::Value { return self(o).lOptimizeFilter; })
      .Access("cOptimizedSort",
              [self](rt::Object& o) -> rt::Value { return self(o).cOptimizedSort; })
      .Access("cOptimizedFilter",
              [self](rt::Object& o) -> rt::Value { return self(o).cOptimizedFilter; })
      .Method("GoTop", [self](rt::Object& o, rt::Args) -> rt::Value { return self(o).GoTop(); })
      .Method("SkipNext",
              [self](rt::Object& o, rt::Args) -> rt::Value { return self(o).SkipNext(); })
      .Method("SkipPrior",
              [self](rt::Object& o, rt::Args) -> rt::Value { return self(o).SkipPrior(); })
      .Method("PrepareData",
              [self](rt::Object& o, rt::Args a) -> rt::Value {
                return self(o).PrepareData(IsTrue(Arg(a, 0)));
              })
      .Method("ExecuteExpressions",
              [self](rt::Object& o, rt::Args) -> rt::Value { return self(o).ExecuteExpressions(); })
      .Method("RebuildTableList",
              [self](rt::Object& o, rt::Args) -> rt::Value { return self(o).RebuildTableList(); })
      .Method("Close", [self](rt::Object& o, rt::Args) -> rt::Value { return self(o).Close(); })
      .Method("GetBookMark",
              [self](rt::Object& o, rt::Args) -> rt::Value { return self(o).GetBookMark(); })
      .Method("GotoBookMark",
              [self](rt::Object& o, rt::Args a) -> rt::Value {
                return self(o).GotoBookMark(Arg(a, 0));
              })
      .Method("CreateForeignSort",
              [self](rt::Object& o, rt::Args) -> rt::Value { return self(o).CreateForeignSort(); })
      .Method("ForeignPos",
              [self](rt::Object& o, rt::Args) -> rt::Value { return self(o).ForeignPos(); })
      .Method("SetIndex",
              [self](rt::Object& o, rt::Args a) -> rt::Value {
                return self(o).SetIndex(TextArg(a, 0), TextArg(a, 1));
              })
      // The setters answer whether the root table took the value; the assigns above cannot.
      .Method("SetFilterExpression",
              [self](rt::Object& o, rt::Args a) -> rt::Value {
                return self(o).SetFilterExpression(TextArg(a, 0));
              })
      .Method("SetSeekExpression",
              [self](rt::Object& o, rt::Args a) -> rt::Value {
                return self(o).SetSeekExpression(TextArg(a, 0));
              })
      .Method("SetWhileExpression",
              [self](rt::Object& o, rt::Args a) -> rt::Value {
                return self(o).SetWhileExpression(TextArg(a, 0));
              })
      .Method("SetStartRecord",
              [self](rt::Object& o, rt::Args a) -> rt::Value {
                const rt::Value n = Arg(a, 0);
                // A missing or non-numeric argument sets record 0, unlike the assign, which
                // ignores it.
                return self(o).SetStartRecord(n.IsNumber() ? n.AsLong() : 0);
              })
      .Method("SetSortOrder",
              [self](rt::Object& o, rt::Args a) -> rt::Value {
                return self(o).SetSortOrder(TextArg(a, 0), IsTrue(Arg(a, 1)));
              })
      .Method("SetTableAttributes", [self](rt::Object& o, rt::Args a) -> rt::Value {
        return self(o).SetTableAttributes(TextArg(a, 0), Arg(a, 1), Arg(a, 2), Arg(a, 3),
                                          Arg(a, 4));
      });
}

}  // namespace

RT_DEFINE_CLASS(kwDataSource, rt::Object, "kwDataSource", DescribeDataSource)

kwDataSource::kwDataSource(DataSection* section) : bFilterBlk(TrueBlock()), oSection(section) {}

// An argument that is no DataSection leaves oSection null. The source then works without a
// compiler, table names, an owner window for messages or a cancel check.
kwDataSource::kwDataSource(rt::Args args) : kwDataSource() {
  if (!args.empty() && args[0].IsObject() && args[0].AsObject())
    oSection = dynamic_cast<DataSection*>(args[0].AsObject().get());
}

// Tables are shared and may outlive the source, so their back pointers are cleared here. A table
// that has meanwhile been given to another source keeps that one.
kwDataSource::~kwDataSource() {
  std::vector<kwRDDTable*> tables;
  if (oPrimary) oPrimary->AllAddTables2List(tables);
  for (kwRDDTable* t : tables)
    if (t->DataSource() == this) t->SetDataSource(nullptr);
}

gui::Window* kwDataSource::MessageOwner() {
  return oSection ? oSection->ReportWindow() : nullptr;
}

ExpressionCompiler* kwDataSource::Compiler() {
  return oSection ? &oSection->Compiler() : nullptr;
}

// The search is exact, so the name must come in the upper case in which the list holds it. One
// entry is removed per call; a name listed twice stays once.
void kwDataSource::RemoveTableName(const std::string& upperName) {
  std::vector<std::string>* names = oSection ? oSection->TableNames() : nullptr;
  if (!names) return;
  auto it = std::find(names->begin(), names->end(), upperName);
  if (it != names->end()) names->erase(it);
}

// Each read moves on through the file, so the reads must keep the order of the stored layout:
// settings, sort keys, then the root table with its own data. A read that is added, dropped or
// moved shifts everything after it.
bool kwDataSource::ImportCfg(ReportFile& file, const rt::Value& overrides) {
  SetKwertoState(4118);
  const CfgRecord record = ReadRecord(file, 10, true);
  CfgFields settings = record.Fields();
  cFilterExp = settings.Text();
  lOptimizeFilter = settings.Flag();
  lUniqueSort = settings.Flag();
  lOptimizeSort = settings.Flag();

  aSortOrder.clear();
  const size_t keys = ReadCount(file, 5, 10);
  for (size_t i = 0; i < keys; ++i) {
    const size_t length = ReadLength(file, 10);
    CfgFields key(ReadUnit(file, length));
    std::string name = key.Text();
    const bool descending = key.Flag();
    aSortOrder.emplace_back(std::move(name), descending);
  }

  // Zero means that no root table follows, and oPrimary is left as it was.
  if (ReadNumber(file, 5) != 0) {
    const std::string className = ReadClassName(file);
    // The class must be registered before CreateInstance looks it up by the name from the file.
    kwRDDTable::StaticClass();
    const rt::Value args[] = {rt::Value(), std::string(), std::string(), rt::Value()};
    rt::ObjectRef created =
        rt::Guarded([&] { return rt::ClassRegistry::Global().CreateInstance(className, args); },
                    rt::ObjectRef(), true);
    auto table = std::dynamic_pointer_cast<kwRDDTable>(created);
    // A creation that failed under the guard and an object that is no table both arrive here as
    // null. Both are fatal, since the table's data that follows in the file could not be read.
    if (!table) rt::RaiseFatal(NewErrorObject(4035, className));
    // The back pointer is set before the import, so the table can already reach its source while
    // it reads its settings.
    table->SetDataSource(this);
    oPrimary = table;
    oPrimary->ImportCfg(file, overrides);
  }
  return true;
}

bool kwDataSource::Connect2Source(gui::Window* owner, const std::string& dataPath,
                                  const std::string& rptPath) {
  SetKwertoState(4106);
  if (!oPrimary) return true;
  // The tree's own answer is also FALSE for a table the user located or an index that fell
  // back; what the report cannot go on without is a table that has no work area.
  oPrimary->Connect2Source(owner, dataPath, rptPath);
  if (std::vector<std::string>* names = oSection ? oSection->TableNames() : nullptr)
    oPrimary->AllAddName2List(*names);
  // The check below runs over aTables, so the list has to be refreshed first. With an empty list
  // the answer is TRUE.
  RebuildTableList();
  return std::all_of(aTables.begin(), aTables.end(),
                     [](const kwRDDTable* t) { return t && t->Connected(); });
}

// Flattens the tree into aTables and aFlds. The table list holds plain pointers that own nothing,
// so it has to be rebuilt after a change to the tree and emptied when the tree goes.
bool kwDataSource::RebuildTableList() {
  aTables.clear();
  aFlds.clear();
  if (oPrimary) {
    oPrimary->AllAddTables2List(aTables);
    oPrimary->AllAddFields2List(aFlds);
  }
  return true;
}

// Answers whether a token of text is the name of one of the section's variables, ignoring case and
// surrounding blanks. The names come from the section's late-bound Variables access if it has one,
// otherwise from its VariableScope interface. Without any names the text is not searched.
bool kwDataSource::NamesVariable(const std::string& text) const {
  std::vector<std::string> names;
  auto* object = dynamic_cast<rt::Object*>(oSection);
  const rt::ObjectRef ref = object ? object->weak_from_this().lock() : nullptr;
  static const rt::Symbol kVariables("Variables");
  if (ref && rt::IsAccess(rt::Value(ref), kVariables)) {
    const rt::Value list = rt::IVarGet(rt::Value(ref), kVariables);
    if (list.IsArray() && !list.AsArray().IsNull())
      for (const rt::Value& v : list.AsArray().Items())
        if (auto* variable = v.IsObject() ? dynamic_cast<kwVariable*>(v.AsObject().get()) : nullptr)
          names.push_back(variable->cName);
  } else if (auto* scope = dynamic_cast<const VariableScope*>(oSection)) {
    for (const auto& v : scope->Variables())
      if (v) names.push_back(v->cName);
  }
  if (names.empty()) return false;
  const uint32_t len = static_cast<uint32_t>(text.size());
  for (uint32_t start = 1; start <= len;) {
    // Positions count from 1, and end is that of the delimiter after the token. In "A.B=C" the
    // token A ends at the dot in position 2 and B starts just after it, so both are dotted and
    // skipped; C, from position 5, is compared with the names.
    const uint32_t end = NextTokenPos(text, start, len);
    const std::string token = rt::AllTrim(text.substr(start - 1, end - start));
    // A part of a dotted name (a table or field of a full field name) is no variable.
    const bool dotted =
        (start > 1 && text[start - 2] == '.') || (end <= len && text[end - 1] == '.');
    if (!token.empty() && !dotted)
      for (const std::string& name : names)
        if (rt::EqualsNoCase(rt::AllTrim(name), token)) return true;
    start = end + 1;
  }
  return false;
}

// Answers "" when the filter must run as a block. oPrimary is used without a test, so callers
// check it first.
std::string kwDataSource::OptimizedFilterText() {
  // The driver sees the text as it stands, field names translated: a report variable in it would
  // be read as the field of the same name (or not at all), so such a text is left to the
  // section's compiler, which puts the variable's value in.
  if (!lOptimizeFilter || cFilterExp.empty() || NamesVariable(cFilterExp)) return {};
  return oPrimary->BuildOptimizedFilter(cFilterExp);
}

// Leaves the filter in one of three states: a text for the driver with the accept-all block, a
// compiled block, or lFilterFailed. Callers must reset bFilterBlk, lFilterFailed and
// cOptimizedFilter beforehand, because the driver path returns without touching the first two.
void kwDataSource::CompileFilter(ExpressionCompiler& compiler) {
  cOptimizedFilter = OptimizedFilterText();
  if (!cOptimizedFilter.empty()) return;
  rt::Value block = compiler.CompileBlk(cFilterExp);
  // The trial run on the current record shows the type of the answer, which compiling alone does
  // not.
  const rt::Value trial = block.IsNil() ? rt::Value() : ExecuteCodeBlock(block);
  // A block whose run fails on this one record (NIL) may well hold on the others: the scan takes
  // only records for which it answers TRUE. A text that does not compile, or answers something
  // that is no logical, can accept nothing; printing every record instead would look like a
  // filtered report.
  if (block.IsNil() || (!trial.IsNil() && !trial.IsLogical())) {
    bFilterBlk = TrueBlock();
    // The accept-all block alone would let every record through; this flag makes Scan report the
    // end of the data at once.
    lFilterFailed = true;
    ShowErrorDialog(NewErrorObject(4023, cFilterExp), true);
    return;
  }
  bFilterBlk = block;
}

// Resets the filter state even when filter is FALSE, so nothing of an earlier filter stays in
// force; the tables' own expressions are prepared in both cases.
bool kwDataSource::InitExpressions(ExpressionCompiler& compiler, bool filter) {
  SetKwertoState(4132);
  cOptimizedFilter.clear();
  bFilterBlk = TrueBlock();
  lFilterFailed = false;
  if (!oPrimary) return true;
  if (filter && !cFilterExp.empty()) CompileFilter(compiler);
  oPrimary->InitExpressions(compiler);
  return true;
}

bool kwDataSource::SetFilterExpression(const std::string& text) {
  SetKwertoErrorSuppression(false);
  SetKwertoState(4132);
  cFilterExp = text;
  bFilterBlk = TrueBlock();
  lFilterFailed = false;
  cOptimizedFilter.clear();
  // Without a connected root table or a section the text is just stored, and a later
  // InitExpressions compiles it. An empty text leaves the accept-all block in place, which removes
  // the filter.
  if (oPrimary && oPrimary->Connected() && !text.empty() && oSection)
    CompileFilter(oSection->Compiler());
  return true;
}

// Passes the sort keys and the filter through the section's compiler, then lets the tables do the
// same with theirs. A filter that the driver takes over is left out, as no block of it will run.
bool kwDataSource::ExecuteExpressions() {
  if (!oPrimary) return true;
  if (oSection) {
    ExpressionCompiler& compiler = oSection->Compiler();
    for (const kwSortOrder& key : aSortOrder) compiler.ExpBlk(key.cName);
    if (!cFilterExp.empty() && OptimizedFilterText().empty()) compiler.ExpBlk(cFilterExp);
  }
  oPrimary->ExecuteExpressions();
  return true;
}

// The sort table and the position data that go with it are dropped together; DeleteTable has to
// come before the reset, which gives up this reference to the table.
void kwDataSource::DropForeignSort() {
  if (oForeignSortTable) oForeignSortTable->DeleteTable();
  oForeignSortTable.reset();
  nForeignPosFields = 0;
  aForeignPosAreas.clear();
}

bool kwDataSource::PrepareData(bool connect) {
  SetKwertoState(4109);
  // A sort table left from an earlier run would make GoTop walk its old rows instead of the
  // tables.
  DropForeignSort();
  if (!oPrimary) {
    lBOF = lEOF = true;
    return false;
  }
  // While connecting, the tables are prepared with the sort text already held, and no record is
  // looked for: the source stands at the beginning with lEOF cleared.
  if (connect) {
    oPrimary->PrepareData(true, cOptimizedSort, lUniqueSort, cOptimizedFilter);
    lBOF = true;
    lEOF = false;
    return true;
  }
  cOptimizedSort.clear();
  // An empty result means that the driver cannot supply this order, and the foreign sort below
  // takes over. With lOptimizeSort off the text stays empty too, so sort keys then lead to the
  // foreign sort.
  if (lOptimizeSort && !aSortOrder.empty())
    cOptimizedSort = oPrimary->BuildOptimizedSort(aSortOrder);
  oPrimary->PrepareData(false, cOptimizedSort, lUniqueSort, cOptimizedFilter);
  // This has to follow the preparation of the tables, whose filtered records the sort table is
  // built from.
  if (cOptimizedSort.empty() && !aSortOrder.empty()) CreateForeignSort();
  lBOF = false;
  lEOF = false;
  // The base scan, also for sources whose own GoTop steps through other records.
  return kwDataSource::GoTop();
}

// Starts with the record under the cursor and moves the root table on until one passes the filter.
// Answers FALSE with lEOF set at the end of the data, after a cancel or when the filter could not
// be used. GoTop and SkipNext therefore position first and call this afterwards.
bool kwDataSource::Scan() {
  const uint32_t yieldAfter = oSection ? oSection->YieldAfter() : 100;
  uint32_t scanned = 0;
  if (lFilterFailed) lEOF = true;
  // The block that stands for "no filter" accepts every record: it is not run for each one.
  const bool unfiltered = bFilterBlk.IsBlock() && TrueBlock().IsBlock() &&
                          bFilterBlk.AsBlock() == TrueBlock().AsBlock();
  while (!lEOF) {
    if (unfiltered || IsTrue(ExecuteCodeBlock(bFilterBlk))) break;
    if (!oPrimary || !oPrimary->SkipNext(false)) {
      lEOF = true;
      break;
    }
    // Counts rejected records. With the default of 100, Quit is asked at the 101st rejection in a
    // row, then the count starts again; without this a filter that matches little could not be
    // cancelled.
    if (++scanned > yieldAfter) {
      // A cancel ends the data: the record under the cursor has not been through the filter.
      if (oSection && oSection->Quit()) {
        lEOF = true;
        break;
      }
      scanned = 0;
    }
  }
  return !lEOF;
}

bool kwDataSource::GoTop() {
  SetKwertoState(4110);
  // lBOF stays TRUE on the first record, so SkipPrior refuses to step until a SkipNext has cleared
  // it.
  lBOF = true;
  lEOF = false;
  if (oForeignSortTable) {
    // Every row passed the filter when the table was built; testing it again here would step
    // the root table away from the row's records.
    oForeignSortTable->GoTop();
    // The sort table holds the order; ForeignPos brings the source tables to the records of its
    // current row, so it has to follow each move of the sort table.
    ForeignPos();
    lEOF = oForeignSortTable->Eof();
    return !lEOF;
  }
  if (!oPrimary) {
    lEOF = true;
    return false;
  }
  oPrimary->GoTop();
  lEOF = oPrimary->Eof();
  return Scan();
}

bool kwDataSource::SkipNext() {
  // Cleared before the test for the end, so a SkipNext that fails there still leaves SkipPrior
  // free to step back.
  lBOF = false;
  if (lEOF) return false;
  SetKwertoState(4112);
  if (oForeignSortTable) {
    oForeignSortTable->SkipNext(true);
    lEOF = oForeignSortTable->Eof();
    ForeignPos();
    return !lEOF;
  }
  // This step passes TRUE to the root table, while Scan passes FALSE for its own steps over
  // rejected records. Keep the two apart.
  if (!oPrimary || !oPrimary->SkipNext(true)) {
    lEOF = true;
    return false;
  }
  return Scan();
}

bool kwDataSource::SkipPrior() {
  if (lBOF || (!oForeignSortTable && !oPrimary)) return false;
  SetKwertoState(4113);
  lBOF = false;
  // After a step back from the end lEOF must be cleared, or the next SkipNext would answer FALSE
  // without moving.
  lEOF = false;
  if (oForeignSortTable) {
    oForeignSortTable->SkipPrior();
    ForeignPos();
  } else {
    oPrimary->SkipPrior();
  }
  return true;
}

// The mark is an array of lBOF, lEOF, the root table's mark and, while a foreign sort exists, the
// sort table's mark. Without a root table it is a null array, which GotoBookMark refuses.
rt::Array kwDataSource::GetBookMark() {
  SetKwertoState(4108);
  if (!oPrimary) return rt::Array();
  rt::Array mark = rt::Array::Of({lBOF, lEOF, oPrimary->GetBookMark()});
  if (oForeignSortTable) mark.Add(oForeignSortTable->GetBookMark());
  return mark;
}

bool kwDataSource::GotoBookMark(const rt::Value& markValue) {
  SetKwertoState(4111);
  if (!oPrimary || !markValue.IsArray() || markValue.AsArray().IsNull()) return false;
  const rt::Array mark = markValue.AsArray();
  // The layout is checked before anything changes, so a refused mark leaves the position and both
  // flags as they were. At counts from 1.
  if (mark.Len() < 3 || !mark.At(1).IsLogical() || !mark.At(2).IsLogical()) return false;
  lBOF = mark.At(1).AsLogical();
  lEOF = mark.At(2).AsLogical();
  oPrimary->GotoBookMark(mark.At(3));
  // A mark taken without a sort table has three elements; it then moves the root table alone.
  if (oForeignSortTable && mark.Len() >= 4) oForeignSortTable->GotoBookMark(mark.At(4));
  return true;
}

// Drops the sort table first, while the source tables are still open, then closes the tree. The
// lists are emptied along with it, since their pointers do not keep the tables alive. Afterwards
// the source behaves as one without a root table.
bool kwDataSource::Close() {
  DropForeignSort();
  if (oPrimary) oPrimary->Close(true);
  oSection = nullptr;
  oPrimary.reset();
  aTables.clear();
  aFlds.clear();
  aSortOrder.clear();
  return true;
}

// Replaces the tree: the first table becomes the root, and the others are hung under the table
// whose cAbsName equals their cParentName, ignoring case and surrounding blanks. A table whose
// parent name matches none gets no parent, so walks from the root do not reach it. An empty list,
// or a null first entry, leaves the source without a root.
bool kwDataSource::AssignRDDTables(const std::vector<std::shared_ptr<kwRDDTable>>& tables,
                                   const rt::Array& settings) {
  if (oPrimary) oPrimary->Close(true);
  oPrimary.reset();
  if (tables.empty() || !tables.front()) return true;
  oPrimary = tables.front();
  for (const auto& t : tables) {
    if (!t) continue;
    t->SetDataSource(this);
    // The first table is the root: it takes no parent, whatever its parent name says.
    if (t == oPrimary) continue;
    const std::string parentName = rt::Upper(rt::AllTrim(t->cParentName));
    for (const auto& candidate : tables) {
      if (!candidate || rt::Upper(rt::AllTrim(candidate->cAbsName)) != parentName) continue;
      // A parent that is the table itself or one of its descendants would make the tree a
      // loop that every walk over it follows for ever; such a link is left out.
      bool loop = false;
      // The walk starts at the candidate itself, so a table naming itself is caught too. If B
      // names C and C names B, B is linked under C first; then, for C, the walk from B reaches C
      // and that link is dropped.
      for (kwRDDTable* p = candidate.get(); p; p = p->Parent()) loop = loop || p == t.get();
      if (!loop) candidate->AddChild(t);
      // The first table of that name decides, even when its link was left out; later ones of the
      // same name are not tried.
      break;
    }
  }
  if (!settings.IsNull()) {
    // Positions count from 1, and one past the end reads as NIL, so a short array is allowed. NIL
    // or a value of the wrong type keeps the present setting.
    auto at = [&](size_t n) -> rt::Value {
      return settings.Len() >= n ? settings.At(n) : rt::Value();
    };
    if (at(1).IsLogical()) {
      // TRUE becomes "0" and FALSE "1", given to every table in the list and not just to the root.
      const std::string join(1, at(1).AsLogical() ? '0' : '1');
      for (const auto& t : tables)
        if (t) t->cJoinType = join;
    }
    if (at(2).IsNumber()) oPrimary->nStartRec = at(2).AsLong();
    if (at(3).IsString()) oPrimary->cSeekExp = at(3).AsString();
    // Stored as text here; InitExpressions compiles it.
    if (at(4).IsString()) cFilterExp = at(4).AsString();
    if (at(5).IsString()) oPrimary->cWhileExp = at(5).AsString();
  }
  return true;
}

// Answers FALSE without a root table, otherwise what the root table says to the text.
bool kwDataSource::SetSeekExpression(const std::string& text) {
  return oPrimary && oPrimary->SetSeekExpression(text);
}

bool kwDataSource::SetWhileExpression(const std::string& text) {
  if (!oPrimary) return false;
  oPrimary->SetWhileExpression(text);
  return true;
}

bool kwDataSource::SetStartRecord(int32_t record) {
  if (!oPrimary) return false;
  oPrimary->nStartRec = record;
  return true;
}

bool kwDataSource::SetIndex(const std::string& index, const std::string& tag) {
  // SetIndexTag takes the tag first and the index second, the reverse of the order here.
  return oPrimary && oPrimary->SetIndexTag(tag, index);
}

// Reads a list such as "name desc, city" into NAME descending and CITY ascending, replacing all
// earlier keys. The new order takes effect with the next PrepareData.
bool kwDataSource::SetSortOrder(const std::string& text, bool unique) {
  lUniqueSort = unique;
  std::vector<kwSortOrder> keys;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string piece = rt::Upper(rt::AllTrim(text.substr(start, comma - start)));
    // An empty piece ends the list: "A,,B" gives just A, and an empty text gives no keys, which
    // removes the sort.
    if (piece.empty()) break;
    std::string name = piece;
    bool descending = false;
    if (const size_t blank = piece.find(' '); blank != std::string::npos) {
      // Whatever follows the first blank must be exactly DESC to count; ASC or any other word
      // sorts ascending.
      descending = rt::AllTrim(piece.substr(blank + 1)) == "DESC";
      name = rt::AllTrim(piece.substr(0, blank));
    }
    if (!name.empty()) keys.emplace_back(std::move(name), descending);
    start = comma + 1;
  }
  aSortOrder = std::move(keys);
  return true;
}

// Writes the form that SetSortOrder reads, such as "NAME DESC, CITY ASC", so names without blanks
// or commas can go back through it.
std::string kwDataSource::SortOrderText() const {
  std::string text;
  for (const kwSortOrder& key : aSortOrder) {
    if (!text.empty()) text += ", ";
    text += key.cName + (key.lDescending ? " DESC" : " ASC");
  }
  return text;
}

bool kwDataSource::SetTableAttributes(const std::string& upperName, const rt::Value& driver,
                                      const rt::Value& table, const rt::Value& index,
                                      const rt::Value& tag) {
  return oPrimary && oPrimary->SetTableAttributes(upperName, driver, table, index, tag);
}

rt::Value GetDataSource(int64_t n) {
  return RegisteredObject(n);
}

// Registers the table classes up front, so that they can be created by name from a report file.
void RegisterTableClasses() {
  kwDataSource::StaticClass();
  RegisterCrossTabClasses();
  kwRDDTable::StaticClass();
  kwRDDField::StaticClass();
}

}  // namespace kw
