#include "platform/gdi/PdfDC.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/gdi/Dib.h"
#include "platform/gdi/Font.h"

namespace gdi {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The colour a binary raster operation leaves on white paper, or nothing for R2_NOP. A PDF
// page cannot combine with what is already drawn, and report pages are drawn on white, so the
// operation is evaluated against white: its table bit for (pen 1, paper 1) where the pen bit
// is set, and for (pen 0, paper 1) where it is clear.
std::optional<COLORREF> RopColor(COLORREF pen, int rop) {
  if (rop < R2_BLACK || rop > R2_WHITE) rop = R2_COPYPEN;
  if (rop == R2_NOP) return std::nullopt;
  const int table = rop - 1;
  const COLORREF whereSet = ((table >> 3) & 1) ? 0xFFFFFFu : 0;
  const COLORREF whereClear = ((table >> 1) & 1) ? 0xFFFFFFu : 0;
  return ((pen & whereSet) | (~pen & whereClear)) & 0xFFFFFFu;
}

void Color3(detail::PdfBuffer& o, COLORREF c) {
  o.num(GetRValue(c) / 255.0).num(GetGValue(c) / 255.0).num(GetBValue(c) / 255.0);
}

// Dash patterns in pixels at 96 per inch, scaled to the device: a printed dash looks like the
// dash on the screen.
const std::vector<double>& DashPattern(int style) {
  static const std::vector<double> kNone, kDash{18, 6}, kDot{3, 3}, kDashDot{9, 6, 3, 6},
      kDashDotDot{9, 3, 3, 3, 3, 3};
  switch (style) {
    case PS_DASH:
      return kDash;
    case PS_DOT:
      return kDot;
    case PS_DASHDOT:
      return kDashDot;
    case PS_DASHDOTDOT:
      return kDashDotDot;
    default:
      return kNone;
  }
}

}  // namespace

DeviceCaps PdfDC::CapsFor(const PageSize& page, int dpi) {
  DeviceCaps c;
  c.technology = DT_RASPRINTER;
  c.ppiX = c.ppiY = dpi;
  c.width = int(std::lround(page.width / 254.0 * dpi));
  c.height = int(std::lround(page.length / 254.0 * dpi));
  c.physicalWidth = c.width;
  c.physicalHeight = c.height;
  c.offsetX = c.offsetY = 0;
  c.bitsPixel = 24;
  return c;
}

namespace {
PageSize Sane(const PageSize& p) {
  auto ok = [](int v) { return v > 0 && v <= kMaxPaperSide; };
  return ok(p.width) && ok(p.length) ? p : PageSize{2159, 2794};
}
int SaneDpi(int dpi) {
  return dpi >= 72 && dpi <= 2400 ? dpi : 600;
}
}  // namespace

PdfDC::PdfDC(const PdfSetup& setup)
    : DC(CapsFor(Sane(setup.page), SaneDpi(setup.dpi))),
      setup_(setup),
      page_(Sane(setup.page)),
      caps_(CapsFor(page_, SaneDpi(setup.dpi))) {
  setup_.dpi = SaneDpi(setup.dpi);
}

PdfDC::~PdfDC() = default;

void PdfDC::SetPageSize(const PageSize& page) {
  page_ = Sane(page);
  caps_ = CapsFor(page_, setup_.dpi);
}

void PdfDC::SetCopies(int copies, bool collate) {
  setup_.copies = copies;
  setup_.collate = collate;
}

int PdfDC::GetDeviceCaps(int index) const {
  switch (index) {
    case TECHNOLOGY:
      return caps_.technology;
    case HORZSIZE:
      return int(std::lround(page_.width / 10.0));
    case VERTSIZE:
      return int(std::lround(page_.length / 10.0));
    case HORZRES:
      return caps_.width;
    case VERTRES:
      return caps_.height;
    case BITSPIXEL:
      return caps_.bitsPixel;
    case PLANES:
      return 1;
    case LOGPIXELSX:
      return caps_.ppiX;
    case LOGPIXELSY:
      return caps_.ppiY;
    case PHYSICALWIDTH:
      return caps_.physicalWidth;
    case PHYSICALHEIGHT:
      return caps_.physicalHeight;
    case PHYSICALOFFSETX:
      return 0;
    case PHYSICALOFFSETY:
      return 0;
    default:
      return DC::GetDeviceCaps(index);
  }
}

