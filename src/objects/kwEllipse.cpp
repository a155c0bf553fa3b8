/*
 * Draws the shape in up to three passes: a shadow set off from the box, a white ground, then the
 * filled and outlined ellipse. Loading and compiling go to the rectangle with fixed codes in place
 * of the caller's. Print puts back the background mode and colour it found but leaves the raster
 * operation at R2_COPYPEN.
 */
#include "objects/kwEllipse.h"

#include "platform/gdi/DC.h"

namespace kw {

bool kwEllipse::ImportCfg(const ObjectReadArgs& args, int32_t) {
  return kwRectangle::ImportCfg(args, 4119);
}

bool kwEllipse::InitExpressions(ExpressionCompiler& compiler, int32_t) {
  return kwRectangle::InitExpressions(compiler, 4133);
}

int32_t kwEllipse::Print(const DrawDevice& device, int32_t x, int32_t y, bool print,
                         int32_t /*bottom*/, bool reprint, GDIObjectCache* cache,
                         const rt::Value& /*text*/) {
  if (reprint) return 0;
  // Counting pages keeps no drawing.
  if (!print || device.CountingPages()) return AbsTop();
  gdi::DC* dc = device.DeviceContext();
  if (!dc) return AbsTop();
  ScratchCache scratch(cache);
  GDIObjectCache* c = scratch.get();
  const int32_t left = x + WinLeft(), top = y + WinTop();
  const int oldMode = dc->SetBkMode(gdi::OPAQUE);
  const gdi::COLORREF oldColor = dc->SetBkColor(DRGB(255, 255, 255));
  if (SHADOWBACKSTYLE != kBrushHollow) {
    kwCreateBrush(*dc, c, SHADOWBACKSTYLE, *SHADOWBACKCOLOR);
    dc->SetROP2(RASTEROPERATION);
    dc->SelectObject(gdi::GetStockObject(gdi::NULL_PEN));
    // Same size as the box, only moved: with left 10, AbsWidth 50 and SHADOWX 4 the shadow spans
    // 14 to 64.
    dc->Ellipse(left + SHADOWX, top + SHADOWY, left + SHADOWX + AbsWidth(),
                top + SHADOWY + AbsHeight());
    dc->SetROP2(gdi::R2_COPYPEN);
    SelectCachedPen(*dc, c);
  }
  const int32_t right = left + AbsWidth(), bottom = top + AbsHeight();
  kwCreatePen(*dc, c, LEFTSTYLE, LEFTTHICKNESS, *LEFTCOLOR);
  kwCreateBrush(*dc, c, BACKSTYLE, *BACKCOLOR);
  dc->SetROP2(RASTEROPERATION);
  if (BACKSTYLE >= 0) {
    dc->SelectObject(gdi::GetStockObject(gdi::WHITE_BRUSH));
    dc->Ellipse(left, top, right, bottom);
    // The white brush is still selected here; without this the last ellipse would be filled white.
    SelectCachedBrush(*dc, c);
  }
  dc->Ellipse(left, top, right, bottom);
  if (oldMode) dc->SetBkMode(oldMode);
  dc->SetBkColor(oldColor);
  dc->SetROP2(gdi::R2_COPYPEN);
  return AbsTop();
}

}  // namespace kw
