/*
 * Turns calls on a device context into enhanced-metafile records in memory, while the base DC
 * keeps the state and does the measuring. Overrides append their record through `w_` and, in
 * general, pass the call on to the base class, whose device primitives come back here only to grow
 * `bounds_`. Pens, brushes and fonts get their creation record on first use; `indexOf_` and
 * `slotUsed_` tie handles to metafile indices until the object is deleted. The constructor
 * reserves room for the header, and Close must come last, since the header needs the final bounds,
 * size and record count.
 */
#include "platform/gdi/MetafileDC.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/gdi/Dib.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/detail/Cp1252.h"
#include "platform/gdi/detail/EmfWriter.h"

namespace gdi {

namespace {

// The pages of one report take about the same room: a new recording starts with the room the
// last one closed with (up to a bound), so that a page is not copied again each time its buffer
// doubles. Only the buffer's size depends on it, never what is written.
constexpr std::size_t kMostRoomHinted = std::size_t{4} << 20;
// Atomic because recordings on several threads may close at once; relaxed order is enough, as the
// value guards no other data. Zero means that no recording has closed yet.
std::atomic<std::size_t> gLastRecordingSize{0};

}  // namespace

class MetafileDC::Writer : public detail::EmfWriter {
 public:
  // Asks for an eighth more than the last size: 800,000 bytes give 900,000, and the bound of 4 MiB
  // gives at most 4.5 MiB. Dividing before multiplying drops a remainder below 8, which doesn't
  // matter for a hint.
  Writer()
      : EmfWriter(std::min(gLastRecordingSize.load(std::memory_order_relaxed), kMostRoomHinted) /
                  8 * 9) {}
};

namespace {

// Only the resolution is looked up; the size is a fixed 1920 by 1080 pixels. Both end up in the
// header: at 96 pixels per inch Close writes 508 by 286 mm.
DeviceCaps screenCaps() {
  DeviceCaps c;
  c.technology = DT_RASDISPLAY;
  c.ppiX = c.ppiY = ScreenPixelsPerInch();
  c.width = 1920;
  c.height = 1080;
  return c;
}

// EMF bounds are inclusive; an exclusive device box becomes (l, t, r - 1, b - 1).
RECT inclusive(const RECT& r) {
  // An empty box comes out with right below left: (0, 0, 0, 0) gives (0, 0, -1, -1), the same form
  // `bounds_` has before anything is drawn.
  return RECT{r.left, r.top, r.right - 1, r.bottom - 1};
}

}  // namespace

MetafileDC::MetafileDC() : MetafileDC(screenCaps()) {}

MetafileDC::MetafileDC(const DeviceCaps& reference)
    : DC(reference), w_(std::make_unique<Writer>()) {
  // The header is written in full at Close; its place is kept now.
  w_->zeros(kEmfHeaderSize);
  slotUsed_.push_back(true);  // index 0 stands for the metafile itself
  // From here on deletions reach OnObjectDeleted, which keeps the object table in step with the
  // live handles.
  AddDeleteObserver(this);
}

MetafileDC::~MetafileDC() {
  // Close has already removed the observer, so only a recording dropped without Close still has to
  // do it.
  if (!closed_) RemoveDeleteObserver(this);
}

// Takes an exclusive box and keeps the union in inclusive form: (10, 10, 20, 20) is held as (10,
// 10, 19, 19). Empty or reversed boxes are ignored, and so is everything after Close.
void MetafileDC::widen(const RECT& b) {
  if (!recording() || b.right <= b.left || b.bottom <= b.top) return;
  RECT r = inclusive(b);
  // The first box replaces the initial (0, 0, -1, -1). A union with it would pull the bounds to
  // the origin even when the drawing lies far from it.
  if (!anyBounds_) {
    bounds_ = r;
    anyBounds_ = true;
    return;
  }
  bounds_.left = std::min(bounds_.left, r.left);
  bounds_.top = std::min(bounds_.top, r.top);
  bounds_.right = std::max(bounds_.right, r.right);
  bounds_.bottom = std::max(bounds_.bottom, r.bottom);
}

std::unique_ptr<EnhMetaFile> MetafileDC::Close() {
  if (closed_) return nullptr;
  Writer& w = *w_;
  // The end record is 20 bytes long: 8 for type and size, then these three fields. The last field
  // repeats that size, and 16 is the offset where palette entries would begin.
  w.begin(EMR_EOF);
  w.u32(0);   // nPalEntries
  w.u32(16);  // offPalEntries
  w.u32(20);  // nSizeLast
  w.end();
  // Set before the bytes are taken, so that later calls find recording() false and leave the
  // emptied writer alone.
  closed_ = true;
  RemoveDeleteObserver(this);

  std::vector<std::uint8_t> b = w.take();
  // The size already includes the header, because its place was reserved in the constructor; the
  // same number goes into the header's byte count below.
  gLastRecordingSize.store(b.size(), std::memory_order_relaxed);
  // The header is built in a writer of its own, since its values are known only now and it must
  // land at the front of the finished bytes.
  detail::EmfWriter h;
  h.begin(EMR_HEADER);
  h.rect(bounds_);
  // The frame in 0.01 mm at the reference resolution.
  auto hund = [](int v, int ppi) {
    // An inch is 2540 hundredths of a millimetre, so 96 pixels at 96 per inch give 2540.
    return static_cast<std::int32_t>(std::lround(v * 2540.0 / ppi));
  };
  // A reference without a resolution counts as 96 per inch; the divisions here would otherwise be
  // by zero.
  int px = caps().ppiX > 0 ? caps().ppiX : 96, py = caps().ppiY > 0 ? caps().ppiY : 96;
  // Adding 1 turns the inclusive right and bottom back into far edges: bounds from 0 to 95 at 96
  // per inch make a frame from 0 to 2540. With nothing drawn the frame is written as an empty
  // rectangle.
  h.rect(anyBounds_ ? RECT{hund(bounds_.left, px), hund(bounds_.top, py),
                           hund(bounds_.right + 1, px), hund(bounds_.bottom + 1, py)}
                    : RECT{0, 0, -1, -1});
  h.u32(kEmfSignature);
  h.u32(0x10000);
  h.u32(static_cast<std::uint32_t>(b.size()));
  // One more than `w` counted, for the header itself, which `h` writes.
  h.u32(w.records() + 1);
  // The table grows but doesn't shrink, so its size is the highest index used plus one, with entry
  // 0 included. objectIndex gives out no index above 65534, so the count fits in 16 bits.
  h.u16(static_cast<std::uint16_t>(std::min<std::size_t>(slotUsed_.size(), 65535)));
  h.u16(0);
  h.u32(0);  // nDescription
  h.u32(0);  // offDescription
  h.u32(0);  // nPalEntries
  int devW = std::max(caps().width, 1), devH = std::max(caps().height, 1);
  h.i32(devW);
  h.i32(devH);
  int mmW = static_cast<int>(std::lround(devW * 25.4 / px)),
      mmH = static_cast<int>(std::lround(devH * 25.4 / py));
  h.i32(mmW);
  h.i32(mmH);
  h.u32(0);  // cbPixelFormat
  h.u32(0);  // offPixelFormat
  h.u32(0);  // bOpenGL
  // The device size once more, in micrometres.
  h.i32(mmW * 1000);
  h.i32(mmH * 1000);
  h.end();
  const std::vector<std::uint8_t>& head = h.bytes();
  // Overwrites the zeros reserved at the start. The header record must be exactly kEmfHeaderSize
  // bytes long: a longer one would run over the first real record, a shorter one would leave a gap
  // before it. A field added above has to go with a change of that constant.
  std::copy(head.begin(), head.end(), b.begin());
  return EnhMetaFile::FromBytes(std::move(b));
}

// May append a creation record, so callers must ask for the index before they begin the record
// that uses it; otherwise one record would be written inside another.
std::int64_t MetafileDC::objectIndex(HGDIOBJ h) {
  // Stock objects need no creation record and take no slot: the handle value, stock bit included,
  // is the index.
  if (h.value & kStockHandleBit) return h.value;
  auto it = indexOf_.find(h.value);
  if (it != indexOf_.end()) return it->second;
  auto obj = LookupObject(h);
  if (!obj) return -1;
  int type = obj->type();
  if (type != OBJ_PEN && type != OBJ_BRUSH && type != OBJ_FONT) return -1;
  // Takes the lowest free index, so indices of deleted objects are used again: with 1 and 2 taken
  // and 1 then deleted, the next object gets 1. The DELETEOBJECT record written in between keeps
  // this unambiguous on playback.
  std::uint32_t slot = 1;
  while (slot < slotUsed_.size() && slotUsed_[slot]) ++slot;
  // Leaves before anything is marked or written, so a full table stays unchanged and the caller
  // simply gets -1.
  if (slot >= 65535) return -1;
  // Without a gap the search stops one past the end, and the table must grow before the slot can
  // be marked.
  if (slot == slotUsed_.size()) slotUsed_.push_back(false);
  slotUsed_[slot] = true;
  indexOf_[h.value] = slot;
  Writer& w = *w_;
  if (type == OBJ_PEN) {
    const LOGPEN& p = static_cast<const PenObject&>(*obj).pen;
    w.begin(EMR_CREATEPEN);
    w.u32(slot);
    w.u32(p.lopnStyle);
    w.i32(p.lopnWidth.x);
    // The width is stored as a point of which only x counts, hence the zero for y.
    w.i32(0);
    w.u32(p.lopnColor);
    w.end();
  } else if (type == OBJ_BRUSH) {
    const LOGBRUSH& br = static_cast<const BrushObject&>(*obj).brush;
    w.begin(EMR_CREATEBRUSHINDIRECT);
    w.u32(slot);
    w.u32(br.lbStyle);
    w.u32(br.lbColor);
    w.i32(br.lbHatch);
    w.end();
  } else {
    const LOGFONT& lf = static_cast<const FontObject&>(*obj).font;
    w.begin(EMR_EXTCREATEFONTINDIRECTW);
    w.u32(slot);
    w.i32(lf.lfHeight);
    w.i32(lf.lfWidth);
    w.i32(lf.lfEscapement);
    w.i32(lf.lfOrientation);
    w.i32(lf.lfWeight);
    w.u8(lf.lfItalic);
    w.u8(lf.lfUnderline);
    w.u8(lf.lfStrikeOut);
    w.u8(lf.lfCharSet);
    w.u8(lf.lfOutPrecision);
    w.u8(lf.lfClipPrecision);
    w.u8(lf.lfQuality);
    w.u8(lf.lfPitchAndFamily);
    // The face name fills a fixed field of 32 UTF-16 units. At most 31 characters are taken and
    // the rest is zero, so a name of 40 characters is cut to 31 and still ends in a zero.
    for (int i = 0; i < 32; ++i) {
      std::uint16_t u = 0;
      if (i < 31 && i < static_cast<int>(lf.lfFaceName.size()))
        u = static_cast<std::uint16_t>(
            detail::Cp1252ToUnicode(static_cast<std::uint8_t>(lf.lfFaceName[i])));
      w.u16(u);
    }
    w.end();
  }
  return slot;
}

// Handles this recording hasn't written are ignored. For the others the slot is freed and the
// handle forgotten together: if the same handle value later named a new object, a stale entry
// would make objectIndex return the old index without a creation record.
void MetafileDC::OnObjectDeleted(HGDIOBJ h) {
  auto it = indexOf_.find(h.value);
  if (it == indexOf_.end()) return;
  if (recording()) {
    w_->begin(EMR_DELETEOBJECT);
    w_->u32(it->second);
    w_->end();
  }
  slotUsed_[it->second] = false;
  indexOf_.erase(it);
}

// --- State records ---

namespace {
// Writes a 12-byte record with one value. Type and size take the first 8 bytes, so the value goes
// to offset 8.
void rec1(detail::EmfWriter& w, std::uint32_t type, std::uint32_t v) {
  std::uint8_t* p = w.record(type, 12);
  detail::EmfWriter::at32(p, 8, v);
}
// The same with two signed values, 16 bytes in all; negative ones are stored in two's complement.
void rec2(detail::EmfWriter& w, std::uint32_t type, std::int32_t a, std::int32_t b) {
  std::uint8_t* p = w.record(type, 16);
  detail::EmfWriter::at32(p, 8, static_cast<std::uint32_t>(a));
  detail::EmfWriter::at32(p, 12, static_cast<std::uint32_t>(b));
}
}  // namespace

int MetafileDC::SetMapMode(int mode) {
  // The base class judges the mode first, and a zero answer means it was refused. Recording only
  // accepted modes keeps playback in the same state as this DC. The other setters that test `old`
  // or `ok` follow the same order.
  int old = DC::SetMapMode(mode);
  if (old && recording()) rec1(*w_, EMR_SETMAPMODE, static_cast<std::uint32_t>(mode));
  return old;
}

bool MetafileDC::SetWindowOrgEx(int x, int y, POINT* old) {
  if (recording()) rec2(*w_, EMR_SETWINDOWORGEX, x, y);
  return DC::SetWindowOrgEx(x, y, old);
}

bool MetafileDC::SetWindowExtEx(int cx, int cy, SIZE* old) {
  // The record holds the extents as the caller passed them, and only once the base has accepted
  // them.
  bool ok = DC::SetWindowExtEx(cx, cy, old);
  if (ok && recording()) rec2(*w_, EMR_SETWINDOWEXTEX, cx, cy);
  return ok;
}

bool MetafileDC::SetViewportOrgEx(int x, int y, POINT* old) {
  if (recording()) rec2(*w_, EMR_SETVIEWPORTORGEX, x, y);
  return DC::SetViewportOrgEx(x, y, old);
}

bool MetafileDC::SetViewportExtEx(int cx, int cy, SIZE* old) {
  bool ok = DC::SetViewportExtEx(cx, cy, old);
  if (ok && recording()) rec2(*w_, EMR_SETVIEWPORTEXTEX, cx, cy);
  return ok;
}

HGDIOBJ MetafileDC::SelectObject(HGDIOBJ h) {
  auto obj = LookupObject(h);
  if (!obj) return {};
  if (recording() && obj->type() != OBJ_REGION && obj->type() != OBJ_BITMAP) {
    // On first use this appends the creation record, which therefore stands before the selection
    // that refers to it. With -1 no selection is recorded, yet the DC itself still selects the
    // object for measuring.
    std::int64_t idx = objectIndex(h);
    if (idx >= 0) rec1(*w_, EMR_SELECTOBJECT, static_cast<std::uint32_t>(idx));
  }
  return DC::SelectObject(h);
}

COLORREF MetafileDC::SetTextColor(COLORREF c) {
  // Only the three colour bytes are recorded; the base class gets the value unchanged.
  if (recording()) rec1(*w_, EMR_SETTEXTCOLOR, c & 0xFFFFFF);
  return DC::SetTextColor(c);
}

COLORREF MetafileDC::SetBkColor(COLORREF c) {
  if (recording()) rec1(*w_, EMR_SETBKCOLOR, c & 0xFFFFFF);
  return DC::SetBkColor(c);
}

int MetafileDC::SetBkMode(int mode) {
  int old = DC::SetBkMode(mode);
  if (old && recording()) rec1(*w_, EMR_SETBKMODE, static_cast<std::uint32_t>(mode));
  return old;
}

std::uint32_t MetafileDC::SetTextAlign(std::uint32_t align) {
  if (recording()) rec1(*w_, EMR_SETTEXTALIGN, align);
  return DC::SetTextAlign(align);
}

int MetafileDC::SetROP2(int rop) {
  int old = DC::SetROP2(rop);
  if (old && recording()) rec1(*w_, EMR_SETROP2, static_cast<std::uint32_t>(rop));
  return old;
}

int MetafileDC::SetPolyFillMode(int mode) {
  int old = DC::SetPolyFillMode(mode);
  if (old && recording()) rec1(*w_, EMR_SETPOLYFILLMODE, static_cast<std::uint32_t>(mode));
  return old;
}

bool MetafileDC::SetTextJustification(int extra, int breakCount) {
  bool ok = DC::SetTextJustification(extra, breakCount);
  if (ok && recording()) rec2(*w_, EMR_SETTEXTJUSTIFICATION, extra, breakCount);
  return ok;
}

int MetafileDC::SaveDC() {
  if (recording()) {
    w_->begin(EMR_SAVEDC);
    w_->end();
  }
  return DC::SaveDC();
}

bool MetafileDC::RestoreDC(int level) {
  // The base class checks the level first, so a restore that fails here leaves no record that
  // would fail on playback. The level is written as passed, not as the depth it leads to.
  bool ok = DC::RestoreDC(level);
  if (ok && recording()) rec1(*w_, EMR_RESTOREDC, static_cast<std::uint32_t>(level));
  return ok;
}

// Writes one region record of three possible kinds, all ending in the same region data: a 32-byte
// header and then 16 bytes per rectangle. `extra1` is the brush index for fills and frames; `mode`
// counts only for a clip record.
void MetafileDC::emitRegion(std::uint32_t type, const Region& rgn, std::uint32_t extra1, int mode) {
  std::vector<RECT> rects = rgn.rects();
  RECT box = rgn.box();
  Writer& w = *w_;
  // Header and rectangles together: a region of two rectangles gives 32 + 2 * 16 = 64.
  std::uint32_t cb = 32 + 16 * static_cast<std::uint32_t>(rects.size());
  w.begin(type);
  // A clip record has no bounds and starts with the data size and the mode. Fill and frame records
  // put the bounds first, then the size and the brush index.
  if (type == EMR_EXTSELECTCLIPRGN) {
    w.u32(cb);
    w.i32(mode);
  } else {
    w.rect(inclusive(box));
    w.u32(cb);
    w.u32(extra1);
    // Width and height of the frame's strokes, one unit each, as FrameRect draws it.
    if (type == EMR_FRAMERGN) {
      w.i32(1);
      w.i32(1);
    }
  }
  w.u32(32);
  w.u32(1);  // RDH_RECTANGLES
  w.u32(static_cast<std::uint32_t>(rects.size()));
  w.u32(16 * static_cast<std::uint32_t>(rects.size()));
  // Inside the region data the box and the rectangles keep exclusive edges, unlike the record's
  // bounds above.
  w.rect(box);
  for (const RECT& r : rects) w.rect(r);
  w.end();
}

int MetafileDC::SelectClipRgn(HRGN rgn) {
  // Goes through the override below, so one record is written and not two.
  return ExtSelectClipRgn(rgn, RGN_COPY);
}

int MetafileDC::ExtSelectClipRgn(HRGN rgn, int mode) {
  int res = DC::ExtSelectClipRgn(rgn, mode);
  if (res == RGN_ERROR || !recording()) return res;
  // Without a region the clip is reset: a data size of 0 with RGN_COPY and no region data after
  // it.
  if (!rgn) {
    w_->begin(EMR_EXTSELECTCLIPRGN);
    w_->u32(0);
    w_->i32(RGN_COPY);
    w_->end();
    return res;
  }
  // The record carries the region's rectangles and not a handle, so the region can change or be
  // deleted afterwards without touching the recording.
  auto obj = std::dynamic_pointer_cast<RegionObject>(LookupObject(rgn));
  if (obj) emitRegion(EMR_EXTSELECTCLIPRGN, *obj->region, 0, mode);
  return res;
}

int MetafileDC::IntersectClipRect(int l, int t, int r, int b) {
  if (recording()) {
    w_->begin(EMR_INTERSECTCLIPRECT);
    w_->rect(RECT{l, t, r, b});
    w_->end();
  }
  return DC::IntersectClipRect(l, t, r, b);
}

int MetafileDC::ExcludeClipRect(int l, int t, int r, int b) {
  if (recording()) {
    w_->begin(EMR_EXCLUDECLIPRECT);
    w_->rect(RECT{l, t, r, b});
    w_->end();
  }
  return DC::ExcludeClipRect(l, t, r, b);
}

int MetafileDC::SetMetaRgn() {
  if (recording()) {
    w_->begin(EMR_SETMETARGN);
    w_->end();
  }
  return DC::SetMetaRgn();
}

// --- Drawing records ---

bool MetafileDC::MoveToEx(int x, int y, POINT* old) {
  if (recording()) rec2(*w_, EMR_MOVETOEX, x, y);
  return DC::MoveToEx(x, y, old);
}

bool MetafileDC::LineTo(int x, int y) {
  if (recording()) rec2(*w_, EMR_LINETO, x, y);
  return DC::LineTo(x, y);
}

namespace {
// Reads `pts[0]` at once, so `n` must be at least 1; both callers demand 2. The bounds precede the
// points in the record, hence the separate pass over them first. They are in the caller's
// coordinates, whereas `bounds_` is in device pixels.
void polyRecord(detail::EmfWriter& w, std::uint32_t type, const POINT* pts, int n) {
  RECT b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (int i = 1; i < n; ++i) {
    b.left = std::min(b.left, pts[i].x);
    b.top = std::min(b.top, pts[i].y);
    b.right = std::max(b.right, pts[i].x);
    b.bottom = std::max(b.bottom, pts[i].y);
  }
  w.begin(type);
  w.rect(b);
  w.u32(static_cast<std::uint32_t>(n));
  for (int i = 0; i < n; ++i) {
    w.i32(pts[i].x);
    w.i32(pts[i].y);
  }
  w.end();
}
// Leaves the record open: the caller adds the fields its type needs, if there are any, and must
// then call end().
void boxRecord(detail::EmfWriter& w, std::uint32_t type, int l, int t, int r, int b) {
  w.begin(type);
  w.rect(RECT{l, t, r, b});
}
}  // namespace

bool MetafileDC::Polyline(const POINT* pts, int n) {
  // Checked before recording, so a refused call writes nothing and polyRecord has a first point to
  // read.
  if (!pts || n < 2) return false;
  if (recording()) polyRecord(*w_, EMR_POLYLINE, pts, n);
  return DC::Polyline(pts, n);
}

bool MetafileDC::Polygon(const POINT* pts, int n) {
  if (!pts || n < 2) return false;
  if (recording()) polyRecord(*w_, EMR_POLYGON, pts, n);
  return DC::Polygon(pts, n);
}

bool MetafileDC::Rectangle(int l, int t, int r, int b) {
  if (recording()) {
    boxRecord(*w_, EMR_RECTANGLE, l, t, r, b);
    w_->end();
  }
  return DC::Rectangle(l, t, r, b);
}

bool MetafileDC::RoundRect(int l, int t, int r, int b, int ew, int eh) {
  if (recording()) {
    boxRecord(*w_, EMR_ROUNDRECT, l, t, r, b);
    w_->i32(ew);
    w_->i32(eh);
    w_->end();
  }
  return DC::RoundRect(l, t, r, b, ew, eh);
}

bool MetafileDC::Ellipse(int l, int t, int r, int b) {
  if (recording()) {
    boxRecord(*w_, EMR_ELLIPSE, l, t, r, b);
    w_->end();
  }
  return DC::Ellipse(l, t, r, b);
}

bool MetafileDC::Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  if (recording()) {
    boxRecord(*w_, EMR_PIE, l, t, r, b);
    // The two points that set the start and end of the arc follow the box, in the order of the
    // arguments.
    w_->i32(x1), w_->i32(y1), w_->i32(x2), w_->i32(y2);
    w_->end();
  }
  return DC::Pie(l, t, r, b, x1, y1, x2, y2);
}

