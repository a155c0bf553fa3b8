/*
 * Builds the print preview's menu and toolbar from one table of entries and shows the current page
 * number on the toolbar. The menu registers its labels first, then looks up each button by id in
 * the same table, so both share descriptions. The page text is no child control: a page change or
 * a background erase posts a private message, and the toolbar draws the text when that message
 * arrives. The icons and the pointer load by name from the same resource library as the menu.
 */
#include "ui/KWPPMENU.h"

#include <algorithm>
#include <memory>

#include "core/LanguageLibrary.h"
#include "core/Pixels.h"
#include "platform/gdi/DC.h"
#include "platform/gui/Color.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Paint.h"
#include "platform/gui/Resources.h"
#include "ui/UiResources.h"

namespace kw {
namespace {

constexpr const char* kPaintPageMessage = "kwerto_PaintPageMessage";

// Registration runs on every call because base-class initialisers use this, and whichever object
// is built first must find the resources in place.
gui::ResourceModule& Library() {
  RegisterUiResources();
  return gui::ResourceRegistry::Instance().Library();
}

std::string LangText(const char* fallback, int id) {
  return gui::LoadResString(fallback, id, kwLangDLLHandle());
}

// The search resumes after the inserted text, so a replacement that contains the marker cannot
// loop forever. The marker must not be empty.
std::string ReplaceAll(std::string s, const std::string& marker, const std::string& with) {
  for (size_t at = s.find(marker); at != std::string::npos; at = s.find(marker, at + with.size()))
    s.replace(at, marker.size(), with);
  return s;
}

struct MenuEntry {
  int id;
  const char* symbol;
  int caption;  // the description is the next number
  const char* captionDefault;
  const char* descriptionDefault;
  const char* help;
  int popupPosition;  // -1 for plain items
  int image;          // toolbar image, 0 for none
};

// In the order the labels are registered.
const MenuEntry kEntries[] = {
    {kMenuClose, "CloseBtn", 4070, "&Close", "", "", -1, 3},
    {kMenuPrint, "PrintBtn", 4083, "&Print", "", "", -1, 5},
    {kMenuExport, "ExportBtn", 4192, "&Export", "&Export", "", -1, 125},
    {kMenuPage, "_Page", 4072, "P&age", nullptr, "", 3, 0},
    {kMenuFirst, "FirstPageBtn", 4073, "&First", "", "", -1, 129},
    {kMenuPrev, "PrevPageBtn", 4081, "&Previous", "", "", -1, 127},
    {kMenuNext, "NextPageBtn", 4079, "&Next", "", "", -1, 128},
    {kMenuLast, "LastPageBtn", 4077, "&Last", "", "", -1, 130},
    {kMenuGoto, "GotoBtn", 4075, "&Go to", "", "", -1, 25},
    {kMenuZoom, "_Zoom", 4090, "&Zoom", nullptr, "", 4, 0},
    {kMenuZoomIn, "ZoomIn", 4091, "&In", "", "", -1, 36},
    {kMenuZoomOut, "ZoomOut", 4093, "&Out", "", "", -1, 37},
    {kMenuWindow, "Window", 4085, "&Window", nullptr, "", 5, 0},
    {kMenuCascade, "WindowCascade", 4086, "&Cascade", "", "WindowCascade", -1, 0},
    {kMenuTile, "WindowTile", 4088, "&Tile", "", "WindowTile", -1, 0},
};

// The buttons in toolbar order; 0 a separator.
const int kButtonOrder[] = {kMenuClose, kMenuPrint, kMenuExport, 0,
                            kMenuFirst, kMenuPrev,  kMenuNext,   kMenuLast,
                            0,          kMenuGoto,  kMenuZoomIn, kMenuZoomOut};

// A null default marks a popup, while an empty one still leads to a lookup: the close entry's
// caption 4070 gives description 4071.
std::string Description(const MenuEntry& e) {
  // Popups carry a fixed description of two blanks.
  if (!e.descriptionDefault) return "  ";
  return LangText(e.descriptionDefault, e.caption + 1);
}

}  // namespace

kwToolBar::kwToolBar() {
  nPaintPageMsg = GetDesktop().RegisterWindowMessage(kPaintPageMessage);
}

rt::Value kwToolBar::CurrentPageNumber(const rt::Value& page) {
  // The page is stored before the message is posted, since drawing happens later and reads it
  // then. Several changes in a row therefore end with the last one shown.
  page_ = page;
  GetDesktop().PostMessage(GetHandle(), nPaintPageMsg, 0, 0);
  return page;
}

// A string page appears in parentheses after the label, whatever the page count. With a count,
// page 3 of 12 puts 3 for XXX and 12 for YYY in the language text. Without one, the number follows
// the label, and page 0 leaves the label alone. A value that is neither string nor number counts
// as 0, and fractions are cut off.
std::string kwToolBar::PageText() const {
  if (page_.IsString()) return kwLangString(4099) + "(" + page_.AsString() + ")";
  const long long page = page_.IsNumber() ? static_cast<long long>(page_.AsDouble()) : 0;
  if (NPAGECOUNT > 0)
    return ReplaceAll(ReplaceAll(kwLangString(4147), "XXX", std::to_string(page)), "YYY",
                      std::to_string(NPAGECOUNT));
  if (page == 0) return kwLangString(4099);
  return kwLangString(4099) + std::to_string(page);
}

// The text starts 10 pixels past the furthest right edge of the buttons, so edges at 200 and 240
// give 250. Measuring the buttons each time keeps this right when their sizes change.
int kwToolBar::PageTextLeft() const {
  int right = 0;
  for (int id : kButtonOrder)
    if (id != 0) right = std::max(right, ButtonRect(id).right);
  return right + 10;
}

void kwToolBar::DrawPageText() {
  gui::WindowDC own(*this);
  gdi::DC* dc = own.dc();
  if (!dc) return;
  const gdi::COLORREF oldBk = dc->SetBkColor(gui::GetSysColor(gui::COLOR_BTNFACE).ColorRef());
  const gdi::HGDIOBJ oldFont = dc->SelectObject(GetKWFont(false));
  // The trailing blanks paint over what a longer earlier text left behind.
  const std::string text = PageText() + std::string(40, ' ');
  dc->TextOut(PageTextLeft(), 5, text.data(), static_cast<int>(text.size()));
  // The earlier font and colour go back before the window's DC is released at the end of the
  // scope.
  dc->SelectObject(oldFont);
  dc->SetBkColor(oldBk);
}

gui::Result kwToolBar::Dispatch(gui::Message& m) {
  switch (m.msg) {
    case gui::WM_ERASEBKGND:
      // The erase wipes the page text, so a redraw is posted, not done here: it has to come after
      // the base class has cleared the background.
      GetDesktop().PostMessage(m.hwnd, nPaintPageMsg, 0, 0);
      return gui::ToolBar::Dispatch(m);
    case gui::WM_LBUTTONDBLCLK:
    case gui::WM_RBUTTONDBLCLK:
    case gui::WM_MBUTTONDBLCLK:
      // Double clicks end here and never reach the base toolbar's own handling.
      return gui::Result::Handled(0);
    default:
      // The message number is known only at run time, so it cannot be a case label. The test
      // against 0 keeps a failed registration from turning message 0 into a paint request.
      if (m.msg == nPaintPageMsg && nPaintPageMsg != 0) {
        DrawPageText();
        return gui::Result::Handled(1);
      }
      return gui::ToolBar::Dispatch(m);
  }
}

KWPPMENU::KWPPMENU(gui::Window* /*owner*/) : gui::Menu(Library(), kPreviewMenuName) {
  for (const MenuEntry& e : kEntries) {
    gui::HyperLabel label{e.symbol, LangText(e.captionDefault, e.caption), Description(e), e.help};
    RegisterItem(e.id, std::move(label), e.popupPosition);
  }
  SetAutoUpdate(5);
  auto bar = std::make_unique<kwToolBar>();
  bar->SetButtonStyle(1);
  bar->EnableBands(false);
  for (int id : kButtonOrder) {
    // A 0 in the order list adds an item with neither image nor command, which stands as the
    // separator.
    if (id == 0) {
      bar->AppendItem(0, 0);
      continue;
    }
    // An id without a row in kEntries would silently get no button, so a new button needs its row
    // there as well.
    for (const MenuEntry& e : kEntries)
      if (e.id == id) {
        bar->AppendItem(e.image, e.id);
        bar->AddTipText(e.image, e.id, Description(e));
      }
  }
  // Ownership passes to the menu here and leaves bar empty, so all buttons and tips must be added
  // before this line.
  SetToolBar(std::move(bar));
}

// Answers null when no toolbar is set or when it is of another class, so callers must test the
// result.
kwToolBar* KWPPMENU::PreviewToolBar() const {
  return dynamic_cast<kwToolBar*>(GetToolBar());
}

KWPREVIEWICON::KWPREVIEWICON() : gui::Icon(Library(), kPreviewIconName) {}

KWZOOMPOINTER::KWZOOMPOINTER() : gui::Pointer(Library(), kZoomPointerName) {}

template <const char* ResourceName>
kwPreviewButtonIcon<ResourceName>::kwPreviewButtonIcon() : gui::Icon(Library(), ResourceName) {}

// The constructor template is defined in this source file alone, so each icon name needs its
// instantiation here. A name left out compiles elsewhere but fails to link.
template class kwPreviewButtonIcon<kCloseIconName>;
template class kwPreviewButtonIcon<kPrintIconName>;
template class kwPreviewButtonIcon<kExportIconName>;
template class kwPreviewButtonIcon<kFirstPageIconName>;
template class kwPreviewButtonIcon<kPriorPageIconName>;
template class kwPreviewButtonIcon<kNextPageIconName>;
template class kwPreviewButtonIcon<kLastPageIconName>;
template class kwPreviewButtonIcon<kGotoPageIconName>;
template class kwPreviewButtonIcon<kZmInIconName>;
template class kwPreviewButtonIcon<kZmOutIconName>;

}  // namespace kw
