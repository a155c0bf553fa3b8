// Compound index files: a header whose tree lists the tags (name -> offset of the tag's header),
// then per tag a 1024-byte header and 512-byte nodes. Leaves are compact: per entry a small
// bit field (record number, bytes shared with the previous key, trailing pad bytes left out)
// packed from the node's start, and the remaining key bytes packed from its end. Interior nodes
// hold full keys with big-endian record number and child offset; each key is the highest of its
// child.
#include <algorithm>
#include <cstring>

#include "platform/rdd/detail/FileNodeReader.h"
#include "platform/rdd/detail/IndexBag.h"
#include "platform/rdd/detail/IndexBytes.h"
#include "platform/rdd/detail/IndexTree.h"

namespace rdd::detail {

namespace {

constexpr size_t kPage = 512;
constexpr size_t kHeader = 1024;
constexpr size_t kLeafData = 488;      // bytes 24..511 of a leaf
constexpr size_t kInteriorData = 500;  // bytes 12..511 of an interior node
// Marks an absent neighbour node or an absent free-node list.
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr int kDirectoryKey = 10;
constexpr uint8_t kUnique = 0x01;
constexpr uint8_t kHasFor = 0x08;
constexpr uint8_t kCompact = 0x20;
constexpr uint8_t kCompound = 0x40;
constexpr uint8_t kStructure = 0x80;

// Decodes one page at a time into a Node, checking counts, bit widths and offsets before it uses
// them. Padding that was cut from leaf keys is restored with the pad byte of desc_, so SetDesc
// must supply the real key type before leaves are read.
class CdxReader : public FileNodeReader {
 public:
  CdxReader(const IndexFile& file, uint64_t root, int keyLength)
      : FileNodeReader(file, root, root, kPage, "node at "), keyLength_(keyLength) {
    desc_.format = Format::Cdx;
    desc_.length = keyLength;
  }
  void SetDesc(const KeyDesc& desc) { desc_ = desc; }
  // Interior keys repeat the highest entry of each child, so they are not entries of their own.
  bool InteriorEntries() const override { return false; }
  // A leaf entry takes at least one byte of bit field, so a sound tree cannot hold more entries
  // than the file has bytes.
  uint64_t MaxEntries() const override { return file_.Size() + 1; }