bool MetafileDC::Chord(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  if (recording()) {
    boxRecord(*w_, EMR_CHORD, l, t, r, b);
    w_->i32(x1), w_->i32(y1), w_->i32(x2), w_->i32(y2);
    w_->end();
  }
  return DC::Chord(l, t, r, b, x1, y1, x2, y2);
}

bool MetafileDC::FillRect(const RECT& r, HBRUSH brush) {
  // Anything but a brush is refused before the recording is touched.
  if (GetObjectType(brush) != OBJ_BRUSH) return false;
  if (recording()) {
    std::int64_t idx = objectIndex(brush);
    // The rectangle is stored as a region fill with a single rectangle. Without an index no record
    // is written, but the base call still runs.
    if (idx >= 0) emitRegion(EMR_FILLRGN, Region(r), static_cast<std::uint32_t>(idx), 0);
  }
  return DC::FillRect(r, brush);
}

bool MetafileDC::FrameRect(const RECT& r, HBRUSH brush) {
  if (GetObjectType(brush) != OBJ_BRUSH) return false;
  if (recording()) {
    std::int64_t idx = objectIndex(brush);
    if (idx >= 0) emitRegion(EMR_FRAMERGN, Region(r), static_cast<std::uint32_t>(idx), 0);
  }
  return DC::FrameRect(r, brush);
}

