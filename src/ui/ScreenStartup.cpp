/*
 * Decides whether windows come up on an X display or stay headless. OpenScreen consults
 * HeadlessForced only after finding a non-empty DISPLAY, and installs the backend only once it has
 * opened, so a failure leaves the desktop unchanged.
 */
#include "ui/ScreenStartup.h"

#include <cstdlib>

#include "core/kwIniFileSpec.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/X11Backend.h"
#include "platform/runtime/Text.h"

namespace kw {

bool HeadlessForced() {
  if (const char* env = std::getenv("KW_HEADLESS")) {
    const std::string v = env;
    // An empty value or "0" does not force a screen: the ini setting is still read and can force
    // headless.
    if (!v.empty() && v != "0") return true;
  }
  const std::string setting =
      rt::Upper(kwIniFileSpec::Engine().GetString("Engine", "Headless", std::string()));
  return setting == "1" || (!setting.empty() && (setting[0] == 'Y' || setting[0] == 'T'));
}

bool OpenScreen() {
  gui::Desktop& desktop = gui::Desktop::Current();
  if (desktop.GetBackend()) return true;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display || HeadlessForced()) return false;
  std::unique_ptr<gui::Backend> backend = gui::OpenX11Backend(desktop, display);
  if (!backend) return false;
  desktop.SetBackend(std::move(backend));
  // Pages and their layout are measured in the screen's own pixels, as the controls are.
  gdi::SetScreenPixelsPerInch(desktop.Ppi());
  return true;
}

}  // namespace kw
