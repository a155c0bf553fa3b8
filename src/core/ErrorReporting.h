// How the library reports failures: the error object convention, the library's error handler
// (errors inside a guarded region break to its recover point, others go to the error block the
// host had installed), the error dialog naming the activity in progress, and plain message boxes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/DialogWindow.h"
#include "platform/runtime/Error.h"

namespace gui {
class CheckBox;
class FixedIcon;
class FixedText;
class PushButton;
}  // namespace gui

namespace kw {

// Control ids of the error dialog's form.
enum ErrorDialogControl : int {
  kErrorText = 100,
  kErrorIcon = 101,
  kErrorCloseButton = 102,
  kErrorSuppressBox = 103,
};

// A new empty runtime error; the caller fills its description and shows or raises it.
rt::ErrorRef NewErrorObject();
// An error whose description is language text `textId` followed directly by `detail`.
rt::ErrorRef NewErrorObject(int textId, const std::string& detail);

// Start-up: installs the library's handler in front of the installed error block, which is kept
// as the saved block; the depth of guarded regions becomes 0. Later calls change nothing. When
// the host has installed no block, the saved block is the library's default one: it shows the
// error dialog once and answers NIL, so an error outside every guarded region never ends the host.
void _InitErrorHandler();
// The installed handler's body: with a guarded region open (rt::EvalDepth() != 0) breaks with the
// error to the innermost recover point; otherwise answers what the saved block answers (with no
// saved block, possible only after ResetErrorHandler, the error breaks).
rt::Value kwErrorHandler(const rt::Value& error);
// Forgets the installation (tests that start the library more than once).
void ResetErrorHandler();

// How many error dialogs and error message boxes have been shown in this process, and the
// caption and text of the last one ("caption: text"); a run compares the count before and after
// to name the error that stopped it.
uint64_t ErrorsReported();
// How many of those were warnings (an error object of severity ES_WARNING: a table that opened
// with records missing from a damaged file); the run went on and printed what there is.
uint64_t WarningsReported();
const std::string& LastErrorReported();

// Registers the error dialog's form KWERRORDIALOG and its icon KWERRORICON in the library's
// resource module. Idempotent.
void RegisterErrorDialogResources();

// The texts the error dialog shows for an error (null: no error object) at the current activity.
struct ErrorDialogTexts {
  std::string caption;
  std::string message;  // its two CR characters break the line on screen
  std::string checkText;
  std::string buttonText;
  bool showCheck = false;
};
ErrorDialogTexts ComposeErrorDialog(const rt::ErrorRef& error, bool check);

// The error dialog's form: message text, icon, close button and suppression check box.
class kwErrorDialog : public gui::DialogWindow {
 public:
  explicit kwErrorDialog(gui::Window* owner);
  std::string ClassName() const override { return "kwErrorDialog"; }

 protected:
  gui::FixedText* text_ = nullptr;
  gui::FixedIcon* iconControl_ = nullptr;
  gui::PushButton* button_ = nullptr;
  gui::CheckBox* check_ = nullptr;
};

// Shows the error dialog modally for `error` and returns once it is closed. With `check` the
// suppression box is offered and the dialog is skipped while suppression is on; without it the
// dialog is always shown. Closing with the button while the box is ticked turns suppression on.
class kwErrorDlg : public kwErrorDialog {
 public:
  kwErrorDlg(const rt::ErrorRef& error, bool check);
  std::string ClassName() const override { return "kwErrorDlg"; }
  // False when suppression skipped the dialog.
  bool WasShown() const { return shown_; }
  const std::string& Message() const { return message_; }
  // The record of the modal window carries the message (its line breaks as blanks), so that a
  // headless answer can show it.
  std::string RecordText() const override;
  // The button's handler: ticked box -> suppression on; then the dialog ends with 0.
  void CloseBtn();

  void ButtonClick(const gui::ControlEvent& e) override;

 private:
  bool shown_ = false;
  std::string message_;
};

// Shows the error dialog (kwErrorDlg) for an error; the usual call.
void ShowErrorDialog(const rt::ErrorRef& error, bool check);

// Message boxes owned by `owner` or, when null, by the active window.
// Beep, exclamation icon, OK. Answers the box's result.
int ErrorMsg(gui::Window* owner, const std::string& caption, const std::string& text);
// The message box's default type.
int InfoMsg(gui::Window* owner, const std::string& caption, const std::string& text);
// Yes, No, Cancel with the question icon; answers 6, 7 or 2.
int YesNoCancel(gui::Window* owner, const std::string& caption, const std::string& text);
// Yes and No with the question icon; true for Yes.
bool YesNo(gui::Window* owner, const std::string& caption, const std::string& text);

}  // namespace kw
