#include "platform/runtime/MacroCompiler.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <atomic>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/runtime/ArrayCycles.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/FunctionRegistry.h"
#include "platform/runtime/Limits.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/RuntimeFunctions.h"
#include "platform/runtime/Settings.h"
#include "platform/runtime/WorkAreaAccess.h"

// Counts heap allocations while a test asks for it, to prove that evaluation does not allocate.
namespace {
std::atomic<bool> gCountAllocations{false};
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (gCountAllocations.load(std::memory_order_relaxed)) ++gAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Out of line, so the compiler does not pair a visible new expression with free().
__attribute__((noinline)) void operator delete(void* p) noexcept {
  std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using rt::Value;

// ---- A fake set of work areas -----------------------------------------------------------------

struct FakeArea {
  std::string alias;
  std::vector<std::pair<std::string, Value>> fields;  // names upper case
};

class FakeWorkAreas : public rt::WorkAreaAccess {
 public:
  std::map<int, FakeArea> areas;
  int selected = 0;
  int selectCalls = 0;

  int Selected() const override { return selected; }
  int Select(int area) override {
    ++selectCalls;
    int previous = selected;
    selected = area;
    return previous;
  }
  int AreaOfAlias(std::string_view alias) const override {
    for (const auto& [n, a] : areas)
      if (Upper(a.alias) == Upper(alias)) return n;
    return 0;
  }
  int FieldPos(int area, std::string_view name) const override {
    auto it = areas.find(area);
    if (it == areas.end()) return 0;
    for (size_t i = 0; i < it->second.fields.size(); ++i)
      if (it->second.fields[i].first == Upper(name)) return static_cast<int>(i) + 1;
    return 0;
  }
  Value FieldGet(int area, int pos) const override {
    auto it = areas.find(area);
    if (it == areas.end() || pos < 1 || pos > static_cast<int>(it->second.fields.size()))
      return rt::RaiseError(rt::MakeError(rt::EG_BOUND, "FieldGet"));
    return it->second.fields[static_cast<size_t>(pos - 1)].second;
  }
  void FieldPut(int area, int pos, const Value& v) override {
    areas.at(area).fields.at(static_cast<size_t>(pos - 1)).second = v;
  }
  Value Field(int area, const std::string& name) const {
    return areas.at(area).fields.at(static_cast<size_t>(FieldPos(area, name) - 1)).second;
  }

 private:
  static std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return u;
  }
};

FakeWorkAreas* gAreas = nullptr;
int gTouches = 0;

// ---- Functions the tests call -------------------------------------------------------------------

Value FnFieldGet(rt::Args a) {
  int area = a[0].AsLong();
  int previous = gAreas->Select(area);
  Value v = gAreas->FieldGet(area, a[1].AsLong());
  gAreas->Select(previous);
  return v;
}
Value FnTouch(rt::Args) {
  ++gTouches;
  return Value(true);
}
Value FnThrow(rt::Args) {
  throw std::out_of_range("broken");
}
struct HostSignal {};
Value FnThrowHost(rt::Args) {
  throw HostSignal{};
}
Value FnEvalBlock(rt::Args a) {
  const rt::BlockRef& b = a[0].AsBlock();
  return b ? b->Eval(a.subspan(1)) : Value();
}
Value FnOne(rt::Args) {
  return Value(1);
}
Value FnTwo(rt::Args) {
  return Value(2);
}
Value FnArgCount(rt::Args a) {
  return Value(static_cast<int32_t>(a.size()));
}

// A new text on every call, each asking for the type of the next: a chain of Type() calls that
// only the depth limit ends.
int gFresh = 0;
Value FnFreshText(rt::Args) {
  return Value("Type(kwFreshText())" + std::string(static_cast<size_t>(++gFresh % 7), ' '));
}

// Texts that never repeat: each call's text asks for the type of one (a chain) or two (a fan-out)
// new texts, so only the bounds on Type() end them.
int gChained = 0, gPaired = 0;
Value FnFreshChain(rt::Args) {
  return Value("Type(kwFreshChain())+Left('" + std::to_string(++gChained) + "',0)");
}
Value FnFreshPair(rt::Args) {
  return Value("Type(kwFreshPair())+Type(kwFreshPair())+Left('" + std::to_string(++gPaired) +
               "',0)");
}

// Keeps its argument for the test to look at.
Value gSpied;
Value FnSpy(rt::Args a) {
  gSpied = a.empty() ? Value() : a[0];
  return gSpied;
}

// Runs fn on a thread with a stack of the given size, as a host's thread may have.
void OnSmallStack(size_t bytes, const std::function<void()>& fn) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  auto* job = new std::function<void()>(fn);
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* p) -> void* {
                  std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(p));
                  (*f)();
                  return nullptr;
                },
                job),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

void RegisterTestFunctions() {
  auto& reg = rt::FunctionRegistry::Global();
  rt::RegisterRuntimeFunctions(reg);
  reg.Register("kwFieldGet", &FnFieldGet);
  reg.Register("kwTouch", &FnTouch);
  reg.Register("kwThrow", &FnThrow);
  reg.Register("kwThrowHost", &FnThrowHost);
  reg.Register("kwEvalBlock", &FnEvalBlock);
  reg.Register("kwArgCount", &FnArgCount);
  reg.Register("kwFreshText", &FnFreshText);
  reg.Register("kwFreshPair", &FnFreshPair);
  reg.Register("kwFreshChain", &FnFreshChain);
  reg.Register("kwSpy", &FnSpy);
}

// ---- An object for message sends ---------------------------------------------------------------

class Counter : public rt::Object {
  RT_DECLARE_CLASS()

 public:
  int32_t value = 0;
};

void DescribeCounter(rt::ClassInfo& c) {
  c.Method("Twice", [](rt::Object&, rt::Args a) { return Value(a[0].AsLong() * 2); });
  c.Access("Value", [](rt::Object& self) { return Value(static_cast<Counter&>(self).value); });
  c.Assign("Value", [](rt::Object& self, const Value& v) {
    static_cast<Counter&>(self).value = v.AsLong();
  });
}

