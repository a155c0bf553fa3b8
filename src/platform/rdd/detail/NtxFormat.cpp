// Single-order index files: a 1024-byte header, then 1024-byte pages of a B-tree whose keys are
// entries in every node. A page holds a key count, a table of item offsets (one more than the
// greatest key count) and the items: child page offset, record number, key. The item after the
// last key carries only the child for keys above all others; leaves have no children.
#include "platform/rdd/detail/FileNodeReader.h"
#include "platform/rdd/detail/IndexBag.h"
#include "platform/rdd/detail/IndexBytes.h"
#include "platform/runtime/Text.h"

namespace rdd::detail {

namespace {

constexpr size_t kPage = 1024;
constexpr uint32_t kSignature = 6;
constexpr size_t kExprMax = 256;
constexpr size_t kKeyExprAt = 22;
constexpr size_t kUniqueAt = 278;
constexpr size_t kDescendAt = 280;
constexpr size_t kForExprAt = 282;
constexpr size_t kTagNameAt = 538;

// The most keys a page holds for this key length: an even number, as the format splits pages
// in halves.
uint32_t MaxItems(size_t keyLength) {
  uint32_t m = static_cast<uint32_t>((kPage - 2) / (keyLength + 8 + 2)) - 1;
  if (m & 1) --m;
  return m;
}

class NtxReader : public FileNodeReader {
 public:
  NtxReader(const IndexFile& file, uint64_t root, size_t keyLength, uint32_t maxItems)
      : FileNodeReader(file, root, root, kPage, "page at "),
        keyLength_(keyLength),
        maxItems_(maxItems) {}
  bool InteriorEntries() const override { return true; }
  uint64_t MaxEntries() const override { return file_.Size() / (keyLength_ + 8) + 1; }

  bool Read(uint64_t ref, Node& node, std::string* error) const override {
    auto fail = [&](const std::string& what) { return Fail(error, ref, what); };
    std::string& page = page_;
    if (ref < kPage || !file_.Read(ref, kPage, page, ref == root_)) return fail("outside the file");
    if (ref == root_) rootBytes_.clear();  // kept once the root parsed soundly
    const uint32_t n = GetLe(page, 0, 2);
    if (n > maxItems_) return fail("key count out of range");
    const size_t item = keyLength_ + 8;
    node.Reset(keyLength_, n);
    bool leaf = true;
    for (size_t i = 0; i <= n; ++i) {
      size_t at = GetLe(page, 2 + 2 * i, 2);
      if (at < 2 || at + item > kPage) return fail("item offset out of range");
      uint32_t child = GetLe(page, at, 4);
      if (i == 0) leaf = child == 0;
      if (!leaf) {
        if (child < kPage || child > file_.Size() || child == ref) return fail("bad child pointer");
        node.children.push_back(child);
      }
      if (i < n)
        node.Add(std::string_view(page).substr(at + 8, keyLength_), GetLe(page, at + 4, 4));
    }
    if (ref == root_) rootBytes_ = page;
    return true;
  }

 private:
  size_t keyLength_;
  uint32_t maxItems_;
};

class NtxDriver : public FormatDriver {
 public:
  Format format() const override { return Format::Ntx; }
  bool Compound() const override { return false; }
  // The order's name is its file's base name, whatever its length (the header keeps 11 bytes).
  size_t MaxTagName() const override { return 255; }

  Status ReadTags(const IndexFile& file, std::vector<StoredTag>& tags) override {
    auto fail = [&](const std::string& what) { return Status::Fail("open", file.Path(), what); };
    std::string h;
    if (!file.Read(0, kPage, h)) return fail("not an NTX index (too short)");
    const uint32_t signature = GetLe(h, 0, 2) & 0xFF;
    if (signature != 6 && signature != 7 && signature != 3) return fail("not an NTX index");
    const size_t keyLen = GetLe(h, 14, 2);
    const size_t itemSize = GetLe(h, 12, 2);
    const uint32_t maxItems = GetLe(h, 18, 2);
    if (keyLen < 1 || keyLen > static_cast<size_t>(MaxKeyLength(Format::Ntx)) ||
        itemSize != keyLen + 8 || maxItems < 2 || 2 + (maxItems + 1) * (itemSize + 2) > kPage) {
      return fail("bad NTX header");
    }
    StoredTag tag;
    tag.meta.keyText = GetCString(h, kKeyExprAt, kExprMax);
    if (tag.meta.keyText.empty()) return fail("no key expression");
    tag.meta.forText = GetCString(h, kForExprAt, kExprMax);
    tag.meta.unique = h[kUniqueAt] != 0;
    tag.meta.descending = h[kDescendAt] != 0;
    std::string base = file.Path();
    size_t slash = base.find_last_of("/\\");
    if (slash != std::string::npos) base = base.substr(slash + 1);
    if (size_t dot = base.find_last_of('.'); dot != std::string::npos && dot > 0) base.resize(dot);
    // The order is named after its file, whatever name the header carries.
    tag.meta.name = rt::Upper(base).substr(0, MaxTagName());
    tag.meta.key = KeyDesc{Format::Ntx, 0, static_cast<int>(keyLen),
                           static_cast<int>(GetLe(h, 16, 2)), tag.meta.descending};
    tag.reader = std::make_unique<NtxReader>(file, GetLe(h, 4, 4), keyLen, maxItems);
    tags.push_back(std::move(tag));
    return Status::Ok();
  }

