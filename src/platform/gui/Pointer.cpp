#include "platform/gui/Pointer.h"

#include "platform/gui/Resources.h"

namespace gui {

namespace {
// System pointers get small fixed handles; resource images are named by their address, which
// stays put while the module holds them.
constexpr ImageHandle kSystemBase = 0x7F00;
}  // namespace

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
