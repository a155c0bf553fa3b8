/*
 * Asks the user for a page number and keeps it within 1 to 32000. The base class builds the
 * controls and their labels; the derived constructor then registers the two button commands, fills
 * in the texts and runs the dialog, so the answer is ready when construction ends.
 */
#include "ui/KwGoPageDlg.h"

#include <cmath>

#include "core/LanguageLibrary.h"
#include "platform/gui/Resources.h"
#include "platform/runtime/Format.h"
#include "ui/UiResources.h"
#include "ui/detail/FormHelpers.h"

namespace kw {

kwGoPageDialog::kwGoPageDialog(gui::Window* owner)
    : detail::DialogForm(owner,
                         (RegisterUiResources(), gui::ResourceRegistry::Instance().Library()),
                         "kwGoPageDialog") {
  oDCPageNoEdit = Control<gui::SingleLineEdit>(kGoPageEdit);
  oDCFixedText = Control<gui::FixedText>(kGoPageText);
  oCCOkBtn = Control<gui::PushButton>(kGoPageOk);
  oCCCancelBtn = Control<gui::PushButton>(kGoPageCancel);
  detail::LabelControl(oDCPageNoEdit, "PageNoEdit");
  detail::LabelControl(oDCFixedText, "FixedText");
  detail::LabelControl(oCCOkBtn, "OkBtn");
  detail::LabelControl(oCCCancelBtn, "CancelBtn");
  if (oDCPageNoEdit) oDCPageNoEdit->SetLimit(4);
  detail::LabelForm(*this, "kwGoPageDialog", "Print Preview");
}

KwGoPageDlg::KwGoPageDlg(gui::Window* owner, const std::string& caption) : kwGoPageDialog(owner) {
  // Both commands have to be registered before Show, which returns only once the dialog has ended.
  RegisterCommand("OkBtn", [this] { OkBtn(); });
  RegisterCommand("CancelBtn", [this] { CancelBtn(); });
  SetCaption(caption);
  if (oDCFixedText) oDCFixedText->SetCaption(kwLangString(4098));
  if (oCCOkBtn) oCCOkBtn->SetCaption(kwLangString(4005));
  if (oCCCancelBtn) oCCCancelBtn->SetCaption(kwLangString(4002));
  if (oDCPageNoEdit) oDCPageNoEdit->SetText("");
  Center();
  Show();
}

void KwGoPageDlg::OkBtn() {
  const std::string text = oDCPageNoEdit ? oDCPageNoEdit->Text() : std::string();
  if (text.empty()) {
    EndDialog(0);
    return;
  }
  // Limited as a fractional number first, so that no text can overflow the page number.
  double page = rt::Val(text).AsDouble();
  // NaN fails both comparisons, so it needs its own test before the cast. The cast drops the
  // fraction: 2.9 gives page 2, while 0 and -3 give page 1.
  if (std::isnan(page) || page < 1) page = 1;
  if (page > 32000) page = 32000;
  PAGENO = static_cast<std::int32_t>(page);
  EndDialog(1);
}

void KwGoPageDlg::CancelBtn() {
  EndDialog(0);
}

}  // namespace kw