int PdfDC::Escape(int code, int inSize, const void* in, void* out) {
  if (code == GETPRINTINGOFFSET) {
    if (out) *static_cast<POINT*>(out) = POINT{0, 0};
    return 1;
  }
  return DC::Escape(code, inSize, in, out);
}

int PdfDC::StartDoc(const DocInfo& doc) {
  if (doc_) {
    error_ = "a document is already under way in PDF file " + doc_->path();
    return -1;
  }
  PdfOptions options = setup_.pdf;
  if (options.title.empty()) options.title = doc.docName;
  toSetupPath_ = doc.output.empty();
  docName_ = doc.docName;
  const std::string& path = toSetupPath_ ? setup_.path : doc.output;
  auto created = PdfDocument::Create(path, options);
  if (!created) {
    error_ = created.error();
    return -1;
  }
  doc_ = std::move(created.value());
  doc_->SetCopies(setup_.copies, setup_.collate);
  forgetFonts();
  pages_ = 0;
  error_.clear();
  return 1;
}

int PdfDC::StartPage() {
  if (!doc_) {
    error_ = "no document started";
    return -1;
  }
  if (doc_->inPage()) return 1;
  pageWpt_ = page_.width / 254.0 * 72.0;
  pageHpt_ = page_.length / 254.0 * 72.0;
  doc_->BeginPage(pageWpt_, pageHpt_);
  // Device pixels, y down, from the top-left corner of the sheet.
  const double s = 72.0 / setup_.dpi;
  out().raw("q ").num(s).raw("0 0 ").num(-s).raw("0 ").num(pageHpt_).raw("cm\n");
  clipped_ = false;
  clipRects_.clear();
  forgetState();
  return 1;
}

int PdfDC::EndPage() {
  if (!drawing()) {
    error_ = doc_ ? "no page under way in PDF file " + doc_->path() : "no document started";
    return -1;
  }
  if (clipped_) out().raw("Q\n");
  out().raw("Q\n");
  clipped_ = false;
  gdi::Status s = doc_->EndPage();
  if (!s) {
    error_ = s.message;
    return -1;
  }
  ++pages_;
  if (abortProc_ && !abortProc_()) {
    AbortDoc();
    error_ = "the print job was cancelled";
    return -1;
  }
  return 1;
}

int PdfDC::EndDoc() {
  if (!doc_) {
    error_ = "no document started";
    return -1;
  }
  if (doc_->inPage() && EndPage() < 0) {
    doc_->Abort();
    doc_.reset();
    return -1;
  }
  // A PDF must hold a page: a document that ended without any gets one blank page of its
  // paper, and a spooled one is not sent (there is nothing to print).
  const bool empty = doc_->pageCount() == 0;
  if (empty) {
    StartPage();
    if (clipped_) out().raw("Q\n");
    out().raw("Q\n");
    clipped_ = false;
    (void)doc_->EndPage();
  }
  gdi::Status s = doc_->Finish();
  const std::string path = doc_->path();
  doc_.reset();
  forgetFonts();
  if (!s) {
    error_ = s.message;
    return -1;
  }
  if (toSetupPath_ && setup_.deliver && empty) {
    if (setup_.removeAfterDeliver) std::remove(path.c_str());
  } else if (toSetupPath_ && setup_.deliver) {
    gdi::Status d = setup_.deliver(path, docName_);
    if (setup_.removeAfterDeliver) std::remove(path.c_str());
    if (!d) {
      error_ = d.message;
      return -1;
    }
  }
  return 1;
}

int PdfDC::AbortDoc() {
  if (doc_) doc_->Abort();
  doc_.reset();
  forgetFonts();
  return 1;
}

// --- Graphics state ---

void PdfDC::forgetState() {
  fill_ = stroke_ = CLR_INVALID;
  lineWidth_ = -1;
  dash_ = cap_ = -1;
  fillPattern_ = -1;
}