  bool Read(uint64_t ref, Node& node, std::string* error) const override {
    auto fail = [&](const std::string& what) { return Fail(error, ref, what); };
    std::string& page = page_;
    if (ref < kPage || !file_.Read(ref, kPage, page, ref == root_)) return fail("outside the file");
    if (ref == root_) rootBytes_.clear();  // kept once the root parsed soundly
    const uint32_t attr = GetLe(page, 0, 2);
    const uint32_t n = GetLe(page, 2, 2);
    const auto keyLen = static_cast<size_t>(keyLength_);
    node.Reset(keyLen, 0);
    // Bit 2 marks a leaf and bit 1 the root; a tree of a single node carries both, hence the 3
    // that Emit writes.
    if (attr & 2) {
      const int recBits = static_cast<unsigned char>(page[20]);
      const int dupBits = static_cast<unsigned char>(page[21]);
      const int trailBits = static_cast<unsigned char>(page[22]);
      const int hold = static_cast<unsigned char>(page[23]);
      // These limits keep the shifts below defined, let the record number fit 32 bits, and make
      // sure the three parts lie inside the hold bytes of one entry.
      if (hold < 1 || hold > 8 || recBits < 1 || recBits > 32 || dupBits > 16 || trailBits > 16 ||
          recBits + dupBits + trailBits > hold * 8) {
        return fail("bad bit layout");
      }
      // With 4-byte bit fields, 122 entries fill the 488 bytes exactly and 123 are refused.
      if (n * static_cast<size_t>(hold) > kLeafData) return fail("key count out of range");
      const uint64_t recMask = (uint64_t{1} << recBits) - 1;
      const uint64_t dupMask = (uint64_t{1} << dupBits) - 1;
      const uint64_t trailMask = (uint64_t{1} << trailBits) - 1;
      const char pad = PadByte(desc_);
      size_t end = kPage;
      const size_t floor = 24 + n * static_cast<size_t>(hold);
      // Each key is rebuilt in place behind the previous one, whose first bytes it shares.
      node.keyBytes.resize(n * keyLen);
      node.recnos.resize(n);
      char* out = node.keyBytes.data();
      for (size_t i = 0; i < n; ++i) {
        // The record number sits in the lowest bits, then the shared count, then the trailing
        // count. With widths 16, 4 and 4, the value 0x230005 gives record 5, 3 shared bytes and 2
        // trailing ones; a 10-byte key then has 5 fresh bytes.
        uint64_t item = GetLe64(page, 24 + i * static_cast<size_t>(hold), hold);
        auto recno = static_cast<uint32_t>(item & recMask);
        auto dup = static_cast<size_t>((item >> recBits) & dupMask);
        auto trail = static_cast<size_t>((item >> (recBits + dupBits)) & trailMask);
        // The first key has no predecessor to share with, and copying from one would read before
        // the buffer. The sum check keeps fresh from wrapping below zero.
        if (dup + trail > keyLen || (i == 0 && dup > 0)) return fail("bad key compression");
        size_t fresh = keyLen - dup - trail;
        // Key bytes grow down from the page's end towards the bit fields. Testing before the
        // subtraction keeps end from passing floor or wrapping.
        if (end < floor + fresh) return fail("keys overlap");
        end -= fresh;
        char* key = out + i * keyLen;
        if (dup > 0) std::memcpy(key, key - keyLen, dup);
        std::memcpy(key + dup, page.data() + end, fresh);
        std::memset(key + dup + fresh, pad, trail);
        node.recnos[i] = recno;
      }
      node.count = n;
      if (ref == root_) rootBytes_ = page;
      return true;
    }
    // Each entry is the key plus 4 bytes of record number and 4 of child offset. For a 10-byte key
    // that is 18 bytes, so at most 27 fit in 500.
    const size_t item = keyLen + 8;
    if (n == 0 || n * item > kInteriorData) return fail("key count out of range");
    node.Reset(keyLen, n);
    node.children.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      size_t at = 12 + i * item;
      uint32_t child = GetBe32(page, at + keyLen + 4);
      // Offsets below 512 would land in the file header, and a node naming itself as child would
      // make a descent go round in place.
      if (child < kPage || child > file_.Size() || child == ref) return fail("bad child pointer");
      node.Add(std::string_view(page).substr(at, keyLen), GetBe32(page, at + keyLen));
      node.children.push_back(child);
    }
    if (ref == root_) rootBytes_ = page;
    return true;
  }

