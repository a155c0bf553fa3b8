/*
 * Handles one table of a report as a node in a tree of related tables: it opens the table and its
 * index, walks the records and keeps the children on records that belong to the parent's current
 * one. The work area number nArea is the state nearly all steps share; they select it for their
 * own scope through SelectedArea, and zero means not open. Walking needs a connected table, blocks
 * compiled by InitExpressions, and PrepareData with connect FALSE, which sets how many children
 * move along. lAppArea marks an area handed over by the host, which Close restores instead of
 * closing.
 */
#include "data/kwRDDTable.h"

#include <algorithm>
#include <new>

#include "core/CfgRecord.h"
#include "core/ErrorReporting.h"
#include "core/KwEval.h"
#include "core/KwState.h"
#include "core/LanguageLibrary.h"
#include "core/Paths.h"
#include "core/ReportFile.h"
#include "core/TempFiles.h"
#include "data/DataRoles.h"
#include "data/SelectedArea.h"
#include "data/TableOpen.h"
#include "platform/rdd/DataServer.h"
#include "platform/rdd/Db.h"
#include "platform/rdd/FileNames.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MacroCompiler.h"
#include "platform/runtime/Text.h"

namespace kw {

namespace {

// Driver names are compared whole and without regard to case: "DBFCDX" is no "CDX" driver's
// substring match, and "dbfcdx" is the same driver.
bool IsDriver(const std::string& driver, const char* name) {
  return rt::EqualsNoCase(rt::AllTrim(driver), name);
}

// A folder and a file name; a folder written without its closing separator gets one.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  if (last == '/' || last == '\\' || last == ':') return folder + name;
  return folder + "/" + name;
}

// One shared block, compiled on first use. Eof recognises "no while expression" by comparing
// references with this block, so code that means it must hand out this one; another compiled .T.
// would give the same answer but be run at every step.
const rt::Value& TrueBlock() {
  static const rt::Value block(rt::MacroCompile(".T."));
  return block;
}

const rt::Value& NilBlock() {
  static const rt::Value block(rt::MacroCompile("NIL"));
  return block;
}

// A temporary index name with the selected area's bag extension; raises the create error when
// none can be made (a sort or relation silently dropped would print the records wrongly). The
// empty file that reserves the name is removed again (the name stays listed for erasure): a
// compound index bag that exists would be taken as one to add an order to. The folder is private
// to the user, so no one else can take the name meanwhile.
std::string NewTempIndexName() {
  std::string name = RequireTempFile(rdd::OrdBagExt());
  kwDeleteFile(name);
  return name;
}

// NIL, a number or a text counts as FALSE, so a while or relation block that gives no logical ends
// the records instead of letting the walk run on.
bool IsTrue(const rt::Value& v) {
  return v.IsLogical() && v.AsLogical();
}

void ShowCompileFailure(int textId, const std::string& detail) {
  ShowErrorDialog(NewErrorObject(textId, detail), true);
}

// Compares a full field name in the text, n characters from start (1-based), with a field's.
const kwRDDField* FindFieldAt(const FieldList& fields, const std::string& text, uint32_t start,
                              uint32_t n) {
  // start counts from 1, hence the - 1, and n is the token's length without its delimiter.
  // Comparing the lengths first keeps a field name from matching the beginning of a longer token.
  const std::string_view name(text.data() + start - 1, n);
  for (const auto& f : fields)
    if (f->cAbsName.size() == n && rt::EqualsNoCase(f->cAbsName, name)) return f.get();
  return nullptr;
}

// One matcher step: when the token at start ends in a point, tries the names with up to
// maxPoints points. On a match appends the field's name and the character after it.
bool MatchFieldName(const FieldList& fields, const std::string& work, uint32_t len, uint32_t& start,
                    uint32_t delimiter, std::string& result, int maxPoints) {
  // Each pass stretches the token over one more point. In "Orders.Total+1" the first delimiter is
  // at 7 and the next at 13, so the 12 characters "Orders.Total" are looked up. In
  // "data.old.Total" the first pass tries "data.old" and the second the whole name, which
  // therefore needs maxPoints of 2 or more.
  for (int attempt = 0; attempt < maxPoints; ++attempt) {
    if (delimiter > len || work[delimiter - 1] != '.') return false;
    const uint32_t end = NextTokenPos(work, delimiter + 1, len);
    if (const kwRDDField* f = FindFieldAt(fields, work, start, end - start)) {
      result += f->cName;
      // When the name ends the text, end is len + 1 and this character is the first blank of the
      // caller's padding, so the translated text gains a trailing blank.
      result += work[end - 1];
      start = end + 1;
      return true;
    }
    delimiter = end;
  }
  // Neither start nor result has been touched on this path, so the caller can still copy the token
  // unchanged.
  return false;
}

// Makes the table usable by name. A value of the wrong type is ignored without an error. The seek
// and while expressions go through their setters, which compile the block as well; the other
// assignments only store the value.
void DescribeTable(rt::ClassInfo& info) {
  auto self = [](rt::Object& o) -> kwRDDTable& { return static_cast<kwRDDTable&>(o); };
  info.Access("AbstractName", [self](rt::Object& o) -> rt::Value { return self(o).cAbsName; })
      .Access("Driver", [self](rt::Object& o) -> rt::Value { return self(o).cDriver; })
      .Assign("Driver",
              [self](rt::Object& o, const rt::Value& v) {
                if (v.IsString()) self(o).cDriver = v.AsString();
              })
      .Access("Filename", [self](rt::Object& o) -> rt::Value { return self(o).cTable; })
      .Assign("Filename",
              [self](rt::Object& o, const rt::Value& v) {
                if (v.IsString()) self(o).cTable = v.AsString();
              })
      .Access("Index", [self](rt::Object& o) -> rt::Value { return self(o).cNtx; })
      .Assign("Index",
              [self](rt::Object& o, const rt::Value& v) {
                if (v.IsString()) self(o).cNtx = v.AsString();
              })
      .Access("IndexTag", [self](rt::Object& o) -> rt::Value { return self(o).cNtxTag; })
      .Assign("IndexTag",
              [self](rt::Object& o, const rt::Value& v) {
                if (v.IsString()) self(o).cNtxTag = v.AsString();
              })
      .Access("StartRecord", [self](rt::Object& o) -> rt::Value { return self(o).nStartRec; })
      .Assign("StartRecord",
              [self](rt::Object& o, const rt::Value& v) {
                if (v.IsNumber()) self(o).nStartRec = v.AsLong();
              })
      .Access("SeekExpression", [self](rt::Object& o) -> rt::Value { return self(o).cSeekExp; })
      .Assign("SeekExpression",
              [self](rt::Object& o, const rt::Value& v) {
                if (v.IsString()) self(o).SetSeekExpression(v.AsString());
              })
      .Access("WhileExpression", [self](rt::Object& o) -> rt::Value { return self(o).cWhileExp; })
      .Assign("WhileExpression",
              [self](rt::Object& o, const rt::Value& v) {
                if (v.IsString()) self(o).SetWhileExpression(v.AsString());
              })
      .Access("Connected", [self](rt::Object& o) -> rt::Value { return self(o).Connected(); })
      .Access("EOF", [self](rt::Object& o) -> rt::Value { return self(o).Eof(); })
      .Method("GoTop", [self](rt::Object& o, rt::Args) -> rt::Value { return self(o).GoTop(); })
      .Method("SkipNext",
              [self](rt::Object& o, rt::Args a) -> rt::Value {
                return self(o).SkipNext(!a.empty() && IsTrue(a[0]));
              })
      .Method("FieldGet", [self](rt::Object& o, rt::Args a) -> rt::Value {
        // A missing or non-numeric position becomes 0, which FieldGet answers with the record
        // number.
        return self(o).FieldGet(!a.empty() && a[0].IsNumber() ? a[0].AsLong() : 0);
      });
  // The exported fields, read by name by the expression builder, the sections' TableType and
  // the host.
  auto text = [&info, self](const char* name, std::string kwRDDTable::*field) {
    info.Access(name, [self, field](rt::Object& o) -> rt::Value { return self(o).*field; });
  };
  text("cDriver", &kwRDDTable::cDriver);
  text("cTable", &kwRDDTable::cTable);
  text("cAbsName", &kwRDDTable::cAbsName);
  text("cNtx", &kwRDDTable::cNtx);
  text("cNtxTag", &kwRDDTable::cNtxTag);
  text("cSeekExp", &kwRDDTable::cSeekExp);
  text("cWhileExp", &kwRDDTable::cWhileExp);
  text("cFilterExp", &kwRDDTable::cFilterExp);
  text("cRelationExp", &kwRDDTable::cRelationExp);
  text("cParentName", &kwRDDTable::cParentName);
  text("cParentExp", &kwRDDTable::cParentExp);
  text("cJoinType", &kwRDDTable::cJoinType);
  text("cTempNtx", &kwRDDTable::cTempNtx);
  auto arg = [](rt::Args a, size_t i) { return i < a.size() ? a[i] : rt::Value(); };
  auto textArg = [](rt::Args a, size_t i) {
    return i < a.size() && a[i].IsString() ? a[i].AsString() : std::string();
  };
  info.Access("nStartRec", [self](rt::Object& o) -> rt::Value { return self(o).nStartRec; })
      .Access("nArea", [self](rt::Object& o) -> rt::Value { return self(o).nArea; })
      .Access("oParent",
              [self](rt::Object& o) -> rt::Value {
                // The parent is a raw pointer, so a reference can be made only while a shared
                // pointer owns that table; otherwise the answer is NIL, as for a table without a
                // parent.
                kwRDDTable* p = self(o).Parent();
                rt::ObjectRef ref = p ? p->weak_from_this().lock() : nullptr;
                return ref ? rt::Value(ref) : rt::Value();
              })
      .Access("aChildTables",
              [self](rt::Object& o) -> rt::Value {
                rt::Array a = rt::Array::New();
                for (const auto& c : self(o).ChildTables()) a.Add(rt::Value(rt::ObjectRef(c)));
                return a;
              })
      .Method("SetIndexTag",
              [self, textArg](rt::Object& o, rt::Args a) -> rt::Value {
                kwRDDTable& t = self(o);
                // Missing or non-text arguments fall back on the stored tag and index, so a call
                // without arguments sets the table's own order again.
                const std::string tag =
                    a.size() > 0 && a[0].IsString() ? a[0].AsString() : t.cNtxTag;
                const std::string index = a.size() > 1 && a[1].IsString() ? textArg(a, 1) : t.cNtx;
                return t.SetIndexTag(tag, index);
              })
      .Method("SetTableAttributes",
              [self, arg, textArg](rt::Object& o, rt::Args a) -> rt::Value {
                return self(o).SetTableAttributes(textArg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3),
                                                  arg(a, 4));
              })
      .Method("SkipPrior",
              [self](rt::Object& o, rt::Args) -> rt::Value { return self(o).SkipPrior(); })
      .Method("GetBookMark",
              [self](rt::Object& o, rt::Args) -> rt::Value { return self(o).GetBookMark(); })
      .Method("GotoBookMark",
              [self, arg](rt::Object& o, rt::Args a) -> rt::Value {
                return self(o).GotoBookMark(arg(a, 0));
              })
      .Method("Close",
              [self](rt::Object& o, rt::Args a) -> rt::Value {
                // Without an argument the children are closed too; with one, only a logical TRUE
                // does that.
                return self(o).Close(a.empty() || IsTrue(a[0]));
              })
      .Method("DeleteTable",
              [self](rt::Object& o, rt::Args) -> rt::Value { return self(o).DeleteTable(); });
}

}  // namespace

