// The preview's fixed furniture: the menu bar KWPPMENU of the MDI preview window with its toolbar
// kwToolBar (which also draws the page text), the window icon, the zoom pointer and the ten
// button icons of the preview dialog.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/Menu.h"
#include "platform/gui/Pointer.h"
#include "platform/gui/ToolBar.h"
#include "platform/runtime/Value.h"

namespace kw {

// Item ids of the preview menu; toolbar buttons share them.
enum : int {
  kMenuClose = 26942,
  kMenuPrint = 26943,
  kMenuExport = 26944,
  kMenuPage = 26945,
  kMenuFirst = 26946,
  kMenuPrev = 26947,
  kMenuNext = 26948,
  kMenuLast = 26949,
  kMenuGoto = 26951,
  kMenuZoom = 26952,
  kMenuZoomIn = 26953,
  kMenuZoomOut = 26954,
  kMenuWindow = 26955,
  kMenuCascade = 26956,
  kMenuTile = 26957,
};

// The toolbar of the preview menu. Besides its buttons it shows the page text after the last one,
// redrawn from a posted message after every erase and every change of the current page.
class kwToolBar : public gui::ToolBar {
 public:
  kwToolBar();
  std::string ClassName() const override { return "kwToolBar"; }

  // Stores the page shown (a number, or a text shown in brackets) and posts the redraw.
  // Answers `page`.
  rt::Value CurrentPageNumber(const rt::Value& page);
  const rt::Value& uCurrentPage() const { return page_; }
  // The page text for the current page and NPAGECOUNT.
  std::string PageText() const;
  // Where the page text starts: just after the last button.
  int PageTextLeft() const;
  // Draws the page text followed by 40 blanks on the toolbar's own window.
  void DrawPageText();

  gui::Result Dispatch(gui::Message& m) override;

  std::uint32_t nPaintPageMsg = 0;
  // Total pages; 0: no total is shown.
  std::uint32_t NPAGECOUNT = 0;

 private:
  rt::Value page_ = rt::Value(std::int32_t{0});
};

// The menu of the MDI preview window: the resource KWPPMENU with a label per item (texts of
// the language library, with built-in defaults), the Window popup listing the MDI children,
// and a kwToolBar of image buttons for the commands. `owner` is not used.
class KWPPMENU : public gui::Menu {
 public:
  explicit KWPPMENU(gui::Window* owner = nullptr);
  kwToolBar* PreviewToolBar() const;
};

// The icons and the pointer, each on its resource of the library's module.
class KWPREVIEWICON : public gui::Icon {
 public:
  KWPREVIEWICON();
};
class KWZOOMPOINTER : public gui::Pointer {
 public:
  KWZOOMPOINTER();
};

// The button icons of the preview dialog: an icon on resource `Name` (class name upper-cased).
template <const char* ResourceName>
class kwPreviewButtonIcon : public gui::Icon {
 public:
  kwPreviewButtonIcon();
};

inline constexpr char kCloseIconName[] = "KWPP_CLOSE";
inline constexpr char kPrintIconName[] = "KWPP_PRINT";
inline constexpr char kExportIconName[] = "KWPP_EXPORT";
inline constexpr char kFirstPageIconName[] = "KWPP_FIRSTPAGEICON";
inline constexpr char kPriorPageIconName[] = "KWPP_PRIORPAGEICON";
inline constexpr char kNextPageIconName[] = "KWPP_NEXTPAGEICON";
inline constexpr char kLastPageIconName[] = "KWPP_LASTPAGEICON";
inline constexpr char kGotoPageIconName[] = "KWPP_GOTOPAGEICON";
inline constexpr char kZmInIconName[] = "KWPP_ZMINICON";
inline constexpr char kZmOutIconName[] = "KWPP_ZMOUTICON";

using kwPP_Close = kwPreviewButtonIcon<kCloseIconName>;
using kwPP_Print = kwPreviewButtonIcon<kPrintIconName>;
using KWPP_EXPORT = kwPreviewButtonIcon<kExportIconName>;
using kwPP_FirstPageIcon = kwPreviewButtonIcon<kFirstPageIconName>;
using kwPP_PriorPageIcon = kwPreviewButtonIcon<kPriorPageIconName>;
using kwPP_NextPageIcon = kwPreviewButtonIcon<kNextPageIconName>;
using kwPP_LastPageIcon = kwPreviewButtonIcon<kLastPageIconName>;
using kwPP_GotoPageIcon = kwPreviewButtonIcon<kGotoPageIconName>;
using kwPP_ZmInIcon = kwPreviewButtonIcon<kZmInIconName>;
using kwPP_ZmOutIcon = kwPreviewButtonIcon<kZmOutIconName>;

}  // namespace kw
