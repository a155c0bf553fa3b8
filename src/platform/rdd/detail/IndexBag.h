// The order and bag behaviour the three formats share; a FormatDriver supplies reading and writing
// of one format.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rdd/Order.h"
#include "platform/rdd/detail/IndexFile.h"
#include "platform/rdd/detail/IndexKey.h"
#include "platform/rdd/detail/IndexTree.h"

namespace rdd::detail {

// The stored properties of one tag.
struct TagMeta {
  std::string name;
  std::string keyText;
  std::string forText;
  bool unique = false;
  bool descending = false;
  KeyDesc key;  // key.type 0 when the file does not store it (learned from the key's value)
};

struct StoredTag {
  TagMeta meta;
  std::unique_ptr<NodeReader> reader;
};

struct TagImage {
  const TagMeta* meta;
  const EntryList* entries;
};

class FormatDriver {
 public:
  virtual ~FormatDriver() = default;
  virtual Format format() const = 0;
  // More than one tag per file.
  virtual bool Compound() const = 0;
  // The longest tag name the file holds.
  virtual size_t MaxTagName() const { return 10; }
  // Reads the tags of an open file: stored properties and a reader for each tree. The readers
  // use file and need the tag's key description (kept by the order) to parse keys.
  virtual Status ReadTags(const IndexFile& file, std::vector<StoredTag>& tags) = 0;
  // Gives a reader the final key description once the key type is known.
  virtual void SetKeyDesc(NodeReader& reader, const KeyDesc& desc) = 0;
  // Writes the complete contents of a file holding these tags (entries in key order).
  virtual Status Build(const std::string& path, const std::vector<TagImage>& tags,
                       IndexWriter& out) = 0;
};

std::unique_ptr<FormatDriver> MakeCdxDriver();
std::unique_ptr<FormatDriver> MakeNtxDriver();
std::unique_ptr<FormatDriver> MakeMdxDriver();

class IndexBag;

class TagOrder : public Order {
 public:
  TagOrder(IndexBag& bag, TagMeta meta, rt::BlockRef key, rt::BlockRef forBlock);

  const std::string& TagName() const override { return meta_.name; }
  const std::string& KeyText() const override { return meta_.keyText; }
  const std::string& ForText() const override { return meta_.forText; }
  bool Unique() const override { return meta_.unique; }
  bool Descending() const override { return meta_.descending; }
  char KeyType() const override { return meta_.key.type; }
  int KeyLength() const override { return meta_.key.length; }
  const rt::BlockRef& KeyBlock() const override { return key_; }
  OrderBag& Bag() const override;

  uint32_t First() override;
  uint32_t Last() override;
  uint32_t Next(uint32_t recno) override;
  uint32_t Prior(uint32_t recno) override;
  SeekResult Seek(const rt::Value& value, bool soft) override;
  uint32_t KeyCount() override;

  void BeforeChange(uint32_t recno) override;
  void AfterChange(uint32_t recno) override;
  void Appended(uint32_t recno) override;

  const std::string& Fault() const override { return fault_; }
  const std::string& Unusable() const override { return unusable_; }

  // For the bag.
  // Marks an order that has no key block and no entries (its expression did not compile).
  void SetUnusable(std::string why) { unusable_ = std::move(why); }
  const TagMeta& Meta() const { return meta_; }
  void Reset(TagMeta meta, rt::BlockRef key, rt::BlockRef forBlock);
  // Uses the tree of the (re)written file; forgets entries held in memory.
  void Attach(std::unique_ptr<NodeReader> reader);
  bool Dirty() const { return dirty_; }
  // All entries in key order.
  Status Collect(EntryList& out);
  // Entries built from the records of the bag's source.
  Status Build(EntryList& out);

 private:
  EntryCursor* Cursor();
  // The order walks its entries from the highest key down.
  bool Backward() const { return meta_.descending && !meta_.key.reversed; }
  // Evaluates the key (and FOR condition) of a record; false when the key does not fit.
  bool KeyOf(uint32_t recno, std::string& key, bool* included);
  bool EnsureMemory();
  // Positions the cursor on recno's entry (found) or where its key sorts.
  bool Locate(uint32_t recno, bool& found);
  uint32_t AfterRecord(uint32_t recno);
  uint32_t BeforeRecord(uint32_t recno);
  uint32_t Answer(bool onEntry);
  void Insert(std::string key, uint32_t recno);
  void Erase(const std::string& key, uint32_t recno);

  IndexBag& bag_;
  TagMeta meta_;
  rt::BlockRef key_;
  rt::BlockRef for_;
  std::unique_ptr<NodeReader> reader_;
  std::unique_ptr<TreeCursor> treeCursor_;
  std::unique_ptr<MemSet> mem_;
  std::unique_ptr<MemCursor> memCursor_;
  std::map<uint32_t, std::optional<std::string>> pending_;  // old keys (nullopt: not included)
  uint32_t cursorRecno_ = 0;  // the record the cursor stands on after the last answer
  uint64_t generation_ = 0;
  uint64_t cursorGeneration_ = ~uint64_t{0};
  std::optional<uint32_t> count_;
  bool dirty_ = false;
  std::string fault_;  // of the last operation: a file another program was changing may read
                       // soundly again
  std::string unusable_;
};

class IndexBag : public OrderBag {
 public:
  IndexBag(IndexKind kind, std::unique_ptr<FormatDriver> driver, std::string path,
           KeySource& source, BagOpenOptions options);
  ~IndexBag() override;

  IndexKind Kind() const override { return kind_; }
  const std::string& FileName() const override { return path_; }
  const std::vector<std::unique_ptr<Order>>& Orders() const override { return orders_; }
  Status AddOrder(const OrderSpec& spec, Order** created) override;
  Status Rebuild() override;
  Status Flush() override;

  // Reads the tags of the existing file.
  Status Open();
  KeySource& Source() const { return source_; }
  bool ReadOnly() const { return options_.readOnly; }
  bool Shared() const { return options_.shared; }
  Format format() const { return driver_->format(); }
  const IndexFile& File() const { return file_; }

 private:
  // Writes every tag (from images) and attaches the orders to the new file.
  Status WriteAll(const std::vector<TagImage>& images);
  Status Reattach();
  std::string DefaultTagName() const;

  IndexKind kind_;
  std::unique_ptr<FormatDriver> driver_;
  std::string path_;
  KeySource& source_;
  BagOpenOptions options_;
  IndexFile file_;
  std::vector<std::unique_ptr<Order>> orders_;
};

}  // namespace rdd::detail
