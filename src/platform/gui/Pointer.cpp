#include "platform/gui/Pointer.h"

#include <map>

#include "platform/gui/Resources.h"

namespace gui {

namespace {
// System pointers get small fixed handles; resource images are named by their address, which
// stays put while the module holds them.
constexpr ImageHandle kSystemBase = 0x7F00;

// The cursor resources made into pointers, by handle: only those are taken back from a handle
// (a number from outside is never used as an address).
std::map<ImageHandle, Pointer>& ResourcePointers() {
  static std::map<ImageHandle, Pointer> pointers;
  return pointers;
}
}  // namespace

Pointer Pointer::FromHandle(ImageHandle h) {
  for (int n : {POINTER_ARROW, POINTER_HOURGLASS, POINTER_CROSSHAIRS, POINTER_IBEAM})
    if (h == kSystemBase + static_cast<ImageHandle>(n)) return Pointer(n);
  const auto it = ResourcePointers().find(h);
  if (it != ResourcePointers().end()) return it->second;
  Pointer arrow;
  arrow.valid_ = false;
  return arrow;
}

Pointer::Pointer() : Pointer(POINTER_ARROW) {}

Pointer::Pointer(int systemPointer) {
  switch (systemPointer) {
    case POINTER_ARROW:
    case POINTER_HOURGLASS:
    case POINTER_CROSSHAIRS:
    case POINTER_IBEAM:
      system_ = systemPointer;
      break;
    default:
      system_ = POINTER_ARROW;
      break;
  }
  handle_ = kSystemBase + static_cast<ImageHandle>(system_);
}

Pointer::Pointer(const ResourceModule& module, const std::string& name) : Pointer(POINTER_ARROW) {
  name_ = name;
  if (const ImageResource* img = module.CursorImage(name)) {
    image_ = img;
    system_ = 0;
    hotSpot_ = img->hotSpot;
    handle_ = reinterpret_cast<ImageHandle>(img);
    ResourcePointers().insert_or_assign(handle_, *this);
  } else {
    valid_ = false;
  }
}

Icon::Icon(const ResourceModule& module, const std::string& name) : name_(name) {
  if (const ImageResource* img = module.IconImage(name)) {
    image_ = img;
    handle_ = reinterpret_cast<ImageHandle>(img);
  }
}

}  // namespace gui
