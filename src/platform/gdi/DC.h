#pragma once
// The device context: the GDI state (mapping, selected objects, colours, modes, clipping, current
// position) and the drawing calls the engine makes, with Windows' pixel rules. This base class
// keeps the state and turns every drawing call into device-space primitives; each target (an
// image, a recorded page, a PDF document, a measuring context) implements those primitives.
// A recording target also overrides the public calls to store them as records.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Region.h"
#include "platform/gdi/Types.h"
#include "platform/gdi/detail/Round.h"

namespace gdi {

class Dib;
class FontInstance;

// What GetDeviceCaps answers; set by the target when it is created.
struct DeviceCaps {
  int technology = DT_RASDISPLAY;
  int ppiX = 96;           // LOGPIXELSX
  int ppiY = 96;           // LOGPIXELSY
  int width = 0;           // HORZRES: printable width in device pixels
  int height = 0;          // VERTRES
  int physicalWidth = 0;   // PHYSICALWIDTH (the whole sheet); 0 = same as width
  int physicalHeight = 0;  // PHYSICALHEIGHT
  int offsetX = 0;         // PHYSICALOFFSETX: unprintable left margin
  int offsetY = 0;         // PHYSICALOFFSETY
  int bitsPixel = 32;
};

// A pen resolved for drawing, in device units.
struct DevicePen {
  std::uint32_t style = PS_SOLID;  // after the rules: styled pens wider than one pixel are solid
  int width = 1;                   // device pixels, at least 1
  bool cosmetic = true;            // width 0 in the description: one device pixel
  COLORREF color = 0;
  bool none() const { return (style & PS_STYLE_MASK) == PS_NULL; }
  bool insideFrame() const { return (style & PS_STYLE_MASK) == PS_INSIDEFRAME; }
};

struct DeviceBrush {
  std::uint32_t style = BS_SOLID;  // BS_SOLID, BS_NULL or BS_HATCHED
  COLORREF color = RGB(255, 255, 255);
  int hatch = 0;
  bool none() const { return style == BS_NULL; }
};

// The state a primitive draws with.
struct DrawState {
  DevicePen pen;
  DeviceBrush brush;
  int rop2 = R2_COPYPEN;
  int bkMode = OPAQUE;
  COLORREF bkColor = RGB(255, 255, 255);
  COLORREF textColor = 0;
  int polyFillMode = ALTERNATE;
  const Region* clip = nullptr;  // device-space clip, null when drawing is unclipped
};

// A closed shape in device pixels. `box` follows the Windows convention: right and bottom
// exclusive, normalised so left <= right and top <= bottom.
struct DeviceShape {
  enum Kind { kRectangle, kRoundRect, kEllipse, kPie, kChord, kPolygon };
  Kind kind = kRectangle;
  RECT box;
  SIZE corner;                   // kRoundRect: width and height of the corner ellipse
  POINT radialStart, radialEnd;  // kPie / kChord: the two radial points (counter-clockwise)
  std::vector<POINT> points;     // kPolygon
};

// One glyph placed in device space: its origin on the baseline.
struct DeviceGlyph {
  std::uint32_t glyph = 0;
  std::uint8_t ch = 0;
  double x = 0;
  double y = 0;
};

// A run of text in device space.
struct DeviceTextRun {
  const FontInstance* font = nullptr;
  double emX = 0;    // em size in device pixels along the text direction
  double emY = 0;    // em size in device pixels across it
  double angle = 0;  // radians, counter-clockwise from the x axis (escapement)
  COLORREF color = 0;
  std::vector<DeviceGlyph> glyphs;
  std::string text;  // the bytes drawn (cp1252)
  // Background box (ETO_OPAQUE or OPAQUE mode) as a quadrilateral, and its colour.
  bool opaque = false;
  POINT box[4];
  COLORREF boxColor = 0;
  // Underline / strike-out bars as quadrilaterals to fill with the text colour.
  std::vector<std::array<double, 8>> bars;
  // ETO_CLIPPED: device rectangle the text is clipped to.
  std::optional<RECT> clipRect;
};

// The device box the glyph cells (and background) of a text output cover: what a recording
// bounds it by. Empty while minX > maxX.
struct TextCover {
  double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
  void add(double x, double y) {
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  // A glyph with its origin at (x, y), `adv` wide, its cell `asc` above and `desc` below the
  // baseline, along a direction of cosine cs and sine sn (y down).
  void addGlyph(double x, double y, double adv, double asc, double desc, double cs, double sn) {
    const double ex = x + cs * adv, ey = y - sn * adv;
    add(x - sn * asc, y - cs * asc);
    add(x + sn * desc, y + cs * desc);
    add(ex - sn * asc, ey - cs * asc);
    add(ex + sn * desc, ey + cs * desc);
  }
};

// Print document description for StartDoc.
struct DocInfo {
  std::string docName;
  std::string output;  // a file to print to, or empty
};

class DC {
 public:
  explicit DC(const DeviceCaps& caps);
  virtual ~DC();
  DC(const DC&) = delete;
  DC& operator=(const DC&) = delete;

