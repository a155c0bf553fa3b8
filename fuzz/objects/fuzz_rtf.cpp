// Reads any bytes as a rich-text document and lays the model out, measuring only. The reader
// must end cleanly on damaged input, and the model it builds must be one the layout can walk:
// lists that end, runs and paragraphs in text order, faces that are terminated.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "objects/ObjectInterfaces.h"
#include "objects/RTF.h"
#include "platform/gdi/MeasureDC.h"

namespace {

template <class T>
size_t Walk(const T* p, size_t limit) {
  size_t n = 0;
  for (; p; p = p->next)
    if (++n > limit) std::abort();
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto printer = gdi::CreateInfoDC(96, 2000, 2000);
  static kw::FixedDrawDevice device(printer.get(), printer.get(), nullptr, 2000);
  std::string doc = "{\\rtf1";
  doc.append(reinterpret_cast<const char*>(data), size);

  kw::RTF rtf;
  const bool ok = rtf.LoadRTFFromDynaString(doc);
  if (ok != rtf.IsValid() || ok != (rtf.Error() == kw::kRtfOk)) std::abort();

  const size_t limit = doc.size() + 2;
  Walk(rtf.FontTable(), limit);
  Walk(rtf.ColorTable(), limit);
  Walk(rtf.ParaProp(), limit);
  Walk(rtf.ChrProp(), limit);
  for (const kw::DrawTextFont* f = rtf.FontTable(); f; f = f->next)
    if (f->face.back() != '\0') std::abort();
  int32_t last = 0;
  for (const kw::DrawTextRun* r = rtf.ChrProp(); r; r = r->next) {
    if (r->first <= last) std::abort();
    last = r->first;
  }
  if (!ok) return 0;
  if (rtf.TextBufferLength() < 0 || static_cast<size_t>(rtf.TextBufferLength()) > doc.size())
    std::abort();
  for (const kw::DrawTextParagraph* p = rtf.ParaProp(); p; p = p->next)
    if (p->last < 1 || p->last > rtf.TextBufferLength()) std::abort();

  // Keep the layout small so each input stays quick.
  if (rtf.TextBufferLength() > 2000) return 0;
  kw::RtfDrawArgs args;
  args.height = 1000;
  args.width = 300;
  args.output = false;
  if (!rtf.DrawText(device, args)) std::abort();
  if (rtf.LastPrintedChar() < 0) std::abort();
  return 0;
}
