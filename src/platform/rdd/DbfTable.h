// One DBF table file (with its memo file): header, columns and the current record buffer.
// Reads dBase III, dBase IV, FoxPro, Visual FoxPro and Clipper files; writes dBase III style
// tables with DBT (dBase III or IV layout) or FPT memos.
//
// Text is Windows-1252, the engine's code page. A table whose code-page byte marks a DOS code
// page (DosCodePage) has the text of its character and memo columns converted when read and
// written; any other table's text passes through as the bytes stored. Tables written here carry
// code-page byte 0x03 (Windows ANSI).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rdd/CodePage.h"
#include "platform/rdd/DbfField.h"
#include "platform/rdd/MemoFile.h"
#include "platform/rdd/Status.h"
#include "platform/runtime/Value.h"

namespace rdd {

class DbfTable {
 public:
  struct OpenOptions {
    bool shared = true;
    bool readOnly = true;
  };

  ~DbfTable();
  DbfTable(const DbfTable&) = delete;
  DbfTable& operator=(const DbfTable&) = delete;

  // Opens an existing table (path already resolved) and its memo file when it has memo columns.
  // A damaged header (sizes that disagree with the file, a field count or record length out of
  // range) fails naming the file; nothing is written to the file. A file holding fewer records
  // than its header claims opens read-only with the whole records it holds and a warning();
  // a writable open of it fails.
  // Shared opens take no lock; exclusive opens take an advisory exclusive lock and fail when
  // another process holds one.
  static Status Open(const std::string& path, const OpenOptions& options,
                     std::unique_ptr<DbfTable>& out);
  // Writes a new empty table with the given columns (replacing any file of that name) and, when
  // there are memo columns, its memo file of the given layout (None: dBase III DBT).
  // Validates names (1-10 characters), types (C N F D L M) and sizes. Character columns longer
  // than 255 are written the Clipper way (high byte of the length in the decimals byte).
  static Status Create(const std::string& path, const std::vector<FieldDef>& fields,
                       MemoKind memoKind);

  const std::string& path() const { return path_; }
  uint8_t version() const { return version_; }
  uint8_t codePage() const { return codePage_; }
  // The DOS code page the table's text is held in; nullptr when its bytes are engine text.
  const DosCodePage* dosCodePage() const { return dosPage_; }
  bool readOnly() const { return readOnly_; }
  bool shared() const { return shared_; }
  bool hasProductionFlag() const { return (tableFlags_ & 0x01) != 0; }
  // What the open had to accept in a damaged file ("" when nothing): a read-only open of a table
  // cut short.
  const std::string& warning() const { return warning_; }
  MemoKind memoKind() const { return memo_ ? memo_->kind() : MemoKind::None; }
  // The columns a program sees (FoxPro system columns such as _NullFlags are left out).
  const std::vector<DbfField>& fields() const { return fields_; }
  // The 0-based index of the column of that name (case-insensitive), -1 when none.
  int FieldIndex(std::string_view name) const;

  // The number of records known. A shared open learns of records that another program appended
  // meanwhile only through RefreshRecCount.
  uint32_t recCount() const { return recCount_; }
  // Re-reads the record count from the header (shared opens), keeping to whole records that the
  // file really holds; answers the new count. A reader thus sees records another program
  // appended once it goes top, bottom or past the end it knew; a record still being written reads
  // as the bytes that are there.
  uint32_t RefreshRecCount();
  // RefreshRecCount, and (shared opens) forgets the records kept from reads out of the file's
  // order, so that a new pass reads what other programs changed meanwhile.
  uint32_t Refresh();

