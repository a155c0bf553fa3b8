// Lays out any text in a rectangle whose width, alignment and rotation the first bytes pick,
// once measuring and once drawing. Each call must end, and both must end at the same place.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "objects/GDIObjectCache.h"
#include "objects/ObjectInterfaces.h"
#include "objects/kwDrawText.h"
#include "platform/gdi/MeasureDC.h"

// Runs kwDrawText twice over the same text and settings, changing only the output flag, and keeps
// each pass's end position and line position for the comparison after the loop.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static auto printer = gdi::CreateInfoDC(96, 4000, 4000);
  static auto target = gdi::CreateInfoDC(96, 4000, 4000);
  // Ranges from 1 to 256, so the right edge always lies beyond the left one: byte 0 gives 10 to
  // 11.
  const int width = data[0] + 1;
  const int align = data[1] % 6;
  // Quarter turns in tenths of a degree, the unit of GDI escapement: byte 6 gives 6 % 4 = 2, so
  // 1800.
  const int rotation = (data[2] % 4) * 900;
  const int tabs = data[3] % 4;
  const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);

  int32_t endCurrent[2] = {0, 0}, endLine[2] = {0, 0};
  for (int pass = 0; pass < 2; ++pass) {
    auto cache = kw::CreateGDICash();
    kw::DrawTextFont font;
    std::strcpy(font.face.data(), "Arial");
    kw::DrawTextColor color;
    kw::DrawTextParagraph para;
    para.alignment = align;
    para.tabCount = tabs;
    for (int i = 0; i < tabs; ++i) para.tabs[i] = 720 * (i + 1);
    para.leftIndent = 100;
    para.firstIndent = 200;
    kw::DrawTextRun run;
    run.height = 20;
    run.escapement = run.orientation = rotation;
    kw::DrawTextRun second = run;
    // Starts just past the middle: 5 characters give 5 / 2 + 1 = 3. An empty text gives 1, beyond
    // its end.
    second.first = static_cast<int32_t>(text.size() / 2 + 1);
    second.bold = 1;
    second.font = 3;  // no such font: keeps the current one
    // The runs and the state are linked by plain pointers to this pass's locals, which must
    // outlive the kwDrawText call.
    run.next = &second;
    kw::DrawTextState s;
    s.text = text.data();
    s.length = static_cast<int32_t>(text.size());
    s.left = 10;
    s.top = 10;
    s.right = 10 + width;
    s.bottom = 600;
    s.target = target.get();
    s.printer = printer.get();
    s.output = pass;
    s.fonts = &font;
    s.colors = &color;
    s.paragraph = &para;
    s.run = &run;
    s.cache = cache.get();
    s.ppiX = s.ppiY = 96;
    kw::kwDrawText(s);
    endCurrent[pass] = s.current;
    endLine[pass] = s.linePos;
    kw::FixedDrawDevice device(target.get(), printer.get(), nullptr);
    kw::ResetGDICache(&device, cache.get());
  }
  if (endCurrent[0] != endCurrent[1] || endLine[0] != endLine[1]) std::abort();
  return 0;
}
