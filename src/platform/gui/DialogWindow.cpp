/*
 * Builds dialog windows from templates and runs them, modally or not. A template is looked up by
 * name or passed in, and Build turns its dialog units into a framed window and, if asked, its
 * child controls. A modal Show writes a record, blocks in the desktop's modal loop and destroys
 * the window before it returns. EndDialog stores the result and stops that loop, while Show does
 * the hiding and destroying, so the two share the ended, running and result fields.
 */
#include "platform/gui/DialogWindow.h"

#include "platform/gui/Button.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Edit.h"
#include "platform/gui/FixedText.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/ScrollBar.h"

namespace gui {

namespace {

DialogTemplate MissingTemplate(const std::string& name) {
  DialogTemplate t;
  t.name = name;
  t.dlu = Rect::FromXYWH(0, 0, 133, 54);  // about 200 x 100 pixels
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  return t;
}

// The visible bit is dropped because a dialog appears through Show, not by being built. The child
// bit gives way to WS_POPUP even if the template asks for it.
std::uint32_t FrameStyle(const DialogTemplate& t) {
  std::uint32_t s = t.style & ~(WS_VISIBLE | WS_CHILD);
  if (!(s & WS_CAPTION) && (s & DS_MODALFRAME)) s |= WS_CAPTION;
  return s | WS_POPUP;
}

}  // namespace

std::uint32_t DialogWindow::ControlStyle(const ControlTemplate& c) {
  // The test below reads c.style, not s: WS_CHILD lies in the upper half, so testing s would never
  // find it empty. A style of 0x0003 becomes visible, but one with just WS_TABSTOP (0x00010000)
  // stays hidden.
  std::uint32_t s = c.style | WS_CHILD;
  // Templates written without window styles still mean a visible control.
  if (!(c.style & 0xFFFF0000u)) s |= WS_VISIBLE;
  return s;
}

DialogWindow::DialogWindow(Window* owner, const ResourceModule& module,
                           const std::string& templateName, bool modal, bool autoControls)
    : Window(owner, WS_POPUP | WS_CAPTION), modal_(modal) {
  if (const DialogTemplate* t = module.Dialog(templateName)) {
    tmpl_ = *t;
  } else {
    // An unknown name still yields a window, empty and captionless in text; valid_ is what tells
    // it from a real one.
    tmpl_ = MissingTemplate(templateName);
    valid_ = false;
  }
  Build(owner, autoControls);
  // Must follow Build, since images are attached to controls found by id.
  if (autoControls) LoadImages(module);
}

void DialogWindow::LoadImages(const ResourceModule& module) {
  for (const ControlTemplate& c : tmpl_.controls) {
    if (c.image.empty()) continue;
    if (auto* icon = Control<FixedIcon>(c.id)) {
      icon->SetIcon(Icon(module, c.image));
    } else if (auto* button = Control<PushButton>(c.id)) {
      // An icon of that name wins; a bitmap is looked up when there is none.
      const ImageResource* img = module.IconImage(c.image);
      button->SetImage(img ? img : module.Bitmap(c.image));
    }
  }
}

DialogWindow::DialogWindow(Window* owner, const DialogTemplate& t, bool modal, bool autoControls)
    : Window(owner, WS_POPUP | WS_CAPTION), tmpl_(t), modal_(modal) {
  Build(owner, autoControls);
}

DialogWindow::~DialogWindow() = default;

void DialogWindow::Build(Window* owner, bool autoControls) {
  SetStyle(FrameStyle(tmpl_));
  SetFont(FontSpec{tmpl_.fontFace, tmpl_.fontPoints, false});
  units_ = DialogBaseUnits::ForFont(tmpl_.fontPoints, GetDesktop().Ppi());
  const Rect px = units_.ToPixels(tmpl_.dlu);
  const Rect nc = NonClientInsets();
  Point at{px.left, px.top};
  // Template positions count from the owner's client area.
  if (owner && !owner->IsDestroyed()) at = owner->ClientToScreen(at);
  // The template size is the client area, so the frame is added: 200 x 100 with insets of 3, 22, 3
  // and 3 gives 206 x 125.
  SetWindowPos(Rect::FromXYWH(at.x, at.y, px.Width() + nc.left + nc.right,
                              px.Height() + nc.top + nc.bottom));
  SetCaption(tmpl_.caption);
  if (tmpl_.style & DS_CENTER) Center();
  if (!autoControls) return;
  for (const ControlTemplate& c : tmpl_.controls) {
    const Rect r = units_.ToPixels(c.dlu);
    const std::uint32_t st = ControlStyle(c);
    std::unique_ptr<Window> w;
    switch (c.kind) {
      case ControlKind::PushButton:
        w = std::make_unique<PushButton>(*this, c.id, r, c.text, st);
        break;
      case ControlKind::DefPushButton:
        w = std::make_unique<PushButton>(*this, c.id, r, c.text, st | BS_DEFPUSHBUTTON);
        break;
      case ControlKind::CheckBox:
        w = std::make_unique<CheckBox>(*this, c.id, r, c.text, st);
        break;
      case ControlKind::RadioButton:
        w = std::make_unique<RadioButton>(*this, c.id, r, c.text, st);
        break;
      case ControlKind::GroupBox:
        w = std::make_unique<GroupBox>(*this, c.id, r, c.text, st);
        break;
      case ControlKind::FixedText:
        w = std::make_unique<FixedText>(*this, c.id, r, c.text, st);
        break;
      case ControlKind::FixedIcon:
        // Starts with an empty icon; LoadImages sets the real one when the dialog was built from a
        // module.
        w = std::make_unique<FixedIcon>(*this, c.id, r, Icon(), st);
        break;
      case ControlKind::SingleLineEdit: {
        auto e = std::make_unique<SingleLineEdit>(*this, c.id, r, st);
        e->SetText(c.text);
        w = std::move(e);
        break;
      }
      case ControlKind::MultiLineEdit: {
        auto e = std::make_unique<MultiLineEdit>(*this, c.id, r, st);
        e->SetText(c.text);
        w = std::move(e);
        break;
      }
      case ControlKind::ListBox:
        w = std::make_unique<ListBox>(*this, c.id, r, st);
        break;
      case ControlKind::ComboBox:
        w = std::make_unique<ComboBox>(*this, c.id, r, st);
        break;
      case ControlKind::VerticalScrollBar:
        w = std::make_unique<VerticalScrollBar>(*this, c.id, r, st);
        break;
      case ControlKind::HorizontalScrollBar:
        w = std::make_unique<HorizontalScrollBar>(*this, c.id, r, st);
        break;
    }
    if (w) Adopt(std::move(w));
  }
}

// Removes the first child with this id and stops there; an unknown id does nothing.
void DialogWindow::RemoveControl(int id) {
  for (Window* c : Children())
    if (c->Id() == id) {
      DestroyOwned(c);
      return;
    }
}

// Looks the record up by index each time, as ClearRecords may empty the list while the dialog
// runs. Don't keep the pointer: it points into a vector.
ModalRecord* DialogWindow::CurrentRecord() {
  if (record_ == static_cast<std::size_t>(-1)) return nullptr;
  auto& recs = GetDesktop().Records();
  return record_ < recs.size() ? &GetDesktop().RecordAt(record_) : nullptr;
}

void DialogWindow::Show(int kind) {
  if (IsDestroyed() || running_) return;
  if (!modal_) {
    Window::Show(kind);
    return;
  }
  Desktop& d = GetDesktop();
  ModalRecord rec;
  rec.kind = RecordKind();
  rec.className = ClassName();
  rec.templateName = tmpl_.name;
  rec.caption = Caption();
  rec.text = RecordText();
  rec.type = RecordType();
  rec.owner = Owner() ? Owner()->GetHandle() : 0;
  rec.window = GetHandle();
  if (rec.kind == "messagebox") rec.beep = d.TakePendingBeep();
  record_ = d.BeginRecord(rec);
  ended_ = false;
  running_ = true;
  // Resets running_ even when RunModal throws ModalError. It writes to this object after
  // DestroyWindow, so the dialog object must outlive Show.
  struct Running {
    bool& r;
    ~Running() { r = false; }
  } running{running_};
  // Kept as a handle, not a pointer: if that window dies meanwhile, FromHandle answers null and
  // focus is left alone.
  const Handle focusBefore = d.Focus() ? d.Focus()->GetHandle() : 0;
  Window::Show(kind);
  // The keyboard starts on the first control that takes it, unless showing placed it.
  Window* f = d.Focus();
  if (!f || f->TopLevel() != this)
    for (Window* c : Children())
      if (c->IsTabStop() && c->IsShown() && c->IsEnabled()) {
        d.SetFocus(c);
        break;
      }
  const int r = d.RunModal(*this);
  // EndDialog has already stored its result, so r counts only when the loop ended another way.
  if (!ended_) {
    // The loop ended because the window was destroyed.
    ended_ = true;
    result_ = r;
  }
  if (ModalRecord* m = CurrentRecord()) m->answer = result_;
  Hide();
  DestroyWindow();
  // The keyboard goes back where it was before the dialog came.
  if (Window* before = d.FromHandle(focusBefore)) d.SetFocus(before);
}

// The first call wins: after EndDialog(1), EndDialog(2) answers false and the result stays 1.
// While the modal loop runs, the window is left alive for Show to destroy once control unwinds.
bool DialogWindow::EndDialog(int result) {
  if (ended_ || IsDestroyed()) return false;
  ended_ = true;
  result_ = result;
  if (modal_ && running_) {
    GetDesktop().EndModal(*this, result);
  } else {
    Hide();
    DestroyWindow();
  }
  return true;
}

void DialogWindow::Center() {
  const Rect d = GetDesktop().DesktopRect();
  const Dimension s = Size();
  // On a 1280 x 1024 desktop a 200 x 100 dialog lands at 540, 462.
  SetWindowPos(Rect::FromXYWH((d.right - s.width) / 2, (d.bottom - s.height) / 2, 0, 0), false,
               true);
}

std::intptr_t DialogWindow::DefaultProc(Message& m) {
  if (m.msg == WM_CLOSE) {
    // Closing counts as result 0, and the message goes no further, so a modal dialog ends through
    // its loop.
    EndDialog(0);
    return 0;
  }
  return Window::DefaultProc(m);
}

}  // namespace gui
