// The runtime's mouse-pointer class "Pointer" as the library extends it: by-name access to
// Handle, and its assign, which makes the pointer of that handle the current cursor at once.
#pragma once

#include "platform/gui/Pointer.h"
#include "platform/runtime/Object.h"

namespace kw {

class KwPointer final : public rt::Object {
  RT_DECLARE_CLASS()

 public:
  // Registers "Pointer" (start-up step 1).
  static void RegisterClass();

  // By-name construction: (nSystemPointer), the arrow when missing or unknown.
  explicit KwPointer(rt::Args args);

  const gui::Pointer& Pointer() const { return pointer_; }
  // Takes the pointer of handle h (see gui::Pointer::FromHandle), keeps h as this object's
  // handle and makes the pointer the current cursor without waiting for the mouse to move.
  void AssignHandle(gui::ImageHandle h);
  gui::ImageHandle Handle() const { return handle_; }

 private:
  gui::Pointer pointer_;
  gui::ImageHandle handle_ = 0;
};

}  // namespace kw