RT_DEFINE_CLASS(Counter, rt::Object, "MacroTestCounter", &DescribeCounter)

// ---- Evaluation helpers ------------------------------------------------------------------------

struct Outcome {
  bool ok = false;  // true: compiled and evaluated without a break
  Value value;
  int32_t genCode = 0;  // of the error that broke, when !ok
  std::string description;
};

Outcome Evaluate(std::string_view text, std::vector<Value> args = {}) {
  Outcome out;
  rt::Sequence(
      [&] {
        rt::BlockRef b = rt::MacroCompile(text);
        out.value = b->Eval(rt::Args(args.data(), args.size()));
        out.ok = true;
      },
      [&](const Value& broken) {
        if (broken.IsObject())
          if (auto e = std::dynamic_pointer_cast<rt::Error>(broken.AsObject())) {
            out.genCode = e->genCode;
            out.description = e->Description();
          }
      });
  return out;
}

std::string Show(const Value& v) {
  switch (v.type()) {
    case rt::Type::Nil:
      return "NIL";
    case rt::Type::Logical:
      return v.AsLogical() ? ".T." : ".F.";
    case rt::Type::Long:
      return "long " + std::to_string(v.AsLong());
    case rt::Type::Float:
      return "float " + std::to_string(v.AsDouble());
    case rt::Type::String:
      return "\"" + v.AsString() + "\"";
    case rt::Type::Date:
      return "date " + std::to_string(v.AsDate().julian);
    default:
      return std::string("type ") + v.ValType();
  }
}

// Exactly equal and of the same type, except that an expected float accepts any number of that
// value (whether such a result is a LONG is the operators' business); an expected LONG must be one.
bool Same(const Value& got, const Value& expected) {
  if (expected.IsFloat() && got.IsNumber()) return got.AsDouble() == expected.AsDouble();
  return got.type() == expected.type() && got.ExactlyEquals(expected);
}

std::string Repeat(std::string head, std::string_view part, int times) {
  for (int i = 0; i < times; ++i) head += part;
  return head;
}

Value D(int y, int m, int d) {
  return Value(rt::Date::FromYmd(y, m, d));
}

class MacroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestFunctions();
    Counter::StaticClass();
    areas_.areas[1] = {"CUST", {{"NAME", Value("Smith  ")}, {"QTY", Value(5)}}};
    areas_.areas[2] = {"_XY3", {{"SORT", Value("b")}, {"ROW", Value("r1")}, {"COLREC", Value(7)}}};
    areas_.areas[3] = {"ORD", {{"AMOUNT", Value::FromFloat(12.5, -1, 1)}, {"QTY", Value(30)}}};
    for (int i = 3; i <= 11; ++i)
      areas_.areas[3].fields.push_back({"F" + std::to_string(i), Value()});
    areas_.areas[3].fields.push_back({"TOTAL", Value(21)});  // field 12
    areas_.areas[4] = {"KEYS", {{"_1", Value("ab")}, {"_2", Value("c")}, {"_3", D(2024, 1, 31)}}};
    areas_.selected = 1;
    previous_ = rt::SetWorkAreaAccess(&areas_);
    gAreas = &areas_;
    gTouches = 0;
    previousBlock_ = rt::SetErrorBlock(nullptr);
  }
  void TearDown() override {
    rt::SetErrorBlock(previousBlock_);
    rt::SetWorkAreaAccess(previous_);
    gAreas = nullptr;
  }

  FakeWorkAreas areas_;
  rt::WorkAreaAccess* previous_ = nullptr;
  rt::BlockRef previousBlock_;
  rt::SettingsGuard settings_;
};

struct ValueCase {
  const char* text;
  Value expected;
};

void ExpectValues(const ValueCase* begin, const ValueCase* end) {
  for (const ValueCase* c = begin; c != end; ++c) {
    Outcome o = Evaluate(c->text);
    EXPECT_TRUE(o.ok) << c->text << ": " << o.description;
    EXPECT_TRUE(Same(o.value, c->expected))
        << c->text << " gave " << Show(o.value) << ", expected " << Show(c->expected);
  }
}

// ---- Literals, operators, precedence ------------------------------------------------------------

TEST_F(MacroTest, LiteralsAndOperators) {
  const ValueCase cases[] = {
      {"42", Value(42)},
      {"2147483647", Value(2147483647)},
      {"2147483648", Value(2147483648.0)},
      {"1.50", Value(1.5)},
      {".5 + .25", Value(0.75)},
      {"\"a'b\"", Value("a'b")},
      {"[x\"y]", Value("x\"y")},
      {".T.", Value(true)},
      {".f.", Value(false)},
      {".Y.", Value(true)},
      {".n.", Value(false)},
      {"nil", Value()},
      {"0d20240131", D(2024, 1, 31)},
      {"0d00000000", Value(rt::Date{})},
      {"1 + 2", Value(3)},
      {"7 - 10", Value(-3)},
      {"6 * 7", Value(42)},
      {"10 / 4", Value(2.5)},
      {"7 % 3", Value(1)},
      {"-7 % 3", Value(-1)},
      {"2 ** 3", Value(8.0)},
      {"2 ^ 3", Value(8.0)},
      {"1.5 + 1", Value(2.5)},
      {"'ab' + \"cd\"", Value("abcd")},
      {"[ab ] - 'cd'", Value("abcd ")},
      {"-(-3)", Value(3)},
      {"+5", Value(5)},
      {"- 2 * 3", Value(-6)},
      {"0d20240131 + 1", D(2024, 2, 1)},
      {"1 + 0d20240131", D(2024, 2, 1)},
      {"0d20240131 - 31", D(2023, 12, 31)},
      {"0d20240301 - 0d20240228", Value(2)},
      {"0d20240131 > 0d20231231", Value(true)},
      {"1 < 2", Value(true)},
      {"2 <= 2", Value(true)},
      {"3 > 4", Value(false)},
      {"3 >= 4", Value(false)},
      {"1 = 1.0", Value(true)},
      {"1 == 1", Value(true)},
      {"1 != 2", Value(true)},
      {"1 <> 1", Value(false)},
      {"1 # 2", Value(true)},
      {"'b' $ 'abc'", Value(true)},
      {"'d' $ 'abc'", Value(false)},
      {".T. .AND. .F.", Value(false)},
      {".t. .or. .f.", Value(true)},
      {".NOT. .T.", Value(false)},
      {"!.F.", Value(true)},
      {"NIL == NIL", Value(true)},
      {"1 == 'a'", Value(false)},  // == across types is simply unequal
      {"(1, 2, 3)", Value(3)},
      {"{1, 2, 3}[2]", Value(2)},
      {"{{1, 2}, {3, 4}}[2, 1]", Value(3)},
      {"{{1, 2}, {3, 4}}[2][2]", Value(4)},
      {"{1, , 3}[2]", Value()},
      {"iif(.T., 1, 2)", Value(1)},
      {"IF(.F., 1, 2)", Value(2)},
      {"iif(.F., 1)", Value()},
      {"kwArgCount()", Value(0)},
      {"kwArgCount(1, , 3)", Value(3)},
      {"kwArgCount(,)", Value(2)},
  };
  ExpectValues(std::begin(cases), std::end(cases));
  // '' is not an escape: the string ends and a second string follows, which is bad syntax.
  EXPECT_EQ(Evaluate("'it''s'").genCode, rt::EG_SYNTAX);
}

