/*
 * Keeps the orders of one index file usable for walking, seeking and updating, whatever format the
 * driver handles. An order reads through a cursor on the file's tree until its first change; then
 * its entries are copied into a sorted set in memory and the cursor moves there. A change comes as
 * BeforeChange, which saves the old key, and AfterChange, which swaps the entry. The file is not
 * patched in place: adding an order, rebuilding and flushing gather the entries of the tags to be
 * kept, write a complete file and then attach the orders to its trees.
 */
#include "platform/rdd/detail/IndexBag.h"

#include <algorithm>
#include <cstring>

#include "platform/rdd/SortRuns.h"
#include "platform/runtime/Text.h"

namespace rdd::detail {

namespace {

// Takes the name after the last slash of either kind and cuts its last extension:
// "data/cust.old.ntx" gives "cust.old". A dot at the very start is no extension, so ".ntx" stays
// whole.
std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return base;
}

}  // namespace

// ---- TagOrder

TagOrder::TagOrder(IndexBag& bag, TagMeta meta, rt::BlockRef key, rt::BlockRef forBlock)
    : bag_(bag), meta_(std::move(meta)), key_(std::move(key)), for_(std::move(forBlock)) {}

// Defined here because the header only declares IndexBag before TagOrder, and turning it into an
// OrderBag reference needs the full class.
OrderBag& TagOrder::Bag() const {
  return bag_;
}

// Changes the definition only. A set in memory still sorts through a pointer to meta_.key, so
// Attach has to follow before the order is walked again.
void TagOrder::Reset(TagMeta meta, rt::BlockRef key, rt::BlockRef forBlock) {
  meta_ = std::move(meta);
  key_ = std::move(key);
  for_ = std::move(forBlock);
  fault_.clear();
}

// Each cursor goes before the set or reader it walks. Saved old keys are dropped too: if this runs
// between BeforeChange and AfterChange, AfterChange finds the entry by scanning. The new
// generation voids the remembered cursor position.
void TagOrder::Attach(std::unique_ptr<NodeReader> reader) {
  fault_.clear();
  memCursor_.reset();
  mem_.reset();
  treeCursor_.reset();
  reader_ = std::move(reader);
  if (reader_) treeCursor_ = std::make_unique<TreeCursor>(*reader_, meta_.key, &fault_);
  pending_.clear();
  dirty_ = false;
  ++generation_;
  count_.reset();
  cursorRecno_ = 0;
}

// Once the entries are in memory the tree is out of date, so the memory cursor wins. Null means
// the order was never attached, and the walks then answer 0.
EntryCursor* TagOrder::Cursor() {
  if (memCursor_) return memCursor_.get();
  return treeCursor_.get();
}

// With included given, the FOR condition is tested first; a record it leaves out answers true with
// key untouched, so callers must look at included before using key. With a null included the
// condition is skipped, which lets Locate place a record that is not in the order.
bool TagOrder::KeyOf(uint32_t recno, std::string& key, bool* included) {
  KeySource& source = bag_.Source();
  if (included) {
    *included = !for_ || source.EvalAt(recno, *for_).AsLogical();
    if (!*included) return true;
  }
  rt::Value v = source.EvalAt(recno, *key_);
  if (!EncodeKey(meta_.key, v, key)) {
    // An earlier message is kept, as it is nearer to the cause.
    if (fault_.empty()) {
      fault_ = bag_.FileName() + ": the key of record " + std::to_string(recno) + " of order " +
               meta_.name + " is not of the order's type";
    }
    return false;
  }
  return true;
}

// Every move ends here. It notes the record together with the generation, so that Locate can tell
// later whether the cursor still stands there; 0 means no record.
uint32_t TagOrder::Answer(bool onEntry) {
  EntryCursor* cur = Cursor();
  if (onEntry && cur && cur->Valid()) {
    cursorRecno_ = cur->Recno();
    cursorGeneration_ = generation_;
    return cursorRecno_;
  }
  cursorRecno_ = 0;
  return 0;
}