bool MetafileDC::FillRgn(HRGN rgn, HBRUSH brush) {
  auto ro = std::dynamic_pointer_cast<RegionObject>(LookupObject(rgn));
  // Both handles are checked first, so that a bad region doesn't leave a creation record for the
  // brush behind.
  if (!ro || GetObjectType(brush) != OBJ_BRUSH) return false;
  if (recording()) {
    std::int64_t idx = objectIndex(brush);
    if (idx >= 0) emitRegion(EMR_FILLRGN, *ro->region, static_cast<std::uint32_t>(idx), 0);
  }
  return DC::FillRgn(rgn, brush);
}

bool MetafileDC::PatBlt(int x, int y, int w, int h, std::uint32_t rop) {
  // With values held within 2^29 either way, sums such as x + w stay within 2^30 and can't
  // overflow an int. A width of 2,147,483,647 becomes 536,870,912.
  auto arg = [](int v) { return std::clamp(v, -(1 << 29), 1 << 29); };
  x = arg(x), y = arg(y), w = arg(w), h = arg(h);
  bool ok = DC::PatBlt(x, y, w, h, rop);
  if (ok && recording()) {
    Writer& wr = *w_;
    wr.begin(EMR_BITBLT);
    // A negative extent runs left or up from the start: x = 10 with w = -4 covers 6 to 10,
    // recorded as 6 to 9. The fields after the bounds keep the signed values.
    wr.rect(inclusive(
        RECT{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)}));
    wr.i32(x), wr.i32(y), wr.i32(w), wr.i32(h);
    wr.u32(rop);
    wr.i32(0), wr.i32(0);
    // Identity source transform (eM11, eM12, eM21, eM22, eDx, eDy).
    wr.f32(1), wr.f32(0), wr.f32(0), wr.f32(1), wr.f32(0), wr.f32(0);
    wr.u32(0);  // crBkColorSrc
    wr.u32(DIB_RGB_COLORS);
    // Offsets and sizes of the source bitmap's header and bits, all zero because a pattern fill
    // has no source.
    wr.u32(0), wr.u32(0), wr.u32(0), wr.u32(0);
    wr.end();
  }
  return ok;
}

