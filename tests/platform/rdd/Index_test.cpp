/*
 * Builds small in-memory tables, creates CDX, NTX and MDX index files over them in a scratch
 * directory, and checks what the orders answer. The reference is computed apart from the index
 * code: Expected sorts the evaluated keys, and Walk and WalkBack collect the order's record
 * numbers for comparison. Many tests then drop the bag and open the file again, so that the second
 * round of checks rests on the stored tree. Record numbers start at 1, and 0 stands for no record
 * throughout. Order pointers are raw and are used only while the bag they came from is open.
 */
#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IndexTestTable.h"
#include "TestFiles.h"
#include "platform/rdd/Order.h"
#include "platform/runtime/Text.h"

namespace {

using indextest::MemTable;
using rdd::IndexKind;

constexpr IndexKind kAllKinds[] = {IndexKind::Cdx, IndexKind::Ntx, IndexKind::Mdx};

// Labels the format in failure traces; anything that is neither Cdx nor Ntx reads as MDX, so a new
// kind needs its own branch here.
const char* KindName(IndexKind k) {
  return k == IndexKind::Cdx ? "CDX" : (k == IndexKind::Ntx ? "NTX" : "MDX");
}

rt::Date Day(int y, int m, int d) {
  return rt::Date::FromYmd(y, m, d);
}

// Columns: 0 NAME C(10), 1 AMOUNT N(8,2), 2 BORN D, 3 ACTIVE L.
std::unique_ptr<MemTable> PeopleTable() {
  // The values given to the constructor form the blank record. It fixes the key width when there
  // are no rows yet, so its string has the full ten characters.
  auto t = std::make_unique<MemTable>(
      std::vector<rt::Value>{rt::Value("          "), rt::Value::FromFloat(0, 8, 2),
                             rt::Value(rt::Date{}), rt::Value(false)});
  // Row position gives the record number, and the seek and navigation tables below hard-code those
  // numbers, so rows must not be reordered. The values overlap on purpose for the tests: records 2
  // and 6 share ADAMS, 4 starts with the same letters, 1 and 3 share a birth date, and 8 equals 1
  // only in upper case. By NAME the order is 2, 6, 4, 7, 3, 1, 5, 8.
  const struct {
    const char* name;
    double amount;
    int y, m, d;
    bool active;
  } rows[] = {
      {"SMITH     ", 12.5, 1970, 5, 1, true},    {"ADAMS     ", -3.25, 1985, 1, 20, false},
      {"MILLER    ", 0, 1970, 5, 1, true},       {"ADAMSON   ", 1000, 2001, 12, 31, true},
      {"ZED       ", -1000, 1950, 2, 28, false}, {"ADAMS     ", 7, 1999, 7, 7, true},
      {"BROWN     ", -0.5, 1985, 1, 19, false},  {"smith     ", 99999.99, 2020, 2, 29, true},
  };
  for (const auto& r : rows) {
    t->Add({rt::Value(r.name), rt::Value::FromFloat(r.amount, 8, 2), rt::Value(Day(r.y, r.m, r.d)),
            rt::Value(r.active)});
  }
  t->Define("NAME", t->Column(0));
  t->Define("AMOUNT", t->Column(1));
  t->Define("BORN", t->Column(2));
  t->Define("ACTIVE", t->Column(3));
  // The block captures the bare table pointer. That stays valid after the return, because moving
  // the unique_ptr does not move the table it owns.
  t->Define("UPPER(NAME)", rt::MakeBlock([p = t.get()](rt::Args) {
              return rt::Value(rt::Upper(p->Field(0).AsString()));
            }));
  t->Define("AMOUNT>0", rt::MakeBlock([p = t.get()](rt::Args) {
              return rt::Value(p->Field(1).AsDouble() > 0);
            }));
  return t;
}

// Orders two key values as the index must: strings by bytes, the rest by value.
bool ValueLess(const rt::Value& a, const rt::Value& b) {
  // Only the type of a is examined, so both values must come from the same key expression. Byte
  // comparison puts "ZED" before "smith", since capitals have lower codes. The last line handles
  // logicals, with false before true.
  if (a.IsString()) return a.AsString() < b.AsString();
  if (a.IsNumber()) return a.AsDouble() < b.AsDouble();
  if (a.IsDate()) return a.AsDate().julian < b.AsDate().julian;
  return !a.AsLogical() && b.AsLogical();
}

std::vector<uint32_t> Walk(rdd::Order& o) {
  std::vector<uint32_t> out;
  // A return of 0 ends the walk. The size cap stops a damaged order that runs in a circle; it is
  // well above the 20000 rows of the largest table here, so it cannot cut a correct walk short.
  for (uint32_t r = o.First(); r != 0 && out.size() < 100000; r = o.Next(r)) out.push_back(r);
  return out;
}

std::vector<uint32_t> WalkBack(rdd::Order& o) {
  std::vector<uint32_t> out;
  for (uint32_t r = o.Last(); r != 0 && out.size() < 100000; r = o.Prior(r)) out.push_back(r);
  // Turned round so that the result can be compared directly with Walk.
  std::reverse(out.begin(), out.end());
  return out;
}

// The records in key order as a stable sort of the key values gives them.
std::vector<uint32_t> Expected(MemTable& t, const std::string& expr, bool descending = false,
                               bool unique = false, const std::string& forExpr = "") {
  // The error text is not looked at and the block is dereferenced directly, so expr must be a text
  // the table has defined.
  std::string error;
  rt::BlockRef key = t.Compile(expr, &error);
  rt::BlockRef cond = forExpr.empty() ? nullptr : t.Compile(forExpr, &error);
  std::vector<std::pair<rt::Value, uint32_t>> keys;
  // Keys are gathered in record order, which is what lets the stable sort leave equal keys in
  // ascending record order.
  for (uint32_t r = 1; r <= t.RecordCount(); ++r) {
    if (cond && !t.EvalAt(r, *cond).AsLogical()) continue;
    keys.emplace_back(t.EvalAt(r, *key), r);
  }
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return ValueLess(a.first, b.first); });
  // std::unique keeps the first of each run, which is the lowest record number. This happens
  // before the reversal for descending orders, so the survivor is the same in both directions: for
  // BORN, records 1 and 3 share 1970-05-01 and record 1 stays, giving 8, 4, 6, 2, 7, 1, 5 when
  // descending.
  if (unique) {
    auto same = [](const auto& a, const auto& b) {
      return !ValueLess(a.first, b.first) && !ValueLess(b.first, a.first);
    };
    keys.erase(std::unique(keys.begin(), keys.end(), same), keys.end());
  }
  std::vector<uint32_t> out;
  for (auto& k : keys) out.push_back(k.second);
  // A descending order is the ascending one walked from its end (equal keys too).
  if (descending) std::reverse(out.begin(), out.end());
  return out;
}

