// The export-type dialog: a list of the export types and OK / Cancel. Modal; the choice is read
// once it has ended.
#pragma once

#include <vector>

#include "platform/export/ExportTypes.h"
#include "platform/gui/Button.h"
#include "platform/gui/DialogWindow.h"
#include "platform/gui/ListBox.h"

namespace xp {

enum ExportTypeDlgControl : int {
  kExportTypeList = 100,
};

// Registers the form "kwExportTypeDlg" in the library's resource module. Idempotent.
void RegisterExportTypeDlgResources();

class ExportTypeDlg final : public gui::DialogWindow {
 public:
  // The list holds the types' captions, the first one selected.
  ExportTypeDlg(gui::Window* owner, const std::vector<ExportType>& types);
  std::string ClassName() const override { return "kwExportTypeDlg"; }
  // The index chosen with OK, or -1 (cancelled, or nothing selected).
  int Chosen() const { return chosen_; }
  void ButtonClick(const gui::ControlEvent& e) override;

 private:
  gui::ListBox* list_ = nullptr;
  int chosen_ = -1;
};

// Shows the dialog and answers the chosen index, or -1.
int ChooseExportType(gui::Window* owner, const std::vector<ExportType>& types);

}  // namespace xp
