#include "platform/gdi/DC.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/Dib.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/detail/Round.h"

namespace gdi {
namespace {

int roundi(double v) {
  return detail::RoundToInt(v);
}

constexpr double kPi = 3.14159265358979323846;

// Positions and sizes that arrive from recorded pages are bounded before any sum is formed, so
// that no arithmetic on them can overflow.
int arg(int v) {
  return std::clamp(v, -(1 << 29), 1 << 29);
}

}  // namespace

DC::DC(const DeviceCaps& caps) : caps_(caps) {
  resetState();
}

DC::~DC() = default;

void DC::resetState() {
  st_ = State{};
  saved_.clear();
  st_.hPen = GetStockObject(BLACK_PEN);
  st_.pen = LookupObject(st_.hPen);
  st_.hBrush = GetStockObject(WHITE_BRUSH);
  st_.brush = LookupObject(st_.hBrush);
  st_.hFont = GetStockObject(SYSTEM_FONT);
  st_.font = LookupObject(st_.hFont);
  updateScale();
  updateClip();
}

int DC::GetDeviceCaps(int index) const {
  switch (index) {
    case DRIVERVERSION:
      return 0x400;
    case TECHNOLOGY:
      return caps_.technology;
    case HORZSIZE:
      return caps_.ppiX > 0 ? roundi(caps_.width * 25.4 / caps_.ppiX) : 0;
    case VERTSIZE:
      return caps_.ppiY > 0 ? roundi(caps_.height * 25.4 / caps_.ppiY) : 0;
    case HORZRES:
      return caps_.width;
    case VERTRES:
      return caps_.height;
    case BITSPIXEL:
      return caps_.bitsPixel;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    case RASTERCAPS:
      return 0x2A89;  // bitblt, 64k bitmaps, DIBs, DIB to device, stretchblt, stretchdib
    case LOGPIXELSX:
      return caps_.ppiX;
    case LOGPIXELSY:
      return caps_.ppiY;
    case PHYSICALWIDTH:
      return caps_.physicalWidth ? caps_.physicalWidth : caps_.width;
    case PHYSICALHEIGHT:
      return caps_.physicalHeight ? caps_.physicalHeight : caps_.height;
    case PHYSICALOFFSETX:
      return caps_.offsetX;
    case PHYSICALOFFSETY:
      return caps_.offsetY;
    default:
      return 0;
  }
}

int DC::Escape(int code, int, const void*, void* out) {
  if (code == GETPRINTINGOFFSET && caps_.technology == DT_RASPRINTER && out) {
    auto* p = static_cast<POINT*>(out);
    p->x = caps_.offsetX;
    p->y = caps_.offsetY;
    return 1;
  }
  return 0;
}

// --- Mapping ---

void DC::updateScale() {
  const State& s = st_;
  double px = caps_.ppiX > 0 ? caps_.ppiX : 96, py = caps_.ppiY > 0 ? caps_.ppiY : 96;
  switch (s.mapMode) {
    case MM_LOMETRIC:
      sx_ = px / 254.0, sy_ = -py / 254.0;
      break;
    case MM_HIMETRIC:
      sx_ = px / 2540.0, sy_ = -py / 2540.0;
      break;
    case MM_LOENGLISH:
      sx_ = px / 100.0, sy_ = -py / 100.0;
      break;
    case MM_HIENGLISH:
      sx_ = px / 1000.0, sy_ = -py / 1000.0;
      break;
    case MM_TWIPS:
      sx_ = px / 1440.0, sy_ = -py / 1440.0;
      break;
    case MM_ISOTROPIC: {
      sx_ = static_cast<double>(s.vExt.cx) / s.wExt.cx;
      sy_ = static_cast<double>(s.vExt.cy) / s.wExt.cy;
      double m = std::min(std::fabs(sx_), std::fabs(sy_));
      sx_ = std::copysign(m, sx_);
      sy_ = std::copysign(m, sy_);
      break;
    }
    case MM_ANISOTROPIC:
      sx_ = static_cast<double>(s.vExt.cx) / s.wExt.cx;
      sy_ = static_cast<double>(s.vExt.cy) / s.wExt.cy;
      break;
    default:
      sx_ = sy_ = 1;
      break;
  }
}

int DC::SetMapMode(int mode) {
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  int old = st_.mapMode;
  st_.mapMode = mode;
  updateScale();
  return old;
}

bool DC::SetWindowOrgEx(int x, int y, POINT* old) {
  if (old) *old = st_.wOrg;
  st_.wOrg = POINT{x, y};
  return true;
}

bool DC::SetWindowExtEx(int cx, int cy, SIZE* old) {
  if (old) *old = st_.wExt;
  if (st_.mapMode != MM_ISOTROPIC && st_.mapMode != MM_ANISOTROPIC) return true;
  if (cx == 0 || cy == 0) return false;
  st_.wExt = SIZE{cx, cy};
  updateScale();
  return true;
}

bool DC::SetViewportOrgEx(int x, int y, POINT* old) {
  if (old) *old = st_.vOrg;
  st_.vOrg = POINT{x, y};
  return true;
}

bool DC::SetViewportExtEx(int cx, int cy, SIZE* old) {
  if (old) *old = st_.vExt;
  if (st_.mapMode != MM_ISOTROPIC && st_.mapMode != MM_ANISOTROPIC) return true;
  if (cx == 0 || cy == 0) return false;
  st_.vExt = SIZE{cx, cy};
  updateScale();
  return true;
}

bool DC::GetWindowExtEx(SIZE* s) const {
  if (s) *s = st_.wExt;
  return s != nullptr;
}
bool DC::GetViewportExtEx(SIZE* s) const {
  if (s) *s = st_.vExt;
  return s != nullptr;
}

POINT DC::toDevice(int x, int y) const {
  return POINT{roundi((static_cast<double>(x) - st_.wOrg.x) * sx_ + st_.vOrg.x),
               roundi((static_cast<double>(y) - st_.wOrg.y) * sy_ + st_.vOrg.y)};
}

bool DC::LPtoDP(POINT* pts, int n) const {
  if (!pts || n < 0) return false;
  for (int i = 0; i < n; ++i) pts[i] = toDevice(pts[i].x, pts[i].y);
  return true;
}

bool DC::DPtoLP(POINT* pts, int n) const {
  if (!pts || n < 0) return false;
  for (int i = 0; i < n; ++i) {
    pts[i] = POINT{roundi((static_cast<double>(pts[i].x) - st_.vOrg.x) / sx_ + st_.wOrg.x),
                   roundi((static_cast<double>(pts[i].y) - st_.vOrg.y) / sy_ + st_.wOrg.y)};
  }
  return true;
}

RECT DC::toDeviceBox(int l, int t, int r, int b) const {
  POINT a = toDevice(l, t), c = toDevice(r, b);
  return RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

// --- Objects ---

HGDIOBJ DC::SelectObject(HGDIOBJ h) {
  auto obj = LookupObject(h);
  if (!obj) return {};
  HGDIOBJ old;
  switch (obj->type()) {
    case OBJ_PEN:
      old = st_.hPen;
      st_.hPen = h;
      st_.pen = std::move(obj);
      return old;
    case OBJ_BRUSH:
      old = st_.hBrush;
      st_.hBrush = h;
      st_.brush = std::move(obj);
      return old;
    case OBJ_FONT:
      old = st_.hFont;
      st_.hFont = h;
      st_.font = std::move(obj);
      return old;
    case OBJ_BITMAP:
      old = st_.hBitmap;
      st_.hBitmap = h;
      st_.bitmap = std::move(obj);
      return old;
    case OBJ_REGION:
      return HGDIOBJ{static_cast<std::uint32_t>(SelectClipRgn(h))};
    default:
      return {};
  }
}

// --- State ---

COLORREF DC::SetTextColor(COLORREF c) {
  COLORREF old = st_.textColor;
  st_.textColor = c & 0xFFFFFF;
  return old;
}

COLORREF DC::SetBkColor(COLORREF c) {
  COLORREF old = st_.bkColor;
  st_.bkColor = c & 0xFFFFFF;
  return old;
}

int DC::SetBkMode(int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  int old = st_.bkMode;
  st_.bkMode = mode;
  return old;
}

std::uint32_t DC::SetTextAlign(std::uint32_t align) {
  std::uint32_t old = st_.textAlign;
  st_.textAlign = align;
  return old;
}

int DC::SetROP2(int rop) {
  if (rop < R2_BLACK || rop > R2_WHITE) return 0;
  int old = st_.rop2;
  st_.rop2 = rop;
  return old;
}

int DC::SetPolyFillMode(int mode) {
  if (mode != ALTERNATE && mode != WINDING) return 0;
  int old = st_.polyFillMode;
  st_.polyFillMode = mode;
  return old;
}

bool DC::SetTextJustification(int extra, int breakCount) {
  if (breakCount < 0) return false;
  st_.justExtra = breakCount == 0 ? 0 : extra;
  st_.justCount = breakCount;
  st_.justCarry = 0;
  return true;
}

int DC::SaveDC() {
  saved_.push_back(st_);
  return static_cast<int>(saved_.size());
}

bool DC::RestoreDC(int level) {
  long target;
  if (level < 0)
    target = static_cast<long>(saved_.size()) + level;
  else if (level > 0)
    target = level - 1;
  else
    return false;
  if (target < 0 || target >= static_cast<long>(saved_.size())) return false;
  st_ = saved_[static_cast<std::size_t>(target)];
  saved_.resize(static_cast<std::size_t>(target));
  updateScale();
  updateClip();
  return true;
}

// --- Clipping ---

void DC::updateClip() {
  if (!st_.clip && !st_.meta) {
    effective_.reset();
    return;
  }
  if (st_.clip && st_.meta) {
    effective_ = *st_.clip;
    effective_->intersect(*st_.meta);
  } else {
    effective_ = st_.clip ? *st_.clip : *st_.meta;
  }
}

namespace {
// The whole drawing surface, for clip operations that start from "no clip".
RECT surfaceRect(const DeviceCaps& c) {
  int w = c.width > 0 ? c.width : (1 << 24), h = c.height > 0 ? c.height : (1 << 24);
  return RECT{0, 0, w, h};
}
}  // namespace

int DC::SelectClipRgn(HRGN rgn) {
  return ExtSelectClipRgn(rgn, RGN_COPY);
}

int DC::ExtSelectClipRgn(HRGN rgn, int mode) {
  if (!rgn) {
    if (mode != RGN_COPY) return RGN_ERROR;
    st_.clip.reset();
    updateClip();
    return SIMPLEREGION;
  }
  auto obj = std::dynamic_pointer_cast<RegionObject>(LookupObject(rgn));
  if (!obj) return RGN_ERROR;
  Region base = st_.clip ? *st_.clip : Region(surfaceRect(caps_));
  Region out;
  if (mode == RGN_COPY)
    out = *obj->region;
  else if (!Region::Combine(out, base, *obj->region, mode))
    return RGN_ERROR;
  st_.clip = out;
  updateClip();
  return effective_ ? effective_->complexity() : SIMPLEREGION;
}

int DC::IntersectClipRect(int l, int t, int r, int b) {
  Region rr(toDeviceBox(l, t, r, b));
  if (st_.clip)
    st_.clip->intersect(rr);
  else
    st_.clip = rr;
  updateClip();
  return effective_->complexity();
}

int DC::ExcludeClipRect(int l, int t, int r, int b) {
  if (!st_.clip) st_.clip = Region(surfaceRect(caps_));
  st_.clip->subtract(Region(toDeviceBox(l, t, r, b)));
  updateClip();
  return effective_->complexity();
}

int DC::SetMetaRgn() {
  if (st_.clip) {
    if (st_.meta)
      st_.meta->intersect(*st_.clip);
    else
      st_.meta = *st_.clip;
  }
  st_.clip.reset();
  updateClip();
  return effective_ ? effective_->complexity() : SIMPLEREGION;
}

int DC::GetClipBox(RECT* r) const {
  RECT box = effective_ ? effective_->box() : surfaceRect(caps_);
  int cx = effective_ ? effective_->complexity() : SIMPLEREGION;
  if (r) {
    POINT p[2] = {{box.left, box.top}, {box.right, box.bottom}};
    DPtoLP(p, 2);
    *r = RECT{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
              std::max(p[0].y, p[1].y)};
  }
  return cx;
}

// --- Resolved drawing state ---

DevicePen DC::resolvePen() const {
  DevicePen p;
  const GdiObject* o = st_.pen.get();
  auto* po = o && o->type() == OBJ_PEN ? static_cast<const PenObject*>(o) : nullptr;
  if (!po) {
    p.style = PS_NULL;
    return p;
  }
  std::uint32_t style = po->pen.lopnStyle & PS_STYLE_MASK;
  int w = po->pen.lopnWidth.x;
  p.color = po->pen.lopnColor;
  p.style = style;
  if (w <= 0) {
    p.cosmetic = true;
    p.width = 1;
  } else {
    p.cosmetic = false;
    // Bounded so that box arithmetic with the width cannot overflow; no page is this wide.
    p.width = std::clamp(roundi(w * std::fabs(sx_)), 1, 1 << 20);
  }
  // Styled pens exist only one pixel wide; wider ones draw solid.
  if (style >= PS_DASH && style <= PS_DASHDOTDOT) {
    if (w >= 2) {
      p.style = PS_SOLID;
    } else {
      p.width = 1;
      p.cosmetic = true;
    }
  }
  return p;
}

DeviceBrush DC::resolveBrush(const GdiObject* brush) const {
  DeviceBrush b;
  auto* bo = brush && brush->type() == OBJ_BRUSH ? static_cast<const BrushObject*>(brush) : nullptr;
  if (!bo) {
    b.style = BS_NULL;
    return b;
  }
  b.style = bo->brush.lbStyle;
  b.color = bo->brush.lbColor;
  b.hatch = bo->brush.lbHatch;
  return b;
}

DrawState DC::drawState() const {
  DrawState s;
  s.pen = resolvePen();
  s.brush = resolveBrush(st_.brush.get());
  s.rop2 = st_.rop2;
  s.bkMode = st_.bkMode;
  s.bkColor = st_.bkColor;
  s.textColor = st_.textColor;
  s.polyFillMode = st_.polyFillMode;
  s.clip = effectiveClip();
  return s;
}

// --- Lines and shapes ---

bool DC::MoveToEx(int x, int y, POINT* old) {
  if (old) *old = st_.pos;
  st_.pos = POINT{x, y};
  return true;
}

bool DC::LineTo(int x, int y) {
  POINT pts[2] = {toDevice(st_.pos.x, st_.pos.y), toDevice(x, y)};
  st_.pos = POINT{x, y};
  DrawState s = drawState();
  if (!s.pen.none()) DevicePolyline(pts, 2, s);
  return true;
}

bool DC::Polyline(const POINT* pts, int n) {
  if (!pts || n < 2) return false;
  std::vector<POINT> d(pts, pts + n);
  LPtoDP(d.data(), n);
  DrawState s = drawState();
  if (!s.pen.none()) DevicePolyline(d.data(), n, s);
  return true;
}

bool DC::Polygon(const POINT* pts, int n) {
  if (!pts || n < 2) return false;
  gdi::DeviceShape shape;
  shape.kind = DeviceShape::kPolygon;
  shape.points.assign(pts, pts + n);
  LPtoDP(shape.points.data(), n);
  RECT box{shape.points[0].x, shape.points[0].y, shape.points[0].x, shape.points[0].y};
  for (const POINT& p : shape.points) {
    box.left = std::min(box.left, p.x);
    box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x + 1);
    box.bottom = std::max(box.bottom, p.y + 1);
  }
  shape.box = box;
  DrawState s = drawState();
  if (s.pen.none() && s.brush.none()) return true;
  DeviceShape(shape, s);
  return true;
}

bool DC::drawShape(DeviceShape::Kind kind, int l, int t, int r, int b, int a1, int a2, int x1,
                   int y1, int x2, int y2) {
  gdi::DeviceShape shape;
  shape.kind = kind;
  shape.box = toDeviceBox(l, t, r, b);
  shape.corner = SIZE{std::abs(roundi(a1 * sx_)), std::abs(roundi(a2 * sy_))};
  shape.radialStart = toDevice(x1, y1);
  shape.radialEnd = toDevice(x2, y2);
  DrawState s = drawState();
  if (s.pen.none() && s.brush.none()) return true;
  DeviceShape(shape, s);
  return true;
}

bool DC::Rectangle(int l, int t, int r, int b) {
  return drawShape(DeviceShape::kRectangle, l, t, r, b, 0, 0, 0, 0, 0, 0);
}

bool DC::RoundRect(int l, int t, int r, int b, int ew, int eh) {
  return drawShape(DeviceShape::kRoundRect, l, t, r, b, ew, eh, 0, 0, 0, 0);
}

bool DC::Ellipse(int l, int t, int r, int b) {
  return drawShape(DeviceShape::kEllipse, l, t, r, b, 0, 0, 0, 0, 0, 0);
}

bool DC::Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return drawShape(DeviceShape::kPie, l, t, r, b, 0, 0, x1, y1, x2, y2);
}

