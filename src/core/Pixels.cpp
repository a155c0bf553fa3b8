/*
 * Reads the screen's resolution and measures text in the dialog font. InitPixels stores the
 * resolution for the Screen functions, which answer 96 until it has run; the Calc functions ask
 * the screen each time.
 */
#include "core/Pixels.h"

#include <memory>

#include "platform/gdi/DC.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/gui/Font.h"

namespace kw {

namespace {

constexpr int kLogPixelsX = 88;
constexpr int kLogPixelsY = 90;

struct ScreenPixels {
  int h = 96;
  int v = 96;
};

ScreenPixels& Pixels() {
  static ScreenPixels pixels;
  return pixels;
}

int ScreenCaps(int index) {
  std::unique_ptr<gdi::DC> dc = gdi::GetScreenDC();
  int value = dc ? dc->GetDeviceCaps(index) : 0;
  // Without a screen DC, or with a useless answer, 96 stands in, so callers get a positive number.
  return value > 0 ? value : 96;
}

gui::Font& DialogFont(bool bold) {
  // Both fonts are made together on the first call, as the dialogs expect.
  static gui::Font plain("Verdana", 9, false);
  static gui::Font boldFont("Verdana Bold", 9, true);
  return bold ? boldFont : plain;
}

}  // namespace

int CalcHPixelsPerInch() {
  return ScreenCaps(kLogPixelsX);
}

int CalcVPixelsPerInch() {
  return ScreenCaps(kLogPixelsY);
}

void InitPixels() {
  Pixels().h = CalcHPixelsPerInch();
  Pixels().v = CalcVPixelsPerInch();
}

int ScreenHPixelsPerInch() {
  return Pixels().h;
}

int ScreenVPixelsPerInch() {
  return Pixels().v;
}

gdi::HFONT GetKWFont(bool bold) {
  // Uses the resolution read now, not the one InitPixels stored.
  return DialogFont(bold).Handle(CalcVPixelsPerInch());
}

int CalcTextWidth(const std::string& text) {
  if (text.empty()) return 0;
  std::unique_ptr<gdi::DC> dc = gdi::GetScreenDC();
  if (!dc) return 0;
  gdi::HGDIOBJ previous = dc->SelectObject(GetKWFont(false));
  gdi::SIZE size{};
  bool ok = dc->GetTextExtentPoint32(text.data(), static_cast<int>(text.size()), &size);
  // The shared font outlives this DC, so the earlier one is selected back before the DC goes.
  dc->SelectObject(previous);
  return ok ? size.cx : 0;
}

}  // namespace kw
