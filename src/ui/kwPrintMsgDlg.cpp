/*
 * Shows the progress of a print and starts that print from inside its own message handling.
 * Showing the window arms a timer, and its first tick calls the device's StartPrint. During the
 * run SetPageNo updates the page line and Quit both lets messages in and reports the stop flag.
 * Cancel and the system close command just set that flag, so ending the box is left to the run.
 */
#include "ui/kwPrintMsgDlg.h"

#include "core/LanguageLibrary.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WindowStyle.h"

namespace kw {

namespace {
constexpr const char* kFormName = "kwPrintMsgDialog";
}  // namespace

void RegisterPrintMsgDialogResources() {
  gui::ResourceModule& library = gui::ResourceRegistry::Instance().Library();
  if (library.Dialog(kFormName)) return;
  gui::DialogTemplate t;
  t.name = kFormName;
  t.dlu = gui::Rect::FromXYWH(67, 83, 193, 65);
  t.style = gui::WS_POPUP | gui::WS_CAPTION | gui::WS_SYSMENU | gui::DS_MODALFRAME;
  t.fontFace = "MS Shell Dlg";
  t.fontPoints = 8;
  using gui::ControlKind;
  const uint32_t text = gui::WS_VISIBLE | gui::WS_GROUP | gui::SS_CENTER;
  t.controls.push_back(
      {kPrintMsgMessage, ControlKind::FixedText, gui::Rect::FromXYWH(0, 6, 188, 10), text, "", ""});
  t.controls.push_back(
      {kPrintMsgPageNo, ControlKind::FixedText, gui::Rect::FromXYWH(0, 17, 188, 11), text, "", ""});
  t.controls.push_back({kPrintMsgUserText, ControlKind::FixedText,
                        gui::Rect::FromXYWH(0, 29, 188, 11), text, "", ""});
  t.controls.push_back({kPrintMsgCancel, ControlKind::PushButton,
                        gui::Rect::FromXYWH(68, 44, 53, 13), gui::WS_VISIBLE | gui::WS_TABSTOP, "",
                        ""});
  library.AddDialog(std::move(t));
}

// The comma expression registers the form before the base constructor looks it up by name.
kwPrintMsgDialog::kwPrintMsgDialog(gui::Window* owner)
    : gui::DialogWindow(
          owner, (RegisterPrintMsgDialogResources(), gui::ResourceRegistry::Instance().Library()),
          kFormName) {
  message_ = Control<gui::FixedText>(kPrintMsgMessage);
  pageNo_ = Control<gui::FixedText>(kPrintMsgPageNo);
  userText_ = Control<gui::FixedText>(kPrintMsgUserText);
  cancel_ = Control<gui::PushButton>(kPrintMsgCancel);
  SetCaption("");
  SetHelpFile("kw2.hlp");
}

kwPrintMsgDlg::kwPrintMsgDlg(gui::Window* owner, PtrDevice& device, const std::string& caption,
                             const std::string& message)
    : kwPrintMsgDialog(owner), device_(device) {
  SetCaption(caption);
  if (message_) message_->SetCaption(message);
  if (cancel_) cancel_->SetCaption(kwLangString(4002));
  Center();
}

// Just -1 and -2 are special; page 7 gives text 4099 followed by 7, and 0 would be shown as a
// number too.
void kwPrintMsgDlg::SetPageNo(int32_t page) {
  if (page == -1)
    SetPageText(kwLangString(4168));
  else if (page == -2)
    SetPageText(kwLangString(4167));
  else
    SetPageText(kwLangString(4099) + std::to_string(page));
}

// The text is kept apart from the control, so PageText answers it even if the form has no page
// line.
void kwPrintMsgDlg::SetPageText(const std::string& text) {
  pageText_ = text;
  if (pageNo_) pageNo_->SetCaption(text);
}

const std::string& kwPrintMsgDlg::PageText() const {
  return pageText_;
}

void kwPrintMsgDlg::SetUserText(const std::string& text) {
  if (userText_) userText_->SetCaption(text);
}

// A click on Cancel reaches quit_ through this pump, so the flag is read after it. When no pump is
// due the flag is answered as it stands.
bool kwPrintMsgDlg::Quit() {
  // The run asks several times a page, and each pump repaints the page text that changed.
  if (gui::PumpDue(gui::kQuitPumpInterval)) gui::ApplicationExec(gui::EXECWHILEEVENT);
  return quit_;
}

void kwPrintMsgDlg::CancelBtn() {
  quit_ = true;
}

void kwPrintMsgDlg::ButtonClick(const gui::ControlEvent& e) {
  if (e.ControlId() == kPrintMsgCancel) CancelBtn();
}

gui::Result kwPrintMsgDlg::Dispatch(gui::Message& m) {
  switch (m.msg) {
    // Windows uses the low four bits of wParam itself, so 0xF063 has to be masked to 0xF060 to be
    // recognised as SC_CLOSE. Returning here keeps the command from the base class, which would
    // otherwise act on it.
    case gui::WM_SYSCOMMAND:
      // Closing the box only asks the run to stop; the end of the run closes it.
      if ((m.wParam & 0xFFF0) == gui::SC_CLOSE) {
        quit_ = true;
        return gui::Result{true, 1};
      }
      break;
    // The run is not started here because the window is still in the middle of being shown; the
    // timer lets that finish first.
    case gui::WM_SHOWWINDOW:
      if (firstShow_)
        gui::Desktop::Current().SetTimer(GetHandle(), kPrintMsgTimer, kPrintMsgTimerMs);
      break;
    case gui::WM_TIMER:
      // A window timer repeats until it is killed, and the run pumps messages through Quit, so
      // further ticks would arrive during StartPrint.
      gui::Desktop::Current().KillTimer(GetHandle(), kPrintMsgTimer);
      if (firstShow_) {
        // Cleared first, so that messages handled while the run is under way start nothing.
        firstShow_ = false;
        device_.StartPrint();
      }
      break;
    default:
      break;
  }
  return kwPrintMsgDialog::Dispatch(m);
}

std::unique_ptr<RunWindow> MakePrintMsgBox(PtrDevice& device,
                                           const PtrDevice::RunWindowRequest& request) {
  if (request.kind != PtrDevice::RunWindowKind::PrintBox) return nullptr;
  return std::make_unique<kwPrintMsgDlg>(request.owner, device, request.caption, request.message);
}

// The new factory needs the old one, which is known only once the new one has been installed. The
// lambda therefore captures a shared slot that is filled by the assignment. A null from
// MakePrintMsgBox passes the request on to the old factory, if there was one.
void InstallPrintMsgBox() {
  auto previous = std::make_shared<PtrDevice::RunWindowFactory>();
  *previous = PtrDevice::SetRunWindowFactory(
      [previous](PtrDevice& device,
                 const PtrDevice::RunWindowRequest& request) -> std::unique_ptr<RunWindow> {
        if (auto box = MakePrintMsgBox(device, request)) return box;
        return *previous ? (*previous)(device, request) : nullptr;
      });
}

}  // namespace kw