bool DC::Chord(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return drawShape(DeviceShape::kChord, l, t, r, b, 0, 0, x1, y1, x2, y2);
}

bool DC::FillRect(const RECT& r, HBRUSH brush) {
  auto obj = LookupObject(brush);
  if (!obj || obj->type() != OBJ_BRUSH) return false;
  RECT box = toDeviceBox(r.left, r.top, r.right, r.bottom);
  if (box.empty()) return true;
  DrawState s = drawState();
  DeviceFillRegion(Region(box), resolveBrush(obj.get()), s);
  return true;
}

bool DC::FrameRect(const RECT& rect, HBRUSH brush) {
  auto obj = LookupObject(brush);
  if (!obj || obj->type() != OBJ_BRUSH) return false;
  RECT r{arg(rect.left), arg(rect.top), arg(rect.right), arg(rect.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return true;
  Region frame(toDeviceBox(r.left, r.top, r.right, r.bottom));
  if (r.right - r.left > 2 && r.bottom - r.top > 2)
    frame.subtract(Region(toDeviceBox(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1)));
  DrawState s = drawState();
  DeviceFillRegion(frame, resolveBrush(obj.get()), s);
  return true;
}

bool DC::FillRgn(HRGN rgn, HBRUSH brush) {
  auto ro = std::dynamic_pointer_cast<RegionObject>(LookupObject(rgn));
  auto bo = LookupObject(brush);
  if (!ro || !bo || bo->type() != OBJ_BRUSH) return false;
  // The region is given in logical coordinates.
  Region dev;
  for (const RECT& rc : ro->region->rects())
    dev.unite(Region(toDeviceBox(rc.left, rc.top, rc.right, rc.bottom)));
  DrawState s = drawState();
  DeviceFillRegion(dev, resolveBrush(bo.get()), s);
  return true;
}

bool DC::PatBlt(int x, int y, int w, int h, std::uint32_t rop) {
  x = arg(x), y = arg(y), w = arg(w), h = arg(h);
  if (rop != PATCOPY && rop != PATINVERT && rop != DSTINVERT && rop != BLACKNESS &&
      rop != WHITENESS)
    return false;
  RECT box = toDeviceBox(x, y, x + w, y + h);
  if (box.empty()) return true;
  DevicePatBlt(box, rop, drawState());
  return true;
}

// --- Text ---

double DC::justifyExtra(const char* s, int n) const {
  if (st_.justCount <= 0 || st_.justExtra == 0) return 0;
  const FontInstance* f = currentFont();
  std::uint8_t brk = f ? f->metrics().tmBreakChar : 32;
  int breaks = 0;
  for (int i = 0; i < n; ++i)
    if (static_cast<std::uint8_t>(s[i]) == brk) ++breaks;
  return static_cast<double>(st_.justExtra) * breaks / st_.justCount;
}

bool DC::GetTextExtentPoint32(const char* s, int n, SIZE* size) const {
  const FontInstance* f = currentFont();
  if (!f || n < 0 || (!s && n > 0) || !size) return false;
  double sum = st_.justCount <= 0 || st_.justExtra == 0 ? 0 : justifyExtra(s, n);
  const auto* p = reinterpret_cast<const std::uint8_t*>(s);
  for (int i = 0; i < n; ++i) sum += f->advance(p[i]);
  *size = SIZE{roundi(sum), f->metrics().tmHeight};
  return true;
}

bool DC::GetTextMetrics(TEXTMETRIC* tm) const {
  const FontInstance* f = currentFont();
  if (!f || !tm) return false;
  *tm = f->metrics();
  return true;
}

bool DC::GetCharWidth(unsigned first, unsigned last, int* widths) const {
  const FontInstance* f = currentFont();
  if (!f || !widths || first > last || last > 255) return false;
  for (unsigned c = first; c <= last; ++c)
    widths[c - first] = f->charWidth(static_cast<std::uint8_t>(c));
  return true;
}

std::string DC::GetTextFace() const {
  const FontInstance* f = currentFont();
  if (!f) return {};
  return f->description().lfFaceName.empty() ? f->face().familyName() : f->description().lfFaceName;
}

SIZE DC::GetTabbedTextExtent(const char* s, int n, int nTabs, const int* tabs) const {
  const FontInstance* f = currentFont();
  if (!f || n < 0 || (!s && n > 0)) return SIZE{};
  double interval = 8.0 * f->metrics().tmAveCharWidth;
  bool stops = false;
  if (nTabs == 1 && tabs && tabs[0] > 0) interval = tabs[0];
  if (nTabs > 1 && tabs) stops = true;
  double x = 0;
  const auto* p = reinterpret_cast<const std::uint8_t*>(s);
  for (int i = 0; i < n; ++i) {
    if (p[i] != '\t') {
      x += f->advance(p[i]);
      continue;
    }
    if (stops) {
      // The next stop right of x; past the last one, the last interval repeats.
      double next = -1;
      for (int k = 0; k < nTabs; ++k)
        if (tabs[k] > x + 1e-9) {
          next = tabs[k];
          break;
        }
      if (next < 0) {
        double step = nTabs >= 2 ? tabs[nTabs - 1] - tabs[nTabs - 2] : interval;
        if (step <= 0) step = 8.0 * f->metrics().tmAveCharWidth;
        next = tabs[nTabs - 1];
        while (next <= x + 1e-9) next += step;
      }
      x = next;
    } else if (interval > 0) {
      x = (std::floor(x / interval + 1e-9) + 1) * interval;
    }
  }
  return SIZE{roundi(x + justifyExtra(s, n)), f->metrics().tmHeight};
}

int DC::DrawText(const char* s, int n, RECT* rect, std::uint32_t format) {
  const FontInstance* f = currentFont();
  if (!f || !rect || n < -1 || (!s && n != 0)) return 0;
  if (n == -1) n = static_cast<int>(std::strlen(s));
  const TEXTMETRIC& tm = f->metrics();
  int lineH = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  bool expand = (format & DT_EXPANDTABS) != 0;
  auto width = [&](const std::string& t) -> int {
    if (expand) return GetTabbedTextExtent(t.data(), static_cast<int>(t.size()), 0, nullptr).cx;
    SIZE sz;
    GetTextExtentPoint32(t.data(), static_cast<int>(t.size()), &sz);
    return sz.cx;
  };
  // Split into paragraphs, then wrap each at spaces within the rectangle's width.
  std::vector<std::string> lines;
  std::string text(s, s + n);
  // Mnemonic prefixes: "&x" is x, underlined when drawn; "&&" is a plain "&".
  std::vector<std::size_t> marks;  // positions (in the stripped text) of underlined characters
  if (!(format & DT_NOPREFIX) && text.find('&') != std::string::npos) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '&' && i + 1 < text.size()) {
        if (text[i + 1] != '&') marks.push_back(plain.size());
        plain += text[++i];
      } else if (text[i] != '&') {
        plain += text[i];
      }
    }
    text = plain;
  }
  std::vector<std::string> paras;
  if (format & DT_SINGLELINE) {
    for (char& c : text)
      if (c == '\r' || c == '\n') c = ' ';
    paras.push_back(text);
  } else {
    std::string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (c == '\r' || c == '\n') {
        paras.push_back(cur);
        cur.clear();
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else {
        cur += c;
      }
    }
    paras.push_back(cur);
  }
  int maxW = rect->right - rect->left;
  bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
  for (const std::string& para : paras) {
    if (!wrap) {
      lines.push_back(para);
      continue;
    }
    std::string line;
    std::size_t i = 0;
    bool any = false;
    while (i < para.size()) {
      std::size_t j = para.find(' ', i);
      std::size_t end = j == std::string::npos ? para.size() : j;
      std::string word = para.substr(i, end - i);
      std::string candidate = any ? line + " " + word : line + word;
      if (!any || width(candidate) <= maxW) {
        line = candidate;
      } else {
        lines.push_back(line);
        line = word;
      }
      any = true;
      i = end == para.size() ? end : end + 1;
      if (end < para.size() && i == para.size()) line += ' ';  // keep a trailing blank
    }
    lines.push_back(line);
  }
  int total = static_cast<int>(lines.size()) * lineH;
  if (format & DT_CALCRECT) {
    int w = 0;
    for (const std::string& l : lines) w = std::max(w, width(l));
    if (!wrap || w > maxW) rect->right = rect->left + w;
    rect->bottom = rect->top + total;
    return total;
  }
  std::uint32_t oldAlign = SetTextAlign(TA_LEFT | TA_TOP);
  int y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_BOTTOM)
      y = rect->bottom - lineH;
    else if (format & DT_VCENTER)
      y = rect->top + (rect->bottom - rect->top - lineH) / 2;
  }
  for (const std::string& l : lines) {
    int w = width(l);
    int x = rect->left;
    if (format & DT_RIGHT)
      x = rect->right - w;
    else if (format & DT_CENTER)
      x = rect->left + (maxW - w) / 2;
    if (expand && l.find('\t') != std::string::npos) {
      // Draw tab-separated segments at their expanded positions.
      std::size_t a = 0;
      while (a <= l.size()) {
        std::size_t b = l.find('\t', a);
        std::string prefix = l.substr(0, a);
        int px =
            x + GetTabbedTextExtent(prefix.data(), static_cast<int>(prefix.size()), 0, nullptr).cx;
        std::string seg = l.substr(a, b == std::string::npos ? std::string::npos : b - a);
        ExtTextOut(px, y, 0, nullptr, seg.data(), static_cast<int>(seg.size()), nullptr);
        if (b == std::string::npos) break;
        a = b + 1;
      }
    } else {
      ExtTextOut(x, y, 0, nullptr, l.data(), static_cast<int>(l.size()), nullptr);
    }
    // The mnemonic underline: a one-unit bar under the marked character.
    for (std::size_t m : marks) {
      if (lines.size() != 1 || m >= l.size()) continue;
      int x0 = x + GetTabbedTextExtent(l.data(), static_cast<int>(m), 0, nullptr).cx;
      int x1 = x + GetTabbedTextExtent(l.data(), static_cast<int>(m + 1), 0, nullptr).cx;
      HBRUSH bar = CreateSolidBrush(st_.textColor);
      int by = y + tm.tmAscent + 1;
      FillRect(RECT{x0, by, x1, by + 1}, bar);
      DeleteObject(bar);
    }
    y += lineH;
  }
  SetTextAlign(oldAlign);
  return total;
}