// For an order walked backward the first entry is the last one of the tree, so First and Last
// trade places.
uint32_t TagOrder::First() {
  fault_.clear();
  // A new pass through a shared bag reads what other programs changed meanwhile.
  if (bag_.Shared() && treeCursor_) treeCursor_->Forget();
  EntryCursor* cur = Cursor();
  if (!cur) return 0;
  return Answer(Backward() ? cur->Last() : cur->First());
}

uint32_t TagOrder::Last() {
  fault_.clear();
  if (bag_.Shared() && treeCursor_) treeCursor_->Forget();
  EntryCursor* cur = Cursor();
  if (!cur) return 0;
  return Answer(Backward() ? cur->First() : cur->Last());
}

// A false answer means failure: no cursor, no usable key or a damaged walk. On true with found
// unset, the cursor stands on the first entry that would follow the record, or on none if it sorts
// behind them all. If key "A" has records 2, 5 and 9, looking for a left-out record 7 with that
// key stops at 9.
bool TagOrder::Locate(uint32_t recno, bool& found) {
  found = false;
  EntryCursor* cur = Cursor();
  if (!cur) return false;
  // Stepping record by record takes this short way, with neither a key evaluation nor a search.
  // The generation check rejects a position noted before the entries changed.
  if (cursorRecno_ == recno && cursorGeneration_ == generation_ && cur->Valid() &&
      cur->Recno() == recno) {
    found = true;
    return true;
  }
  cursorRecno_ = 0;
  std::string key;
  if (!KeyOf(recno, key, nullptr)) return false;
  // The cursor reports trouble by adding to fault_ and not by its return value alone; an unchanged
  // length at the end means the walk was sound.
  const size_t faults = fault_.size();
  const Probe probe{key, false};
  const uint64_t limit = cur->MaxEntries();
  // Equal keys need not be in record order in files of other programs: look through the run.
  uint64_t steps = 0;
  for (cur->Bound(probe, false); cur->Valid() && CompareKeys(meta_.key, cur->Key(), key) == 0;
       cur->Next()) {
    if (cur->Recno() == recno) {
      found = true;
      return true;
    }
    // A damaged file can chain its pages in a ring; the entry limit turns an endless walk into a
    // fault.
    if (++steps > limit) {
      fault_ = bag_.FileName() + ": index walk does not end (damaged)";
      return false;
    }
  }
  // Not in the order (FOR condition, unique): where it would sort among its equals.
  for (cur->Bound(probe, false);
       cur->Valid() && CompareKeys(meta_.key, cur->Key(), key) == 0 && cur->Recno() < recno;
       cur->Next()) {
  }
  return fault_.size() == faults;
}

uint32_t TagOrder::AfterRecord(uint32_t recno) {
  bool found = false;
  if (!Locate(recno, found)) return Answer(false);
  EntryCursor* cur = Cursor();
  // If the record has an entry, step past it; if not, Locate already stopped on the entry that
  // follows, so stepping again would skip one.
  if (found) return Answer(cur->Next());
  return Answer(cur->Valid());
}

uint32_t TagOrder::BeforeRecord(uint32_t recno) {
  bool found = false;
  if (!Locate(recno, found)) return Answer(false);
  EntryCursor* cur = Cursor();
  // Whether the cursor is on the record or on the one that would follow it, the entry before is
  // the answer. For the left-out record 7 among 2, 5 and 9 that is 5. With no entry behind the
  // record, the last entry is the one before it.
  if (found || cur->Valid()) return Answer(cur->Prev());
  return Answer(cur->Last());
}

uint32_t TagOrder::Next(uint32_t recno) {
  fault_.clear();
  if (recno == 0 || recno > bag_.Source().RecordCount()) return 0;
  return Backward() ? BeforeRecord(recno) : AfterRecord(recno);
}

