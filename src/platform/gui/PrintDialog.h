// The print dialog and the print-setup dialog, built from our own controls over the drawing
// layer's printer catalogue. They read and replace the caller's printer settings (DevMode,
// DevNames), flags, page range and copies, and report failures with the window system's
// extended error numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/gdi/DevMode.h"
#include "platform/gdi/DevNames.h"
#include "platform/gdi/PrinterCatalogue.h"
#include "platform/gui/Message.h"

namespace gui {

class Window;

// Dialog flags, numbered as the window system does.
enum : std::uint32_t {
  PD_ALLPAGES = 0x0,
  PD_SELECTION = 0x1,
  PD_PAGENUMS = 0x2,
  PD_NOSELECTION = 0x4,
  PD_NOPAGENUMS = 0x8,
  PD_COLLATE = 0x10,
  PD_PRINTTOFILE = 0x20,
  PD_PRINTSETUP = 0x40,
  PD_RETURNDEFAULT = 0x400,
  PD_ENABLEPRINTHOOK = 0x1000,
  PD_USEDEVMODECOPIESANDCOLLATE = 0x40000,
  PD_DISABLEPRINTTOFILE = 0x80000,
  PD_HIDEPRINTTOFILE = 0x100000,
};

// Extended errors (0: cancelled by the user, or no error).
enum : std::uint32_t {
  PDERR_NODEFAULTPRN = 0x1008,
  PDERR_RETDEFFAILURE = 0x1009,
  PDERR_PRINTERNOTFOUND = 0x100B,
  PDERR_DEFAULTDIFFERENT = 0x100C,
};

// Control ids of the two dialogs (the window system's own).
enum : int {
  kPrinterCombo = 0x473,
  kCopiesEdit = 0x482,
  kCollateCheck = 0x411,
  kPrintToFileCheck = 0x410,
  kAllPagesRadio = 0x420,
  kSelectionRadio = 0x421,
  kPagesRadio = 0x422,
  kFromEdit = 0x480,
  kToEdit = 0x481,
  kPaperCombo = 0x471,
  kSourceCombo = 0x472,
  kPortraitRadio = 0x420,
  kLandscapeRadio = 0x421,
};

// The block both dialogs read and write.
struct PrintDlgData {
  Window* owner = nullptr;
  std::optional<gdi::DevMode> devMode;
  std::optional<gdi::DevNames> devNames;
  std::uint32_t flags = 0;
  int fromPage = 0;
  int toPage = 0;
  int minPage = 1;
  int maxPage = 32000;
  int copies = 1;
  // Called with WM_INITDIALOG (dialog handle in m.hwnd) and the dialog's messages when
  // PD_ENABLEPRINTHOOK is set; an answer of 0 lets the dialog go on.
  std::function<std::intptr_t(Message&)> hook;
};

struct PrintDlgOutcome {
  bool accepted = false;
  std::uint32_t error = 0;  // CommDlgExtendedError: 0 when the user cancelled
};

// PrintDlg: with PD_RETURNDEFAULT alone, fills the default printer's settings without a
// dialog (needs both settings blocks empty); with PD_PRINTSETUP, the setup dialog (paper,
// source, orientation); otherwise the print dialog (printer, copies, collation, page range,
// selection, print to file). A DevNames naming a printer that is not listed fails with
// PDERR_PRINTERNOTFOUND; one marked as the default when another printer is the default
// fails with PDERR_DEFAULTDIFFERENT. On acceptance the settings blocks are replaced.
PrintDlgOutcome PrintDlg(PrintDlgData& data,
                         const gdi::PrinterCatalogue& catalogue = gdi::PrinterCatalogue::System());

}  // namespace gui