// The helpers of the text layout are inline: the library's calls between its own exported
// functions go through the symbol table, and these run for every text.

namespace {
// Set only by tests that compare the two layouts, never while texts are drawn.
bool generalTextLayout = false;
}  // namespace

void DC::UseGeneralTextLayout(bool on) {
  generalTextLayout = on;
}

bool DC::UsesGeneralTextLayout() {
  return generalTextLayout;
}

const DeviceTextRun& DC::layoutText(int x, int y, std::uint32_t options, const RECT* rect,
                                    const char* s, int n, const int* dx, double* advance,
                                    RECT* logicalBounds, TextCover* cover) {
  // Nearly every text is level: it gets the layout without the trigonometry, in one pass.
  if (currentFont()->description().lfEscapement == 0 && !generalTextLayout)
    return layoutLevelText(x, y, options, rect, s, n, dx, advance, logicalBounds, cover);
  return layoutAnyText(x, y, options, rect, s, n, dx, advance, logicalBounds, cover);
}

inline DeviceTextRun& DC::startTextRun(const FontInstance* f, const char* s, int n, bool keepText) {
  DeviceTextRun& run = run_;
  run.font = f;
  run.color = st_.textColor;
  if (keepText)
    run.text.assign(s, s + n);
  else
    run.text.clear();
  run.opaque = false;
  run.box[0] = run.box[1] = run.box[2] = run.box[3] = POINT{};
  run.boxColor = 0;
  run.bars.clear();
  run.clipRect.reset();
  return run;
}

