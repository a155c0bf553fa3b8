/*
 * Creates brushes and pens, selects them into a device context and keeps the latest of each in a
 * cache, so that a repeated request makes no new object. The cache owns its handles. A replacement
 * is selected before the old handle is deleted, because GDI does not properly delete a pen or
 * brush that is still selected. ResetGDICache keeps to the same order by selecting stock objects
 * first.
 */
#include "objects/GDIObjectCache.h"

#include "objects/ObjectInterfaces.h"
#include "platform/gdi/DC.h"

namespace kw {

namespace {

uint8_t Low(int32_t v) {
  return static_cast<uint8_t>(v & 0xFF);
}

// The cache stores bytes while requests carry whole components: a component above 255 must not
// match, so the comparison is made on the full value.
bool SameColor(const std::array<uint8_t, 3>& stored, const ObjColor& c) {
  return stored[0] == c.red && stored[1] == c.green && stored[2] == c.blue;
}

// Stores 300 as 44, and SameColor then compares 44 with 300, so such a request makes a new object
// each time.
std::array<uint8_t, 3> Bytes(const ObjColor& c) {
  return {Low(c.red), Low(c.green), Low(c.blue)};
}

// Clearing the handle keeps a later call, or the destructor, from deleting it twice.
void DeleteIfSet(gdi::HGDIOBJ& h) {
  if (h) gdi::DeleteObject(h);
  h = gdi::HGDIOBJ{};
}

}  // namespace

gdi::COLORREF DRGB(int32_t red, int32_t green, int32_t blue) {
  return gdi::RGB(red & 0xFF, green & 0xFF, blue & 0xFF);
}

GDIObjectCache::~GDIObjectCache() {
  DeleteIfSet(font);
  DeleteIfSet(pen);
  DeleteIfSet(brush);
}

// Forgets the handles without deleting them, so they must be deleted beforehand, as ResetGDICache
// does.
void GDIObjectCache::ClearFields() {
  faceName.fill(0);
  height = 0;
  bold = italic = underline = strikeout = false;
  charSet = 0;
  textColor.fill(0);
  textColorKnown = false;
  escapement = orientation = 0;
  font = gdi::HFONT{};
  penStyle = penWidth = 0;
  penColor.fill(0);
  pen = gdi::HPEN{};
  brushStyle = 0;
  brushColor.fill(0);
  brush = gdi::HBRUSH{};
}

// An empty answer means either that the cache already holds this brush or that creation failed. On
// a cache hit nothing is selected; SelectCachedBrush puts the held brush back into a context. A
// new brush belongs to the cache if there is one, otherwise to the caller.
gdi::HBRUSH kwCreateBrush(gdi::DC& dc, GDIObjectCache* cache, int32_t style,
                          const ObjColor& color) {
  if (cache && cache->HoldsBrush(style, color)) return gdi::HBRUSH{};
  gdi::LOGBRUSH lb;
  if (style == kBrushHollow) {
    lb.lbStyle = gdi::BS_NULL;
  } else if (style == kBrushSolid) {
    lb.lbStyle = gdi::BS_SOLID;
  } else {
    lb.lbStyle = gdi::BS_HATCHED;
    // Any other style code is itself the hatch number, taken from its low 16 bits.
    lb.lbHatch = static_cast<int16_t>(style & 0xFFFF);
  }
  lb.lbColor = DRGB(color.red, color.green, color.blue);
  gdi::HBRUSH h = gdi::CreateBrushIndirect(lb);
  // A brush that could not be made changes nothing: the cache and the selection stay.
  if (!h) return h;
  dc.SelectObject(h);
  if (cache) {
    DeleteIfSet(cache->brush);
    cache->brushStyle = style;
    cache->brushColor = Bytes(color);
    cache->brush = h;
  }
  return h;
}

gdi::HPEN kwCreatePen(gdi::DC& dc, GDIObjectCache* cache, int32_t style, int32_t width,
                      const ObjColor& color) {
  if (cache && cache->pen && cache->penStyle == style && cache->penWidth == width &&
      SameColor(cache->penColor, color))
    return gdi::HPEN{};
  // A styled pen narrower than 2 is made with width 0, which GDI draws one pixel wide under any
  // mapping; a solid pen keeps width 1. The cache records the requested width, not this one, so
  // the same request matches next time.
  const int32_t deviceWidth =
      (style == static_cast<int32_t>(gdi::PS_SOLID) || width >= 2) ? width : 0;
  gdi::HPEN h = gdi::CreatePen(style, deviceWidth, DRGB(color.red, color.green, color.blue));
  if (!h) return h;
  dc.SelectObject(h);
  if (cache) {
    DeleteIfSet(cache->pen);
    cache->penStyle = style;
    cache->penWidth = width;
    cache->penColor = Bytes(color);
    cache->pen = h;
  }
  return h;
}

void SelectCachedBrush(gdi::DC& dc, const GDIObjectCache* cache) {
  if (cache && cache->brush) dc.SelectObject(cache->brush);
}

void SelectCachedPen(gdi::DC& dc, const GDIObjectCache* cache) {
  if (cache && cache->pen) dc.SelectObject(cache->pen);
}

std::unique_ptr<GDIObjectCache> CreateGDICash() {
  return std::make_unique<GDIObjectCache>();
}

bool ResetGDICache(const DrawDevice* device, GDIObjectCache* cache) {
  if (!cache) return true;
  if (device) {
    // A cached object may be selected in any of the three contexts, so each one present gets stock
    // objects before the deletes below.
    for (gdi::DC* dc :
         {device->DeviceContext(), device->PrinterDeviceContext(), device->ScreenDeviceContext()}) {
      if (!dc) continue;
      dc->SelectObject(gdi::GetStockObject(gdi::SYSTEM_FONT));
      dc->SelectObject(gdi::GetStockObject(gdi::BLACK_PEN));
      dc->SelectObject(gdi::GetStockObject(gdi::WHITE_BRUSH));
    }
  }
  DeleteIfSet(cache->font);
  DeleteIfSet(cache->pen);
  DeleteIfSet(cache->brush);
  cache->ClearFields();
  return true;
}

void FreeGDICash(std::unique_ptr<GDIObjectCache> cache) {
  // The destructor deletes whatever handles are still set.
  cache.reset();
}

void SelectGDICache(gdi::DC& dc, const GDIObjectCache* cache) {
  if (!cache) return;
  if (cache->font) dc.SelectObject(cache->font);
  if (cache->pen) dc.SelectObject(cache->pen);
  if (cache->brush) dc.SelectObject(cache->brush);
  // Without this test an unset colour, stored as zeros, would turn the text black.
  if (cache->textColorKnown)
    dc.SetTextColor(gdi::RGB(cache->textColor[0], cache->textColor[1], cache->textColor[2]));
}

}  // namespace kw