TEST_F(MacroTest, DecimalLiteralKeepsItsDecimals) {
  Outcome o = Evaluate("1.50");
  ASSERT_TRUE(o.ok);
  ASSERT_TRUE(o.value.IsFloat());
  EXPECT_EQ(o.value.FloatPtr()->decimals, 2);
}

TEST_F(MacroTest, Precedence) {
  const ValueCase cases[] = {
      {"2 * 3 + 4", Value(10)},
      {"2 + 3 * 4", Value(14)},
      {"(2 + 3) * 4", Value(20)},
      {"10 - 4 - 3", Value(3)},  // left to right
      {"64 / 4 / 2", Value(8)},
      {"2 ^ 3 ^ 2", Value(64.0)},  // left to right
      {"-2 ^ 2", Value(4.0)},      // unary minus binds tighter than **
      {"2 * 3 ** 2", Value(18.0)},
      {"7 % 4 * 2", Value(6)},
      {"1 + 2 = 3", Value(true)},
      {"'a' + 'b' $ 'xaby'", Value(true)},
      {"!1 == 2", Value(true)},  // .NOT. applies to the whole comparison
      {"!.F. == .F.", Value(false)},
      {".T. == !.F.", Value(true)},  // after an operator, ! takes only the next operand
      {".T. .AND. !.F. == .F.", Value(false)},
      {"1 == 1 .AND. !.F.", Value(true)},
      {".F. .AND. .F. .OR. .T.", Value(true)},
      {".T. .OR. .F. .AND. .F.", Value(true)},  // .AND. binds tighter than .OR.
      {".NOT. .F. .AND. .F.", Value(false)},
      {"1 == -1 * -1", Value(true)},
      {"1 < 2 == .T.", Value(true)},
  };
  ExpectValues(std::begin(cases), std::end(cases));
}

TEST_F(MacroTest, ShortCircuit) {
  struct Case {
    const char* text;
    Value expected;
    int touches;
  };
  const Case cases[] = {
      {".F. .AND. kwTouch()", Value(false), 0},     {".T. .AND. kwTouch()", Value(true), 1},
      {".T. .OR. kwTouch()", Value(true), 0},       {".F. .OR. kwTouch()", Value(true), 1},
      {"iif(.T., 1, kwTouch())", Value(1), 0},      {"iif(.F., kwTouch(), 2)", Value(2), 0},
      {"kwTouch() .OR. kwTouch()", Value(true), 1},
  };
  for (const Case& c : cases) {
    gTouches = 0;
    Outcome o = Evaluate(c.text);
    EXPECT_TRUE(Same(o.value, c.expected)) << c.text << " gave " << Show(o.value);
    EXPECT_EQ(gTouches, c.touches) << c.text;
  }
}

TEST_F(MacroTest, StringEqualityFollowsExact) {
  struct Case {
    const char* text;
    bool exactOff;
    bool exactOn;
  };
  const Case cases[] = {
      {"'abc' = 'ab'", true, false},   {"'ab' = 'abc'", false, false},
      {"'x' = ''", true, false},       {"'ab ' = 'ab'", true, true},
      {"'abc' == 'ab'", false, false}, {"'abc' != 'ab'", false, true},
      {"'ab' == 'ab'", true, true},
  };
  for (const Case& c : cases) {
    for (bool exact : {false, true}) {
      rt::SetExact(exact);
      Outcome o = Evaluate(c.text);
      ASSERT_TRUE(o.ok) << c.text << ": " << o.description;
      EXPECT_TRUE(Same(o.value, Value(exact ? c.exactOn : c.exactOff)))
          << c.text << " with exact " << exact << " gave " << Show(o.value);
    }
  }
}

// ---- Run-time errors --------------------------------------------------------------------------