  // --- Device ---
  // Capability by Windows index (LOGPIXELSX 88, HORZRES 8, PHYSICALWIDTH 110, ...); 0 if unknown.
  virtual int GetDeviceCaps(int index) const;
  const DeviceCaps& caps() const { return caps_; }
  // GETPRINTINGOFFSET fills a POINT at `out` and answers 1 on printers; other codes answer 0.
  virtual int Escape(int code, int inSize, const void* in, void* out);
  // False for a context whose drawing is kept nowhere (a closed recording): laying text out
  // for it needs no drawing.
  virtual bool KeepsDrawing() const { return true; }

  // --- Mapping. Windows' window-to-viewport transform; the setters answer false on bad input. ---
  virtual int SetMapMode(int mode);  // answers the previous mode, 0 for an unknown one
  int GetMapMode() const { return st_.mapMode; }
  virtual bool SetWindowOrgEx(int x, int y, POINT* old = nullptr);
  virtual bool SetWindowExtEx(int cx, int cy, SIZE* old = nullptr);  // zero extents refused
  virtual bool SetViewportOrgEx(int x, int y, POINT* old = nullptr);
  virtual bool SetViewportExtEx(int cx, int cy, SIZE* old = nullptr);
  bool GetWindowOrgEx(POINT* p) const {
    if (p) *p = st_.wOrg;
    return p != nullptr;
  }
  bool GetWindowExtEx(SIZE* s) const;
  bool GetViewportOrgEx(POINT* p) const {
    if (p) *p = st_.vOrg;
    return p != nullptr;
  }
  bool GetViewportExtEx(SIZE* s) const;
  // Logical <-> device, rounding to the nearest pixel.
  bool LPtoDP(POINT* pts, int n) const;
  bool DPtoLP(POINT* pts, int n) const;
  // Scale factors: device pixels per logical unit.
  double scaleX() const { return sx_; }
  double scaleY() const { return sy_; }

  // --- Objects ---
  // Selects a pen, brush, font or bitmap; answers the previously selected one of that kind. A
  // region handle sets the clip (answers the region complexity encoded in the handle value, as
  // Windows does). An invalid or null handle changes nothing and answers null.
  virtual HGDIOBJ SelectObject(HGDIOBJ h);
  // OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP; inline, as drawing asks it for every object.
  HGDIOBJ GetCurrentObject(int objType) const {
    switch (objType) {
      case OBJ_PEN:
        return st_.hPen;
      case OBJ_BRUSH:
        return st_.hBrush;
      case OBJ_FONT:
        return st_.hFont;
      case OBJ_BITMAP:
        return st_.hBitmap;
      default:
        return {};
    }
  }

  // --- State ---
  virtual COLORREF SetTextColor(COLORREF c);  // answers the previous colour
  COLORREF GetTextColor() const { return st_.textColor; }
  virtual COLORREF SetBkColor(COLORREF c);
  COLORREF GetBkColor() const { return st_.bkColor; }
  virtual int SetBkMode(int mode);  // TRANSPARENT or OPAQUE; answers previous, 0 when refused
  int GetBkMode() const { return st_.bkMode; }
  virtual std::uint32_t SetTextAlign(std::uint32_t align);  // answers previous
  std::uint32_t GetTextAlign() const { return st_.textAlign; }
  virtual int SetROP2(int rop);  // R2_BLACK..R2_WHITE; answers previous, 0 when refused
  int GetROP2() const { return st_.rop2; }
  virtual int SetPolyFillMode(int mode);
  int GetPolyFillMode() const { return st_.polyFillMode; }
  // Extra pixels spread over the break characters (spaces) of the following text output and
  // extents, until reset with (0, 0). Answers false for a negative count.
  virtual bool SetTextJustification(int extra, int breakCount);
  // Pushes the whole state; answers the new depth (1 for the first save).
  virtual int SaveDC();
  // Pops back to a saved state: level < 0 relative (-1 the latest), > 0 absolute. False when
  // no such level exists.
  virtual bool RestoreDC(int level);

