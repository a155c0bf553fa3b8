// Multiple-index files: a 2048-byte file header with the tag table (32-byte entries from
// offset 544), then per tag a 1024-byte header block and 1024-byte nodes, addressed in 512-byte
// page numbers. A node holds its entry count, then entries of a 4-byte number (record number in
// a leaf, child page in a branch) and the key padded to a multiple of four; a branch ends with
// one more child, for keys above its last one, and each branch key is its child's highest key.
#include <algorithm>
#include <ctime>

#include "platform/rdd/detail/FileNodeReader.h"
#include "platform/rdd/detail/IndexBag.h"
#include "platform/rdd/detail/IndexBytes.h"

namespace rdd::detail {

namespace {

// Opens multiple-index files tag by tag and writes whole new ones from sorted entries. ReadTags
// checks the file header and each tag header, then gives every tag a reader holding its root page,
// key length and block size, which parses nodes on demand. Build goes the other way: it composes
// the entire file in one string, each tag's header first, then its leaves, then the branches above
// them, and patches the root page into the header once it is known. Both directions share the item
// and node arithmetic below, so a change to it alters what is read and what is written alike.
constexpr size_t kUnit = 512;
constexpr size_t kBlock = 1024;  // the block size we write; files of others may use 512..32768
constexpr size_t kFileHeader = 2048;
constexpr size_t kTagTable = 544;
constexpr size_t kTagEntry = 32;
// The table runs from offset 544 to the end of the header: (2048 - 544) / 32 = 47 tags.
constexpr size_t kMaxTags = (kFileHeader - kTagTable) / kTagEntry;
constexpr size_t kExprMax = 220;
constexpr size_t kKeyExprAt = 24;
constexpr size_t kForFlagAt = 245;
constexpr size_t kForExprAt = 246;
constexpr uint8_t kFormatDescending = 0x08;
constexpr uint8_t kFormatFields = 0x10;
constexpr uint8_t kFormatUnique = 0x40;

// Bytes from one entry to the next: the 4-byte number plus the key, rounded up to a multiple of
// four. A 10-byte key gives 17 / 4 * 4 = 16.
size_t ItemLength(size_t keyLength) {
  return (keyLength + 4 + 3) / 4 * 4;
}
// The 12 bytes taken off are the 8 before the first entry and the 4 of a branch's last child. With
// 10-byte keys a 1024-byte block holds 1012 / 16 = 63 keys, and the last child then sits at 1016,
// still inside the block.
size_t MaxKeys(size_t keyLength, size_t block = kBlock) {
  return (block - 12) / ItemLength(keyLength);
}

class MdxReader : public FileNodeReader {
 public:
  MdxReader(const IndexFile& file, uint64_t rootPage, size_t keyLength, size_t blockSize)
      : FileNodeReader(file, rootPage, rootPage * kUnit, blockSize, "block "),
        keyLength_(keyLength),
        block_(blockSize) {}
  bool InteriorEntries() const override { return false; }
  // Every entry takes at least one item's bytes in the file, so the quotient cannot be too small;
  // the 1 added keeps the bound above it, even for a tiny file.
  uint64_t MaxEntries() const override { return file_.Size() / ItemLength(keyLength_) + 1; }

