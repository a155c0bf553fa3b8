/*
 * Reads, measures and draws a fixed text on top of the plain rectangle. Reading takes the
 * rectangle's records first and then one text record; printing lets the rectangle draw its box and
 * then passes a filled layout state to kwDrawText. AutoSize goes another way: it measures with GDI
 * directly and replaces the box. Two things are shared beyond the object: the installed width
 * function and the layout state that Print refills for each drawing.
 */
#include "objects/kwText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/CfgRecord.h"
#include "core/KwState.h"
#include "core/ReportContext.h"
#include "core/Tokenizer.h"
#include "objects/kwDrawText.h"
#include "platform/gdi/DC.h"

namespace kw {

namespace {

PrintAreaWidthFn& WidthSource() {
  static PrintAreaWidthFn fn;
  return fn;
}

// The owner's printable width, when the owner and its device tell it.
std::optional<int32_t> OwnerPrintAreaWidth(const ReportContext* owner) {
  // A null owner or device gives no width, which AutoSize takes as no limit. A DrawDevice answers
  // for itself, so the installed function is asked only about other devices.
  const OutputDevice* device = owner ? owner->PrinterDevice() : nullptr;
  if (!device) return std::nullopt;
  if (auto* d = dynamic_cast<const DrawDevice*>(device)) return d->LogPrintAreaWidth();
  if (WidthSource()) return WidthSource()(*device);
  return std::nullopt;
}

int32_t HalfRounded(int32_t v) {
  // Halves round away from zero, so a border of 1 gives 1, 2 gives 1 and 3 gives 2.
  return static_cast<int32_t>(std::lround(v / 2.0));
}

}  // namespace

kwText::kwText(gui::Point origin, gui::Dimension dimension) : kwRectangle(origin, dimension) {
  LEFTTHICKNESS = TOPTHICKNESS = RIGHTTHICKNESS = BOTTOMTHICKNESS = 0;
}

PrintAreaWidthFn SetPrintAreaWidthSource(PrintAreaWidthFn fn) {
  // After the swap fn holds the previous function, which lets a caller put it back later.
  std::swap(WidthSource(), fn);
  return fn;
}

bool kwText::ImportCfg(const ObjectReadArgs& args, int32_t) {
  // This must come first: it consumes the rectangle's records, leaving the file at the text
  // record. The nState argument is ignored.
  kwRectangle::ImportCfg(args, 4129);
  CfgRecord rec = ReadRecord(args.file, 5, true);
  CfgFields f = rec.Fields();
  TEXTVALUE = f.Text();
  FONTNAME = f.Text();
  FONTHEIGHT = Bounded(WinInt(f.Number() * args.vScale), kMaxAttribute);
  FONTBOLD = f.Flag();
  FONTITALIC = f.Flag();
  FONTUNDERLINE = f.Flag();
  const int32_t r = f.Whole(), g = f.Whole(), b = f.Whole();
  FONTCOLOR = MakeColor(r, g, b);
  ALIGNMENT = static_cast<uint32_t>(f.Whole());
  // Fields were added at the end of the record by version, so an older record leaves strikeout and
  // rotation as they were.
  if (rec.version >= 1) FONTSTRIKEOUT = f.Flag();
  if (rec.version >= 2) FONTROTATION = Bounded(f.Whole(), kMaxAttribute);
  return true;
}

bool kwText::InitExpressions(ExpressionCompiler& compiler, int32_t) {
  return kwRectangle::InitExpressions(compiler, 4140);
}

void kwText::FillLayout(const DrawDevice& device, int32_t x, int32_t y, GDIObjectCache* cache,
                        LayoutTables& t, DrawTextState& s) const {
  const int32_t left = x + WinLeft(), top = y + WinTop();
  ClearDrawTextState(s);
  // With borders of 1, a box at left 10 and 100 wide gives text from 14 to 106.
  s.left = left + HalfRounded(LEFTTHICKNESS) + 3;
  s.top = top + HalfRounded(TOPTHICKNESS) + 3;
  s.right = left + AbsWidth() - HalfRounded(RIGHTTHICKNESS) - 3;
  s.bottom = top + AbsHeight() - HalfRounded(BOTTOMTHICKNESS) - 3;
  // The state points into TEXTVALUE, so the string must not change until the layout is done.
  s.text = TEXTVALUE.data();
  s.length = static_cast<int32_t>(TEXTVALUE.size());
  s.current = 1;
  s.target = device.DeviceContext();
  s.printer = device.PrinterDeviceContext();
  s.screen = device.ScreenDeviceContext();
  s.output = 1;
  s.clip = 0;

  t.font = DrawTextFont{};
  t.font.number = 0;
  t.font.charSet = 1;
  const size_t n = std::min<size_t>(FONTNAME.size(), 31);
  std::memcpy(t.font.face.data(), FONTNAME.data(), n);
  // Without a colour object t.color keeps what the caller's table held; the other tables are reset
  // here.
  if (FONTCOLOR)
    t.color = DrawTextColor{static_cast<uint8_t>(FONTCOLOR->red & 0xFF),
                            static_cast<uint8_t>(FONTCOLOR->green & 0xFF),
                            static_cast<uint8_t>(FONTCOLOR->blue & 0xFF), nullptr};
  t.paragraph = DrawTextParagraph{};
  t.paragraph.alignment = static_cast<int32_t>(ALIGNMENT);
  t.paragraph.first = 1;
  t.paragraph.last = 99999;
  t.run = DrawTextRun{};
  t.run.bold = FONTBOLD;
  t.run.italic = FONTITALIC;
  t.run.underline = FONTUNDERLINE;
  t.run.strikeout = FONTSTRIKEOUT;
  t.run.height = -FONTHEIGHT;
  t.run.first = 1;
  // Degrees become tenths of a degree, so 90 is passed as 900.
  t.run.escapement = t.run.orientation = FONTROTATION * 10;
  s.fonts = &t.font;
  s.colors = &t.color;
  s.paragraph = &t.paragraph;
  s.run = &t.run;
  s.cache = cache;
}

int32_t kwText::Print(const DrawDevice& device, int32_t x, int32_t y, bool print, int32_t bottom,
                      bool reprint, GDIObjectCache* cache, const rt::Value& text) {
  if (reprint) return 0;
  // A text object never grows: counting pages it only takes its box.
  if (!print || device.CountingPages()) return AbsTop();
  // Box and text share this cache, which must outlive kwDrawText because the state points to it.
  ScratchCache scratch(cache);
  kwRectangle::Print(device, x, y, print, bottom, reprint, scratch.get(), text);
  gdi::DC* dc = device.DeviceContext();
  if (TEXTVALUE.empty() || !dc) return AbsTop();
  LayoutTables tables;
  DrawTextState& state = SharedDrawTextState();
  FillLayout(device, x, y, scratch.get(), tables, state);
  TextStartComment(*dc, ALIGNMENT, x + AbsLeft(), y + WinTop(), AbsWidth(), AbsHeight());
  kwDrawText(state);
  TextEndComment(*dc, ALIGNMENT, x + AbsLeft(), y + WinTop(), AbsWidth(), AbsHeight());
  return AbsTop();
}

bool kwText::AutoSize(gdi::DC& dc) {
  dc.SaveDC();
  gdi::HFONT font = gdi::CreateFont(-FONTHEIGHT, 0, 0, 0, FONTBOLD ? gdi::FW_BOLD : gdi::FW_NORMAL,
                                    FONTITALIC ? 255 : 0, FONTUNDERLINE ? 255 : 0,
                                    FONTSTRIKEOUT ? 255 : 0, gdi::ANSI_CHARSET, gdi::OUT_TT_PRECIS,
                                    gdi::CLIP_TT_ALWAYS, gdi::DEFAULT_QUALITY, 0, FONTNAME);
  dc.SelectObject(font);
  const std::string text = TEXTVALUE.empty() ? std::string(10, ' ') : TEXTVALUE;
  gdi::SIZE size;
  dc.GetTextExtentPoint32(text.data(), static_cast<int>(text.size()), &size);
  // Without an owner whose device tells the printable width the text is not cut.
  if (const std::optional<int32_t> area = OwnerPrintAreaWidth(OWNER)) {
    // The 12 pixels are those added to the width below: an area of 600 with the box at 50 leaves
    // 538.
    const int32_t widest = *area - WinLeft() - 12;
    if (size.cx > widest) size.cx = std::max(widest, 0);
  }
  gdi::RECT r{0, 0, size.cx, size.cy};
  dc.DrawText(text.data(), static_cast<int>(text.size()), &r,
              gdi::DT_CALCRECT | gdi::DT_EXTERNALLEADING | gdi::DT_EXPANDTABS | gdi::DT_WORDBREAK);
  // Restoring deselects the new font, which GDI requires before it can be deleted.
  dc.RestoreDC(-1);
  if (font) gdi::DeleteObject(font);
  const gui::Point origin{WinLeft(), WinTop()};
  // Text measured as 80 by 16 with borders of 1 gives a box of 94 by 24; FillLayout's inset of 4
  // per side then leaves exactly 16 rows.
  box_ = gui::BoundingBox(origin, {r.right + LEFTTHICKNESS + RIGHTTHICKNESS + 12,
                                   r.bottom + TOPTHICKNESS + BOTTOMTHICKNESS + 6});
  return true;
}

}  // namespace kw
