#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IndexTestTable.h"
#include "TestFiles.h"
#include "platform/rdd/Order.h"

namespace {

using indextest::MemTable;
using rdd::IndexKind;

uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}
uint32_t Be32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}
void PutLe32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
void PutBe32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * (3 - i)));
}

constexpr size_t kKey = 12;

// Random names; reversed holds the same names with the last record first.
std::unique_ptr<MemTable> Table(size_t rows, bool reversed = false) {
  auto t = std::make_unique<MemTable>(std::vector<rt::Value>{rt::Value(std::string(kKey, ' '))});
  std::mt19937 rng(5);
  std::vector<std::string> names(rows, std::string(kKey, ' '));
  for (std::string& name : names)
    for (size_t k = 0; k < kKey; ++k) name[k] = static_cast<char>('A' + rng() % 26);
  for (size_t i = 0; i < rows; ++i) t->Add({rt::Value(names[reversed ? rows - 1 - i : i])});
  t->Define("NAME", t->Column(0));
  return t;
}

// Offsets (file bytes) of the root node and of its first child, per format's layout as our
// writer lays it out with one tag.
struct TreeSpots {
  size_t root;
  size_t child;
  size_t rootCount;  // offset of the root's key count
};
TreeSpots Spots(IndexKind kind, const std::string& f) {
  switch (kind) {
    case IndexKind::Cdx: {
      size_t tagHeader = 1536;
      size_t root = Le32(f, tagHeader);
      return {root, Be32(f, root + 12 + kKey + 4), root + 2};
    }
    case IndexKind::Ntx: {
      size_t root = Le32(f, 4);
      // The count (2 bytes), then the offsets of the page's items.
      size_t item0 =
          static_cast<unsigned char>(f[root + 2]) | (static_cast<unsigned char>(f[root + 3]) << 8);
      return {root, Le32(f, root + item0), root};
    }
    case IndexKind::Mdx: {
      size_t header = static_cast<size_t>(Le32(f, 544)) * 512;
      size_t root = static_cast<size_t>(Le32(f, header)) * 512;
      return {root, static_cast<size_t>(Le32(f, root + 8)) * 512, root};
    }
  }
  return {};
}

// Points the first child of `child` back at the root: a cycle two levels deep.
void MakeCycle(IndexKind kind, std::string& f) {
  TreeSpots s = Spots(kind, f);
  switch (kind) {
    case IndexKind::Cdx:
      PutBe32(f, s.child + 12 + kKey + 4, static_cast<uint32_t>(s.root));
      break;
    case IndexKind::Ntx: {
      size_t item0 = static_cast<unsigned char>(f[s.child + 2]) |
                     (static_cast<unsigned char>(f[s.child + 3]) << 8);
      PutLe32(f, s.child + item0, static_cast<uint32_t>(s.root));
      break;
    }
    case IndexKind::Mdx:
      PutLe32(f, s.child + 8, static_cast<uint32_t>(s.root / 512));
      break;
  }
}

struct Damage {
  const char* name;
  std::function<void(IndexKind, std::string&)> apply;
  bool mustFault;  // the open or a walk must report it (not merely survive)
};

const Damage kDamages[] = {
    {"empty file", [](IndexKind, std::string& f) { f.clear(); }, true},
    {"truncated header", [](IndexKind, std::string& f) { f.resize(700); }, true},
    {"truncated tree", [](IndexKind, std::string& f) { f.resize(f.size() / 2); }, true},
    {"garbage header", [](IndexKind, std::string& f) { std::memset(f.data(), 0xFF, 64); }, true},
    {"root outside the file",
     [](IndexKind k, std::string& f) {
       switch (k) {
         case IndexKind::Cdx:
           PutLe32(f, 1536, 0x7FFFFE00);
           break;
         case IndexKind::Ntx:
           PutLe32(f, 4, 0x7FFFFC00);
           break;
         case IndexKind::Mdx:
           PutLe32(f, static_cast<size_t>(Le32(f, 544)) * 512, 0x3FFFFFF);
           break;
       }
     },
     true},
    {"cycle", MakeCycle, true},
    {"key count out of range",
     [](IndexKind k, std::string& f) {
       TreeSpots s = Spots(k, f);
       f[s.rootCount] = static_cast<char>(0xFF);
       f[s.rootCount + 1] = static_cast<char>(0x7F);
     },
     true},
};