// A record number of 0 or past the end counts as standing behind the last entry, so going back
// gives Last, while Next answers 0 for the same numbers.
uint32_t TagOrder::Prior(uint32_t recno) {
  fault_.clear();
  if (recno == 0 || recno > bag_.Source().RecordCount()) return Last();
  return Backward() ? AfterRecord(recno) : BeforeRecord(recno);
}

// A soft seek settles for the next entry in walking order. With keys 10, 20 and 30, seeking 25
// gives 30 in an ascending order and 20 in one walked backward, both with found unset; a seek that
// is not soft answers 0.
SeekResult TagOrder::Seek(const rt::Value& value, bool soft) {
  fault_.clear();
  EntryCursor* cur = Cursor();
  Probe probe;
  if (!cur || value.IsNil() || !EncodeProbe(meta_.key, value, probe)) {
    Answer(false);
    return {};
  }
  if (Backward()) {
    // The first entry in descending order at or below the value: the last one at or below it.
    if (cur->Bound(probe, true)) {
      // Bound went past all entries equal to the value, so one step back is the last at or below
      // it. If nothing lies above, as for 35 among 10, 20 and 30, the last entry is taken, but not
      // when the search itself failed.
      cur->Prev();
    } else if (fault_.empty()) {
      cur->Last();
    }
  } else {
    cur->Bound(probe, false);
  }
  if (!cur->Valid()) {
    Answer(false);
    return {};
  }
  bool found = CompareProbe(meta_.key, cur->Key(), probe) == 0;
  if (!found && !soft) {
    Answer(false);
    return {};
  }
  return SeekResult{Answer(true), found};
}

// Counts by walking all entries once and keeps the result until a change or Attach clears it. The
// walk moves the cursor, so the remembered record is dropped first.
uint32_t TagOrder::KeyCount() {
  fault_.clear();
  if (count_) return *count_;
  EntryCursor* cur = Cursor();
  if (!cur) return 0;
  cursorRecno_ = 0;
  uint64_t n = 0;
  const uint64_t limit = cur->MaxEntries();
  for (bool ok = cur->First(); ok; ok = cur->Next()) {
    if (++n > limit) {
      fault_ = bag_.FileName() + ": index walk does not end (damaged)";
      return 0;
    }
  }
  count_ = static_cast<uint32_t>(n);
  return *count_;
}

// Copies the tree into memory, once. The set is installed only after a complete walk without
// fault, so a failed read leaves the order on its tree.
bool TagOrder::EnsureMemory() {
  if (mem_) return true;
  auto set = std::make_unique<MemSet>(MemLess{&meta_.key});
  if (treeCursor_) {
    const uint64_t limit = treeCursor_->MaxEntries();
    uint64_t n = 0;
    for (bool ok = treeCursor_->First(); ok; ok = treeCursor_->Next()) {
      if (++n > limit) {
        fault_ = bag_.FileName() + ": index walk does not end (damaged)";
        return false;
      }
      // Tree entries arrive in key order, so the end is the right hint and spares a search per
      // entry.
      set->emplace_hint(set->end(),
                        MemEntry{std::string(treeCursor_->Key()), treeCursor_->Recno()});
    }
    if (!fault_.empty()) return false;
  }
  mem_ = std::move(set);
  memCursor_ = std::make_unique<MemCursor>(*mem_);
  cursorRecno_ = 0;
  return true;
}

// Needs the set made by EnsureMemory. In a unique order a key that is already there keeps its
// entry, and the new record gets none.
void TagOrder::Insert(std::string key, uint32_t recno) {
  if (meta_.unique) {
    Probe probe{key, false};
    auto it = mem_->lower_bound(ProbeQuery{&probe, false});
    if (it != mem_->end() && CompareKeys(meta_.key, it->key, key) == 0) return;
  }
  mem_->insert(MemEntry{std::move(key), recno});
}

// The set is searched by key and record together, so the caller has to supply the key as it was
// stored, not the record's present one.
void TagOrder::Erase(const std::string& key, uint32_t recno) {
  mem_->erase(MemEntry{key, recno});
}

