/*
 * Builds the form of the export-type dialog in code, fills its list from the given types and turns
 * the pressed button into an index. ChooseExportType runs the whole sequence: construct, show,
 * then read the choice.
 */
#include "platform/export/ExportTypeDlg.h"

#include "platform/gui/Message.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WindowStyle.h"

namespace xp {

namespace {
constexpr const char* kFormName = "kwExportTypeDlg";
}  // namespace

void RegisterExportTypeDlgResources() {
  gui::ResourceModule& library = gui::ResourceRegistry::Instance().Library();
  if (library.Dialog(kFormName)) return;
  gui::DialogTemplate t;
  t.name = kFormName;
  t.dlu = gui::Rect::FromXYWH(60, 60, 200, 110);
  t.style = gui::WS_POPUP | gui::WS_CAPTION | gui::WS_SYSMENU | gui::DS_MODALFRAME;
  t.fontFace = "MS Shell Dlg";
  t.fontPoints = 8;
  t.caption = "Export";
  using gui::ControlKind;
  t.controls.push_back(
      {kExportTypeList, ControlKind::ListBox, gui::Rect::FromXYWH(6, 6, 188, 78),
       gui::WS_VISIBLE | gui::WS_TABSTOP | gui::WS_BORDER | gui::WS_VSCROLL | gui::LBS_NOTIFY, "",
       ""});
  t.controls.push_back({gui::IDOK, ControlKind::DefPushButton, gui::Rect::FromXYWH(86, 90, 50, 14),
                        gui::WS_VISIBLE | gui::WS_TABSTOP, "OK", ""});
  // The right edge, 144 + 50 = 194, lines up with the list's 6 + 188, and the gap to OK is 144 -
  // 136 = 8.
  t.controls.push_back({gui::IDCANCEL, ControlKind::PushButton,
                        gui::Rect::FromXYWH(144, 90, 50, 14), gui::WS_VISIBLE | gui::WS_TABSTOP,
                        "Cancel", ""});
  library.AddDialog(std::move(t));
}

// The comma expression registers the form before the base class looks it up; the constructor body
// would be too late, as bases are built first.
ExportTypeDlg::ExportTypeDlg(gui::Window* owner, const std::vector<ExportType>& types)
    : gui::DialogWindow(
          owner, (RegisterExportTypeDlgResources(), gui::ResourceRegistry::Instance().Library()),
          kFormName) {
  list_ = Control<gui::ListBox>(kExportTypeList);
  if (list_) {
    // CurrentIndex is later used as an index into types, so the items must keep this order and the
    // list must not be sorted.
    for (const ExportType& type : types) list_->AddItem(type.caption, type.symbol);
    if (!types.empty()) list_->SelectItem(0);
  }
}

void ExportTypeDlg::ButtonClick(const gui::ControlEvent& e) {
  if (e.ControlId() == gui::IDOK) {
    chosen_ = list_ ? list_->CurrentIndex() : -1;
    EndDialog(gui::IDOK);
  } else if (e.ControlId() == gui::IDCANCEL) {
    chosen_ = -1;
    EndDialog(gui::IDCANCEL);
  }
}

int ChooseExportType(gui::Window* owner, const std::vector<ExportType>& types) {
  ExportTypeDlg dlg(owner, types);
  dlg.Show();
  // chosen_ starts at -1, so a dialog that ends without either button also counts as cancelled.
  return dlg.Chosen();
}

}  // namespace xp