RT_DEFINE_CLASS(kwRDDTable, rt::Object, "kwRDDTable", DescribeTable)

// --- free functions ----------------------------------------------------------------------------

bool IsProductionIndex(const std::string& driver, const std::string& table,
                       const std::string& indexFile) {
  // Decides from the names alone, without looking at the disk: the extension must fit the driver,
  // and the names without extension must be equal. For other drivers the answer is FALSE.
  const bool mdx = IsDriver(driver, "DBFMDX");
  if (!mdx && !IsDriver(driver, "DBFCDX")) return false;
  if (!rt::EqualsNoCase(ParseExt(indexFile), mdx ? ".MDX" : ".CDX")) return false;
  return ParseAllWoExt(indexFile) == ParseAllWoExt(table);
}

// Gives the position, counted from 1, of the first delimiter at or after pos, or len + 1 when
// there is none. Delimiters within quotes or square brackets are passed over: in A="x.y"+B, a
// search from 3 skips the point at 5 and answers 8, the plus sign. Position 0 is read as 1, and
// len is cut to the text's real size.
uint32_t NextTokenPos(const std::string& text, uint32_t pos, uint32_t len) {
  static constexpr std::string_view kDelimiters = "$!&*()-+=[]{}<>,./@ ";
  len = static_cast<uint32_t>(std::min<size_t>(len, text.size()));
  // Each call starts outside any protected text. That fits callers who go on behind a returned
  // delimiter, because a delimiter is returned only when no quote or bracket is open; starting in
  // the middle of a string would turn the quotes round.
  char protectedBy = 0;
  for (uint32_t i = std::max<uint32_t>(pos, 1); i <= len; ++i) {
    const char c = text[i - 1];
    if (c == '"' || c == '\'') {
      if (!protectedBy)
        protectedBy = c;
      else if (protectedBy == c)
        protectedBy = 0;
    } else if (c == '[') {
      if (!protectedBy) protectedBy = '[';
    } else if (c == ']') {
      if (protectedBy == '[') protectedBy = 0;
    } else if (!protectedBy && kDelimiters.find(c) != std::string_view::npos) {
      return i;
    }
  }
  return len + 1;
}