TEST_F(MacroTest, RuntimeErrorsBreakWithTheirCode) {
  struct Case {
    const char* text;
    int32_t genCode;
  };
  const Case cases[] = {
      {"1 + 'a'", rt::EG_ARG},
      {"'a' < 1", rt::EG_ARG},
      {"-'a'", rt::EG_ARG},
      {"+'a'", rt::EG_ARG},
      {"!1", rt::EG_ARG},
      {"1 / 0", rt::EG_ZERODIV},
      {".T. .AND. 1", rt::EG_ARG},
      {"1 .OR. .T.", rt::EG_ARG},
      {"iif(1, 2, 3)", rt::EG_ARG},
      {"{1, 2}[3]", rt::EG_BOUND},
      {"{1, 2}[0]", rt::EG_BOUND},
      {"{1, 2}['a']", rt::EG_ARG},
      {"5[1]", rt::EG_ARG},
      {"nosuchfield", rt::EG_NOVAR},
      {"nosuch->qty", rt::EG_NOALIAS},
      {"nosuch->(1)", rt::EG_NOALIAS},
      {"(99)->qty", rt::EG_NOVAR},
      {"(.T.)->qty", rt::EG_ARG},
      {"(0)->qty", rt::EG_BADALIAS},
      {"kwThrow()", rt::EG_ARG},             // a C++ exception becomes a runtime error of the call
      {"kwThrow(1, 'a', .T.)", rt::EG_ARG},  // arguments built once when compiling: the same
      {"{|o| o:NoSuchMethod()}", rt::EG_NOMETHOD},
  };
  for (const Case& c : cases) {
    Outcome o = Evaluate(c.text, {Value(rt::ObjectRef(std::make_shared<Counter>()))});
    EXPECT_FALSE(o.ok) << c.text << " gave " << Show(o.value);
    EXPECT_EQ(o.genCode, c.genCode) << c.text << ": " << o.description;
  }
}

TEST_F(MacroTest, ErrorBlockAnswerSubstitutesTheFailingOperation) {
  rt::SetErrorBlock(rt::MakeBlock([](rt::Args) { return Value(21); }));
  const ValueCase cases[] = {
      {"(1 + 'a') * 2", Value(42)},
      {"nosuchfield + 1", Value(22)},
      {"{1}[5] + 0", Value(21)},
      {"nosuch->qty", Value(21)},
  };
  ExpectValues(std::begin(cases), std::end(cases));
}

TEST_F(MacroTest, EvaluationDepthIsBoundedAcrossBlocks) {
  // The block hands itself to a function that evaluates it again, without end.
  rt::BlockRef self = rt::MacroCompile("{|b| kwEvalBlock(b, b)}");
  std::vector<Value> args = {Value(self)};
  for (int round = 0; round < 2; ++round) {  // the limit is the same after a failed run
    int32_t genCode = 0;
    rt::Sequence([&] { self->Eval(rt::Args(args)); },
                 [&](const Value& broken) {
                   auto e = std::dynamic_pointer_cast<rt::Error>(broken.AsObject());
                   genCode = e ? e->genCode : -1;
                 });
    EXPECT_EQ(genCode, rt::EG_COMPLEXITY);
  }
  // Nesting within the limit works after the failures: twice runs itself once more, with the
  // constant block, whose 7 is doubled on each of the two levels.
  rt::BlockRef twice = rt::MacroCompile("{|b| kwEvalBlock(b, {|| 7}) * 2}");
  EXPECT_TRUE(Same(twice->Eval(rt::Args(std::vector<Value>{Value(twice)})), Value(28)));
}

// ---- Work areas -------------------------------------------------------------------------------

TEST_F(MacroTest, TypeOfTextsThatChangeAtEachCallIsBoundedInDepthAndInAll) {
  struct Case {
    const char* text;
    int* calls;
    int most;  // the most calls of the text's function
  };
  const Case cases[] = {
      // One call for the outer argument, then one per nesting level: 16 levels answer, the
      // seventeenth says "UE".
      {"Type(kwFreshChain())", &gChained, 17},
      // The fan-out ends at 4096 Type() calls in all.
      {"Type(kwFreshPair())", &gPaired, 2 * 4096 + 1},
  };
  for (const Case& c : cases) {
    const int before = *c.calls;
    const Outcome o = Evaluate(c.text);
    EXPECT_TRUE(o.ok) << c.text << ": " << o.description;
    EXPECT_TRUE(Same(o.value, Value("C"))) << c.text << " gave " << Show(o.value);
    EXPECT_LE(*c.calls - before, c.most) << c.text;
    EXPECT_GE(*c.calls - before, 17) << c.text;
  }
  // The bound is per outermost call: the next one starts afresh.
  const int before = gChained;
  EXPECT_TRUE(Same(Evaluate("Type(kwFreshChain())").value, Value("C")));
  EXPECT_EQ(gChained - before, 17);
}

TEST_F(MacroTest, TypeOfATextThatEvaluatesItselfEndsOnASmallStack) {
  areas_.areas[5] = {"SELF",
                     {{"TXT", Value("Type(TXT)")},
                      {"TWICE", Value("Type(TWICE)+Type(TWICE)")},
                      {"PING", Value("Type(PONG)")},
                      {"PONG", Value("Type(PING)")},
                      {"SPY", Value("kwSpy(Type(SPY))")}}};
  areas_.selected = 5;
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      // The inner Type() meets its own text again: "UE", and the outer one sees a text.
      {"Type(TXT)", "C"},
      {"Type(TWICE)", "C"},
      {"Type(PING)", "C"},
      {"Type('Type(TXT)')", "C"},
      {"Type('Type(TXT)') + Type(TXT)", "CC"},
      // A chain of fresh texts ends at the depth limit, not in a crash.
      {"Type('Type(kwFreshText())')", "C"},
  };
  // Sanitizers make every frame several times larger.
#if defined(__SANITIZE_ADDRESS__)
  const size_t stack = size_t{4} << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  const size_t stack = size_t{4} << 20;
#else
  const size_t stack = size_t{512} << 10;
#endif
#else
  const size_t stack = size_t{512} << 10;
