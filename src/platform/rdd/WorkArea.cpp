/*
 * Moves a record pointer through one table, in record order or along the controlling index order,
 * and keeps open indexes and related areas in step with it. Navigation takes raw record numbers
 * from the Raw steps, loads them with Position and tests them with Visible; Moved then repositions
 * the children. A field write first announces the change to the orders and sets changing_;
 * FinishChange stores the record and updates the orders, so moves call it before loading another
 * record. focus_ and production_ point into bags owned by bags_ and must be cleared before their
 * bag closes.
 */
#include "platform/rdd/WorkArea.h"

#include <cctype>

#include "platform/rdd/FileNames.h"
#include "platform/rdd/WorkAreas.h"
#include "platform/runtime/Settings.h"
#include "platform/runtime/Text.h"

namespace rdd {

// The comma operator assigns out and then yields true; for an unknown name out keeps its earlier
// value.
bool ParseDriver(std::string_view name, Driver& out) {
  std::string n = rt::Upper(name);
  if (n == "DBFNTX") return out = Driver::Ntx, true;
  if (n == "DBFCDX") return out = Driver::Cdx, true;
  if (n == "DBFMDX") return out = Driver::Mdx, true;
  return false;
}

const char* DriverName(Driver d) {
  switch (d) {
    case Driver::Cdx:
      return "DBFCDX";
    case Driver::Mdx:
      return "DBFMDX";
    default:
      return "DBFNTX";
  }
}

IndexKind IndexKindOf(Driver d) {
  return d == Driver::Cdx ? IndexKind::Cdx : d == Driver::Mdx ? IndexKind::Mdx : IndexKind::Ntx;
}

MemoKind MemoKindOf(Driver d) {
  return d == Driver::Cdx ? MemoKind::Fpt : d == Driver::Mdx ? MemoKind::Dbt4 : MemoKind::Dbt3;
}

// fieldCount_ reads the member table_, not the parameter, which has been moved from by then. This
// relies on table_ being declared before fieldCount_ in the class.
WorkArea::WorkArea(WorkAreas& areas, int number, std::string alias, Driver driver,
                   std::unique_ptr<DbfTable> table)
    : areas_(areas),
      number_(number),
      alias_(std::move(alias)),
      driver_(driver),
      table_(std::move(table)),
      fieldCount_(static_cast<int>(table_->fields().size())) {
  // An empty table starts with both EOF and BOF set; otherwise record 1 is loaded, whatever filter
  // or order is set later.
  eof_ = bof_ = table_->recCount() == 0;
  if (table_->recCount() > 0) (void)table_->Load(1);
}

// A pending change is finished while the bags are still open, because the orders must hear
// AfterChange. The bags go next, while the table they read through this area still exists.
// Failures have nowhere to go here and are dropped.
WorkArea::~WorkArea() {
  (void)FinishChange();
  bags_.clear();
  (void)table_->Flush();
}

// An NTX table has no such bag, and a missing file counts as success. The bag goes to the front of
// the list, so its orders get the lowest numbers. Opening can load records through EvalAt, hence
// the final Position on record 1, or on the ghost record of an empty table.
Status WorkArea::OpenProductionBag() {
  if (driver_ == Driver::Ntx) return Status::Ok();
  std::string path =
      ResolveFileName(ReplaceExtension(table_->path(), BagExtension(IndexKindOf(driver_))));
  if (!FileExists(path)) return Status::Ok();
  BagOpenOptions options;
  options.readOnly = table_->readOnly();
  options.shared = table_->shared();
  std::unique_ptr<OrderBag> bag;
  if (Status s = OpenBag(IndexKindOf(driver_), path, *this, options, &bag); !s) return s;
  production_ = bag.get();
  bags_.insert(bags_.begin(), std::move(bag));
  return Position(table_->recCount() > 0 ? 1 : 0);
}

// ---------------------------------------------------------------- evaluation

rt::Value WorkArea::EvalHere(rt::CodeBlock& block) {
  SelectGuard guard(areas_, number_);
  return block.Eval();
}

// Loads the record straight into the table, without touching eof_ or bof_ and without going back
// afterwards. Whoever lets orders evaluate keys has to restore the position, as OrdListAdd does.
rt::Value WorkArea::EvalAt(uint32_t recno, rt::CodeBlock& block) {
  if (table_->current() != recno || table_->ghost()) (void)table_->Load(recno);
  rt::Value v = EvalHere(block);
  // Keys of a table held in a DOS code page are in that page, as the programs that share its
  // indexes write them; the fields the expression read were converted to engine text.
  if (table_->dosCodePage() && v.IsString()) return rt::Value(TableText(v.AsString()));
  return v;
}

std::string WorkArea::TableText(std::string text) const {
  if (const DosCodePage* page = table_->dosCodePage()) page->FromEngine(text);
  return text;
}

// Like EvalAt, this leaves the table on recno. The reload is skipped when that record is already
// current and is not the ghost.
bool WorkArea::Deleted(uint32_t recno) {
  if (table_->current() != recno || table_->ghost()) (void)table_->Load(recno);
  return table_->deleted();
}

rt::BlockRef WorkArea::Compile(const std::string& text, std::string* error) {
  return areas_.Compile(text, error);
}

// The cheap tests come first, so the filter block runs only for a real record that the deleted
// setting does not hide.
bool WorkArea::Visible() {
  if (table_->ghost()) return false;
  if (rt::Deleted() && table_->deleted()) return false;
  if (filter_) return EvalHere(*filter_).AsLogical();
  return true;
}

// ---------------------------------------------------------------- raw order steps

uint32_t WorkArea::RawFirst() {
  if (focus_) return focus_->First();
  return RecCount() > 0 ? 1 : 0;
}

uint32_t WorkArea::RawLast() {
  if (focus_) return focus_->Last();
  return RecCount();
}

// In natural order a shared table's count is read again only when the known end is reached. With
// 10 known records and an 11th added by another program, RawNext(10) refreshes the count and gives
// 11 instead of 0.
uint32_t WorkArea::RawNext(uint32_t recno) {
  if (focus_) return focus_->Next(recno);
  uint32_t count = table_->recCount();
  if (recno >= count && table_->shared()) count = table_->RefreshRecCount();
  return recno < count ? recno + 1 : 0;
}

// The natural order also accepts the number just past the end: with 5 records, 6 gives 5, while 1
// and 7 both give 0.
uint32_t WorkArea::RawPrior(uint32_t recno) {
  if (focus_) return focus_->Prior(recno);
  return recno > 1 && recno <= table_->recCount() + 1 ? recno - 1 : 0;
}

// Order steps return bare record numbers, so a read failure has to be asked for separately. A null
// order, meaning natural order, has no fault.
Status WorkArea::OrderFault(Order* order) const {
  if (order && !order->Fault().empty())
    return Status::Fail("read index", order->Bag().FileName(), order->Fault());
  return Status::Ok();
}

// The pending change must be stored before Load replaces the current record. BOF is always cleared
// here, so callers that want it set must do so after this call.
Status WorkArea::Position(uint32_t recno) {
  if (Status s = FinishChange(); !s) return s;
  Status s = table_->Load(recno);
  eof_ = table_->ghost();
  bof_ = false;
  return s;
}

// A sound order lists each record once, so a walk that takes more steps than the table has
// records goes round in a damaged index and would never end.
Status WorkArea::WalkStep(uint64_t& steps) const {
  // With 10 records, steps 1 to 11 pass and the 12th fails. The sum is done in 64 bits so that the
  // largest record count cannot wrap to 0.
  if (++steps <= uint64_t{table_->recCount()} + 1) return Status::Ok();
  return Status::Fail("read index", focus_ ? focus_->Bag().FileName() : std::string(),
                      "the order leads round in a loop");
}

Status WorkArea::WalkToVisible(uint32_t start, bool forward, bool& landed) {
  landed = false;
  uint64_t steps = 0;
  // The record must be loaded before Visible can judge it, since both the deleted mark and the
  // filter look at the current record.
  for (uint32_t r = start; r != 0; r = forward ? RawNext(r) : RawPrior(r)) {
    if (Status s = WalkStep(steps); !s) return s;
    if (Status s = Position(r); !s) return s;
    if (Visible()) {
      landed = true;
      return OrderFault(focus_);
    }
  }
  // A 0 from the order may mean a failed read rather than the end, so the fault is checked before
  // the area goes to the ghost record.
  if (Status s = OrderFault(focus_); !s) return s;
  return Position(0);
}

Status WorkArea::Moved() {
  return ApplyRelations();
}

// ---------------------------------------------------------------- navigation

Status WorkArea::GoEnd(bool top) {
  if (Status s = FinishChange(); !s) return s;
  table_->Refresh();
  bool landed;
  Status s = WalkToVisible(top ? RawFirst() : RawLast(), top, landed);
  // Set after the walk because Position(0) leaves BOF clear, and a table with nothing visible must
  // show both flags.
  eof_ = !landed;
  bof_ = !landed;
  found_ = false;
  if (!s) return s;
  return Moved();
}

Status WorkArea::GoTop() {
  return GoEnd(true);
}

Status WorkArea::GoBottom() {
  return GoEnd(false);
}

// The short path may leave out FinishChange, Visible and Moved only because its condition rules
// out a pending change, a filter, the deleted setting and relations. Anything new that can hide a
// record or must follow a move has to be added to that condition.
Status WorkArea::Skip(int64_t n) {
  // The plain forward step of a scan: natural order, nothing to hide, nobody to reposition.
  if (n == 1 && !focus_ && !filter_ && relations_.empty() && !changing_ && !table_->ghost() &&
      !rt::Deleted()) {
    found_ = false;
    bof_ = false;
    // When this returns true the table has already stepped, and only the flags are left to set.
    // Otherwise the next record is loaded by number, and a number past the end shows up as the
    // ghost record.
    if (table_->StepInWindow()) {
      eof_ = false;
      return Status::Ok();
    }
    uint32_t next = table_->current() + 1;
    if (next > table_->recCount() && table_->shared()) table_->RefreshRecCount();
    Status s = table_->Load(next);
    eof_ = table_->ghost();
    return s;
  }
  if (Status s = FinishChange(); !s) return s;
  found_ = false;
  if (n == 0) {
    // Re-reads the current record (another program may have changed it).
    bool wasEof = eof_;
    Status s = Position(table_->ghost() ? 0 : table_->current());
    // Position derives EOF from the ghost state alone, so an EOF that was set before the re-read
    // is put back.
    eof_ = wasEof || table_->ghost();
    if (!s) return s;
    return Moved();
  }
  bool landed = true;
  if (n > 0) {
    bof_ = false;
    for (int64_t i = 0; i < n; ++i) {
      // Nothing lies beyond the ghost record, so a forward skip that starts there stays put with
      // EOF.
      if (table_->ghost()) {
        eof_ = true;
        break;
      }
      if (Status s = ForwardToVisible(RawNext(table_->current()), landed); !s) return s;
      if (!landed) {
        eof_ = true;
        break;
      }
    }
  } else {
    for (int64_t i = 0; i < -n; ++i) {
      // From the ghost record the first backward step enters at the end of the order, so it counts
      // as one of the n steps.
      uint32_t from = table_->ghost() ? RawLast() : RawPrior(table_->current());
      uint32_t before = table_->ghost() ? 0 : table_->current();
      if (Status s = BackwardToVisible(from, landed); !s) return s;
      if (!landed) {
        // Before the first record: back on the first visible one, with BOF.
        if (before != 0) {
          // The failed walk left the area on the ghost record. For example, Skip(-5) from record 3
          // in natural order reaches 2 and 1, finds nothing before 1 and returns to 1. The
          // starting record may itself be hidden, after a Goto for instance, and then the first
          // visible record is taken.
          if (Status s = Position(before); !s) return s;
          if (!Visible()) {
            bool top;
            if (Status s2 = ForwardToVisible(RawFirst(), top); !s2) return s2;
            if (!top) {
              eof_ = bof_ = true;
              return Moved();
            }
          }
        } else {
          eof_ = true;
        }
        // Must follow the repositioning above, since Position clears BOF.
        bof_ = true;
        break;
      }
      eof_ = false;
      bof_ = false;
    }
  }
  return Moved();
}

Status WorkArea::SkipWhile(const std::function<bool(uint32_t)>& pass) {
  // These are the cases where passing over a record needs more than its number: it may be hidden,
  // children must follow, or a change must be stored first. An index order is no obstacle, unlike
  // in the short path of Skip.
  if (filter_ || !relations_.empty() || changing_ || table_->ghost() || rt::Deleted()) {
    // Each record reached must be read to know whether it counts.
    do {
      if (Status s = Skip(1); !s) return s;
    } while (!eof_ && pass(table_->current()));
    return Status::Ok();
  }
  if (Status s = FinishChange(); !s) return s;
  found_ = false;
  bof_ = false;
  uint64_t steps = 0;
  // The starting record is not offered to pass; testing begins with the one after it. The walk
  // handles numbers only, and the loop check matters because pass alone might never stop it in a
  // damaged index.
  uint32_t r = RawNext(table_->current());
  for (; r != 0 && pass(r); r = RawNext(r))
    if (Status s = WalkStep(steps); !s) return s;
  // Checked before the move, so that a 0 caused by a failed index read is not taken for the end of
  // the table.
  if (Status s = OrderFault(focus_); !s) return s;
  if (Status s = Position(r); !s) return s;
  return Moved();
}

Status WorkArea::Goto(int64_t recno) {
  if (Status s = FinishChange(); !s) return s;
  found_ = false;
  uint32_t count = RecCount();
  // Compared in 64 bits before narrowing, so a huge number cannot wrap into a valid one. With 10
  // records, 11 is accepted and 12 is refused. A refusal returns without calling Moved, so the
  // children stay where they were.
  if (recno < 0 || recno > static_cast<int64_t>(count) + 1) {
    (void)Position(0);
    eof_ = bof_ = true;
    return Status::Fail("go to", table_->path(),
                        "record " + std::to_string(recno) + " does not exist");
  }
  Status s = Position(static_cast<uint32_t>(recno));
  if (!s) return s;
  return Moved();
}

// Strings match when the key begins with the value: "SMI" matches the key "SMITH", but "SMITH"
// does not match "SMI". Other types need equal values of the same type. The key comes from
// EvalHere in engine text, so value must be passed unconverted.
bool WorkArea::KeyMatches(const rt::Value& value) {
  if (!focus_ || table_->ghost()) return false;
  const rt::BlockRef& key = focus_->KeyBlock();
  if (!key) return false;
  rt::Value k = EvalHere(*key);
  if (value.IsString() && k.IsString()) {
    const std::string& v = value.AsString();
    const std::string& ks = k.AsString();
    return ks.size() >= v.size() && ks.compare(0, v.size(), v) == 0;
  }
  if (value.IsNumber() && k.IsNumber()) return value.AsDouble() == k.AsDouble();
  if (value.IsDate() && k.IsDate()) return value.AsDate() == k.AsDate();
  if (value.IsLogical() && k.IsLogical()) return value.AsLogical() == k.AsLogical();
  return false;
}

Status WorkArea::Seek(const rt::Value& value, bool soft) {
  if (Status s = FinishChange(); !s) return s;
  found_ = false;
  bof_ = false;
  // There is nothing to search, yet Moved still runs so that the children follow to the ghost
  // record's key.
  if (!focus_ || value.IsNil()) {
    Status s = Position(0);
    eof_ = true;
    if (!s) return s;
    return Moved();
  }
  // Keys of such a table are stored in its DOS code page, as EvalAt produces them, so a string
  // must be converted before the order can compare it.
  SeekResult r = table_->dosCodePage() && value.IsString()
                     ? focus_->Seek(rt::Value(TableText(value.AsString())), soft)
                     : focus_->Seek(value, soft);
  if (Status s = OrderFault(focus_); !s) return s;
  if (r.recno == 0) {
    Status s = Position(0);
    if (!s) return s;
    return Moved();
  }
  if (Status s = Position(r.recno); !s) return s;
  found_ = r.found;
  if (!Visible()) {
    bool landed;
    if (Status s = ForwardToVisible(RawNext(r.recno), landed); !s) return s;
    // The order's answer was about the hidden record, so the key is tested again where the walk
    // landed. If the first of two "SMITH" records is hidden, the second still counts as found. If
    // the next visible key is "SMYTH", an exact seek goes to the ghost record and a soft one stays
    // there with Found() false.
    found_ = landed && r.found && KeyMatches(value);
    if (!found_ && !soft && !table_->ghost()) {
      if (Status s = Position(0); !s) return s;
    }
  }
  return Moved();
}

// ---------------------------------------------------------------- relations

Status WorkArea::SetRelation(int target, rt::BlockRef block, std::string text) {
  if (!areas_.Get(target) || target == number_)
    return Status::Fail("set relation", table_->path(), "the target area is not in use");
  // A relation that leads back here would move this area while it moves its children.
  std::vector<int> pending{target};
  // Indexed by area number, hence the extra element. Marking visited areas keeps a child shared by
  // several parents from being followed twice.
  std::vector<bool> seen(static_cast<size_t>(WorkAreas::kMaxAreas) + 1, false);
  while (!pending.empty()) {
    int n = pending.back();
    pending.pop_back();
    // Say area 1 leads to 2 and 2 to 3. Relating 3 to 1 follows 1, 2 and then 3, which is this
    // area, so the relation is refused before anything is stored.
    if (n == number_)
      return Status::Fail("set relation", table_->path(), "the relation would be cyclic");
    if (seen[static_cast<size_t>(n)]) continue;
    seen[static_cast<size_t>(n)] = true;
    if (WorkArea* wa = areas_.Get(n))
      for (const Relation& r : wa->relations()) pending.push_back(r.target);
  }
  relations_.push_back(Relation{target, std::move(block), std::move(text)});
  return ApplyRelations();
}

Status WorkArea::ApplyRelations() {
  if (relations_.empty()) return Status::Ok();
  if (relationDepth_ > 0) return Status::Ok();  // a cycle back into this area
  ++relationDepth_;
  Status result;
  for (const Relation& rel : relations_) {
    WorkArea* child = areas_.Get(rel.target);
    // A relation whose target area has been closed is passed over but stays in the list.
    if (!child || !rel.block) continue;
    rt::Value key = EvalHere(*rel.block);
    Status s;
    // Both Seek and Goto end in the child's own Moved, which carries the move on to its children.
    if (child->controlling()) {
      s = child->Seek(key, false);
    } else {
      int64_t recno = key.IsNumber() ? static_cast<int64_t>(key.AsDouble()) : 0;
      uint32_t last = child->RecCount();
      // A number the child does not have becomes 0, the ghost record, because Goto would report it
      // as a failure. With 20 records in the child, a key of 25 means no match, not an error.
      if (recno < 0 || recno > static_cast<int64_t>(last)) recno = 0;
      s = child->Goto(recno);
    }
    // The first failure is kept for the caller, while the remaining children are still positioned.
    if (!s && result) result = s;
  }
  --relationDepth_;
  return result;
}

// ---------------------------------------------------------------- fields

Status WorkArea::BadPosition(const char* operation, int pos, rt::Value& out) const {
  out = rt::Value();
  return Status::Fail(operation, table_->path(),
                      "field position " + std::to_string(pos) + " out of range");
}

Status WorkArea::FieldPut(int pos, const rt::Value& v) {
  if (pos < 1 || pos > FCount())
    return Status::Fail("field put", table_->path(),
                        "field position " + std::to_string(pos) + " out of range");
  if (table_->readOnly())
    return Status::Fail("field put", table_->path(), "the table is read-only");
  if (table_->ghost())
    return Status::Fail("field put", table_->path(), "there is no current record");
  // The orders are told once per record, before the first Put, while the old field values are
  // still there. Later writes to the same record find changing_ set and go straight to the table.
  if (!changing_) {
    for (auto& bag : bags_)
      for (auto& order : bag->Orders()) order->BeforeChange(table_->current());
    changing_ = true;
  }
  return table_->Put(static_cast<size_t>(pos - 1), v);
}

Status WorkArea::FinishChange() {
  if (!changing_) return Status::Ok();
  // Cleared before the work starts, so a nested call made while the record is stored or the orders
  // are updated returns at once.
  changing_ = false;
  // Taken now because updating an order can load other records through EvalAt.
  uint32_t recno = table_->current();
  Status s = table_->StoreRecord();
  for (auto& bag : bags_)
    for (auto& order : bag->Orders()) {
      order->AfterChange(recno);
      // The orders are updated even after a failed store or an earlier fault; the caller gets the
      // first failure.
      if (Status f = OrderFault(order.get()); !f && s) s = f;
    }
  return s;
}

// Ends the pending change first so that its record and keys are part of what is flushed. The table
// goes before its indexes, and the first failure stops the rest.
Status WorkArea::Commit() {
  if (Status s = FinishChange(); !s) return s;
  if (Status s = table_->Flush(); !s) return s;
  for (auto& bag : bags_)
    if (Status s = bag->Flush(); !s) return s;
  return Status::Ok();
}

// The previous record's change is finished before the table moves to the new one. The orders then
// learn the new number, and the children are positioned for the new record.
Status WorkArea::Append() {
  if (Status s = FinishChange(); !s) return s;
  if (Status s = table_->Append(); !s) return s;
  eof_ = bof_ = false;
  found_ = false;
  for (auto& bag : bags_)
    for (auto& order : bag->Orders()) order->Appended(table_->current());
  return Moved();
}

// Only the mark changes and the pointer stays, so a record that the deleted setting now hides
// remains current until the next move.
Status WorkArea::Delete() {
  if (table_->ghost()) return Status::Ok();  // nothing to mark, as xBase
  return table_->SetDeleted(true);
}

Status WorkArea::Recall() {
  if (table_->ghost()) return Status::Ok();
  return table_->SetDeleted(false);
}

// The bags are rebuilt after the table is emptied, since their entries refer to records that are
// gone.
Status WorkArea::Zap() {
  if (Status s = FinishChange(); !s) return s;
  if (Status s = table_->Zap(); !s) return s;
  for (auto& bag : bags_)
    if (Status s = bag->Rebuild(); !s) return s;
  eof_ = bof_ = true;
  found_ = false;
  return Moved();
}

// ---------------------------------------------------------------- filter

void WorkArea::SetFilter(rt::BlockRef block, std::string text) {
  // The block alone decides what is visible; the text is kept only to be reported by FilterText.
  filter_ = std::move(block);
  filterText_ = std::move(text);
}

void WorkArea::ClearFilter() {
  filter_.reset();
  filterText_.clear();
}

// ---------------------------------------------------------------- orders

int WorkArea::OrderCount() const {
  int n = 0;
  for (const auto& bag : bags_) n += static_cast<int>(bag->Orders().size());
  return n;
}

// Subtracts the size of each bag passed. With bags of 2 and 3 orders, number 4 becomes 2 in the
// second bag, which is its element 1.
Order* WorkArea::OrderAt(int n) const {
  if (n < 1) return nullptr;
  for (const auto& bag : bags_) {
    int size = static_cast<int>(bag->Orders().size());
    if (n <= size) return bag->Orders()[static_cast<size_t>(n - 1)].get();
    n -= size;
  }
  return nullptr;
}

int WorkArea::IndexOrd() const {
  if (!focus_) return 0;
  int n = 0;
  for (const auto& bag : bags_)
    for (const auto& order : bag->Orders()) {
      ++n;
      if (order.get() == focus_) return n;
    }
  return 0;
}

// Open bags are recognised by comparing this path with their FileName(), so code that looks up a
// bag by name has to resolve it here first.
std::string WorkArea::ResolveBag(std::string_view bagName) const {
  std::string name = ToPosixName(bagName);
  // A bag named without a folder lives beside its table.
  if (name.find('/') == std::string::npos) {
    const std::string& t = table_->path();
    size_t slash = t.rfind('/');
    if (slash != std::string::npos) name = t.substr(0, slash + 1) + name;
  }
  return ResolveFileName(name, BagExtension(IndexKindOf(driver_)));
}

Status WorkArea::OrdListAdd(std::string_view bagName) {
  if (Status s = FinishChange(); !s) return s;
  std::string path = ResolveBag(bagName);
  for (const auto& bag : bags_)
    if (bag->FileName() == path) return Status::Ok();
  if (!FileExists(path)) return Status::Fail("open index", path, "file not found");
  // The kind follows the file's extension, so a CDX table can also use an NTX file.
  IndexKind kind = IndexKindOf(driver_);
  // Takes the last four characters, dot included. A path shorter than that, or with another
  // ending, keeps the driver's kind.
  std::string ext =
      rt::Upper(path.size() >= 4 ? std::string_view(path).substr(path.size() - 4) : "");
  if (ext == ".NTX") kind = IndexKind::Ntx;
  if (ext == ".CDX") kind = IndexKind::Cdx;
  if (ext == ".MDX") kind = IndexKind::Mdx;
  BagOpenOptions options;
  options.readOnly = table_->readOnly();
  options.shared = table_->shared();
  // Opening a bag can load other records through this area. The position is therefore noted here
  // and restored before the result is looked at, so a failed open does not move the pointer
  // either.
  uint32_t keep = table_->ghost() ? 0 : table_->current();
  std::unique_ptr<OrderBag> bag;
  Status opened = OpenBag(kind, path, *this, options, &bag);
  (void)Position(keep);
  if (!opened) return opened;
  if (!bag) return Status::Fail("open index", path, "cannot open");
  // Only the new bag's first order is considered; if it is unusable, the area stays in natural
  // order. The order belongs to the bag object, so the pointer survives moving the bag into the
  // list.
  if (!focus_ && !bag->Orders().empty() && bag->Orders().front()->Unusable().empty())
    focus_ = bag->Orders().front().get();
  bags_.push_back(std::move(bag));
  return Status::Ok();
}

Status WorkArea::OrdListClear(std::string_view bagName) {
  if (Status s = FinishChange(); !s) return s;
  if (bagName.empty()) {
    for (auto it = bags_.begin(); it != bags_.end();) {
      if (it->get() == production_) {
        ++it;
        continue;
      }
      // Compared before erase, which destroys the bag and the orders focus_ may point to.
      if (focus_ && &focus_->Bag() == it->get()) focus_ = nullptr;
      it = bags_.erase(it);
    }
    if (focus_ && &focus_->Bag() != production_) focus_ = nullptr;
    // xBase leaves the natural order in control after clearing the list.
    focus_ = nullptr;
    return Status::Ok();
  }
  std::string path = ResolveBag(bagName);
  for (auto it = bags_.begin(); it != bags_.end(); ++it) {
    if ((*it)->FileName() != path) continue;
    if (focus_ && &focus_->Bag() == it->get()) focus_ = nullptr;
    // Unlike clearing the whole list, naming the production bag does close it, so the pointer to
    // it must go as well.
    if (it->get() == production_) production_ = nullptr;
    bags_.erase(it);
    return Status::Ok();
  }
  return Status::Fail("close index", path, "the index is not open");
}

Status WorkArea::OrdSetFocus(int n) {
  if (Status s = FinishChange(); !s) return s;
  if (n == 0) {
    focus_ = nullptr;
    return Status::Ok();
  }
  Order* order = OrderAt(n);
  if (!order) return Status::Fail("set order", table_->path(), "no order " + std::to_string(n));
  // An unusable order is refused before focus_ changes, so the earlier order stays in control.
  if (!order->Unusable().empty())
    return Status::Fail("set order", order->Bag().FileName(), order->Unusable());
  focus_ = order;
  return Status::Ok();
}

Status WorkArea::OrdSetFocus(std::string_view tag, std::string_view bagName) {
  if (Status s = FinishChange(); !s) return s;
  std::string bagPath = bagName.empty() ? std::string() : ResolveBag(bagName);
  // Trailing blanks are dropped, so a tag given as blanks only selects the natural order, just
  // like an empty one.
  std::string t(tag);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (t.empty()) {
    focus_ = nullptr;
    return Status::Ok();
  }
  for (const auto& bag : bags_) {
    if (!bagPath.empty() && bag->FileName() != bagPath) continue;
    // The first bag in list order that has the tag decides. If its order is unusable the call
    // fails, even if a later bag has a usable order of that name.
    if (Order* order = bag->Find(t)) {
      if (!order->Unusable().empty())
        return Status::Fail("set order", bag->FileName(), order->Unusable());
      focus_ = order;
      return Status::Ok();
    }
  }
  return Status::Fail("set order", table_->path(), "no order named " + t);
}

Status WorkArea::OrdCreate(std::string_view bagName, OrderSpec spec) {
  if (Status s = FinishChange(); !s) return s;
  // Without a bag name the tag serves as the file name.
  std::string path = ResolveBag(bagName.empty() ? std::string_view(spec.tag) : bagName);
  if (path.empty()) return Status::Fail("create index", table_->path(), "no index name");
  if (!spec.keyBlock) {
    std::string error;
    spec.keyBlock = Compile(spec.keyText, &error);
    if (!spec.keyBlock) return Status::Fail("create index", path, "key expression: " + error);
  }
  IndexKind kind = IndexKindOf(driver_);
  std::string ext =
      rt::Upper(path.size() >= 4 ? std::string_view(path).substr(path.size() - 4) : "");
  if (ext == ".NTX") kind = IndexKind::Ntx;
  if (ext == ".CDX") kind = IndexKind::Cdx;
  if (ext == ".MDX") kind = IndexKind::Mdx;

  Order* created = nullptr;
  for (auto it = bags_.begin(); it != bags_.end(); ++it) {
    if ((*it)->FileName() != path) continue;
    if (kind == IndexKind::Ntx) {
      // An NTX file holds one order: it is written anew.
      if (focus_ && &focus_->Bag() == it->get()) focus_ = nullptr;
      // created stays null after this, so the code below makes the file through CreateOrder as if
      // it had not been open.
      bags_.erase(it);
      break;
    }
    // A tag of the same name is replaced, so the controlling order may go away.
    if (focus_ && &focus_->Bag() == it->get()) focus_ = nullptr;
    // An open CDX or MDX bag takes the order as one more tag. Since created is then set, the block
    // that makes a new file is skipped.
    if (Status s = (*it)->AddOrder(spec, &created); !s) return s;
    if (!created) return Status::Fail("create index", path, "no order was made");
    break;
  }
  if (!created) {
    std::unique_ptr<OrderBag> bag;
    if (Status s = CreateOrder(kind, path, spec, *this, &bag, &created); !s) return s;
    if (!bag || !created) return Status::Fail("create index", path, "no order was made");
    // A CDX or MDX bag named after the table is its production index: it opens with the table
    // from now on (here and in other tools, through the header flag).
    bool production = kind != IndexKind::Ntx && driver_ != Driver::Ntx && !production_ &&
                      path == ResolveFileName(ReplaceExtension(table_->path(), BagExtension(kind)));
    // The flag is not written for a read-only table, and a failure to write it does not undo the
    // index just built.
    if (production) {
      production_ = bag.get();
      if (!table_->readOnly()) (void)table_->SetProductionFlag(true);
    }
    bags_.push_back(std::move(bag));
  }
  // Building the order can leave the table on another record, so GoTop gives the area a defined
  // position. It honours the filter and the deleted setting, although the order itself covers
  // hidden records too.
  focus_ = created;
  return GoTop();
}

}  // namespace rdd