  bool Read(uint64_t page, Node& node, std::string* error) const override {
    auto fail = [&](const std::string& what) { return Fail(error, page, what); };
    std::string& block = page_;
    // Pages 0 to 3 are the file header and tag table, so no node may start there.
    if (page * kUnit < kFileHeader || page > file_.Size() / kUnit ||
        !file_.Read(page * kUnit, block_, block, page == root_)) {
      return fail("outside the file");
    }
    if (page == root_) rootBytes_.clear();  // kept once the root parsed soundly
    const size_t item = ItemLength(keyLength_);
    const size_t n = GetLe(block, 0, 4);
    if (n > MaxKeys(keyLength_, block_)) return fail("key count out of range");
    node.Reset(keyLength_, n);
    const size_t tail = 8 + n * item;
    // The number after the last entry tells the two kinds of node apart: zero means a leaf,
    // anything else is the branch's last child. Writers must therefore leave these four bytes zero
    // in a leaf.
    const uint32_t right = tail + 4 <= block_ ? GetLe(block, tail, 4) : 0;
    for (size_t i = 0; i < n; ++i) {
      size_t at = 8 + i * item;
      uint32_t number = GetLe(block, at, 4);
      // A branch key only copies its child's highest key, so it gets record number 0 and the
      // number read goes to the children instead.
      node.Add(std::string_view(block).substr(at + 4, keyLength_), right ? 0 : number);
      if (right) node.children.push_back(number);
    }
    if (right) node.children.push_back(right);
    // A child that points into the header, past the end or back at this very page is refused
    // before a walk can follow it.
    for (uint64_t child : node.children) {
      if (child * kUnit < kFileHeader || child > file_.Size() / kUnit || child == page) {
        return fail("bad child pointer");
      }
    }
    if (page == root_) rootBytes_ = block;
    return true;
  }

 private:
  size_t keyLength_;
  size_t block_;
};

// Writes three bytes, the UTC date as years since 1900, month from 1 and day; 2024 is stored as
// 124.
void PutDate(std::string& s, size_t at) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  s[at] = static_cast<char>(tm.tm_year % 256);
  s[at + 1] = static_cast<char>(tm.tm_mon + 1);
  s[at + 2] = static_cast<char>(tm.tm_mday);
}

class MdxDriver : public FormatDriver {
 public:
  Format format() const override { return Format::Mdx; }
  bool Compound() const override { return true; }

  // Appends one tag per table entry, in table order. The first bad tag fails the whole call, and
  // the tags appended before it stay in the vector.
  Status ReadTags(const IndexFile& file, std::vector<StoredTag>& tags) override {
    auto fail = [&](const std::string& what) { return Status::Fail("open", file.Path(), what); };
    std::string h;
    if (!file.Read(0, kFileHeader, h)) return fail("not an MDX index (too short)");
    const size_t used = GetLe(h, 28, 2);
    const size_t entryLength = static_cast<unsigned char>(h[26]);
    const size_t blockSize = GetLe(h, 22, 2);
    if (h[0] != 2 || entryLength != kTagEntry || used > kMaxTags || blockSize < kUnit ||
        blockSize % kUnit != 0) {
      return fail("not an MDX index");
    }
    for (size_t i = 0; i < used; ++i) {
      size_t at = kTagTable + i * kTagEntry;
      StoredTag tag;
      tag.meta.name = TrimName(std::string_view(h).substr(at + 4, 11));
      const uint64_t headerPage = GetLe(h, at, 4);
      std::string th;
      // Every field of a tag header lies in its first 512 bytes.
      if (headerPage * kUnit < kFileHeader || !file.Read(headerPage * kUnit, kUnit, th)) {
        return fail("tag " + tag.meta.name + ": header outside the file");
      }
      const size_t keyLen = GetLe(th, 12, 2);
      // The stored item length must equal the one computed from the key length, since the reader
      // steps through nodes by the computed one.
      const char type = th[9];
      if (keyLen < 1 || keyLen > static_cast<size_t>(MaxKeyLength(Format::Mdx)) ||
          GetLe(th, 18, 2) != ItemLength(keyLen) || (type != 'C' && type != 'N' && type != 'D') ||
          (type == 'D' && keyLen != 8) || (type == 'N' && keyLen < 8)) {
        return fail("tag " + tag.meta.name + ": bad key description");
      }
      const uint8_t keyFormat = static_cast<uint8_t>(th[8]);
      tag.meta.keyText = GetCString(th, kKeyExprAt, kExprMax);
      if (tag.meta.keyText.empty()) return fail("tag " + tag.meta.name + ": no key expression");
      if (th[kForFlagAt] != 0) tag.meta.forText = GetCString(th, kForExprAt, kExprMax);
      // Either mark is enough to make the order unique; BuildImage sets both.
      tag.meta.unique = (keyFormat & kFormatUnique) || th[23] != 0;
      tag.meta.descending = keyFormat & kFormatDescending;
      tag.meta.key = KeyDesc{Format::Mdx, type, static_cast<int>(keyLen), 0};
      tag.reader = std::make_unique<MdxReader>(file, GetLe(th, 0, 4), keyLen, blockSize);
      tags.push_back(std::move(tag));
    }
    return Status::Ok();
  }