#endif
  for (const Case& c : cases) {
    Outcome o;
    OnSmallStack(stack, [&] { o = Evaluate(c.text); });
    EXPECT_TRUE(o.ok) << c.text << ": " << o.description;
    EXPECT_TRUE(Same(o.value, Value(c.expected))) << c.text << " gave " << Show(o.value);
  }
  // A block that evaluates itself without end stops at the depth limit on that stack too.
  rt::BlockRef self = rt::MacroCompile("{|b| kwEvalBlock(b, b)}");
  int32_t genCode = 0;
  OnSmallStack(stack, [&] {
    std::vector<Value> args = {Value(self)};
    rt::Sequence([&] { self->Eval(rt::Args(args)); },
                 [&](const Value& broken) {
                   auto e = std::dynamic_pointer_cast<rt::Error>(broken.AsObject());
                   genCode = e ? e->genCode : -1;
                 });
  });
  EXPECT_EQ(genCode, rt::EG_COMPLEXITY);
  // What the inner Type() answers: its own text again is "UE".
  EXPECT_TRUE(Same(Evaluate("Type(SPY)").value, Value("C")));
  EXPECT_TRUE(Same(gSpied, Value("UE"))) << Show(gSpied);
}

TEST_F(MacroTest, OneEvaluationStaysUnderItsMemoryCeiling) {
  struct LimitsGuard {
    size_t length = rt::SetMaxStringLength(0);
    uint64_t memory = rt::SetMaxEvalMemory(uint64_t{8} << 20);
    ~LimitsGuard() {
      rt::SetMaxStringLength(length);
      rt::SetMaxEvalMemory(memory);
    }
  } limits;
  std::string hostile = "Len({";
  for (int i = 0; i < 300; ++i) hostile += (i ? ", " : "") + std::string("Space(2000000)");
  hostile += "})";
  struct Case {
    std::string text;
    int32_t genCode;  // 0: evaluates
  };
  const Case cases[] = {
      {hostile, rt::EG_MEM},
      {"Len({Replicate('ab', 1000000), Replicate('ab', 1000000), Replicate('ab', 1000000), "
       "Replicate('ab', 1000000), Replicate('ab', 1000000)})",
       rt::EG_MEM},
      // Copies of one long text, made by the array literal itself.
      {"Len(kwEvalBlock({|x| {x, x, x, x, x}}, Space(2000000)))", rt::EG_MEM},
      {"Len({Space(1000000) + Space(1000000), Space(1000000) + Space(1000000), "
       "Space(1000000) + Space(1000000)})",
       rt::EG_MEM},
      {"Len({PadR('', 1500000), PadL('', 1500000), PadC('', 1500000), PadR('', 1500000), "
       "PadL('', 1500000), PadC('', 1500000)})",
       rt::EG_MEM},
      // Under the ceiling, and again after a failure: the count starts anew each evaluation.
      {"Len({Space(2000000), Space(2000000)})", 0},
      {"Len(Space(1000000) + Space(1000000))", 0},
  };
  for (const Case& c : cases) {
    Outcome o = Evaluate(c.text);
    EXPECT_EQ(o.ok, c.genCode == 0) << c.text.substr(0, 60);
    EXPECT_EQ(o.genCode, c.genCode) << c.text.substr(0, 60) << ": " << o.description;
  }
  // The longest string is a setting as well.
  rt::SetMaxStringLength(1000);
  EXPECT_EQ(Evaluate("Space(1000)").value.AsString().size(), 1000u);
  EXPECT_EQ(Evaluate("Space(1001)").genCode, rt::EG_STROVERFLOW);
  EXPECT_EQ(Evaluate("Space(600) + Space(401)").genCode, rt::EG_STROVERFLOW);
}

TEST_F(MacroTest, ArraysInACycleAreFreed) {
  rt::CollectArrayCycles();
  const size_t before = rt::LiveArrayCount();
  struct Case {
    const char* text;  // a block that builds a structure and answers how many arrays it made
    size_t made;
  };
  const Case cases[] = {
      {"{|a| a := {Space(1000), NIL}, a[2] := a, 1}", 1},
      {"{|a, b| a := {NIL}, b := {a}, a[1] := b, 2}", 2},
      {"{|a| a := {NIL, {NIL}}, a[2][1] := a, a[1] := a[2], 2}", 2},
  };
  for (const Case& c : cases) {
    // Many evaluations, each leaving its cycle: the collector keeps the count bounded (without
    // it 12,000 evaluations would leave 12,000 arrays or more).
    rt::BlockRef block = rt::MacroCompile(c.text);
    for (int i = 0; i < 12000; ++i) ASSERT_TRUE(Same(block->Eval({}), Value(int32_t(c.made))));
    EXPECT_LT(rt::LiveArrayCount(), before + 10500) << c.text;
    rt::CollectArrayCycles();
    EXPECT_EQ(rt::LiveArrayCount(), before) << c.text;
  }
  // A cycle that a value outside still holds stays whole, with what it reaches.
  {
    Outcome held = Evaluate("kwEvalBlock({|a| a := {{'inner'}, NIL}, a[2] := a, a})");
    ASSERT_TRUE(held.ok && held.value.IsArray());
    EXPECT_EQ(rt::CollectArrayCycles(), 0u);
    const rt::Array a = held.value.AsArray();
    EXPECT_TRUE(a.At(2).AsArray().SameAs(a));
    EXPECT_EQ(a.At(1).AsArray().At(1).AsString(), "inner");
  }
  EXPECT_EQ(rt::CollectArrayCycles(), 2u);
  EXPECT_EQ(rt::LiveArrayCount(), before);
}

TEST_F(MacroTest, FieldsAndAliases) {
  const ValueCase cases[] = {
      {"qty + 1", Value(6)},
      {"QTY * 2", Value(10)},
      {"Name", Value("Smith  ")},
      {"cust->qty", Value(5)},
      {"ORD->AMOUNT * 2", Value(25.0)},
      {"_field->qty", Value(5)},
      {"FIELD->name", Value("Smith  ")},
      {"(3)->qty", Value(30)},
      {"('ord')->qty", Value(30)},
      {"(1 + 2)->(qty * 2)", Value(60)},
      {"ord->(qty)", Value(30)},
      {"(2)->(row) + name", Value("r1Smith  ")},  // name is read after area 1 is back
      {"(2)->((3)->(qty) + colrec)", Value(37)},
      {"FIELD->(qty)", Value(5)},
      {"{ || kwFieldGet(3,12) * 2  }", Value(42)},
      {"_XY3->row+str(_XY3->colrec, 10, 0)", Value("r1         7")},
      {"(4)->(upper(_1)+descend(upper(_2)))",
       Value(std::string("AB") + static_cast<char>(256 - 'C'))},
  };
  ExpectValues(std::begin(cases), std::end(cases));
  EXPECT_EQ(areas_.selected, 1);
}

