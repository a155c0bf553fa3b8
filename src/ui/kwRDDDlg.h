// The database-driver chooser: a list of rows {description, driver, class}; the user picks one.
#pragma once

#include <string>

#include "platform/gui/Button.h"
#include "platform/gui/ListBox.h"
#include "platform/runtime/Value.h"
#include "ui/detail/FormHelpers.h"

namespace kw {

enum : int { kRDDOk = 100, kRDDList = 101, kRDDCancel = 102 };

// The form: dialog resource KWRDDDIALOG with its three controls labelled.
class kwRDDDialog : public detail::DialogForm {
 public:
  explicit kwRDDDialog(gui::Window* owner);
  std::string ClassName() const override { return "kwRDDDialog"; }

 protected:
  gui::PushButton* oCCOkBtn = nullptr;
  gui::ListBox* oDCRDDListBox = nullptr;
  gui::PushButton* oCCCancelBtn = nullptr;
};

// The chooser run. `rows` (null array: the library's driver list) are shown by their first
// element; the first row whose driver equals `driver` (blanks trimmed, case-blind) is selected,
// row 1 when `driver` is empty, none when no row matches. Returns when the dialog has ended;
// GetResult() is 1 when a driver was accepted.
class kwRDDDlg : public kwRDDDialog {
 public:
  kwRDDDlg(gui::Window* owner, const std::string& driver = {}, rt::Array rows = {});
  std::string ClassName() const override { return "kwRDDDlg"; }

  // Element 2 (Driver) or 3 (DriverClassName, the class serving the tables) of the selected row;
  // "DBFCDX" / "RDDTable" when no row is selected or the row is too short. Readable after the
  // dialog has ended.
  std::string Driver() const;
  std::string DriverClassName() const;

  void OkBtn() { EndDialog(1); }
  void CancelBtn() { EndDialog(0); }
  void ListBoxClick(const gui::ControlEvent& e) override;

  const rt::Array& aDriverRows() const { return rows_; }

 private:
  // Element n of the selected row as text, or `fallback`.
  std::string RowElement(size_t n, const std::string& fallback) const;
  rt::Array rows_;
};

}  // namespace kw
