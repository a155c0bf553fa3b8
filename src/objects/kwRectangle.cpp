#include "objects/kwRectangle.h"

#include <algorithm>
#include <cstdlib>

#include "core/CfgRecord.h"
#include "core/ErrorReporting.h"
#include "core/KwEval.h"
#include "core/KwState.h"
#include "core/Tokenizer.h"
#include "platform/gdi/DC.h"

namespace kw {

ColorRef DefaultBorderColor() {
  return MakeColor(0, 0, 0);
}

ColorRef DefaultBackColor() {
  return MakeColor(255, 255, 255);
}

kwRectangle::kwRectangle(gui::Point origin, gui::Dimension dimension)
    : LEFTCOLOR(DefaultBorderColor()),
      TOPCOLOR(DefaultBorderColor()),
      RIGHTCOLOR(DefaultBorderColor()),
      BOTTOMCOLOR(DefaultBorderColor()),
      BACKCOLOR(DefaultBackColor()),
      SHADOWBACKCOLOR(DefaultBorderColor()),
      box_(origin, dimension) {}

// --- Geometry ---

void kwRectangle::SetAbsRight(int32_t v) {
  const int x = box_.Left(), w = box_.Width();
  if (w > 0) {
    box_.SetWidth(v + 1 - x);
  } else {
    box_.SetOrigin({v, box_.Origin().y});
    box_.SetWidth(w + (x - v));
  }
}

void kwRectangle::SetAbsTop(int32_t v) {
  const int y = box_.Bottom(), h = box_.Height();
  if (h > 0) {
    box_.SetHeight(v + 1 - y);
  } else {
    box_.SetOrigin({box_.Origin().x, v});
    box_.SetHeight(h + (y - v));
  }
}

void kwRectangle::SetAbsWidth(int32_t v) {
  const int a = std::abs(v), x = box_.Left(), w = box_.Width();
  if (w >= 0) {
    box_.SetWidth(a);
  } else {
    box_.SetOrigin({x + w + a, box_.Origin().y});
    box_.SetWidth(-a);
  }
}

void kwRectangle::SetAbsHeight(int32_t v) {
  const int a = std::abs(v), y = box_.Bottom(), h = box_.Height();
  if (h >= 0) {
    box_.SetHeight(a);
  } else {
    box_.SetOrigin({box_.Origin().x, y + h + a});
    box_.SetHeight(-a);
  }
}

void kwRectangle::SetEndPoint(gui::Point p) {
  box_.SetEndPoint(p);
}

void kwRectangle::SetOrigin(gui::Point p) {
  box_.SetOrigin(p);
}

void kwRectangle::SetSize(gui::Dimension d) {
  box_.SetSize(d);
}

void kwRectangle::SetBoundingBox(const gui::BoundingBox& box) {
  box_ = box;
}

void kwRectangle::SetLeft(int32_t v) {
  box_.SetOrigin({v, box_.WinTop()});
}

// --- Reading ---

int32_t Bounded(int32_t v, int32_t limit) {
  return std::clamp(v, -limit, limit);
}

namespace {

int32_t Scaled(double v, double scale) {
  return Bounded(WinInt(v * scale), kMaxCoordinate);
}

// An attribute field of the record, within its bounds.
int32_t Attr(CfgFields& f) {
  return Bounded(f.Whole(), kMaxAttribute);
}

int32_t Sum32(int64_t a, int64_t b) {
  return static_cast<int32_t>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}

void ReadColor(CfgFields& f, ObjColor& c) {
  c.red = f.Whole();
  c.green = f.Whole();
  c.blue = f.Whole();
}

int16_t Short(int32_t v) {
  return static_cast<int16_t>(v & 0xFFFF);
}

}  // namespace

void kwRectangle::ReadRectangleRecord(const ObjectReadArgs& args) {
  CfgRecord rec = ReadRecord(args.file, 5, true);
  CfgFields f = rec.Fields();
  const double X = f.Number(), Y = f.Number(), W = f.Number(), H = f.Number();
  box_ = gui::BoundingBox(
      Scaled(X, args.hScale),
      Bounded(Sum32(args.yOffset, Scaled(Y - args.yOffset, args.vScale)), kMaxCoordinate),
      Scaled(W, args.hScale), Scaled(H, args.vScale));
  if (rec.version > 0) {
    LEFTCOLOR = MakeColor(0, 0, 0);
    TOPCOLOR = MakeColor(0, 0, 0);
    RIGHTCOLOR = MakeColor(0, 0, 0);
    BOTTOMCOLOR = MakeColor(0, 0, 0);
    SHADOWBACKCOLOR = MakeColor(0, 0, 0);
    BACKCOLOR = MakeColor(0, 0, 0);
    LEFTTHICKNESS = Attr(f);
    LEFTSTYLE = Short(f.Whole());
    ReadColor(f, *LEFTCOLOR);
    TOPTHICKNESS = Attr(f);
    TOPSTYLE = Short(f.Whole());
    ReadColor(f, *TOPCOLOR);
    RIGHTTHICKNESS = Attr(f);
    RIGHTSTYLE = Short(f.Whole());
    ReadColor(f, *RIGHTCOLOR);
    BOTTOMTHICKNESS = Attr(f);
    BOTTOMSTYLE = f.Whole();
    ReadColor(f, *BOTTOMCOLOR);
    RASTEROPERATION = f.Whole();
    PRINTWHENEXP = f.Text();
    ReadColor(f, *SHADOWBACKCOLOR);
    SHADOWBACKSTYLE = Short(f.Whole());
    SHADOWX = Attr(f);
    SHADOWY = Attr(f);
    BACKSTYLE = f.Whole();
    ReadColor(f, *BACKCOLOR);
    ROUNDED = f.Flag();
    ELLIPSEWIDTH = Attr(f);
    ELLIPSEHEIGHT = Attr(f);
    return;
  }
  const int32_t thickness = Attr(f);
  LEFTTHICKNESS = TOPTHICKNESS = RIGHTTHICKNESS = BOTTOMTHICKNESS = thickness;
  RASTEROPERATION = f.Whole();
  PRINTWHENEXP = f.Text();
  if (rec.version < 0) return;
  // Version 0 keeps its pen style and colours in a second record; the four borders share one
  // colour object.
  CfgRecord more = ReadRecord(args.file, 5, true);
  CfgFields g = more.Fields();
  const int16_t style = Short(g.Whole());
  LEFTSTYLE = TOPSTYLE = RIGHTSTYLE = style;
  BOTTOMSTYLE = style;
  LEFTCOLOR = MakeColor(0, 0, 0);
  ReadColor(g, *LEFTCOLOR);
  TOPCOLOR = RIGHTCOLOR = BOTTOMCOLOR = LEFTCOLOR;
  BACKSTYLE = g.Whole();
  BACKCOLOR = MakeColor(0, 0, 0);
  ReadColor(g, *BACKCOLOR);
}

bool kwRectangle::ImportCfg(const ObjectReadArgs& args, int32_t nState) {
  SetKwertoState(nState ? nState : kRectangleReadState);
  ReadRectangleRecord(args);
  return true;
}

bool kwRectangle::InitExpressions(ExpressionCompiler& compiler, int32_t nState) {
  SetKwertoState(nState ? nState : kRectangleCompileState);
  if (PRINTWHENEXP.empty()) return true;
  PRINTWHENBLK = compiler.ExpBlk(PRINTWHENEXP);
  if (PRINTWHENBLK.IsNil()) {
    ShowErrorDialog(NewErrorObject(kPrintWhenErrorText, PRINTWHENEXP), true);
    return false;
  }
  return true;
}

bool kwRectangle::Ok2Print() {
  if (PRINTWHENBLK.IsNil()) return true;
  return ExecuteCodeBlock(PRINTWHENBLK).AsLogical();
}

bool kwRectangle::PrintEnd() {
  return true;
}

bool kwRectangle::PrintInit() {
  cLastText.clear();
  // An extent of zero covers no column (or row) to keep: the box stays where it is on that axis
  // instead of moving one pixel on at every section start.
  const gui::BoundingBox before = box_;
  box_.Normalize();
  gui::Point origin = box_.Origin();
  if (before.Width() == 0) origin.x = before.Left();
  if (before.Height() == 0) origin.y = before.Bottom();
  box_.SetOrigin(origin);
  return true;
}

bool kwRectangle::Destroy() {
  return true;
}

void kwRectangle::ExecuteExpressions() {
  if (!PRINTWHENBLK.IsNil()) ExecuteCodeBlock(PRINTWHENBLK);
}

// --- Drawing ---

namespace {

// The stock null pen; its handle never changes, so it is asked for once.
gdi::HGDIOBJ NullPen() {
  static gdi::HGDIOBJ pen;
  if (!pen) pen = gdi::GetStockObject(gdi::NULL_PEN);
  return pen;
}

// True when the brush selected in `dc` paints nothing.
bool HollowBrushSelected(const gdi::DC& dc) {
  gdi::LOGBRUSH lb;
  return gdi::GetObject(dc.GetCurrentObject(gdi::OBJ_BRUSH), &lb) && lb.lbStyle == gdi::BS_NULL;
}

}  // namespace

bool kwRectangle::SkipInvisibleBox(gdi::DC& dc, int32_t left, int32_t top, GDIObjectCache* cache) {
  if (SHADOWBACKSTYLE != kBrushHollow || BACKSTYLE != kBrushHollow) return false;
  if (LEFTTHICKNESS >= 1 || TOPTHICKNESS >= 1 || RIGHTTHICKNESS >= 1 || BOTTOMTHICKNESS >= 1)
    return false;
  // The fill's brush comes from the cache as for a drawn box; only when the context then really
  // holds a hollow brush is the shape (null pen, no fill) known to paint nothing. A cache that
  // holds it already makes none.
  if (!(cache && cache->HoldsBrush(BACKSTYLE, *BACKCOLOR)))
    kwCreateBrush(dc, cache, BACKSTYLE, *BACKCOLOR);
  // The cache's brush was made hollow: when the context holds it, there is nothing to ask.
  const bool cachedHollow = cache && cache->brush && cache->brushStyle == kBrushHollow &&
                            dc.GetCurrentObject(gdi::OBJ_BRUSH) == gdi::HGDIOBJ(cache->brush);
  if (!cachedHollow && !HollowBrushSelected(dc)) return false;
  // Leave the context as the drawn box leaves it: the cached pen (else the null pen), a
  // rounded box's null border pen, copy mode and, for a square box, the current position at
  // its top right corner.
  // What the context already holds is not selected or moved to again: every call is a record
  // of the page, and a page holds many such frames.
  const gdi::HGDIOBJ pen = cache && cache->pen ? gdi::HGDIOBJ(cache->pen) : NullPen();
  if (dc.GetCurrentObject(gdi::OBJ_PEN) != pen) dc.SelectObject(pen);
  if (ROUNDED) {
    kwCreatePen(dc, cache, gdi::PS_NULL, 1, ObjColor{255, 255, 255});
  } else {
    const gdi::POINT at = dc.GetCurrentPosition();
    if (at.x != left + AbsWidth() || at.y != top) dc.MoveToEx(left + AbsWidth(), top);
  }
  if (dc.GetROP2() != gdi::R2_COPYPEN) dc.SetROP2(gdi::R2_COPYPEN);
  return true;
}

void kwRectangle::DrawBox(gdi::DC& dc, int32_t x, int32_t y, GDIObjectCache* cache) {
  // Frames with no border, fill or shadow are common around fields; they draw nothing.
  if (SkipInvisibleBox(dc, x + WinLeft(), y + WinTop(), cache)) return;
  DrawVisibleBox(dc, x, y, cache);
}

void kwRectangle::DrawVisibleBox(gdi::DC& dc, int32_t x, int32_t y, GDIObjectCache* cache) {
  const int32_t L = LEFTTHICKNESS, T = TOPTHICKNESS, R = RIGHTTHICKNESS, B = BOTTOMTHICKNESS;
  const int32_t left = x + WinLeft(), top = y + WinTop();
  dc.SelectObject(gdi::GetStockObject(gdi::NULL_PEN));
  if (SHADOWBACKSTYLE != kBrushHollow) {
    kwCreateBrush(dc, cache, SHADOWBACKSTYLE, *SHADOWBACKCOLOR);
    const int32_t sl = left + SHADOWX - std::max(L >> 1, 1) + 1;
    const int32_t st = top + SHADOWY - std::max(T >> 1, 1) + 1;
    const int32_t sr = sl + AbsWidth() + std::max((L + R) >> 1, 2) - 1;
    const int32_t sb = st + AbsHeight() + std::max((T + B) >> 1, 2) - 1;
    dc.SetROP2(RASTEROPERATION);
    if (ROUNDED)
      dc.RoundRect(sl, st, sr, sb, ELLIPSEWIDTH, ELLIPSEHEIGHT);
    else
      dc.Rectangle(sl, st, sr, sb);
    dc.SetROP2(gdi::R2_COPYPEN);
  }
  const int32_t right = left + AbsWidth() + 1, bottom = top + AbsHeight() + 1;
  auto shape = [&] {
    if (ROUNDED)
      dc.RoundRect(left, top, right, bottom, ELLIPSEWIDTH, ELLIPSEHEIGHT);
    else
      dc.Rectangle(left, top, right, bottom);
  };
  kwCreateBrush(dc, cache, BACKSTYLE, *BACKCOLOR);
  if (BACKSTYLE >= 0) {
    // A hatch paints only its lines: a white underlay gives it a background of its own.
    dc.SelectObject(gdi::GetStockObject(gdi::WHITE_BRUSH));
    shape();
    SelectCachedBrush(dc, cache);
  }
  shape();
  SelectCachedPen(dc, cache);
  dc.SetROP2(RASTEROPERATION);
  if (ROUNDED) {
    if (L >= 1)
      kwCreatePen(dc, cache, LEFTSTYLE, L, *LEFTCOLOR);
    else
      kwCreatePen(dc, cache, gdi::PS_NULL, 1, ObjColor{255, 255, 255});
    dc.RoundRect(left, top, right, bottom, ELLIPSEWIDTH, ELLIPSEHEIGHT);
  } else {
    if (L >= 1) {
      kwCreatePen(dc, cache, LEFTSTYLE, L, *LEFTCOLOR);
      dc.MoveToEx(left, top);
      dc.LineTo(left, bottom - 1);
    } else {
      dc.MoveToEx(left, bottom - 1);
    }
    if (B >= 1) {
      kwCreatePen(dc, cache, BOTTOMSTYLE, B, *BOTTOMCOLOR);
      dc.LineTo(right - 1, bottom - 1);
    } else {
      dc.MoveToEx(right - 1, bottom - 1);
    }
    if (R >= 1) {
      kwCreatePen(dc, cache, RIGHTSTYLE, R, *RIGHTCOLOR);
      dc.LineTo(right - 1, top);
    } else {
      dc.MoveToEx(right - 1, top);
    }
    if (T >= 1) {
      kwCreatePen(dc, cache, TOPSTYLE, T, *TOPCOLOR);
      dc.LineTo(left, top);
    }
  }
  dc.SetROP2(gdi::R2_COPYPEN);
}

int32_t kwRectangle::Print(const DrawDevice& device, int32_t x, int32_t y, bool print,
                           int32_t /*bottom*/, bool reprint, GDIObjectCache* cache,
                           const rt::Value& /*text*/) {
  if (reprint) return 0;
  // Counting pages keeps no drawing: the box only takes its room.
  if (!print || device.CountingPages()) return AbsTop();
  ScratchCache scratch(cache);
  if (gdi::DC* dc = device.DeviceContext()) DrawBox(*dc, x, y, scratch.get());
  return AbsTop();
}

}  // namespace kw