  // --- Clipping (regions in device coordinates) ---
  // A null region removes the clip. Answers the resulting complexity, RGN_ERROR on failure.
  virtual int SelectClipRgn(HRGN rgn);
  virtual int ExtSelectClipRgn(HRGN rgn, int mode);
  virtual int IntersectClipRect(int l, int t, int r, int b);  // logical coordinates
  virtual int ExcludeClipRect(int l, int t, int r, int b);
  // Makes the current clip part of the meta region (kept under every later clip, also reset).
  virtual int SetMetaRgn();
  // Box of the visible area in logical coordinates; answers the complexity.
  int GetClipBox(RECT* r) const;
  // The clip the primitives use (meta region and clip combined), null when unclipped.
  const Region* effectiveClip() const { return effective_ ? &*effective_ : nullptr; }

  // --- Lines and shapes (logical coordinates) ---
  virtual bool MoveToEx(int x, int y, POINT* old = nullptr);
  // Draws from the current position to (x, y) with the selected pen, without the end pixel.
  virtual bool LineTo(int x, int y);
  POINT GetCurrentPosition() const { return st_.pos; }
  virtual bool Polyline(const POINT* pts, int n);
  virtual bool Polygon(const POINT* pts, int n);
  // Box shapes: right and bottom exclusive; with the null pen the fill is one pixel narrower and
  // shorter; a wide pen is centred on the edge (inside for PS_INSIDEFRAME).
  virtual bool Rectangle(int l, int t, int r, int b);
  virtual bool RoundRect(int l, int t, int r, int b, int ew, int eh);
  virtual bool Ellipse(int l, int t, int r, int b);
  virtual bool Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2);
  virtual bool Chord(int l, int t, int r, int b, int x1, int y1, int x2, int y2);
  // Fills with a brush, ignoring the pen and the raster operation (USER32 semantics).
  virtual bool FillRect(const RECT& r, HBRUSH brush);
  virtual bool FrameRect(const RECT& r, HBRUSH brush);
  // Fills a region (device coordinates) with a brush.
  virtual bool FillRgn(HRGN rgn, HBRUSH brush);
  // PATCOPY, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS over a logical rectangle.
  virtual bool PatBlt(int x, int y, int w, int h, std::uint32_t rop);

  // --- Text (8-bit cp1252 text, logical units) ---
  virtual bool TextOut(int x, int y, const char* s, int n);
  // options ETO_OPAQUE / ETO_CLIPPED with `rect`; `dx` (n advances in logical units) or null.
  virtual bool ExtTextOut(int x, int y, std::uint32_t options, const RECT* rect, const char* s,
                          int n, const int* dx);
  // Width and height (tmHeight) of the text in the selected font, justification included.
  bool GetTextExtentPoint32(const char* s, int n, SIZE* size) const;
  bool GetTextMetrics(TEXTMETRIC* tm) const;
  bool GetCharWidth(unsigned first, unsigned last, int* widths) const;
  std::string GetTextFace() const;
  // Extent with tab expansion: tabs relative to the string start; no stops = every 8 average
  // characters; one stop = equal intervals of that width (a stop of 0 or less acts as none).
  // Answers the size; (0, 0) when no font is selected.
  SIZE GetTabbedTextExtent(const char* s, int n, int nTabs, const int* tabs) const;
  // USER32 DrawText: DT_CALCRECT measures (word break within rect width, DT_EXPANDTABS,
  // DT_EXTERNALLEADING) and sets rect's right/bottom; otherwise draws the lines (DT_CENTER,
  // DT_RIGHT; DT_VCENTER / DT_BOTTOM with DT_SINGLELINE). Unless DT_NOPREFIX, "&x" stands for x
  // (drawn underlined in a one-line text) and "&&" for "&". Answers the height.
  int DrawText(const char* s, int n, RECT* rect, std::uint32_t format);
  // Level text is laid out by a shorter way than rotated text, to the same result; with `on`,
  // every context lays it out by the general rule (process-wide; for comparing the two).
  static void UseGeneralTextLayout(bool on);
  static bool UsesGeneralTextLayout();
  // The font selected now (never null while a font is selected; the DC starts with SYSTEM_FONT).
  // Inline: every text call asks it, often more than once.
  const FontInstance* currentFont() const {
    // The kind decides the class (each kind has one final class).
    const GdiObject* o = st_.font.get();
    return o && o->type() == OBJ_FONT ? static_cast<const FontObject*>(o)->instance.get() : nullptr;
  }
  // Whether SetTextJustification left extra space to spread over break characters.
  bool textJustified() const { return st_.justCount > 0 && st_.justExtra != 0; }
  // The same, shared: for a context that keeps what it drew beyond the call.
  std::shared_ptr<const FontInstance> currentFontShared() const {
    const GdiObject* o = st_.font.get();
    return o && o->type() == OBJ_FONT ? static_cast<const FontObject*>(o)->instance : nullptr;
  }

