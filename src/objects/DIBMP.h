// The bitmap wrapper the preview's buttons use: a kwImage with a note of whether it came from a
// resource, and drawing in top/left, height/width order with the image's own size as default.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "objects/kwImage.h"

namespace kw {

class DIBMP {
 public:
  DIBMP() = default;

  bool LoadDIBFromFile(const std::string& file);
  bool LoadDIBFromOpenFile(ReportFile& file);
  // FALSE for an empty name (nothing changes); otherwise marks the image as a resource.
  bool LoadDIBFromResource(const std::string& name, std::uintptr_t module = 1);
  // Bytes of a bitmap file image; the resource mark stays as it was.
  bool LoadDIBFromDynaString(const std::string& data);
  // FALSE for NIL; otherwise the block's value (not guarded) loaded as image bytes.
  bool LoadDIBFromCodeBlock(const rt::Value& block);
  // The picture held in a field (a memo) of the current record: `field` is its name or 1-based
  // position, `area` the work area (NIL: the selected one; a number; an alias text; an object
  // whose Alias names it). FALSE when the area or the field is not found.
  bool LoadDIBFromField(const rt::Value& field, const rt::Value& area = {});
  // Writes the image as a bitmap file at the open file's position (kwImage::Write2OpenFile).
  bool WriteDIBToOpenFile(int fd) const { return image_->Write2OpenFile(fd); }
  // The image's bitmap information header, null when empty.
  const uint8_t* Buffer() const { return image_->_BitmapInfoHeader(); }
  // Draws at (left, top); a height or width of 0 or less takes the image's own. Answers *this.
  DIBMP& DrawDIB(gdi::DC& dc, int32_t top = 0, int32_t left = 0, int32_t height = 0,
                 int32_t width = 0, int32_t srcTop = 0, int32_t srcLeft = 0, bool ex = false);
  std::unique_ptr<kwImage> Clone() const { return image_->Clone(); }
  bool Destroy() { return image_->Destroy(); }

  int32_t Width() const { return image_->Width(); }
  int32_t Height() const { return image_->Height(); }
  uint32_t Colors() const { return image_->Colors(); }
  bool IsValid() const { return image_->IsValid(); }
  bool IsResource() const { return lIsResource; }
  int32_t DIBSize() const { return 0; }
  const kwImage& Image() const { return *image_; }

 private:
  bool lIsResource = false;
  std::unique_ptr<kwImage> image_ = std::make_unique<kwImage>();
};

}  // namespace kw
