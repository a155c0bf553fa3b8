#pragma once
// Device contexts that draw nothing: the screen ("desktop") DC for measuring, a printer-like
// information context of a given resolution, and the compatible memory context of the export
// replay. They keep the full GDI state, so measuring and playing records into them works.

#include <memory>

#include "platform/gdi/DC.h"

namespace gdi {

class MeasureDC : public DC {
 public:
  explicit MeasureDC(const DeviceCaps& caps) : DC(caps) {}

  // Nothing is drawn: text is not laid out, only measured where it moves the current position.
  bool ExtTextOut(int, int, std::uint32_t, const RECT*, const char* s, int n,
                  const int* dx) override {
    return advanceTextPosition(s, n, dx);
  }

 protected:
  void DeviceShape(const gdi::DeviceShape&, const DrawState&) override {}
  void DevicePolyline(const POINT*, int, const DrawState&) override {}
  void DeviceFillRegion(const Region&, const DeviceBrush&, const DrawState&) override {}
  void DeviceText(const DeviceTextRun&, const DrawState&) override {}
  void DeviceStretchDib(const Dib&, const RECT&, const RECT&, std::uint32_t,
                        const DrawState&) override {}
  void DevicePatBlt(const RECT&, std::uint32_t, const DrawState&) override {}
};

// Resolution of the screen, a configured constant (96 unless set; KW_SCREEN_PPI in the
// environment overrides the default at first use). Values outside 24..1200 are refused.
int ScreenPixelsPerInch();
bool SetScreenPixelsPerInch(int ppi);

// The desktop DC: screen resolution, a 1920 x 1080 display.
std::unique_ptr<DC> GetScreenDC();
// A printer-like information context: `ppi` in both directions, a sheet of the given size in
// device pixels with printable offsets.
std::unique_ptr<DC> CreateInfoDC(int ppi, int sheetWidth, int sheetHeight, int offsetX = 0,
                                 int offsetY = 0);
// A memory context with the capabilities of `reference` (the export replay's measuring DC).
std::unique_ptr<DC> CreateCompatibleDC(const DC& reference);

}  // namespace gdi