  // --- Bitmaps and comments ---
  // Draws (a part of) a DIB stretched onto a logical rectangle. Answers the number of scan lines
  // drawn, 0 on failure (a damaged header, a bad size).
  virtual int StretchDIBits(int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc,
                            int wSrc, int hSrc, const void* bits, const void* bmi,
                            std::uint32_t usage, std::uint32_t rop);
  // The same with the sizes of both blocks known, so that a header that disagrees with the data
  // is refused instead of read past (what playback and untrusted callers use). The unsized form
  // above trusts the header for the size of the bits, as the system call did.
  int StretchDIBits(int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
                    int hSrc, const void* bits, std::size_t bitsSize, const void* bmi,
                    std::size_t bmiSize, std::uint32_t usage, std::uint32_t rop);
  // The same from a decoded DIB; the source rectangle counts from the top-left pixel.
  virtual bool DrawDib(const Dib& dib, int xDest, int yDest, int wDest, int hDest, int xSrc,
                       int ySrc, int wSrc, int hSrc, std::uint32_t rop = SRCCOPY);
  // A private comment; only recorded pages keep it.
  virtual bool GdiComment(std::uint32_t size, const void* data);
  // False for a context on which the comments that bracket a text output have no effect at all
  // (it neither keeps nor hands them on): the layout then need not write them.
  virtual bool UsesTextComments() const { return true; }

  // --- Documents (printer targets; the others answer <= 0) ---
  virtual int StartDoc(const DocInfo& doc);
  virtual int StartPage();
  virtual int EndPage();
  virtual int EndDoc();
  virtual int AbortDoc();

 protected:
  // Device primitives. Coordinates are device pixels; `state.clip` is already combined.
  virtual void DeviceShape(const DeviceShape& shape, const DrawState& state) = 0;
  // A pen path through device points; the last point's pixel is not drawn for cosmetic pens.
  virtual void DevicePolyline(const POINT* pts, int n, const DrawState& state) = 0;
  // Fills a device region with a brush (COPY, no pen).
  virtual void DeviceFillRegion(const Region& rgn, const DeviceBrush& brush,
                                const DrawState& state) = 0;
  virtual void DeviceText(const DeviceTextRun& run, const DrawState& state) = 0;
  // Draws src (a sub-rectangle of dib) onto dest; dest may be mirrored (right < left).
  virtual void DeviceStretchDib(const Dib& dib, const RECT& src, const RECT& dest,
                                std::uint32_t rop, const DrawState& state) = 0;
  // Pattern operations over a device rectangle (PatBlt).
  virtual void DevicePatBlt(const RECT& r, std::uint32_t rop, const DrawState& state) = 0;

  // State of the current drawing, resolved to device units.
  DrawState drawState() const;
  DevicePen resolvePen() const;
  DeviceBrush resolveBrush(const GdiObject* brush) const;
  // Logical -> device for one point / a length along each axis.
  POINT toDevice(int x, int y) const;
  RECT toDeviceBox(int l, int t, int r, int b) const;  // normalised, exclusive edges
  // The device run for text at (x, y) with the current alignment; also answers the advance in
  // logical units. Used by ExtTextOut and by recording targets for their bounds. The run lives
  // in the DC and is overwritten by the next layout (its storage is reused from call to call).
  // With `cover`, the glyphs are not kept (nor the text): their cells and the background go
  // into the cover instead, which is all a recording needs.
  const DeviceTextRun& layoutText(int x, int y, std::uint32_t options, const RECT* rect,
                                  const char* s, int n, const int* dx, double* advance,
                                  RECT* logicalBounds, TextCover* cover = nullptr);
  // The same layout for any escapement, by the general rule; layoutText takes a shorter way for
  // level text that gives the same run to the last bit.
  const DeviceTextRun& layoutAnyText(int x, int y, std::uint32_t options, const RECT* rect,
                                     const char* s, int n, const int* dx, double* advance,
                                     RECT* logicalBounds, TextCover* cover = nullptr);
  // The cover of a laid-out run's glyphs and background.
  static void coverRun(const DeviceTextRun& run, TextCover* cover);
  // What ExtTextOut does to the state without drawing: the current position moves along the
  // text under TA_UPDATECP. Answers what ExtTextOut would answer.
  bool advanceTextPosition(const char* s, int n, const int* dx);
  // Resets everything to the defaults of a new DC (new page of a document).
  void resetState();