// Must run while the record still holds its old values. A second call before AfterChange does
// nothing, so the key that matches the stored entry survives several edits.
void TagOrder::BeforeChange(uint32_t recno) {
  fault_.clear();
  if (bag_.ReadOnly() || pending_.count(recno)) return;
  if (!EnsureMemory()) return;
  std::string key;
  bool included = false;
  if (KeyOf(recno, key, &included) && included) {
    pending_[recno] = std::move(key);
  } else {
    pending_[recno] = std::nullopt;
  }
}

// Swaps the record's old entry for its new one: if the key goes from "ADAMS" to "BAKER", the first
// is erased and the second inserted. A record that starts or stops meeting the FOR condition gets
// only the insert or only the erase.
void TagOrder::AfterChange(uint32_t recno) {
  fault_.clear();
  if (bag_.ReadOnly() || !EnsureMemory()) return;
  std::optional<std::string> old;
  if (auto it = pending_.find(recno); it != pending_.end()) {
    old = std::move(it->second);
    pending_.erase(it);
  } else {
    // No BeforeChange: find the record's entry the slow way.
    for (const MemEntry& e : *mem_) {
      if (e.recno == recno) {
        old = e.key;
        break;
      }
    }
  }
  std::string key;
  bool included = false;
  // A key of the wrong type takes the record out of the order; fault_ keeps the reason.
  if (!KeyOf(recno, key, &included)) included = false;
  // The same key means the same entry, so the order stays clean and needs no writing.
  if (old && included && *old == key) return;
  if (old) Erase(*old, recno);
  if (included) Insert(std::move(key), recno);
  ++generation_;
  count_.reset();
  dirty_ = true;
  // The entry the cursor stood on may just have been erased.
  memCursor_->Reset();
}

// A new record has no old entry to remove. One that the FOR condition leaves out changes nothing
// and does not make the order dirty.
void TagOrder::Appended(uint32_t recno) {
  fault_.clear();
  if (bag_.ReadOnly() || !EnsureMemory()) return;
  std::string key;
  bool included = false;
  if (!KeyOf(recno, key, &included) || !included) return;
  Insert(std::move(key), recno);
  ++generation_;
  count_.reset();
  dirty_ = true;
  memCursor_->Reset();
}

// Takes the set in memory if there is one, since it holds changes the file lacks, and otherwise
// walks the tree. An order with neither gives an empty list.
Status TagOrder::Collect(EntryList& out) {
  out = EntryList{};
  out.keyLength = meta_.key.length;
  if (mem_) {
    for (const MemEntry& e : *mem_) out.Add(e.key, e.recno);
    return Status::Ok();
  }
  if (!treeCursor_) return Status::Ok();
  cursorRecno_ = 0;
  const uint64_t limit = treeCursor_->MaxEntries();
  for (bool ok = treeCursor_->First(); ok; ok = treeCursor_->Next()) {
    if (out.Size() > limit) return Status::Fail("read", bag_.FileName(), "index walk does not end");
    out.Add(treeCursor_->Key(), treeCursor_->Recno());
  }
  if (!fault_.empty()) return Status::Fail("read", bag_.FileName(), fault_);
  return Status::Ok();
}

