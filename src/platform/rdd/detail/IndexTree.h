// The trees of index files as the orders walk them, and the in-memory form used once an order
// has been changed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rdd/detail/IndexKey.h"

namespace rdd::detail {

// One node as read from a file: keys in ascending order with their record numbers; children
// empty for a leaf. B+ trees (CDX, MDX) hold entries in their leaves only and one child per key
// (the child's highest key; MDX adds a last child without a key); B-trees (NTX) hold entries
// in every node and keys + 1 children. The keys (all of one length) lie side by side.
struct Node {
  Node() = default;
  // A node of keys of one length (the first key's).
  Node(std::initializer_list<std::string_view> keys, std::vector<uint32_t> recnos,
       std::vector<uint64_t> children);

  size_t keyLength = 0;
  size_t count = 0;  // keys
  std::string keyBytes;
  std::vector<uint32_t> recnos;
  std::vector<uint64_t> children;

  bool IsLeaf() const { return children.empty(); }
  std::string_view Key(size_t i) const {
    return std::string_view(keyBytes.data() + i * keyLength, keyLength);
  }
  // Starts an empty node for keys of that length, with room for n of them.
  void Reset(size_t length, size_t n);
  // Adds a key (of keyLength bytes) and its record number.
  void Add(std::string_view key, uint32_t recno);
};

// Reads the nodes of one tag's tree.
class NodeReader {
 public:
  virtual ~NodeReader() = default;
  virtual uint64_t Root() const = 0;
  // Interior keys are entries of their own (B-tree) rather than copies of a child's highest key.
  virtual bool InteriorEntries() const = 0;
  // Parses the node at ref; false with *error set (naming the file) when it is damaged.
  virtual bool Read(uint64_t ref, Node& node, std::string* error) const = 0;
  // More entries than a sound tree of this file can hold: bounds every walk.
  virtual uint64_t MaxEntries() const = 0;
  // The file, for messages.
  virtual const std::string& FileName() const = 0;
  // Forgets what was kept of the file, so that the next reads see it as it is now.
  virtual void ForgetBlocks() const {}
  // Reads the root afresh and answers whether it holds the bytes it held when Read last parsed
  // it (false when unknown), so that a walk may reuse the parsed root.
  virtual bool RootUnchanged() const { return false; }
};

// Walks entries in ascending key order.
class EntryCursor {
 public:
  virtual ~EntryCursor() = default;
  // Each positioning answers whether the cursor now stands on an entry.
  virtual bool First() = 0;
  virtual bool Last() = 0;
  virtual bool Next() = 0;
  virtual bool Prev() = 0;
  // The first entry whose key compares >= probe (upper: > probe).
  virtual bool Bound(const Probe& probe, bool upper) = 0;
  virtual bool Valid() const = 0;
  virtual std::string_view Key() const = 0;
  virtual uint32_t Recno() const = 0;
  virtual uint64_t MaxEntries() const = 0;
};

// A cursor over a file's tree. Damage found on the way invalidates the cursor and sets *fault.
class TreeCursor : public EntryCursor {
 public:
  TreeCursor(const NodeReader& reader, const KeyDesc& desc, std::string* fault)
      : reader_(reader), desc_(desc), fault_(fault) {}
  bool First() override;
  bool Last() override;
  bool Next() override;
  bool Prev() override;
  bool Bound(const Probe& probe, bool upper) override;
  bool Valid() const override { return !stack_.empty(); }
  std::string_view Key() const override;
  uint32_t Recno() const override;
  uint64_t MaxEntries() const override { return reader_.MaxEntries(); }
  // Forgets the nodes (and the file's blocks) read so far: the next walk reads the file afresh.
  void Forget() { ForgetNodes(); }

 private:
  struct Frame {
    std::shared_ptr<const Node> node;
    size_t idx = 0;
    bool onEntry = false;  // interior frames of a B-tree standing on their own key idx
  };
  bool Load(uint64_t ref, std::shared_ptr<const Node>& node);
  bool Push(std::shared_ptr<const Node> node, size_t idx, bool onEntry);
  bool Descend(uint64_t ref, bool leftmost);
  bool ClimbNext();
  bool ClimbPrev();
  bool Fail(const std::string& message);
  bool Step();