  // Makes record recno current (1..recCount); any other number gives the ghost record (blank
  // fields, not deleted). Writes back a changed current record first.
  Status Load(uint32_t recno);
  // Load(current() + 1) for the step of a scan when that record is in the window read last and
  // nothing is to be written first; answers false (changing nothing) otherwise.
  bool StepInWindow() {
    const uint32_t next = current_ + 1;
    if (dirty_ || ghost_ || next > diskCount_ || next < windowFirst_ ||
        next - windowFirst_ >= windowCount_)
      return false;
    std::memcpy(record_.data(),
                window_.data() + static_cast<size_t>(next - windowFirst_) * recordLength_,
                recordLength_);
    current_ = next;
    return true;
  }
  // The current record number (recCount + 1 on the ghost record).
  uint32_t current() const { return current_; }
  bool ghost() const { return ghost_; }
  bool deleted() const { return !ghost_ && record_[0] == '*'; }
  // The raw bytes of a column of the current record.
  std::string_view Raw(size_t field) const {
    const DbfField& f = fields_[field];
    return std::string_view(record_.data() + f.offset, f.length);
  }
  const char* RecordBytes() const { return record_.data(); }
  uint16_t recordLength() const { return recordLength_; }

  // The typed value of a column of the current record (C string, N/F/B/Y float, I long, D/T
  // date, L logical, memo string). Null FoxPro values read as the column's blank value.
  Status Get(size_t field, rt::Value& out);
  // The same as a value; a failure (a memo that cannot be read) goes to status.
  rt::Value Value(size_t field, Status& status);
  // The same for a column that is no memo, whose reading cannot fail. Inline, as scans call it
  // per column: the types read most go straight to their reader.
  rt::Value Value(size_t field) {
    const DbfField& f = fields_[field];
    if (!ghost_ && !IsNull(f)) [[likely]] {
      const char* p = record_.data() + f.offset;
      const char type = f.type;
      if (type == 'C' && !dosPage_) return texts_[field].Make(std::string_view(p, f.length));
      if (type == 'N' || type == 'F') return Number(field, p);
      if (type == 'D') return DateValue(p);
    }
    return OtherValue(field, nullptr);
  }
  // The blank value of a column: spaces, 0, empty date, FALSE or "".
  rt::Value Blank(size_t field) const;
  // Assigns a column of the current record, converting the value to the column's type (text cut
  // to the column's length; a number too wide for the column fails). Fails on the ghost record or
  // a read-only table.
  Status Put(size_t field, const rt::Value& v);
  // Sets or clears the deletion mark of the current record.
  Status SetDeleted(bool deleted);
  // Adds a blank record at the end and makes it current. Exclusive opens gather appended records
  // in memory and write them in runs (at the latest on Flush or close); shared opens write each
  // record and the count at once, so that other programs see it.
  Status Append();
  // Stores a changed current record: shared opens write it and the header; exclusive opens write
  // it (or keep it with the appended records not yet written) and leave the header to Flush.
  Status StoreRecord();
  // Writes a changed current record, the appended records not yet written and the header.
  Status Flush();
  // Removes every record (and empties the memo file). Needs an exclusive, writable open.
  Status Zap();
  // Marks the table as having a production index (header flag), so other tools open it too.
  Status SetProductionFlag(bool on);

 private:
  // The tables of this process open on one file: what one writes, the others read.
  struct Share;

