/*
 * Gives each top-level window an X window that shows its surface, and turns X events into the
 * desktop's mouse, key and close messages. Input runs from PumpInput, which drains the Xlib queue,
 * to Handle, which finds the target window by its X id and calls the Desktop. Pixels run the other
 * way: Present copies a rectangle of the surface to the server. The X window is made when its
 * top-level is first shown; before that, Present and CursorChanged do nothing for it. The handle,
 * X id and size maps are filled together in Create and must be emptied together in
 * WindowDestroyed.
 */
#include "platform/gui/X11Backend.h"

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <map>

#include "platform/gdi/ImageDC.h"
#include "platform/gui/Window.h"
#include "platform/runtime/Text.h"

// Xlib last: its macros (Status, None, Bool, ...) must not meet our headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

namespace gui {

namespace {

// Limits for taking a second press as a double click, both inclusive. The slop is in pixels and is
// checked on each axis separately.
constexpr unsigned long kDoubleClickMs = 500;
constexpr int kDoubleClickSlop = 4;

// Returns 0 for a key with no virtual code, and Handle then sends no key message. Both cases of a
// letter give the capital's code: XK_c and XK_C both become 'C'.
int VirtualKey(KeySym ks) {
  switch (ks) {
    case XK_Escape:
      return VK_ESCAPE;
    case XK_Return:
    case XK_KP_Enter:
      return VK_RETURN;
    // With Shift held, X commonly reports Tab as ISO_Left_Tab, so both must map to the same key.
    case XK_Tab:
    case XK_ISO_Left_Tab:
      return VK_TAB;
    case XK_BackSpace:
      return VK_BACK;
    case XK_Delete:
      return VK_DELETE;
    case XK_Left:
      return VK_LEFT;
    case XK_Up:
      return VK_UP;
    case XK_Right:
      return VK_RIGHT;
    case XK_Down:
      return VK_DOWN;
    case XK_Prior:
      return VK_PRIOR;
    case XK_Next:
      return VK_NEXT;
    case XK_Home:
      return VK_HOME;
    case XK_End:
      return VK_END;
    case XK_space:
      return VK_SPACE;
    case XK_F1:
      return VK_F1;
    default:
      break;
  }
  if (ks >= XK_a && ks <= XK_z) return static_cast<int>('A' + (ks - XK_a));
  if (ks >= XK_A && ks <= XK_Z) return static_cast<int>('A' + (ks - XK_A));
  // Only the digit keysyms themselves match. A shifted digit arrives as its symbol's keysym,
  // yields 0 here and reaches the desktop as a character alone.
  if (ks >= XK_0 && ks <= XK_9) return static_cast<int>('0' + (ks - XK_0));
  return 0;
}

// Owns the display connection it is given and closes it in the destructor. The Desktop is held by
// reference, so it must still exist whenever events are pumped.
class X11Backend final : public Backend {
 public:
  X11Backend(Desktop& d, Display* dpy) : desktop_(d), dpy_(dpy) {
    wmProtocols_ = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    wmDelete_ = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
    netType_ = XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE", False);
    netDialog_ = XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    const int s = DefaultScreen(dpy_);
    const Rect screen = Rect::FromXYWH(0, 0, DisplayWidth(dpy_, s), DisplayHeight(dpy_, s));
    desktop_.SetScreen(screen, screen);
    // The screen's resolution from its physical size, rounded to the usual steps.
    const int mm = DisplayWidthMM(dpy_, s);
    // A width of 0 mm means the size is unknown, and the desktop keeps the resolution it had.
    // Otherwise 1920 pixels over 508 mm give 96, 2560 give 128 and so 144, and 3840 give 192.
    if (mm > 0) {
      const int ppi = static_cast<int>(DisplayWidth(dpy_, s) * 254 / (mm * 10));
      desktop_.SetPpi(ppi >= 120 ? (ppi >= 168 ? 192 : 144) : 96);
    }
  }