void PdfDC::changeClip(const Region* clip) {
  const bool want = clip != nullptr;
  // The same clip again (the common case: a band's objects share it) is told without taking
  // its rectangles apart; equal regions have equal rectangles.
  if (want && clipped_ && cairo_region_equal(clip->raw(), clip_.raw())) return;
  std::vector<RECT> rects;
  if (want) {
    rects = clip->rects();
    clip_ = *clip;
  }
  if (want == clipped_ && (!want || rects == clipRects_)) return;
  if (clipped_) {
    out().raw("Q\n");
    // Q brings back the state of before the clip: what is written must be written again.
    forgetState();
  }
  clipped_ = want;
  clipRects_ = std::move(rects);
  if (!want) return;
  out().raw("q ");
  if (clipRects_.empty()) {
    out().raw("0 0 0 0 re ");  // an empty clip hides everything
  } else {
    for (const RECT& r : clipRects_) {
      out().inum(r.left).inum(r.top).inum(r.right - r.left).inum(r.bottom - r.top).raw("re ");
    }
  }
  out().raw("W n\n");
}

void PdfDC::writeFill(COLORREF c) {
  fill_ = c;
  fillPattern_ = -1;
  Color3(out(), c);
  out().raw("rg\n");
}

void PdfDC::writeStroke(COLORREF c) {
  stroke_ = c;
  Color3(out(), c);
  out().raw("RG\n");
}

void PdfDC::writeLineWidth(double w) {
  lineWidth_ = w;
  out().num(w).raw("w\n");
}

void PdfDC::writeDash(int style) {
  dash_ = style;
  const std::vector<double>& pattern = DashPattern(style);
  out().raw("[");
  const double k = setup_.dpi / 96.0;
  for (double d : pattern) out().num(d * k);
  out().raw("] 0 d\n");
}

void PdfDC::writeCaps(bool round) {
  cap_ = round ? 1 : 0;
  out().raw(round ? "1 J 1 j\n" : "0 J 0 j\n");
}

void PdfDC::fillPath(const DeviceBrush& brush, const DrawState& state, bool evenOdd) {
  if (brush.none() || path_.size() == 0) return;
  const char* op = evenOdd ? "f*\n" : "f\n";
  if (brush.style == BS_HATCHED) {
    // Gaps between hatch lines take the background colour when the mode is opaque.
    if (state.bkMode == OPAQUE) {
      auto bk = RopColor(state.bkColor, state.rop2);
      if (bk) {
        setFill(*bk);
        out().raw(path_.str()).raw(op);
      }
    }
    auto c = RopColor(brush.color, state.rop2);
    if (!c) return;
    const double cell = 8 * 72.0 / setup_.dpi * std::max(1.0, setup_.dpi / 96.0);
    const int pattern = doc_->AddHatchPattern(brush.hatch, *c, cell);
    doc_->UsePattern(pattern);
    if (fillPattern_ != pattern) {
      out().raw("/Pattern cs /P").integer(pattern).raw(" scn\n");
      fillPattern_ = pattern;
      fill_ = CLR_INVALID;
    }
    out().raw(path_.str()).raw(op);
    return;
  }
  auto c = RopColor(brush.color, state.rop2);
  if (!c) return;
  setFill(*c);
  out().raw(path_.str()).raw(op);
}

void PdfDC::strokePath(const DevicePen& pen, const DrawState& state) {
  if (pen.none() || path_.size() == 0) return;
  auto c = RopColor(pen.color, state.rop2);
  if (!c) return;
  const double width = pen.cosmetic ? 1.0 : std::max(1, pen.width);
  const int style = int(pen.style & PS_STYLE_MASK);
  const bool styled = style >= int(PS_DASH) && style <= int(PS_DASHDOTDOT);
  setLineWidth(width);
  setCaps(!pen.cosmetic);
  if (styled && state.bkMode == OPAQUE) {
    if (auto bk = RopColor(state.bkColor, state.rop2)) {
      setDash(PS_SOLID);
      setStroke(*bk);
      out().raw(path_.str()).raw("S\n");
    }
  }
  setDash(styled ? style : int(PS_SOLID));
  setStroke(*c);
  out().raw(path_.str()).raw("S\n");
}

// --- Paths ---

