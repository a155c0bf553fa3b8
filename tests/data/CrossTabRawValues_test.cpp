// The raw values a cross-tab keeps by record: whatever form it holds them in, each record gives
// back the very value put (type, width and decimals), NIL where none was put.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/kwDataSourceCT.h"

namespace kw {
namespace {

bool Same(const rt::Value& a, const rt::Value& b) {
  if (a.ValType() != b.ValType()) return false;
  if (a.IsNil()) return true;
  if (const rt::Float* f = a.FloatPtr()) {
    const rt::Float* g = b.FloatPtr();
    return g && f->value == g->value && f->width == g->width && f->decimals == g->decimals;
  }
  if (a.IsLong()) return a.AsLong() == b.AsLong();
  if (a.IsDate()) return a.AsDate().julian == b.AsDate().julian;
  if (a.IsLogical()) return a.AsLogical() == b.AsLogical();
  return a.AsString() == b.AsString();
}

TEST(CrossTabRawValues, EveryRecordGivesBackTheValuePut) {
  const rt::Value f1 = rt::Value::FromFloat(12.5, 10, 2);
  const rt::Value f2 = rt::Value::FromFloat(-3.25, 10, 2);
  const rt::Value other = rt::Value::FromFloat(7.125, 12, 3);
  struct Case {
    const char* name;
    std::vector<rt::Value> values;  // for records 1, 2, ...
  };
  // Several cases change the kind of value partway. In the fourth shape of floats, for example,
  // two values of width 10 are followed by one of width 12, and the last goes back to the first
  // shape.
  const Case kCases[] = {
      {"floats of one shape", {f1, f2, f1}},
      {"with NIL between", {f1, rt::Value(), f2}},
      {"a float of other decimals later", {f1, f2, other, f1}},
      {"a long later", {f1, rt::Value(int32_t{4}), f2}},
      {"dates", {rt::Value(rt::Date::FromYmd(2026, 3, 1)), rt::Value(), f1}},
      {"texts", {rt::Value("b"), rt::Value("a")}},
      {"NIL only", {rt::Value(), rt::Value()}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CrossTabRawValues raw;
    // Records count from 1, so index i goes to record i + 1.
    for (size_t i = 0; i < c.values.size(); ++i) raw.Put(static_cast<uint32_t>(i + 1), c.values[i]);
    // Reading starts only after the last Put, so a value that was spoilt by a later one of another
    // type shows here.
    for (size_t i = 0; i < c.values.size(); ++i)
      EXPECT_TRUE(Same(raw.Get(static_cast<uint32_t>(i + 1)), c.values[i])) << "record " << i + 1;
    // Record 0 and the record after the last one put answer NIL; with three values that is record
    // 4.
    EXPECT_TRUE(raw.Get(0).IsNil());
    EXPECT_TRUE(raw.Get(static_cast<uint32_t>(c.values.size() + 1)).IsNil());
    raw.Clear();
    EXPECT_TRUE(raw.Get(1).IsNil());
  }
}

TEST(CrossTabRawValues, RecordsPutOutOfOrderLeaveNilBetween) {
  CrossTabRawValues raw;
  // Record 3 comes first, so records 1 and 2 are skipped and then only 1 is filled. Record 2 must
  // read as NIL, not as 0.
  raw.Put(3, rt::Value(1.5));
  raw.Put(1, rt::Value(2.5));
  EXPECT_EQ(raw.Get(1).AsDouble(), 2.5);
  EXPECT_TRUE(raw.Get(2).IsNil());
  EXPECT_EQ(raw.Get(3).AsDouble(), 1.5);
}

}  // namespace
}  // namespace kw
