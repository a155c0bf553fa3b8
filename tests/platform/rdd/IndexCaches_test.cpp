// What index reading keeps is bounded (blocks of the file, parsed nodes); past the bounds the
// answers stay those of the file: pieces read where blocks take each other's place, and walks
// and seeks through a tree whose parsed leaves pass the bound many times over.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IndexTestTable.h"
#include "TestFiles.h"
#include "platform/rdd/Order.h"
#include "platform/rdd/detail/IndexFile.h"

namespace {

using indextest::MemTable;

// The byte at offset `at` of the pattern file.
char PatternAt(uint64_t at) {
  return static_cast<char>((at * 7 + at / 4096) % 251);
}

TEST(IndexCaches, PiecesReadAcrossBlocksThatShareASlotAreTheFilesBytes) {
  rddtest::ScratchDir dir;
  const std::string path = dir / "BIG.CDX";
  const uint64_t size = (uint64_t{5} << 20) + 123;  // past the 4 MiB of blocks kept
  std::string bytes(static_cast<size_t>(size), '\0');
  for (uint64_t i = 0; i < size; ++i) bytes[static_cast<size_t>(i)] = PatternAt(i);
  rddtest::WriteFile(path, bytes);

  rdd::detail::IndexFile file;
  ASSERT_TRUE(file.Open(path).ok());
  // Offsets 4 MiB apart fall on one slot; pieces cross block borders and the file's end.
  const struct {
    uint64_t at;
    size_t length;
  } kPieces[] = {{0, 512},        {4 << 20, 512},      {4090, 20},         {(4 << 20) + 4090, 20},
                 {0, 512},        {size - 100, 100},   {1 << 20, 9000},    {(5 << 20) - 4000, 100},
                 {4 << 20, 4096}, {size - 4097, 4097}, {4096 * 1023, 8192}};
  std::string out;
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& p : kPieces) {
      SCOPED_TRACE(std::to_string(p.at) + " + " + std::to_string(p.length));
      ASSERT_TRUE(file.Read(p.at, p.length, out));
      EXPECT_EQ(out, bytes.substr(static_cast<size_t>(p.at), p.length));
    }
  }
  EXPECT_FALSE(file.Read(size - 10, 11, out));
}

TEST(IndexCaches, WalksAndSeeksStayRightPastTheParsedNodesKept) {
  // Long keys of few values: each leaf parses into some 20 KB, so a walk passes the 4 MiB of
  // parsed nodes kept many times over.
  const std::string values[] = {std::string(200, 'b'), std::string(199, 'a') + "z",
                                std::string(200, 'c'), std::string(200, 'a')};
  auto t = std::make_unique<MemTable>(std::vector<rt::Value>{rt::Value(std::string(200, ' '))});
  const uint32_t kRows = 60000;
  for (uint32_t i = 0; i < kRows; ++i) t->Add({rt::Value(values[(i * 7 + i / 3) % 4])});
  t->Define("KEY", t->Column(0));

  rddtest::ScratchDir dir;
  rdd::OrderSpec spec;
  spec.tag = "KEY";
  spec.keyText = "KEY";
  std::unique_ptr<rdd::OrderBag> bag;
  rdd::Order* order = nullptr;
  const rdd::Status s =
      rdd::CreateOrder(rdd::IndexKind::Cdx, dir / "LONG.CDX", spec, *t, &bag, &order);
  ASSERT_TRUE(s.ok()) << s.Message();

  // The expected order: by value, then by record.
  std::vector<uint32_t> expected(kRows);
  for (uint32_t i = 0; i < kRows; ++i) expected[i] = i + 1;
  std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
    return values[((a - 1) * 7 + (a - 1) / 3) % 4] < values[((b - 1) * 7 + (b - 1) / 3) % 4];
  });
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<uint32_t> forward;
    for (uint32_t r = order->First(); r != 0 && forward.size() <= kRows; r = order->Next(r))
      forward.push_back(r);
    EXPECT_EQ(forward, expected);
    std::vector<uint32_t> backward;
    for (uint32_t r = order->Last(); r != 0 && backward.size() <= kRows; r = order->Prior(r))
      backward.push_back(r);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, expected);
  }
  // Each value's first record, found by seeking it.
  for (const std::string& v : values) {
    const rdd::SeekResult found = order->Seek(rt::Value(v), false);
    ASSERT_TRUE(found.found);
    const auto first = std::find_if(expected.begin(), expected.end(), [&](uint32_t r) {
      return values[((r - 1) * 7 + (r - 1) / 3) % 4] == v;
    });
    EXPECT_EQ(found.recno, *first);
  }
  EXPECT_TRUE(order->Fault().empty()) << order->Fault();
}

}  // namespace