// Same keys in the same order, and the same records within each run of equal keys. Equal keys
// may come in either record order in a descending order (files of some formats hold them
// highest first, others are walked backwards).
::testing::AssertionResult SameOrder(MemTable& t, const std::string& expr,
                                     const std::vector<uint32_t>& got,
                                     const std::vector<uint32_t>& want) {
  // The sizes must match first, because the slices taken from got below use positions worked out
  // from want.
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << got.size() << " entries, expected " << want.size();
  }
  std::string error;
  rt::BlockRef key = t.Compile(expr, &error);
  auto same = [](const rt::Value& a, const rt::Value& b) {
    return !ValueLess(a, b) && !ValueLess(b, a);
  };
  // Each pass handles one run of equal keys and jumps to its end. The run holds at least want[i]
  // itself, so i moves forward every time. In descending NAME order the expected tail is 4, 6, 2:
  // a result of 4, 2, 6 passes, since 6 and 2 share a key, while 6, 4, 2 fails at the run of
  // record 4.
  for (size_t i = 0; i < got.size();) {
    rt::Value k = t.EvalAt(want[i], *key);
    size_t j = i;
    while (j < want.size() && same(t.EvalAt(want[j], *key), k)) ++j;
    std::vector<uint32_t> a(got.begin() + static_cast<std::ptrdiff_t>(i),
                            got.begin() + static_cast<std::ptrdiff_t>(j));
    std::vector<uint32_t> b(want.begin() + static_cast<std::ptrdiff_t>(i),
                            want.begin() + static_cast<std::ptrdiff_t>(j));
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    // Only record numbers are compared. Equal sets of records within the same run already mean
    // equal keys.
    if (a != b) return ::testing::AssertionFailure() << "entries differ from position " << i;
    i = j;
  }
  return ::testing::AssertionSuccess();
}

// The extension comes from the library, so the tests use the name each format expects.
std::string Path(const rddtest::ScratchDir& dir, IndexKind kind, const std::string& base) {
  return dir / (base + std::string(rdd::BagExtension(kind)));
}

rdd::Order* Create(IndexKind kind, const std::string& path, MemTable& t, rdd::OrderSpec spec,
                   std::unique_ptr<rdd::OrderBag>& bag) {
  // Stays null when creation fails, which is why callers test the result with ASSERT_NE. The check
  // on the status is an EXPECT because gtest's ASSERT macros return without a value and cannot be
  // used in a function that returns one.
  rdd::Order* order = nullptr;
  rdd::Status s = rdd::CreateOrder(kind, path, spec, t, &bag, &order);
  EXPECT_TRUE(s.ok()) << s.Message();
  return order;
}

// An empty tag leaves the naming to the bag, and the order then takes the base name of its file.
// An empty cond means that no record is filtered out.
rdd::OrderSpec Spec(const std::string& tag, const std::string& key, bool unique = false,
                    bool descending = false, const std::string& cond = "") {
  rdd::OrderSpec s;
  s.tag = tag;
  s.keyText = key;
  s.unique = unique;
  s.descending = descending;
  s.forText = cond;
  return s;
}

// ---- key order

struct OrderCase {
  const char* key;
  bool unique;
  bool descending;
  const char* cond;
};
// Covers each key type in ascending order, then unique, descending, both together, and a FOR
// condition, without trying every combination.
const OrderCase kOrderCases[] = {
    {"NAME", false, false, ""},   {"UPPER(NAME)", false, false, ""},
    {"AMOUNT", false, false, ""}, {"BORN", false, false, ""},
    {"ACTIVE", false, false, ""}, {"UPPER(NAME)", true, false, ""},
    {"NAME", false, true, ""},    {"AMOUNT", false, true, ""},
    {"BORN", true, true, ""},     {"NAME", false, false, "AMOUNT>0"},
};

TEST(IndexOrder, KeyOrderEqualsSortOfKeysBeforeAndAfterReopen) {
  for (IndexKind kind : kAllKinds) {
    for (const OrderCase& c : kOrderCases) {
      SCOPED_TRACE(std::string(KindName(kind)) + " " + c.key + (c.unique ? " unique" : "") +
                   (c.descending ? " descending" : "") + " for " + c.cond);
      rddtest::ScratchDir dir;
      auto t = PeopleTable();
      std::unique_ptr<rdd::OrderBag> bag;
      rdd::Order* o = Create(kind, Path(dir, kind, "PEOPLE"), *t,
                             Spec("", c.key, c.unique, c.descending, c.cond), bag);
      ASSERT_NE(o, nullptr);
      auto expected = Expected(*t, c.key, c.descending, c.unique, c.cond);
      EXPECT_TRUE(SameOrder(*t, c.key, Walk(*o), expected));
      // Forward and backward walks must agree exactly, even where the order of equal keys is left
      // open against the reference.
      EXPECT_EQ(Walk(*o), WalkBack(*o));
      // Only ascending orders promise record order among equal keys. Descending ones were compared
      // run by run above.
      if (!c.descending) {
        EXPECT_EQ(Walk(*o), expected);  // equal keys in record order
      }
      EXPECT_EQ(o->KeyCount(), expected.size());
      EXPECT_EQ(o->TagName(), "PEOPLE");
      // Closes the file, so that the checks that follow see what was stored and not what the first
      // bag held in memory.
      bag.reset();

      std::unique_ptr<rdd::OrderBag> again;
      rdd::Status s = rdd::OpenBag(kind, Path(dir, kind, "PEOPLE"), *t, {}, &again);
      ASSERT_TRUE(s.ok()) << s.Message();
      ASSERT_EQ(again->Orders().size(), 1u);
      rdd::Order& r = *again->Orders()[0];
      // Key text, condition and both flags must come back from the file itself, as OpenBag is
      // given nothing but the path and the table.
      EXPECT_EQ(r.KeyText(), c.key);
      EXPECT_EQ(r.ForText(), c.cond);
      EXPECT_EQ(r.Unique(), c.unique);
      EXPECT_EQ(r.Descending(), c.descending);
      EXPECT_TRUE(SameOrder(*t, c.key, Walk(r), expected));
      // Read after the walk, so that trouble met while reading pages shows up here even if the
      // record list happened to match.
      EXPECT_TRUE(r.Fault().empty()) << r.Fault();
    }
  }
}

// ---- seek

struct SeekCase {
  const char* key;
  bool descending;
  bool unique;
  const char* cond;
  rt::Value value;
  // With soft set, a miss lands on the next entry in the order instead of giving 0; found stays
  // false in that case.
  bool soft;
  uint32_t recno;
  bool found;
};