 private:
  int keyLength_;
  KeyDesc desc_;
};

// Lays out the nodes of one tree: compact leaves packed as full as they go, then the interior
// levels, the root last.
class TreeBuilder {
 public:
  // Measures every entry and fixes the whole layout in advance: bit widths, where each leaf starts
  // and how many nodes each interior level has. NodeCount can therefore be asked before anything
  // is written.
  TreeBuilder(const EntryList& entries, const KeyDesc& desc) : entries_(entries), desc_(desc) {
    const auto keyLen = static_cast<size_t>(desc.length);
    dupBits_ = BitsFor(static_cast<uint64_t>(desc.length));
    int recBits = BitsFor(entries.MaxRecno());
    // The widths are rounded up to whole bytes and the spare bits go to the record number. With 4
    // bits for each key count and 10 for the record number, 18 bits become 3 bytes, and recBits_
    // grows to 24 - 8 = 16.
    hold_ = (recBits + 2 * dupBits_ + 7) / 8;
    recBits_ = std::min(32, hold_ * 8 - 2 * dupBits_);
    const char pad = PadByte(desc);
    const size_t n = entries.Size();
    trail_.resize(n);
    dup_.resize(n);
    size_t used = 0;
    for (size_t i = 0; i < n; ++i) {
      std::string_view k = entries.Key(i);
      // A key the list holds once for a run of entries is the previous key itself.
      const bool again = i > 0 && entries.Key(i - 1).data() == k.data();
      size_t t = 0;
      if (again) {
        t = trail_[i - 1];
      } else {
        while (t < keyLen && k[keyLen - 1 - t] == pad) ++t;
      }
      size_t d = 0;
      if (i > 0) {
        std::string_view p = entries.Key(i - 1);
        if (again) {
          d = keyLen;
        } else {
          while (d < keyLen && p[d] == k[d]) ++d;
        }
        // Other readers rebuild a key from the previous key's stored bytes, which end at its
        // last byte that is not padding: the shared part stops there.
        d = std::min({d, keyLen - t, keyLen - trail_[i - 1]});
      }
      trail_[i] = static_cast<uint8_t>(t);
      dup_[i] = static_cast<uint8_t>(d);
      size_t cost = static_cast<size_t>(hold_) + keyLen - d - t;
      // The entry that opens a leaf is charged without sharing, because the reader must be able to
      // rebuild it from that page alone.
      if (leaves_.empty() || used + cost > kLeafData) {
        leaves_.push_back(i);
        used = static_cast<size_t>(hold_) + keyLen - t;
      } else {
        used += cost;
      }
    }
    if (leaves_.empty()) leaves_.push_back(0);  // an empty tree: one empty leaf
    perInterior_ = kInteriorData / (keyLen + 8);
    size_t count = leaves_.size();
    // Rounds up level by level until one node is left. With 10-byte keys, 27 entries fit a node,
    // so 30 leaves need 2 nodes and then 1 root. The loop ends only if perInterior_ is at least 2,
    // which holds for keys up to 242 bytes.
    while (count > 1) {
      count = (count + perInterior_ - 1) / perInterior_;
      levels_.push_back(count);
    }
  }

  size_t NodeCount() const {
    size_t total = leaves_.size();
    for (size_t c : levels_) total += c;
    return total;
  }