inline void DC::textOrigin(const FontInstance& f, int x, int y, double total, double cs, double sn,
                           double* ox, double* oy) const {
  const TEXTMETRIC& tm = f.metrics();
  double dirX = cs, dirY = -sn, downX = sn, downY = cs;
  std::uint32_t align = st_.textAlign;
  double rx = x, ry = y;
  if (align & TA_UPDATECP) rx = st_.pos.x, ry = st_.pos.y;
  double along, across;
  alignmentOffsets(align, total, tm, &along, &across);
  *ox = rx + dirX * along + downX * across;
  *oy = ry + dirY * along + downY * across;
}

const DeviceTextRun& DC::layoutAnyText(int x, int y, std::uint32_t options, const RECT* rect,
                                       const char* s, int n, const int* dx, double* advance,
                                       RECT* logicalBounds, TextCover* cover) {
  const FontInstance* f = currentFont();
  DeviceTextRun& run = startTextRun(f, s, n, !cover);
  const TEXTMETRIC& tm = f->metrics();
  const int escapement = f->description().lfEscapement;
  double cs, sn;
  textDirection(*f, &cs, &sn);
  // Logical directions: along the text and "down" (towards the descent). Logical y grows down.
  double dirX = cs, dirY = -sn;

  std::vector<double>& adv = adv_;
  adv.resize(static_cast<std::size_t>(n));
  const auto* p = reinterpret_cast<const std::uint8_t*>(s);
  const double total = textAdvances(*f, p, n, dx, adv.data());
  if (advance) *advance = total;
  double ox, oy;
  textOrigin(*f, x, y, total, cs, sn, &ox, &oy);

  auto dev = [&](double lx, double ly, double* outX, double* outY) {
    *outX = (lx - st_.wOrg.x) * sx_ + st_.vOrg.x;
    *outY = (ly - st_.wOrg.y) * sy_ + st_.vOrg.y;
  };
  run.emX = f->emHeight() * f->widthFactor() * std::fabs(sx_);
  run.emY = f->emHeight() * std::fabs(sy_);
  // The visual angle in device space (y down), so anisotropic scaling bends it correctly.
  run.angle = escapement == 0 ? 0.0 : std::atan2(sn * std::fabs(sy_), cs * std::fabs(sx_));
  double cum = 0;
  if (cover) {
    run.glyphs.clear();
    const double em = std::max(f->emHeight(), 1e-9);
    const double asc = tm.tmAscent * run.emY / em, desc = tm.tmDescent * run.emY / em;
    const bool level = run.angle == 0;
    const double dcs = level ? 1.0 : std::cos(run.angle), dsn = level ? 0.0 : std::sin(run.angle);
    const bool flat = level && escapement == 0 && n > 0;
    if (flat) {
      // Level text: the glyphs share one baseline and their cells its top and bottom, so only
      // their left and right edges are gathered. The sums are those of addGlyph with a cosine of
      // 1 and a sine of 0, so the cover is the same to the last bit.
      double gx, gy;
      dev(ox, oy + dirY * 0.0, &gx, &gy);
      double minX = gx, maxX = gx;
      for (int i = 0; i < n; ++i) {
        double px, py;
        dev(ox + dirX * cum, oy + dirY * cum, &px, &py);
        const double ex = px + f->advance(p[i]) * run.emX / em;
        minX = std::min(minX, std::min(px, ex));
        maxX = std::max(maxX, std::max(px, ex));
        cum += adv[i];
      }
      cover->add(minX, gy - asc);
      cover->add(maxX, gy + desc);
    }
    for (int i = 0; i < (flat ? 0 : n); ++i) {
      double gx, gy;
      dev(ox + dirX * cum, oy + dirY * cum, &gx, &gy);
      cover->addGlyph(gx, gy, f->advance(p[i]) * run.emX / em, asc, desc, dcs, dsn);
      cum += adv[i];
    }
  } else {
    run.glyphs.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      DeviceGlyph& g = run.glyphs[i];
      g.ch = p[i];
      g.glyph = f->face().glyphIndex(p[i]);
      dev(ox + dirX * cum, oy + dirY * cum, &g.x, &g.y);
      cum += adv[i];
    }
  }
  finishTextRun(run, *f, n, options, rect, ox, oy, total, cs, sn, logicalBounds, cover);
  return run;
}

