// Key strokes sent to a window through the X server, as the tests that drive windows on Xvfb
// send them.
#pragma once

#include <X11/Xlib.h>

namespace kwtest {

// A press and a release of `sym` sent to window `w` on `d`, flushed.
inline void SendKey(Display* d, Window w, KeySym sym) {
  for (int type : {KeyPress, KeyRelease}) {
    XEvent ev{};
    ev.xkey.type = type;
    ev.xkey.display = d;
    ev.xkey.window = w;
    ev.xkey.keycode = XKeysymToKeycode(d, sym);
    ev.xkey.same_screen = True;
    XSendEvent(d, w, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &ev);
  }
  XFlush(d);
}

}  // namespace kwtest
