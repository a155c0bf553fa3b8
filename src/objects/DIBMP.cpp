#include "objects/DIBMP.h"

#include "platform/runtime/CodeBlock.h"

namespace kw {

bool DIBMP::LoadDIBFromFile(const std::string& file) {
  lIsResource = false;
  return image_->LoadFromFile(file);
}

bool DIBMP::LoadDIBFromOpenFile(ReportFile& file) {
  lIsResource = false;
  return image_->LoadFromOpenFile(file);
}

bool DIBMP::LoadDIBFromResource(const std::string& name, std::uintptr_t module) {
  if (name.empty()) return false;
  lIsResource = true;
  return image_->LoadFromResource(name, module);
}

bool DIBMP::LoadDIBFromDynaString(const std::string& data) {
  return image_->LoadFromDynaString(data);
}

bool DIBMP::LoadDIBFromCodeBlock(const rt::Value& block) {
  if (block.IsNil()) return false;
  lIsResource = false;
  const rt::Value v = rt::EvalIfBlock(block);
  return LoadDIBFromDynaString(v.IsString() ? v.AsString() : std::string());
}

DIBMP& DIBMP::DrawDIB(gdi::DC& dc, int32_t top, int32_t left, int32_t height, int32_t width,
                      int32_t srcTop, int32_t srcLeft, bool ex) {
  if (height <= 0) height = Height();
  if (width <= 0) width = Width();
  image_->Draw(dc, left, top, width, height, srcLeft, srcTop, ex);
  return *this;
}

}  // namespace kw
