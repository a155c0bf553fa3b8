/*
 * Exercises the by-name side of the object model: classes are registered under text names,
 * instances are created through a registry, and methods and variables are reached by symbol. Three
 * small classes supply the subjects, one of them overriding a virtual and one refusing to be
 * built. The fixture sets a trapping error block before each test, so an error raised inside
 * Caught unwinds to its Sequence call and comes back as an Error to inspect. All tests use the one
 * registry that Global() returns, so a name added in one test can meet names from another.
 */
#include "platform/runtime/Object.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/runtime/Error.h"

namespace rt {
namespace {

// A small class family as a library would define it: a base with state reached by name, and a
// subclass registered under its own name with the base as superclass.
class Shape : public Object {
  RT_DECLARE_CLASS()

 public:
  // Without arguments size starts at 1, which later expectations count on.
  explicit Shape(Args args) : size(args.empty() ? 1 : args[0].AsLong()) {}
  // Virtual, so the single by-name entry registered for Shape reaches a subclass's override.
  virtual int Area() const { return size * size; }
  int size;
};

// Registers no entries of its own, so each by-name call on a circle has to be resolved through
// Shape.
class Circle : public Shape {
  RT_DECLARE_CLASS()

 public:
  using Shape::Shape;
  int Area() const override { return 3 * size * size; }
};

// Refuses to be built without arguments.
class Picky : public Object {
  RT_DECLARE_CLASS()

 public:
  // Throws a plain C++ exception, not a runtime error, to show how the registry treats a failing
  // constructor.
  explicit Picky(Args args) {
    if (args.empty()) throw std::invalid_argument("needs an argument");
  }
};

RT_DEFINE_CLASS(Shape, Object, "testShape", [](ClassInfo& c) {
  // The static downcast holds only while entries are called on a Shape or a subclass of it.
  c.Method("Area", [](Object& self, Args) { return Value(static_cast<Shape&>(self).Area()); });
  c.Method("Grow", [](Object& self, Args args) {
    auto& s = static_cast<Shape&>(self);
    s.size += args.empty() ? 1 : args[0].AsLong();
    return Value(s.size);
  });
  // Reading and writing are separate entries that share one name.
  c.Access("Size", [](Object& self) { return Value(static_cast<Shape&>(self).size); });
  c.Assign("Size",
           [](Object& self, const Value& v) { static_cast<Shape&>(self).size = v.AsLong(); });
})
RT_DEFINE_CLASS(Circle, Shape, "testCircle", nullptr)
RT_DEFINE_CLASS(Picky, Object, "testPicky", nullptr)

class ObjectTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Registration happens at start-up, not on first use of an instance.
    Circle::StaticClass();
    Picky::StaticClass();
  }
  // Without a trapping block a raised error would not be steered to the recover function in
  // Caught.
  void SetUp() override { SetErrorBlock(TrapErrorBlock()); }
  void TearDown() override { SetErrorBlock(nullptr); }
};

// Gives null when the body finishes normally or breaks with an object that is not an Error.
ErrorRef Caught(const std::function<void()>& body) {
  ErrorRef caught;
  Sequence(body, [&](const Value& v) { caught = std::dynamic_pointer_cast<Error>(v.AsObject()); });
  return caught;
}

TEST_F(ObjectTest, CreateByNameIgnoresCaseAndPassesArguments) {
  const Value args[] = {Value(int32_t(4))};
  for (const char* name : {"testCircle", "TESTCIRCLE", "testcircle"}) {
    ObjectRef o = ClassRegistry::Global().CreateInstance(name, args);
    auto circle = std::dynamic_pointer_cast<Circle>(o);
    ASSERT_NE(circle, nullptr) << name;
    EXPECT_EQ(circle->size, 4);
    // Compares addresses: the three spellings must lead to one and the same class descriptor.
    EXPECT_EQ(&o->Class(), &Circle::StaticClass());
  }
}

TEST_F(ObjectTest, UnknownNamesAndFailingFactoriesAnswerNull) {
  EXPECT_EQ(ClassRegistry::Global().CreateInstance("noSuchClass"), nullptr);
  EXPECT_EQ(ClassRegistry::Global().CreateInstance(""), nullptr);
  EXPECT_EQ(ClassRegistry::Global().CreateInstance("testPicky"), nullptr);
  const Value one[] = {Value(int32_t(1))};
  // With an argument the same class is built, so the null above came from the constructor and not
  // from a missing registration.
  EXPECT_NE(ClassRegistry::Global().CreateInstance("testPicky", one), nullptr);
  EXPECT_EQ(ClassRegistry::Global().Find("noSuchClass"), nullptr);
}

struct InstanceCase {
  const char* created;
  const char* asked;
  bool expected;
};

const InstanceCase kInstances[] = {
    {"testCircle", "testCircle", true}, {"testCircle", "TESTSHAPE", true},
    {"testCircle", "Object", true},     {"testShape", "testCircle", false},
    {"testShape", "testShape", true},   {"testCircle", "noSuchClass", false},
    {"testCircle", "Error", false},
};