inline const DeviceTextRun& DC::layoutLevelText(int x, int y, std::uint32_t options,
                                                const RECT* rect, const char* s, int n,
                                                const int* dx, double* advance, RECT* logicalBounds,
                                                TextCover* cover) {
  // The layout of layoutAnyText with a direction of cosine 1 and sine 0, to the last bit: along
  // the text x moves by the advances alone (1 x cum is cum), and y stays where it starts (the
  // origin's y is never -0, so adding -0 x cum to it leaves it as it is). The advances are
  // summed in the same order in the loop that places the glyphs.
  const FontInstance* f = currentFont();
  DeviceTextRun& run = startTextRun(f, s, n, !cover);
  const TEXTMETRIC& tm = f->metrics();
  const auto* p = reinterpret_cast<const std::uint8_t*>(s);
  const double perBreak =
      st_.justCount > 0 ? static_cast<double>(st_.justExtra) / st_.justCount : 0;
  const int breakChar = tm.tmBreakChar;
  // Held in locals: the glyphs written below might otherwise alias them for the compiler.
  const double* const advances = f->advances();
  const double sx = sx_;
  auto advanceOf = [&](int i) {
    double a = dx ? dx[i] : advances[p[i]];
    if (perBreak != 0 && p[i] == breakChar) a += perBreak;
    return a;
  };
  // Centred and right-aligned text start from its width; other text is placed as it is summed.
  const bool fromWidth = (st_.textAlign & (TA_CENTER | TA_RIGHT)) != 0;
  double total = 0;
  if (fromWidth)
    for (int i = 0; i < n; ++i) total += advanceOf(i);
  double ox, oy;
  textOrigin(*f, x, y, total, 1.0, 0.0, &ox, &oy);
  const double wx = st_.wOrg.x, vx = st_.vOrg.x;
  const double gy = (oy - st_.wOrg.y) * sy_ + st_.vOrg.y;
  run.emX = f->emHeight() * f->widthFactor() * std::fabs(sx_);
  run.emY = f->emHeight() * std::fabs(sy_);
  run.angle = 0.0;
  double cum = 0;
  if (cover) {
    run.glyphs.clear();
    if (n > 0) {
      const double em = std::max(f->emHeight(), 1e-9);
      const double asc = tm.tmAscent * run.emY / em, desc = tm.tmDescent * run.emY / em;
      const double gx = (ox - wx) * sx + vx, emX = run.emX;
      double minX = gx, maxX = gx;
      for (int i = 0; i < n; ++i) {
        const double px = (ox + cum - wx) * sx + vx;
        const double ex = px + advances[p[i]] * emX / em;
        minX = std::min(minX, std::min(px, ex));
        maxX = std::max(maxX, std::max(px, ex));
        cum += advanceOf(i);
      }
      cover->add(minX, gy - asc);
      cover->add(maxX, gy + desc);
    }
  } else {
    run.glyphs.resize(static_cast<std::size_t>(n));
    DeviceGlyph* g = run.glyphs.data();
    const std::uint32_t* const glyphs = f->face().glyphIndices();
    for (int i = 0; i < n; ++i) {
      g[i].ch = p[i];
      g[i].glyph = glyphs[p[i]];
      g[i].x = (ox + cum - wx) * sx + vx;
      g[i].y = gy;
      cum += advanceOf(i);
    }
  }
  if (!fromWidth) total = cum;
  if (advance) *advance = total;
  finishTextRun(run, *f, n, options, rect, ox, oy, total, 1.0, 0.0, logicalBounds, cover);
  return run;
}

