/*
 * Shows a small dialog with a message, a progress line and a Cancel button around a job given as a
 * function. Showing the box arms a timer, and its first tick runs the job from inside Dispatch,
 * once the box is up. While the job holds the thread, its calls to Quit pump waiting events, so
 * that a close request can reach Dispatch and set the flag Quit answers.
 */
#include "platform/export/ExportBox.h"

#include "platform/gui/Desktop.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WindowStyle.h"

namespace xp {

namespace {
constexpr const char* kFormName = "kwExportDlg";
}  // namespace

void RegisterExportBoxResources() {
  gui::ResourceModule& library = gui::ResourceRegistry::Instance().Library();
  // The template is added once; later boxes find it by name.
  if (library.Dialog(kFormName)) return;
  gui::DialogTemplate t;
  t.name = kFormName;
  t.dlu = gui::Rect::FromXYWH(67, 83, 193, 65);
  t.style = gui::WS_POPUP | gui::WS_CAPTION | gui::WS_SYSMENU | gui::DS_MODALFRAME;
  t.fontFace = "MS Shell Dlg";
  t.fontPoints = 8;
  using gui::ControlKind;
  const uint32_t text = gui::WS_VISIBLE | gui::WS_GROUP | gui::SS_CENTER;
  t.controls.push_back({kExportBoxMessage, ControlKind::FixedText,
                        gui::Rect::FromXYWH(0, 6, 188, 10), text, "", ""});
  t.controls.push_back({kExportBoxProgress, ControlKind::FixedText,
                        gui::Rect::FromXYWH(0, 17, 188, 11), text, "", ""});
  t.controls.push_back({kExportBoxCancel, ControlKind::PushButton,
                        gui::Rect::FromXYWH(68, 44, 53, 13), gui::WS_VISIBLE | gui::WS_TABSTOP,
                        "Cancel", ""});
  library.AddDialog(std::move(t));
}

// The comma expression registers the template before the base class is given the library and the
// form name to build from.
ExportBox::ExportBox(gui::Window* owner, const std::string& caption, const std::string& message,
                     std::function<void()> start)
    : gui::DialogWindow(owner,
                        (RegisterExportBoxResources(), gui::ResourceRegistry::Instance().Library()),
                        kFormName),
      start_(std::move(start)) {
  SetCaption(caption);
  if (auto* m = Control<gui::FixedText>(kExportBoxMessage)) m->SetCaption(message);
  progressText_ = Control<gui::FixedText>(kExportBoxProgress);
  Center();
}

void ExportBox::SetProgress(const std::string& text) {
  progress_ = text;
  if (progressText_) progressText_->SetCaption(text);
}

bool ExportBox::Quit() {
  // The run asks several times a page, and each pump repaints the page text that changed.
  if (gui::PumpDue(gui::kQuitPumpInterval)) gui::ApplicationExec(gui::EXECWHILEEVENT);
  // Read after the pump, so a close handled during this very call already counts.
  return quit_;
}

void ExportBox::ButtonClick(const gui::ControlEvent& e) {
  if (e.ControlId() == kExportBoxCancel) CancelBtn();
}

gui::Result ExportBox::Dispatch(gui::Message& m) {
  switch (m.msg) {
    // The system uses the low four bits of wParam itself, so they are masked off: 0xF063 still
    // matches SC_CLOSE, 0xF060.
    case gui::WM_SYSCOMMAND:
      // Closing only asks the export to stop; its end closes the box.
      if ((m.wParam & 0xFFF0) == gui::SC_CLOSE) {
        quit_ = true;
        // Returning here keeps the request from the base class, so the box stays while the job is
        // still on the stack.
        return gui::Result{true, 1};
      }
      break;
    case gui::WM_SHOWWINDOW:
      if (firstShow_) gui::Desktop::Current().SetTimer(GetHandle(), kExportBoxTimer, 100);
      break;
    case gui::WM_TIMER:
      // The timer would repeat, so it is stopped before the job, which may pump events, can begin.
      gui::Desktop::Current().KillTimer(GetHandle(), kExportBoxTimer);
      if (firstShow_) {
        // Cleared before the call, so a message dispatched from within the job cannot start it
        // again.
        firstShow_ = false;
        if (start_) start_();
      }
      break;
    default:
      break;
  }
  return gui::DialogWindow::Dispatch(m);
}

}  // namespace xp