TEST_F(ObjectTest, IsInstanceOfIncludesSubclasses) {
  for (const InstanceCase& c : kInstances) {
    Value v{ClassRegistry::Global().CreateInstance(c.created)};
    EXPECT_EQ(IsInstanceOf(v, c.asked), c.expected) << c.created << " of " << c.asked;
  }
  // Nil, a null object and a string that merely spells a class name are instances of nothing.
  EXPECT_FALSE(IsInstanceOf(Value(), "Object"));
  EXPECT_FALSE(IsInstanceOf(Value::NullObject(), "Object"));
  EXPECT_FALSE(IsInstanceOf(Value("testShape"), "testShape"));
}

TEST_F(ObjectTest, SendGetAndPutByNameReachInheritedEntries) {
  Value circle{ClassRegistry::Global().CreateInstance("testCircle")};
  EXPECT_TRUE(IsMethod(circle, Symbol("area")));
  EXPECT_TRUE(IsAccess(circle, Symbol("SIZE")));
  EXPECT_TRUE(IsAssign(circle, Symbol("size")));
  // The kinds of entry are kept apart: Size can be read and assigned but not called.
  EXPECT_FALSE(IsMethod(circle, Symbol("size")));
  EXPECT_FALSE(IsAccess(circle, Symbol("area")));
  EXPECT_FALSE(IsMethod(Value(int32_t(1)), Symbol("area")));

  const Value two[] = {Value(int32_t(2))};
  // Size starts at 1 and grows by 2 to 3, so Area gives 3 * 3 * 3 = 27; Shape's own formula would
  // give 9.
  EXPECT_EQ(Send(circle, Symbol("Grow"), two).AsLong(), 3);
  // The by-name method dispatches to the C++ override.
  EXPECT_EQ(Send(circle, Symbol("Area")).AsLong(), 27);
  EXPECT_EQ(IVarPut(circle, Symbol("Size"), Value(int32_t(5))).AsLong(), 5);
  EXPECT_EQ(IVarGet(circle, Symbol("Size")).AsLong(), 5);
}

struct MissingCase {
  const char* what;
  std::function<void(const Value&)> call;
  const char* description;
  // Expected in upper case whatever the case of the symbol: Fly is reported as FLY.
  const char* operation;
};

TEST_F(ObjectTest, MissingEntriesRaiseNamedErrors) {
  const MissingCase kCases[] = {
      {"method", [](const Value& o) { Send(o, Symbol("Fly")); }, "No exported method", "FLY"},
      {"access", [](const Value& o) { IVarGet(o, Symbol("Colour")); }, "No exported access",
       "COLOUR"},
      {"assign", [](const Value& o) { IVarPut(o, Symbol("Colour"), Value()); },
       "No exported assign", "COLOUR"},
  };
  Value shape{ClassRegistry::Global().CreateInstance("testShape")};
  for (const MissingCase& c : kCases) {
    // Nil and a null object have no class to search, yet must raise the same error as a real
    // object lacking the entry.
    for (const Value& receiver : {shape, Value(), Value::NullObject()}) {
      ErrorRef e = Caught([&] { c.call(receiver); });
      ASSERT_NE(e, nullptr) << c.what;
      EXPECT_EQ(e->genCode, EG_NOMETHOD) << c.what;
      EXPECT_EQ(e->Description(), c.description) << c.what;
      EXPECT_EQ(e->operation, c.operation) << c.what;
      EXPECT_GE(e->args.Len(), 1u) << c.what;
    }
  }
}

TEST_F(ObjectTest, RegistryClassesWithoutCxxTypeAndCycles) {
  // A host may register a class by name only; it takes part in IsA but cannot be created.
  ClassInfo& host = ClassRegistry::Global().Register("testHostShape", "testShape", nullptr);
  EXPECT_TRUE(host.IsA("testShape"));
  EXPECT_TRUE(host.IsA(Object::StaticClass()));
  EXPECT_EQ(host.Super(), &Shape::StaticClass());
  EXPECT_EQ(ClassRegistry::Global().CreateInstance("testHostShape"), nullptr);
  // A class cannot become its own ancestor.
  EXPECT_THROW(ClassRegistry::Global().Register("testShape", "testHostShape", nullptr),
               std::invalid_argument);
  // The refused registration must leave the existing class untouched and still creatable.
  EXPECT_NE(ClassRegistry::Global().CreateInstance("testShape"), nullptr);
}

// Unlike the exception thrown by Picky, which ends as a null result, a runtime error raised while
// creating must pass through CreateInstance.
TEST_F(ObjectTest, BreakFromAConstructorReachesTheCaller) {
  ClassRegistry::Global().Register("testBreaking", "", [](Args) -> ObjectRef {
    RaiseFatal(MakeError(EG_CREATE, "testBreaking"));
  });
  ErrorRef e = Caught([] { ClassRegistry::Global().CreateInstance("testBreaking"); });
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->genCode, EG_CREATE);
}

}  // namespace
}  // namespace rt