// Evaluates every record afresh and ignores the present entries. Unlike a single update, one key
// of the wrong type fails the whole build.
Status TagOrder::Build(EntryList& out) {
  KeySource& source = bag_.Source();
  const uint32_t count = source.RecordCount();
  const auto length = static_cast<size_t>(meta_.key.length);
  // Plain byte comparison over the full key length gives the right order except for reversed keys
  // and for Mdx numbers and dates, which need CompareKeys.
  const bool bytewise = !meta_.key.reversed && !(meta_.key.format == Format::Mdx &&
                                                 (meta_.key.type == 'N' || meta_.key.type == 'D'));
  auto compare = [&](std::string_view a, std::string_view b) {
    return bytewise ? std::memcmp(a.data(), b.data(), length) : CompareKeys(meta_.key, a, b);
  };
  // The keys are sorted in runs of bounded size, beside the index: memory holds one run and the
  // finished entries.
  const std::string& path = bag_.FileName();
  const size_t slash = path.find_last_of('/');
  // The runs go to the index's own directory: "/data/cust.cdx" gives "/data/", and a bare file
  // name gives an empty string.
  SortRuns keys(slash == std::string::npos ? std::string() : path.substr(0, slash + 1), length);
  std::string key;
  for (uint32_t r = 1; r <= count; ++r) {
    if (for_ && !source.EvalAt(r, *for_).AsLogical()) continue;
    rt::Value v = source.EvalAt(r, *key_);
    if (!EncodeKey(meta_.key, v, key)) {
      return Status::Fail("create", bag_.FileName(),
                          "the key of record " + std::to_string(r) + " changes type");
    }
    if (Status s = keys.Add(key, r, compare); !s) return s;
  }
  out = EntryList{};
  out.keyLength = meta_.key.length;
  // Records were read in physical order: ties keep it, so unique keeps the first record.
  return keys.Finish(compare, [&](std::string_view k, uint32_t recno) {
    // Sorted keys put equals side by side, so comparing with the last entry taken is enough to
    // find a duplicate.
    if (meta_.unique && out.Size() > 0 && compare(k, out.Key(out.Size() - 1)) == 0) return;
    out.Add(k, recno);
  });
}

// ---- IndexBag

IndexBag::IndexBag(IndexKind kind, std::unique_ptr<FormatDriver> driver, std::string path,
                   KeySource& source, BagOpenOptions options)
    : kind_(kind),
      driver_(std::move(driver)),
      path_(std::move(path)),
      source_(source),
      options_(options) {}

// A destructor cannot report the outcome, so a caller who must know whether the write worked has
// to call Flush first.
IndexBag::~IndexBag() {
  if (!options_.readOnly) (void)Flush();
}

Status IndexBag::Open() {
  if (Status s = file_.Open(path_); !s) return s;
  std::vector<StoredTag> tags;
  if (Status s = driver_->ReadTags(file_, tags); !s) return s;
  for (StoredTag& tag : tags) {
    std::string error, failure;
    rt::BlockRef key = source_.Compile(tag.meta.keyText, &error);
    rt::BlockRef forBlock;
    if (!key) {
      failure = "key expression \"" + tag.meta.keyText + "\" does not compile: " + error;
    } else if (!tag.meta.forText.empty()) {
      forBlock = source_.Compile(tag.meta.forText, &error);
      if (!forBlock)
        failure = "FOR expression \"" + tag.meta.forText + "\" does not compile: " + error;
    }
    if (!failure.empty()) {
      // A tag that another program wrote with functions this runtime lacks must not make the
      // whole table unreadable; it cannot be kept up to date, so only read-only opens keep it.
      if (!options_.readOnly || !driver_->Compound()) return Status::Fail("open", path_, failure);
      // This order gets no Attach and so has no cursor: its walks and seeks answer 0.
      auto order = std::make_unique<TagOrder>(*this, tag.meta, nullptr, nullptr);
      order->SetUnusable("tag " + tag.meta.name + ": " + failure);
      orders_.push_back(std::move(order));
      continue;
    }
    if (tag.meta.key.type == 0) {
      // The file does not say: the key's value on the first record (or the blank one) does.
      uint32_t n = source_.RecordCount();
      // Record 1 is evaluated either way; in an empty table it lies one past the end.
      char type = KeyTypeOf(source_.EvalAt(n ? 1 : n + 1, *key));
      if (type == 0)
        return Status::Fail("open", path_, "key of tag " + tag.meta.name + " has no key type");
      tag.meta.key.type = type;
    }
    // The reader needs the final description, with the type just learned, before the first walk
    // parses keys.
    driver_->SetKeyDesc(*tag.reader, tag.meta.key);
    auto order = std::make_unique<TagOrder>(*this, tag.meta, std::move(key), std::move(forBlock));
    order->Attach(std::move(tag.reader));
    orders_.push_back(std::move(order));
  }
  return Status::Ok();
}

