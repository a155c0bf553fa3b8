/*
 * Draws a straight line between the two corners of its box and leaves record reading and
 * expression compiling to the rectangle, passing its own activity codes. A reprint draws nothing
 * and answers 0; every other path through Print answers AbsTop(), drawn or not.
 */
#include "objects/kwLine.h"

#include "platform/gdi/DC.h"

namespace kw {

bool kwLine::ImportCfg(const ObjectReadArgs& args, int32_t) {
  return kwRectangle::ImportCfg(args, 4122);
}

bool kwLine::InitExpressions(ExpressionCompiler& compiler, int32_t) {
  return kwRectangle::InitExpressions(compiler, 4136);
}

int32_t kwLine::Print(const DrawDevice& device, int32_t x, int32_t y, bool print,
                      int32_t /*bottom*/, bool reprint, GDIObjectCache* cache,
                      const rt::Value& /*text*/) {
  if (reprint) return 0;
  // Counting pages keeps no drawing.
  if (!print || device.CountingPages()) return AbsTop();
  gdi::DC* dc = device.DeviceContext();
  if (!dc) return AbsTop();
  ScratchCache scratch(cache);
  kwCreatePen(*dc, scratch.get(), LEFTSTYLE, LEFTTHICKNESS, *LEFTCOLOR);
  dc->SetROP2(RASTEROPERATION);
  const gui::Point o = Origin(), e = EndPoint();
  dc->MoveToEx(x + o.x, y + o.y);
  dc->LineTo(x + e.x, y + e.y);
  // Back to plain copying, so later drawing on this context is not combined with what lies
  // beneath.
  dc->SetROP2(gdi::R2_COPYPEN);
  return AbsTop();
}

}  // namespace kw
