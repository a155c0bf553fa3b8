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

const char* KindName(IndexKind k) {
  return k == IndexKind::Cdx ? "CDX" : (k == IndexKind::Ntx ? "NTX" : "MDX");
}

rt::Date Day(int y, int m, int d) {
  return rt::Date::FromYmd(y, m, d);
}

// Columns: 0 NAME C(10), 1 AMOUNT N(8,2), 2 BORN D, 3 ACTIVE L.
std::unique_ptr<MemTable> PeopleTable() {
  auto t = std::make_unique<MemTable>(
      std::vector<rt::Value>{rt::Value("          "), rt::Value::FromFloat(0, 8, 2),
                             rt::Value(rt::Date{}), rt::Value(false)});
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
  if (a.IsString()) return a.AsString() < b.AsString();
  if (a.IsNumber()) return a.AsDouble() < b.AsDouble();
  if (a.IsDate()) return a.AsDate().julian < b.AsDate().julian;
  return !a.AsLogical() && b.AsLogical();
}

std::vector<uint32_t> Walk(rdd::Order& o) {
  std::vector<uint32_t> out;
  for (uint32_t r = o.First(); r != 0 && out.size() < 100000; r = o.Next(r)) out.push_back(r);
  return out;
}

std::vector<uint32_t> WalkBack(rdd::Order& o) {
  std::vector<uint32_t> out;
  for (uint32_t r = o.Last(); r != 0 && out.size() < 100000; r = o.Prior(r)) out.push_back(r);
  std::reverse(out.begin(), out.end());
  return out;
}

// The records in key order as a stable sort of the key values gives them.
std::vector<uint32_t> Expected(MemTable& t, const std::string& expr, bool descending = false,
                               bool unique = false, const std::string& forExpr = "") {
  std::string error;
  rt::BlockRef key = t.Compile(expr, &error);
  rt::BlockRef cond = forExpr.empty() ? nullptr : t.Compile(forExpr, &error);
  std::vector<std::pair<rt::Value, uint32_t>> keys;
  for (uint32_t r = 1; r <= t.RecordCount(); ++r) {
    if (cond && !t.EvalAt(r, *cond).AsLogical()) continue;
    keys.emplace_back(t.EvalAt(r, *key), r);
  }
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return ValueLess(a.first, b.first); });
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

std::string Path(const rddtest::ScratchDir& dir, IndexKind kind, const std::string& base) {
  return dir / (base + std::string(rdd::BagExtension(kind)));
}

rdd::Order* Create(IndexKind kind, const std::string& path, MemTable& t, rdd::OrderSpec spec,
                   std::unique_ptr<rdd::OrderBag>& bag) {
  rdd::Order* order = nullptr;
  rdd::Status s = rdd::CreateOrder(kind, path, spec, t, &bag, &order);
  EXPECT_TRUE(s.ok()) << s.Message();
  return order;
}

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
      EXPECT_EQ(Walk(*o), expected);
      EXPECT_EQ(WalkBack(*o), expected);
      EXPECT_EQ(o->KeyCount(), expected.size());
      EXPECT_EQ(o->TagName(), "PEOPLE");
      bag.reset();

      std::unique_ptr<rdd::OrderBag> again;
      rdd::Status s = rdd::OpenBag(kind, Path(dir, kind, "PEOPLE"), *t, {}, &again);
      ASSERT_TRUE(s.ok()) << s.Message();
      ASSERT_EQ(again->Orders().size(), 1u);
      rdd::Order& r = *again->Orders()[0];
      EXPECT_EQ(r.KeyText(), c.key);
      EXPECT_EQ(r.ForText(), c.cond);
      EXPECT_EQ(r.Unique(), c.unique);
      EXPECT_EQ(r.Descending(), c.descending);
      EXPECT_EQ(Walk(r), expected);
      EXPECT_TRUE(r.Fault().empty()) << r.Fault();
    }
  }
}

}  // namespace
