/*
 * Builds the measuring DCs by filling in a DeviceCaps for each kind. The screen resolution behind
 * them is one atomic value for the whole process, set up on first use. GetScreenDC reads it when
 * called, so a change reaches only the screen DCs made afterwards.
 */
#include "platform/gdi/MeasureDC.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace gdi {
namespace {

int initialScreenPpi() {
  const char* env = std::getenv("KW_SCREEN_PPI");
  if (env) {
    // Text that is not a number makes atoi give 0, which fails the range check and leaves 96.
    int v = std::atoi(env);
    if (v >= 24 && v <= 1200) return v;
  }
  return 96;
}

std::atomic<int>& screenPpi() {
  static std::atomic<int> ppi{initialScreenPpi()};
  return ppi;
}

}  // namespace

int ScreenPixelsPerInch() {
  return screenPpi().load();
}

bool SetScreenPixelsPerInch(int ppi) {
  if (ppi < 24 || ppi > 1200) return false;
  screenPpi().store(ppi);
  return true;
}

std::unique_ptr<DC> GetScreenDC() {
  DeviceCaps caps;
  caps.technology = DT_RASDISPLAY;
  caps.ppiX = caps.ppiY = ScreenPixelsPerInch();
  caps.width = 1920;
  caps.height = 1080;
  return std::make_unique<MeasureDC>(caps);
}

std::unique_ptr<DC> CreateInfoDC(int ppi, int sheetWidth, int sheetHeight, int offsetX,
                                 int offsetY) {
  if (ppi < 1 || ppi > 10000 || sheetWidth < 1 || sheetHeight < 1) return nullptr;
  DeviceCaps caps;
  caps.technology = DT_RASPRINTER;
  caps.ppiX = caps.ppiY = ppi;
  caps.physicalWidth = sheetWidth;
  caps.physicalHeight = sheetHeight;
  caps.offsetX = std::max(0, offsetX);
  caps.offsetY = std::max(0, offsetY);
  // The offset comes off both sides: a sheet 5100 wide with offset 150 leaves 4800. The floor of 1
  // covers offsets that use up the sheet.
  caps.width = std::max(1, sheetWidth - 2 * caps.offsetX);
  caps.height = std::max(1, sheetHeight - 2 * caps.offsetY);
  return std::make_unique<MeasureDC>(caps);
}

std::unique_ptr<DC> CreateCompatibleDC(const DC& reference) {
  return std::make_unique<MeasureDC>(reference.caps());
}

}  // namespace gdi