// While recording, this doesn't call the base class: layoutText supplies what the record and the
// page bounds need. After Close the base class answers. A call without a selected font, or with a
// count but no text, is refused in both cases.
bool MetafileDC::ExtTextOut(int x, int y, std::uint32_t options, const RECT* rect, const char* s,
                            int n, const int* dx) {
  if (n < 0 || (!s && n > 0) || !currentFont()) return false;
  if (recording()) {
    // Read before layoutText runs, so that the record refers to where the text starts even if the
    // layout moves the position.
    POINT cp = GetCurrentPosition();
    RECT lb{};
    double adv = 0;
    // One layout gives the record's bounds and then the page's, as drawing the text on the base
    // context would (which lays it out again from the same position to the same run); only the
    // cover of its glyphs is kept.
    TextCover cover;
    layoutText(x, y, options, rect, s, n, dx, &adv, &lb, &cover);
    POINT ref = (GetTextAlign() & TA_UPDATECP) ? cp : POINT{x, y};
    // The record is written as one block: it is the most frequent one of a page.
    const std::size_t offStr = 76;
    // The text is padded to a multiple of 4 so that the distances after it are aligned. Five
    // characters take 8 bytes: with distances, offDx is 76 + 8 = 84 and the record is 84 + 4 * 5 =
    // 104 bytes long.
    const std::size_t textBytes = (static_cast<std::size_t>(n) + 3) & ~std::size_t{3};
    // Zero tells a reader that the record carries no distances.
    const std::size_t offDx = dx ? offStr + textBytes : 0;
    const std::size_t size = offStr + textBytes + (dx ? 4 * static_cast<std::size_t>(n) : 0);
    std::uint8_t* p = w_->record(EMR_EXTTEXTOUTA, size);
    auto at = [p](std::size_t off, std::int64_t v) {
      detail::EmfWriter::at32(p, off, static_cast<std::uint32_t>(v));
    };
    const RECT bounds = inclusive(lb);
    at(8, bounds.left), at(12, bounds.top), at(16, bounds.right), at(20, bounds.bottom);
    at(24, 1);  // GM_COMPATIBLE
    const float one = 1.0f;
    // The horizontal and vertical scale, both 1, copied bytewise because `at` would convert a
    // float to an integer.
    std::memcpy(p + 28, &one, 4);
    std::memcpy(p + 32, &one, 4);
    at(36, ref.x), at(40, ref.y);
    at(44, n);
    at(48, offStr);
    at(52, options & (ETO_OPAQUE | ETO_CLIPPED));
    const RECT box = rect ? *rect : RECT{0, 0, -1, -1};
    at(56, box.left), at(60, box.top), at(64, box.right), at(68, box.bottom);
    at(72, offDx);
    if (n > 0) std::memcpy(p + offStr, s, static_cast<std::size_t>(n));
    if (dx)
      for (int i = 0; i < n; ++i) at(offDx + 4 * static_cast<std::size_t>(i), dx[i]);
    // A call with neither text nor an opaque rectangle paints nothing, so it is recorded but
    // leaves the page bounds alone.
    if (n > 0 || ((options & ETO_OPAQUE) && rect)) widen(cover);
    return true;
  }
  return DC::ExtTextOut(x, y, options, rect, s, n, dx);
}