// Gives the type and size a field's value takes within a sort key. Types not listed pass through
// unchanged, and SortKeyExpression then decides whether a key can be made of them.
rdd::FieldDef SortKeyField(const std::string& name, char type, int length, int decimals) {
  switch (type) {
    case 'V':
      return {name, 'C', length, 0};
    case 'F':
      return {name, 'N', length, decimals};
    // The binary numbers as numeric text of the widest value they can hold: an integer's eleven
    // characters, a currency's sign, fifteen digits and four decimals.
    case 'I':
      return {name, 'N', 11, 0};
    case 'Y':
      return {name, 'N', 21, 4};
    case 'T':  // read as its date
      return {name, 'D', 8, 0};
    default:
      return {name, type, length, decimals};
  }
}

// Builds the key part for one field; the parts are texts, so that BuildOptimizedSort can join
// several with "+". An integer field QTY gives kwNum2Str(QTY,11,0), and a logical sorts TRUE
// before FALSE through '1' and '2'. An empty answer means that no key can be made of the type.
std::string SortKeyExpression(const std::string& name, char type, int length, int decimals) {
  const rdd::FieldDef key = SortKeyField(name, type, length, decimals);
  switch (key.type) {
    case 'C':
      // Upper case makes the order ignore case. Of a longer text only the first 80 characters
      // count, so two texts that differ later have equal keys.
      return key.length <= 80 ? "upper(" + name + ")" : "upper(left(" + name + ",80))";
    case 'N':
      // Not Str: its right-aligned text puts every negative value after the positive ones and
      // orders the negatives by magnitude.
      return "kwNum2Str(" + name + "," + std::to_string(std::max(key.length, 2)) + "," +
             std::to_string(key.decimals) + ")";
    case 'D':
      return "dtos(" + name + ")";
    case 'L':
      return "iif(" + name + ",'1','2')";
    case 'M':
      return "upper(left(" + name + ",80))";
    default:
      return {};
  }
}

// Copies the text token by token, delimiters included, and puts the bare field name where a full
// name from the list stands. With a field TOTAL whose full name is "Orders.Total", the text
// "Orders.Total>5" becomes "TOTAL>5" and one trailing blank from the padding. Names within quotes
// stay, because NextTokenPos does not split there.
std::string TranslateFieldNames(const std::string& text, const FieldList& fields, int maxPoints) {
  // The working copy ends in blanks, so the delimiter after the last token is always a blank.
  const std::string work = text + std::string(10, ' ');
  const uint32_t len = static_cast<uint32_t>(text.size());
  std::string result;
  result.reserve(text.size() + 10);
  uint32_t start = 1;
  // Both ways through the loop leave start behind the delimiter just copied, so each pass moves on
  // by at least one character and nothing is copied twice.
  while (start <= len) {
    const uint32_t delimiter = NextTokenPos(work, start, len);
    if (MatchFieldName(fields, work, len, start, delimiter, result, maxPoints)) continue;
    result.append(work, start - 1, delimiter - start + 1);
    start = delimiter + 1;
  }
  return result;
}

// --- construction and the definition record ----------------------------------------------------

kwRDDTable::kwRDDTable(TableOwner* owner, std::string driver, std::string table, kwRDDTable* parent)
    : cDriver(std::move(driver)),
      cTable(std::move(table)),
      bWhileBlk(TrueBlock()),
      owner_(owner),
      parent_(parent) {
  // Taken from the name given here, before Use replaces cTable with the path that opened: full
  // field names are built on cAbsName and must not change with the folder.
  cAbsName = ProperName(cTable);
}

// Takes {owner, driver, table, parent}. What is missing or of another type falls back on no owner,
// "DBFNTX", an empty name and no parent. Giving a parent here does not enter this table in the
// parent's list of children; AddChild does.
kwRDDTable::kwRDDTable(rt::Args args)
    : kwRDDTable(nullptr, args.size() > 1 && args[1].IsString() ? args[1].AsString() : "DBFNTX",
                 args.size() > 2 && args[2].IsString() ? args[2].AsString() : std::string()) {
  if (!args.empty() && args[0].IsObject() && args[0].AsObject())
    owner_ = dynamic_cast<TableOwner*>(args[0].AsObject().get());
  if (args.size() > 3 && args[3].IsObject())
    parent_ = dynamic_cast<kwRDDTable*>(args[3].AsObject().get());
}

kwRDDTable::~kwRDDTable() {
  // Children are shared and may live on through another reference, so their raw pointer to this
  // table has to be cleared.
  for (const auto& child : children_) child->parent_ = nullptr;
}

void kwRDDTable::AddChild(std::shared_ptr<kwRDDTable> child) {
  if (!child) return;
  // nChildCount stays as it is. Until PrepareData runs again with connect FALSE, UpdateChildPos
  // and SkipChildren pass over the new child.
  child->parent_ = this;
  children_.push_back(std::move(child));
}

bool kwRDDTable::ImportCfg(ReportFile& file, const rt::Value& overrides, int depth) {
  // Children are read by recursion, so a limit on the depth keeps a damaged file from exhausting
  // the stack.
  if (depth > kMaxTableDepth) RaiseReadError(file, "tables nested too deeply");
  const CfgRecord record = ReadRecord(file, 10, true);
  CfgFields f = record.Fields();
  // The fields are read in the order in which the record holds them; a line moved or inserted here
  // shifts the meaning of those after it.
  cDriver = f.Text();
  cTable = f.Text();
  cAbsName = f.Text();
  cNtx = f.Text();
  cNtxTag = f.Text();
  nStartRec = f.Whole();
  cSeekExp = f.Text();
  cWhileExp = f.Text();
  cFilterExp = f.Text();
  cRelationExp = f.Text();
  cParentExp = f.Text();
  cJoinType = f.Text();

  // Overrides come after the record, which would otherwise overwrite them, and they need the
  // cAbsName just read to find their row.
  if (!overrides.IsNil()) ApplyOverrides(overrides);

  // A child takes at least its name length, an empty record and its own count.
  const size_t count = ReadCount(file, 5, 5 + 12 + 5);
  kwRDDTable::StaticClass();
  for (size_t i = 0; i < count; ++i) {
    const std::string className = ReadClassName(file);
    // Neutral arguments for the by-name constructor: the child's own ImportCfg fills in the
    // values, and its owner and parent are set directly below.
    const rt::Value args[] = {rt::Value(), std::string(), std::string(), rt::Value()};
    rt::ObjectRef created =
        rt::Guarded([&] { return rt::ClassRegistry::Global().CreateInstance(className, args); },
                    rt::ObjectRef(), true);
    // The class name comes from the file. A failed creation or a class not derived from kwRDDTable
    // gives a null child here, and the import ends with an error, because what follows in the file
    // could not be assigned to anything.
    auto child = std::dynamic_pointer_cast<kwRDDTable>(created);
    if (!child) rt::RaiseFatal(NewErrorObject(4035, className));
    child->owner_ = owner_;
    child->parent_ = this;
    // The child reads its whole subtree before it joins the list, so an error raised on the way
    // leaves no half-read child among the children.
    child->ImportCfg(file, overrides, depth + 1);
    children_.push_back(std::move(child));
  }
  return true;
}

