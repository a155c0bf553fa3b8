/*
 * Exposes a mouse pointer by name through its Handle, where an assignment also switches the
 * desktop's cursor.
 */
#include "core/KwPointer.h"

#include "platform/gui/Desktop.h"

namespace kw {

namespace {

void Describe(rt::ClassInfo& c) {
  c.Access("Handle", [](rt::Object& o) {
    return rt::Value(static_cast<int64_t>(static_cast<KwPointer&>(o).Handle()));
  });
  c.Assign("Handle", [](rt::Object& o, const rt::Value& v) {
    // Anything but a number of zero or more is dropped silently; handle and cursor stay.
    if (v.IsNumber() && v.AsDouble() >= 0)
      static_cast<KwPointer&>(o).AssignHandle(static_cast<gui::ImageHandle>(v.AsDouble()));
  });
}

}  // namespace

RT_DEFINE_CLASS(KwPointer, rt::Object, "Pointer", &Describe)

void KwPointer::RegisterClass() {
  (void)StaticClass();
}

// handle_ is read from pointer_, so pointer_ must stay declared before it.
KwPointer::KwPointer(rt::Args args)
    : pointer_(!args.empty() && args[0].IsNumber()
                   ? gui::Pointer(static_cast<int>(args[0].AsLong()))
                   : gui::Pointer()),
      handle_(pointer_.Handle()) {}

void KwPointer::AssignHandle(gui::ImageHandle h) {
  handle_ = h;
  pointer_ = gui::Pointer::FromHandle(h);
  gui::Desktop::Current().SetCursor(pointer_);
}

}  // namespace kw