bool MetafileDC::PackDibPart(const Dib& dib, int xDest, int yDest, int wDest, int hDest, int xSrc,
                             int ySrc, int wSrc, int hSrc, DibPart* part) {
  // Only the source part is stored, as a 32-bit top-down DIB whose bits follow its header.
  int sl = std::max(0, std::min(xSrc, xSrc + wSrc)), st = std::max(0, std::min(ySrc, ySrc + hSrc));
  int sr = std::min(dib.width(), std::max(xSrc, xSrc + wSrc));
  int sb = std::min(dib.height(), std::max(ySrc, ySrc + hSrc));
  if (sr <= sl || sb <= st) return false;
  // A whole JPEG picture is kept as its stream (BI_JPEG), so that an export can embed it
  // unchanged; anything else as its pixels.
  const bool whole = sl == 0 && st == 0 && sr == dib.width() && sb == dib.height();
  part->headerSize = 40;
  part->width = sr - sl;
  part->height = sb - st;
  if (whole && dib.jpegSource()) {
    part->packed = dib.EncodePackedJpeg();
  } else {
    Dib cut(part->width, part->height);
    // Rows are copied one by one, because a row of the source is dib.width() pixels long and a row
    // of the cut only as long as the part.
    for (int y = st; y < sb; ++y)
      std::copy_n(dib.pixels() + static_cast<std::size_t>(y) * dib.width() + sl, sr - sl,
                  cut.pixels() + static_cast<std::size_t>(y - st) * cut.width());
    part->packed = cut.EncodePacked();
    part->headerSize = cut.PackedHeaderSize();
  }
  // A mirrored source becomes a mirrored destination of the same part.
  int xd = xDest, yd = yDest, wd = wDest, hd = hDest;
  // Moves the start to the other edge and flips the sign: xDest = 100, wDest = 50 with a negative
  // wSrc becomes x = 150, w = -50. If both were negative the two mirrorings cancel out, and -50
  // from 100 becomes 50 from 50.
  if (wSrc < 0) xd += wd, wd = -wd;
  if (hSrc < 0) yd += hd, hd = -hd;
  part->x = xd, part->y = yd, part->w = wd, part->h = hd;
  // Right/bottom are the destination's far edges, so that right - left is its width.
  part->bounds = RECT{std::min(xd, xd + wd), std::min(yd, yd + hd), std::max(xd, xd + wd),
                      std::max(yd, yd + hd)};
  return true;
}

