/*
 * Exposes one stored module handle to callers by name and loads texts through it; with handle 0
 * every lookup answers an empty string.
 */
#include "platform/export/ExportLanguage.h"

#include "platform/gui/Resources.h"

namespace xp {

namespace {

void Describe(rt::ClassInfo& c) {
  c.Access("Handle", [](rt::Object& o) {
    return rt::Value(static_cast<int64_t>(static_cast<ExportLanguage&>(o).Handle()));
  });
  c.Method("String", [](rt::Object& o, rt::Args args) {
    // A missing or non-numeric argument asks for text 0 instead of failing.
    const int id = !args.empty() && args[0].IsNumber() ? static_cast<int>(args[0].AsLong()) : 0;
    return rt::Value(static_cast<ExportLanguage&>(o).String(id));
  });
}

}  // namespace

RT_DEFINE_CLASS(ExportLanguage, rt::Object, "KWEXPORTLANGUAGE", &Describe)

void ExportLanguage::RegisterClass() {
  (void)StaticClass();
}

ExportLanguage::ExportLanguage(rt::Args args) {
  // Zero, negative and NaN arguments fail the > 0 test and leave handle_ at 0; converting a double
  // such as -1 to an unsigned type would be undefined.
  if (!args.empty() && args[0].IsNumber() && args[0].AsDouble() > 0)
    handle_ = static_cast<std::uintptr_t>(args[0].AsDouble());
}

std::string ExportLanguage::String(int id) const {
  return handle_ ? gui::LoadResString(std::string(), id, handle_) : std::string();
}

}  // namespace xp