TEST_F(MacroTest, BareFieldsResolveInTheAreaSelectedAtEvaluation) {
  rt::BlockRef b = rt::MacroCompile("qty");
  rt::BlockRef key = rt::MacroCompile("_field->row+str(_field->colrec, 10, 0)");
  areas_.selected = 1;
  EXPECT_TRUE(Same(b->Eval(), Value(5)));
  areas_.selected = 3;
  EXPECT_TRUE(Same(b->Eval(), Value(30)));
  areas_.selected = 2;
  EXPECT_TRUE(Same(key->Eval(), Value("r1         7")));
  areas_.selected = 4;
  EXPECT_TRUE(Same(rt::MacroCompile("upper(_1)+descend(upper(_2))")->Eval(),
                   Value(std::string("AB") + static_cast<char>(256 - 'C'))));
  Outcome o;
  rt::Sequence([&] { b->Eval(); },
               [&](const Value& v) {
                 o.genCode = std::dynamic_pointer_cast<rt::Error>(v.AsObject())->genCode;
               });
  EXPECT_EQ(o.genCode, rt::EG_NOVAR);
}

TEST_F(MacroTest, AreaSwitchRestoresTheSelectionOnEveryPath) {
  struct Case {
    const char* text;
    bool substitute;  // the error block answers a value instead of breaking
  };
  const Case cases[] = {
      {"(3)->(nosuchfield)", false},  {"(3)->(1 + 'a')", false},    {"ord->(kwThrow())", false},
      {"(2)->((3)->(1 / 0))", false}, {"(3)->(nosuchfield)", true}, {"(2)->((3)->(1 / 0))", true},
  };
  for (const Case& c : cases) {
    areas_.selected = 1;
    rt::SetErrorBlock(c.substitute ? rt::MakeBlock([](rt::Args) { return Value(0); }) : nullptr);
    Outcome o = Evaluate(c.text);
    EXPECT_EQ(o.ok, c.substitute) << c.text;
    EXPECT_EQ(areas_.selected, 1) << c.text;
  }
}

TEST_F(MacroTest, AssignmentsToFields) {
  struct Case {
    const char* text;
    Value answer;
    int area;
    const char* field;
    Value stored;
  };
  const Case cases[] = {
      {"qty := 9", Value(9), 1, "QTY", Value(9)},
      {"qty++", Value(5), 1, "QTY", Value(6)},
      {"++qty", Value(6), 1, "QTY", Value(6)},
      {"qty--", Value(5), 1, "QTY", Value(4)},
      {"cust->qty += 2", Value(7), 1, "QTY", Value(7)},
      {"ord->qty *= 2", Value(60), 3, "QTY", Value(60)},
      {"(3)->qty -= 1", Value(29), 3, "QTY", Value(29)},
      {"FIELD->name := 'Jones'", Value("Jones"), 1, "NAME", Value("Jones")},
  };
  for (const Case& c : cases) {
    SetUp();
    Outcome o = Evaluate(c.text);
    ASSERT_TRUE(o.ok) << c.text << ": " << o.description;
    EXPECT_TRUE(Same(o.value, c.answer)) << c.text << " answered " << Show(o.value);
    EXPECT_TRUE(Same(areas_.Field(c.area, c.field), c.stored)) << c.text;
    TearDown();
  }
  EXPECT_EQ(Evaluate("nosuchfield := 1").genCode, rt::EG_NOVAR);
}

// ---- Parameters and nested blocks -------------------------------------------------------------

TEST_F(MacroTest, BlockParameters) {
  struct Case {
    const char* text;
    std::vector<Value> args;
    Value expected;
  };
  const Case cases[] = {
      {"{|a, b| a + b}", {Value(1), Value(2)}, Value(3)},
      {"{|a, b| b}", {Value(1)}, Value()},
      {"{|a| a}", {Value(1), Value(2)}, Value(1)},
      {"{|Abc| aBC * 2}", {Value(4)}, Value(8)},
      {"{|qty| qty}", {Value(1)}, Value(1)},  // a parameter hides a field of the same name
      {"{|qty| FIELD->qty}", {Value(1)}, Value(5)},
      {"{|x| x := x * 2, x}", {Value(4)}, Value(8)},
      {"{|x| x++}", {Value(4)}, Value(4)},
      {"{|x| x++, x}", {Value(4)}, Value(5)},
      {"{|x| ++x}", {Value(4)}, Value(5)},
      {"{|x| --x}", {Value(4)}, Value(3)},
      {"{|x| x += 'b'}", {Value("a")}, Value("ab")},
      {"{|x| x /= 2}", {Value(8)}, Value(4)},
      {"{|a| a[2] := 5, a[2] + a[1]}", {Value(rt::Array::Of({Value(1), Value(2)}))}, Value(6)},
      {"{|a| a[1]++}", {Value(rt::Array::Of({Value(7)}))}, Value(7)},
      {"{||}", {}, Value()},
      {"{|o| o:Twice(21)}", {Value(rt::ObjectRef(std::make_shared<Counter>()))}, Value(42)},
      {"{|o| o:Value := 7, o:Value + 1}",
       {Value(rt::ObjectRef(std::make_shared<Counter>()))},
       Value(8)},
  };
  for (const Case& c : cases) {
    Outcome o = Evaluate(c.text, c.args);
    EXPECT_TRUE(o.ok) << c.text << ": " << o.description;
    EXPECT_TRUE(Same(o.value, c.expected)) << c.text << " gave " << Show(o.value);
  }
}

