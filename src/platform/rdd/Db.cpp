/*
 * Gives the runtime its procedural work-area functions by forwarding each to the selected WorkArea
 * or to the WorkAreas registry. The usual path is to fetch Cur(), answer the failure value quietly
 * when it is null, call the area, and let Check turn a failed Status into a runtime error.
 * Functions that need a more exact error code, or that fail before reaching the area, call Raise
 * themselves. The value the error handler answers is dropped by these callers, so a handler that
 * returns cannot turn a failure into a success.
 */
#include "platform/rdd/Db.h"

#include "platform/rdd/DbfTable.h"
#include "platform/rdd/FileNames.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Settings.h"
#include "platform/runtime/Text.h"

namespace rdd {

namespace {

// The process's areas, set on first use. A scan calls FieldGet, Eof and DbSkip per record, so
// they read it through a plain pointer rather than through the guard of a function-local static.
WorkAreas* known = nullptr;

// Kept out of line so that Areas() stays a load and a test once known is set; nothing here resets
// the pointer afterwards.
[[gnu::noinline]] WorkAreas& FirstAreas() {
  known = &WorkAreas::Global();
  return *known;
}
WorkAreas& Areas() {
  if (known) [[likely]]
    return *known;
  return FirstAreas();
}
WorkArea* Cur() {
  return Areas().Current();
}

// Raises a failed status as a runtime error of the operation and answers the handler's value.
rt::Value Raise(int32_t genCode, std::string_view operation, const Status& s,
                std::string_view subSystem = {}) {
  rt::ErrorRef e = rt::MakeError(genCode, operation, s.description());
  WorkArea* wa = Cur();
  // The subsystem is the one passed in, else the driver of the selected area, else DBFNTX. Callers
  // that work on a file outside the selected area pass the driver, because Cur() could be a table
  // of a different one.
  e->subSystem = !subSystem.empty() ? std::string(subSystem)
                 : wa               ? std::string(DriverName(wa->driver()))
                                    : std::string("DBFNTX");
  e->fileName = s.file();
  e->osCode = s.osCode();
  return rt::RaiseError(e);
}

// Suits operations with a single error code for all their failures. If the error handler returns,
// the answer is still false.
bool Check(const Status& s, int32_t genCode, std::string_view operation) {
  if (s) return true;
  Raise(genCode, operation, s);
  return false;
}

}  // namespace

bool DbUseArea(bool newArea, std::string_view driver, std::string_view file, std::string_view alias,
               bool shared, bool readOnly) {
  WorkAreas& areas = Areas();
  int area = newArea ? areas.LowestFree() : areas.Selected();
  int opened = 0;
  Status s = areas.Open(area, driver, file, alias, shared, readOnly, &opened);
  if (!s) {
    Raise(rt::EG_OPEN, "DBUSEAREA", s, driver.empty() ? "DBFNTX" : driver);
    return false;
  }
  // Open reports the area it used through opened; selecting happens only on success, so this step
  // is skipped after a failed open.
  areas.Select(opened);
  return true;
}

void DbCloseArea() {
  Areas().Close(Areas().Selected());
}
void DbCloseAll() {
  Areas().CloseAll();
}

bool DbCreate(std::string_view file, const std::vector<FieldDef>& fields, std::string_view driver) {
  Driver d = Driver::Ntx;
  // An empty driver keeps the Ntx default. An unknown one is refused here, before the path is
  // resolved or a file is created.
  if (!driver.empty() && !ParseDriver(driver, d)) {
    Raise(rt::EG_CREATE, "DBCREATE",
          Status::Fail("create", std::string(file), "unknown driver " + std::string(driver)),
          driver);
    return false;
  }
  std::string path = ResolveFileName(file, ".DBF");
  Status s = DbfTable::Create(path, fields, MemoKindOf(d));
  if (!s) {
    Raise(rt::EG_CREATE, "DBCREATE", s, DriverName(d));
    return false;
  }
  return true;
}

bool DbCreate(std::string_view file, const rt::Array& structure, std::string_view driver,
              bool newArea, std::string_view alias) {
  std::vector<FieldDef> fields;
  if (!structure.IsNull()) {
    for (const rt::Value& item : structure.Items()) {
      rt::Array a = item.AsArray();
      // Name and type are the required items, so {"NAME"} is refused while {"NAME", "C"} passes.
      // The whole structure is read before the table is created, so a bad row leaves no partly
      // built file.
      if (a.IsNull() || a.Len() < 2) {
        Raise(rt::EG_ARG, "DBCREATE",
              Status::Fail("create", std::string(file), "bad structure array"));
        return false;
      }
      FieldDef f;
      f.name = a.At(1).AsString();
      // Only the first character of the type counts: "Numeric" gives 'N', and an empty text gives
      // 'C'.
      f.type = a.At(2).AsString().empty() ? 'C' : a.At(2).AsString()[0];
      f.length = a.Len() >= 3 ? a.At(3).AsLong() : 0;
      f.decimals = a.Len() >= 4 ? a.At(4).AsLong() : 0;
      fields.push_back(std::move(f));
    }
  }
  if (!DbCreate(file, fields, driver)) return false;
  if (!newArea) return true;
  // False from this point on means that the table was created but could not be opened; the new
  // file is not removed.
  return DbUseArea(true, driver, file, alias, !rt::Exclusive(), false);
}

bool DbAppend() {
  WorkArea* wa = Cur();
  return wa && Check(wa->Append(), rt::EG_WRITE, "DBAPPEND");
}
bool DbDelete() {
  WorkArea* wa = Cur();
  return wa && Check(wa->Delete(), rt::EG_WRITE, "DBDELETE");
}
bool DbRecall() {
  WorkArea* wa = Cur();
  return wa && Check(wa->Recall(), rt::EG_WRITE, "DBRECALL");
}
bool DbZap() {
  WorkArea* wa = Cur();
  if (!wa) return false;
  // Tested up front so that a table opened shared or read-only raises EG_SHARED, and Zap is not
  // attempted; later failures raise EG_WRITE.
  if (wa->table().shared() || wa->table().readOnly()) {
    Raise(rt::EG_SHARED, "DBZAP",
          Status::Fail("zap", wa->table().path(), "exclusive use is required"));
    return false;
  }
  return Check(wa->Zap(), rt::EG_WRITE, "DBZAP");
}
bool DbCommit() {
  WorkArea* wa = Cur();
  return wa && Check(wa->Commit(), rt::EG_WRITE, "DBCOMMIT");
}

uint32_t RecCount() {
  WorkArea* wa = Cur();
  return wa ? wa->RecCount() : 0;
}
uint32_t LastRec() {
  return RecCount();
}
uint32_t RecNo() {
  WorkArea* wa = Cur();
  return wa ? wa->RecNo() : 0;
}
bool Deleted() {
  WorkArea* wa = Cur();
  return wa && wa->Deleted();
}
bool Eof() {
  WorkArea* wa = Cur();
  return !wa || wa->Eof();
}
bool Bof() {
  WorkArea* wa = Cur();
  return !wa || wa->Bof();
}
bool Found() {
  WorkArea* wa = Cur();
  return wa && wa->Found();
}

int FCount() {
  WorkArea* wa = Cur();
  return wa ? wa->FCount() : 0;
}
std::string FieldName(int pos) {
  WorkArea* wa = Cur();
  if (!wa || pos < 1 || pos > wa->FCount()) return {};
  // Positions count from 1 and the vector from 0, so position 1 reads element 0; the range test
  // above keeps the index valid.
  return wa->table().fields()[static_cast<size_t>(pos - 1)].name;
}
int FieldPos(std::string_view name) {
  WorkArea* wa = Cur();
  return wa ? wa->FieldPos(name) : 0;
}
rt::Value FieldGet(int pos) {
  WorkAreas& areas = Areas();
  return areas.FieldGet(areas.Selected(), pos);
}
bool FieldPut(int pos, const rt::Value& v) {
  WorkArea* wa = Cur();
  if (!wa) return false;
  Status s = wa->FieldPut(pos, v);
  if (s) return true;
  // The code is chosen after the failure: with 5 fields, position 0 or 6 raises EG_BOUND, while a
  // refused write to position 3 raises EG_WRITE.
  Raise(pos < 1 || pos > wa->FCount() ? rt::EG_BOUND : rt::EG_WRITE, "FIELDPUT", s);
  return false;
}

rt::Value DbFieldInfo(int code, int pos) {
  WorkArea* wa = Cur();
  if (!wa || pos < 1 || pos > wa->FCount()) return {};
  const DbfField& f = wa->table().fields()[static_cast<size_t>(pos - 1)];
  switch (code) {
    case DBS_NAME:
      return rt::Value(f.name);
    case DBS_TYPE:
      return rt::Value(std::string(1, f.type));
    case DBS_LEN:
      return rt::Value(static_cast<int32_t>(f.length));
    case DBS_DEC:
      return rt::Value(static_cast<int32_t>(f.decimals));
    default:
      return {};
  }
}

bool DbGoTop() {
  WorkArea* wa = Cur();
  return wa && Check(wa->GoTop(), rt::EG_READ, "DBGOTOP");
}
bool DbGoBottom() {
  WorkArea* wa = Cur();
  return wa && Check(wa->GoBottom(), rt::EG_READ, "DBGOBOTTOM");
}
bool DbSkip(int64_t n) {
  WorkArea* wa = Cur();
  return wa && Check(wa->Skip(n), rt::EG_READ, "DBSKIP");
}
bool DbSkipWhile(const std::function<bool(uint32_t)>& pass) {
  WorkArea* wa = Cur();
  return wa && Check(wa->SkipWhile(pass), rt::EG_READ, "DBSKIP");
}

bool DbGoto(int64_t recno) {
  WorkArea* wa = Cur();
  if (!wa) return false;
  Status s = wa->Goto(recno);
  if (s) return true;
  // Record numbers from 0 to RecCount() + 1 are legal, so a failure on one of them counts as a
  // read error. With 10 records, 11 gives EG_READ, while 12 and -1 give EG_BOUND. The count is
  // widened to 64 bits before adding 1, so the sum cannot wrap.
  bool bound = recno < 0 || recno > static_cast<int64_t>(wa->RecCount()) + 1;
  Raise(bound ? rt::EG_BOUND : rt::EG_READ, "DBGOTO", s);
  return false;
}
bool DbSeek(const rt::Value& value, bool soft) {
  WorkArea* wa = Cur();
  if (!wa) return false;
  // A failed Status raises an error, but a key that is merely absent does not: it shows only in
  // Found(), which becomes the answer.
  if (!Check(wa->Seek(value, soft), rt::EG_READ, "DBSEEK")) return false;
  return wa->Found();
}

bool DbSetFilter(rt::BlockRef block, std::string_view text) {
  WorkArea* wa = Cur();
  if (!wa) return false;
  // A ready block wins and the text is then only stored for DbFilter(). Text alone is compiled
  // first, and a syntax error returns before SetFilter, leaving the filter already in force
  // untouched.
  if (!block && !text.empty()) {
    std::string error;
    block = Areas().Compile(std::string(text), &error);
    if (!block) {
      Raise(rt::EG_SYNTAX, "DBSETFILTER", Status::Fail("set filter", wa->table().path(), error));
      return false;
    }
  }
  wa->SetFilter(std::move(block), std::string(text));
  return true;
}
bool DbClearFilter() {
  WorkArea* wa = Cur();
  if (!wa) return false;
  wa->ClearFilter();
  return true;
}
std::string DbFilter() {
  WorkArea* wa = Cur();
  return wa ? wa->FilterText() : std::string();
}

bool DbSetRelation(const rt::Value& target, rt::BlockRef block, std::string_view text) {
  WorkArea* wa = Cur();
  if (!wa) return false;
  int area = target.IsNumber() ? target.AsLong() : Areas().AreaOfAlias(target.AsString());
  // One test covers both forms of target: an alias that is not open and a number whose area holds
  // no table.
  if (!Areas().Get(area)) {
    Raise(rt::EG_NOALIAS, "DBSETRELATION",
          Status::Fail("set relation", wa->table().path(), "the target alias is not in use"));
    return false;
  }
  // Unlike in DbSetFilter, an empty text is compiled too, because a relation cannot go on without
  // a block.
  if (!block) {
    std::string error;
    block = Areas().Compile(std::string(text), &error);
    if (!block) {
      Raise(rt::EG_SYNTAX, "DBSETRELATION",
            Status::Fail("set relation", wa->table().path(), error));
      return false;
    }
  }
  return Check(wa->SetRelation(area, std::move(block), std::string(text)), rt::EG_READ,
               "DBSETRELATION");
}
std::string DbRelation(int n) {
  WorkArea* wa = Cur();
  // Relations are numbered from 1. DbRSelect uses the same bounds, so a number that has a text
  // here also has a target area there.
  if (!wa || n < 1 || static_cast<size_t>(n) > wa->relations().size()) return {};
  return wa->relations()[static_cast<size_t>(n - 1)].text;
}
int DbRSelect(int n) {
  WorkArea* wa = Cur();
  if (!wa || n < 1 || static_cast<size_t>(n) > wa->relations().size()) return 0;
  return wa->relations()[static_cast<size_t>(n - 1)].target;
}
bool DbClearRelation() {
  WorkArea* wa = Cur();
  if (!wa) return false;
  wa->ClearRelations();
  return true;
}

int Select() {
  return Areas().Selected();
}
int Select(std::string_view alias) {
  return Areas().AreaOfAlias(alias);
}
int DbSelectArea(int area) {
  return Areas().Select(area);
}
bool DbSelectArea(std::string_view alias) {
  int area = Areas().AreaOfAlias(alias);
  // Must be tested before selecting, since Select takes 0 as a request for the lowest free area
  // and would move the selection.
  if (area == 0) {
    Raise(rt::EG_NOALIAS, "DBSELECTAREA",
          Status::Fail("select", "", "alias " + std::string(alias) + " is not in use"));
    return false;
  }
  Areas().Select(area);
  return true;
}
std::string Alias(int area) {
  WorkArea* wa = area == 0 ? Cur() : Areas().Get(area);
  return wa ? wa->alias() : std::string();
}
int LowestFreeArea() {
  return Areas().LowestFree();
}

bool OrdListAdd(std::string_view bag) {
  WorkArea* wa = Cur();
  return wa && Check(wa->OrdListAdd(bag), rt::EG_OPEN, "ORDLISTADD");
}
bool OrdListClear(std::string_view bag) {
  WorkArea* wa = Cur();
  return wa && Check(wa->OrdListClear(bag), rt::EG_CLOSE, "ORDLISTCLEAR");
}
std::string OrdSetFocus(const rt::Value& order, std::string_view bag) {
  WorkArea* wa = Cur();
  if (!wa) return {};
  // Copied before the focus changes, because the answer is the order that was controlling on
  // entry. A NIL order therefore serves as a pure query.
  std::string previous = wa->controlling() ? wa->controlling()->TagName() : std::string();
  if (order.IsNil()) return previous;
  Status s =
      order.IsNumber() ? wa->OrdSetFocus(order.AsLong()) : wa->OrdSetFocus(order.AsString(), bag);
  if (!s) Raise(rt::EG_NOORDER, "ORDSETFOCUS", s);
  return previous;
}
int IndexOrd() {
  WorkArea* wa = Cur();
  return wa ? wa->IndexOrd() : 0;
}

namespace {
// Shared lookup of the Ord functions below, where 0 stands for the controlling order. Null means
// no table, or no such order, and they turn it into an empty text.
Order* OrderOf(int n) {
  WorkArea* wa = Cur();
  if (!wa) return nullptr;
  return n == 0 ? wa->controlling() : wa->OrderAt(n);
}
}  // namespace

std::string OrdName(int n) {
  Order* o = OrderOf(n);
  return o ? o->TagName() : std::string();
}
std::string OrdKey(int n) {
  Order* o = OrderOf(n);
  return o ? o->KeyText() : std::string();
}
std::string OrdFor(int n) {
  Order* o = OrderOf(n);
  return o ? o->ForText() : std::string();
}
std::string OrdBagName(int n) {
  Order* o = OrderOf(n);
  if (!o) return {};
  const std::string& path = o->Bag().FileName();
  size_t slash = path.rfind('/');
  // Keeps what follows the last slash: "data/cust.ntx" gives "cust.ntx", and a path without a
  // slash is returned whole.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
std::string OrdBagExt() {
  WorkArea* wa = Cur();
  // With no table in the selected area the answer is the extension of the default driver, Ntx, not
  // an empty text.
  return std::string(BagExtension(IndexKindOf(wa ? wa->driver() : Driver::Ntx)));
}

bool OrdCreate(std::string_view bag, std::string_view tag, std::string_view keyText,
               rt::BlockRef keyBlock, bool unique, bool descending, std::string_view forText,
               rt::BlockRef forBlock) {
  WorkArea* wa = Cur();
  if (!wa) return false;
  OrderSpec spec;
  // Only the tag is upper-cased, so "byname" is created as "BYNAME"; the key and condition texts
  // are kept as written.
  spec.tag = rt::Upper(tag);
  spec.keyText = std::string(keyText);
  spec.keyBlock = std::move(keyBlock);
  spec.forText = std::string(forText);
  spec.forBlock = std::move(forBlock);
  spec.unique = unique;
  spec.descending = descending;
  return Check(wa->OrdCreate(bag, std::move(spec)), rt::EG_CREATE, "ORDCREATE");
}

}  // namespace rdd