// The expected numbers follow from the people rows. "C" has no match in NAME, so a soft seek goes
// on to MILLER, record 3, when ascending and to BROWN, record 7, when descending. "ADAMS" finds
// record 2 when ascending, but record 4 when descending, because ADAMSON also begins with those
// letters and comes first there. A value longer than the key matches on the key's ten characters,
// as "SMITH     X" does. A nil or a value of another type gives 0 even when soft.
std::vector<SeekCase> SeekCases() {
  const rt::Value nil;
  return {
      // character keys match on the value's length; trailing blanks of the value count
      {"NAME", false, false, "", "ADAMS", false, 2, true},
      {"NAME", false, false, "", "ADAMS ", false, 2, true},
      {"NAME", false, false, "", "ADAMSO", false, 4, true},
      {"NAME", false, false, "", "ADAMS  X", false, 0, false},
      {"NAME", false, false, "", "B", false, 7, true},
      {"NAME", false, false, "", "C", false, 0, false},
      {"NAME", false, false, "", "C", true, 3, false},
      {"NAME", false, false, "", "zzz", true, 0, false},
      {"NAME", false, false, "", "", false, 2, true},
      {"NAME", false, false, "", "SMITH     X", false, 1, true},
      {"NAME", false, false, "", nil, true, 0, false},
      {"NAME", false, false, "", rt::Value(5), true, 0, false},
      // numbers by value, negatives first
      {"AMOUNT", false, false, "", rt::Value(-3.25), false, 2, true},
      {"AMOUNT", false, false, "", rt::Value(-1.0), false, 0, false},
      {"AMOUNT", false, false, "", rt::Value(-1.0), true, 7, false},
      {"AMOUNT", false, false, "", rt::Value(0), false, 3, true},
      {"AMOUNT", false, false, "", rt::Value(7), false, 6, true},
      {"AMOUNT", false, false, "", rt::Value(13.0), true, 4, false},
      {"AMOUNT", false, false, "", rt::Value(100000.0), true, 0, false},
      {"AMOUNT", false, false, "", "7", true, 0, false},
      // dates; the empty date sorts first
      {"BORN", false, false, "", Day(1970, 5, 1), false, 1, true},
      {"BORN", false, false, "", Day(1985, 1, 20), false, 2, true},
      {"BORN", false, false, "", Day(1985, 1, 1), true, 7, false},
      {"BORN", false, false, "", rt::Date{}, true, 5, false},
      // logicals
      {"ACTIVE", false, false, "", true, false, 1, true},
      {"ACTIVE", false, false, "", false, false, 2, true},
      // descending: the first entry in the order at or below the value
      {"NAME", true, false, "", "ADAMS", false, 4, true},
      {"NAME", true, false, "", "C", false, 0, false},
      {"NAME", true, false, "", "C", true, 7, false},
      {"NAME", true, false, "", "AA", true, 0, false},
      {"AMOUNT", true, false, "", rt::Value(1.0), true, 3, false},
      // unique keeps the first record of each key; FOR keeps only its records
      {"UPPER(NAME)", false, true, "", "SMITH", false, 1, true},
      {"NAME", false, false, "AMOUNT>0", "ADAMS", false, 6, true},
      {"NAME", false, false, "AMOUNT>0", "BROWN", false, 0, false},
      {"NAME", false, false, "AMOUNT>0", "BROWN", true, 1, false},
  };
}

TEST(IndexSeek, ExactSoftPrefixPerKeyType) {
  for (IndexKind kind : kAllKinds) {
    for (const SeekCase& c : SeekCases()) {
      SCOPED_TRACE(std::string(KindName(kind)) + " " + c.key + (c.descending ? " desc" : "") +
                   " for " + c.cond + " value " +
                   (c.value.IsString() ? "\"" + c.value.AsString() + "\""
                                       : c.value.ValType() + std::string()) +
                   (c.soft ? " soft" : ""));
      rddtest::ScratchDir dir;
      auto t = PeopleTable();
      std::unique_ptr<rdd::OrderBag> bag;
      rdd::Order* o = Create(kind, Path(dir, kind, "P"), *t,
                             Spec("", c.key, c.unique, c.descending, c.cond), bag);
      ASSERT_NE(o, nullptr);
      rdd::SeekResult r = o->Seek(c.value, c.soft);
      EXPECT_EQ(r.recno, c.recno);
      EXPECT_EQ(r.found, c.found);
      // Walking on from a seek follows the order.
      if (r.recno != 0) {
        // The order is walked in full to get a reference for the neighbour, and that moves the
        // cursor to the end. The following Next must therefore find the sought record again by
        // itself.
        auto all = Walk(*o);
        auto at = std::find(all.begin(), all.end(), r.recno);
        ASSERT_NE(at, all.end());
        uint32_t next = o->Next(r.recno);
        // Past the last entry Next must give 0, so the end iterator is checked before it is read.
        EXPECT_EQ(next, at + 1 == all.end() ? 0u : *(at + 1));
      }
    }
  }
}