TEST_F(MacroTest, AssigningAParameterLeavesTheCallersArgumentAlone) {
  std::vector<Value> args = {Value(4)};
  rt::BlockRef b = rt::MacroCompile("{|x| x := 9}");
  EXPECT_TRUE(Same(b->Eval(rt::Args(args)), Value(9)));
  EXPECT_TRUE(Same(args[0], Value(4)));
  EXPECT_EQ(b->ParamCount(), 1);
}

TEST_F(MacroTest, NestedBlocksKeepTheParametersTheyUse) {
  rt::BlockRef maker = rt::MacroCompile("{|x| {|y| x + y}}");
  Value adder = maker->Eval(rt::Args(std::vector<Value>{Value(10)}));
  ASSERT_TRUE(adder.IsBlock());
  EXPECT_TRUE(Same(adder.AsBlock()->Eval(rt::Args(std::vector<Value>{Value(5)})), Value(15)));

  // Each run of the outer block has its own parameters; the inner block changes them in place.
  rt::BlockRef counterMaker = rt::MacroCompile("{|n| {|| n := n + 1}}");
  Value c1 = counterMaker->Eval(rt::Args(std::vector<Value>{Value(0)}));
  Value c2 = counterMaker->Eval(rt::Args(std::vector<Value>{Value(100)}));
  EXPECT_TRUE(Same(c1.AsBlock()->Eval(), Value(1)));
  EXPECT_TRUE(Same(c1.AsBlock()->Eval(), Value(2)));
  EXPECT_TRUE(Same(c2.AsBlock()->Eval(), Value(101)));

  // Two levels up, through a block that captures nothing itself.
  rt::BlockRef deep = rt::MacroCompile("{|a| {|b| {|c| a + c}}}");
  Value mid = deep->Eval(rt::Args(std::vector<Value>{Value(1)}));
  Value inner = mid.AsBlock()->Eval(rt::Args(std::vector<Value>{Value(2)}));
  EXPECT_TRUE(Same(inner.AsBlock()->Eval(rt::Args(std::vector<Value>{Value(3)})), Value(4)));
}

TEST_F(MacroTest, BlockTextIsTheSource) {
  const char* texts[] = {"{ || kwFieldGet(3,12) * 2  }", "  qty + 1 ", "{|a| a}"};
  for (const char* t : texts) EXPECT_EQ(rt::MacroCompile(t)->Text(), t);
  rt::BlockRef maker = rt::MacroCompile("{|x| {|y| x + y}}");
  EXPECT_EQ(maker->Eval(rt::Args(std::vector<Value>{Value(1)})).AsBlock()->Text(), "{|y| x + y}");
}

// ---- Functions ----------------------------------------------------------------------------------

TEST_F(MacroTest, FunctionsResolveWhenCompiling) {
  auto& reg = rt::FunctionRegistry::Global();
  reg.Unregister("kwLater");
  EXPECT_EQ(Evaluate("kwLater()").genCode, rt::EG_NOFUNC);
  reg.Register("kwLater", &FnOne);
  rt::BlockRef b = rt::MacroCompile("KWLATER()");
  reg.Register("kwLater", &FnTwo);
  EXPECT_TRUE(Same(b->Eval(), Value(1)));  // the block keeps what it was compiled with
  EXPECT_TRUE(Same(rt::MacroCompile("kwlater()")->Eval(), Value(2)));
  reg.Unregister("kwLater");
  EXPECT_TRUE(Same(b->Eval(), Value(1)));
}

// ---- Compile errors ---------------------------------------------------------------------------

// A runtime function called with more arguments than it takes does not compile (text written for
// another dialect, such as DToC(d, 1), would otherwise run with its extra arguments dropped);
// up to its count, and functions registered without one, compile as before.
TEST_F(MacroTest, KnownFunctionsRefuseArgumentsTheyDoNotTake) {
  struct Case {
    const char* text;
    bool compiles;
  };
  const Case cases[] = {
      {"DToC(SToD('20240131'))", true},
      {"DToC(SToD('20240131'), 1)", false},
      {"SubStr('abc', 2, 1)", true},
      {"SubStr('abc', 2, 1, 0)", false},
      {"StrTran('aaa', 'a', 'b', 2, 1)", true},
      {"Date()", true},
      {"Date(1)", false},
      {"Str(1.5, 6, 1, 0)", false},
      {"Upper(Lower('x'), 'y')", false},
      {"iif(.T., Len('ab'), Len('a', 'b'))", false},
      {"kwArgCount(1, 2, 3, 4, 5, 6)", true},  // registered without a count
  };
  for (const Case& c : cases) {
    rt::BlockRef block;
    std::string error;
    EXPECT_EQ(rt::MacroCompileNoRaise(c.text, block, error), c.compiles) << c.text << ": " << error;
    if (!c.compiles) {
      const Outcome o = Evaluate(c.text);
      EXPECT_EQ(o.genCode, rt::EG_ARG) << c.text;
      EXPECT_NE(o.description.find("Too many arguments"), std::string::npos) << o.description;
    }
  }
}

