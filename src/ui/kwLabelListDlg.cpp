/*
 * The whole run happens in the constructor: it loads the layouts, fills the list box and shows the
 * dialog, so the caller gets an object that already holds the user's choice. Item i of the list
 * box and row i of specs_ belong to the same layout, and current_ is the 1-based row joining them.
 * Selecting moves current_, and the dimension accesses read specs_ through it.
 */
#include "ui/kwLabelListDlg.h"

#include "core/LanguageLibrary.h"
#include "data/LabelList.h"
#include "platform/gui/Resources.h"
#include "ui/UiResources.h"
#include "ui/detail/FormHelpers.h"

namespace kw {

kwLabelListDialog::kwLabelListDialog(gui::Window* owner)
    : detail::DialogForm(owner,
                         (RegisterUiResources(), gui::ResourceRegistry::Instance().Library()),
                         "kwLabelListDialog") {
  oDCLabelListBox = Control<gui::ListBox>(kLabelList);
  oCCOkBtn = Control<gui::PushButton>(kLabelOk);
  oCCCancelBtn = Control<gui::PushButton>(kLabelCancel);
  detail::LabelControl(oDCLabelListBox, "LabelListBox");
  detail::LabelControl(oCCOkBtn, "OkBtn");
  detail::LabelControl(oCCCancelBtn, "CancelBtn");
  detail::LabelForm(*this, "kwLabelListDialog", "Creating a Label Report");
}

kwLabelListDlg::kwLabelListDlg(gui::Window* owner) : kwLabelListDialog(owner) {
  RegisterCommand("OkBtn", [this] { OkBtn(); });
  RegisterCommand("CancelBtn", [this] { CancelBtn(); });
  const rt::Array names = rt::Array::New();
  SetCaption(kwLangString(4062));
  if (oCCOkBtn) oCCOkBtn->SetCaption(kwLangString(4005));
  if (oCCCancelBtn) oCCCancelBtn->SetCaption(kwLangString(4002));
  // Fills both arrays in step; the const on names covers the handle, not the elements it refers
  // to.
  LoadLabelList(names, specs_, false, false);
  if (oDCLabelListBox) {
    for (size_t i = 1; i <= names.Len(); ++i) oDCLabelListBox->AddItem(names.At(i).AsString());
    oDCLabelListBox->SelectItem(0);
  }
  current_ = 1;
  Center();
  Show();
}

std::string kwLabelListDlg::LabelName() const {
  return oDCLabelListBox ? oDCLabelListBox->CurrentText() : std::string();
}

// NIL also covers a short row: with 7 elements stored, Dim(9) answers NIL.
rt::Value kwLabelListDlg::Dim(size_t n) const {
  if (current_ < 1 || current_ > specs_.Len()) return {};
  const rt::Array row = specs_.At(current_).AsArray();
  if (row.IsNull() || row.Len() < n) return {};
  return row.At(n);
}

void kwLabelListDlg::TakeSelection() {
  // A cleared selection keeps the last entry chosen, so the accesses never read row 0.
  if (oDCLabelListBox && oDCLabelListBox->CurrentItemNo() > 0)
    current_ = static_cast<std::uint32_t>(oDCLabelListBox->CurrentItemNo());
}

void kwLabelListDlg::ListBoxSelect(const gui::ControlEvent& e) {
  kwLabelListDialog::ListBoxSelect(e);
  TakeSelection();
}

void kwLabelListDlg::ListBoxClick(const gui::ControlEvent& e) {
  kwLabelListDialog::ListBoxClick(e);
  // Taken before OkBtn ends the dialog, so the double-clicked row is the one the host reads.
  TakeSelection();
  OkBtn();
}

}  // namespace kw