// Next and Prior from a record the order did not answer last locate it by its key.
// A numeric NTX key is the number's text at the key's width and decimals, rounded half away from
// zero as Str rounds; a seek builds its probe the same way, so 0.5 on an N(8,0) key finds 1.
TEST(IndexSeek, NtxNumericProbeRoundsAsTheKeysDo) {
  // The same five records serve both keys: N holds whole numbers and T holds tenths. Both lists
  // rise for the first four records and end with a negative one.
  MemTable t({rt::Value::FromFloat(0, 8, 0), rt::Value::FromFloat(0, 8, 1)});
  const double whole[] = {0, 1, 2, 3, -1};
  const double tenths[] = {0.1, 0.2, 0.3, 0.4, -0.3};
  for (size_t i = 0; i < 5; ++i)
    t.Add({rt::Value::FromFloat(whole[i], 8, 0), rt::Value::FromFloat(tenths[i], 8, 1)});
  t.Define("N", t.Column(0));
  t.Define("T", t.Column(1));
  struct Case {
    const char* key;
    double value;
    uint32_t recno;
  };
  // Half-to-even rounding would turn 2.5 into 2 and find record 3; rounding away from zero gives
  // 3, which is record 4. The 0.15 case is stricter still: the nearest double lies slightly below
  // 0.15, yet the probe has to become 0.2, record 2. And -0.49 has to match the key of plain 0,
  // record 1, without a stray minus sign.
  const Case cases[] = {
      {"N", 0.5, 2},   {"N", 1.5, 3},  {"N", 2.5, 4},  {"N", -0.5, 5},  {"N", 0.49, 1},
      {"N", -0.49, 1}, {"T", 0.25, 3}, {"T", 0.15, 2}, {"T", -0.25, 5}, {"T", 0.349, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
    rddtest::ScratchDir dir;
    std::unique_ptr<rdd::OrderBag> bag;
    rdd::Order* o = Create(IndexKind::Ntx, Path(dir, IndexKind::Ntx, "N"), t,
                           Spec("", c.key, false, false, ""), bag);
    ASSERT_NE(o, nullptr);
    const rdd::SeekResult r = o->Seek(rt::Value(c.value), false);
    EXPECT_EQ(r.recno, c.recno);
    EXPECT_TRUE(r.found);
  }
}

TEST(IndexNavigation, StepsFromAnyRecord) {
  struct Case {
    const char* cond;
    uint32_t from;
    uint32_t next;
    uint32_t prior;
  };
  // With AMOUNT>0 the NAME order holds 6, 4, 1, 8. Record 3 has amount 0 and is not in it, but
  // MILLER sorts between ADAMSON and SMITH, so its neighbours are 4 and 1. Record 2 has the same
  // key as record 6 and a lower number, so it stands just before the first entry: Next gives 6 and
  // Prior gives 0.
  const Case cases[] = {
      {"", 3, 1, 7},
      {"", 6, 4, 2},
      {"", 2, 6, 0},
      {"", 8, 0, 5},
      // record 2 fails the FOR condition: it continues from where its key sorts
      {"AMOUNT>0", 2, 6, 0},
      {"AMOUNT>0", 3, 1, 4},
  };
  for (IndexKind kind : kAllKinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(KindName(kind)) + " from " + std::to_string(c.from) + c.cond);
      rddtest::ScratchDir dir;
      auto t = PeopleTable();
      std::unique_ptr<rdd::OrderBag> bag;
      rdd::Order* o =
          Create(kind, Path(dir, kind, "P"), *t, Spec("", "NAME", false, false, c.cond), bag);
      ASSERT_NE(o, nullptr);
      // Moves the cursor away from the starting record, so Next has to locate that record instead
      // of stepping from where it already stands. First does the same for Prior below.
      o->Last();
      EXPECT_EQ(o->Next(c.from), c.next);
      o->First();
      EXPECT_EQ(o->Prior(c.from), c.prior);
    }
  }
}

// ---- large trees: several levels in every format

std::unique_ptr<MemTable> RandomTable(size_t rows, uint32_t seed) {
  auto t = std::make_unique<MemTable>(std::vector<rt::Value>{
      rt::Value(std::string(12, ' ')), rt::Value::FromFloat(0, 10, 2), rt::Value(rt::Date{})});
  // The fixed seed and the plain remainder give the same rows on every platform; the standard
  // fixes the output of mt19937 but not that of its distributions.
  std::mt19937 rng(seed);
  for (size_t i = 0; i < rows; ++i) {
    std::string name(12, ' ');
    // Lengths from 1 to 12 over six letters make long runs of duplicates. About one name in twelve
    // is a single letter, which in 20000 rows is roughly 280 records for each of the six.
    size_t len = 1 + rng() % 12;
    for (size_t k = 0; k < len; ++k) name[k] = static_cast<char>('A' + rng() % 6);
    // The cast to int comes before the subtraction, because an unsigned difference would wrap. The
    // amounts run from -10000.00 to 10000.00 and fit the ten-character field.
    double amount = static_cast<double>(static_cast<int>(rng() % 2000001) - 1000000) / 100.0;
    t->Add({rt::Value(name), rt::Value::FromFloat(amount, 10, 2),
            rt::Value(rt::Date{static_cast<int32_t>(2440000 + rng() % 20000)})});
  }
  t->Define("NAME", t->Column(0));
  t->Define("AMOUNT", t->Column(1));
  t->Define("BORN", t->Column(2));
  return t;
}

TEST(IndexLarge, MultiLevelTreesWalkSeekAndReopenWithoutReadingRecords) {
  auto t = RandomTable(20000, 7);
  for (IndexKind kind : kAllKinds) {
    for (const char* key : {"NAME", "AMOUNT", "BORN"}) {
      for (bool descending : {false, true}) {
        SCOPED_TRACE(std::string(KindName(kind)) + " " + key + (descending ? " desc" : ""));
        rddtest::ScratchDir dir;
        std::unique_ptr<rdd::OrderBag> bag;
        rdd::Order* o =
            Create(kind, Path(dir, kind, "BIG"), *t, Spec("", key, false, descending), bag);
        ASSERT_NE(o, nullptr);
        auto expected = Expected(*t, key, descending);
        EXPECT_TRUE(SameOrder(*t, key, Walk(*o), expected));
        bag.reset();

        std::unique_ptr<rdd::OrderBag> again;
        // Taken before the open, so that any key evaluation done while opening counts against the
        // limit below.
        size_t before = t->evaluations();
        ASSERT_TRUE(rdd::OpenBag(kind, Path(dir, kind, "BIG"), *t, {}, &again).ok());
        rdd::Order& r = *again->Orders()[0];
        std::string error;
        rt::BlockRef block = t->Compile(key, &error);
        // A step of 397 gives 51 probes over 20000 rows. The test itself evaluates at most three
        // keys per probe, which leaves the limit of 2000 mostly to the index code.
        for (size_t i = 0; i < expected.size(); i += 397) {
          rt::Value v = t->EvalAt(expected[i], *block);
          rdd::SeekResult sr = r.Seek(v, false);
          ASSERT_TRUE(sr.found);
          // The first entry of its key in the order: the one before it has another key.
          rt::Value got = t->EvalAt(sr.recno, *block);
          EXPECT_FALSE(ValueLess(got, v) || ValueLess(v, got));
          // Must be a different key, or Seek has landed inside a run of duplicates instead of at
          // its start. A result of 0 means that the run opens the order.
          uint32_t prior = r.Prior(sr.recno);
          if (prior != 0) {
            rt::Value p = t->EvalAt(prior, *block);
            EXPECT_TRUE(ValueLess(p, v) || ValueLess(v, p));
          }
        }
        // Opening and seeking used the file's tree: a handful of evaluations, not one per record.
        EXPECT_LT(t->evaluations() - before, 2000u);
        // Has to come after the evaluation count is checked, because SameOrder evaluates the key
        // of every record and would exceed the limit by itself.
        EXPECT_TRUE(SameOrder(*t, key, WalkBack(r), expected));
        EXPECT_EQ(r.KeyCount(), expected.size());
        // Steps from records the cursor does not stand on find them by key among duplicates.
        auto walk = Walk(r);
        // The bounds leave out the first and last entries, so both neighbours exist. Exact
        // equality is right here even for descending orders, since the reference is a walk of this
        // same order.
        for (size_t i = 1; i + 1 < walk.size(); i += 331) {
          r.First();
          EXPECT_EQ(r.Next(walk[i]), walk[i + 1]);
          r.Last();
          EXPECT_EQ(r.Prior(walk[i]), walk[i - 1]);
        }
      }
    }
  }
}

