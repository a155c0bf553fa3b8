// Index builds larger than the sort's memory: runs sorted into a scratch file and merged must give
// the very file an in-memory build gives (order, keys, duplicates, unique, descending, FOR), and
// the pieces they stand on (the sorter, entry lists sharing equal keys, the piecewise writer)
// must keep their contracts.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IndexTestTable.h"
#include "TestFiles.h"
#include "platform/rdd/Order.h"
#include "platform/rdd/SortRuns.h"
#include "platform/rdd/detail/IndexFile.h"
#include "platform/rdd/detail/IndexTree.h"
#include "platform/runtime/Text.h"

namespace {

using indextest::MemTable;
using rdd::IndexKind;

// Sort runs of `bytes` for the life of the object.
class RunBytes {
 public:
  explicit RunBytes(size_t bytes) { rdd::SetSortRunBytes(bytes); }
  ~RunBytes() { rdd::SetSortRunBytes(0); }
};

// Columns: 0 NAME C(12) (few distinct values, many repeated), 1 CODE C(8) (every value its own),
// 2 AMOUNT N(8,2) (repeats and negatives), 3 DAY D, 4 OK L.
std::unique_ptr<MemTable> ManyRows(int rows) {
  auto t = std::make_unique<MemTable>(std::vector<rt::Value>{
      rt::Value(std::string(12, ' ')), rt::Value(std::string(8, ' ')),
      rt::Value::FromFloat(0, 8, 2), rt::Value(rt::Date{}), rt::Value(false)});
  std::mt19937 random(20261227);
  const char* const names[] = {"ADAMS", "baker", "Clark", "DAVIS", "evans", "ADAMS "};
  for (int i = 0; i < rows; ++i) {
    std::string name = names[random() % 6];
    name.resize(12, ' ');
    std::string code = std::to_string(100000 + (i * 7919) % 90001);
    code.resize(8, ' ');
    const double amount = static_cast<double>(static_cast<int>(random() % 401) - 200) / 4;
    t->Add({rt::Value(name), rt::Value(code), rt::Value::FromFloat(amount, 8, 2),
            rt::Value(rt::Date::FromYmd(2026, 1 + static_cast<int>(random() % 12),
                                        1 + static_cast<int>(random() % 28))),
            rt::Value(random() % 3 == 0)});
  }
  t->Define("NAME", t->Column(0));
  t->Define("CODE", t->Column(1));
  t->Define("AMOUNT", t->Column(2));
  t->Define("DAY", t->Column(3));
  t->Define("OK", t->Column(4));
  t->Define("UPPER(NAME)", rt::MakeBlock([p = t.get()](rt::Args) {
              return rt::Value(rt::Upper(p->Field(0).AsString()));
            }));
  t->Define("AMOUNT>0", rt::MakeBlock([p = t.get()](rt::Args) {
              return rt::Value(p->Field(2).AsDouble() > 0);
            }));
  return t;
}

std::vector<uint32_t> Walk(rdd::Order& o) {
  std::vector<uint32_t> out;
  for (uint32_t r = o.First(); r != 0 && out.size() < 100000; r = o.Next(r)) out.push_back(r);
  return out;
}

struct BuildCase {
  const char* key;
  bool unique;
  bool descending;
  const char* cond;
};
const BuildCase kBuildCases[] = {
    {"NAME", false, false, ""},         {"UPPER(NAME)", true, false, ""},
    {"CODE", false, false, ""},         {"CODE", false, true, ""},
    {"AMOUNT", false, false, ""},       {"AMOUNT", true, true, ""},
    {"DAY", false, true, ""},           {"OK", false, false, ""},
    {"NAME", false, false, "AMOUNT>0"},
};

// The index file one build writes, and its order's walk.
struct Built {
  std::string bytes;
  std::vector<uint32_t> walk;
  uint32_t keys = 0;
};

Built Build(IndexKind kind, MemTable& t, const BuildCase& c) {
  rddtest::ScratchDir dir;
  const std::string path = dir / ("MANY" + std::string(rdd::BagExtension(kind)));
  rdd::OrderSpec spec;
  spec.tag = "MANY";
  spec.keyText = c.key;
  spec.unique = c.unique;
  spec.descending = c.descending;
  spec.forText = c.cond;
  std::unique_ptr<rdd::OrderBag> bag;
  rdd::Order* order = nullptr;
  const rdd::Status s = rdd::CreateOrder(kind, path, spec, t, &bag, &order);
  EXPECT_TRUE(s.ok()) << s.Message();
  Built out;
  if (!order) return out;
  out.walk = Walk(*order);
  out.keys = order->KeyCount();
  bag.reset();
  out.bytes = rddtest::ReadFile(path);
  // The scratch file of the sort leaves nothing behind beside the index.
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1u);
  return out;
}

