#include "platform/rdd/detail/IndexTree.h"

#include <algorithm>

namespace rdd::detail {

namespace {
// Deeper than any sound index of these formats can grow; a deeper walk means a cycle.
constexpr size_t kMaxDepth = 32;
constexpr int kCacheBits = 12;  // 4096 nodes
// What the nodes kept may hold at most: a leaf of short, much-shared keys parses into many times
// its size on the page, and a walk through a large tree must not keep it whole.
constexpr size_t kCacheBytes = size_t{4} << 20;

size_t NodeBytes(const Node& node) {
  return sizeof(Node) + node.keyBytes.size() + node.recnos.size() * sizeof(uint32_t) +
         node.children.size() * sizeof(uint64_t);
}
}  // namespace

Node::Node(std::initializer_list<std::string_view> keys, std::vector<uint32_t> recnosIn,
           std::vector<uint64_t> childrenIn) {
  Reset(keys.size() ? keys.begin()->size() : 0, keys.size());
  size_t i = 0;
  for (std::string_view k : keys) Add(k, i < recnosIn.size() ? recnosIn[i++] : 0);
  children = std::move(childrenIn);
}

void Node::Reset(size_t length, size_t n) {
  keyLength = length;
  count = 0;
  keyBytes.clear();
  keyBytes.reserve(length * n);
  recnos.clear();
  recnos.reserve(n);
  children.clear();
}

void Node::Add(std::string_view key, uint32_t recno) {
  keyBytes.append(key.substr(0, keyLength));
  keyBytes.append(keyLength - std::min(keyLength, key.size()), '\0');
  recnos.push_back(recno);
  ++count;
}

uint32_t EntryList::MaxRecno() const {
  uint32_t m = 0;
  for (uint32_t r : recnos) m = std::max(m, r);
  return m;
}

TreeCursor::Cached& TreeCursor::SlotOf(uint64_t ref) {
  if (cache_.empty()) cache_.resize(size_t{1} << kCacheBits);
  return cache_[static_cast<size_t>((ref * 0x9E3779B97F4A7C15ull) >> (64 - kCacheBits))];
}

void TreeCursor::ForgetNodes() {
  cache_.clear();
  cachedBytes_ = 0;
  root_.reset();
  reader_.ForgetBlocks();
}

bool TreeCursor::Fail(const std::string& message) {
  stack_.clear();
  ForgetNodes();  // read afresh next time: the file may have been in the middle of a change
  if (fault_ && fault_->empty()) *fault_ = reader_.FileName() + ": " + message;
  return false;
}

bool TreeCursor::Load(uint64_t ref, std::shared_ptr<const Node>& node) {
  // The root is read afresh on every walk from the top, so that a reader sees another program's
  // changes to the tree's top (and its damage) rather than a remembered copy; only when its bytes
  // are as they were is the parsed copy used again.
  const bool root = ref == reader_.Root();
  if (root && root_ && reader_.RootUnchanged()) {
    node = root_;
    return true;
  }
  if (!root) {
    const Cached& slot = SlotOf(ref);
    if (slot.node && slot.ref == ref) {
      node = slot.node;
      return true;
    }
  }
  auto fresh = std::make_shared<Node>();
  std::string error;
  if (!reader_.Read(ref, *fresh, &error)) {
    stack_.clear();
    ForgetNodes();
    if (fault_ && fault_->empty()) *fault_ = error;
    return false;
  }
  if (root) {
    root_ = fresh;
  } else {
    Cached& slot = SlotOf(ref);
    const size_t bytes = NodeBytes(*fresh);
    const size_t freed = slot.node ? NodeBytes(*slot.node) : 0;
    if (cachedBytes_ - freed + bytes <= kCacheBytes) {
      cachedBytes_ = cachedBytes_ - freed + bytes;
      slot = Cached{ref, fresh};
    }
  }
  node = std::move(fresh);
  return true;
}

// Pushes a frame after checking that the tree stays within bounds: all leaves at one depth, no
// deeper than kMaxDepth, no empty node below the root.
bool TreeCursor::Push(std::shared_ptr<const Node> node, size_t idx, bool onEntry) {
  size_t depth = stack_.size();
  if (depth >= kMaxDepth) return Fail("index tree too deep (damaged or cyclic)");
  if (node->IsLeaf()) {
    if (height_ < 0) height_ = static_cast<int>(depth);
    if (static_cast<int>(depth) != height_) return Fail("index leaves at different depths");
    if (node->count == 0 && depth > 0) return Fail("empty index node");
  } else if (node->children.empty()) {
    return Fail("index node without children");
  }
  stack_.push_back(Frame{std::move(node), idx, onEntry});
  return true;
}

bool TreeCursor::Descend(uint64_t ref, bool leftmost) {
  for (;;) {
    std::shared_ptr<const Node> node;
    if (!Load(ref, node)) return false;
    if (node->IsLeaf()) {
      if (node->count == 0) {
        if (!stack_.empty()) return Fail("empty index node");
        stack_.clear();
        return false;  // an empty tree
      }
      size_t idx = leftmost ? 0 : node->count - 1;
      return Push(std::move(node), idx, true);
    }
    size_t idx = leftmost ? 0 : node->children.size() - 1;
    uint64_t child = node->children[idx];
    if (!Push(std::move(node), idx, false)) return false;
    ref = child;
  }
}

// A sound tree yields each entry once per pass; a damaged one whose nodes share children can
// yield far more than the file holds. Steps since the last walk from the root are bounded by a
// multiple of what the file can hold, which leaves room for walking back and forth.
bool TreeCursor::Step() {
  if (++walked_ <= 8 * reader_.MaxEntries() + 1024) return true;
  return Fail("index walk does not end (damaged)");
}

bool TreeCursor::First() {
  walked_ = 0;
  stack_.clear();
  return Descend(reader_.Root(), true);
}

bool TreeCursor::Last() {
  walked_ = 0;
  stack_.clear();
  return Descend(reader_.Root(), false);
}

bool TreeCursor::ClimbNext() {
  while (!stack_.empty()) {
    Frame& f = stack_.back();
    if (reader_.InteriorEntries() && f.idx < f.node->count) {
      f.onEntry = true;
      return true;
    }
    ++f.idx;
    if (f.idx < f.node->children.size()) return Descend(f.node->children[f.idx], true);
    stack_.pop_back();
  }
  return false;
}

bool TreeCursor::ClimbPrev() {
  while (!stack_.empty()) {
    Frame& f = stack_.back();
    if (f.idx == 0) {
      stack_.pop_back();
      continue;
    }
    --f.idx;
    if (reader_.InteriorEntries()) {
      f.onEntry = true;  // the key between child idx and child idx + 1
      return true;
    }
    return Descend(f.node->children[f.idx], false);
  }
  return false;
}

bool TreeCursor::Next() {
  if (stack_.empty() || !Step()) return false;
  Frame& f = stack_.back();
  if (f.node->IsLeaf()) {
    if (++f.idx < f.node->count) return true;
    stack_.pop_back();
    return ClimbNext();
  }
  f.onEntry = false;
  ++f.idx;
  return Descend(f.node->children[f.idx], true);
}

bool TreeCursor::Prev() {
  if (stack_.empty() || !Step()) return false;
  Frame& f = stack_.back();
  if (f.node->IsLeaf()) {
    if (f.idx > 0) {
      --f.idx;
      return true;
    }
    stack_.pop_back();
    return ClimbPrev();
  }
  f.onEntry = false;
  return Descend(f.node->children[f.idx], false);
}

bool TreeCursor::Bound(const Probe& probe, bool upper) {
  walked_ = 0;
  stack_.clear();
  uint64_t ref = reader_.Root();
  for (;;) {
    std::shared_ptr<const Node> node;
    if (!Load(ref, node)) return false;
    const Node& n = *node;
    size_t lo = 0, hi = n.count;  // the first key not below the probe (upper: above it)
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      const int c = CompareProbe(desc_, n.Key(mid), probe);
      if (upper ? c <= 0 : c < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    const size_t idx = lo;
    if (node->IsLeaf()) {
      if (n.count == 0) {
        if (!stack_.empty()) return Fail("empty index node");
        return false;
      }
      if (idx < n.count) return Push(std::move(node), idx, true);
      // Everything here sorts below the probe: the answer follows this leaf.
      const size_t last = n.count - 1;
      if (!Push(std::move(node), last, true)) return false;
      return Next();
    }
    if (idx >= node->children.size()) {
      // Past the highest key of this subtree: the answer follows it.
      size_t last = node->children.size() - 1;
      if (!Push(std::move(node), last, false)) return false;
      return ClimbNext();
    }
    uint64_t child = node->children[idx];
    if (!Push(std::move(node), idx, false)) return false;
    ref = child;
  }
}

std::string_view TreeCursor::Key() const {
  const Frame& f = stack_.back();
  return f.node->Key(f.idx);
}

uint32_t TreeCursor::Recno() const {
  const Frame& f = stack_.back();
  return f.node->recnos[f.idx];
}

bool MemCursor::First() {
  it_ = set_.begin();
  return Valid();
}

bool MemCursor::Last() {
  it_ = set_.empty() ? set_.end() : std::prev(set_.end());
  return Valid();
}

bool MemCursor::Next() {
  if (it_ == set_.end()) return false;
  ++it_;
  return Valid();
}

bool MemCursor::Prev() {
  if (it_ == set_.end()) return false;
  if (it_ == set_.begin()) {
    it_ = set_.end();
    return false;
  }
  --it_;
  return true;
}

bool MemCursor::Bound(const Probe& probe, bool upper) {
  it_ = set_.lower_bound(ProbeQuery{&probe, upper});
  return Valid();
}

}  // namespace rdd::detail