// ---- maintenance

TEST(IndexMaintenance, AppendAndKeyChangesKeepOrdersRightAcrossReopen) {
  for (IndexKind kind : kAllKinds) {
    for (bool unique : {false, true}) {
      SCOPED_TRACE(std::string(KindName(kind)) + (unique ? " unique" : ""));
      rddtest::ScratchDir dir;
      auto t = PeopleTable();
      std::unique_ptr<rdd::OrderBag> bag;
      rdd::Order* o = Create(kind, Path(dir, kind, "P"), *t, Spec("", "UPPER(NAME)", unique), bag);
      ASSERT_NE(o, nullptr);
      // The row goes into the table before Appended is called, because the order computes the key
      // from the record. Record 9 repeats the key ADAMS, so a unique order must leave it out.
      t->Add({rt::Value("ADAMS     "), rt::Value::FromFloat(1, 8, 2), rt::Value(Day(2000, 1, 1)),
              rt::Value(true)});
      o->Appended(9);
      t->Add({rt::Value("AAA       "), rt::Value::FromFloat(1, 8, 2), rt::Value(Day(2000, 1, 1)),
              rt::Value(true)});
      o->Appended(10);
      // BeforeChange has to run while the old value is still in place, and AfterChange once the
      // new one is. Together they let the order move the entry from ZED to ABC.
      o->BeforeChange(5);
      t->Set(5, 0, rt::Value("ABC       "));
      o->AfterChange(5);
      // Record 8 duplicates record 1's key: a unique order gains it once its key is new.
      o->BeforeChange(8);
      t->Set(8, 0, rt::Value("YATES     "));
      o->AfterChange(8);
      // A change to another field leaves the key as it was.
      o->BeforeChange(3);
      t->Set(3, 1, rt::Value::FromFloat(5, 8, 2));
      o->AfterChange(3);
      // The plain order should now read 10, 5, 2, 6, 9, 4, 7, 3, 1, 8, and the unique one 10, 5,
      // 2, 4, 7, 3, 1, 8.
      auto expected = Expected(*t, "UPPER(NAME)", false, unique);
      EXPECT_EQ(Walk(*o), expected);
      EXPECT_EQ(o->Seek("YATES", false).recno, 8u);
      // Flushing explicitly gives a status to check, which resetting the pointer does not.
      ASSERT_TRUE(bag->Flush().ok());
      bag.reset();
      std::unique_ptr<rdd::OrderBag> again;
      ASSERT_TRUE(rdd::OpenBag(kind, Path(dir, kind, "P"), *t, {}, &again).ok());
      EXPECT_EQ(Walk(*again->Orders()[0]), expected);
    }
  }
}

TEST(IndexMaintenance, ReadOnlyBagRefusesNewOrdersAndIgnoresChanges) {
  rddtest::ScratchDir dir;
  auto t = PeopleTable();
  std::unique_ptr<rdd::OrderBag> bag;
  ASSERT_NE(Create(IndexKind::Cdx, dir / "P.CDX", *t, Spec("MAIN", "NAME"), bag), nullptr);
  bag.reset();
  std::unique_ptr<rdd::OrderBag> ro;
  ASSERT_TRUE(rdd::OpenBag(IndexKind::Cdx, dir / "P.CDX", *t, {true, true}, &ro).ok());
  // Read after the open, so the comparison at the end covers the refused tag, the ignored append
  // and the closing of the bag.
  std::string before = rddtest::ReadFile(dir / "P.CDX");
  rdd::Order* created = nullptr;
  EXPECT_FALSE(ro->AddOrder(Spec("COL", "AMOUNT"), &created).ok());
  t->Add({rt::Value("AAA       "), rt::Value::FromFloat(1, 8, 2), rt::Value(Day(2000, 1, 1)),
          rt::Value(true)});
  ro->Orders()[0]->Appended(9);
  ro.reset();
  EXPECT_EQ(rddtest::ReadFile(dir / "P.CDX"), before);
}

// ---- several tags in one file

TEST(IndexCompound, TagsAddedReplacedAndFoundByNameAfterReopen) {
  // NTX is left out because such a file holds a single order.
  for (IndexKind kind : {IndexKind::Cdx, IndexKind::Mdx}) {
    SCOPED_TRACE(KindName(kind));
    rddtest::ScratchDir dir;
    auto t = PeopleTable();
    const std::string path = Path(dir, kind, "CROSS");
    std::unique_ptr<rdd::OrderBag> bag;
    ASSERT_NE(Create(kind, path, *t, Spec("MAIN", "NAME"), bag), nullptr);
    // Names are matched without regard to case, so "main" finds the tag created as MAIN.
    rdd::Order* main = bag->Find("main");
    ASSERT_NE(main, nullptr);
    rdd::Order* col = nullptr;
    ASSERT_TRUE(bag->AddOrder(Spec("COL", "AMOUNT"), &col).ok());
    ASSERT_NE(col, nullptr);
    EXPECT_EQ(bag->Find("MAIN"), main);  // earlier orders survive the rewrite
    EXPECT_EQ(Walk(*main), Expected(*t, "NAME"));
    EXPECT_EQ(Walk(*col), Expected(*t, "AMOUNT"));
    bag.reset();

    // CreateOrder on the existing file adds beside the others; the same name replaces.
    std::unique_ptr<rdd::OrderBag> more;
    // The bag pointer starts out empty here, so the two earlier tags counted below can only have
    // come from the file.
    ASSERT_NE(Create(kind, path, *t, Spec("BORN", "BORN", false, true), more), nullptr);
    ASSERT_EQ(more->Orders().size(), 3u);
    rdd::Order* replaced = nullptr;
    // "col" names the existing COL, so the count stays at three while key and uniqueness change.
    // The reopened bag below must show the new definition.
    ASSERT_TRUE(more->AddOrder(Spec("col", "UPPER(NAME)", true), &replaced).ok());
    ASSERT_EQ(more->Orders().size(), 3u);
    more.reset();

    std::unique_ptr<rdd::OrderBag> again;
    ASSERT_TRUE(rdd::OpenBag(kind, path, *t, {}, &again).ok());
    ASSERT_EQ(again->Orders().size(), 3u);
    ASSERT_NE(again->Find("Col"), nullptr);
    EXPECT_EQ(again->Find("COL")->KeyText(), "UPPER(NAME)");
    EXPECT_TRUE(again->Find("COL")->Unique());
    EXPECT_EQ(Walk(*again->Find("COL")), Expected(*t, "UPPER(NAME)", false, true));
    EXPECT_TRUE(SameOrder(*t, "BORN", Walk(*again->Find("BORN")), Expected(*t, "BORN", true)));
    EXPECT_EQ(Walk(*again->Find("MAIN")), Expected(*t, "NAME"));
    EXPECT_EQ(again->Find("NOPE"), nullptr);
    // Tag names are stored with ten characters; the full name still finds the tag.
    rdd::Order* longName = nullptr;
    // The name has twelve characters and is stored as its first ten, KW12345678. Find must shorten
    // the name it is given in the same way, or the last lookup would miss.
    ASSERT_TRUE(again->AddOrder(Spec("KW12345678AB", "NAME"), &longName).ok());
    EXPECT_EQ(longName->TagName(), "KW12345678");
    EXPECT_EQ(again->Find("kw12345678ab"), longName);
  }
}

