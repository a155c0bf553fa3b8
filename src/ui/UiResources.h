// The resources of the engine's dialogs and preview windows: dialog templates (sizes in dialog
// units, control ids as the dialogs bind them), the preview menu, the preview and button icons and
// the zoom pointer, all kept in the library's own resource module.
#pragma once

#include <string>

namespace kw {

// Names of the resources (resource names are case-blind; stored upper case).
inline constexpr const char* kGoPageDialogName = "KWGOPAGEDIALOG";
inline constexpr const char* kRDDDialogName = "KWRDDDIALOG";
inline constexpr const char* kLabelListDialogName = "KWLABELLISTDIALOG";
inline constexpr const char* kExpBuilderDialogName = "KWEXPBUILDERDIALOG";
inline constexpr const char* kFldBrowseDialogName = "KWFLDBROWSEDIALOG";
inline constexpr const char* kPreviewMenuName = "KWPPMENU";
inline constexpr const char* kPreviewIconName = "KWPREVIEWICON";
inline constexpr const char* kZoomPointerName = "KWZOOMPOINTER";

// The help file every dialog's help request names.
inline constexpr const char* kHelpFile = "kw2.hlp";

// Adds every template, the menu, the icons and the cursor to the library's module unless they
// are there already. Cheap to call again; every dialog calls it before it is built.
void RegisterUiResources();

}  // namespace kw
