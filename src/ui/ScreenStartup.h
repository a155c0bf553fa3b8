// Where the library's windows appear: on the X display that DISPLAY names when one can be
// reached, headless otherwise. Chosen once, at start-up; hosts make no call of their own.
#pragma once

#include <string>

namespace kw {

// True when headless is forced: the environment variable KW_HEADLESS holds anything but "" or
// "0", or key Headless of section Engine in KWWIN.INI is 1 (or a word starting with Y or T).
bool HeadlessForced();

// Opens the X11 backend for the current desktop when DISPLAY is set, headless is not forced and
// the display answers; answers whether windows now come on screen. Leaves a desktop that has a
// backend already as it is.
bool OpenScreen();

}  // namespace kw