bool MetafileDC::DrawDib(const Dib& dib, int xDest, int yDest, int wDest, int hDest, int xSrc,
                         int ySrc, int wSrc, int hSrc, std::uint32_t rop) {
  // Zero extents are turned away here, ahead of the clamping and packing.
  if (dib.empty() || wSrc == 0 || hSrc == 0 || wDest == 0 || hDest == 0) return false;
  ClampDibArgs(&xDest, &yDest, &wDest, &hDest, &xSrc, &ySrc, &wSrc, &hSrc);
  if (recording()) {
    DibPart part;
    // Packing comes before begin(), so a failure can still return without leaving a half-written
    // record.
    if (!PackDibPart(dib, xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc, &part)) return false;
    Writer& w = *w_;
    w.begin(EMR_STRETCHDIBITS);
    w.rect(part.bounds);
    w.i32(part.x), w.i32(part.y);
    // The source origin is 0, 0 and not xSrc, ySrc, because the record holds only the part that
    // was cut out.
    w.i32(0), w.i32(0);
    w.i32(part.width), w.i32(part.height);
    // The fixed fields take 80 bytes, so the bitmap header starts at 80 and its bits right behind
    // it, at 120 for a 40-byte header. The packed data written below must follow the last fixed
    // field directly for these offsets to hold.
    w.u32(80), w.u32(static_cast<std::uint32_t>(part.headerSize));
    w.u32(static_cast<std::uint32_t>(80 + part.headerSize));
    w.u32(static_cast<std::uint32_t>(part.packed.size() - part.headerSize));
    w.u32(DIB_RGB_COLORS);
    w.u32(rop);
    w.i32(part.w), w.i32(part.h);
    w.raw(part.packed.data(), part.packed.size());
    w.end();
  }
  return DC::DrawDib(dib, xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc, rop);
}

