// Window style bits, numbered as the window system does so that templates carry them as-is.
#pragma once

#include <cstdint>

namespace gui {

enum : std::uint32_t {
  WS_POPUP = 0x80000000u,
  WS_CHILD = 0x40000000u,
  WS_MINIMIZE = 0x20000000u,
  WS_VISIBLE = 0x10000000u,
  WS_DISABLED = 0x08000000u,
  WS_CLIPSIBLINGS = 0x04000000u,
  WS_CLIPCHILDREN = 0x02000000u,
  WS_MAXIMIZE = 0x01000000u,
  WS_CAPTION = 0x00C00000u,
  WS_BORDER = 0x00800000u,
  WS_VSCROLL = 0x00200000u,
  WS_HSCROLL = 0x00100000u,
  WS_SYSMENU = 0x00080000u,
  WS_THICKFRAME = 0x00040000u,
  WS_GROUP = 0x00020000u,
  WS_TABSTOP = 0x00010000u,
  WS_MINIMIZEBOX = 0x00020000u,
  WS_MAXIMIZEBOX = 0x00010000u,
  // Dialog and control styles used by templates.
  DS_MODALFRAME = 0x80u,
  DS_CENTER = 0x800u,
  BS_DEFPUSHBUTTON = 0x1u,
  BS_AUTOCHECKBOX = 0x3u,
  BS_AUTORADIOBUTTON = 0x9u,
  BS_GROUPBOX = 0x7u,
  BS_ICON = 0x40u,
  BS_BITMAP = 0x80u,
  SS_LEFT = 0x0u,
  SS_CENTER = 0x1u,
  SS_RIGHT = 0x2u,
  SS_ICON = 0x3u,
  ES_MULTILINE = 0x4u,
  ES_AUTOVSCROLL = 0x40u,
  ES_READONLY = 0x800u,
  LBS_NOTIFY = 0x1u,
  LBS_SORT = 0x2u,
  LBS_MULTIPLESEL = 0x8u,
  LBS_USETABSTOPS = 0x80u,
  LBS_EXTENDEDSEL = 0x800u,
  CBS_DROPDOWNLIST = 0x3u,
  CBS_SORT = 0x100u,
  SBS_VERT = 0x1u,
};

}  // namespace gui
