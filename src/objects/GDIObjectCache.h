// The pens, brushes and colours the report objects draw with, and the cache that keeps the last
// font, pen and brush made for a run, so that consecutive objects with equal attributes share one
// drawing object instead of creating and deleting one each.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Types.h"

namespace gdi {
class DC;
}

namespace kw {

class DrawDevice;

// A colour of a report object. Components are kept as read from the definition file; only their
// low bytes reach the device.
struct ObjColor {
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
};
using ColorRef = std::shared_ptr<ObjColor>;

inline ColorRef MakeColor(int32_t r, int32_t g, int32_t b) {
  return std::make_shared<ObjColor>(ObjColor{r, g, b});
}

// The device colour value of three components, from the low byte of each (red lowest).
gdi::COLORREF DRGB(int32_t red, int32_t green, int32_t blue);

// The cache of one run. Starts empty; owns the font, pen and brush whose handles it holds and
// deletes them when it is destroyed.
struct GDIObjectCache {
  GDIObjectCache() = default;
  ~GDIObjectCache();
  GDIObjectCache(const GDIObjectCache&) = delete;
  GDIObjectCache& operator=(const GDIObjectCache&) = delete;

  // Every field back to zero; the handles are forgotten, not deleted.
  void ClearFields();
  // TRUE when the cache holds a brush of this style and colour: kwCreateBrush then makes none.
  // Components are compared whole, so that one above 255 never matches a stored byte.
  bool HoldsBrush(int32_t style, const ObjColor& c) const {
    return brush && brushStyle == style && brushColor[0] == c.red && brushColor[1] == c.green &&
           brushColor[2] == c.blue;
  }

  std::array<char, 32> faceName{};  // zero-terminated
  int32_t height = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  uint8_t charSet = 0;
  std::array<uint8_t, 3> textColor{};
  // False after a reset: the context's text colour is not known, so the next text sets it.
  bool textColorKnown = false;
  int32_t escapement = 0;
  int32_t orientation = 0;
  gdi::HFONT font;

  int32_t penStyle = 0;
  int32_t penWidth = 0;  // as requested, before the cosmetic-pen rule
  std::array<uint8_t, 3> penColor{};
  gdi::HPEN pen;

  int32_t brushStyle = 0;
  std::array<uint8_t, 3> brushColor{};
  gdi::HBRUSH brush;
};

// Brush style codes of the objects' fill and shadow.
inline constexpr int32_t kBrushHollow = -2;
inline constexpr int32_t kBrushSolid = -1;

// Creates a brush of the style code (-2 hollow, -1 solid, 0 and above a hatch index) and colour
// and selects it into dc, or reuses the cached one when style and colour match (then nothing is
// selected and the answer is null). With a null cache the caller owns the answered handle.
gdi::HBRUSH kwCreateBrush(gdi::DC& dc, GDIObjectCache* cache, int32_t style, const ObjColor& color);
// The same for pens. A styled pen narrower than 2 is made as a one-pixel cosmetic pen (width 0)
// but cached with the width asked for.
gdi::HPEN kwCreatePen(gdi::DC& dc, GDIObjectCache* cache, int32_t style, int32_t width,
                      const ObjColor& color);
// Selects the cached brush / pen into dc again when the cache holds one; nothing otherwise.
void SelectCachedBrush(gdi::DC& dc, const GDIObjectCache* cache);
void SelectCachedPen(gdi::DC& dc, const GDIObjectCache* cache);

// A new empty cache for a run.
std::unique_ptr<GDIObjectCache> CreateGDICash();
// Between pages: selects stock objects into every context of the device that is set, deletes the
// cached objects and clears the cache. Answers TRUE; nothing happens for a null cache.
bool ResetGDICache(const DrawDevice* device, GDIObjectCache* cache);
// Deletes the cached objects and releases the cache. Deselects nothing: reset first.
void FreeGDICash(std::unique_ptr<GDIObjectCache> cache);
// After a change of device context: selects the cached font, pen and brush (each when set) and
// the cached text colour into dc.
void SelectGDICache(gdi::DC& dc, const GDIObjectCache* cache);

}  // namespace kw