namespace {

struct Box {
  double l, t, r, b;
};

void PathMove(detail::PdfBuffer& o, double x, double y) {
  o.num(x).num(y).raw("m ");
}
void PathLine(detail::PdfBuffer& o, double x, double y) {
  o.num(x).num(y).raw("l ");
}

// Elliptic arc from angle a0 to a1 (radians, counter-clockwise as seen with y down), in
// Bézier pieces of at most a quarter turn. Starts with a move when `move`, else a line.
void Arc(detail::PdfBuffer& o, double cx, double cy, double rx, double ry, double a0, double a1,
         bool move) {
  auto px = [&](double a) { return cx + rx * std::cos(a); };
  auto py = [&](double a) { return cy - ry * std::sin(a); };
  if (move)
    PathMove(o, px(a0), py(a0));
  else
    PathLine(o, px(a0), py(a0));
  const int pieces = std::max(1, int(std::ceil((a1 - a0) / (kPi / 2) - 1e-9)));
  const double step = (a1 - a0) / pieces;
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  for (int i = 0; i < pieces; ++i) {
    const double s = a0 + i * step, e = s + step;
    const double x0 = px(s), y0 = py(s), x3 = px(e), y3 = py(e);
    const double x1 = x0 - k * rx * std::sin(s), y1 = y0 - k * ry * std::cos(s);
    const double x2 = x3 + k * rx * std::sin(e), y2 = y3 + k * ry * std::cos(e);
    o.num(x1).num(y1).num(x2).num(y2).num(x3).num(y3).raw("c ");
  }
}

}  // namespace

void PdfDC::shapePath(const gdi::DeviceShape& s, double inset, double shrink) {
  path_.clear();
  Box b{s.box.left + inset, s.box.top + inset, s.box.right - inset - shrink,
        s.box.bottom - inset - shrink};
  if (s.kind != gdi::DeviceShape::kPolygon && (b.r <= b.l || b.b <= b.t)) {
    // Thinner than the pen: a line along the middle still shows it.
    b.r = std::max(b.r, b.l);
    b.b = std::max(b.b, b.t);
  }
  detail::PdfBuffer& o = path_;
  const double cx = (b.l + b.r) / 2, cy = (b.t + b.b) / 2;
  const double rx = (b.r - b.l) / 2, ry = (b.b - b.t) / 2;
  switch (s.kind) {
    case gdi::DeviceShape::kRectangle:
      o.num(b.l).num(b.t).num(b.r - b.l).num(b.b - b.t).raw("re ");
      break;
    case gdi::DeviceShape::kRoundRect: {
      const double ex = std::min(std::abs(s.corner.cx) / 2.0, rx);
      const double ey = std::min(std::abs(s.corner.cy) / 2.0, ry);
      if (ex <= 0 || ey <= 0) {
        o.num(b.l).num(b.t).num(b.r - b.l).num(b.b - b.t).raw("re ");
        break;
      }
      Arc(o, b.r - ex, b.t + ey, ex, ey, 0, kPi / 2, true);
      Arc(o, b.l + ex, b.t + ey, ex, ey, kPi / 2, kPi, false);
      Arc(o, b.l + ex, b.b - ey, ex, ey, kPi, 1.5 * kPi, false);
      Arc(o, b.r - ex, b.b - ey, ex, ey, 1.5 * kPi, 2 * kPi, false);
      o.raw("h ");
      break;
    }
    case gdi::DeviceShape::kEllipse:
      Arc(o, cx, cy, rx, ry, 0, 2 * kPi, true);
      o.raw("h ");
      break;
    case gdi::DeviceShape::kPie:
    case gdi::DeviceShape::kChord: {
      // Angles of the radial points seen from the centre of the unshrunk box.
      const double ocx = (s.box.left + s.box.right) / 2.0, ocy = (s.box.top + s.box.bottom) / 2.0;
      double a0 = std::atan2(ocy - s.radialStart.y, s.radialStart.x - ocx);
      double a1 = std::atan2(ocy - s.radialEnd.y, s.radialEnd.x - ocx);
      if (a1 <= a0 + 1e-9) a1 += 2 * kPi;
      if (s.kind == gdi::DeviceShape::kPie) {
        PathMove(o, cx, cy);
        Arc(o, cx, cy, rx, ry, a0, a1, false);
      } else {
        Arc(o, cx, cy, rx, ry, a0, a1, true);
      }
      o.raw("h ");
      break;
    }
    case gdi::DeviceShape::kPolygon: {
      if (s.points.empty()) break;
      for (size_t i = 0; i < s.points.size(); ++i) {
        const double x = s.points[i].x + 0.5, y = s.points[i].y + 0.5;
        if (i == 0)
          PathMove(o, x, y);
        else
          PathLine(o, x, y);
      }
      o.raw("h ");
      break;
    }
  }
}