inline void DC::finishTextRun(DeviceTextRun& run, const FontInstance& f, int n,
                              std::uint32_t options, const RECT* rect, double ox, double oy,
                              double total, double cs, double sn, RECT* logicalBounds,
                              TextCover* cover) {
  const TEXTMETRIC& tm = f.metrics();
  double dirX = cs, dirY = -sn, downX = sn, downY = cs;
  auto dev = [&](double lx, double ly, double* outX, double* outY) {
    *outX = (lx - st_.wOrg.x) * sx_ + st_.vOrg.x;
    *outY = (ly - st_.wOrg.y) * sy_ + st_.vOrg.y;
  };
  // The text cell as a quadrilateral in logical coordinates, when the bounds or the background
  // need it.
  const bool opaqueBox = (options & ETO_OPAQUE) && rect;
  const bool opaqueCell = !opaqueBox && st_.bkMode == OPAQUE && n > 0;
  double cell[4][2];
  if (logicalBounds || opaqueCell) {
    double upA = tm.tmAscent, dnD = tm.tmDescent;
    const double c[4][2] = {
        {ox - downX * upA, oy - downY * upA},
        {ox - downX * upA + dirX * total, oy - downY * upA + dirY * total},
        {ox + downX * dnD + dirX * total, oy + downY * dnD + dirY * total},
        {ox + downX * dnD, oy + downY * dnD},
    };
    std::memcpy(cell, c, sizeof cell);
  }
  if (logicalBounds) {
    double minX = cell[0][0], maxX = minX, minY = cell[0][1], maxY = minY;
    for (auto& c : cell) {
      minX = std::min(minX, c[0]);
      maxX = std::max(maxX, c[0]);
      minY = std::min(minY, c[1]);
      maxY = std::max(maxY, c[1]);
    }
    *logicalBounds = RECT{detail::FloorToInt(minX), detail::FloorToInt(minY),
                          detail::CeilToInt(maxX), detail::CeilToInt(maxY)};
  }
  if (opaqueBox) {
    run.opaque = true;
    RECT b = toDeviceBox(rect->left, rect->top, rect->right, rect->bottom);
    run.box[0] = POINT{b.left, b.top};
    run.box[1] = POINT{b.right, b.top};
    run.box[2] = POINT{b.right, b.bottom};
    run.box[3] = POINT{b.left, b.bottom};
    run.boxColor = st_.bkColor;
  } else if (opaqueCell) {
    run.opaque = true;
    for (int k = 0; k < 4; ++k) {
      double X, Y;
      dev(cell[k][0], cell[k][1], &X, &Y);
      run.box[k] = POINT{roundi(X), roundi(Y)};
    }
    run.boxColor = st_.bkColor;
  }
  if ((options & ETO_CLIPPED) && rect)
    run.clipRect = toDeviceBox(rect->left, rect->top, rect->right, rect->bottom);

  auto addBar = [&](double offsetDown, double thick) {
    // At least one device pixel thick, so that thin bars never vanish.
    double minThick = 1.0 / std::max(std::fabs(sy_), 1e-9);
    thick = std::max(thick, minThick);
    double t0 = offsetDown - thick / 2, t1 = offsetDown + thick / 2;
    double q[4][2] = {
        {ox + downX * t0, oy + downY * t0},
        {ox + downX * t0 + dirX * total, oy + downY * t0 + dirY * total},
        {ox + downX * t1 + dirX * total, oy + downY * t1 + dirY * total},
        {ox + downX * t1, oy + downY * t1},
    };
    std::array<double, 8> bar;
    for (int k = 0; k < 4; ++k) dev(q[k][0], q[k][1], &bar[2 * k], &bar[2 * k + 1]);
    run.bars.push_back(bar);
  };
  if (f.description().lfUnderline) addBar(f.underlineOffset(), f.underlineThickness());
  if (f.description().lfStrikeOut) addBar(-f.strikeoutOffset(), f.strikeoutThickness());

  if (cover && run.opaque)
    for (const POINT& q : run.box) cover->add(q.x, q.y);
  if (st_.textAlign & TA_UPDATECP) moveAlongText(total, cs, sn);
}

