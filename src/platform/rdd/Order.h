// Index orders and the bags (index files) that hold them: the interface between the DBF work areas
// and the NTX, CDX and MDX index formats.
//
// A table opens its bags through OpenBag / CreateOrder and keeps them; each bag holds one (NTX)
// or several (CDX, MDX) orders. An order answers record numbers in key order; it never moves the
// table itself. Filters, deleted-record visibility and relations are the table's business: it
// skips unwanted records after the order has positioned.
//
// Keys are evaluated through a KeySource the table implements. Character keys collate in plain
// byte order (Windows-1252 bytes, after whatever upper() the key expression applies); numeric keys
// by value (negatives first); dates by day; logicals FALSE before TRUE.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rdd/Status.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Value.h"

namespace rdd {

enum class IndexKind : uint8_t { Ntx, Cdx, Mdx };

// The bag extension of a kind, upper case with the dot: ".NTX", ".CDX", ".MDX".
std::string_view BagExtension(IndexKind kind);

// What an order needs of its table. The table implements it and owns the bags it opens: a bag
// keeps a pointer to its source for its whole lifetime, so the source must outlive the bag.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The number of records in the table (LastRec).
  virtual uint32_t RecordCount() = 0;
  // Makes record recno (1..RecordCount(), or RecordCount()+1 for the blank ghost record, used
  // to learn a key's type and length on an empty table) current, raw: whatever the filter, without
  // moving related areas, with the table's area selected; then evaluates block there and answers
  // its value. When recno is already current, its contents as they are now (including changes not
  // yet written) count. May leave the table on recno: callers that care save and restore.
  virtual rt::Value EvalAt(uint32_t recno, rt::CodeBlock& block) = 0;
  // The deleted flag of record recno.
  virtual bool Deleted(uint32_t recno) = 0;
  // Compiles a key or FOR expression read from an index file, resolving field names in the
  // table's area. Answers nullptr and sets *error when the text does not compile.
  virtual rt::BlockRef Compile(const std::string& text, std::string* error) = 0;
};

// What to build: OrdCreate's arguments.
struct OrderSpec {
  std::string tag;        // empty: the bag's base name upper-cased
  std::string keyText;    // stored in the file; compiled again when the file is reopened
  rt::BlockRef keyBlock;  // nullptr: compiled from keyText through the KeySource
  std::string forText;    // empty: every record
  rt::BlockRef forBlock;  // nullptr with a forText: compiled from forText
  bool unique = false;    // one entry per key value: the first record in physical order
  bool descending = false;
};

class OrderBag;

// Seek's answer. recno is 0 when the table goes to EOF.
struct SeekResult {
  uint32_t recno = 0;
  bool found = false;  // the key at recno matches the value (on the value's length for C)
};

// One order (tag) of a bag. Positioning answers record numbers, 0 meaning "none" (EOF / BOF).
// An order keeps a cursor so that Next/Prior from the record it answered last costs one step;
// from any other record it locates that record's entry by evaluating its key.
// When the file turns out to be damaged, the operation answers 0 (or does nothing) and Fault()
// holds a message naming the file; the table raises it.
class Order {
 public:
  virtual ~Order() = default;

  virtual const std::string& TagName() const = 0;  // upper case
  virtual const std::string& KeyText() const = 0;
  virtual const std::string& ForText() const = 0;  // "" when none
  virtual bool Unique() const = 0;
  virtual bool Descending() const = 0;
  // 'C', 'N', 'D' or 'L'.
  virtual char KeyType() const = 0;
  // The key length in bytes as stored in the file.
  virtual int KeyLength() const = 0;
  virtual const rt::BlockRef& KeyBlock() const = 0;
  virtual OrderBag& Bag() const = 0;

