/*
 * Checks the array functions on small arrays built by Longs, comparing the contents as a compact
 * string made by Show. The functions take an Array handle and change the array behind it, so the
 * tests read the result from the same variable. Where a call must fail, a trapping error block is
 * installed first, the call runs inside Sequence, and the recover part stores the error's generic
 * code for the comparison.
 */
#include "platform/runtime/ArrayFunctions.h"

#include <gtest/gtest.h>

#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Settings.h"

namespace rt {
namespace {

Array Longs(std::initializer_list<int32_t> items) {
  Array a = Array::New();
  for (int32_t n : items) a.Add(Value(n));
  return a;
}

// Puts the elements side by side with "." for NIL, so NIL,1,2,3 reads ".123". There is no
// separator, so the text is only unambiguous for single-digit elements.
std::string Show(const Array& a) {
  std::string s;
  for (const Value& v : a.Items()) s += v.IsNil() ? "." : std::to_string(v.AsLong());
  return s;
}

TEST(ArrayFunctions, InsertAndDeleteKeepTheLength) {
  struct Case {
    void (*op)(const Array&, size_t);
    size_t pos;
    const char* expected;
  };
  // AIns at 1 moves 1,2,3 up and drops the 4, giving ".123". ADel at 2 closes the gap and leaves
  // NIL at the end, giving "134.".
  const Case kCases[] = {
      {AIns, 1, ".123"}, {AIns, 3, "12.3"}, {AIns, 4, "123."},
      {ADel, 1, "234."}, {ADel, 4, "123."}, {ADel, 2, "134."},
  };
  for (const Case& c : kCases) {
    Array a = Longs({1, 2, 3, 4});
    c.op(a, c.pos);
    EXPECT_EQ(Show(a), c.expected);
  }
}

TEST(ArrayFunctions, BadPositionsAndTheNullArrayRaiseBoundErrors) {
  ErrorBlockGuard trap(TrapErrorBlock());
  struct Case {
    Array a;
    void (*op)(const Array&, size_t);
    size_t pos;
  };
  // Position 0 and the position just past the end are both out of range, for AIns too. Longs({})
  // is an empty array, while Array{} is the null array; both must raise.
  const Case kCases[] = {
      {Longs({1}), AIns, 0}, {Longs({1}), AIns, 2}, {Longs({}), ADel, 1},
      {Array{}, ADel, 1},    {Array{}, AIns, 1},
  };
  for (const Case& c : kCases) {
    // Reset for each case, so a call that raises nothing cannot pass on the code left by the case
    // before it.
    int32_t code = 0;
    Sequence(
        [&] { c.op(c.a, c.pos); },
        [&](const Value& v) { code = std::dynamic_pointer_cast<Error>(v.AsObject())->genCode; });
    EXPECT_EQ(code, EG_BOUND) << c.pos;
  }
}

TEST(ArrayFunctions, SizeTailFillAndLen) {
  Array a = Longs({1, 2});
  ASize(a, 4);
  EXPECT_EQ(Show(a), "12..");
  // The arguments are start and count: two elements from position 2 change 1,2,NIL,NIL into
  // 1,7,7,NIL. Without a count the fill runs to the end.
  AFill(a, Value(int32_t(7)), 2, 2);
  EXPECT_EQ(Show(a), "177.");
  AFill(a, Value(int32_t(9)), 3);
  EXPECT_EQ(Show(a), "1799");
  AFill(a, Value(int32_t(0)), 10);  // past the end: nothing
  EXPECT_EQ(Show(a), "1799");
  ASize(a, 1);
  EXPECT_EQ(Show(a), "1");
  EXPECT_EQ(ATail(a).AsLong(), 1);
  EXPECT_TRUE(ATail(Array::New()).IsNil());
  EXPECT_TRUE(ATail(Array{}).IsNil());
  EXPECT_EQ(ALen(Array{}), 0u);
  EXPECT_TRUE(AAdd(a, Value("x")).ExactlyEquals(Value("x")));
  EXPECT_EQ(ALen(a), 2u);
}

TEST(ArrayFunctions, SizeBeyondTheLimitRaisesAndKeepsTheArray) {
  ErrorBlockGuard trap(TrapErrorBlock());
  Array a = Longs({1, 2});
  int32_t code = 0;
  Sequence([&] { ASize(a, kMaxArrayLength + 1); },
           [&](const Value& v) { code = AsError(v)->genCode; });
  EXPECT_EQ(code, EG_LIMIT);
  EXPECT_EQ(Show(a), "12");
}

TEST(ArrayFunctions, CloneIsDeepAndKeepsSharingAndCycles) {
  Array inner = Longs({1});
  Array outer = Array::Of({Value(inner), Value(inner), Value("s")});
  outer.Add(Value(outer));  // a cycle
  Array copy = AClone(outer);
  ASSERT_EQ(copy.Len(), 4u);
  EXPECT_FALSE(copy.At(1).AsArray().SameAs(inner));
  EXPECT_TRUE(copy.At(1).AsArray().SameAs(copy.At(2).AsArray()));
  // The copied cycle must lead back to the copy; leading to outer would mean the clone still
  // shares the original.
  EXPECT_TRUE(copy.At(4).AsArray().SameAs(copy));
  copy.At(1).AsArray().At(1) = Value(int32_t(5));
  EXPECT_EQ(inner.At(1).AsLong(), 1);
  // Break the cycles so the arrays are freed.
  outer.Items().pop_back();
  copy.Items().pop_back();
  EXPECT_TRUE(AClone(Array{}).IsNull());
  EXPECT_FALSE(AClone(Array::New()).IsNull());
}

TEST(ArrayFunctions, ScanByValueAndByBlock) {
  SettingsGuard guard;
  SetExact(false);
  Array a = Array::Of({Value(int32_t(1)), Value("ABC"), Value(), Value(int32_t(2)), Value("AB")});
  struct Case {
    Value wanted;
    size_t start, count, expected;
  };
  // A count of 0 scans to the end. The 2 sits at position 4, so a count of 3 from position 1
  // misses it and a count of 4 finds it. A start of 9, past the five elements, gives 0.
  const Case kCases[] = {
      {Value(int32_t(2)), 1, 0, 4}, {Value("AB"), 1, 0, 2},  // '=' is a prefix match
      {Value("AB"), 3, 0, 5},       {Value(), 1, 0, 3},     {Value(2.0), 1, 3, 0},
      {Value(2.0), 1, 4, 4},        {Value("X"), 1, 0, 0},  {Value(int32_t(1)), 9, 0, 0},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(AScan(a, c.wanted, c.start, c.count), c.expected) << c.start << "/" << c.count;
  BlockRef isString = MakeBlock([](Args args) { return Value(args[0].IsString()); });
  EXPECT_EQ(AScan(a, isString), 2u);
  EXPECT_EQ(AScan(a, isString, 3), 5u);
  EXPECT_EQ(AScan(Array{}, isString), 0u);
}

TEST(ArrayFunctions, EvalSurvivesABlockThatShrinksTheArray) {
  Array a = Longs({1, 2, 3, 4});
  int calls = 0;
  // The first call cuts the array to two elements, so a loop bound read once at the start would go
  // on to positions 3 and 4, which no longer exist.
  AEval(a, MakeBlock([&](Args args) {
          ++calls;
          EXPECT_EQ(args.size(), 2u);
          a.Resize(2);
          return Value();
        }));
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace rt
