/*
 * Puts the data layer's questions about a missing table to the user: one method wraps its single
 * pattern and description into the lists OpenFileName32 takes, the other runs the driver chooser
 * over a fixed set of rows.
 */
#include "ui/kwDialogTableLocator.h"

#include <vector>

#include "ui/kwFileDialogs.h"
#include "ui/kwRDDDlg.h"

namespace kw {

rt::Array DbfDriverRows() {
  return rt::Array::Of({rt::Array::Of({"Foxpro\t(CDX)", "DBFCDX", ""}),
                        rt::Array::Of({"Clipper\t(NTX)", "DBFNTX", ""}),
                        rt::Array::Of({"dBase\t(MDX)", "DBFMDX", ""})});
}

std::string kwDialogTableLocator::OpenFileName(
    gui::Window* owner, const std::string& caption, const std::string& startFile,
    const std::string& pattern, const std::string& description,
    const std::function<bool(const std::string&)>& validate) {
  std::vector<std::string> names{description};
  std::vector<std::string> filters{pattern};
  return OpenFileName32(owner, caption, startFile, names, filters, validate);
}

bool kwDialogTableLocator::ChooseDriver(gui::Window* owner, std::string& driver) {
  kwRDDDlg chooser(owner, driver, DbfDriverRows());
  // Any result but 1 leaves the caller's `driver` as it was.
  if (chooser.GetResult() != 1) return false;
  driver = chooser.Driver();
  return true;
}

TableLocator* InstallDialogTableLocator() {
  // Static, because the installed pointer must stay valid after this function returns.
  static kwDialogTableLocator locator;
  return SetTableLocator(&locator);
}

}  // namespace kw
