/*
 * Creates, looks up and deletes pens, brushes, fonts, regions and bitmaps behind numeric handles.
 * The creation calls check and normalise a description, wrap it in an object and pass it to
 * insert, which files it in the shared table under a new id. Stock objects sit in a separate
 * array, are built on first request and are told apart by the top bit of the handle. Queries go
 * through LookupObject, whose shared pointer keeps an object usable even if its handle is deleted
 * meanwhile. One mutex guards the table, and it is released before fonts are matched or delete
 * observers are called.
 */
#include "platform/gdi/GdiObjects.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/gdi/Font.h"
#include "platform/gdi/Region.h"

namespace gdi {
namespace {

// The one table of the process. Handles are never reused, so a stale handle stays invalid.
struct Table {
  // Guards the other members. It is not recursive, so code holding it must not call LookupObject,
  // insert or any other function here that locks.
  std::mutex mu;
  std::unordered_map<std::uint32_t, std::shared_ptr<GdiObject>> objects;
  // Starts at 1 because 0 is the null handle.
  std::uint32_t next = 1;
  std::vector<ObjectDeleteObserver*> observers;
  // Indexed by stock number. A slot stays null until GetStockObject first fills it, and is not
  // replaced afterwards.
  std::shared_ptr<GdiObject> stock[STOCK_LAST + 1];
  bool stockReady = false;
};

Table& table() {
  static Table* t = new Table;  // never destroyed: objects may be released from static DCs
  return *t;
}

LOGFONT stockFontDescription(int index) {
  LOGFONT lf;
  lf.lfCharSet = ANSI_CHARSET;
  switch (index) {
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
      // By Windows' convention a positive height is the whole character cell, while a negative
      // one, like the -11 below, is the em height without internal leading.
      lf.lfHeight = 16;
      lf.lfWeight = FW_NORMAL;
      lf.lfFaceName = "Courier New";
      break;
    case ANSI_VAR_FONT:
    case DEFAULT_GUI_FONT:
      lf.lfHeight = -11;
      lf.lfWeight = FW_NORMAL;
      lf.lfFaceName = "MS Shell Dlg";
      break;
    default:  // SYSTEM_FONT, DEVICE_DEFAULT_FONT
      lf.lfHeight = 16;
      lf.lfWeight = FW_BOLD;
      lf.lfFaceName = "System";
      break;
  }
  return lf;
}

// Builds a fresh object on each call and does not touch the table; GetStockObject decides which
// copy is kept. Answers null for numbers that name no stock object.
std::shared_ptr<GdiObject> makeStock(int index) {
  switch (index) {
    case WHITE_BRUSH:
      return std::make_shared<BrushObject>(LOGBRUSH{BS_SOLID, RGB(255, 255, 255), 0});
    case LTGRAY_BRUSH:
      return std::make_shared<BrushObject>(LOGBRUSH{BS_SOLID, RGB(192, 192, 192), 0});
    case GRAY_BRUSH:
      return std::make_shared<BrushObject>(LOGBRUSH{BS_SOLID, RGB(128, 128, 128), 0});
    case DKGRAY_BRUSH:
      return std::make_shared<BrushObject>(LOGBRUSH{BS_SOLID, RGB(64, 64, 64), 0});
    case BLACK_BRUSH:
      return std::make_shared<BrushObject>(LOGBRUSH{BS_SOLID, RGB(0, 0, 0), 0});
    case NULL_BRUSH:
      return std::make_shared<BrushObject>(LOGBRUSH{BS_NULL, 0, 0});
    case WHITE_PEN:
      return std::make_shared<PenObject>(LOGPEN{PS_SOLID, {0, 0}, RGB(255, 255, 255)});
    case BLACK_PEN:
      return std::make_shared<PenObject>(LOGPEN{PS_SOLID, {0, 0}, RGB(0, 0, 0)});
    case NULL_PEN:
      return std::make_shared<PenObject>(LOGPEN{PS_NULL, {0, 0}, 0});
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT:
    case DEFAULT_GUI_FONT: {
      LOGFONT lf = stockFontDescription(index);
      auto inst = FontInstance::Create(lf);
      if (!inst) return nullptr;
      return std::make_shared<FontObject>(lf, std::move(inst));
    }
    default:
      return nullptr;
  }
}

// Takes ownership and answers the new handle, or the null handle for a null object.
HGDIOBJ insert(std::shared_ptr<GdiObject> obj) {
  if (!obj) return {};
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  std::uint32_t id = t.next++;
  // Ids must stay clear of the stock bit, or LookupObject would read them as stock numbers. The
  // counter has already moved on here, so the last id handed out is 0x7FFFFFFE.
  if (t.next >= kStockHandleBit) return {};  // exhausted: refuse rather than wrap
  t.objects.emplace(id, std::move(obj));
  return HGDIOBJ{id};
}

}  // namespace

HPEN CreatePen(int style, int width, COLORREF color) {
  // Tested while still signed: the cast below would turn a negative style into a large unsigned
  // number, and CreatePenIndirect looks only at its masked bits.
  if (style < 0 || style > static_cast<int>(PS_INSIDEFRAME)) return {};
  return CreatePenIndirect(
      LOGPEN{static_cast<std::uint32_t>(style), {std::max(width, 0), 0}, color & 0xFFFFFF});
}

HPEN CreatePenIndirect(const LOGPEN& lp) {
  // Only the style bits are tested; any other bits are stored as given.
  if ((lp.lopnStyle & PS_STYLE_MASK) > PS_INSIDEFRAME) return {};
  LOGPEN p = lp;
  p.lopnWidth.x = std::max(p.lopnWidth.x, 0);
  p.lopnWidth.y = 0;
  // A pen wider than any page is a damaged description, not a request.
  if (p.lopnWidth.x > 100000) return {};
  return insert(std::make_shared<PenObject>(p));
}

// Clears the fields a style does not use, so a solid brush passed in with hatch 3 reads back
// through GetObject with hatch 0.
HBRUSH CreateBrushIndirect(const LOGBRUSH& lb) {
  LOGBRUSH b = lb;
  switch (lb.lbStyle) {
    case BS_SOLID:
      b.lbHatch = 0;
      break;
    case BS_NULL:
      b.lbHatch = 0;
      b.lbColor = 0;
      break;
    case BS_HATCHED:
      if (lb.lbHatch < HS_HORIZONTAL || lb.lbHatch > HS_DIAGCROSS) return {};
      break;
    default:
      return {};
  }
  // Keeps the three colour bytes and drops the top one: 0x02FF8040 is stored as 0x00FF8040.
  b.lbColor &= 0xFFFFFF;
  return insert(std::make_shared<BrushObject>(b));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  return CreateBrushIndirect(LOGBRUSH{BS_SOLID, color, 0});
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  return CreateBrushIndirect(LOGBRUSH{BS_HATCHED, color, hatch});
}

HFONT CreateFontIndirect(const LOGFONT& lf) {
  if (lf.lfHeight > 16384 || lf.lfHeight < -16384 || lf.lfWidth < -16384 || lf.lfWidth > 16384)
    return {};
  LOGFONT d = lf;
  // Windows' face name field holds 32 characters including the terminator. Cutting before the
  // match keeps the stored description and the matched face in agreement.
  if (d.lfFaceName.size() > 31) d.lfFaceName.resize(31);
  auto inst = FontInstance::Create(d);
  // Stopping here upholds the rule that a FontObject's instance is never null.
  if (!inst) return {};
  return insert(std::make_shared<FontObject>(d, std::move(inst)));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, int italic,
                 int underline, int strikeOut, int charSet, int outPrecision, int clipPrecision,
                 int quality, int pitchAndFamily, const std::string& face) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  // The byte-sized fields keep only the low 8 bits of their argument, so 256 would be stored as 0.
  lf.lfItalic = static_cast<std::uint8_t>(italic);
  lf.lfUnderline = static_cast<std::uint8_t>(underline);
  lf.lfStrikeOut = static_cast<std::uint8_t>(strikeOut);
  lf.lfCharSet = static_cast<std::uint8_t>(charSet);
  lf.lfOutPrecision = static_cast<std::uint8_t>(outPrecision);
  lf.lfClipPrecision = static_cast<std::uint8_t>(clipPrecision);
  lf.lfQuality = static_cast<std::uint8_t>(quality);
  lf.lfPitchAndFamily = static_cast<std::uint8_t>(pitchAndFamily);
  lf.lfFaceName = face;
  return CreateFontIndirect(lf);
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  // Corners may come in any order: (10, 20, 5, 8) gives left 5, top 8, right 10, bottom 20.
  RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right),
         std::max(top, bottom)};
  return insert(std::make_shared<RegionObject>(std::make_shared<Region>(r)));
}