// Rows have the form {name, table, index, tag, driver, area}. The first row whose name equals
// cAbsName, without regard to case or outer blanks in the row, is applied and the search ends;
// rows that are no array or do not begin with a text are passed over.
void kwRDDTable::ApplyOverrides(const rt::Value& overrides) {
  if (!overrides.IsArray()) return;
  const rt::Array rows = overrides.AsArray();
  const std::string key = rt::Upper(cAbsName);
  for (size_t r = 1; r <= rows.Len(); ++r) {
    if (!rows.At(r).IsArray()) continue;
    const rt::Array row = rows.At(r).AsArray();
    if (row.Len() < 1 || !row.At(1).IsString()) continue;
    if (rt::Upper(rt::AllTrim(row.At(1).AsString())) != key) continue;
    // Elements that are missing, NIL or of another type keep the stored value.
    auto take = [&](size_t n, std::string& field) {
      if (row.Len() >= n && row.At(n).IsString()) field = row.At(n).AsString();
    };
    take(2, cTable);
    take(3, cNtx);
    take(4, cNtxTag);
    take(5, cDriver);
    if (row.Len() >= 6 && !row.At(6).IsNil()) {
      // The sixth element names an area the host already has open, by server object, number or
      // alias. It is taken over as it stands: SaveTableEnv notes its state and sets lAppArea,
      // after which Connect2Source opens no file for it.
      const rt::Value& u = row.At(6);
      int area = 0;
      if (u.IsObject()) {
        if (auto server = std::dynamic_pointer_cast<rdd::DataServer>(u.AsObject()))
          area = rdd::Select(server->Alias());
      } else if (u.IsNumber()) {
        area = u.AsLong();
      } else if (u.IsString()) {
        area = rdd::Select(u.AsString());
      }
      // Only an area that is really open is taken; anything else is reported and leaves the
      // table to open its own file.
      if (area > 0 && !rdd::Alias(area).empty()) {
        nArea = area;
        SaveTableEnv();
      } else {
        std::string named = u.IsString()   ? u.AsString()
                            : u.IsNumber() ? std::to_string(u.AsLong())
                                           : std::string();
        if (auto server =
                u.IsObject() ? std::dynamic_pointer_cast<rdd::DataServer>(u.AsObject()) : nullptr)
          named = server->Alias();
        ShowOpenFailure(MessageOwner(), kOpenTableText, named);
      }
    }
    return;
  }
}

// --- connection --------------------------------------------------------------------------------

gui::Window* kwRDDTable::MessageOwner() const {
  return owner_ ? owner_->MessageOwner() : nullptr;
}

void kwRDDTable::ShowOpenFailure(gui::Window* owner, int textId, const std::string& file) const {
  ErrorMsg(owner, kwLangString(4058), kwLangString(textId) + file);
}

// Looks for the file in the data folder, then under its stored name, then in the report folder,
// and at last asks the user until a file opens or the choice is empty. Of the first three attempts
// only the third reports its failure. Children are connected even when this table failed, so one
// pass deals with the whole tree.
bool kwRDDTable::Connect2Source(gui::Window* owner, const std::string& dataPath,
                                const std::string& rptPath) {
  bool result = true;
  const std::string name = ParseName(cTable);
  if (nArea > 0) {
    // A host area was saved once, when it was handed over: saved again on a retried connection
    // it would keep the engine's moves instead of the host's state. The engine's own area (a
    // second connection) stays the engine's, to be closed by Close.
    SetIndexTag();
  } else {
    const std::string stored = cTable;
    bool opened = !dataPath.empty() && Use(cDriver, JoinPath(dataPath, name), true, true, true);
    if (!opened) opened = Use(cDriver, stored, true, true, true);
    if (!opened) opened = Use(cDriver, JoinPath(rptPath, name), true, true, false);
    if (!opened) {
      result = false;
      std::string driver = cDriver;
      TableLocator& locator = CurrentTableLocator();
      for (;;) {
        const std::string chosen = locator.OpenFileName(
            owner, kwLangString(4015) + ": " + name, JoinPath(dataPath, name), kwLangString(4016),
            kwLangString(4017),
            [&](const std::string& file) { return OpenDbfValid(owner, file, driver); });
        if (chosen.empty()) break;
        if (Use(driver, chosen, true, true, false)) break;
      }
    }
    if (nArea > 0 && !lAppArea && !OpenIndex(dataPath, rptPath)) result = false;
  }
  for (const auto& child : children_)
    if (!child->Connect2Source(owner, dataPath, rptPath)) result = false;
  return result;
}

bool kwRDDTable::Use(const std::string& driverArg, const std::string& fileArg, bool shared,
                     bool readOnly, bool quiet) {
  // Copies, because callers may pass the members cDriver and cTable themselves, which are assigned
  // below. Those members change only after a successful open, so a failed attempt leaves the
  // stored names intact.
  const std::string driver = driverArg;
  const std::string file = fileArg;
  bool opened = false;
  {
    // The caller's area comes back on every path, also when the open breaks.
    SelectedArea keep(rdd::Select());
    // A fresh alias lets the same file be open in several areas, and it is the handle by which the
    // new area's number is found.
    const std::string alias = GetUniqueAlias();
    opened = KwVODbUseArea(true, driver, file, alias, shared, readOnly);
    if (opened) {
      nArea = rdd::Select(alias);
      cDriver = driver;
      cTable = file;
    }
  }
  if (!opened && !quiet) ShowOpenFailure(MessageOwner(), kOpenTableText, file);
  return opened && nArea > 0;
}

bool kwRDDTable::OpenIndex(const std::string& dataPath, const std::string& rptPath) {
  if (nArea <= 0) return false;
  SelectedArea area(nArea);
  rdd::OrdListClear();
  const std::string name = ParseName(cNtx);
  bool result = true;
  if (cNtx.empty()) {
    SetDfltIndex();
  } else {
    // The same three places as for the table file, in the same order; only the last attempt
    // reports its failure. If all fail, the table falls back on its default index.
    const std::string stored = cNtx;
    bool ok = !dataPath.empty() && UseIndex(JoinPath(dataPath, name), true);
    if (!ok) ok = UseIndex(stored, true);
    if (!ok) ok = UseIndex(JoinPath(rptPath, name), false);
    if (!ok) {
      SetDfltIndex();
      result = false;
    }
  }
  // The index is open but its tag could not be set, so the table returns to natural order. A
  // production index belongs to the table and stays open, with only the tag forgotten; any other
  // index is taken off the list and replaced by the default one.
  if (!cNtx.empty() && !SetIndexTag(cNtxTag, cNtx)) {
    if (rdd::IndexOrd() > 0) rdd::OrdSetFocus(rt::Value(int32_t{0}));
    if (IsProductionIndex(cDriver, cTable, cNtx)) {
      cNtxTag.clear();
    } else {
      rdd::OrdListClear();
      SetDfltIndex();
    }
    result = false;
  }
  return result;
}

