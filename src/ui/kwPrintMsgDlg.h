// The print-progress box: the small modal dialog on screen while a report prints, with the
// caller's caption and message, the page being printed, a free third line and Cancel. It also
// drives the print: shortly after it has appeared it starts the device's print run once, from
// its own timer, and the end of the run closes it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/PtrDevice.h"
#include "engine/ReportOwner.h"
#include "platform/gui/Button.h"
#include "platform/gui/DialogWindow.h"
#include "platform/gui/FixedText.h"

namespace kw {

// Control ids of the box's form.
enum PrintMsgControl : int {
  kPrintMsgMessage = 100,
  kPrintMsgPageNo = 101,
  kPrintMsgUserText = 102,
  kPrintMsgCancel = 103,
};
// The timer that starts the print run, and its period.
inline constexpr std::uintptr_t kPrintMsgTimer = 1000;
inline constexpr std::uint32_t kPrintMsgTimerMs = 100;

// Registers the form "kwPrintMsgDialog" in the library's resource module. Idempotent.
void RegisterPrintMsgDialogResources();

// The form: the three text lines and the Cancel button; caption empty.
class kwPrintMsgDialog : public gui::DialogWindow {
 public:
  explicit kwPrintMsgDialog(gui::Window* owner);
  std::string ClassName() const override { return "kwPrintMsgDialog"; }

 protected:
  gui::FixedText* message_ = nullptr;
  gui::FixedText* pageNo_ = nullptr;
  gui::FixedText* userText_ = nullptr;
  gui::PushButton* cancel_ = nullptr;
};

class kwPrintMsgDlg : public kwPrintMsgDialog, public RunWindow {
 public:
  // Not shown yet: caption and message set, Cancel labelled, centred on the desktop.
  kwPrintMsgDlg(gui::Window* owner, PtrDevice& device, const std::string& caption,
                const std::string& message);
  std::string ClassName() const override { return "kwPrintMsgDlg"; }
  // The record of the box carries its message: what the box says is under way.
  std::string RecordText() const override { return message_ ? message_->Caption() : ""; }

  // Shows the box modally; returns once the print run has ended and closed it.
  void Show() override { kwPrintMsgDialog::Show(0); }
  void Show(int kind) override { kwPrintMsgDialog::Show(kind); }

  // The page line: -1 the counting text, -2 its own text, else the page text and the number.
  void SetPageNo(int32_t page) override;
  // The page line as given (a text the owner wants there).
  void SetPageText(const std::string& text);
  // The third line.
  void SetUserText(const std::string& text);
  const std::string& PageText() const;
  // Lets the waiting messages through, then answers whether the user asked to stop.
  bool Quit() override;
  // The box has no busy state.
  void ForceStable() override {}
  void ForcePaint() override { gui::Window::ForcePaint(); }
  void Hide() override { kwPrintMsgDialog::Hide(); }
  void EndDialog(int result) override { kwPrintMsgDialog::EndDialog(result); }
  uintptr_t Handle() const override { return GetHandle(); }
  // Cancel: asks the run to stop; the box stays until the run ends.
  void CancelBtn();
  bool QuitAsked() const { return quit_; }

  gui::Result Dispatch(gui::Message& m) override;
  void ButtonClick(const gui::ControlEvent& e) override;

 private:
  PtrDevice& device_;
  bool quit_ = false;
  bool firstShow_ = true;
  std::string pageText_;
};

// A print box for a device's print run, as the device's run-window factory makes it.
std::unique_ptr<RunWindow> MakePrintMsgBox(PtrDevice& device,
                                           const PtrDevice::RunWindowRequest& request);

// Makes the box the print box of every device from now on (start-up); other run windows still
// come from the factory that was installed before.
void InstallPrintMsgBox();

}  // namespace kw
