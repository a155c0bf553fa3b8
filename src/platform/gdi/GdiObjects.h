#pragma once
// GDI objects by handle: pens, brushes, fonts, regions and bitmaps live in one process-wide table
// and are named by handles, as the engine's drawing code expects (create, select, delete). A
// handle that was deleted or never existed is simply invalid: every call answers failure for it,
// nothing crashes. Objects selected into a DC stay alive there until deselected, even if deleted.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gdi/Types.h"

namespace gdi {

class FontInstance;
class Region;
class Dib;

// Opaque object handle. The null handle is invalid. Stock objects carry the top bit.
struct HGDIOBJ {
  std::uint32_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(const HGDIOBJ&, const HGDIOBJ&) = default;
};
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HFONT = HGDIOBJ;
using HRGN = HGDIOBJ;
using HBITMAP = HGDIOBJ;

constexpr std::uint32_t kStockHandleBit = 0x80000000u;

// Common base of everything the handle table holds.
class GdiObject {
 public:
  explicit GdiObject(int type) : type_(type) {}
  virtual ~GdiObject() = default;
  int type() const { return type_; }  // OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_REGION, OBJ_BITMAP

 private:
  int type_;
};

class PenObject final : public GdiObject {
 public:
  explicit PenObject(const LOGPEN& lp) : GdiObject(OBJ_PEN), pen(lp) {}
  LOGPEN pen;
};

class BrushObject final : public GdiObject {
 public:
  explicit BrushObject(const LOGBRUSH& lb) : GdiObject(OBJ_BRUSH), brush(lb) {}
  LOGBRUSH brush;
};

// A font: its description and the sized face it was matched to. Text is measured in logical
// units straight from the description, so one font measures the same on every DC.
class FontObject final : public GdiObject {
 public:
  FontObject(const LOGFONT& lf, std::shared_ptr<const FontInstance> f)
      : GdiObject(OBJ_FONT), font(lf), instance(std::move(f)) {}
  LOGFONT font;
  std::shared_ptr<const FontInstance> instance;  // never null
};

class RegionObject final : public GdiObject {
 public:
  explicit RegionObject(std::shared_ptr<Region> r) : GdiObject(OBJ_REGION), region(std::move(r)) {}
  std::shared_ptr<Region> region;  // mutable through CombineRgn; never null
};

// A bitmap for memory DCs (CreateCompatibleBitmap): 32-bit pixels, white when created.
class BitmapObject final : public GdiObject {
 public:
  BitmapObject(int w, int h) : GdiObject(OBJ_BITMAP), width(w), height(h) {}
  int width;
  int height;
};

// --- Creation. A description the layer cannot honour answers the null handle. ---

// Pen of style 0-6 (others answer null); width < 0 is taken as 0.
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN& lp);
// BS_NULL, BS_SOLID, or BS_HATCHED with a hatch 0-5; any other hatch or style answers null.
HBRUSH CreateBrushIndirect(const LOGBRUSH& lb);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// Matches the description to an installed face (never fails for a sane description; a height
// beyond +-16384 logical units answers null).
HFONT CreateFontIndirect(const LOGFONT& lf);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, int italic,
                 int underline, int strikeOut, int charSet, int outPrecision, int clipPrecision,
                 int quality, int pitchAndFamily, const std::string& face);
// Regions are in device coordinates when selected as a clip (SelectClipRgn).
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT& r);
// dest := a (mode) b; answers NULLREGION/SIMPLEREGION/COMPLEXREGION or RGN_ERROR.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
int GetRgnBox(HRGN rgn, RECT* box);
// A bitmap of w x h for memory DCs; sizes <= 0 or above 32768 answer null.
HBITMAP CreateCompatibleBitmap(int width, int height);

// --- Queries and deletion. ---

// The stock object of that index (Types.h), or null for an unknown index.
HGDIOBJ GetStockObject(int index);
// OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_REGION, OBJ_BITMAP, or 0 for an invalid handle.
int GetObjectType(HGDIOBJ h);
// Copies the description of a pen, brush or font; false for an invalid handle or another kind.
bool GetObject(HGDIOBJ h, LOGPEN* out);
bool GetObject(HGDIOBJ h, LOGBRUSH* out);
bool GetObject(HGDIOBJ h, LOGFONT* out);
// Deletes the object (stock objects are never deleted; answers true for them as Windows does).
// False for an invalid handle. DCs that still have it selected keep using it.
bool DeleteObject(HGDIOBJ h);
// The object behind a handle, or null. What a DC keeps while the object is selected.
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ h);
// Number of live (non-stock) objects; lets tests find leaks.
std::size_t LiveObjectCount();

// Someone who must hear of deletions (the page recorder writes a delete record for objects it
// has recorded). Registered observers are called with the handle before it is removed, on the
// thread that deletes; a recorder and the objects it records belong to one thread.
class ObjectDeleteObserver {
 public:
  virtual ~ObjectDeleteObserver() = default;
  virtual void OnObjectDeleted(HGDIOBJ h) = 0;
};
void AddDeleteObserver(ObjectDeleteObserver* o);
void RemoveDeleteObserver(ObjectDeleteObserver* o);

}  // namespace gdi