bool kwRDDTable::UseIndex(const std::string& indexArg, bool quiet) {
  if (nArea <= 0) return false;
  const std::string indexFile = indexArg;
  bool ok;
  {
    SelectedArea area(nArea);
    // cNtx changes only once the index has been added, and an error raised while opening counts as
    // a plain failure. An empty name asks for the default index and succeeds.
    ok = rt::Guarded(
        [&] {
          if (indexFile.empty()) {
            rdd::OrdListClear();
            SetDfltIndex();
            return true;
          }
          if (!rdd::OrdListAdd(indexFile)) return false;
          cNtx = indexFile;
          return true;
        },
        false, true);
  }
  if (!ok && !quiet) ShowOpenFailure(nullptr, kOpenIndexText, indexFile);
  return ok;
}

bool kwRDDTable::SetIndexTag(const std::string& tagArg, const std::string& indexArg) {
  if (nArea <= 0) return false;
  // Copies, since callers pass cNtxTag and cNtx, which are assigned further down.
  const std::string tag = tagArg;
  const std::string indexFile = indexArg;
  SelectedArea area(nArea);
  return rt::Guarded(
      [&] {
        if (tag.empty()) {
          if (rdd::IndexOrd() > 0) rdd::OrdSetFocus(rt::Value(int32_t{0}));
          return true;
        }
        // A host's index file is opened here: a tag of a file not in the order list is found
        // nowhere.
        if (!rt::AllTrim(indexFile).empty()) rdd::OrdListAdd(indexFile);
        rdd::OrdSetFocus(rt::Value(tag), indexFile);
        // Success is judged by the name of the order now in control, not by the answer of
        // OrdSetFocus, so a tag that is not found is noticed and leaves the stored settings
        // unchanged.
        if (!rt::EqualsNoCase(rdd::OrdName(0), tag)) return false;
        // The temporary index never replaces the table's own index settings.
        if (rt::Upper(rt::AllTrim(indexFile)) != rt::Upper(rt::AllTrim(cTempNtx))) {
          cNtxTag = tag;
          cNtx = indexFile;
        }
        return true;
      },
      false, true);
}

bool kwRDDTable::SetDfltIndex() {
  // Answers FALSE when a production index was found and taken over, and TRUE when there is none
  // and both index names were cleared. Drivers other than DBFCDX and DBFMDX go straight to the
  // clearing.
  const char* ext = IsDriver(cDriver, "DBFCDX")   ? "CDX"
                    : IsDriver(cDriver, "DBFMDX") ? "MDX"
                                                  : nullptr;
  if (ext && nArea > 0) {
    SelectedArea area(nArea);
    // The production bag lies beside the table under its name; the name is resolved so that it
    // is written as the file system has it.
    const std::string file =
        rdd::ResolveFileName(FolderOf(cTable) + ParseWoExt(cTable) + "." + ext);
    // The file and an open first order are both required: a bag that merely lies on the disk would
    // leave cNtx naming an index that orders nothing.
    if (rdd::FileExists(file) && !rdd::OrdName(1).empty()) {
      cNtx = file;
      // The stored tag is tried first. If the bag does not have it, the first order takes over and
      // its name becomes the tag.
      if (!SetIndexTag()) {
        rt::Guarded([] { return rdd::OrdSetFocus(rt::Value(int32_t{1})), true; }, false, true);
        cNtxTag = ProperName(rdd::OrdName(1));
      }
      return false;
    }
  }
  cNtx.clear();
  cNtxTag.clear();
  return true;
}

// Notes what a report run changes in the host's area, for RestTableEnv: the record, the order
// number (a negative one as 0, natural order) and the relations. Relations are numbered from 1,
// and the first empty text ends the list. The related area is kept by alias, the form in which
// DbSetRelation gets it back.
bool kwRDDTable::SaveTableEnv() {
  {
    SelectedArea area(nArea);
    nSavedRecNo = rdd::RecNo();
    nSavedOrder = static_cast<uint32_t>(std::max(rdd::IndexOrd(), 0));
    aSavedRelations.clear();
    for (int n = 1;; ++n) {
      std::string text = rdd::DbRelation(n);
      if (text.empty()) break;
      aSavedRelations.emplace_back(std::move(text), rdd::Alias(rdd::DbRSelect(n)));
    }
  }
  lAppArea = true;
  return true;
}

bool kwRDDTable::RestTableEnv() {
  if (nArea <= 0) return true;
  SelectedArea area(nArea);
  rdd::DbClearRelation();
  for (const auto& relation : aSavedRelations) {
    const std::string& text = relation.first;
    const std::string& alias = relation.second;
    // Each relation compiled before; one that no longer does is left out rather than ending the
    // restore half way.
    rt::Guarded(
        [&] {
          rt::BlockRef block = rt::MacroCompile("{||" + text + "}");
          return rdd::DbSetRelation(rt::Value(alias), block, text);
        },
        false, true);
  }
  rt::Guarded(
      [&] {
        // The record comes last, after relations and order are back, so that the move also takes
        // the related areas along to the host's record.
        rdd::OrdSetFocus(rt::Value(static_cast<int32_t>(nSavedOrder)));
        return rdd::DbGoto(nSavedRecNo);
      },
      false, true);
  return true;
}

// The order of steps matters: the temporary index goes while the area is still open, the area is
// then restored or closed according to lAppArea, and the owner is told the name before owner_ is
// cleared. A second call finds no area, owner or children left to deal with.
bool kwRDDTable::Close(bool children) {
  DeleteTempNtx();
  if (nArea > 0) {
    if (lAppArea) {
      RestTableEnv();
    } else {
      SelectedArea area(nArea);
      rdd::DbCloseArea();
    }
  }
  if (owner_) owner_->RemoveTableName(rt::Upper(cAbsName));
  if (children)
    for (const auto& child : children_) child->Close(true);
  // With children FALSE they have not been closed, and one held elsewhere may outlive this table,
  // so the way back to the parent is cut before the list is emptied.
  for (const auto& child : children_) child->parent_ = nullptr;
  nArea = 0;
  lAppArea = false;
  owner_ = nullptr;
  parent_ = nullptr;
  bSeekBlk = {};
  bWhileBlk = {};
  bParentKeyBlk = {};
  bRelationBlk = {};
  children_.clear();
  aSavedRelations.clear();
  nChildCount = 0;
  return true;
}

bool kwRDDTable::DeleteTable() {
  // Closed first, so that the files are no longer in use when they are erased. Close keeps cTable
  // and cNtx, which the lines below still need.
  Close(true);
  // A host or a report may call this on a table of its own: its files are not the engine's.
  if (!lEngineFiles) return true;
  if (!cTable.empty()) kwDeleteFile(rdd::ResolveFileName(cTable, ".DBF"));
  if (!cNtx.empty()) kwDeleteFile(rdd::ResolveFileName(cNtx));
  return true;
}