std::string IndexBag::DefaultTagName() const {
  return rt::Upper(BaseName(path_));
}

// All that can fail on the key or the old entries comes before the file is written, and the orders
// are touched only after that succeeds. A failure up to then leaves them as they were.
Status IndexBag::AddOrder(const OrderSpec& spec, Order** created) {
  if (created) *created = nullptr;
  if (options_.readOnly) return Status::Fail("create", path_, "index opened read-only");
  TagMeta meta;
  // A single-order file names its order after itself.
  meta.name = rt::Upper(spec.tag.empty() || !driver_->Compound() ? DefaultTagName() : spec.tag);
  // With a limit of 10, "CUSTOMERNAME" becomes "CUSTOMERNA". The cut comes before the search for
  // an order to replace, so the shortened name decides.
  if (meta.name.size() > driver_->MaxTagName()) meta.name.resize(driver_->MaxTagName());
  meta.keyText = spec.keyText;
  meta.forText = spec.forText;
  meta.unique = spec.unique;
  meta.descending = spec.descending;
  meta.key.format = driver_->format();
  std::string error;
  rt::BlockRef key = spec.keyBlock ? spec.keyBlock : source_.Compile(spec.keyText, &error);
  if (!key) {
    return Status::Fail("create", path_,
                        "key expression \"" + spec.keyText + "\" does not compile: " + error);
  }
  rt::BlockRef forBlock = spec.forBlock;
  if (!forBlock && !spec.forText.empty()) {
    forBlock = source_.Compile(spec.forText, &error);
    if (!forBlock) {
      return Status::Fail("create", path_,
                          "FOR expression \"" + spec.forText + "\" does not compile: " + error);
    }
  }
  const uint32_t n = source_.RecordCount();
  // The key's type and length come from its value on the first record, or on the blank one if the
  // table is empty.
  if (!DescribeKey(source_.EvalAt(n ? 1 : n + 1, *key), meta.key)) {
    return Status::Fail("create", path_, "the key is not of type C, N, D or L");
  }
  // A descending Ntx order stores its keys in reverse and is walked forward; the other formats
  // store them ascending and are walked backward.
  meta.key.reversed = meta.descending && meta.key.format == Format::Ntx;
  // dBase indexes know no logical keys: they hold "T" / "F".
  if (meta.key.format == Format::Mdx && meta.key.type == 'L') meta.key.type = 'C';
  const int limit = MaxKeyLength(meta.key.format);
  if (meta.key.length <= 0 || meta.key.length > limit) {
    return Status::Fail("create", path_,
                        "key length " + std::to_string(meta.key.length) + " outside 1.." +
                            std::to_string(limit) + " of this index format");
  }

  auto fresh = std::make_unique<TagOrder>(*this, meta, key, forBlock);
  EntryList freshEntries;
  if (Status s = fresh->Build(freshEntries); !s) return s;

  // A compound bag keeps its other tags; a single-order bag holds the new order only.
  TagOrder* replaced = nullptr;
  std::vector<EntryList> lists;
  std::vector<TagOrder*> kept;
  lists.reserve(orders_.size() + 1);
  for (auto& o : orders_) {
    auto* tag = static_cast<TagOrder*>(o.get());
    if (!driver_->Compound() || rt::Upper(tag->TagName()) == meta.name) {
      replaced = tag;
      continue;
    }
    lists.emplace_back();
    if (Status s = tag->Collect(lists.back()); !s) return s;
    kept.push_back(tag);
  }
  // Images point into lists, so they are made only once it has stopped growing.
  std::vector<TagImage> images;
  for (size_t i = 0; i < kept.size(); ++i) images.push_back({&kept[i]->Meta(), &lists[i]});
  images.push_back({&fresh->Meta(), &freshEntries});
  if (Status s = WriteAll(images); !s) return s;

  Order* result = nullptr;
  if (replaced) {
    // The existing object takes on the new definition, so pointers to it stay good; the fresh one
    // only served to build the entries.
    replaced->Reset(meta, key, forBlock);
    // Keep the replaced order's place at the end, where the new tag was written.
    auto it = std::find_if(orders_.begin(), orders_.end(),
                           [&](const auto& o) { return o.get() == replaced; });
    // Replacing A in A, B, C gives B, C, A, which is the sequence the images were written in.
    std::rotate(it, it + 1, orders_.end());
    result = replaced;
  } else {
    result = fresh.get();
    orders_.push_back(std::move(fresh));
  }
  if (Status s = Reattach(); !s) return s;
  if (created) *created = result;
  return Status::Ok();
}

