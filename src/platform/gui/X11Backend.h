// The on-screen backend over X11: top-level windows that show the layer's own surfaces,
// expose, mouse and keyboard input mapped to the layer's messages, real time for timers,
// cursors, placement, transient dialogs and the beep. Everything else (controls, painting,
// modal loops) stays in the layer, so on-screen windows behave as the headless ones do.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gui/Desktop.h"

namespace gui {

// Opens the X display `name` (null: $DISPLAY) for `desktop`; null when no display can be
// opened or the build has no X11 support. The caller hands it to Desktop::SetBackend.
std::unique_ptr<Backend> OpenX11Backend(Desktop& desktop, const char* name = nullptr);

// How many times `backend` (an X11 one; 0 for others) has sent window pixels to the server.
std::uint64_t X11PresentCount(const Backend& backend);

// The X window that shows top-level `w` (0 while it has none).
unsigned long X11WindowOf(const Backend& backend, const Window& w);

}  // namespace gui