  // Appends the nodes, the first at offset base, and answers the root's offset.
  uint64_t Emit(uint64_t base, IndexWriter& out) const {
    const auto keyLen = static_cast<size_t>(desc_.length);
    const size_t n = entries_.Size();
    const bool single = levels_.empty();
    struct Child {
      uint64_t offset;
      size_t last;  // index of the subtree's highest entry
    };
    std::vector<Child> level;
    // Offsets are counted from base and not asked of the writer, so base must be the position
    // where the next append lands.
    uint64_t offset = base;
    for (size_t l = 0; l < leaves_.size(); ++l) {
      size_t begin = leaves_[l];
      size_t end = l + 1 < leaves_.size() ? leaves_[l + 1] : n;
      std::string page(kPage, '\0');
      PutLe(page, 0, single ? 3 : 2, 2);
      PutLe(page, 2, end - begin, 2);
      // Leaves are written one after another, so the neighbours are simply the pages before and
      // after.
      PutLe(page, 4, l > 0 ? offset - kPage : kNone, 4);
      PutLe(page, 8, l + 1 < leaves_.size() ? offset + kPage : kNone, 4);
      PutLe(page, 14, recBits_ >= 32 ? 0xFFFFFFFFu : (uint64_t{1} << recBits_) - 1, 4);
      // The shared and trailing counts have the same width, so both masks and both bit counts are
      // equal.
      page[18] = static_cast<char>((1 << dupBits_) - 1);
      page[19] = static_cast<char>((1 << dupBits_) - 1);
      page[20] = static_cast<char>(recBits_);
      page[21] = static_cast<char>(dupBits_);
      page[22] = static_cast<char>(dupBits_);
      page[23] = static_cast<char>(hold_);
      size_t tail = kPage;
      for (size_t i = begin; i < end; ++i) {
        // The first entry of a leaf drops its sharing, matching the cost charged in the
        // constructor and the reader's check.
        size_t d = i == begin ? 0 : dup_[i];
        size_t t = trail_[i];
        uint64_t item = uint64_t{entries_.recnos[i]} | (uint64_t{d} << recBits_) |
                        (uint64_t{t} << (recBits_ + dupBits_));
        PutLe(page, 24 + (i - begin) * static_cast<size_t>(hold_), item, hold_);
        size_t fresh = keyLen - d - t;
        tail -= fresh;
        page.replace(tail, fresh, entries_.Key(i).substr(d, fresh));
      }
      // The free space is the gap between the end of the bit fields and the lowest key byte.
      PutLe(page, 12, tail - (24 + (end - begin) * static_cast<size_t>(hold_)), 2);
      out.Append(page);
      // An empty leaf has no last entry. The 0 is never looked up, since an empty tree is a single
      // leaf without a parent.
      level.push_back({offset, end > begin ? end - 1 : 0});
      offset += kPage;
    }
    for (size_t li = 0; li < levels_.size(); ++li) {
      const size_t nodes = levels_[li];
      const bool isRoot = li + 1 == levels_.size();
      std::vector<Child> up;
      size_t taken = 0;
      for (size_t k = 0; k < nodes; ++k) {
        // Spread children evenly so that no node ends up nearly empty.
        size_t count = (level.size() - taken) / (nodes - k);
        std::string page(kPage, '\0');
        PutLe(page, 0, isRoot ? 1 : 0, 2);
        PutLe(page, 2, count, 2);
        PutLe(page, 4, k > 0 ? offset - kPage : kNone, 4);
        PutLe(page, 8, k + 1 < nodes ? offset + kPage : kNone, 4);
        for (size_t c = 0; c < count; ++c) {
          const Child& child = level[taken + c];
          size_t at = 12 + c * (keyLen + 8);
          // The highest entry below the child stands for it, with key and record number together,
          // so duplicate keys can still be told apart.
          page.replace(at, keyLen, entries_.Key(child.last));
          PutBe32(page, at + keyLen, entries_.recnos[child.last]);
          PutBe32(page, at + keyLen + 4, static_cast<uint32_t>(child.offset));
        }
        // The last child's highest entry is also the highest of this node, which passes it up to
        // the next level.
        up.push_back({offset, level[taken + count - 1].last});
        taken += count;
        out.Append(page);
        offset += kPage;
      }
      level = std::move(up);
    }
    // Once the levels are done, only the root remains in the list.
    return level.front().offset;
  }

 private:
  // Both are held by reference, so the entry list and the key description must outlive the
  // builder.
  const EntryList& entries_;
  const KeyDesc& desc_;
  int dupBits_ = 0;
  int recBits_ = 0;
  int hold_ = 0;
  std::vector<uint8_t> trail_;
  std::vector<uint8_t> dup_;
  std::vector<size_t> leaves_;  // first entry of each leaf
  std::vector<size_t> levels_;  // node count of each interior level, bottom up
  size_t perInterior_ = 1;
};

// Lays out one header, with the two expressions as NUL-terminated strings back to back from byte
// 512. The caller must make sure both fit in the remaining 512 bytes, as Build does up front. For
// the key text "NAME", the field at 504 holds 5 and the FOR text starts at 517.
std::string TagHeader(uint64_t root, int keyLength, uint8_t options, bool descending,
                      const std::string& keyText, const std::string& forText) {
  std::string h(kHeader, '\0');
  PutLe(h, 0, root, 4);
  PutLe(h, 4, kNone, 4);  // no free-node list
  PutLe(h, 12, static_cast<uint64_t>(keyLength), 2);
  h[14] = static_cast<char>(options);
  h[15] = 1;
  PutLe(h, 502, descending ? 1 : 0, 2);
  PutLe(h, 504, keyText.size() + 1, 2);
  PutLe(h, 506, forText.size() + 1, 2);
  PutLe(h, 508, 0, 2);
  PutLe(h, 510, keyText.size() + 1, 2);
  h.replace(512, keyText.size(), keyText);
  h.replace(512 + keyText.size() + 1, forText.size(), forText);
  return h;
}

class CdxDriver : public FormatDriver {
 public:
  Format format() const override { return Format::Cdx; }
  bool Compound() const override { return true; }

