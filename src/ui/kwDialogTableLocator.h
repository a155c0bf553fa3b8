// The prompts with which the user locates a missing table, on the engine's own dialogs: the
// open-file dialog and the database-driver chooser over the three DBF drivers.
#pragma once

#include "data/TableOpen.h"
#include "platform/runtime/Value.h"

namespace kw {

// The three DBF drivers the chooser offers when a table will not open: {description, driver,
// class}, the class empty.
rt::Array DbfDriverRows();

class kwDialogTableLocator : public TableLocator {
 public:
  // OpenFileName32 with the one filter given (the dialog adds the one for all files).
  std::string OpenFileName(gui::Window* owner, const std::string& caption,
                           const std::string& startFile, const std::string& pattern,
                           const std::string& description,
                           const std::function<bool(const std::string&)>& validate) override;
  // kwRDDDlg over DbfDriverRows with `driver` selected; a confirmed choice goes to `driver`.
  bool ChooseDriver(gui::Window* owner, std::string& driver) override;
};

// Installs one process-wide kwDialogTableLocator as the data layer's locator (start-up of an
// interactive host); answers the locator it replaced.
TableLocator* InstallDialogTableLocator();

}  // namespace kw