void PdfDC::DeviceShape(const gdi::DeviceShape& shape, const DrawState& state) {
  if (!drawing()) return;
  applyClip(state.clip);
  const DevicePen& pen = state.pen;
  const bool evenOdd = state.polyFillMode == ALTERNATE;
  if (!state.brush.none()) {
    // With a pen the fill reaches the pen's centre line, which covers the rest; without one the
    // shape is one pixel narrower and shorter, as the pixel rules have it.
    if (shape.kind == gdi::DeviceShape::kPolygon)
      shapePath(shape, 0, 0);
    else if (pen.none())
      shapePath(shape, 0, 1);
    else
      shapePath(shape, 0.5, 0);
    fillPath(state.brush, state, evenOdd);
  }
  if (!pen.none()) {
    const double w = pen.cosmetic ? 1.0 : std::max(1, pen.width);
    const double inset = pen.insideFrame() ? w / 2 : 0.5;
    shapePath(shape, shape.kind == gdi::DeviceShape::kPolygon ? 0 : inset, 0);
    strokePath(pen, state);
  }
}

void PdfDC::DevicePolyline(const POINT* pts, int n, const DrawState& state) {
  if (!drawing() || n < 2 || state.pen.none()) return;
  applyClip(state.clip);
  path_.clear();
  // Pixel centres; a cosmetic line starts at the edge of its first pixel and stops at the edge
  // of its last one, which it leaves undrawn.
  auto centre = [&](int i) { return std::pair<double, double>{pts[i].x + 0.5, pts[i].y + 0.5}; };
  for (int i = 0; i < n; ++i) {
    auto [x, y] = centre(i);
    if (state.pen.cosmetic && (i == 0 || i == n - 1)) {
      const int j = i == 0 ? 1 : n - 2;
      auto [ox, oy] = centre(j);
      const double dx = i == 0 ? x - ox : ox - x, dy = i == 0 ? y - oy : oy - y;
      // Level and upright lines need no square root: hypot(d, 0) is |d| exactly.
      const double len = dy == 0 ? std::abs(dx) : dx == 0 ? std::abs(dy) : std::hypot(dx, dy);
      if (len > 0) {
        // The first point moves out by half a pixel, the last one back towards the previous.
        x += 0.5 * dx / len;
        y += 0.5 * dy / len;
      }
    }
    if (i == 0)
      PathMove(path_, x, y);
    else
      PathLine(path_, x, y);
  }
  strokePath(state.pen, state);
}

void PdfDC::DeviceFillRegion(const Region& rgn, const DeviceBrush& brush, const DrawState& state) {
  if (!drawing()) return;
  applyClip(state.clip);
  path_.clear();
  for (const RECT& r : rgn.rects())
    path_.inum(r.left).inum(r.top).inum(r.right - r.left).inum(r.bottom - r.top).raw("re ");
  DrawState copy = state;
  copy.rop2 = R2_COPYPEN;
  fillPath(brush, copy, false);
}

void PdfDC::DevicePatBlt(const RECT& r, std::uint32_t rop, const DrawState& state) {
  if (!drawing() || r.right <= r.left || r.bottom <= r.top) return;
  applyClip(state.clip);
  path_.clear();
  path_.inum(r.left).inum(r.top).inum(r.right - r.left).inum(r.bottom - r.top).raw("re ");
  DrawState copy = state;
  copy.rop2 = R2_COPYPEN;
  DeviceBrush brush = state.brush;
  switch (rop) {
    case BLACKNESS:
      brush = DeviceBrush{BS_SOLID, RGB(0, 0, 0), 0};
      break;
    case WHITENESS:
      brush = DeviceBrush{BS_SOLID, RGB(255, 255, 255), 0};
      break;
    case PATCOPY:
    case PATINVERT:  // inverting what is beneath is not possible on a page: the pattern is drawn
      break;
    default:
      return;  // DSTINVERT and the rest change nothing a page can show
  }
  fillPath(brush, copy, false);
}

