/*
 * Passes replayed drawing calls on to the device context that PageDC answers for the page under
 * way. Calls ask for that context afresh, so between pages, when it is null, moves, lines and
 * selections are dropped and the calls with a result answer false. Polygon points and packed
 * bitmaps are first turned into the drawing layer's own types. Place prepares a page's context,
 * and ReleaseObjects takes the replay's objects out of it.
 */
#include "platform/export/DrawingExport.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/Dib.h"

namespace xp {

namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3, where a plain cast would give 2 and -2.
int Round(double v) {
  return static_cast<int>(std::lround(v));
}

// T is the type of one stored coordinate, so a point takes 8 bytes as int32_t and 4 as int16_t.
// The caller must have count such points readable.
template <class T>
std::vector<gdi::POINT> Points(uint32_t count, const uint8_t* points) {
  std::vector<gdi::POINT> pts(count);
  for (uint32_t i = 0; i < count; ++i) {
    T xy[2];
    // Copied, as the bytes need not be aligned for T; with int16_t, point 3 starts at byte 12.
    std::memcpy(xy, points + sizeof xy * size_t{i}, sizeof xy);
    pts[i] = gdi::POINT{xy[0], xy[1]};
  }
  return pts;
}

}  // namespace

void DrawingExport::Place(gdi::DC& dc, const ExportDocument& doc, double unitsPerInchX,
                          double unitsPerInchY) {
  // The margins count in inches: 0.5 at 300 units per inch moves the origin by 150.
  dc.SetViewportOrgEx(Round(doc.leftMargin * unitsPerInchX), Round(doc.topMargin * unitsPerInchY));
  dc.SetBkMode(gdi::TRANSPARENT);
}

void DrawingExport::ReleaseObjects(gdi::DC& dc) {
  // Selecting stock objects pushes the replay's pen, brush and font out of the context, so it no
  // longer holds them when they are deleted.
  dc.SelectObject(gdi::GetStockObject(gdi::BLACK_PEN));
  dc.SelectObject(gdi::GetStockObject(gdi::WHITE_BRUSH));
  dc.SelectObject(gdi::GetStockObject(gdi::SYSTEM_FONT));
}

void DrawingExport::MoveTo(int32_t x, int32_t y) {
  if (gdi::DC* dc = PageDC()) dc->MoveToEx(x, y);
}
void DrawingExport::LineTo(int32_t x, int32_t y) {
  if (gdi::DC* dc = PageDC()) dc->LineTo(x, y);
}
void DrawingExport::SetPen(gdi::HGDIOBJ pen) {
  if (gdi::DC* dc = PageDC()) dc->SelectObject(pen);
}
void DrawingExport::SetBrush(gdi::HGDIOBJ brush) {
  if (gdi::DC* dc = PageDC()) dc->SelectObject(brush);
}
void DrawingExport::SetFont(gdi::HGDIOBJ font) {
  if (gdi::DC* dc = PageDC()) dc->SelectObject(font);
}
void DrawingExport::SetTextColor(uint32_t color) {
  if (gdi::DC* dc = PageDC()) dc->SetTextColor(color);
}

bool DrawingExport::ExtTextOut(gdi::DC&, int32_t top, int32_t left, const std::string& text) {
  gdi::DC* dc = PageDC();
  if (!dc) return false;
  // The replay gives top before left, while PageText takes x first.
  PageText(*dc, left, top, text);
  return true;
}

bool DrawingExport::Rectangle(int32_t l, int32_t t, int32_t r, int32_t b, bool) {
  gdi::DC* dc = PageDC();
  return dc && dc->Rectangle(l, t, r, b);
}
bool DrawingExport::RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t w, int32_t h) {
  gdi::DC* dc = PageDC();
  return dc && dc->RoundRect(l, t, r, b, w, h);
}
bool DrawingExport::Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) {
  gdi::DC* dc = PageDC();
  return dc && dc->Ellipse(l, t, r, b);
}

bool DrawingExport::Polygon(uint32_t count, const uint8_t* points) {
  gdi::DC* dc = PageDC();
  if (!dc) return false;
  const std::vector<gdi::POINT> pts = Points<int32_t>(count, points);
  return dc->Polygon(pts.data(), static_cast<int>(count));
}

bool DrawingExport::Polygon16(uint32_t count, const uint8_t* points) {
  gdi::DC* dc = PageDC();
  if (!dc) return false;
  const std::vector<gdi::POINT> pts = Points<int16_t>(count, points);
  return dc->Polygon(pts.data(), static_cast<int>(count));
}

bool DrawingExport::StretchDIB(int32_t x, int32_t y, int32_t w, int32_t h, int32_t srcW,
                               int32_t srcH, const uint8_t* bmi, uint32_t bytes) {
  gdi::DC* dc = PageDC();
  if (!dc) return false;
  gdi::Dib dib;
  std::string error;
  if (!gdi::Dib::DecodePacked(bmi, bytes, &dib, &error)) return false;
  return dc->DrawDib(dib, x, y, w, h, 0, 0, srcW, srcH);
}

}  // namespace xp