  ~X11Backend() override {
    // Windows and cursors are released while the connection is still open, since both calls need
    // it.
    for (auto& [h, xw] : windows_) XDestroyWindow(dpy_, xw);
    for (auto& [n, c] : cursors_) XFreeCursor(dpy_, c);
    XCloseDisplay(dpy_);
  }

  unsigned long XWindowOf(const Window& w) const {
    auto it = windows_.find(w.GetHandle());
    return it == windows_.end() ? 0 : it->second;
  }

  // Returns whether at least one event was taken, even one for a window not known here. Requests
  // are flushed first so that the server has them before the thread sleeps.
  bool PumpInput(bool block, int timeoutMs) override {
    XFlush(dpy_);
    // Xlib may already have read events into its own queue, where poll on the socket can't see
    // them. Without the XPending test the call could sleep with input waiting.
    if (block && XPending(dpy_) == 0) {
      pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
      poll(&p, 1, timeoutMs);
    }
    bool any = false;
    while (XPending(dpy_) > 0) {
      XEvent ev;
      XNextEvent(dpy_, &ev);
      Handle(ev);
      any = true;
    }
    return any;
  }

  // The area is in surface coordinates, which are also the X window's: both start at the top of
  // the menu bar strip.
  void Present(Window& top, const Rect& area) override {
    auto it = windows_.find(top.GetHandle());
    if (it == windows_.end() || !top.IsVisible()) return;
    gdi::ImageDC* s = desktop_.SurfaceFor(top);
    if (!s) return;
    Rect r = area.Intersect(Rect::FromXYWH(0, 0, s->width(), s->height()));
    // Sizes set by the program (SetWindowPos, maximise) reach the X window here; the window
    // then shows the whole surface.
    Dimension& known = sizes_[top.GetHandle()];
    // The recorded size is the last one set by this class, not the one ConfigureNotify reports.
    // After a user's resize it is therefore stale too, and the next Present sends the whole
    // surface.
    if (known.width != s->width() || known.height != s->height()) {
      known = {s->width(), s->height()};
      XResizeWindow(dpy_, it->second, static_cast<unsigned>(s->width()),
                    static_cast<unsigned>(s->height()));
      r = Rect::FromXYWH(0, 0, s->width(), s->height());
    }
    if (r.IsEmpty()) return;
    // The surface's rows are 32-bit pixels 0x00RRGGBB in host order: a ZPixmap of the
    // default 24-bit visual. XPutImage only queues the request, so the loop never waits on
    // the server; only the changed rectangle travels.
    const int scr = DefaultScreen(dpy_);
    // The image only wraps the surface's memory without copying it. XPutImage just reads the
    // pixels, which is why casting away const is acceptable.
    XImage* img = XCreateImage(dpy_, DefaultVisual(dpy_, scr), 24, ZPixmap, 0,
                               reinterpret_cast<char*>(const_cast<unsigned char*>(s->data())),
                               static_cast<unsigned>(s->width()),
                               static_cast<unsigned>(s->height()), 32, s->stride());
    if (!img) return;
    // XCreateImage assumes the server's byte order, while the rows are in this machine's. The
    // first byte of a 16-bit 1 tells which that is, and Xlib can then swap bytes if the two
    // differ.
    const std::uint16_t probe = 1;
    const bool little = *reinterpret_cast<const unsigned char*>(&probe) == 1;
    img->byte_order = little ? LSBFirst : MSBFirst;
    img->bitmap_bit_order = img->byte_order;
    XPutImage(dpy_, it->second, DefaultGC(dpy_, scr), img, r.left, r.top, r.left, r.top,
              static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()));
    img->data = nullptr;  // the surface's rows stay the surface's
    // This call frees the image's data along with its structure, so the pointer has to be cleared
    // beforehand.
    XDestroyImage(img);
    ++presents_;
    XFlush(dpy_);
  }

  std::uint64_t Presents() const { return presents_; }