  DbfTable() = default;
  Status ParseHeader(const std::vector<unsigned char>& header, uint64_t fileSize);
  Status ReadWindow(uint32_t recno);
  // The bytes of record recno (1..recCount) from the appended records, the window or the block
  // cache; nullptr when none holds it.
  const char* Held(uint32_t recno) const;
  bool Cached() const;
  Status ReadBlock(uint32_t recno);
  void ForgetBlocks();
  // Another table on the file wrote record recno: copies held here take the new bytes.
  void Overwritten(uint32_t recno, const char* bytes);
  // Another table on the file emptied or shrank it.
  void Truncated();
  Status WriteRecord();
  Status WriteAppended();
  Status WriteHeader();
  void Register(uint64_t device, uint64_t inode);
  void Unregister();
  // The other tables of this process open on the same file.
  std::vector<DbfTable*> Peers() const;
  Status ReadMemo(const DbfField& f, std::string& out);
  // Value for what it leaves aside: the ghost record, nulls, converted text, the other types.
  // The value of an N or F column whose text starts at p, and the number alone.
  static rt::Value NumberValue(const DbfField& f, const char* p);
  static double ParseColumnNumber(const DbfField& f, const char* p);
  // NumberValue for column `field` of the record, read again from the column's memo when its
  // text is the one read last: several expressions of a report read the same number of a record
  // (a detail field, a product, a running total), and only the first needs to parse it.
  rt::Value Number(size_t field, const char* p) {
    const DbfField& f = fields_[field];
    NumberMemo& m = numbers_[field];
    if (f.length > sizeof m.text) [[unlikely]]
      return NumberValue(f, p);
    if (!m.valid || !SameText(m.text, p, f.length)) Remember(m, f, p);
    return rt::Value::FromFloat(m.value, f.length, f.decimals);
  }
  struct NumberMemo {
    char text[20];  // the column's text that value was read from (columns up to 20 places)
    double value = 0;
    bool valid = false;
  };
  static void Remember(NumberMemo& m, const DbfField& f, const char* p);
  // Whether the n bytes (1 to 20) at a and b are the same: a few loads of whole words, which
  // overlap where n is no multiple of their width, instead of a call of memcmp.
  static bool SameText(const char* a, const char* b, size_t n) {
    if (n >= 8) {
      const bool ends = Load<uint64_t>(a) == Load<uint64_t>(b) &&
                        Load<uint64_t>(a + n - 8) == Load<uint64_t>(b + n - 8);
      return ends && (n <= 16 || Load<uint64_t>(a + 8) == Load<uint64_t>(b + 8));
    }
    if (n >= 4)
      return Load<uint32_t>(a) == Load<uint32_t>(b) &&
             Load<uint32_t>(a + n - 4) == Load<uint32_t>(b + n - 4);
    for (size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  template <class Word>
  static Word Load(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
  }
  // The date of the eight DTOS digits at p; the empty date for anything else (blanks).
  static rt::Value DateValue(const char* p);
  // A memo that cannot be read fails into *status (when given).
  [[gnu::noinline]] rt::Value OtherValue(size_t field, Status* status);
  Status PutMemo(const DbfField& f, std::string_view value);
  bool IsNull(const DbfField& f) const {
    return f.nullBit >= 0 && nullFlagsField_ >= 0 && NullFlag(f);
  }
  bool NullFlag(const DbfField& f) const;
  uint32_t MemoBlock(const DbfField& f) const;
  Status Fail(const char* op, std::string description) const {
    return Status::Fail(op, path_, std::move(description));
  }

  std::string path_;
  int fd_ = -1;
  bool readOnly_ = true;
  bool shared_ = true;
  uint8_t version_ = 0x03;
  uint8_t tableFlags_ = 0;
  uint8_t codePage_ = 0;
  const DosCodePage* dosPage_ = nullptr;
  uint16_t headerLength_ = 0;
  uint16_t recordLength_ = 0;
  uint32_t recCount_ = 0;
  std::vector<DbfField> fields_;
  int nullFlagsField_ = -1;  // offset of the _NullFlags column, -1 when none
  std::unique_ptr<MemoFile> memo_;
  std::string warning_;

  uint32_t current_ = 1;
  bool ghost_ = true;
  bool dirty_ = false;
  bool headerDirty_ = false;
  std::vector<char> record_;
  // Per column, the buffer that scans read its text into instead of allocating per value.
  std::vector<rt::TextSource> texts_;
  // Per column, the number read last (N and F columns; see Number).
  std::vector<NumberMemo> numbers_;
  std::vector<char> blank_;
  // A window of consecutive records read in one call, so scans cost one read per window.
  std::vector<char> window_;
  uint32_t windowFirst_ = 0;
  uint32_t windowCount_ = 0;
  // Reads out of the file's order (index order, seeks, go-to) keep the blocks of records they
  // read while the whole table fits the cache; block b holds records b * perBlock_ + 1 on, as
  // many as blockCounts_[b] (0: not read).
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<uint32_t> blockCounts_;
  uint32_t perBlock_ = 1;
  // Appended records not yet in the file (exclusive opens): records diskCount_ + 1 .. recCount_.
  std::vector<char> appended_;
  uint32_t diskCount_ = 0;
  Share* share_ = nullptr;
};

}  // namespace rdd