HRGN CreateRectRgnIndirect(const RECT& r) {
  return CreateRectRgn(r.left, r.top, r.right, r.bottom);
}

// dest must already be a region, since its contents are replaced in place and its handle stays the
// same. On RGN_ERROR it is left unchanged.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  auto d = std::dynamic_pointer_cast<RegionObject>(LookupObject(dest));
  auto ra = std::dynamic_pointer_cast<RegionObject>(LookupObject(a));
  if (!d || !ra) return RGN_ERROR;
  std::shared_ptr<RegionObject> rb;
  // A copy has one operand, so b is not looked up and may be the null handle.
  if (mode != RGN_COPY) {
    rb = std::dynamic_pointer_cast<RegionObject>(LookupObject(b));
    if (!rb) return RGN_ERROR;
  }
  // Combine into a copy first so that dest may also be one of the operands.
  Region result;
  // For a copy, a stands in as the second operand because Combine needs some region there.
  if (!Region::Combine(result, *ra->region, rb ? *rb->region : *ra->region, mode)) return RGN_ERROR;
  *d->region = result;
  return d->region->complexity();
}

int GetRgnBox(HRGN rgn, RECT* box) {
  auto r = std::dynamic_pointer_cast<RegionObject>(LookupObject(rgn));
  if (!r) return RGN_ERROR;
  // box may be null when only the complexity is wanted.
  if (box) *box = r->region->box();
  return r->region->complexity();
}