void MetafileDC::ClampDibArgs(int* xDest, int* yDest, int* wDest, int* hDest, int* xSrc, int* ySrc,
                              int* wSrc, int* hSrc) {
  // The limit of 2^29 either way is the one PatBlt uses: start plus extent then fits in an int,
  // and so does a negated extent.
  for (int* v : {xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc})
    *v = std::clamp(*v, -(1 << 29), 1 << 29);
}

bool MetafileDC::GdiComment(std::uint32_t size, const void* data) {
  if (size > 0 && !data) return false;
  // Comments above 64 MiB are refused, also after Close, when nothing would be recorded.
  if (size > (1u << 26)) return false;
  if (recording()) {
    // The record is padded to a multiple of 4 while the size field keeps the true length: 5 bytes
    // of data make a record of 20 bytes that says 5.
    std::uint8_t* p = w_->record(EMR_GDICOMMENT, 12 + ((std::size_t{size} + 3) & ~std::size_t{3}));
    detail::EmfWriter::at32(p, 8, size);
    if (size) std::memcpy(p + 12, data, size);
  }
  return true;
}

// --- Bounds from the primitives ---

void MetafileDC::DeviceShape(const gdi::DeviceShape& shape, const DrawState& state) {
  // The pixels the shape covers under the raster rules: the pen's outer edge, or the box one
  // pixel narrower and shorter without a pen.
  const RECT& b = shape.box;
  if (shape.kind == DeviceShape::kPolygon) {
    // Half the pen width is added on each side, rounded down: a pen of 3 adds 1.
    int w = state.pen.none() ? 0 : state.pen.width;
    widen(RECT{b.left - w / 2, b.top - w / 2, b.right + w / 2, b.bottom + w / 2});
    return;
  }
  if (state.pen.none()) {
    widen(RECT{b.left, b.top, b.right - 1, b.bottom - 1});
    return;
  }
  // The pen is centred on the box's edge pixels, with `a` of its pixels outside the left edge. For
  // a box from 10 to 20, a pen of 1 gives 10 to 20 again, a pen of 3 gives 9 to 21 and a pen of 4
  // gives 9 to 22.
  int w = state.pen.width, a = (w - 1) / 2;
  // Such a pen is drawn inward from the edge, so the box already holds all of it.
  if (state.pen.insideFrame() && !state.pen.cosmetic)
    widen(b);
  else
    widen(RECT{b.left - a, b.top - a, b.right - 1 - a + w, b.bottom - 1 - a + w});
}