  // The reader cuts nodes by key length alone and never compares keys, so it has no use for the
  // description.
  void SetKeyDesc(NodeReader&, const KeyDesc&) override {}

  // The image is finished in memory before anything is appended, so a failure leaves the writer
  // untouched.
  Status Build(const std::string& path, const std::vector<TagImage>& tags,
               IndexWriter& out) override {
    std::string data;
    Status s = BuildImage(path, tags, data);
    if (s) out.Append(data);
    return s;
  }

 private:
  Status BuildImage(const std::string& path, const std::vector<TagImage>& tags, std::string& data) {
    // One entry more would run over the end of the header into the first tag's own block.
    if (tags.size() > kMaxTags)
      return Status::Fail("create", path, "too many tags for an MDX file");
    data.assign(kFileHeader, '\0');
    data[0] = 2;
    PutDate(data, 1);
    std::string base = path.substr(path.find_last_of("/\\") + 1);
    if (size_t dot = base.find_last_of('.'); dot != std::string::npos) base.resize(dot);
    data.replace(4, std::min<size_t>(base.size(), 16), base.substr(0, 16));
    PutLe(data, 20, kBlock / kUnit, 2);
    PutLe(data, 22, kBlock, 2);
    data[25] = static_cast<char>(kMaxTags + 1);
    data[26] = static_cast<char>(kTagEntry);
    PutLe(data, 28, tags.size(), 2);
    PutDate(data, 44);

    for (size_t t = 0; t < tags.size(); ++t) {
      const TagMeta& m = *tags[t].meta;
      const EntryList& entries = *tags[t].entries;
      // A text must be shorter than its 220-byte field so that a zero byte still ends it.
      if (m.keyText.size() >= kExprMax || m.forText.size() >= kExprMax) {
        return Status::Fail("create", path, "key or FOR expression too long for an MDX index");
      }
      const auto keyLen = static_cast<size_t>(m.key.length);
      const size_t item = ItemLength(keyLen);
      const size_t maxKeys = MaxKeys(keyLen);
      // Everything appended is a multiple of 512 bytes, so the present size is exactly the next
      // page number; the first tag's header gets page 4.
      const uint64_t headerPage = data.size() / kUnit;
      std::string th(kBlock, '\0');
      uint8_t keyFormat = kFormatFields;
      if (m.descending) keyFormat |= kFormatDescending;
      if (m.unique) keyFormat |= kFormatUnique;
      th[8] = static_cast<char>(keyFormat);
      // Logical keys are stored as character keys, as ReadTags accepts only C, N and D; such an
      // order reads back with type C.
      th[9] = m.key.type == 'L' ? 'C' : m.key.type;
      PutLe(th, 12, keyLen, 2);
      PutLe(th, 14, maxKeys, 2);
      PutLe(th, 18, item, 2);
      th[23] = m.unique ? 0x40 : 0;
      th.replace(kKeyExprAt, m.keyText.size(), m.keyText);
      if (!m.forText.empty()) {
        th[kForFlagAt] = 1;
        th.replace(kForExprAt, m.forText.size(), m.forText);
      }
      data += th;

      // A finished node: its page and the index in entries of its highest key, from which the
      // level above takes its branch key.
      struct Child {
        uint64_t page;
        size_t last;
      };
      auto emit = [&](std::string& block) {
        uint64_t page = data.size() / kUnit;
        data += block;
        return page;
      };
      std::vector<Child> level;
      const size_t n = entries.Size();
      // An empty order still gets one leaf, so that its header has a root to point to.
      const size_t leaves = std::max<size_t>(1, (n + maxKeys - 1) / maxKeys);
      size_t pos = 0;
      for (size_t l = 0; l < leaves; ++l) {
        // Dividing what is left by the leaves left spreads entries evenly and never overfills a
        // leaf: 130 entries at 63 a leaf make three, of 43, 43 and 44.
        size_t count = (n - pos) / (leaves - l);
        std::string block(kBlock, '\0');
        PutLe(block, 0, count, 4);
        for (size_t i = 0; i < count; ++i) {
          size_t at = 8 + i * item;
          PutLe(block, at, entries.recnos[pos + i], 4);
          // The key must be exactly keyLen bytes; another length would resize the block and shift
          // every page after it.
          block.replace(at + 4, keyLen, entries.Key(pos + i));
        }
        level.push_back({emit(block), count ? pos + count - 1 : 0});
        pos += count;
      }
      // Each pass groups the nodes of one level under branches until a single node, the root, is
      // left. A branch takes one child more than it has keys, hence maxKeys + 1: 100 children at
      // 63 keys need two branches of 50 each.
      while (level.size() > 1) {
        const size_t nodes = (level.size() + maxKeys) / (maxKeys + 1);
        std::vector<Child> up;
        size_t taken = 0;
        for (size_t k = 0; k < nodes; ++k) {
          size_t count = (level.size() - taken) / (nodes - k);  // children, at least 2
          std::string block(kBlock, '\0');
          PutLe(block, 0, count - 1, 4);
          for (size_t c = 0; c + 1 < count; ++c) {
            size_t at = 8 + c * item;
            PutLe(block, at, level[taken + c].page, 4);
            block.replace(at + 4, keyLen, entries.Key(level[taken + c].last));
          }
          // The last child goes in without a key, and its nonzero page is what marks the block as
          // a branch for Read. Its highest key passes up as this node's own.
          PutLe(block, 8 + (count - 1) * item, level[taken + count - 1].page, 4);
          up.push_back({emit(block), level[taken + count - 1].last});
          taken += count;
        }
        level = std::move(up);
      }
      // Counts the tag's header block as well as its nodes, in 512-byte pages: a single-leaf order
      // uses 4.
      const uint64_t pagesUsed = data.size() / kUnit - headerPage;
      PutLe(data, headerPage * kUnit, level.front().page, 4);
      PutLe(data, headerPage * kUnit + 4, pagesUsed, 4);

      size_t at = kTagTable + t * kTagEntry;
      PutLe(data, at, headerPage, 4);
      // At most 10 bytes of the name are kept, leaving the eleventh byte that ReadTags takes as
      // zero.
      data.replace(at + 4, std::min<size_t>(m.name.size(), 10), m.name.substr(0, 10));
      data[at + 15] = static_cast<char>(kFormatFields);
      data[at + 20] = th[9];
    }
    // The tag table doubles as a binary tree by name (left / right entry numbers).
    for (size_t t = 1; t < tags.size(); ++t) {
      size_t node = 0;
      // With at most 47 tags a descent ends well before 64 steps.
      for (int guard = 0; guard < 64; ++guard) {
        bool left = tags[t].meta->name < tags[node].meta->name;
        size_t link = kTagTable + node * kTagEntry + (left ? 16 : 17);
        size_t next = static_cast<unsigned char>(data[link]);
        if (next == 0) {
          data[link] = static_cast<char>(t + 1);
          data[kTagTable + t * kTagEntry + 18] = static_cast<char>(node + 1);
          break;
        }
        node = next - 1;
      }
    }
    PutLe(data, 32, data.size() / kUnit, 4);
    if (data.size() > 0xFFFFFFFFull) return Status::Fail("create", path, "index file too large");
    return Status::Ok();
  }
};

}  // namespace

std::unique_ptr<FormatDriver> MakeMdxDriver() {
  return std::make_unique<MdxDriver>();
}

}  // namespace rdd::detail