void PdfDC::forgetFonts() {
  fonts_.clear();
  lastFace_ = nullptr;
  lastFont_ = -1;
  lastTables_ = {};
}

int PdfDC::lookUpFont(const FontFace& face) {
  auto it = fonts_.find(&face);
  if (it != fonts_.end()) {
    lastFace_ = &face;
    lastFont_ = it->second;
    lastTables_ = doc_->Tables(it->second);
    return it->second;
  }
  uint32_t glyphs[256];
  for (int c = 0; c < 256; ++c) glyphs[c] = face.glyphIndex(uint8_t(c));
  std::string err;
  int id = doc_->AddFont(face.filePath(), face.faceIndex(), glyphs, face.isSymbol(), &err);
  if (id < 0) {
    // A face that cannot be embedded (CFF outlines) is drawn in the metric-compatible sans so
    // that the text is not lost.
    auto fallback = FontFace::Match("Arial", face.isBold(), face.isItalic());
    if (fallback && fallback.get() != &face) {
      for (int c = 0; c < 256; ++c) glyphs[c] = fallback->glyphIndex(uint8_t(c));
      id = doc_->AddFont(fallback->filePath(), fallback->faceIndex(), glyphs, false, &err);
    }
    if (id < 0) error_ = err;
  }
  fonts_.emplace(&face, id);
  lastFace_ = &face;
  lastFont_ = id;
  lastTables_ = doc_->Tables(id);
  return id;
}

void PdfDC::DeviceText(const DeviceTextRun& run, const DrawState& state) {
  if (!drawing() || !run.font || run.glyphs.empty()) return;
  const FontInstance& f = *run.font;
  if (!generalTextOnly_ && run.angle == 0 && !run.opaque && !run.clipRect && run.bars.empty() &&
      !f.syntheticBold() && !f.syntheticItalic())
    levelText(run, state);
  else
    generalText(run, state);
}

bool PdfDC::ExtTextOut(int x, int y, std::uint32_t options, const RECT* rect, const char* s, int n,
                       const int* dx) {
  // Tests that compare the layouts have every text laid out by the general rule.
  if (options == 0 && !rect && !dx && !textJustified() && !UsesGeneralTextLayout())
    return PlainTextOut(x, y, s, n);
  return DC::ExtTextOut(x, y, options, rect, s, n, dx);
}

bool PdfDC::PlainTextOut(int x, int y, const char* s, int n) {
  const FontInstance* f = currentFont();
  const std::uint32_t align = GetTextAlign();
  if (!f || n <= 0 || !s || generalTextOnly_ || !drawing() || GetBkMode() == OPAQUE ||
      f->description().lfEscapement != 0 || f->description().lfUnderline ||
      f->description().lfStrikeOut || f->syntheticBold() || f->syntheticItalic())
    return DC::ExtTextOut(x, y, 0, nullptr, s, n, nullptr);
  // The glyphs where the layout of a level text puts them: the same sums in the same order, the
  // text running along (1, -0) with "down" along (0, 1). The level writer reads only their bytes
  // and places.
  const double dirX = 1.0, dirY = -0.0, downX = 0.0, downY = 1.0;
  const auto* p = reinterpret_cast<const std::uint8_t*>(s);
  // A text placed by its right end or middle needs its length first, and one drawn at the
  // current position moves it by that length.
  const bool atPosition = (align & TA_UPDATECP) != 0;
  double total = 0;
  if (align & (TA_RIGHT | TA_UPDATECP))
    for (int i = 0; i < n; ++i) total += f->advance(p[i]);
  const TEXTMETRIC& tm = f->metrics();
  double along, across;
  alignmentOffsets(align, total, tm, &along, &across);
  const POINT cp = GetCurrentPosition();
  const double rx = atPosition ? cp.x : x, ry = atPosition ? cp.y : y;
  const double ox = rx + dirX * along + downX * across;
  const double oy = ry + dirY * along + downY * across;
  if (atPosition) moveAlongText(total, 1.0, 0.0);
  POINT wOrg, vOrg;
  GetWindowOrgEx(&wOrg);
  GetViewportOrgEx(&vOrg);
  const double sx = scaleX(), sy = scaleY();
  // The advances never being negative, the step across the baseline, dirY * cum, is always -0,
  // which leaves oy as it is: every glyph has the first one's device y. Where each glyph goes
  // along the baseline is worked out with the text's operators, when the page is put together.
  const double gy = (oy + dirY * 0.0 - wOrg.y) * sy + vOrg.y;
  applyClip(effectiveClip());
  const int font = fontFor(f->face());
  if (font < 0) return true;
  doc_->UseFont(font);
  setFill(GetTextColor());
  detail::PdfPageContent& page = doc_->pageContent();
  if (!page.KeptLast(f)) page.Keep(currentFontShared());
  bool* const used = lastTables_.used;
  for (int i = 0; i < n; ++i) used[p[i]] = true;
  page.AddPlacedText(font, lastTables_.widths, f->emHeight() * f->widthFactor() * std::fabs(sx),
                     f->emHeight() * std::fabs(sy), gy, p, static_cast<size_t>(n), f->advances(),
                     ox, double(wOrg.x), sx, double(vOrg.x));
  return true;
}

