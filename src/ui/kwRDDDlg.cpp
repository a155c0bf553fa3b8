/*
 * Lets the user pick a database driver from a list and answers the picked row's driver and class
 * names. The constructor does the whole run: it fills the list, selects the wanted row and shows
 * the dialog until it ends. List items and rows_ stay in step, so the accessors can later turn the
 * current item back into a row.
 */
#include "ui/kwRDDDlg.h"

#include "core/LanguageLibrary.h"
#include "data/DataDriverList.h"
#include "platform/gui/Resources.h"
#include "ui/UiResources.h"
#include "ui/detail/FormHelpers.h"

namespace kw {
namespace {

// Trims blanks only, not tabs, and raises the case, so " dbfcdx " compares as "DBFCDX"; an
// all-blank text gives an empty one.
std::string TrimUpper(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(' ');
  return gui::UpperName(std::string_view(s).substr(b, e - b + 1));
}

}  // namespace

kwRDDDialog::kwRDDDialog(gui::Window* owner)
    : detail::DialogForm(owner,
                         (RegisterUiResources(), gui::ResourceRegistry::Instance().Library()),
                         "kwRDDDialog") {
  oCCOkBtn = Control<gui::PushButton>(kRDDOk);
  oDCRDDListBox = Control<gui::ListBox>(kRDDList);
  oCCCancelBtn = Control<gui::PushButton>(kRDDCancel);
  detail::LabelControl(oCCOkBtn, "OkBtn");
  detail::LabelControl(oDCRDDListBox, "RDDListBox");
  detail::LabelControl(oCCCancelBtn, "CancelBtn");
  detail::LabelForm(*this, "kwRDDDialog", "Database Drivers");
}

kwRDDDlg::kwRDDDlg(gui::Window* owner, const std::string& driver, rt::Array rows)
    : kwRDDDialog(owner), rows_(rows.IsNull() ? _GetDS() : rows) {
  RegisterCommand("OkBtn", [this] { OkBtn(); });
  RegisterCommand("CancelBtn", [this] { CancelBtn(); });
  SetCaption(kwLangString(4100));
  if (oCCOkBtn) oCCOkBtn->SetCaption(kwLangString(4005));
  if (oCCCancelBtn) oCCCancelBtn->SetCaption(kwLangString(4002));
  if (oDCRDDListBox) {
    const std::string wanted = TrimUpper(driver);
    int select = wanted.empty() ? 0 : -1;
    for (size_t i = 1; !rows_.IsNull() && i <= rows_.Len(); ++i) {
      const rt::Value& row = rows_.At(i);
      const rt::Array r = row.AsArray();
      // A row that is no array still adds an empty item; skipping it would shift every later item
      // against its row.
      const std::string description = !r.IsNull() && r.Len() >= 1 ? r.At(1).AsString() : "";
      oDCRDDListBox->AddItem(description);
      // The first match stands, because select is then no longer negative. Rows count from 1 but
      // SelectItem from 0, so a match in row 3 selects 2.
      if (select < 0 && !r.IsNull() && r.Len() >= 2 && TrimUpper(r.At(2).AsString()) == wanted)
        select = static_cast<int>(i - 1);
    }
    oDCRDDListBox->SelectItem(select);
  }
  Center();
  // Must stay last: the dialog runs inside this call, so commands, captions and list have to be
  // ready.
  Show();
}

std::string kwRDDDlg::RowElement(size_t n, const std::string& fallback) const {
  if (!oDCRDDListBox || rows_.IsNull()) return fallback;
  const int item = oDCRDDListBox->CurrentItemNo();
  // CurrentItemNo counts from 1 like the rows; below 1 means no selection.
  if (item < 1 || static_cast<size_t>(item) > rows_.Len()) return fallback;
  const rt::Array row = rows_.At(static_cast<size_t>(item)).AsArray();
  if (row.IsNull() || row.Len() < n) return fallback;
  return row.At(n).AsString();
}

std::string kwRDDDlg::Driver() const {
  return RowElement(2, "DBFCDX");
}

std::string kwRDDDlg::DriverClassName() const {
  return RowElement(3, "RDDTable");
}

void kwRDDDlg::ListBoxClick(const gui::ControlEvent& e) {
  kwRDDDialog::ListBoxClick(e);
  // A click in the list accepts the row at once, with the same result as OK.
  EndDialog(1);
}

}  // namespace kw