void MetafileDC::DevicePolyline(const POINT* pts, int n, const DrawState& state) {
  if (n <= 0) return;
  // Each point covers a pixel, so the far edges lie one beyond it. Without that a horizontal line
  // would have no height and be dropped by widen: from (0, 5) to (10, 5) gives (0, 5, 11, 6).
  RECT b{pts[0].x, pts[0].y, pts[0].x + 1, pts[0].y + 1};
  for (int i = 1; i < n; ++i) {
    b.left = std::min(b.left, pts[i].x);
    b.top = std::min(b.top, pts[i].y);
    b.right = std::max(b.right, pts[i].x + 1);
    b.bottom = std::max(b.bottom, pts[i].y + 1);
  }
  int w = state.pen.width / 2;
  widen(RECT{b.left - w, b.top - w, b.right + w, b.bottom + w});
}

void MetafileDC::DeviceFillRegion(const Region& rgn, const DeviceBrush&, const DrawState&) {
  widen(rgn.box());
}

void MetafileDC::DeviceText(const DeviceTextRun& run, const DrawState&) {
  TextCover cover;
  // Reduces the run to the extent of its glyphs, the same kind of cover ExtTextOut gets from
  // layoutText.
  coverRun(run, &cover);
  widen(cover);
}

void MetafileDC::widen(const TextCover& c) {
  // A minimum above the maximum marks a cover that no glyph has entered.
  if (c.minX > c.maxX) return;
  // Rounds outward so that partly covered pixels count: 2.3 to 7.1 becomes 2 to 8.
  widen(RECT{static_cast<int>(std::floor(c.minX)), static_cast<int>(std::floor(c.minY)),
             static_cast<int>(std::ceil(c.maxX)), static_cast<int>(std::ceil(c.maxY))});
}

void MetafileDC::DeviceStretchDib(const Dib&, const RECT&, const RECT& dest, std::uint32_t,
                                  const DrawState&) {
  // A mirrored destination has its edges swapped and would look empty to widen, so they are put in
  // order first.
  widen(RECT{std::min(dest.left, dest.right), std::min(dest.top, dest.bottom),
             std::max(dest.left, dest.right), std::max(dest.top, dest.bottom)});
}

void MetafileDC::DevicePatBlt(const RECT& r, std::uint32_t, const DrawState&) {
  widen(r);
}

}  // namespace gdi
