/*
 * Gives a dialog form its label, blank caption and help file, and closes it on cancel.
 */
#include "ui/detail/FormHelpers.h"

#include "ui/UiResources.h"

namespace kw::detail {

void LabelForm(gui::DialogWindow& form, const std::string& symbol, const std::string& helpContext) {
  form.SetCaption("");
  form.SetLabel(gui::HyperLabel{symbol, "", "", helpContext});
  form.SetHelpFile(kHelpFile);
}

}  // namespace kw::detail

namespace kw::detail {

bool DialogForm::OnCommand(const gui::ControlEvent& e) {
  // A nonzero lParam means a control sent the command, which then goes to the base class.
  if (e.ControlId() == gui::IDCANCEL && e.m.lParam == 0) {
    EndDialog(0);
    return true;
  }
  return gui::DialogWindow::OnCommand(e);
}

}  // namespace kw::detail
