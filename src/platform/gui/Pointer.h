// Mouse pointers (cursors) and icons: system ones by number, or images from a resource module.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/Geometry.h"

namespace gui {

class ResourceModule;
struct ImageResource;

// Handle of a cursor or icon image, stable for the process; 0 is none.
using ImageHandle = std::uintptr_t;

// System pointer numbers as the runtime's Pointer class takes them.
enum : int { POINTER_ARROW = 6, POINTER_HOURGLASS = 5, POINTER_CROSSHAIRS = 3, POINTER_IBEAM = 4 };

class Pointer {
 public:
  // The system arrow.
  Pointer();
  // A system pointer by number (6 arrow, 5 hourglass, ...); an unknown number gives the arrow.
  explicit Pointer(int systemPointer);
  // The cursor resource `name` of `module` (case-blind); an unknown name gives the arrow and
  // IsValid() false.
  Pointer(const ResourceModule& module, const std::string& name);

  // The pointer whose handle is h: a system pointer's, or a cursor resource's made in this
  // process; any other handle gives the arrow with IsValid() false.
  static Pointer FromHandle(ImageHandle h);

  ImageHandle Handle() const { return handle_; }
  // The system number, or 0 for a resource cursor.
  int SystemNumber() const { return system_; }
  const std::string& Name() const { return name_; }
  Point HotSpot() const { return hotSpot_; }
  bool IsValid() const { return valid_; }
  const ImageResource* Image() const { return image_; }
  friend bool operator==(const Pointer& a, const Pointer& b) { return a.handle_ == b.handle_; }

 private:
  ImageHandle handle_ = 0;
  int system_ = POINTER_ARROW;
  std::string name_;
  Point hotSpot_;
  bool valid_ = true;
  const ImageResource* image_ = nullptr;
};

class Icon {
 public:
  Icon() = default;
  // The icon resource `name` of `module` (case-blind); unknown: IsValid() false.
  Icon(const ResourceModule& module, const std::string& name);

  // The pointer whose handle is h: a system pointer's, or a cursor resource's made in this
  // process; any other handle gives the arrow with IsValid() false.
  static Pointer FromHandle(ImageHandle h);

  ImageHandle Handle() const { return handle_; }
  const std::string& Name() const { return name_; }
  bool IsValid() const { return image_ != nullptr; }
  const ImageResource* Image() const { return image_; }

 private:
  ImageHandle handle_ = 0;
  std::string name_;
  const ImageResource* image_ = nullptr;
};

}  // namespace gui