void DC::coverRun(const DeviceTextRun& run, TextCover* cover) {
  if (!run.font) return;
  const double em = std::max(run.font->emHeight(), 1e-9);
  const double asc = run.font->metrics().tmAscent * run.emY / em;
  const double desc = run.font->metrics().tmDescent * run.emY / em;
  const bool level = run.angle == 0;
  const double cs = level ? 1.0 : std::cos(run.angle), sn = level ? 0.0 : std::sin(run.angle);
  for (const DeviceGlyph& g : run.glyphs)
    cover->addGlyph(g.x, g.y, run.font->advance(g.ch) * run.emX / em, asc, desc, cs, sn);
  if (run.opaque)
    for (const POINT& p : run.box) cover->add(p.x, p.y);
}

inline void DC::textDirection(const FontInstance& f, double* cs, double* sn) {
  const int escapement = f.description().lfEscapement;
  // Level text (nearly all of it) needs no trigonometry: cos 0 and sin 0 are exactly 1 and 0.
  if (escapement == 0) {
    *cs = 1.0;
    *sn = 0.0;
    return;
  }
  const double theta = escapement / 10.0 * kPi / 180.0;
  *cs = std::cos(theta);
  *sn = std::sin(theta);
}

inline double DC::textAdvances(const FontInstance& f, const std::uint8_t* p, int n, const int* dx,
                               double* adv) const {
  // The given spacing, else the font's, plus justification on break characters.
  const double perBreak =
      st_.justCount > 0 ? static_cast<double>(st_.justExtra) / st_.justCount : 0;
  const int breakChar = f.metrics().tmBreakChar;
  double total = 0;
  for (int i = 0; i < n; ++i) {
    double a = dx ? dx[i] : f.advance(p[i]);
    if (perBreak != 0 && p[i] == breakChar) a += perBreak;
    if (adv) adv[i] = a;
    total += a;
  }
  return total;
}

bool DC::advanceTextPosition(const char* s, int n, const int* dx) {
  const FontInstance* f = currentFont();
  if (n < 0 || (!s && n > 0) || !f) return false;
  if (!(st_.textAlign & TA_UPDATECP) || n == 0) return true;
  double cs, sn;
  textDirection(*f, &cs, &sn);
  moveAlongText(textAdvances(*f, reinterpret_cast<const std::uint8_t*>(s), n, dx, nullptr), cs, sn);
  return true;
}

bool DC::TextOut(int x, int y, const char* s, int n) {
  return ExtTextOut(x, y, 0, nullptr, s, n, nullptr);
}

