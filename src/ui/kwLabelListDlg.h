// The label-layout dialog: lists the layouts of Labels.Sys (and the user-defined entry) and
// lets the user pick one; the host then reads the name and the nine dimensions.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/Button.h"
#include "platform/gui/ListBox.h"
#include "platform/runtime/Value.h"
#include "ui/detail/FormHelpers.h"

namespace kw {

enum : int { kLabelList = 100, kLabelOk = 101, kLabelCancel = 102 };

// The form: dialog resource KWLABELLISTDIALOG with its three controls labelled.
class kwLabelListDialog : public detail::DialogForm {
 public:
  explicit kwLabelListDialog(gui::Window* owner);
  std::string ClassName() const override { return "kwLabelListDialog"; }

 protected:
  gui::ListBox* oDCLabelListBox = nullptr;
  gui::PushButton* oCCOkBtn = nullptr;
  gui::PushButton* oCCCancelBtn = nullptr;
};

// The dialog run: fills the list from the label layouts, selects entry 1, centres and shows
// the dialog; returns when it has ended. GetResult() is 1 after OK or a double click, 0 after
// Cancel; the accesses answer the entry selected last, whatever the result.
class kwLabelListDlg : public kwLabelListDialog {
 public:
  explicit kwLabelListDlg(gui::Window* owner);
  std::string ClassName() const override { return "kwLabelListDlg"; }

  std::string LabelName() const;
  // Elements 1 to 9 of the selected entry's dimensions, as stored; NIL past the rows there are.
  rt::Value TopMargin() const { return Dim(1); }
  rt::Value LeftMargin() const { return Dim(2); }
  rt::Value BottomMargin() const { return Dim(3); }
  rt::Value RightMargin() const { return Dim(4); }
  rt::Value ColWidth() const { return Dim(5); }
  rt::Value ColHeight() const { return Dim(6); }
  rt::Value HColGap() const { return Dim(7); }
  rt::Value VColGap() const { return Dim(8); }
  rt::Value Columns() const { return Dim(9); }

  void ListBoxSelect(const gui::ControlEvent& e) override;
  void ListBoxClick(const gui::ControlEvent& e) override;
  void OkBtn() { EndDialog(1); }
  void CancelBtn() { EndDialog(0); }

  const rt::Array& aLabelSpecs() const { return specs_; }
  std::uint32_t nCurLabel() const { return current_; }

 private:
  rt::Value Dim(size_t n) const;
  void TakeSelection();
  rt::Array specs_ = rt::Array::New();
  std::uint32_t current_ = 1;
};

}  // namespace kw