  void SetKeyDesc(NodeReader&, const KeyDesc&) override {}

  Status Build(const std::string& path, const std::vector<TagImage>& tags,
               IndexWriter& out) override {
    if (tags.size() != 1) return Status::Fail("create", path, "an NTX file holds one order");
    const TagMeta& m = *tags[0].meta;
    const EntryList& entries = *tags[0].entries;
    if (m.keyText.size() >= kExprMax || m.forText.size() >= kExprMax) {
      return Status::Fail("create", path, "key or FOR expression too long for an NTX index");
    }
    const auto keyLen = static_cast<size_t>(m.key.length);
    const size_t item = keyLen + 8;
    const uint32_t maxItems = MaxItems(keyLen);

    std::string data(kPage, '\0');
    PutLe(data, 0, kSignature, 2);
    PutLe(data, 2, 1, 2);
    PutLe(data, 12, item, 2);
    PutLe(data, 14, keyLen, 2);
    PutLe(data, 16, static_cast<uint64_t>(m.key.decimals), 2);
    PutLe(data, 18, maxItems, 2);
    PutLe(data, 20, maxItems / 2, 2);
    data.replace(kKeyExprAt, m.keyText.size(), m.keyText);
    data[kUniqueAt] = m.unique ? 1 : 0;
    data[kDescendAt] = m.descending ? 1 : 0;
    data.replace(kForExprAt, m.forText.size(), m.forText);
    data.replace(kTagNameAt, std::min<size_t>(m.name.size(), 11), m.name.substr(0, 11));

    out.Append(data);

    auto emitPage = [&](const std::vector<size_t>& keys, const std::vector<uint64_t>& children) {
      std::string page(kPage, '\0');
      PutLe(page, 0, keys.size(), 2);
      const size_t first = 2 + 2 * (static_cast<size_t>(maxItems) + 1);
      for (size_t slot = 0; slot <= maxItems; ++slot)
        PutLe(page, 2 + 2 * slot, first + slot * item, 2);
      for (size_t i = 0; i <= keys.size(); ++i) {
        size_t at = first + i * item;
        if (!children.empty()) PutLe(page, at, children[i], 4);
        if (i < keys.size()) {
          PutLe(page, at + 4, entries.recnos[keys[i]], 4);
          page.replace(at + 8, keyLen, entries.Key(keys[i]));
        }
      }
      const uint64_t offset = out.Size();
      out.Append(page);
      return offset;
    };

    // Bottom-up: a level's entries are cut into pages, the entry between two pages moving up
    // as their separator, until one page remains. The leaf level is every entry in order, so it
    // is not listed.
    bool leaves = true;
    std::vector<size_t> level;
    auto levelSize = [&] { return leaves ? entries.Size() : level.size(); };
    auto levelAt = [&](size_t i) { return leaves ? i : level[i]; };
    std::vector<uint64_t> children;  // empty at the leaf level
    for (;;) {
      if (levelSize() <= maxItems) {
        std::vector<size_t> keys(levelSize());
        for (size_t i = 0; i < keys.size(); ++i) keys[i] = levelAt(i);
        uint64_t root = emitPage(keys, children);
        out.PatchLe(4, root, 4);
        break;
      }
      const size_t pages = (levelSize() + 1 + maxItems) / (maxItems + 1);
      const size_t inPages = levelSize() - (pages - 1);
      std::vector<size_t> up;
      std::vector<uint64_t> upChildren;
      size_t pos = 0;
      size_t childPos = 0;
      std::vector<size_t> keys;
      for (size_t p = 0; p < pages; ++p) {
        size_t count = inPages / pages + (p < inPages % pages ? 1 : 0);
        keys.resize(count);
        for (size_t i = 0; i < count; ++i) keys[i] = levelAt(pos + i);
        std::vector<uint64_t> kids;
        if (!children.empty()) {
          kids.assign(children.begin() + static_cast<std::ptrdiff_t>(childPos),
                      children.begin() + static_cast<std::ptrdiff_t>(childPos + count + 1));
          childPos += count + 1;
        }
        upChildren.push_back(emitPage(keys, kids));
        pos += count;
        if (p + 1 < pages) up.push_back(levelAt(pos++));
      }
      leaves = false;
      level = std::move(up);
      children = std::move(upChildren);
    }
    if (out.Size() > 0xFFFFFFFFull) return Status::Fail("create", path, "index file too large");
    return Status::Ok();
  }
};

}  // namespace

std::unique_ptr<FormatDriver> MakeNtxDriver() {
  return std::make_unique<NtxDriver>();
}

}  // namespace rdd::detail