  // Hiding only unmaps the X window; it stays in the maps and the next show reuses it.
  void WindowShown(Window& top, bool visible) override {
    auto it = windows_.find(top.GetHandle());
    if (!visible) {
      if (it != windows_.end()) XUnmapWindow(dpy_, it->second);
      XFlush(dpy_);
      return;
    }
    ::Window xw = it == windows_.end() ? Create(top) : it->second;
    XMapRaised(dpy_, xw);
    XFlush(dpy_);
  }

  void WindowDestroyed(Window& top) override {
    auto it = windows_.find(top.GetHandle());
    if (it == windows_.end()) return;
    // The entry in windows_ goes last because the other steps read the handle and X id from it.
    // Events still queued for this window then find no match in byX_ and are dropped.
    byX_.erase(it->second);
    sizes_.erase(it->first);
    XDestroyWindow(dpy_, it->second);
    windows_.erase(it);
    XFlush(dpy_);
  }

  // Numbers not listed in the switch keep the arrow.
  void CursorChanged(Window& top, const Pointer& p) override {
    auto it = windows_.find(top.GetHandle());
    if (it == windows_.end()) return;
    unsigned shape = XC_left_ptr;
    switch (p.SystemNumber()) {
      case POINTER_HOURGLASS:
        shape = XC_watch;
        break;
      case POINTER_CROSSHAIRS:
        shape = XC_crosshair;
        break;
      case POINTER_IBEAM:
        shape = XC_xterm;
        break;
      case 0:
        shape = XC_crosshair;
        break;  // resource cursors (the zoom lens) as a crosshair
      default:
        break;
    }
    // Each font cursor is created once per shape and shared by the windows that use it. The
    // destructor frees it, so it must not be freed when a window goes.
    auto c = cursors_.find(shape);
    if (c == cursors_.end()) c = cursors_.emplace(shape, XCreateFontCursor(dpy_, shape)).first;
    XDefineCursor(dpy_, it->second, c->second);
    XFlush(dpy_);
  }

  void Beep() override {
    // A percent of 0 rings at the keyboard's base volume.
    XBell(dpy_, 0);
    XFlush(dpy_);
  }

  // Uses the steady clock, so setting the system time can't make it jump. Only differences between
  // two readings mean anything.
  std::uint64_t NowMs() override {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }

 private:
  ::Window Create(Window& top) {
    // Leaves the new window unmapped for WindowShown to map. Call it only when the top-level has
    // no X window yet, or the map entries of the old one would be overwritten.
    const int scr = DefaultScreen(dpy_);
    // The X window shows the surface: the menu bar strip and the client area.
    Point at = top.ClientToScreen({0, 0});
    // The client origin lies below the menu bar, so the window starts higher and is taller by the
    // bar. A client origin at y 120 with a 20-pixel bar puts the window at y 100.
    at.y -= top.MenuBarHeight();
    Dimension c = top.CanvasArea();
    c.height += top.MenuBarHeight();
    ::Window xw = XCreateSimpleWindow(dpy_, RootWindow(dpy_, scr), at.x, at.y,
                                      static_cast<unsigned>(std::max(1, c.width)),
                                      static_cast<unsigned>(std::max(1, c.height)), 0,
                                      BlackPixel(dpy_, scr), WhitePixel(dpy_, scr));
    // Input is selected before the window is mapped, so the first Expose is not missed.
    // StructureNotifyMask brings the ConfigureNotify events that report a resize.
    XSelectInput(dpy_, xw,
                 ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                     KeyPressMask | StructureNotifyMask);
    // The caption is cp1252: Latin-1 for the old property, UTF-8 for the one window
    // managers read today.
    XStoreName(dpy_, xw, top.Caption().c_str());
    const std::string title = rt::ToUtf8(top.Caption());
    XChangeProperty(dpy_, xw, XInternAtom(dpy_, "_NET_WM_NAME", False),
                    XInternAtom(dpy_, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    // Asks the window manager to send a message on close, which Handle receives as ClientMessage.
    // Without this, closing the window would normally cut the whole connection.
    XSetWMProtocols(dpy_, xw, &wmDelete_, 1);
    XSizeHints hints{};
    // These flags present the place and size as the user's choice, which window managers tend to
    // respect more than a program's.
    hints.flags = USPosition | USSize;
    hints.x = at.x;
    hints.y = at.y;
    hints.width = c.width;
    hints.height = c.height;
    XSetWMNormalHints(dpy_, xw, &hints);
    // Dialogs are transient for their owner's window, which is how modality shows.
    if (Window* owner = top.Owner()) {
      // The owner may be a control inside a window, hence TopLevel. If that window has no X window
      // yet, the hint is left out.
      auto o = windows_.find(owner->TopLevel()->GetHandle());
      if (o != windows_.end()) XSetTransientForHint(dpy_, xw, o->second);
    }
    if (top.Style() & DS_MODALFRAME)
      XChangeProperty(dpy_, xw, netType_, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&netDialog_), 1);
    windows_[top.GetHandle()] = xw;
    byX_[xw] = top.GetHandle();
    sizes_[top.GetHandle()] = c;
    return xw;
  }

  Window* TopOf(::Window xw) const {
    auto it = byX_.find(xw);
    return it == byX_.end() ? nullptr : desktop_.FromHandle(it->second);
  }

  void Handle(const XEvent& ev) {
    Window* top = TopOf(ev.xany.window);
    if (!top) return;
    switch (ev.type) {
      case Expose:
        // The server lost these pixels: they come again from the surface as they are.
        Present(*top,
                Rect::FromXYWH(ev.xexpose.x, ev.xexpose.y, ev.xexpose.width, ev.xexpose.height));
        break;
      case ButtonPress:
      case ButtonRelease: {
        const unsigned b = ev.xbutton.button;
        // Higher numbers are the wheel and extra buttons, which are dropped.
        if (b < 1 || b > 3) break;
        const int button = b == 1 ? 1 : b == 3 ? 2 : 3;  // X numbers the middle button 2
        // Moves y from the X window to the client area. With a 20-pixel bar, a click at y 5
        // becomes -15, so a negative y lies in the menu bar.
        const Point p{ev.xbutton.x, ev.xbutton.y - top->MenuBarHeight()};
        std::uint32_t msg = (button == 1   ? WM_LBUTTONDOWN
                             : button == 2 ? WM_RBUTTONDOWN
                                           : WM_MBUTTONDOWN);
        if (ev.type == ButtonRelease) {
          // Relies on the message numbering: for each button, up is down plus 1 and double click
          // is down plus 2.
          msg += 1;
        } else {
          // Presses at (10, 10) and (13, 12), 400 ms apart, with the same button in the same
          // window, count as a double click.
          const bool dbl = lastButton_ == button && lastWindow_ == ev.xany.window &&
                           ev.xbutton.time - lastTime_ <= kDoubleClickMs &&
                           std::abs(p.x - lastPos_.x) <= kDoubleClickSlop &&
                           std::abs(p.y - lastPos_.y) <= kDoubleClickSlop;
          if (dbl) {
            msg += 2;
            // Forgets the press, so a quick third one starts a new single click instead of a
            // second double.
            lastButton_ = 0;
          } else {
            lastButton_ = button;
            lastTime_ = ev.xbutton.time;
            lastPos_ = p;
            lastWindow_ = ev.xany.window;
          }
        }
        const int keys = ev.type == ButtonRelease ? 0
                                                  : (button == 1   ? MK_LBUTTON
                                                     : button == 2 ? MK_RBUTTON
                                                                   : MK_MBUTTON);
        desktop_.DeliverMouse(*top, msg, p, keys);
        break;
      }
      case MotionNotify:
        desktop_.DeliverMouse(*top, WM_MOUSEMOVE,
                              {ev.xmotion.x, ev.xmotion.y - top->MenuBarHeight()}, 0);
        break;
      case KeyPress: {
        // XLookupString wants a pointer to a non-const event, so it gets a copy.
        XKeyEvent k = ev.xkey;
        char buf[8] = {};
        KeySym ks = 0;
        const int n = XLookupString(&k, buf, sizeof buf, &ks, nullptr);
        // One press can send two messages, key first: the A key gives the code 'A', then the
        // character 'a'. Escape gives only the key, as its character is below 0x20.
        const int vk = VirtualKey(ks);
        if (vk) desktop_.DeliverKey(vk);
        // Printable characters also arrive as characters (Latin-1 is cp1252 there).
        if (n == 1 && static_cast<unsigned char>(buf[0]) >= 0x20 && buf[0] != 0x7F)
          desktop_.DeliverChar(buf[0]);
        break;
      }
      case ClientMessage:
        // Closing is passed on as a system command for the window to act on. The X window itself
        // goes only through WindowDestroyed.
        if (ev.xclient.message_type == wmProtocols_ &&
            static_cast<Atom>(ev.xclient.data.l[0]) == wmDelete_)
          desktop_.SendMessage(top->GetHandle(), WM_SYSCOMMAND, SC_CLOSE);
        break;
      case ConfigureNotify: {
        Dimension c = top->CanvasArea();
        c.height += top->MenuBarHeight();
        // A plain move, or the echo of a resize made by Present, matches the current size and
        // stops here, so the two sides don't keep resizing each other.
        if (ev.xconfigure.width != c.width || ev.xconfigure.height != c.height) {
          Rect nc = top->NonClientInsets();
          // SetWindowPos takes the outer size, but the X height already holds the menu bar, so the
          // bar comes off the top inset. With side and bottom insets of 4, a top of 43 and a bar
          // of 20, 400 by 300 becomes 408 by 327.
          nc.top -= top->MenuBarHeight();
          top->SetWindowPos(Rect::FromXYWH(0, 0, ev.xconfigure.width + nc.left + nc.right,
                                           ev.xconfigure.height + nc.top + nc.bottom),
                            true, false);
        }
        break;
      }
      default:
        break;
    }
  }

  Desktop& desktop_;
  Display* dpy_;
  Atom wmProtocols_, wmDelete_, netType_, netDialog_;
  // This map and byX_ are inverses of each other and must change together.
  std::map<gui::Handle, ::Window> windows_;
  std::map<::Window, gui::Handle> byX_;
  std::map<unsigned, Cursor> cursors_;
  std::map<gui::Handle, Dimension> sizes_;
  // The last press, kept for spotting double clicks; 0 means there is none to pair with.
  int lastButton_ = 0;
  Time lastTime_ = 0;
  Point lastPos_;
  ::Window lastWindow_ = 0;
  std::uint64_t presents_ = 0;
};

}  // namespace

std::unique_ptr<Backend> OpenX11Backend(Desktop& desktop, const char* name) {
  Display* dpy = XOpenDisplay(name);
  if (!dpy) return nullptr;
  // Present sends 24-bit images for the default visual, so a shallower screen is refused. The
  // connection has no owner yet and must be closed by hand.
  if (DefaultDepth(dpy, DefaultScreen(dpy)) < 24) {
    XCloseDisplay(dpy);
    return nullptr;
  }
  return std::make_unique<X11Backend>(desktop, dpy);
}

std::uint64_t X11PresentCount(const Backend& backend) {
  // The pointer form of dynamic_cast gives null for another kind of backend instead of throwing.
  const auto* x = dynamic_cast<const X11Backend*>(&backend);
  return x ? x->Presents() : 0;
}

unsigned long X11WindowOf(const Backend& backend, const Window& w) {
  const auto* x = dynamic_cast<const X11Backend*>(&backend);
  return x ? x->XWindowOf(w) : 0;
}

}  // namespace gui