// Makes every tag anew from the records, so a failing key in one of them stops the rebuild before
// anything is written. Changes held in memory are dropped by Reattach, as the new entries already
// cover them.
Status IndexBag::Rebuild() {
  if (options_.readOnly) return Status::Fail("rebuild", path_, "index opened read-only");
  std::vector<EntryList> lists(orders_.size());
  std::vector<TagImage> images;
  for (size_t i = 0; i < orders_.size(); ++i) {
    auto* tag = static_cast<TagOrder*>(orders_[i].get());
    if (Status s = tag->Build(lists[i]); !s) return s;
    images.push_back({&tag->Meta(), &lists[i]});
  }
  if (Status s = WriteAll(images); !s) return s;
  return Reattach();
}

// One dirty order is enough to write the whole file, so clean tags are read back from their old
// trees first. If writing fails, the changes stay in memory and the orders stay dirty for another
// try.
Status IndexBag::Flush() {
  bool dirty = false;
  for (auto& o : orders_) dirty = dirty || static_cast<TagOrder*>(o.get())->Dirty();
  if (!dirty) return Status::Ok();
  if (options_.readOnly) return Status::Ok();
  std::vector<EntryList> lists(orders_.size());
  std::vector<TagImage> images;
  for (size_t i = 0; i < orders_.size(); ++i) {
    auto* tag = static_cast<TagOrder*>(orders_[i].get());
    if (Status s = tag->Collect(lists[i]); !s) return s;
    images.push_back({&tag->Meta(), &lists[i]});
  }
  if (Status s = WriteAll(images); !s) return s;
  return Reattach();
}

// Commit comes last, so a driver that fails midway does not get its output committed. The orders
// still use their old readers afterwards; callers go on with Reattach.
Status IndexBag::WriteAll(const std::vector<TagImage>& images) {
  IndexWriter out(path_);
  if (Status s = driver_->Build(path_, images, out); !s) return s;
  return out.Commit();
}

// Opens the written file and hands each order the tree with its name, whatever the case of the
// letters. The key description comes from the order, because the file may not store the key type.
// A reader can be handed out only once, so a second order of the same name ends in the error
// below.
Status IndexBag::Reattach() {
  if (Status s = file_.Open(path_); !s) return s;
  std::vector<StoredTag> tags;
  if (Status s = driver_->ReadTags(file_, tags); !s) return s;
  for (auto& o : orders_) {
    auto* order = static_cast<TagOrder*>(o.get());
    auto it = std::find_if(tags.begin(), tags.end(), [&](const StoredTag& t) {
      return rt::Upper(t.meta.name) == rt::Upper(order->TagName());
    });
    if (it == tags.end() || !it->reader) {
      return Status::Fail("read", path_, "tag " + order->TagName() + " missing after writing");
    }
    driver_->SetKeyDesc(*it->reader, order->Meta().key);
    order->Attach(std::move(it->reader));
  }
  return Status::Ok();
}

}  // namespace rdd::detail
