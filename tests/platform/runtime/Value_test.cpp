#include "platform/runtime/Value.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/ExitProcedures.h"

namespace rt {
namespace {

TEST(Value, TypeLettersAndNullObject) {
  struct Case {
    Value v;
    char letter;
  };
  const Case kCases[] = {
      {Value(), 'U'},
      {Value(true), 'L'},
      {Value(int32_t(1)), 'N'},
      {Value(1.5), 'N'},
      {Value("x"), 'C'},
      {Value(Date{}), 'D'},
      {Value(Array{}), 'A'},
      {Value::NullObject(), 'O'},
      {Value(ConstBlock(Value())), 'B'},
      {Value(Symbol("a")), '#'},
      {Value(Pointer{}), 'T'},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.v.ValType(), c.letter);
  EXPECT_FALSE(Value::NullObject().IsNil());
  EXPECT_FALSE(Value::NullObject().ExactlyEquals(Value()));
}

TEST(Value, Int64OutsideLongBecomesFloat) {
  EXPECT_TRUE(Value(int64_t(2147483647)).IsLong());
  EXPECT_TRUE(Value(int64_t(2147483648LL)).IsFloat());
  EXPECT_TRUE(Value(int64_t(-2147483648LL)).IsLong());
  EXPECT_EQ(Value(uint32_t(4000000000u)).AsDouble(), 4e9);
}

TEST(Value, DatesRoundTripAndRejectImpossibleDays) {
  struct Case {
    int y, m, d;
    bool valid;
  };
  const Case kCases[] = {{2024, 2, 29, true}, {2023, 2, 29, false}, {1900, 2, 29, false},
                         {2000, 2, 29, true}, {1, 1, 1, true},      {9999, 12, 31, true},
                         {0, 1, 1, false},    {2024, 13, 1, false}, {2024, 4, 31, false}};
  for (const Case& c : kCases) {
    Date d = Date::FromYmd(c.y, c.m, c.d);
    EXPECT_EQ(!d.IsEmpty(), c.valid) << c.y << "-" << c.m << "-" << c.d;
    if (!c.valid) continue;
    int y, m, dd;
    d.ToYmd(y, m, dd);
    EXPECT_EQ(y * 10000 + m * 100 + dd, c.y * 10000 + c.m * 100 + c.d);
  }
}

TEST(Value, ArraysAreSharedAndNullDiffersFromEmpty) {
  Array a = Array::New(1);
  Value v(a);
  v.AsArray().At(1) = Value("shared");
  EXPECT_EQ(a.At(1).AsString(), "shared");
  EXPECT_TRUE(Array{}.IsNull());
  EXPECT_FALSE(Array::New().IsNull());
  EXPECT_FALSE(Value(Array{}).ExactlyEquals(Value(Array::New())));
}

TEST(Value, StringsAreBinarySafe) {
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  Value v(bytes);
  EXPECT_EQ(v.AsString().size(), 256u);
  EXPECT_TRUE(v.ExactlyEquals(Value(bytes)));
  EXPECT_FALSE(v.ExactlyEquals(Value(bytes.substr(0, 255))));
}

// Values made by a text source share its buffer, yet none ever shows the text of a later one, and
// changing one in place changes it alone.
TEST(Value, TextSourceValuesKeepTheirOwnText) {
  const std::string a(20, 'a'), b(20, 'b'), c(25, 'c'), d(20, 'd');
  TextSource source;
  Value first = source.Make(a);
  Value copy = first;
  Value second = source.Make(b);  // first and its copy still hold the text of a
  EXPECT_EQ(first.AsString(), a);
  EXPECT_EQ(copy.AsString(), a);
  EXPECT_EQ(second.AsString(), b);

  first.StringPtr()->append("!");
  EXPECT_EQ(first.AsString(), a + "!");
  EXPECT_EQ(copy.AsString(), a);

  Value moved = std::move(copy);
  EXPECT_EQ(moved.AsString(), a);
  EXPECT_TRUE(copy.IsString());  // NOLINT(bugprone-use-after-move): moved-from is an empty text
  EXPECT_EQ(copy.AsString(), "");

  second = Value();  // nobody holds the last text now: the next one refills the buffer
  Value third = source.Make(c);
  EXPECT_EQ(third.AsString(), c);
  EXPECT_EQ(moved.AsString(), a);
  EXPECT_TRUE(third.ExactlyEquals(Value(c)));

  // The source's buffer, once taken in place by a value, is that value's alone.
  third.StringPtr()->assign("mine");
  Value fourth = source.Make(d);
  EXPECT_EQ(third.AsString(), "mine");
  EXPECT_EQ(fourth.AsString(), d);

  Value kept;
  {
    TextSource gone;
    kept = gone.Make(b);
    Value shortText = gone.Make("short");
    EXPECT_EQ(shortText.AsString(), "short");
  }
  EXPECT_EQ(kept.AsString(), b);
  EXPECT_EQ(source.Make("").AsString(), "");
}

// Copies and moves between every pair of types leave each value holding what it was given, and
// assigning a value an element of the array it alone holds is safe (the element is taken
// before the array goes).
TEST(Value, CopiesMovesAndAssignmentsBetweenAllTypes) {
  auto object = std::make_shared<Error>(EG_ARG, "op");
  TextSource texts;
  const Value kinds[] = {Value(),
                         texts.Make(std::string(30, 's')),
                         Value(true),
                         Value(int32_t{7}),
                         Value::FromFloat(2.5, 6, 1),
                         Value(std::string(40, 'x')),
                         Value(Date::FromYmd(2026, 1, 2)),
                         Value(Array::Of({Value("a")})),
                         Value(ObjectRef(object)),
                         Value(ConstBlock(Value(int32_t{3}))),
                         Value(Symbol("name")),
                         Value(Pointer{&object})};
  for (const Value& from : kinds) {
    for (const Value& to : kinds) {
      Value copied = to;
      copied = from;
      EXPECT_TRUE(copied.ExactlyEquals(from) || (copied.IsNil() && from.IsNil())) << from.ValType();
      EXPECT_EQ(copied.type(), from.type());
      Value source = from;
      Value moved = to;
      moved = std::move(source);
      EXPECT_EQ(moved.type(), from.type());
      EXPECT_TRUE(moved.ExactlyEquals(from) || moved.IsNil()) << from.ValType();
      Value constructed(std::move(moved));
      EXPECT_EQ(constructed.type(), from.type());
    }
  }
  EXPECT_EQ(object.use_count(), 2);  // kinds[8] and this one: no copy leaked or lost

  for (bool move : {false, true}) {
    Value holder(
        Array::Of({move ? texts.Make(std::string(40, 'y')) : Value(std::string(40, 'y'))}));
    Value* element = nullptr;
    {
      Array view = holder.AsArray();
      element = &view.Items()[0];
    }
    // holder is now the only owner of the array the element lives in.
    if (move)
      holder = std::move(*element);
    else
      holder = *element;
    EXPECT_EQ(holder.AsString(), std::string(40, 'y'));
  }
}

TEST(ExitProcedures, RunOnceInOrderAndSurviveFailures) {
  std::string trail;
  RegisterExit("first", [&] { trail += "1"; });
  RegisterExit("failing", [&] {
    trail += "F";
    throw std::runtime_error("x");
  });
  RegisterExit("breaking", [&] {
    trail += "B";
    Break();
  });
  RegisterExit("FIRST", [&] { trail += "again"; });  // same name: kept once
  RegisterExit("last", [&] {
    trail += "L";
    RegisterExit("late", [&] { trail += "+"; });
  });
  EXPECT_TRUE(IsExitRegistered("First"));
  RunExitProcedures();
  EXPECT_EQ(trail, "1FBL+");
  EXPECT_FALSE(IsExitRegistered("first"));
  RunExitProcedures();
  EXPECT_EQ(trail, "1FBL+");
}

TEST(ExitProcedures, InitProceduresRunOnceInTheOrderAdded) {
  std::string trail;
  RegisterInit("testA", [&] { trail += "a"; });
  RegisterInit("testB", [&] { trail += "b"; });
  RegisterInit("testA", [&] { trail += "x"; });
  RunInitProcedures();
  RegisterInit("testA", [&] { trail += "y"; });  // already ran
  RunInitProcedures();
  EXPECT_EQ(trail, "ab");
}

}  // namespace
}  // namespace rt