// --- navigation --------------------------------------------------------------------------------

rt::Value kwRDDTable::Run(const rt::Value& block) {
  return ExecuteCodeBlock(block);
}

// With connect TRUE the tables only go to their first record, the engine's own without a filter.
// With FALSE the orders are made: a child gets one for its relation, a root table one for the sort
// key, and then the filter is set. Children get neither sort key nor filter, since both apply to
// the root. Each call first removes the temporary index of the one before.
bool kwRDDTable::PrepareData(bool connect, const std::string& sortKey, bool unique,
                             const std::string& filter) {
  DeleteTempNtx();
  if (connect) {
    if (nArea > 0) {
      SelectedArea area(nArea);
      if (!lAppArea) rdd::DbClearFilter();
      rdd::DbGoTop();
    }
  } else {
    nChildCount = static_cast<uint32_t>(children_.size());
    if (parent_)
      CreateRelationshipNTX();
    else
      CreateSortNTX(sortKey, unique);
    // A filter the host has set on its own area is left alone. On an engine area a filter that is
    // empty or fails to compile clears the old one, so no earlier filter stays in force.
    if (!lAppArea && nArea > 0) {
      SelectedArea area(nArea);
      const bool set = !filter.empty() && rt::Guarded(
                                              [&] {
                                                rt::BlockRef block =
                                                    rt::MacroCompile("{||" + filter + "}");
                                                return rdd::DbSetFilter(block, filter);
                                              },
                                              false, true);
      if (!set) rdd::DbClearFilter();
    }
  }
  nPrevRecNo = 0;
  for (const auto& child : children_) child->PrepareData(connect, {}, false, {});
  return true;
}

bool kwRDDTable::GoTop() {
  {
    SelectedArea area(nArea);
    // A fixed start record takes precedence over the seek expression. The seek is soft: without an
    // exact match it stops at the next higher key, and the while expression then decides in Eof
    // whether that record still belongs.
    if (nStartRec > 0) {
      // A start record the table does not have leaves it at its end instead of raising.
      if (!rt::Guarded([&] { return rdd::DbGoto(nStartRec); }, false, true))
        rt::Guarded([] { return rdd::DbGoto(rdd::LastRec() + 1); }, false, true);
    } else if (!bSeekBlk.IsNil() && rdd::IndexOrd() > 0) {
      // Only an order in control gives the seek a meaning: in a production index left in
      // natural order it would find nothing and leave the table at its end.
      rdd::DbSeek(Run(bSeekBlk), true);
    } else {
      rdd::DbGoTop();
    }
  }
  UpdateChildPos();
  return !Eof();
}

bool kwRDDTable::Eof() {
  // Selected before the while block runs, so that field names without an alias in it refer to this
  // table.
  SelectedArea area(nArea);
  // The block that stands for "no while expression" holds for every record: it is not run at
  // every step.
  const rt::BlockRef& always = TrueBlock().AsBlock();
  if (!(always && bWhileBlk.AsBlock() == always) && !IsTrue(Run(bWhileBlk))) return true;
  return rdd::Eof();
}

bool kwRDDTable::UpdateChildPos() {
  // Each child is sought exactly, not softly, so one without a matching record stands at its end.
  // Seek then positions the child's own children, which carries one move of the parent down the
  // whole subtree.
  const size_t n = std::min<size_t>(nChildCount, children_.size());
  for (size_t i = 0; i < n; ++i) {
    kwRDDTable& child = *children_[i];
    // Without a relation no record of the child belongs to the parent's record; sought with NIL
    // it would repeat its rows under every parent record.
    if (child.lRelationFailed)
      child.GotoGhostRecord();
    else
      child.Seek(Run(child.bParentKeyBlk), false);
  }
  return true;
}

bool kwRDDTable::Seek(const rt::Value& key, bool soft) {
  {
    SelectedArea area(nArea);
    rdd::DbSeek(key, soft);
  }
  UpdateChildPos();
  return !Eof();
}

// Steps like a counter whose last digit turns first: the children move, and this table moves only
// when none of them has a further record. A customer with two orders is shown with the first
// order, then with the second, and only then does the next customer come, with its children sought
// anew.
bool kwRDDTable::SkipNext(bool save) {
  // The whole subtree saves where it stands before anything moves: saved after an earlier child
  // had stepped to its ghost record, one step back would show that child empty.
  if (save) SaveRecordPos();
  if (SkipChildren(false)) return true;
  {
    SelectedArea area(nArea);
    rdd::DbSkip(1);
  }
  if (Eof()) {
    // A child whose while expression ended its records must not show the record that failed it
    // on a sibling's rows: it stands empty, as at the end of its parent's records.
    if (parent_) GotoGhostRecord();
    return false;
  }
  // A relation that does not answer TRUE (also one that fails) ends the parent's records.
  if (parent_ && !IsTrue(Run(bRelationBlk))) {
    GotoGhostRecord();
    return false;
  }
  UpdateChildPos();
  return true;
}

// Siblings are worked off one after the other, not combined. With two records in child A and three
// in child B, both of join type "0", the rows are A1 B1, A2 B1, then B2 and B3 with A empty: four
// rows, not six.
bool kwRDDTable::SkipChildren(bool save) {
  const size_t n = std::min<size_t>(nChildCount, children_.size());
  for (size_t i = 0; i < n; ++i) {
    kwRDDTable& child = *children_[i];
    // Only children of this join type bring rows of their own; another child stays on the record
    // that was sought for the parent.
    if (child.cJoinType == "0") {
      if (child.SkipNext(save)) return true;
    } else if (save) {
      SaveRecordPos();
    }
  }
  return false;
}

// The ghost record is the position behind the last record, where fields read as empty. The
// children follow, since no record of theirs can belong to an empty parent.
bool kwRDDTable::GotoGhostRecord() {
  {
    SelectedArea area(nArea);
    rdd::DbGoBottom();
    rdd::DbSkip(1);
  }
  for (const auto& child : children_) child->GotoGhostRecord();
  return true;
}

bool kwRDDTable::SaveRecordPos() {
  {
    SelectedArea area(nArea);
    nPrevRecNo = static_cast<int32_t>(rdd::RecNo());
  }
  for (const auto& child : children_) child->SaveRecordPos();
  return true;
}

// Goes back one step only, to the record numbers noted by SaveRecordPos over the whole subtree; a
// second call in a row stays there. Skipping backwards would not do, because one step forward may
// have moved several tables. The jump is guarded because the noted number may be no real record,
// such as 0 after PrepareData.
bool kwRDDTable::SkipPrior() {
  {
    SelectedArea area(nArea);
    rt::Guarded([&] { return rdd::DbGoto(nPrevRecNo); }, false, true);
  }
  for (const auto& child : children_) child->SkipPrior();
  return true;
}

