/*
 * Registers the draw object classes, makes one instance per class name through the global
 * registry, and drives each through the runtime's by-name access instead of its C++ members.
 */
#include "objects/DrawObjectClasses.h"

#include <gtest/gtest.h>

#include "objects/kwText.h"
#include "platform/runtime/Object.h"

namespace {

TEST(DrawObjectClasses, ObjectsAreMadeAndReachedByName) {
  kw::RegisterDrawObjectClasses();
  struct Case {
    const char* name;
    int32_t type;
  };
  // Letter case is mixed on purpose: KWELLIPSE here and lefttHickness below succeed only if class
  // and member lookup ignore case.
  const Case kCases[] = {{"kwRectangle", 5}, {"KWELLIPSE", 1}, {"kwLine", 3},
                         {"kwText", 6},      {"kwPicture", 4}, {"kwEmbeddedSectionObj", 7}};
  for (const Case& c : kCases) {
    rt::ObjectRef o = rt::ClassRegistry::Global().CreateInstance(c.name);
    ASSERT_TRUE(o) << c.name;
    const rt::Value v(o);
    EXPECT_EQ(rt::IVarGet(v, rt::Symbol("ObjType")).AsLong(), c.type) << c.name;
    EXPECT_TRUE(rt::IsInstanceOf(v, "kwRectangle")) << c.name;
    rt::IVarPut(v, rt::Symbol("LEFTTHICKNESS"), rt::Value(int32_t{4}));
    EXPECT_EQ(rt::IVarGet(v, rt::Symbol("lefttHickness")).AsLong(), 4);
    EXPECT_TRUE(rt::Send(v, rt::Symbol("PrintInit")).AsLogical());
  }
  rt::ObjectRef text = rt::ClassRegistry::Global().CreateInstance("kwText");
  rt::IVarPut(rt::Value(text), rt::Symbol("TEXTVALUE"), rt::Value("Hello"));
  EXPECT_EQ(static_cast<kw::kwText&>(*text).TEXTVALUE, "Hello");
  // The kwText made in the loop was given 4, so 0 here shows that member values belong to the
  // instance, not the class.
  EXPECT_EQ(static_cast<kw::kwText&>(*text).LEFTTHICKNESS, 0);
  EXPECT_FALSE(rt::IsAccess(rt::Value(text), rt::Symbol("CSOURCE")));
}

}  // namespace