TEST(IndexSortRuns, BuildsPastTheSortsMemoryWriteTheFileAnInMemoryBuildWrites) {
  auto t = ManyRows(3000);
  for (IndexKind kind : {IndexKind::Cdx, IndexKind::Ntx, IndexKind::Mdx}) {
    for (const BuildCase& c : kBuildCases) {
      SCOPED_TRACE(std::string(rdd::BagExtension(kind)) + " " + c.key +
                   (c.unique ? " unique" : "") + (c.descending ? " descending" : "") + " for " +
                   c.cond);
      const Built whole = Build(kind, *t, c);
      Built spilled;
      {
        RunBytes small(1024);  // a few dozen keys a run: a hundred runs and more
        spilled = Build(kind, *t, c);
      }
      ASSERT_FALSE(whole.bytes.empty());
      EXPECT_EQ(spilled.bytes, whole.bytes);
      EXPECT_EQ(spilled.walk, whole.walk);
      EXPECT_EQ(spilled.keys, whole.keys);
      EXPECT_EQ(whole.walk.size(), whole.keys);
    }
  }
}

TEST(IndexSortRuns, SorterGivesEntriesInOrderAndEqualOnesByNumber) {
  // Runs of few distinct entries sort by their groups, runs of many by comparisons.
  for (const size_t runBytes : {size_t{0}, size_t{64}, size_t{1000}})
    for (const unsigned spread : {2u, 256u}) {
      SCOPED_TRACE(std::to_string(runBytes) + " bytes, spread " + std::to_string(spread));
      RunBytes bytes(runBytes);
      rddtest::ScratchDir dir;
      std::mt19937 random(7);
      std::vector<std::pair<std::string, uint32_t>> entries;
      rdd::SortRuns sorter(dir.path(), 3);
      auto compare = [](std::string_view a, std::string_view b) { return a.compare(b); };
      for (uint32_t n = 1; n <= 2000; ++n) {
        std::string e = {static_cast<char>('a' + random() % 4),
                         static_cast<char>('a' + random() % 3),
                         static_cast<char>(random() % spread)};
        entries.emplace_back(e, n);
        ASSERT_TRUE(sorter.Add(e, n, compare).ok());
      }
      EXPECT_EQ(sorter.Spilled() > 0, runBytes != 0);
      std::stable_sort(entries.begin(), entries.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      std::vector<std::pair<std::string, uint32_t>> got;
      ASSERT_TRUE(sorter
                      .Finish(compare, [&](std::string_view e,
                                           uint32_t n) { got.emplace_back(std::string(e), n); })
                      .ok());
      EXPECT_EQ(got, entries);
    }
}

TEST(IndexSortRuns, EntryListHoldsEqualNeighboursOnceAndAnswersEveryKey) {
  const char* const keys[] = {"aa", "aa", "ab", "ac", "ac", "ac", "ad", "aa", "aa", "ae"};
  rdd::detail::EntryList list;
  list.keyLength = 2;
  for (uint32_t i = 0; i < 10; ++i) list.Add(keys[i], i + 1);
  EXPECT_EQ(list.keys, "aaabacadaaae");
  ASSERT_EQ(list.Size(), 10u);
  // In order, backwards and out of order, as the formats' writers ask.
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(list.Key(i), keys[i]) << i;
  for (size_t i = 10; i-- > 0;) EXPECT_EQ(list.Key(i), keys[i]) << i;
  for (size_t i : {7u, 0u, 9u, 3u, 5u, 1u}) EXPECT_EQ(list.Key(i), keys[i]) << i;
  EXPECT_EQ(list.MaxRecno(), 10u);

  rdd::detail::EntryList distinct;
  distinct.keyLength = 1;
  for (const char* k : {"a", "b", "c"}) distinct.Add(k, 1);
  EXPECT_TRUE(distinct.starts.empty());
  EXPECT_EQ(distinct.Key(2), "c");
}

TEST(IndexSortRuns, WriterPatchesWrittenAndGatheredBytesAndReplacesOnlyOnCommit) {
  rddtest::ScratchDir dir;
  const std::string path = dir / "OUT.CDX";
  rddtest::WriteFile(path, "old");
  ::chmod(path.c_str(), 0640);
  std::string expected;
  {
    rdd::detail::IndexWriter w(path);
    const std::string piece(300000, 'x');
    for (int i = 0; i < 5; ++i) {  // past the part gathered in memory
      w.Append(piece);
      expected += piece;
    }
    w.Append("tail");
    expected += "tail";
    w.PatchLe(0, 0x04030201, 4);  // long written to the file
    expected.replace(0, 4, "\x01\x02\x03\x04");
    w.Patch(expected.size() - 6, "ABCD");  // across the last piece and the gathered tail
    expected.replace(expected.size() - 6, 4, "ABCD");
    EXPECT_EQ(rddtest::ReadFile(path), "old");
    ASSERT_TRUE(w.Commit().ok());
  }
  EXPECT_EQ(rddtest::ReadFile(path), expected);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  {
    rdd::detail::IndexWriter abandoned(path);
    abandoned.Append(std::string(2 << 20, 'y'));
  }
  EXPECT_EQ(rddtest::ReadFile(path), expected);
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1u);
}

}  // namespace