  // Walks the directory tree first, where an entry's key is the tag name and its record number is
  // the offset of the tag's header, and then reads each header. The tags' own trees are not walked
  // here; each tag only gets a reader for its root.
  Status ReadTags(const IndexFile& file, std::vector<StoredTag>& tags) override {
    auto fail = [&](const std::string& what) { return Status::Fail("open", file.Path(), what); };
    std::string header;
    if (!file.Read(0, kHeader, header)) return fail("not a compound index (too short)");
    const uint8_t options = static_cast<uint8_t>(header[14]);
    const int dirKey = static_cast<int>(GetLe(header, 12, 2));
    if (!(options & kCompound) || dirKey < 1 || dirKey > 240) {
      return fail("not a compound index");
    }
    CdxReader directory(file, GetLe(header, 0, 4), dirKey);
    KeyDesc dirDesc{Format::Cdx, 'C', dirKey, 0};
    directory.SetDesc(dirDesc);
    std::string fault;
    TreeCursor cursor(directory, dirDesc, &fault);
    std::vector<std::pair<std::string, uint32_t>> found;
    for (bool ok = cursor.First(); ok; ok = cursor.Next()) {
      // Each tag needs a header of its own, so more names than the file has room for headers means
      // damage. The check also stops a walk that would go round in circles.
      if (found.size() > file.Size() / kHeader) return fail("damaged tag list");
      found.emplace_back(TrimName(cursor.Key()), cursor.Recno());
    }
    // The cursor stops both at the end and at a damaged node; only the fault text tells the two
    // apart.
    if (!fault.empty()) return Status::Fail("open", file.Path(), fault);
    for (const auto& [name, offset] : found) {
      std::string th;
      if (offset < kHeader || !file.Read(offset, kHeader, th)) {
        return fail("tag " + name + ": header outside the file");
      }
      StoredTag tag;
      const int keyLen = static_cast<int>(GetLe(th, 12, 2));
      if (keyLen < 1 || keyLen > MaxKeyLength(Format::Cdx)) {
        return fail("tag " + name + ": key length out of range");
      }
      const uint8_t tagOptions = static_cast<uint8_t>(th[14]);
      tag.meta.name = name;
      tag.meta.keyText = GetCString(th, 512, 512);
      if (tagOptions & kHasFor) {
        size_t forPos = GetLe(th, 504, 2);
        // An unusable position falls back to the byte after the key text's NUL, which is where
        // TagHeader puts the FOR text.
        if (forPos == 0 || forPos >= 512) forPos = tag.meta.keyText.size() + 1;
        tag.meta.forText = GetCString(th, 512 + forPos, 512 - forPos);
      }
      if (tag.meta.keyText.empty()) return fail("tag " + name + ": no key expression");
      tag.meta.unique = tagOptions & kUnique;
      tag.meta.descending = GetLe(th, 502, 2) != 0;
      // No key type is taken from the header, so the place where the directory has 'C' stays 0
      // here; SetKeyDesc replaces the whole description in the reader.
      tag.meta.key = KeyDesc{Format::Cdx, 0, keyLen, 0};
      tag.reader = std::make_unique<CdxReader>(file, GetLe(th, 0, 4), keyLen);
      tags.push_back(std::move(tag));
    }
    return Status::Ok();
  }

  void SetKeyDesc(NodeReader& reader, const KeyDesc& desc) override {
    // The cast is unchecked, so the reader must be one that this driver created in ReadTags.
    static_cast<CdxReader&>(reader).SetDesc(desc);
  }

