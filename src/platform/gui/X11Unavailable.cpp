// Builds without Xlib: there is no on-screen backend and the layer stays headless.
#include "platform/gui/X11Backend.h"

namespace gui {

std::unique_ptr<Backend> OpenX11Backend(Desktop&, const char*) {
  return nullptr;
}

std::uint64_t X11PresentCount(const Backend&) {
  return 0;
}

unsigned long X11WindowOf(const Backend&, const Window&) {
  return 0;
}

}  // namespace gui