TEST_F(MacroTest, CompileErrors) {
  struct Case {
    std::string text;
    int32_t genCode;
  };
  const Case cases[] = {
      {"nosuchfunc(1)", rt::EG_NOFUNC},
      {"1 + nosuchfunc()", rt::EG_NOFUNC},
      {"", rt::EG_SYNTAX},
      {"   ", rt::EG_SYNTAX},
      {"1 +", rt::EG_SYNTAX},
      {"'abc", rt::EG_SYNTAX},
      {"\"abc", rt::EG_SYNTAX},
      {"[abc", rt::EG_SYNTAX},
      {"(1", rt::EG_SYNTAX},
      {"1)", rt::EG_SYNTAX},
      {"{1, 2", rt::EG_SYNTAX},
      {"{|| 1", rt::EG_SYNTAX},
      {"{|a, a| a}", rt::EG_SYNTAX},
      {"{|1| 1}", rt::EG_SYNTAX},
      {"{|x| x } }", rt::EG_SYNTAX},
      {"1 := 2", rt::EG_SYNTAX},
      {"5++", rt::EG_SYNTAX},
      {"@qty", rt::EG_SYNTAX},
      {"&qty", rt::EG_SYNTAX},
      {"a b", rt::EG_SYNTAX},
      {"12abc", rt::EG_SYNTAX},
      {"qty.", rt::EG_SYNTAX},
      {"kwArgCount(2,1).x", rt::EG_SYNTAX},  // a variable text followed by ".x"
      {"1 .AN. 2", rt::EG_SYNTAX},
      {"0d20241301", rt::EG_SYNTAX},
      {"0d2024", rt::EG_SYNTAX},
      {"iif(.T.)", rt::EG_SYNTAX},
      {"iif(.T., 1, 2, 3)", rt::EG_SYNTAX},
      {"o:", rt::EG_SYNTAX},
      {"a->", rt::EG_SYNTAX},
      {"a[1", rt::EG_SYNTAX},
      {std::string("1 +\0 2", 6), rt::EG_SYNTAX},
      {std::string(300, '(') + "1" + std::string(300, ')'), rt::EG_COMPLEXITY},
      {std::string(300, '-') + "1", rt::EG_COMPLEXITY},
      {std::string(300, '!') + ".T.", rt::EG_COMPLEXITY},
      {std::string(300, '{') + std::string(300, '}'), rt::EG_COMPLEXITY},
      {Repeat("1", "+1", 1000), rt::EG_COMPLEXITY},  // a long chain is a deep tree
      {Repeat("x", "[1]", 1000), rt::EG_COMPLEXITY},
  };
  for (const Case& c : cases) {
    Outcome o = Evaluate(c.text);
    EXPECT_FALSE(o.ok) << c.text;
    EXPECT_EQ(o.genCode, c.genCode) << c.text << ": " << o.description;
  }
}

TEST_F(MacroTest, CompileErrorNamesTheText) {
  std::string error;
  rt::BlockRef b = rt::ConstBlock(Value(1));
  EXPECT_FALSE(rt::MacroCompileNoRaise("Upper('abc", b, error));
  EXPECT_EQ(b, nullptr);
  EXPECT_NE(error.find("unterminated string"), std::string::npos) << error;
  EXPECT_NE(error.find("Upper('abc"), std::string::npos) << error;

  EXPECT_NE(Evaluate("1 +").description.find("in: 1 +"), std::string::npos);

  EXPECT_FALSE(rt::MacroCompileNoRaise("nosuchfunc()", b, error));
  EXPECT_NE(error.find("NOSUCHFUNC"), std::string::npos) << error;

  EXPECT_TRUE(rt::MacroCompileNoRaise("1 + 1", b, error));
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(Same(b->Eval(), Value(2)));
}

TEST_F(MacroTest, CompileErrorGoesThroughTheErrorBlock) {
  int32_t seen = 0;
  rt::SetErrorBlock(rt::MakeBlock([&](rt::Args a) {
    seen = std::dynamic_pointer_cast<rt::Error>(a[0].AsObject())->genCode;
    return Value();
  }));
  // The handler sees the error; as there is no block to answer, the compile breaks anyway.
  EXPECT_THROW(rt::MacroCompile("1 +"), rt::BreakException);
  EXPECT_EQ(seen, rt::EG_SYNTAX);

  // Under the trapping block of a guarded region the compile error is a break.
  rt::SetErrorBlock(rt::TrapErrorBlock());
  EXPECT_THROW(rt::MacroCompile("nosuchfunc()"), rt::BreakException);
}

TEST_F(MacroTest, LongFlatTextCompiles) {
  // Wide rather than deep: a long argument list and a long array stay within the limits.
  std::string text = "kwArgCount(";
  for (int i = 0; i < 20000; ++i) text += i ? ",1" : "1";
  text += ")";
  EXPECT_TRUE(Same(Evaluate(text).value, Value(20000)));
  std::string longString = "'" + std::string(100000, 'x') + "'";
  EXPECT_EQ(Evaluate(longString).value.AsString().size(), 100000u);
}

TEST_F(MacroTest, DoublingATextStopsAtTheLengthLimit) {
  // 16 bytes doubled 20 times is 16 MiB, the longest text allowed; once more overflows.
  std::string text = Repeat("{|a| a := '0123456789abcdef'", ", a += a", 20);
  Outcome fits = Evaluate(text + "}");
  ASSERT_TRUE(fits.ok) << fits.description;
  EXPECT_EQ(fits.value.AsString().size(), size_t{16} << 20);
  EXPECT_EQ(Evaluate(text + ", a + 'x'}").genCode, rt::EG_STROVERFLOW);
  EXPECT_EQ(Evaluate(text + ", a += 'x'}").genCode, rt::EG_STROVERFLOW);
}

TEST_F(MacroTest, ForeignExceptionsPassThrough) {
  rt::BlockRef b = rt::MacroCompile("(3)->(1 + kwThrowHost())");
  EXPECT_THROW(b->Eval(), HostSignal);
  EXPECT_EQ(areas_.selected, 1);
}

// ---- Allocation -------------------------------------------------------------------------------

TEST_F(MacroTest, ArithmeticAndComparisonDoNotAllocate) {
  const char* texts[] = {
      "{|| 1 + 2 * 3 - 4 / 2 > 4 .AND. 5 <= 6 .OR. .F.}",
      "{|a, b| iif(a > b, a - b, b % 3) * 2}",
      "{|a| a == 3 .AND. !(a < 0)}",
  };
  std::vector<Value> args = {Value(7), Value(3)};
  for (const char* t : texts) {
    rt::BlockRef b = rt::MacroCompile(t);
    b->Eval(rt::Args(args));  // warm up anything lazily made
    gAllocations = 0;
    gCountAllocations = true;
    for (int i = 0; i < 10; ++i) b->Eval(rt::Args(args));
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0) << t;
  }
}

}  // namespace