HBITMAP CreateCompatibleBitmap(int width, int height) {
  if (width <= 0 || height <= 0 || width > 32768 || height > 32768) return {};
  // The object records just the size; no pixels are allocated here.
  return insert(std::make_shared<BitmapObject>(width, height));
}

// The handle is computed from the index, so repeated calls answer the same one: index 5 gives
// 0x80000005. When creation fails the slot stays empty and the next call tries again.
HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index > STOCK_LAST) return {};
  Table& t = table();
  {
    std::lock_guard<std::mutex> lock(t.mu);
    if (t.stock[index]) return HGDIOBJ{kStockHandleBit | static_cast<std::uint32_t>(index)};
  }
  // Created outside the lock: matching a font may take a while.
  auto obj = makeStock(index);
  if (!obj) return {};
  std::lock_guard<std::mutex> lock(t.mu);
  // Another thread may have filled the slot while the lock was free. The first object wins, and
  // the spare is released after the lock, because obj was declared before it.
  if (!t.stock[index]) t.stock[index] = std::move(obj);
  return HGDIOBJ{kStockHandleBit | static_cast<std::uint32_t>(index)};
}

std::shared_ptr<GdiObject> LookupObject(HGDIOBJ h) {
  if (!h) return nullptr;
  Table& t = table();
  if (h.value & kStockHandleBit) {
    std::uint32_t index = h.value & ~kStockHandleBit;
    // Keeps a made-up stock handle from reading past the array.
    if (index > STOCK_LAST) return nullptr;
    std::lock_guard<std::mutex> lock(t.mu);
    // Null if this stock object has not yet been requested through GetStockObject.
    return t.stock[index];
  }
  std::lock_guard<std::mutex> lock(t.mu);
  auto it = t.objects.find(h.value);
  return it == t.objects.end() ? nullptr : it->second;
}

int GetObjectType(HGDIOBJ h) {
  auto o = LookupObject(h);
  return o ? o->type() : 0;
}

bool GetObject(HGDIOBJ h, LOGPEN* out) {
  // The kind decides the class (each kind has one final class); reports ask this per object.
  const std::shared_ptr<GdiObject> o = LookupObject(h);
  // The kind must be checked before the unchecked cast below. A null out turns the call into a
  // plain test of the kind.
  if (!o || o->type() != OBJ_PEN) return false;
  if (out) *out = static_cast<const PenObject&>(*o).pen;
  return true;
}

bool GetObject(HGDIOBJ h, LOGBRUSH* out) {
  // The kind decides the class (each kind has one final class); reports ask this per object.
  const std::shared_ptr<GdiObject> o = LookupObject(h);
  if (!o || o->type() != OBJ_BRUSH) return false;
  if (out) *out = static_cast<const BrushObject&>(*o).brush;
  return true;
}

// Answers the description as stored, with the face name already cut to 31 characters.
bool GetObject(HGDIOBJ h, LOGFONT* out) {
  // The kind decides the class (each kind has one final class); reports ask this per object.
  const std::shared_ptr<GdiObject> o = LookupObject(h);
  if (!o || o->type() != OBJ_FONT) return false;
  if (out) *out = static_cast<const FontObject&>(*o).font;
  return true;
}

bool DeleteObject(HGDIOBJ h) {
  if (!h) return false;
  // Nothing is removed and no observer is told; any stock number in range answers true, even one
  // not yet created.
  if (h.value & kStockHandleBit) return (h.value & ~kStockHandleBit) <= STOCK_LAST;
  Table& t = table();
  std::vector<ObjectDeleteObserver*> observers;
  {
    std::lock_guard<std::mutex> lock(t.mu);
    if (!t.objects.count(h.value)) return false;
    // Copied so that the callbacks run without the lock and may themselves look up the handle or
    // add and remove observers.
    observers = t.observers;
  }
  for (ObjectDeleteObserver* o : observers) o->OnObjectDeleted(h);
  std::shared_ptr<GdiObject> keep;  // released outside the lock
  std::lock_guard<std::mutex> lock(t.mu);
  // Searched again because the lock was free during the callbacks and the object may have been
  // deleted meanwhile; only the call that removes it answers true.
  auto it = t.objects.find(h.value);
  if (it == t.objects.end()) return false;
  // keep is declared before the lock, so it is destroyed after the unlock, and an object's
  // destructor never runs with the table locked.
  keep = std::move(it->second);
  t.objects.erase(it);
  return true;
}

std::size_t LiveObjectCount() {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  return t.objects.size();
}

// Duplicates are not filtered: an observer added twice is called twice per deletion.
void AddDeleteObserver(ObjectDeleteObserver* o) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  t.observers.push_back(o);
}

void RemoveDeleteObserver(ObjectDeleteObserver* o) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  // Drops every entry for this observer, so one call undoes repeated registrations; an unknown
  // pointer changes nothing.
  t.observers.erase(std::remove(t.observers.begin(), t.observers.end(), o), t.observers.end());
}

}  // namespace gdi
