// What the started library adds to the classes hosts and the export side reach by name: the
// language hand-over's class, and the mouse pointer's Handle assign.
#include <gtest/gtest.h>

#include <string>

#include "E2eFixture.h"
#include "core/LanguageLibrary.h"
#include "platform/export/ExportLanguage.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Pointer.h"
#include "platform/runtime/Object.h"

namespace kw::e2e {
namespace {

class LibraryAdditions : public E2eTest {};

TEST_F(LibraryAdditions, TheExportSideGetsAnObjectWithTheEnginesTexts) {
  const rt::Value language = SetKwExportLangDLL();
  ASSERT_TRUE(language.IsObject());
  EXPECT_EQ(language.AsObject()->Class().Name(), "KWEXPORTLANGUAGE");
  auto* object = dynamic_cast<xp::ExportLanguage*>(language.AsObject().get());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->Handle(), kwLangDLLHandle());
  for (int id : {4005, 4101, 4169}) EXPECT_EQ(object->String(id), kwLangString(id)) << id;
  EXPECT_FALSE(object->String(4005).empty());
  // By name as well, as the export library reaches it.
  const rt::Value id(int32_t{4005});
  EXPECT_EQ(rt::Send(language, rt::Symbol("String"), rt::Args(&id, 1)).AsString(),
            kwLangString(4005));
}

TEST_F(LibraryAdditions, AssigningAPointersHandleMakesItTheCursorAtOnce) {
  const rt::ObjectRef pointer = rt::ClassRegistry::Global().CreateInstance("Pointer", {});
  ASSERT_TRUE(pointer);
  const rt::Value self(pointer);
  struct Case {
    gui::ImageHandle handle;
    int system;  // the current cursor's system number afterwards
  };
  const Case cases[] = {
      {gui::Pointer(gui::POINTER_HOURGLASS).Handle(), gui::POINTER_HOURGLASS},
      {gui::Pointer(gui::POINTER_IBEAM).Handle(), gui::POINTER_IBEAM},
      {12345, gui::POINTER_ARROW},  // no pointer has it: the arrow
  };
  for (const Case& c : cases) {
    const rt::Value handle(static_cast<int64_t>(c.handle));
    const rt::Value answer = rt::IVarPut(self, rt::Symbol("Handle"), handle);
    EXPECT_EQ(answer.AsDouble(), static_cast<double>(c.handle));
    EXPECT_EQ(rt::IVarGet(self, rt::Symbol("Handle")).AsDouble(), static_cast<double>(c.handle));
    EXPECT_EQ(gui::Desktop::Current().CurrentCursor().SystemNumber(), c.system) << c.handle;
  }
}

}  // namespace
}  // namespace kw::e2e
