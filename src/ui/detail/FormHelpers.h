// Small steps every dialog form of the engine takes: labelling a control with the symbol that
// names it (and its command), and giving the form its own label and help file.
#pragma once

#include <functional>
#include <string>

#include "platform/gui/DialogWindow.h"

namespace kw::detail {

// Labels `control` (may be null: a damaged template lacks it) with `symbol`.
inline void LabelControl(gui::Window* control, const std::string& symbol) {
  if (control) control->SetLabel(gui::HyperLabel{symbol, control->Caption(), "", ""});
}

// Labels push button `control` with `symbol` and makes `command` the form's command of that name.
inline void BindCommand(gui::DialogWindow& form, gui::Window* control, const std::string& symbol,
                        std::function<void()> command) {
  LabelControl(control, symbol);
  form.RegisterCommand(symbol, std::move(command));
}

// The form's own label (symbol and help context), the help file and an empty caption.
void LabelForm(gui::DialogWindow& form, const std::string& symbol, const std::string& helpContext);

}  // namespace kw::detail

namespace kw::detail {

// The base of the engine's dialog forms: Escape (the dialog's IDCANCEL command) ends the
// dialog with result 0, as its Cancel or Close button does.
class DialogForm : public gui::DialogWindow {
 public:
  using gui::DialogWindow::DialogWindow;
  bool OnCommand(const gui::ControlEvent& e) override;
};

}  // namespace kw::detail
