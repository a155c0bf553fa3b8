// Message boxes: a caption, a text, an icon and a row of buttons chosen by the box type;
// Show answers the chosen button's id (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No).
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/DialogWindow.h"

namespace gui {

// Box types, numbered as the window system does.
enum : std::uint32_t {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_TYPEMASK = 0xF,
  MB_ICONHAND = 0x10,
  MB_ICONSTOP = 0x10,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONWARNING = 0x30,
  MB_ICONASTERISK = 0x40,
  MB_ICONINFORMATION = 0x40,
  MB_ICONMASK = 0xF0,
  MB_DEFBUTTON1 = 0x000,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
  MB_DEFMASK = 0xF00,
};

// The window of a message box (class name "TextBox"), built from our own controls.
class MessageBoxWindow : public DialogWindow {
 public:
  MessageBoxWindow(Window* owner, const std::string& caption, const std::string& text,
                   std::uint32_t type);
  std::string ClassName() const override { return "TextBox"; }
  const std::string& Text() const { return text_; }
  std::uint32_t Type() const { return type_; }
  // The button ids in order, and the one the keyboard starts on.
  const std::vector<int>& Buttons() const { return buttons_; }
  int DefaultButton() const { return defaultId_; }

  Result Dispatch(Message& m) override;
  void Paint(gdi::DC& dc) override;

 protected:
  std::string RecordKind() const override { return "messagebox"; }
  std::string RecordText() const override { return text_; }
  std::uint32_t RecordType() const override { return type_; }

 private:
  // The id Escape and the system close answer; 0 when the box cannot be dismissed so.
  int EscapeId() const;
  std::string text_;
  std::uint32_t type_;
  std::vector<int> buttons_;
  int defaultId_ = IDOK;
};

// The runtime's message box class: TextBox{owner, caption, text, type}:Show().
class TextBox {
 public:
  // With no owner, the active window owns the box.
  TextBox(Window* owner, std::string caption, std::string text, std::uint32_t type = MB_OK);
  // Shows the box modally; answers the button id (IDCANCEL when the box could not be shown).
  int Show();
  std::uint32_t Type() const { return type_; }
  void SetType(std::uint32_t t) { type_ = t; }

 private:
  Window* owner_;
  std::string caption_;
  std::string text_;
  std::uint32_t type_;
};

// A message box with no owner, the exclamation icon and OK, after a beep.
int ErrorBox(const std::string& text);

}  // namespace gui