  // How far the alignment `align` moves the start of the baseline from the reference point:
  // along the text (`along`, for a text of `total` advance) and towards "down" (`across`).
  static void alignmentOffsets(std::uint32_t align, double total, const TEXTMETRIC& tm,
                               double* along, double* across) {
    *along = (align & TA_CENTER) == TA_CENTER ? -total / 2 : (align & TA_RIGHT) ? -total : 0;
    if ((align & TA_BASELINE) == TA_BASELINE)
      *across = 0;
    else if (align & TA_BOTTOM)
      *across = -tm.tmDescent;
    else
      *across = tm.tmAscent;
  }
  // Moves the current position past a text of `total` advance drawn from it in the direction
  // (cs, -sn), as its alignment says: forwards from the left, back from the right, not at all
  // from the middle.
  void moveAlongText(double total, double cs, double sn) {
    const std::uint32_t align = st_.textAlign;
    const double rx = st_.pos.x, ry = st_.pos.y;
    const double dirX = cs, dirY = -sn;
    const double sign = (align & TA_CENTER) == TA_CENTER ? 0 : (align & TA_RIGHT) ? -1 : 1;
    st_.pos = POINT{detail::RoundToInt(rx + dirX * total * sign),
                    detail::RoundToInt(ry + dirY * total * sign)};
  }

 private:
  struct State {
    int mapMode = MM_TEXT;
    POINT wOrg, vOrg;
    SIZE wExt{1, 1}, vExt{1, 1};
    POINT pos;
    HGDIOBJ hPen, hBrush, hFont;
    std::shared_ptr<GdiObject> pen, brush, font;
    COLORREF textColor = 0;
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    std::uint32_t textAlign = TA_LEFT | TA_TOP;
    int rop2 = R2_COPYPEN;
    int polyFillMode = ALTERNATE;
    int justExtra = 0;
    int justCount = 0;
    double justCarry = 0;  // error term carried across the outputs of one line
    std::optional<Region> clip;
    std::optional<Region> meta;
    HGDIOBJ hBitmap;
    std::shared_ptr<GdiObject> bitmap;
  };
  void updateScale();
  void updateClip();
  bool drawShape(DeviceShape::Kind kind, int l, int t, int r, int b, int a1, int a2, int x1, int y1,
                 int x2, int y2);
  double justifyExtra(const char* s, int n) const;
  // The text direction of a font's escapement (cosine, sine).
  static void textDirection(const FontInstance& f, double* cs, double* sn);
  // The advances of the bytes in logical units into `adv` (may be null); answers their sum.
  double textAdvances(const FontInstance& f, const std::uint8_t* p, int n, const int* dx,
                      double* adv) const;
  // The parts of a text layout: the run cleared for a new text; the logical origin of the
  // baseline for the current alignment; the level layout; the cell, background, bars and
  // current position once the glyphs are placed.
  DeviceTextRun& startTextRun(const FontInstance* f, const char* s, int n, bool keepText);
  void textOrigin(const FontInstance& f, int x, int y, double total, double cs, double sn,
                  double* ox, double* oy) const;
  const DeviceTextRun& layoutLevelText(int x, int y, std::uint32_t options, const RECT* rect,
                                       const char* s, int n, const int* dx, double* advance,
                                       RECT* logicalBounds, TextCover* cover);
  void finishTextRun(DeviceTextRun& run, const FontInstance& f, int n, std::uint32_t options,
                     const RECT* rect, double ox, double oy, double total, double cs, double sn,
                     RECT* logicalBounds, TextCover* cover);

  DeviceCaps caps_;
  State st_;
  std::vector<State> saved_;
  double sx_ = 1, sy_ = 1;  // device per logical
  std::optional<Region> effective_;
  DeviceTextRun run_;        // the last layout
  std::vector<double> adv_;  // its advances (rotated text)
};

}  // namespace gdi
