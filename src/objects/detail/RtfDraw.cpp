// The read side of the rich-text model: its accessors and its layout into a device rectangle.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "objects/GDIObjectCache.h"
#include "objects/ObjectInterfaces.h"
#include "objects/RTF.h"
#include "objects/kwDrawText.h"
#include "platform/gdi/DC.h"

namespace kw {
namespace {

// The context whose capabilities describe the page: the printer's, else the drawn one.
const gdi::DC* CapsContext(const DrawDevice& device) {
  if (const gdi::DC* dc = device.PrinterDeviceContext()) return dc;
  return device.DeviceContext();
}

int32_t Caps(const DrawDevice& device, int index, int32_t fallback) {
  const gdi::DC* dc = CapsContext(device);
  const int v = dc ? dc->GetDeviceCaps(index) : 0;
  return v > 0 ? v : fallback;
}

}  // namespace

const char* RTF::TextBufferHandle() const {
  if (!valid_ || text_.empty()) return nullptr;
  return text_.data();
}

int32_t RTF::TextBufferLength() const {
  return valid_ ? static_cast<int32_t>(text_.size()) : -1;
}

DrawTextFont* RTF::FontTable() {
  return fonts_.empty() ? nullptr : &fonts_.front();
}
DrawTextColor* RTF::ColorTable() {
  return colors_.empty() ? nullptr : &colors_.front();
}
DrawTextParagraph* RTF::ParaProp() {
  return paragraphs_.empty() ? nullptr : &paragraphs_.front();
}
DrawTextRun* RTF::ChrProp() {
  return runs_.empty() ? nullptr : &runs_.front();
}

int32_t RTF::LastPrintedChar() const {
  return valid_ ? lastChar_ : -1;
}
int32_t RTF::LastPrintedRow() const {
  return valid_ ? lastRow_ : -1;
}

bool RTF::DrawText(const DrawDevice& device, const RtfDrawArgs& args) {
  if (!valid_) return false;
  const int32_t top = args.top.value_or(0);
  const int32_t left = args.left.value_or(0);
  int32_t height = 0, width = 0;
  if (args.height) {
    height = *args.height;
  } else {
    height = Caps(device, gdi::VERTRES, 0) - top;
  }
  if (args.width) {
    width = *args.width;
  } else {
    const int32_t printable = device.LogPrintAreaWidth();
    width = (printable > 0 ? printable : Caps(device, gdi::HORZRES, 0)) - left;
  }

  std::unique_ptr<GDIObjectCache> scratch;
  GDIObjectCache* cache = args.cache;
  if (!cache) {
    scratch = CreateGDICash();
    cache = scratch.get();
  }

  DrawTextState s;
  s.text = TextBufferHandle();
  s.length = static_cast<int32_t>(text_.size());
  s.current = args.start.value_or(1);
  s.left = left;
  s.top = top;
  // Wide sums stay within 32 bits whatever rectangle a host hands in.
  s.right =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{left} + width - 1, INT32_MIN, INT32_MAX));
  s.bottom =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{top} + height - 1, INT32_MIN, INT32_MAX));
  s.target = device.DeviceContext();
  s.printer = device.PrinterDeviceContext();
  s.screen = device.ScreenDeviceContext();
  s.output = args.output ? 1 : 0;
  s.clip = 0;
  s.fonts = FontTable();
  s.colors = ColorTable();
  s.paragraph = ParaProp();
  s.run = ChrProp();
  s.cache = cache;
  // Point sizes and twips count in the report's logical pixels, not the printer's.
  s.ppiY = device.LogPixelsPerInchY();
  s.ppiX = device.LogPixelsPerInchX();

  if (s.text) {
    kwDrawText(s);
    lastChar_ = s.current - 1;
    lastRow_ = s.linePos;
  } else {
    lastChar_ = 0;
    lastRow_ = top;
  }

  if (scratch) {
    // The contexts let go of the scratch font before it is deleted with the cache.
    for (gdi::DC* dc : {s.target, s.printer, s.screen})
      if (dc) dc->SelectObject(gdi::GetStockObject(gdi::SYSTEM_FONT));
  }
  return true;
}

}  // namespace kw