  // The first / last record in the order's sense (a descending order starts at the highest key;
  // the record order among equal keys depends on the file format).
  virtual uint32_t First() = 0;
  virtual uint32_t Last() = 0;
  // The record after / before recno in the order; 0 at the end / beginning. A recno that has no
  // entry (FOR failed, a unique duplicate) continues from where its key would sort.
  virtual uint32_t Next(uint32_t recno) = 0;
  virtual uint32_t Prior(uint32_t recno) = 0;
  // Positions on value: exact answers the first matching entry or {0,false}; soft answers the
  // first entry at or after value in the order ({0,false} when none). Character values match on
  // their own length (a key prefix; trailing blanks of the value count). Numbers, dates and
  // logicals compare by value; a value of another type than the key, or NIL, is not found.
  virtual SeekResult Seek(const rt::Value& value, bool soft) = 0;
  // The number of entries.
  virtual uint32_t KeyCount() = 0;

  // Maintenance, called by the table. BeforeChange(recno) before the first field of recno is
  // changed, AfterChange(recno) once the change is done (the key is then evaluated again and
  // the entry moved when it differs). Appended(recno) after a record was added. Orders of a
  // read-only bag ignore these. The first change loads the order's entries into memory; changes
  // are written by OrderBag::Flush (and when the bag is destroyed), which rewrites the file. A
  // unique order adds a record only when its key is new; when the record holding a key leaves
  // it, other records with that key are not added back (rebuild to have them).
  virtual void BeforeChange(uint32_t recno) = 0;
  virtual void AfterChange(uint32_t recno) = 0;
  virtual void Appended(uint32_t recno) = 0;

  // Empty when all is well; otherwise what went wrong, naming the file.
  virtual const std::string& Fault() const = 0;

  // Empty for an order that works. A tag of a compound file opened read-only whose key or FOR
  // expression does not compile here (written by a program with other functions) is kept in its
  // bag so that the table opens: it holds no entries, and selecting it fails with this message.
  virtual const std::string& Unusable() const {
    static const std::string none;
    return none;
  }
};

// An index file opened for a table.
class OrderBag {
 public:
  virtual ~OrderBag() = default;
  virtual IndexKind Kind() const = 0;
  // The full path as opened.
  virtual const std::string& FileName() const = 0;
  // ".NTX", ".CDX" or ".MDX".
  std::string_view Extension() const { return BagExtension(Kind()); }
  // The orders in file order (NTX: exactly one).
  virtual const std::vector<std::unique_ptr<Order>>& Orders() const = 0;
  // The order of that tag name (case-insensitive; a name longer than ten characters also finds
  // a tag stored under its first ten), nullptr when none.
  Order* Find(std::string_view tag) const;

  // Builds a new order over all records of the bag's source (whatever its filter) and adds it,
  // replacing an order of the same tag (an NTX file holds one order: it is replaced, and named
  // after the file); *created receives it. Fails for a bag opened read-only, a key too long for
  // the format (CDX 240, NTX 256, MDX 100 bytes) or a key that is not C/N/D/L.
  // The file is written before this answers. Pointers to the other orders stay valid.
  virtual Status AddOrder(const OrderSpec& spec, Order** created) = 0;
  // Rebuilds every order from the records (after a zap, or to repair) and writes the file.
  virtual Status Rebuild() = 0;
  // Writes changes made through the maintenance hooks; nothing to do when there are none.
  virtual Status Flush() = 0;
};

struct BagOpenOptions {
  bool readOnly = false;
  bool shared = false;
};

// Opens an existing index file for a table into *bag. The stored key and FOR expressions are
// compiled through the source. Fails (naming the file) when the file is missing, damaged, or an
// expression does not compile; in a compound file opened read-only, a tag whose expression does
// not compile is kept as an unusable order instead (Order::Unusable).
Status OpenBag(IndexKind kind, const std::string& path, KeySource& source,
               const BagOpenOptions& options, std::unique_ptr<OrderBag>* bag);

// OrdCreate: builds the order spec.tag (empty: the bag's base name upper-cased) over all records.
// NTX and a missing file: a new file. CDX / MDX and an existing file: the tag is added to it
// (replacing a tag of that name). *bag receives the bag, *created its new order (owned by the
// bag). A table that already has this bag open calls its AddOrder instead.
Status CreateOrder(IndexKind kind, const std::string& path, const OrderSpec& spec,
                   KeySource& source, std::unique_ptr<OrderBag>* bag, Order** created);

}  // namespace rdd