void PdfDC::levelText(const DeviceTextRun& run, const DrawState& state) {
  applyClip(state.clip);
  const int font = fontFor(run.font->face());
  if (font < 0) return;
  doc_->UseFont(font);
  setFill(run.color);
  // The text's operators are written when the page is put together; its codes are marked now,
  // so that the fonts know their glyphs whatever thread puts the page together.
  const size_t count = run.glyphs.size();
  const detail::PdfPageContent::Glyphs room = doc_->pageContent().AddLevelText(
      font, lastTables_.widths, run.emX, run.emY, run.glyphs[0].y, count);
  bool* const used = lastTables_.used;
  for (size_t k = 0; k < count; ++k) {
    const DeviceGlyph& g = run.glyphs[k];
    used[g.ch] = true;
    room.codes[k] = g.ch;
    room.x[k] = g.x;
  }
}

void PdfDC::generalText(const DeviceTextRun& run, const DrawState& state) {
  applyClip(state.clip);
  detail::PdfBuffer& o = out();
  if (run.opaque) {
    setFill(run.boxColor);
    PathMove(o, run.box[0].x, run.box[0].y);
    for (int i = 1; i < 4; ++i) PathLine(o, run.box[i].x, run.box[i].y);
    o.raw("h f\n");
  }
  const FontFace& face = run.font->face();
  const int font = fontFor(face);
  const bool clip = run.clipRect.has_value();
  if (clip) {
    const RECT& r = *run.clipRect;
    o.raw("q ").inum(r.left).inum(r.top).inum(r.right - r.left).inum(r.bottom - r.top);
    o.raw("re W n\n");
  }
  if (font >= 0) {
    doc_->UseFont(font);
    setFill(run.color);
    const bool level = run.angle == 0;
    const double cs = level ? 1.0 : std::cos(run.angle), sn = level ? 0.0 : std::sin(run.angle);
    double a = run.emX * cs, b = -run.emX * sn, c = -run.emY * sn, d = -run.emY * cs;
    if (run.font->syntheticItalic()) {
      const double k = 0.2;  // about 11 degrees of slant
      c += k * a;
      d += k * b;
    }
    o.raw("BT /F").integer(font).raw(" 1 Tf ");
    if (run.font->syntheticBold()) {
      setStroke(run.color);
      o.raw("2 Tr ").num(std::max(1.0, run.emY * 0.03)).raw("w ");
      lineWidth_ = -1;
    }
    const DeviceGlyph& g0 = run.glyphs.front();
    if (!matrix_.holds(-1, a, b, c, d)) matrix_.write(-1, a, b, c, d);
    o.commit(matrix_.copy(o.room(detail::PdfTextStart::kRoom)));
    o.num(g0.x).num(g0.y).raw("Tm [(");
    // Each glyph where the layout put it: where it differs from where the font's widths
    // would carry the pen, a TJ shift makes up the difference (justification, spacing
    // arrays); plain text needs none.
    double px = g0.x, py = g0.y;
    const double ux = cs, uy = -sn;
    const PdfDocument::FontTables tables = lastTables_;
    const double perUnit = run.emX / 1000.0;
    // The string's bytes gather in a small buffer that goes to the stream in one piece.
    char chars[128];
    size_t used = 0;
    const auto flush = [&] {
      o.raw(std::string_view(chars, used));
      used = 0;
    };
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
      const DeviceGlyph& g = run.glyphs[i];
      if (i > 0) {
        const double along = (g.x - px) * ux + (g.y - py) * uy;
        const double shift = along / run.emX * 1000.0;
        if (std::abs(shift) > 0.05) {
          flush();
          o.raw(") ").real(-shift).raw(" (");
          const double dist = shift * run.emX / 1000.0;
          px += dist * ux;
          py += dist * uy;
        }
      }
      if (used + 2 > sizeof chars) flush();
      const unsigned char ch = g.ch;
      tables.used[ch] = true;
      if (ch == '(' || ch == ')' || ch == '\\') chars[used++] = '\\';
      if (ch == '\r') {
        chars[used++] = '\\';
        chars[used++] = 'r';
      } else if (ch == '\n') {
        chars[used++] = '\\';
        chars[used++] = 'n';
      } else {
        chars[used++] = char(ch);
      }
      const double adv = tables.widths[ch] * perUnit;
      px += adv * ux;
      py += adv * uy;
    }
    flush();
    o.raw(")] TJ");
    if (run.font->syntheticBold()) o.raw(" 0 Tr");
    o.raw(" ET\n");
  }
  if (!run.bars.empty()) {
    setFill(run.color);
    for (const auto& q : run.bars) {
      PathMove(o, q[0], q[1]);
      PathLine(o, q[2], q[3]);
      PathLine(o, q[4], q[5]);
      PathLine(o, q[6], q[7]);
      o.raw("h ");
    }
    o.raw("f\n");
  }
  if (clip) {
    o.raw("Q\n");
    forgetState();
  }
}