// The mark is nested: record number, previous record number, then one mark of the same form for
// each child, in list order.
rt::Array kwRDDTable::GetBookMark() {
  rt::Array mark = rt::Array::New();
  {
    SelectedArea area(nArea);
    mark.Add(rt::Value(rdd::RecNo()));
  }
  mark.Add(nPrevRecNo);
  for (const auto& child : children_) mark.Add(child->GetBookMark());
  return mark;
}

bool kwRDDTable::GotoBookMark(const rt::Value& markValue) {
  if (!markValue.IsArray()) return false;
  const rt::Array mark = markValue.AsArray();
  if (mark.Len() >= 1 && mark.At(1).IsNumber()) {
    SelectedArea area(nArea);
    rt::Guarded([&] { return rdd::DbGoto(mark.At(1).AsLong()); }, false, true);
  }
  if (mark.Len() >= 2 && mark.At(2).IsNumber()) nPrevRecNo = mark.At(2).AsLong();
  // A child's mark follows the two own elements of an array counted from 1, so child 0 is at 3.
  // Children return to their own marks and are not sought from the parent, which would put them
  // back on their first matching record.
  for (size_t i = 0; i < children_.size() && i + 3 <= mark.Len(); ++i)
    children_[i]->GotoBookMark(mark.At(i + 3));
  return true;
}

rt::Value kwRDDTable::FieldGet(int32_t position) {
  SelectedArea area(nArea);
  if (position == 0) return rt::Value(rdd::RecNo());
  return rdd::FieldGet(position);
}

// --- temporary indexes, optimised filter and sort ----------------------------------------------

bool kwRDDTable::CreateSortNTX(const std::string& key, bool unique) {
  SetKwertoState(4115);
  // Without a sort key the table's stored order is set again, which also undoes the order of an
  // earlier sort.
  if (key.empty()) {
    SetIndexTag();
    return true;
  }
  if (nArea <= 0) return true;
  SelectedArea area(nArea);
  // The name is stored before the index is made, so that DeleteTempNtx can erase the file even
  // when OrdCreate raises an error half way.
  cTempNtx = NewTempIndexName();
  rdd::OrdCreate(cTempNtx, ParseWoExt(cTempNtx), key, {}, unique);
  return true;
}

bool kwRDDTable::CreateRelationshipNTX() {
  SetKwertoState(4115);
  // The seeks of the parent need this table in the order of the relation expression. A stored tag
  // is used as that order; without one, a temporary index is built on the expression. Its full
  // names are cut to bare field names, because the key is evaluated in this table's own area.
  if (!cNtxTag.empty()) {
    SetIndexTag();
  } else if (parent_ && !cRelationExp.empty() && nArea > 0) {
    FieldList fields;
    AddFields2List(fields);
    std::string key;
    try {
      key = rt::AllTrim(TranslateFieldNames(cRelationExp, fields, 3));
    } catch (const std::bad_alloc&) {
      ShowErrorDialog(NewErrorObject(4198, {}), true);
      return false;
    }
    {
      SelectedArea area(nArea);
      cTempNtx = NewTempIndexName();
      if (!cTempNtx.empty()) rdd::OrdCreate(cTempNtx, {}, key);
    }
    if (!cTempNtx.empty()) SetIndexTag(ParseWoExt(cTempNtx), cTempNtx);
  }
  SelectedArea area(nArea);
  rdd::DbGoTop();
  return true;
}

bool kwRDDTable::DeleteTempNtx() {
  if (cTempNtx.empty()) return true;
  if (nArea > 0) {
    SelectedArea area(nArea);
    // A clean-up step: it also runs while an error unwinds (a full disk), so a failure to close
    // the index is trapped here and the file is erased all the same.
    rt::Guarded(
        [&] {
          rdd::OrdListClear(cTempNtx);
          return true;
        },
        false, true);
  }
  kwDeleteFile(cTempNtx);
  cTempNtx.clear();
  return true;
}

// Tries whether the driver can apply the filter itself, and answers the translated text, or an
// empty one when it cannot. Only this table's names are translated. It is not tried on a host's
// area, with a driver other than DBFCDX or when the table has a filter expression of its own. The
// trial moves the record and clears the filter either way, so the caller has to position anew.
std::string kwRDDTable::BuildOptimizedFilter(const std::string& filter) {
  if (lAppArea || nArea <= 0 || !IsDriver(cDriver, "DBFCDX") || !cFilterExp.empty()) return {};
  FieldList fields;
  AddFields2List(fields);
  std::string result;
  try {
    result = TranslateFieldNames(filter, fields, 1);
  } catch (const std::bad_alloc&) {
    ShowErrorDialog(NewErrorObject(4199, {}), false);
    return {};
  }
  SelectedArea area(nArea);
  const bool passed = rt::Guarded(
      [&] {
        rt::BlockRef block = rt::MacroCompile("{|| " + result + "}");
        // Compiling alone proves little, as a wrong type shows only when the block runs. So it is
        // run once, and then a move and a skip are made under the filter.
        block->Eval();
        if (!rdd::DbSetFilter(block, result)) return false;
        rdd::DbGoTop();
        rdd::DbSkip(1);
        return true;
      },
      false, true);
  rdd::DbClearFilter();
  return passed ? result : std::string();
}

// All or nothing: one sort field that is not of this table, or whose type gives no key, makes the
// whole answer empty, because a partial key would sort wrongly. A text NAME descending and then a
// date DAY give descend(upper(NAME))+dtos(DAY).
std::string kwRDDTable::BuildOptimizedSort(const std::vector<kwSortOrder>& sortOrders) {
  if (sortOrders.empty()) return {};
  FieldList fields;
  AddFields2List(fields);
  std::string key;
  for (const kwSortOrder& order : sortOrders) {
    const std::string wanted = rt::Upper(order.cName);
    auto it = std::find_if(fields.begin(), fields.end(),
                           [&](const auto& f) { return rt::Upper(f->cAbsName) == wanted; });
    if (it == fields.end()) return {};
    const kwRDDField& field = **it;
    SelectedArea area(static_cast<int>(field.nArea));
    const int pos = static_cast<int>(field.nPosition);
    const rt::Value type = rdd::DbFieldInfo(rdd::DBS_TYPE, pos);
    const std::string part = SortKeyExpression(
        field.cName, type.IsString() && !type.AsString().empty() ? type.AsString()[0] : ' ',
        rdd::DbFieldInfo(rdd::DBS_LEN, pos).AsLong(), rdd::DbFieldInfo(rdd::DBS_DEC, pos).AsLong());
    // A field type no index key can be made of leaves the sort to the data source.
    if (part.empty()) return {};
    if (order.lDescending) key += "descend(";
    key += part;
    if (order.lDescending) key += ")";
    key += "+";
  }
  // The list is not empty and each completed pass ends in "+", so there is always one to take off.
  key.pop_back();
  return key;
}