// ---- limits and bad expressions

TEST(IndexErrors, LongKeysWorkUpToTheFormatLimitAndFailClearlyBeyond) {
  struct Case {
    IndexKind kind;
    size_t length;
    bool ok;
  };
  // Each format is tried at its longest key and at one byte more, so a limit that is off by one in
  // either direction fails a case.
  const Case cases[] = {
      {IndexKind::Cdx, 240, true},  {IndexKind::Cdx, 241, false}, {IndexKind::Ntx, 256, true},
      {IndexKind::Ntx, 257, false}, {IndexKind::Mdx, 100, true},  {IndexKind::Mdx, 101, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(KindName(c.kind)) + " " + std::to_string(c.length));
    rddtest::ScratchDir dir;
    auto t = RandomTable(3000, 3);
    t->Define("LONG", rt::MakeBlock([p = t.get(), n = c.length](rt::Args) {
                std::string s = p->Field(0).AsString();
                // Names are 12 characters wide, so this fills them up to n bytes. Dots are used
                // because trailing blanks count as padding, and the key should be occupied to its
                // last byte.
                s.resize(n, '.');
                return rt::Value(s);
              }));
    std::unique_ptr<rdd::OrderBag> bag;
    rdd::Order* o = nullptr;
    // Called directly and not through Create, which would report the expected refusals as
    // failures.
    rdd::Status s =
        rdd::CreateOrder(c.kind, Path(dir, c.kind, "L"), Spec("", "LONG"), *t, &bag, &o);
    EXPECT_EQ(s.ok(), c.ok) << s.Message();
    if (c.ok) {
      EXPECT_EQ(Walk(*o), Expected(*t, "LONG"));
    } else {
      EXPECT_NE(s.Message().find("key length"), std::string::npos) << s.Message();
    }
  }
}

TEST(IndexErrors, StoredExpressionThatDoesNotCompileNamesTheFile) {
  for (IndexKind kind : kAllKinds) {
    rddtest::ScratchDir dir;
    auto t = PeopleTable();
    std::unique_ptr<rdd::OrderBag> bag;
    ASSERT_NE(Create(kind, Path(dir, kind, "P"), *t, Spec("", "NAME"), bag), nullptr);
    bag.reset();
    // This table defines no expressions, so the stored key text NAME cannot be compiled and the
    // whole open has to fail. The message must carry both the path and the expression.
    MemTable other({rt::Value("x")});
    std::unique_ptr<rdd::OrderBag> again;
    rdd::Status s = rdd::OpenBag(kind, Path(dir, kind, "P"), other, {}, &again);
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.Message().find(Path(dir, kind, "P")), std::string::npos) << s.Message();
    EXPECT_NE(s.Message().find("NAME"), std::string::npos) << s.Message();
  }
}

TEST(IndexErrors, EmptyTableGivesEmptyOrderWithTheBlankRecordsKeyLength) {
  for (IndexKind kind : kAllKinds) {
    rddtest::ScratchDir dir;
    MemTable t({rt::Value("     ")});
    t.Define("C", t.Column(0));
    std::unique_ptr<rdd::OrderBag> bag;
    rdd::Order* o = Create(kind, Path(dir, kind, "E"), t, Spec("", "C"), bag);
    ASSERT_NE(o, nullptr);
    // There is no record to measure, so the length comes from the five blanks of the blank record.
    EXPECT_EQ(o->KeyLength(), 5);
    EXPECT_EQ(o->First(), 0u);
    EXPECT_EQ(o->Seek("A", true).recno, 0u);
    // The first entry goes into a tree that has none, which is a separate case from inserting
    // beside existing keys.
    t.Add({rt::Value("B    ")});
    o->Appended(1);
    EXPECT_EQ(o->First(), 1u);
  }
}

// A compact CDX leaf entry shares bytes with the previous key only up to that key's last byte
// that is not padding: readers that rebuild keys from the stored bytes alone would otherwise
// read NULs in place of the blanks. Every leaf of the file (tag list and tag) is checked.
TEST(IndexCompound, CdxLeafSharesNoPaddingOfThePreviousKey) {
  struct Case {
    const char* what;
    std::vector<const char*> keys;  // C(10) values
  };
  // The sorted order matters when reading these. "AB   D" comes before "AB  C", because a blank
  // sorts below C. After "AB", which stores 2 bytes, "AB   D" has 5 bytes in common with the
  // padded key but may share only 2. It then stores 6 itself, so "AB  C" may share its 4 common
  // bytes.
  const Case cases[] = {
      {"blanks inside a longer key", {"AB", "AB  C", "AB   D"}},
      {"one letter and blanks", {"A", "A   B", "A  X"}},
      {"empty key before blanks", {"", "   X", "    Y"}},
      {"equal keys", {"SAME", "SAME", "SAME"}},
  };
  constexpr size_t kKeyLength = 10;  // also the length of the tag list's keys
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rddtest::ScratchDir dir;
    MemTable t({rt::Value(std::string(kKeyLength, ' '))});
    for (const char* k : c.keys) {
      std::string v(k);
      v.resize(kKeyLength, ' ');
      t.Add({rt::Value(v)});
    }
    t.Define("C", t.Column(0));
    const std::string path = Path(dir, IndexKind::Cdx, "P");
    {
      // The inner scope closes the bag before the file is read back as raw bytes.
      std::unique_ptr<rdd::OrderBag> bag;
      rdd::Order* o = Create(IndexKind::Cdx, path, t, Spec("TAG", "C"), bag);
      ASSERT_NE(o, nullptr);
      EXPECT_EQ(Walk(*o), Expected(t, "C"));
    }
    const std::string file = rddtest::ReadFile(path);
    size_t leaves = 0;
    // Steps through the 512-byte pages after the first one. Pages whose attribute word is neither
    // 2 nor 3 are not leaves and are skipped.
    for (size_t at = 512; at + 512 <= file.size(); at += 512) {
      auto byte = [&](size_t i) { return static_cast<unsigned char>(file[at + i]); };
      const unsigned attr = byte(0) | byte(1) << 8;
      if (attr != 2 && attr != 3) continue;
      ++leaves;
      const unsigned count = byte(2) | byte(3) << 8;
      const int recBits = byte(20), dupBits = byte(21), trailBits = byte(22), hold = byte(23);
      // Starts at 0 for each leaf, so the first entry of a page may not share anything: there is
      // no earlier key on that page to rebuild it from.
      size_t previousStored = 0;
      for (unsigned i = 0; i < count; ++i) {
        uint64_t item = 0;
        // Entries are packed with the low byte first, so the bytes are joined from the last to the
        // first: 34 12 in hex becomes 1234. From the low end the bits hold the record number, then
        // the shared count, then the count of trailing padding.
        for (int b = hold - 1; b >= 0; --b) item = item << 8 | byte(24 + i * hold + b);
        const size_t dup = (item >> recBits) & ((1u << dupBits) - 1);
        const size_t trail = (item >> (recBits + dupBits)) & ((1u << trailBits) - 1);
        EXPECT_LE(dup, previousStored) << "entry " << i << " of the leaf at " << at;
        // What remains after the trailing padding is the part of the key that a reader can
        // rebuild, and so the most the next entry may share.
        previousStored = kKeyLength - trail;
      }
    }
    // Without this count the test would pass on a file in which no leaf was recognised.
    EXPECT_GE(leaves, 2u);  // the tag list's and the tag's
  }
}

