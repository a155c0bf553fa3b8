/*
 * Makes an export object's file name readable and writable by name, and supplies the default save
 * prompt from the pattern and name that the derived type gives.
 */
#include "platform/export/ExportObject.h"

#include "platform/gui/FileDialog.h"

namespace xp {

namespace {
void Describe(rt::ClassInfo& c) {
  c.Access("FileName",
           [](rt::Object& o) { return rt::Value(static_cast<ExportObject&>(o).FileName()); });
  c.Assign("FileName", [](rt::Object& o, const rt::Value& v) {
    // A value that is not a string clears the name.
    static_cast<ExportObject&>(o).SetFileName(v.IsString() ? v.AsString() : std::string());
  });
}
}  // namespace

RT_DEFINE_CLASS(ExportObject, rt::Object, "kwExportObject", &Describe)

void ExportObject::RegisterClass() {
  (void)StaticClass();
}

std::string ExportObject::GetFileName(gui::Window* owner) {
  gui::FileDialog dlg(owner, fileName_, true);
  dlg.SetFilter({Pattern(), "*.*"}, {PatternName(), "*.*"}, 1);
  dlg.SetStyle(gui::OFN_OVERWRITEPROMPT | gui::OFN_HIDEREADONLY | gui::OFN_PATHMUSTEXIST);
  // The chosen name is only returned; the caller has to pass it to SetFileName for it to take
  // effect.
  if (!dlg.Show()) return {};
  return dlg.FileName();
}

}  // namespace xp