  const NodeReader& reader_;
  const KeyDesc& desc_;
  std::string* fault_;
  std::vector<Frame> stack_;
  int height_ = -1;
  uint64_t walked_ = 0;  // Next / Prev steps since the last walk from the root
  // Nodes read, each in the slot its position hashes to (a later node takes the slot over).
  struct Cached {
    uint64_t ref = 0;
    std::shared_ptr<const Node> node;
  };
  std::vector<Cached> cache_;
  size_t cachedBytes_ = 0;  // of the nodes in cache_
  std::shared_ptr<const Node> root_;
  Cached& SlotOf(uint64_t ref);
  void ForgetNodes();
};

// Entries held in memory.
struct MemEntry {
  std::string key;
  uint32_t recno = 0;
};
// A bound searched in a MemSet: entries below it compare < probe (upper: <= probe).
struct ProbeQuery {
  const Probe* probe;
  bool upper;
};
struct MemLess {
  using is_transparent = void;
  const KeyDesc* desc;
  bool operator()(const MemEntry& a, const MemEntry& b) const {
    int c = CompareKeys(*desc, a.key, b.key);
    return c != 0 ? c < 0 : a.recno < b.recno;
  }
  bool operator()(const MemEntry& e, const ProbeQuery& q) const {
    int c = CompareProbe(*desc, e.key, *q.probe);
    return q.upper ? c <= 0 : c < 0;
  }
  bool operator()(const ProbeQuery& q, const MemEntry& e) const { return !(*this)(e, q); }
};
using MemSet = std::set<MemEntry, MemLess>;

class MemCursor : public EntryCursor {
 public:
  explicit MemCursor(const MemSet& set) : set_(set), it_(set.end()) {}
  bool First() override;
  bool Last() override;
  bool Next() override;
  bool Prev() override;
  bool Bound(const Probe& probe, bool upper) override;
  bool Valid() const override { return it_ != set_.end(); }
  std::string_view Key() const override { return it_->key; }
  uint32_t Recno() const override { return it_->recno; }
  uint64_t MaxEntries() const override { return set_.size() + 1; }
  // Forgets the position (the set changed).
  void Reset() { it_ = set_.end(); }

 private:
  const MemSet& set_;
  MemSet::const_iterator it_;
};

// Entries in key order, as a format writes them: fixed-length keys side by side. A run of equal
// neighbouring keys holds its key once (key k is the key of entries starts[k] on; starts stays
// empty while no two neighbours are equal, entry i then holding key i), so an order of few
// distinct keys costs four bytes an entry however long its key.
struct EntryList {
  int keyLength = 0;
  std::string keys;
  std::vector<uint32_t> starts;
  std::vector<uint32_t> recnos;
  size_t Size() const { return recnos.size(); }
  std::string_view Key(size_t i) const {
    size_t k = i;
    if (!starts.empty()) {
      // Entries are mostly asked for in order: the run of the last answer, or the next one.
      if (last_ + 1 < starts.size() && starts[last_ + 1] <= i) ++last_;
      if (!(starts[last_] <= i && (last_ + 1 == starts.size() || i < starts[last_ + 1])))
        last_ = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), i) -
                                    starts.begin()) -
                1;
      k = last_;
    }
    return std::string_view(keys).substr(k * static_cast<size_t>(keyLength),
                                         static_cast<size_t>(keyLength));
  }
  void Add(std::string_view key, uint32_t recno) {
    const auto length = static_cast<size_t>(keyLength);
    const size_t held = length > 0 ? keys.size() / length : 0;
    if (held > 0 && key.size() == length &&
        std::string_view(keys).substr((held - 1) * length) == key) {
      if (starts.empty()) {
        starts.resize(recnos.size());
        for (size_t i = 0; i < starts.size(); ++i) starts[i] = static_cast<uint32_t>(i);
      }
    } else {
      if (!starts.empty()) starts.push_back(static_cast<uint32_t>(recnos.size()));
      keys.append(key);
    }
    recnos.push_back(recno);
  }
  uint32_t MaxRecno() const;

 private:
  mutable size_t last_ = 0;  // the run Key answered last
};

}  // namespace rdd::detail