  // Writes the file header, the directory tree, and then each tag's header followed by its tree.
  // The directory comes first but stores the tag offsets, so all sizes are worked out before the
  // first append.
  Status Build(const std::string& path, const std::vector<TagImage>& tags,
               IndexWriter& out) override {
    for (const TagImage& t : tags) {
      // The 2 counts the closing NULs of both texts, which share the second half of the tag
      // header.
      if (t.meta->keyText.size() + t.meta->forText.size() + 2 > 512) {
        return Status::Fail("create", path, "key and FOR expressions too long for the index");
      }
    }
    std::vector<std::unique_ptr<TreeBuilder>> builders;
    std::vector<uint64_t> sizes;
    for (const TagImage& t : tags) {
      builders.push_back(std::make_unique<TreeBuilder>(*t.entries, t.meta->key));
      sizes.push_back(kHeader + builders.back()->NodeCount() * kPage);
    }
    // Tag names in name order; the directory's size decides where the tags start.
    std::vector<size_t> byName(tags.size());
    for (size_t i = 0; i < tags.size(); ++i) byName[i] = i;
    // The directory is a tree and needs its names in key order. Only the index list is sorted; the
    // tags themselves are written in the order given.
    std::sort(byName.begin(), byName.end(),
              [&](size_t a, size_t b) { return tags[a].meta->name < tags[b].meta->name; });
    KeyDesc dirDesc{Format::Cdx, 'C', kDirectoryKey, 0};
    size_t dirNodes = 1;
    std::vector<uint64_t> offsets(tags.size());
    EntryList dir;
    // The offsets depend on the directory's size, and that size depends on the offsets, whose
    // magnitude sets the bit width of each entry. The loop repeats until the assumed and the
    // needed node counts agree. With one directory node, the first tag starts at 1024 + 512 =
    // 1536.
    for (int pass = 0; pass < 8; ++pass) {
      uint64_t at = kHeader + dirNodes * kPage;
      for (size_t i = 0; i < tags.size(); ++i) {
        offsets[i] = at;
        at += sizes[i];
      }
      // Child pointers and tag offsets are stored in 32 bits.
      if (at > 0xFFFFFFFFull) return Status::Fail("create", path, "index file too large");
      dir = EntryList{};
      dir.keyLength = kDirectoryKey;
      for (size_t i : byName) {
        // Directory keys have a fixed width: longer names are cut to 10 bytes and shorter ones
        // filled with blanks, which ReadTags trims again.
        std::string name = tags[i].meta->name.substr(0, kDirectoryKey);
        name.resize(kDirectoryKey, ' ');
        dir.Add(name, static_cast<uint32_t>(offsets[i]));
      }
      size_t need = TreeBuilder(dir, dirDesc).NodeCount();
      if (need == dirNodes) break;
      dirNodes = need;
    }
    out.Append(TagHeader(0, kDirectoryKey, kCompact | kCompound | kStructure, false, "", ""));
    uint64_t dirRoot = TreeBuilder(dir, dirDesc).Emit(kHeader, out);
    // The root is the last node written, so its offset is known only after Emit; until then the
    // header holds 0.
    out.PatchLe(0, dirRoot, 4);
    for (size_t i = 0; i < tags.size(); ++i) {
      const TagMeta& m = *tags[i].meta;
      // This position has to equal offsets[i], which the directory already stores. It does as long
      // as each tag takes exactly the header and node pages counted in sizes.
      const uint64_t headerAt = out.Size();
      uint8_t options = kCompact | kCompound;
      if (m.unique) options |= kUnique;
      if (!m.forText.empty()) options |= kHasFor;
      out.Append(TagHeader(0, m.key.length, options, m.descending, m.keyText, m.forText));
      uint64_t root = builders[i]->Emit(headerAt + kHeader, out);
      out.PatchLe(headerAt, root, 4);
    }
    return Status::Ok();
  }
};

}  // namespace

std::unique_ptr<FormatDriver> MakeCdxDriver() {
  return std::make_unique<CdxDriver>();
}

}  // namespace rdd::detail