void PdfDC::DeviceStretchDib(const Dib& dib, const RECT& src, const RECT& dest, std::uint32_t,
                             const DrawState& state) {
  if (!drawing() || dib.empty()) return;
  const int x0 = std::clamp(int(std::min(src.left, src.right)), 0, dib.width());
  const int x1 = std::clamp(int(std::max(src.left, src.right)), 0, dib.width());
  const int y0 = std::clamp(int(std::min(src.top, src.bottom)), 0, dib.height());
  const int y1 = std::clamp(int(std::max(src.top, src.bottom)), 0, dib.height());
  if (x1 <= x0 || y1 <= y0 || dest.right == dest.left || dest.bottom == dest.top) return;
  applyClip(state.clip);
  const int w = x1 - x0, h = y1 - y0;
  int image = -1;
  // The picture's own pixels go into the file: a whole JPEG as its stream, anything else
  // compressed losslessly, with its transparency as a soft mask.
  if (dib.jpegSource() && w == dib.width() && h == dib.height()) {
    image = doc_->AddJpegImage(w, h, *dib.jpegSource());
  } else {
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3), alpha;
    const bool opaque = dib.Opaque();
    if (!opaque) alpha.resize(size_t(w) * size_t(h));
    uint8_t* p = rgb.data();
    uint8_t* a = alpha.data();
    for (int y = y0; y < y1; ++y) {
      const uint32_t* row = dib.pixels() + size_t(y) * size_t(dib.width());
      for (int x = x0; x < x1; ++x) {
        const uint32_t px = row[x];
        *p++ = uint8_t(px >> 16);
        *p++ = uint8_t(px >> 8);
        *p++ = uint8_t(px);
        if (!opaque) *a++ = uint8_t(px >> 24);
      }
    }
    image = doc_->AddImage(w, h, rgb, alpha);
  }
  if (image < 0) return;
  doc_->UseImage(image);
  const double dw = dest.right - dest.left, dh = dest.bottom - dest.top;
  out().raw("q ").num(dw).raw("0 0 ").num(-dh).num(dest.left).num(dest.top + dh);
  out().raw("cm /I").integer(image).raw(" Do Q\n");
}

}  // namespace gdi