bool DC::ExtTextOut(int x, int y, std::uint32_t options, const RECT* rect, const char* s, int n,
                    const int* dx) {
  if (n < 0 || (!s && n > 0) || !currentFont()) return false;
  if (n == 0 && !((options & ETO_OPAQUE) && rect)) return true;
  const DeviceTextRun& run = layoutText(x, y, options, rect, s, n, dx, nullptr, nullptr);
  DeviceText(run, drawState());
  return true;
}

// --- Bitmaps ---

int DC::StretchDIBits(int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
                      int hSrc, const void* bits, const void* bmi, std::uint32_t usage,
                      std::uint32_t rop) {
  if (!bmi) return 0;
  // The caller vouches for the blocks, as with the system call: their sizes come from the header.
  const auto* info = static_cast<const std::uint8_t*>(bmi);
  std::size_t infoSize = Dib::InfoSize(info, 1u << 20);
  if (infoSize == 0) return 0;
  BITMAPINFOHEADER h;
  std::memcpy(&h.biSize, info, 4);
  std::int32_t w = 0, ht = 0;
  std::uint16_t bpp = 0;
  if (h.biSize == 12) {
    std::int16_t w16, h16;
    std::memcpy(&w16, info + 4, 2);
    std::memcpy(&h16, info + 6, 2);
    std::memcpy(&bpp, info + 10, 2);
    w = w16, ht = h16;
  } else {
    std::memcpy(&w, info + 4, 4);
    std::memcpy(&ht, info + 8, 4);
    std::memcpy(&bpp, info + 14, 2);
  }
  std::int64_t stride = ((static_cast<std::int64_t>(std::abs(w)) * bpp + 31) / 32) * 4;
  std::int64_t need = stride * std::abs(static_cast<std::int64_t>(ht));
  std::uint32_t compression = 0, sizeImage = 0;
  if (h.biSize >= 40) {
    std::memcpy(&compression, info + 16, 4);
    std::memcpy(&sizeImage, info + 20, 4);
  }
  // Run-length data is as long as the header says it is.
  if (compression == BI_RLE8 || compression == BI_RLE4) need = sizeImage;
  if (need <= 0 || need > (std::int64_t{1} << 31)) return 0;
  return StretchDIBits(xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc, bits,
                       static_cast<std::size_t>(need), bmi, infoSize, usage, rop);
}

int DC::StretchDIBits(int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
                      int hSrc, const void* bits, std::size_t bitsSize, const void* bmi,
                      std::size_t bmiSize, std::uint32_t usage, std::uint32_t rop) {
  if (usage != DIB_RGB_COLORS || !bmi) return 0;
  Dib dib;
  std::string err;
  if (!Dib::Decode(static_cast<const std::uint8_t*>(bmi), bmiSize,
                   static_cast<const std::uint8_t*>(bits), bitsSize, &dib, &err))
    return 0;
  // A bottom-up bitmap counts source rows from its bottom.
  std::int32_t hdr = 0;
  std::uint32_t hs = 0;
  std::memcpy(&hs, bmi, 4);
  if (hs == 12) {
    std::int16_t h16;
    std::memcpy(&h16, static_cast<const std::uint8_t*>(bmi) + 6, 2);
    hdr = h16;
  } else {
    std::memcpy(&hdr, static_cast<const std::uint8_t*>(bmi) + 8, 4);
  }
  ySrc = arg(ySrc), hSrc = arg(hSrc);
  int top = hdr > 0 ? dib.height() - (ySrc + hSrc) : ySrc;
  if (!DrawDib(dib, xDest, yDest, wDest, hDest, xSrc, top, wSrc, hSrc, rop)) return 0;
  return std::abs(hSrc);  // bounded above
}

bool DC::DrawDib(const Dib& dib, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc,
                 int wSrc, int hSrc, std::uint32_t rop) {
  if (dib.empty() || wSrc == 0 || hSrc == 0 || wDest == 0 || hDest == 0) return false;
  xDest = arg(xDest), yDest = arg(yDest), wDest = arg(wDest), hDest = arg(hDest);
  xSrc = arg(xSrc), ySrc = arg(ySrc), wSrc = arg(wSrc), hSrc = arg(hSrc);
  if (rop != SRCCOPY) rop = SRCCOPY;  // the only operation images use
  // Normalise a mirrored source into a mirrored destination.
  if (wSrc < 0) {
    xSrc += wSrc;
    wSrc = -wSrc;
    xDest += wDest;
    wDest = -wDest;
  }
  if (hSrc < 0) {
    ySrc += hSrc;
    hSrc = -hSrc;
    yDest += hDest;
    hDest = -hDest;
  }
  RECT src{xSrc, ySrc, xSrc + wSrc, ySrc + hSrc};
  if (src.left < 0 || src.top < 0 || src.right > dib.width() || src.bottom > dib.height()) {
    // Windows clips the source to the bitmap; scale the destination with it.
    RECT c{std::max(src.left, 0), std::max(src.top, 0), std::min(src.right, dib.width()),
           std::min(src.bottom, dib.height())};
    if (c.empty()) return false;
    double fx = static_cast<double>(wDest) / wSrc, fy = static_cast<double>(hDest) / hSrc;
    int nx = xDest + roundi((c.left - src.left) * fx), ny = yDest + roundi((c.top - src.top) * fy);
    int nw = roundi(c.width() * fx), nh = roundi(c.height() * fy);
    xDest = nx, yDest = ny, wDest = nw, hDest = nh;
    src = c;
    if (wDest == 0 || hDest == 0) return false;
  }
  POINT a = toDevice(xDest, yDest), b = toDevice(xDest + wDest, yDest + hDest);
  RECT dest{a.x, a.y, b.x, b.y};
  if (dest.left == dest.right || dest.top == dest.bottom) return true;
  DeviceStretchDib(dib, src, dest, rop, drawState());
  return true;
}

bool DC::GdiComment(std::uint32_t size, const void* data) {
  return size == 0 || data != nullptr;
}

int DC::StartDoc(const DocInfo&) {
  return -1;
}
int DC::StartPage() {
  return -1;
}
int DC::EndPage() {
  return -1;
}
int DC::EndDoc() {
  return -1;
}
int DC::AbortDoc() {
  return -1;
}

}  // namespace gdi
