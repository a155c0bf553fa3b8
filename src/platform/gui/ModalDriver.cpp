/*
 * Drives a window's controls by id, as a user would. Calls look the control up at once and answer
 * false if it is missing or of the wrong kind; otherwise they queue a click, message or action on
 * the desktop, so true does not mean the effect has happened yet. A scoped helper makes a fresh
 * desktop the current one and puts the former back at its end.
 */
#include <string>

#include "platform/gui/Button.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/DialogWindow.h"
#include "platform/gui/Edit.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/ScrollBar.h"

namespace gui {

std::string ModalDriver::TemplateName() const {
  if (auto* dw = dynamic_cast<DialogWindow*>(&window_)) return dw->TemplateName();
  return window_.ClassName();
}

bool ModalDriver::Click(int id) {
  Window* c = window_.FindChild(id);
  if (!c || !c->IsShown()) return false;
  const Dimension s = c->CanvasArea();
  desktop_.QueueClick(*c, {s.width / 2, s.height / 2});
  return true;
}

bool ModalDriver::SetText(int id, const std::string& text) {
  auto* e = dynamic_cast<Edit*>(window_.FindChild(id));
  if (!e) return false;
  // The action keeps the handle, not the pointer: if the control is gone when it runs, the lookup
  // gives no Edit and nothing is done.
  const Handle h = e->GetHandle();
  desktop_.PostAction([dp = &desktop_, h, text] {
    if (auto* x = dynamic_cast<Edit*>(dp->FromHandle(h))) {
      dp->SetFocus(x);
      x->SetText(text);
    }
  });
  return true;
}

bool ModalDriver::Select(int id, int row) {
  Window* c = window_.FindChild(id);
  if (!dynamic_cast<ListBox*>(c) && !dynamic_cast<ComboBox*>(c)) return false;
  const Handle h = c->GetHandle();
  desktop_.PostAction([dp = &desktop_, h, row] {
    Window* x = dp->FromHandle(h);
    if (auto* l = dynamic_cast<ListBox*>(x)) {
      dp->SetFocus(l);
      l->UserSelect(row);
    } else if (auto* cb = dynamic_cast<ComboBox*>(x)) {
      dp->SetFocus(cb);
      cb->UserSelect(row);
    }
  });
  return true;
}

bool ModalDriver::DoubleClickRow(int id, int row) {
  auto* l = dynamic_cast<ListBox*>(window_.FindChild(id));
  if (!l || row < 0 || row >= l->ItemCount()) return false;
  const Handle h = l->GetHandle();
  // Bring the row into view first, then double-click where it is drawn.
  desktop_.PostAction([dp = &desktop_, h, row] {
    if (auto* x = dynamic_cast<ListBox*>(dp->FromHandle(h))) {
      x->SelectItem(row);
      // Worked out after SelectItem, which may scroll the list: row 7 with top row 5 and height 16
      // gives 2 * 16 + 8 = 40, the middle of the drawn row.
      const int y = (row - x->TopIndex()) * x->RowHeight() + x->RowHeight() / 2;
      dp->QueueDoubleClick(*x, {4, y});
    }
  });
  return true;
}

bool ModalDriver::Check(int id, bool on) {
  Window* c = window_.FindChild(id);
  auto* cb = dynamic_cast<CheckBox*>(c);
  auto* rb = dynamic_cast<RadioButton*>(c);
  if (!cb && !rb) return false;
  // Clicks just when the state has to change. A click can set a radio button but not clear it, so
  // a request to turn one off does nothing.
  if ((cb && cb->Checked() != on) || (rb && on && !rb->Checked())) return Click(id);
  return true;
}

bool ModalDriver::Scroll(int id, int action, int thumb) {
  auto* bar = dynamic_cast<ScrollBar*>(window_.FindChild(id));
  if (!bar || !bar->Parent()) return false;
  // The message goes to the bar's parent, as for scroll bar controls in Windows; the bar's handle
  // tells the parent which bar moved.
  return desktop_.PostMessage(bar->Parent()->GetHandle(),
                              bar->IsVertical() ? WM_VSCROLL : WM_HSCROLL,
                              static_cast<std::uintptr_t>(MakeLParam(action, thumb)),
                              static_cast<std::intptr_t>(bar->GetHandle()));
}

void ModalDriver::End(int result) {
  if (auto* dw = dynamic_cast<DialogWindow*>(&window_))
    dw->EndDialog(result);
  else
    desktop_.EndModal(window_, result);
}

ScopedDesktop::ScopedDesktop(ModalPolicy policy) : desktop_(std::make_unique<Desktop>()) {
  desktop_->SetPolicy(policy);
  desktop_->SetLogging(true);
  previous_ = Desktop::MakeCurrent(desktop_.get());
}

ScopedDesktop::~ScopedDesktop() {
  // This body runs before desktop_ is destroyed, so the current desktop is switched away before
  // the teardown.
  Desktop::MakeCurrent(previous_);
}

}  // namespace gui