// ---- an independent reader: index_dump of Debian's libdbd-xbase-perl

std::string RunCommand(const std::string& command) {
  // Gives back only standard output. A command that cannot be started looks the same as one that
  // prints nothing, and the exit status is not passed on, so callers judge by the text.
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  ::pclose(pipe);
  return out;
}

// Both blanks and NULs are removed, in any mixture, so that keys compare equal whichever of the
// two was used as padding.
std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

TEST(IndexInterop, IndexDumpListsOurKeysAndRecordsInOrder) {
  if (RunCommand("command -v index_dump").empty()) GTEST_SKIP() << "index_dump not installed";
  struct Case {
    IndexKind kind;
    const char* key;
    const char* type;  // index_dump --type
    size_t rows;
  };
  const Case cases[] = {
      {IndexKind::Cdx, "NAME", "char", 3000}, {IndexKind::Cdx, "AMOUNT", "num", 3000},
      {IndexKind::Ntx, "NAME", "char", 3000}, {IndexKind::Ntx, "AMOUNT", "num", 3000},
      {IndexKind::Mdx, "NAME", "char", 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(KindName(c.kind)) + " " + c.key);
    rddtest::ScratchDir dir;
    auto t = RandomTable(c.rows, 11);
    std::unique_ptr<rdd::OrderBag> bag;
    const std::string path = Path(dir, c.kind, "DUMP");
    rdd::Order* o = Create(c.kind, path, *t, Spec("MAIN", c.key), bag);
    ASSERT_NE(o, nullptr);
    // A second tag makes the tool pick MAIN by name out of the compound file. NTX has one order,
    // which is named after the file, and is therefore addressed as DUMP.
    if (c.kind != IndexKind::Ntx) {
      rdd::Order* second = nullptr;
      ASSERT_TRUE(bag->AddOrder(Spec("OTHER", "BORN"), &second).ok());
    }
    std::string command = "index_dump --type " + std::string(c.type) + " '" + path + "'";
    // A tag argument also for NTX: without one the tool lists tags and stops.
    command += c.kind != IndexKind::Ntx ? " MAIN" : " DUMP";
    // Its warnings about the unused last item of NTX pages go to stderr; a failure shows as
    // missing lines.
    std::string out = RunCommand(command + " 2>/dev/null");
    std::vector<std::string> lines;
    // Splits at line feeds. A last line without one is still taken, and a final line feed adds no
    // empty line, because at then equals the size and the loop ends.
    for (size_t at = 0; at < out.size();) {
      size_t end = out.find('\n', at);
      if (end == std::string::npos) end = out.size();
      lines.push_back(out.substr(at, end - at));
      at = end + 1;
    }
    std::string error;
    rt::BlockRef block = t->Compile(c.key, &error);
    auto expected = Expected(*t, c.key);
    ASSERT_EQ(lines.size(), expected.size()) << out.substr(0, 500);
    for (size_t i = 0; i < expected.size(); ++i) {
      rt::Value v = t->EvalAt(expected[i], *block);
      std::string key;
      if (v.IsString()) {
        key = TrimRight(v.AsString());
      } else {
        char buf[64];
        // Both sides go through %g so that differences in text, such as 12.50 against 12.5, do not
        // count. Its six significant digits lose nothing here: amounts below 10000 with two
        // decimals have at most six, as in 9999.99.
        std::snprintf(buf, sizeof buf, "%g", v.AsDouble());
        key = buf;
      }
      // The record number follows the last blank; searching from the right keeps blanks that pad
      // the key from being taken as the separator.
      size_t space = lines[i].rfind(' ');
      ASSERT_NE(space, std::string::npos) << lines[i];
      std::string dumpedKey = TrimRight(lines[i].substr(0, space));
      if (!v.IsString()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", std::atof(dumpedKey.c_str()));
        dumpedKey = buf;
      }
      ASSERT_EQ(dumpedKey, key) << "line " << i;
      // Comparing record numbers line by line also fixes the order of equal keys, which the key
      // text alone would not show.
      ASSERT_EQ(lines[i].substr(space + 1), std::to_string(expected[i])) << "line " << i;
    }
  }
}

TEST(IndexErrors, CreatingIntoADamagedCompoundFileFailsAndLeavesIt) {
  for (IndexKind kind : {IndexKind::Cdx, IndexKind::Mdx}) {
    rddtest::ScratchDir dir;
    auto t = PeopleTable();
    const std::string path = Path(dir, kind, "BAD");
    const std::string junk(3000, '\x5A');
    rddtest::WriteFile(path, junk);
    std::unique_ptr<rdd::OrderBag> bag;
    rdd::Order* o = nullptr;
    // Creating a tag in an existing compound file means reading its present tags first, so content
    // that is no index must stop the call. The bytes are compared afterwards to show that nothing
    // was written before it gave up.
    rdd::Status s = rdd::CreateOrder(kind, path, Spec("MAIN", "NAME"), *t, &bag, &o);
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.Message().find(path), std::string::npos) << s.Message();
    EXPECT_EQ(rddtest::ReadFile(path), junk);
  }
}

