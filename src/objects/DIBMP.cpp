/*
 * Fills one kwImage from a file, a resource, a code block, a field or raw bytes, and draws it. The
 * code block and field loaders only obtain a value and pass it on to LoadDIBFromDynaString, with
 * anything other than a string becoming an empty one.
 */
#include "objects/DIBMP.h"

#include "core/KwEval.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/WorkAreaAccess.h"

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
  // The mark is set before the load, so it tells which source was last tried, not that loading
  // succeeded.
  lIsResource = true;
  return image_->LoadFromResource(name, module);
}

bool DIBMP::LoadDIBFromDynaString(const std::string& data) {
  return image_->LoadFromDynaString(data);
}

bool DIBMP::LoadDIBFromCodeBlock(const rt::Value& block) {
  if (block.IsNil()) return false;
  lIsResource = false;
  // Guarded as the image's own code block is: a failing block gives no picture, never a break
  // out of the drawing.
  const rt::Value v = block.IsBlock() ? ExecuteCodeBlock(block) : block;
  return LoadDIBFromDynaString(v.IsString() ? v.AsString() : std::string());
}

// Area and field are each reduced to a number, with 0 for whatever cannot be found, so the one
// test before FieldGet covers every failed lookup and leaves image and mark unchanged.
bool DIBMP::LoadDIBFromField(const rt::Value& field, const rt::Value& area) {
  rt::WorkAreaAccess* wa = rt::GetWorkAreaAccess();
  if (!wa) return false;
  int n = 0;
  if (area.IsNil()) {
    n = wa->Selected();
  } else if (area.IsObject() && !area.IsNullObject()) {
    const rt::Value alias = rt::IVarGet(area, rt::Symbol("Alias"));
    n = alias.IsString() ? wa->AreaOfAlias(alias.AsString()) : 0;
  } else if (area.IsString()) {
    n = wa->AreaOfAlias(area.AsString());
  } else if (area.IsNumber()) {
    n = area.AsLong();
  }
  int pos = 0;
  if (field.IsString())
    pos = n > 0 ? wa->FieldPos(n, field.AsString()) : 0;
  else if (field.IsNumber())
    pos = field.AsLong();
  if (n <= 0 || pos <= 0) return false;
  lIsResource = false;
  const rt::Value v = wa->FieldGet(n, pos);
  return LoadDIBFromDynaString(v.IsString() ? v.AsString() : std::string());
}

DIBMP& DIBMP::DrawDIB(gdi::DC& dc, int32_t top, int32_t left, int32_t height, int32_t width,
                      int32_t srcTop, int32_t srcLeft, bool ex) {
  // Each size is defaulted separately: height 0 with width 50 draws 50 wide at the image's own
  // height, without keeping the proportions.
  if (height <= 0) height = Height();
  if (width <= 0) width = Width();
  image_->Draw(dc, left, top, width, height, srcLeft, srcTop, ex);
  return *this;
}

}  // namespace kw