const IndexKind kKinds[] = {IndexKind::Cdx, IndexKind::Ntx, IndexKind::Mdx};
const char* Name(IndexKind k) {
  return k == IndexKind::Cdx ? "CDX" : k == IndexKind::Ntx ? "NTX" : "MDX";
}

// Opens the file and exercises every read path with bounded loops. Answers whether anything
// reported the damage.
bool Exercise(IndexKind kind, const std::string& path, MemTable& t, std::string* message) {
  std::unique_ptr<rdd::OrderBag> bag;
  rdd::BagOpenOptions ro{true, true};
  rdd::Status s = rdd::OpenBag(kind, path, t, ro, &bag);
  if (!s) {
    *message = s.Message();
    return true;
  }
  bool fault = false;
  // A fault belongs to the operation that met it: look after each one.
  auto note = [&](rdd::Order& o) {
    if (!o.Fault().empty()) {
      *message = o.Fault();
      fault = true;
    }
  };
  for (const auto& o : bag->Orders()) {
    size_t steps = 0;
    for (uint32_t r = o->First(); steps < 100000; r = o->Next(r), ++steps) {
      note(*o);
      if (r == 0) break;
    }
    for (uint32_t r = o->Last(); steps < 200000; r = o->Prior(r), ++steps) {
      note(*o);
      if (r == 0) break;
    }
    o->Seek(rt::Value("M"), true);
    note(*o);
    o->Seek(rt::Value("ZZZZ"), false);
    note(*o);
    o->KeyCount();
    note(*o);
    o->Next(7);
    note(*o);
  }
  return fault;
}

TEST(IndexDamage, DamagedFilesAreReportedNamingTheFileNeverTrusted) {
  for (IndexKind kind : kKinds) {
    rddtest::ScratchDir dir;
    auto t = Table(20000);
    const std::string path = dir / (std::string("D.") + Name(kind));
    std::unique_ptr<rdd::OrderBag> bag;
    rdd::Order* o = nullptr;
    rdd::OrderSpec spec;
    spec.tag = "NAME";
    spec.keyText = "NAME";
    ASSERT_TRUE(rdd::CreateOrder(kind, path, spec, *t, &bag, &o).ok());
    bag.reset();
    const std::string good = rddtest::ReadFile(path);
    for (const Damage& d : kDamages) {
      SCOPED_TRACE(std::string(Name(kind)) + ": " + d.name);
      std::string bad = good;
      d.apply(kind, bad);
      rddtest::WriteFile(path, bad);
      std::string message;
      bool reported = Exercise(kind, path, *t, &message);
      if (d.mustFault) {
        EXPECT_TRUE(reported);
        EXPECT_NE(message.find(path), std::string::npos) << message;
      }
      // Reading never writes to the user's file.
      EXPECT_EQ(rddtest::ReadFile(path), bad);
    }
  }
}

// Random bytes and pointer-like values over a valid file: every read path still ends.
TEST(IndexDamage, RandomCorruptionNeverHangsOrCrashes) {
  for (IndexKind kind : kKinds) {
    SCOPED_TRACE(Name(kind));
    rddtest::ScratchDir dir;
    auto t = Table(3000);
    const std::string path = dir / (std::string("R.") + Name(kind));
    std::unique_ptr<rdd::OrderBag> bag;
    rdd::Order* o = nullptr;
    rdd::OrderSpec spec;
    spec.keyText = "NAME";
    ASSERT_TRUE(rdd::CreateOrder(kind, path, spec, *t, &bag, &o).ok());
    bag.reset();
    const std::string good = rddtest::ReadFile(path);
    std::mt19937 rng(static_cast<uint32_t>(kind) + 1);
    for (int round = 0; round < 150; ++round) {
      std::string bad = good;
      int edits = 1 + static_cast<int>(rng() % 4);
      for (int e = 0; e < edits; ++e) {
        size_t at = rng() % (bad.size() - 4);
        if (rng() % 2) {
          bad[at] = static_cast<char>(rng());
        } else {
          // A value that looks like a node address of this file.
          uint32_t page = static_cast<uint32_t>(rng() % (bad.size() / 512)) * 512;
          if (kind == IndexKind::Mdx) page /= 512;
          if (kind == IndexKind::Cdx && rng() % 2) {
            PutBe32(bad, at, page);
          } else {
            PutLe32(bad, at, page);
          }
        }
      }
      rddtest::WriteFile(path, bad);
      std::string message;
      Exercise(kind, path, *t, &message);
    }
  }
}