// After a zap the table rebuilds its orders: empty, and still there after reopening.
TEST(IndexMaintenance, RebuildFollowsTheRecords) {
  for (IndexKind kind : kAllKinds) {
    SCOPED_TRACE(KindName(kind));
    rddtest::ScratchDir dir;
    auto t = PeopleTable();
    std::unique_ptr<rdd::OrderBag> bag;
    rdd::Order* o = Create(kind, Path(dir, kind, "Z"), *t, Spec("", "NAME"), bag);
    ASSERT_NE(o, nullptr);
    // Stands in for the people table after its rows are gone. NAME has to be defined here too, or
    // opening the file would fail on the stored expression.
    MemTable empty({rt::Value("          ")});
    empty.Define("NAME", empty.Column(0));
    bag.reset();
    ASSERT_TRUE(rdd::OpenBag(kind, Path(dir, kind, "Z"), empty, {}, &bag).ok());
    // The file still holds the eight people keys at this point; Rebuild has to replace them with
    // what the table has now, which is nothing.
    ASSERT_TRUE(bag->Rebuild().ok());
    EXPECT_EQ(bag->Orders()[0]->First(), 0u);
    EXPECT_EQ(bag->Orders()[0]->KeyCount(), 0u);
    bag.reset();
    ASSERT_TRUE(rdd::OpenBag(kind, Path(dir, kind, "Z"), empty, {}, &bag).ok());
    EXPECT_EQ(bag->Orders()[0]->First(), 0u);
    EXPECT_EQ(bag->Orders()[0]->KeyText(), "NAME");
  }
}

// An NTX order is named after its file, however long the name.
TEST(IndexOrder, NtxOrderIsNamedAfterItsFile) {
  rddtest::ScratchDir dir;
  auto t = PeopleTable();
  std::unique_ptr<rdd::OrderBag> bag;
  // The tag X passed here is not used for NTX. The resulting name has 16 characters, so the
  // ten-character limit of compound tags does not apply, and it is put in upper case.
  rdd::Order* o = Create(IndexKind::Ntx, dir / "kw_temp_index_42.ntx", *t, Spec("X", "NAME"), bag);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->TagName(), "KW_TEMP_INDEX_42");
  bag.reset();
  ASSERT_TRUE(rdd::OpenBag(IndexKind::Ntx, dir / "kw_temp_index_42.ntx", *t, {}, &bag).ok());
  EXPECT_NE(bag->Find("kw_temp_index_42"), nullptr);
}

// The cross-tab's use: tags MAIN and COL made on an empty table, rows appended afterwards, then
// a partial-key seek on COL by the untrimmed 128-character row value.
TEST(IndexCompound, OrdersMadeOnAnEmptyTableFollowAppendedRows) {
  for (IndexKind kind : {IndexKind::Cdx, IndexKind::Mdx}) {
    SCOPED_TRACE(KindName(kind));
    // Columns: 0 ROW C(128), 1 COLREC N(10), 2 SORT C(20).
    MemTable t({rt::Value(std::string(128, ' ')), rt::Value::FromFloat(0, 10, 0),
                rt::Value(std::string(20, ' '))});
    t.Define("SORT", t.Column(2));
    // MDX keys hold at most 100 bytes: the row part is shorter there.
    const size_t rowLength = kind == IndexKind::Mdx ? 80 : 128;
    // The number is right-aligned in ten characters, so that its text sorts by value: nine blanks
    // and 9 come before eight blanks and 12. Left-aligned text would put 12 first.
    t.Define("ROW+STR(COLREC,10,0)", rt::MakeBlock([&t, rowLength](rt::Args) {
               char num[32];
               std::snprintf(num, sizeof num, "%10d", static_cast<int>(t.Field(1).AsDouble()));
               return rt::Value(t.Field(0).AsString().substr(0, rowLength) + num);
             }));
    rddtest::ScratchDir dir;
    const std::string path = Path(dir, kind, "XTAB");
    std::unique_ptr<rdd::OrderBag> bag;
    ASSERT_NE(Create(kind, path, t, Spec("MAIN", "SORT"), bag), nullptr);
    rdd::Order* col = nullptr;
    ASSERT_TRUE(bag->AddOrder(Spec("COL", "ROW+STR(COLREC,10,0)"), &col).ok());
    rdd::Order* main = bag->Find("MAIN");
    // 128 and 10 make 138 for CDX; 80 and 10 make 90 for MDX, within its limit of 100. No rows
    // exist yet, so the length has to come from the blank record.
    EXPECT_EQ(col->KeyLength(), static_cast<int>(rowLength + 10));
    std::mt19937 rng(3);
    const char* rows[] = {"North", "South", "East", "West", "Centre"};
    for (uint32_t r = 1; r <= 3000; ++r) {
      // Each row is appended blank and filled in afterwards, so both orders first insert a blank
      // key and then have to move it.
      t.Add({rt::Value(std::string(128, ' ')), rt::Value::FromFloat(0, 10, 0),
             rt::Value(std::string(20, ' '))});
      main->Appended(r);
      col->Appended(r);
      // Both orders are told before the first Set. If one were told later, it would see a record
      // that is already partly changed and look for a key it does not hold.
      main->BeforeChange(r);
      col->BeforeChange(r);
      std::string row = rows[rng() % 5];
      row.resize(128, ' ');
      t.Set(r, 0, rt::Value(row));
      // Five row names and twelve numbers give at most 60 different COL keys for 3000 records, so
      // the trees also deal with long runs of duplicates.
      t.Set(r, 1, rt::Value::FromFloat(1 + rng() % 12, 10, 0));
      std::string sort = row.substr(0, 20);
      t.Set(r, 2, rt::Value(sort));
      main->AfterChange(r);
      col->AfterChange(r);
    }
    // Run on the live orders and again on the reopened ones, so that a tree that is right in
    // memory but wrongly written is noticed.
    auto check = [&](rdd::Order& m, rdd::Order& c) {
      EXPECT_EQ(Walk(m), Expected(t, "SORT"));
      EXPECT_EQ(Walk(c), Expected(t, "ROW+STR(COLREC,10,0)"));
      std::string west = "West";
      // The value covers only the row part and leaves off the ten characters of the number, so it
      // must match as a prefix, with its padding blanks counted.
      west.resize(rowLength, ' ');
      rdd::SeekResult sr = c.Seek(rt::Value(west), false);
      ASSERT_TRUE(sr.found);
      EXPECT_EQ(t.EvalAt(sr.recno, *t.Column(0)).AsString().substr(0, 4), "West");
      // Has the same length as the value that was found but differs from the fourth character on,
      // so a seek that compared too few characters would wrongly succeed.
      EXPECT_FALSE(
          c.Seek(rt::Value(std::string("Wes") + std::string(rowLength - 3, 'x')), false).found);
    };
    check(*main, *col);
    ASSERT_TRUE(bag->Flush().ok());
    bag.reset();
    std::unique_ptr<rdd::OrderBag> again;
    ASSERT_TRUE(rdd::OpenBag(kind, path, t, {}, &again).ok());
    check(*again->Find("MAIN"), *again->Find("COL"));
  }
}

}  // namespace
