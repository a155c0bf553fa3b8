// The go-to-page dialog of the preview windows: the user types a page number.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/Button.h"
#include "platform/gui/Edit.h"
#include "platform/gui/FixedText.h"
#include "ui/detail/FormHelpers.h"

namespace kw {

enum : int { kGoPageEdit = 100, kGoPageText = 101, kGoPageOk = 102, kGoPageCancel = 103 };

// The form: the dialog resource KWGOPAGEDIALOG with its four controls labelled; the edit takes
// at most 4 characters. Builds only; showing is the logic class's.
class kwGoPageDialog : public detail::DialogForm {
 public:
  explicit kwGoPageDialog(gui::Window* owner);
  std::string ClassName() const override { return "kwGoPageDialog"; }

 protected:
  gui::SingleLineEdit* oDCPageNoEdit = nullptr;
  gui::FixedText* oDCFixedText = nullptr;
  gui::PushButton* oCCOkBtn = nullptr;
  gui::PushButton* oCCCancelBtn = nullptr;
};

// The dialog run: captioned `caption`, texts from the language library, centred, shown modally.
// Returns when the dialog has ended; then GetResult() is 1 with PAGENO the page (1 to 32000)
// or 0 (cancelled, or OK on an empty edit) with PAGENO 0.
class KwGoPageDlg : public kwGoPageDialog {
 public:
  KwGoPageDlg(gui::Window* owner, const std::string& caption);
  std::string ClassName() const override { return "KwGoPageDlg"; }

  // OK: an empty edit ends as Cancel; otherwise the edit's leading number, limited to 1..32000.
  void OkBtn();
  void CancelBtn();

  std::int32_t PAGENO = 0;
};

}  // namespace kw