// Another program rewriting the file in place: what the reader meets while the file is
// inconsistent is reported, and once it is sound again the same open order reads it soundly.
TEST(IndexDamage, ReaderRecoversWhenTheFileIsSoundAgain) {
  for (IndexKind kind : kKinds) {
    SCOPED_TRACE(Name(kind));
    rddtest::ScratchDir dir;
    auto t = Table(5000);
    const std::string path = dir / (std::string("S.") + Name(kind));
    std::unique_ptr<rdd::OrderBag> bag;
    rdd::Order* o = nullptr;
    rdd::OrderSpec spec;
    spec.keyText = "NAME";
    ASSERT_TRUE(rdd::CreateOrder(kind, path, spec, *t, &bag, &o).ok());
    bag.reset();
    const std::string good = rddtest::ReadFile(path);
    std::unique_ptr<rdd::OrderBag> reader;
    ASSERT_TRUE(rdd::OpenBag(kind, path, *t, {true, true}, &reader).ok());
    rdd::Order& order = *reader->Orders()[0];
    const uint32_t first = order.First();
    ASSERT_NE(first, 0u);

    std::string bad = good;
    TreeSpots s = Spots(kind, bad);
    bad[s.rootCount] = static_cast<char>(0xFF);
    bad[s.rootCount + 1] = static_cast<char>(0x7F);
    rddtest::WriteFile(path, bad);  // in place: the reader's open file sees it
    // The cached path may still answer; a seek from the root meets the damage.
    order.Seek(rt::Value("Q"), true);
    EXPECT_FALSE(order.Fault().empty());

    rddtest::WriteFile(path, good);
    EXPECT_EQ(order.First(), first);
    EXPECT_TRUE(order.Fault().empty()) << order.Fault();
    EXPECT_EQ(order.KeyCount(), 5000u);
  }
}

// Another program rewriting a sound file in place (the same keys, on other records): the next
// walk from the top of a shared reader that had read the whole order reads the file as it is now.
TEST(IndexDamage, NewPassOfASharedReaderReadsTheRewrittenFile) {
  const uint32_t rows = 5000;
  for (IndexKind kind : kKinds) {
    SCOPED_TRACE(Name(kind));
    rddtest::ScratchDir dir;
    auto t = Table(rows);
    auto reversed = Table(rows, true);
    const std::string path = dir / (std::string("P.") + Name(kind));
    const std::string other = dir / (std::string("Q.") + Name(kind));
    rdd::OrderSpec spec;
    spec.keyText = "NAME";
    for (auto [file, table] : {std::pair{path, t.get()}, std::pair{other, reversed.get()}}) {
      std::unique_ptr<rdd::OrderBag> bag;
      rdd::Order* o = nullptr;
      ASSERT_TRUE(rdd::CreateOrder(kind, file, spec, *table, &bag, &o).ok());
    }
    const std::string rewritten = rddtest::ReadFile(other);
    ASSERT_EQ(rewritten.size(), rddtest::ReadFile(path).size());
    std::unique_ptr<rdd::OrderBag> reader;
    ASSERT_TRUE(rdd::OpenBag(kind, path, *t, {true, true}, &reader).ok());
    rdd::Order& order = *reader->Orders()[0];
    std::vector<uint32_t> before;
    for (uint32_t r = order.First(); r != 0; r = order.Next(r)) before.push_back(r);
    ASSERT_EQ(before.size(), rows);

    rddtest::WriteFile(path, rewritten);  // in place: the reader's open file sees it
    std::vector<uint32_t> after;
    for (uint32_t r = order.First(); r != 0 && after.size() <= rows; r = order.Next(r))
      after.push_back(r);
    EXPECT_TRUE(order.Fault().empty()) << order.Fault();
    ASSERT_EQ(after.size(), rows);
    for (size_t i = 0; i < rows; ++i) ASSERT_EQ(after[i], rows + 1 - before[i]) << i;
  }
}

}  // namespace