// Proposes the relation to the parent: the first of this table's fields whose name the parent also
// has. Failing that, it takes the first field of each, or empty expressions when one side has no
// fields, and answers FALSE to show that the choice is no real match.
bool kwRDDTable::AutoSelectRelation() {
  if (!parent_) return true;
  FieldList parentFields, ownFields;
  parent_->AddFields2List(parentFields);
  AddFields2List(ownFields);
  for (const auto& own : ownFields) {
    const std::string name = rt::Upper(own->cName);
    for (const auto& other : parentFields) {
      if (rt::Upper(other->cName) == name) {
        cRelationExp = own->cAbsName;
        cParentExp = other->cAbsName;
        return true;
      }
    }
  }
  if (!ownFields.empty() && !parentFields.empty()) {
    cRelationExp = ownFields.front()->cAbsName;
    cParentExp = parentFields.front()->cAbsName;
  } else {
    cRelationExp.clear();
    cParentExp.clear();
  }
  return false;
}

// --- fields and expressions --------------------------------------------------------------------

bool kwRDDTable::AddFields2List(FieldList& list) const {
  if (nArea <= 0) return false;
  SelectedArea area(nArea);
  const int count = rdd::FCount();
  for (int n = 1; n <= count; ++n) {
    const std::string name = rdd::FieldName(n);
    // A nameless field is left out of the list but n still counts it, so the positions stay those
    // the driver knows.
    if (name.empty()) continue;
    list.push_back(std::make_shared<kwRDDField>(static_cast<uint32_t>(nArea),
                                                static_cast<uint32_t>(n), name,
                                                cAbsName + "." + ProperName(rt::AllTrim(name))));
  }
  return true;
}

bool kwRDDTable::AllAddFields2List(FieldList& list) const {
  AddFields2List(list);
  for (const auto& child : children_) child->AllAddFields2List(list);
  return true;
}

bool kwRDDTable::AllAddName2List(std::vector<std::string>& list) const {
  list.push_back(rt::Upper(cAbsName));
  for (const auto& child : children_) child->AllAddName2List(list);
  return true;
}

// Lists a table before its children. The pointers own nothing, so they must not be used once Close
// has let go of the children.
bool kwRDDTable::AllAddTables2List(std::vector<kwRDDTable*>& list) {
  list.push_back(this);
  for (const auto& child : children_) child->AllAddTables2List(list);
  return true;
}

// Needs connected tables. An expression that fails is reported and replaced, so that the walk can
// go on: without a seek block GoTop starts at the first record, a failed while expression holds
// for every record, and a failed relation leaves the child empty.
bool kwRDDTable::InitExpressions(ExpressionCompiler& section) {
  if (!cSeekExp.empty()) {
    bSeekBlk = section.ExpBlk(cSeekExp);
    if (bSeekBlk.IsNil()) ShowCompileFailure(4029, cSeekExp);
  }
  if (cWhileExp.empty()) {
    bWhileBlk = TrueBlock();
  } else {
    bWhileBlk = section.ExpBlk(cWhileExp);
    rt::Value value;
    if (!bWhileBlk.IsNil()) {
      // Compiling does not show the type of the result, so the block is run once here; one that
      // gives no logical is rejected now instead of ending the records at the first step.
      SelectedArea area(nArea);
      value = Run(bWhileBlk);
    }
    if (bWhileBlk.IsNil() || !value.IsLogical()) {
      bWhileBlk = TrueBlock();
      ShowCompileFailure(4030, cWhileExp);
    }
  }
  if (parent_) {
    // The texts carry area numbers, so the blocks have to be compiled again when a table is
    // reopened in another area. With the parent in 1 and this table in 2, the relation reads
    // (2)->(own expression)=(1)->(parent expression).
    const std::string pa = std::to_string(parent_->nArea);
    const std::string a = std::to_string(nArea);
    bParentKeyBlk = section.ExpBlk("(" + pa + ")->(" + cParentExp + ")");
    bRelationBlk = bParentKeyBlk.IsNil() ? rt::Value()
                                         : section.ExpBlk("(" + a + ")->(" + cRelationExp + ")=(" +
                                                          pa + ")->(" + cParentExp + ")");
    lRelationFailed = bParentKeyBlk.IsNil() || bRelationBlk.IsNil();
    // The substitute blocks merely give Run something to execute; lRelationFailed is what keeps
    // the child on its ghost record in UpdateChildPos.
    if (lRelationFailed) {
      bParentKeyBlk = NilBlock();
      bRelationBlk = TrueBlock();
      ShowCompileFailure(4031, parent_->cAbsName + " " + kwLangString(4001) + " " + cAbsName);
    }
  }
  for (const auto& child : children_) child->InitExpressions(section);
  return true;
}

bool kwRDDTable::ExecuteExpressions() {
  Run(bSeekBlk);
  Run(bWhileBlk);
  if (parent_) {
    Run(bParentKeyBlk);
    Run(bRelationBlk);
  }
  for (const auto& child : children_) child->ExecuteExpressions();
  return true;
}

// Searches the tree from here and stops at the first table of that name. upperName must already be
// in upper case, since only the table's own name is converted. Values that are not texts keep what
// is stored, and an open table is not reopened.
bool kwRDDTable::SetTableAttributes(const std::string& upperName, const rt::Value& driver,
                                    const rt::Value& table, const rt::Value& index,
                                    const rt::Value& tag) {
  if (upperName == rt::Upper(cAbsName)) {
    if (driver.IsString()) cDriver = driver.AsString();
    if (table.IsString()) cTable = table.AsString();
    if (index.IsString()) cNtx = index.AsString();
    if (tag.IsString()) cNtxTag = tag.AsString();
    return true;
  }
  for (const auto& child : children_)
    if (child->SetTableAttributes(upperName, driver, table, index, tag)) return true;
  return false;
}

// The text is stored even when it cannot be compiled yet, because the table is closed or has no
// compiler; InitExpressions compiles it later. After a failure the block stays NIL, and GoTop goes
// to the first record.
bool kwRDDTable::SetSeekExpression(const std::string& text) {
  SetKwertoErrorSuppression(false);
  SetKwertoState(4132);
  cSeekExp = text;
  bSeekBlk = {};
  ExpressionCompiler* compiler = owner_ ? owner_->Compiler() : nullptr;
  if (Connected() && !text.empty() && compiler) {
    bSeekBlk = compiler->ExpBlk(text);
    if (bSeekBlk.IsNil()) ShowCompileFailure(4029, text);
  }
  return true;
}

std::string kwRDDTable::SetWhileExpression(const std::string& text) {
  SetKwertoErrorSuppression(false);
  SetKwertoState(4132);
  cWhileExp = text;
  // The shared block, not NIL, is the neutral value here: Eof takes any answer but TRUE as the end
  // of the records.
  bWhileBlk = TrueBlock();
  ExpressionCompiler* compiler = owner_ ? owner_->Compiler() : nullptr;
  if (Connected() && !text.empty() && compiler) {
    bWhileBlk = compiler->ExpBlk(text);
    if (bWhileBlk.IsNil()) {
      bWhileBlk = TrueBlock();
      ShowCompileFailure(4030, text);
    }
  }
  return text;
}

}  // namespace kw
