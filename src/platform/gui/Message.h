// Window messages: the numbered message, its parameters, and the numbers callers rely on.
//
// The numbers are the window system's own so that handler tables read one to one.
#pragma once

#include <cstdint>

#include "platform/gui/Geometry.h"

namespace gui {

// Opaque window handle; 0 is no window.
using Handle = std::uintptr_t;

struct Message {
  Handle hwnd = 0;
  std::uint32_t msg = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

// What a class's Dispatch answers: handled with a value, or passed on to the next in the chain.
struct Result {
  bool handled = false;
  std::intptr_t value = 0;
  static Result Handled(std::intptr_t v = 0) { return {true, v}; }
  static Result PassOn() { return {false, 0}; }
};

enum : std::uint32_t {
  WM_NULL = 0x0000,
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_MOVE = 0x0003,
  WM_SIZE = 0x0005,
  WM_ACTIVATE = 0x0006,
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,
  WM_ENABLE = 0x000A,
  WM_SETTEXT = 0x000C,
  WM_GETTEXT = 0x000D,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_ERASEBKGND = 0x0014,
  WM_SHOWWINDOW = 0x0018,
  WM_SETCURSOR = 0x0020,
  WM_GETMINMAXINFO = 0x0024,
  WM_QUERYDRAGICON = 0x0037,
  WM_NOTIFY = 0x004E,
  WM_NCHITTEST = 0x0084,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_INITDIALOG = 0x0110,
  WM_COMMAND = 0x0111,
  WM_SYSCOMMAND = 0x0112,
  WM_TIMER = 0x0113,
  WM_HSCROLL = 0x0114,
  WM_VSCROLL = 0x0115,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_RBUTTONDBLCLK = 0x0206,
  WM_MBUTTONDOWN = 0x0207,
  WM_MBUTTONUP = 0x0208,
  WM_MBUTTONDBLCLK = 0x0209,
  WM_MDIACTIVATE = 0x0222,
  WM_CAPTURECHANGED = 0x0215,
  WM_USER = 0x0400,
  BM_GETCHECK = 0x00F0,
  BM_SETCHECK = 0x00F1,
  BM_GETSTATE = 0x00F2,
  BM_SETSTATE = 0x00F3,
  BM_SETSTYLE = 0x00F4,
  BM_CLICK = 0x00F5,
  LB_SETHORIZONTALEXTENT = 0x0194,
  // First number handed out for registered messages.
  kFirstRegisteredMessage = 0xC000,
};

// Command ids of dialogs and message boxes, numbered as the window system does.
enum : int {
  IDOK = 1,
  IDCANCEL = 2,
  IDABORT = 3,
  IDRETRY = 4,
  IDIGNORE = 5,
  IDYES = 6,
  IDNO = 7,
};

// WM_SYSCOMMAND codes (compare with wParam & 0xFFF0).
enum : std::uint32_t {
  SC_SIZE = 0xF000,
  SC_MINIMIZE = 0xF020,
  SC_MAXIMIZE = 0xF030,
  SC_CLOSE = 0xF060,
  SC_RESTORE = 0xF120
};

// Notification codes carried in the high word of WM_COMMAND's wParam.
enum : int {
  BN_CLICKED = 0,
  LBN_SELCHANGE = 1,
  LBN_DBLCLK = 2,
  CBN_SELCHANGE = 1,
  EN_CHANGE = 0x300
};

// Scroll-bar actions (low word of WM_HSCROLL / WM_VSCROLL's wParam).
enum : int {
  SB_LINEUP = 0,
  SB_LINELEFT = 0,
  SB_LINEDOWN = 1,
  SB_LINERIGHT = 1,
  SB_PAGEUP = 2,
  SB_PAGELEFT = 2,
  SB_PAGEDOWN = 3,
  SB_PAGERIGHT = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6,
  SB_BOTTOM = 7,
  SB_ENDSCROLL = 8,
};

// Hit-test codes.
enum : int { HTCLIENT = 1 };

// WM_SIZE kinds.
enum : int { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };

// Show commands.
enum : int {
  SW_HIDE = 0,
  SW_SHOWNORMAL = 1,
  SW_SHOWMINIMIZED = 2,
  SW_SHOWMAXIMIZED = 3,
  SW_SHOW = 5,
  SW_RESTORE = 9
};

// Virtual-key codes.
enum : int {
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,
  VK_NEXT = 0x22,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_DELETE = 0x2E,
  VK_F1 = 0x70,
};

// Mouse-key flags in wParam of mouse messages.
enum : int { MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8, MK_MBUTTON = 0x10 };

// Answer of WM_GETMINMAXINFO handlers, passed by pointer in lParam.
struct MinMaxInfo {
  Point reserved;
  Point maxSize;
  Point maxPosition;
  Point minTrackSize;
  Point maxTrackSize;
};

// Common-dialog notification passed by pointer in WM_NOTIFY's lParam.
struct NotifyHeader {
  Handle hwndFrom = 0;
  std::uintptr_t idFrom = 0;
  int code = 0;
};
enum : int { CDN_INITDONE = -601 };

// Typed views of a message for the event methods.
struct MouseEvent {
  const Message& m;
  Point Position() const { return PointFromLParam(m.lParam); }
  // 1 left, 2 right, 3 middle (from the message number).
  int Button() const {
    switch (m.msg) {
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
      case WM_RBUTTONDBLCLK:
        return 2;
      case WM_MBUTTONDOWN:
      case WM_MBUTTONUP:
      case WM_MBUTTONDBLCLK:
        return 3;
      default:
        return 1;
    }
  }
  int Keys() const { return static_cast<int>(m.wParam); }
};

struct KeyEvent {
  const Message& m;
  int KeyCode() const { return static_cast<int>(m.wParam); }
};

struct ScrollEvent {
  const Message& m;
  Handle scrollBar = 0;
  int oldPosition = 0;
  int newPosition = 0;
  int Type() const { return static_cast<int>(LoWord(static_cast<std::intptr_t>(m.wParam))); }
};

struct ResizeEvent {
  const Message& m;
  int Kind() const { return static_cast<int>(m.wParam); }
  Dimension Size() const {
    return {static_cast<int>(LoWord(m.lParam)), static_cast<int>(HiWord(m.lParam))};
  }
};

struct MoveEvent {
  const Message& m;
  Point Origin() const { return PointFromLParam(m.lParam); }
};

struct ControlEvent {
  const Message& m;
  int ControlId() const { return static_cast<int>(LoWord(static_cast<std::intptr_t>(m.wParam))); }
  int Notification() const {
    return static_cast<int>(HiWord(static_cast<std::intptr_t>(m.wParam)));
  }
  Handle Control() const { return static_cast<Handle>(m.lParam); }
};

}  // namespace gui
