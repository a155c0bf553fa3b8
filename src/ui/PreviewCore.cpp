/*
 * Lays out, paints and steers a page preview inside a host window reached through Win().
 * CalcFormSize feeds the window and paper sizes to ComputePreviewLayout and stores the resulting
 * box, zoom level and scroll offsets, which painting, scrolling and mouse zoom then share. Offsets
 * are kept in paper pixels; zoom 0 shows the whole page, 1 the page width and 2 the actual size.
 * While the device collects a page lStable is false: commands are ignored, and a close is only
 * noted in lQuit, to be carried out when the collection returns.
 */
#include "ui/PreviewCore.h"

#include <algorithm>
#include <cmath>

#include "core/LanguageLibrary.h"
#include "core/Pixels.h"
#include "core/Tokenizer.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Metafile.h"
#include "platform/gui/Color.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Paint.h"
#include "ui/KWPPMENU.h"
#include "ui/KwGoPageDlg.h"

namespace kw {
namespace {

// Halves go up, as the layout's rounding does.
int Round(double v) {
  return static_cast<int>(std::floor(v + 0.5));
}

std::string ReplaceAll(std::string s, const std::string& marker, const std::string& with) {
  // The search resumes behind the inserted text, so a replacement that contains the marker cannot
  // make the loop run forever.
  for (size_t at = s.find(marker); at != std::string::npos; at = s.find(marker, at + with.size()))
    s.replace(at, marker.size(), with);
  return s;
}

// Scroll positions and ranges are 16-bit values.
int Short(int v) {
  return static_cast<int16_t>(v);
}

}  // namespace

// Landscape on a 1920 by 1080 desktop gives 1645 by 810, portrait 960 by 960 at (480, 60). The
// centring uses right and bottom as if they were the width and height, so it expects a desktop
// rectangle that starts at (0, 0).
gui::Rect DialogPlacementRect(const gui::Rect& desktop, bool landscape) {
  const int dw = desktop.Width(), dh = desktop.Height();
  int w, h;
  if (landscape) {
    w = dw * 6 / 7;
    h = std::min(w * 3 / 4, dh * 3 / 4);
  } else {
    h = dh * 8 / 9;
    w = std::min(h, dw * 6 / 7);
  }
  const int left = (desktop.right - w) >> 1, top = (desktop.bottom - h) >> 1;
  return gui::Rect::FromXYWH(left, top, w, h);
}

// In a 1000 by 800 area landscape gives 875 by 700 at (63, 50), and portrait a square of 750 at
// (125, 25), because its width is taken from the height.
gui::Rect MdiPlacementRect(int width, int height, bool landscape) {
  const int h = Round(height * (landscape ? 7.0 / 8.0 : 15.0 / 16.0));
  const int w = landscape ? Round(width * 7.0 / 8.0) : h;
  return gui::Rect::FromXYWH(Round((width - w) / 2.0), Round((height - h) / 2.0), w, h);
}

// Stores the address of the device, not a copy, so the device must outlive this object. The zoom
// level is clamped because the layout and the painting choose their cases by 0, 1 and 2.
PreviewCore::PreviewCore(PtrDevice& device, const PreviewWindowArgs& args)
    : oPtrDevice(&device),
      oPageBox(gui::Rect{}),
      nZoom(std::clamp(args.zoom, 0, 2)),
      nScreenHPixelsPerInch(std::max(4, CalcHPixelsPerInch())),
      nScreenVPixelsPerInch(std::max(4, CalcVPixelsPerInch())),
      oArrowPointer(gui::POINTER_ARROW),
      oZoomPointer(KWZOOMPOINTER()),
      uShowKind(args.showCmd == gui::SW_SHOWMAXIMIZED   ? 1
                : args.showCmd == gui::SW_SHOWMINIMIZED ? 2
                                                        : 0) {}

// Paper pixels per screen pixel at page width: a paper 1600 wide in a box 800 wide gives 2. A
// narrower paper is not enlarged, hence the lower bound of 1.
double PreviewCore::Scale() const {
  if (nZoom != 1 || !oPageBox || oPageBox->Width() <= 0) return 1.0;
  return std::max(1.0, static_cast<double>(Device().LogPaperWidth()) / oPageBox->Width());
}

// --- Layout ----------------------------------------------------------------------------------

PreviewLayout ComputePreviewLayout(const PreviewLayoutInput& in) {
  // AW and AH are the room for a whole page, with a margin of half a bar's width on each side and
  // the strip taken off the top. A window of 820 by 660 with a bar width of 20 and a strip of 40
  // gives m = 10, AW = 800 and AH = 600.
  const int W = in.width, H = in.height, VW = in.vbarWidth, HH = in.hbarHeight;
  const int m = VW / 2, T = in.strip;
  const int PW = in.paperWidth, PL = in.paperLength;
  const int AW = W - 2 * m, AH = H - T - 2 * m;
  const int UX = std::max(1, in.unitX), UY = std::max(1, in.unitY);
  PreviewLayout out;
  out.zoom = in.zoom;
  out.fits = in.fits;
  out.hOffset = in.hOffset;
  out.vOffset = in.vOffset;
  // A bar reads its position clamped to its range; without a range it reads 1.
  const auto place = [](PreviewBarLayout& bar, gui::Rect r, int max, int wanted) {
    bar.visible = bar.placed = true;
    bar.rect = r;
    bar.max = max;
    bar.position = max < 1 ? 1 : std::clamp(wanted, 1, max);
  };

  if (PW <= 0 || PL <= 0) {
    // No paper to show: an empty box under the strip.
    out.hOffset = out.vOffset = 0;
    out.box = gui::Rect::FromXYWH(m, T + m, 0, 0);
    return out;
  }
  // A page that fits at actual size has nothing to zoom, so both commands go off and the level
  // falls back to 0 whatever was asked for.
  if (PW <= AW && PL <= AH) {
    out.layoutCase = 1;
    out.zoomIn = out.zoomOut = false;
    out.hOffset = out.vOffset = 0;
    out.fits = true;
    out.zoom = 0;
    out.box = gui::Rect::FromXYWH(m + (AW - PW) / 2, T + m + (AH - PL + 1) / 2, PW, PL);
    return out;
  }
  if (in.zoom == 0) {
    out.layoutCase = 2;
    // Fits the width first and then, if the result is too tall, the height. With AW = 800 and AH =
    // 600, a paper of 1000 by 1500 first becomes 800 by 1200 and then 400 by 600.
    int w = std::max(0, std::min(PW, AW));
    int h = Round(PL * (static_cast<double>(w) / PW));
    if (h > AH) {
      h = std::max(0, AH);
      w = Round(PW * (static_cast<double>(h) / PL));
    }
    out.zoomIn = true;
    out.zoomOut = false;
    out.hOffset = out.vOffset = 0;
    out.fits = false;
    out.box = gui::Rect::FromXYWH(m + (AW - w) / 2, T + m + (AH - h + 1) / 2, w, h);
    return out;
  }
  if (in.zoom == 1 || PW <= AW) {
    // Page width (and a page narrow enough shown at actual size): a vertical bar only.
    out.layoutCase = 3;
    out.box = gui::Rect::FromXYWH(1, T, std::max(0, W - VW - 2), std::max(0, H - T - 1));
    const double S =
        out.box.Width() > 0 ? std::max(1.0, static_cast<double>(PW) / out.box.Width()) : 1.0;
    // V is the paper length visible at once. In the 820 by 660 window a paper of 1000 by 1500 has
    // S = 1000 / 798, so V = 776; with a unit of 24 the range is 724 / 24 = 30. Position 30 would
    // stand for offset 696, so the end is set to 724 explicitly.
    const int V = Round((H - T - 1) * S);
    const int max = std::max(1, Short((PL - V) / UY));
    place(out.vbar, gui::Rect::FromXYWH(W - VW, T, VW, H - T), max, Short(in.vOffset / UY + 1));
    out.hOffset = 0;
    // The first position always shows the top, the last always the end.
    if (out.vbar.position == 1)
      out.vOffset = 0;
    else if (out.vbar.position == max)
      out.vOffset = PL - V;
    out.zoomIn = out.zoomOut = true;
    return out;
  }
  // Actual size of a page wider than the window: both bars.
  out.layoutCase = 4;
  out.box = gui::Rect::FromXYWH(1, T, std::max(0, W - VW - 2), std::max(0, H - HH - T - 1));
  // Ranges of at least 1; a page wider (longer) than the box has at least two positions, so
  // that the last one can show its end.
  const auto range = [](int extra, int unit, bool scrolls) {
    // With AW = 800, a box 798 wide and a unit of 24, a paper 810 wide has no whole step to
    // scroll, yet 12 pixels stay hidden. The range of 2 makes them reachable, since the last
    // position sets the offset to 810 - 798.
    return std::max(scrolls ? 2 : 1, Short(extra / unit));
  };
  const int hmax = range(PW - AW, UX, PW > out.box.Width());
  const int vmax = range(PL - AH, UY, PL > out.box.Height());
  place(out.hbar, gui::Rect::FromXYWH(0, H - HH, W - VW, HH), hmax, Short(in.hOffset / UX + 1));
  place(out.vbar, gui::Rect::FromXYWH(W - VW, T, VW, H - T - HH), vmax, Short(in.vOffset / UY + 1));
  if (out.hbar.position == 1)
    out.hOffset = 0;
  else if (out.hbar.position == hmax)
    out.hOffset = PW - out.box.Width();
  // A page that fits vertically has no range: its bar reads 1, so its offset is 0.
  if (out.vbar.position == 1)
    out.vOffset = 0;
  else if (out.vbar.position == vmax)
    out.vOffset = PL - out.box.Height();
  out.hOffset = std::max(0, out.hOffset);
  out.vOffset = std::max(0, out.vOffset);
  out.zoomIn = false;
  out.zoomOut = true;
  return out;
}

// Has to run after each change of the zoom level, as it turns the level into a box, bar ranges and
// offsets. It only updates state, bars and commands; the callers here do the repainting.
void PreviewCore::CalcFormSize() {
  PreviewLayoutInput in;
  const gui::Dimension client = Win().CanvasArea();
  in.width = client.width;
  in.height = client.height;
  in.strip = StripHeight();
  in.vbarWidth = vbar_ ? vbar_->Size().width : gui::GetSystemMetrics(gui::SM_CXHTHUMB);
  in.hbarHeight = hbar_ ? hbar_->Size().height : gui::GetSystemMetrics(gui::SM_CXHTHUMB);
  in.paperWidth = Device().LogPaperWidth();
  in.paperLength = Device().LogPaperLength();
  in.unitX = UnitX();
  in.unitY = UnitY();
  in.zoom = nZoom;
  in.fits = lFits;
  in.hOffset = nHOffset;
  in.vOffset = nVOffset;
  const PreviewLayout out = ComputePreviewLayout(in);
  // The range is set before the thumb, because a bar clamps its position to the range it has. A
  // bar that the layout did not place keeps its old geometry and is just hidden.
  const auto apply = [](gui::ScrollBar* bar, const PreviewBarLayout& l) {
    if (!bar) return;
    if (l.placed) {
      bar->SetWindowPos(l.rect);
      bar->SetRange(1, l.max);
      bar->SetThumbPosition(l.position);
    }
    if (l.visible && !bar->IsVisible()) bar->Show();
    if (!l.visible && bar->IsVisible()) bar->Hide();
  };
  apply(vbar_, out.vbar);
  apply(hbar_, out.hbar);
  // An unset value means the layout has no opinion, and the command keeps its present state.
  if (out.zoomIn) EnableCommand(PreviewCommand::ZoomIn, *out.zoomIn);
  if (out.zoomOut) EnableCommand(PreviewCommand::ZoomOut, *out.zoomOut);
  // The results overwrite the values that were read as input, so nZoom can come back as 0 after a
  // higher level was asked for.
  oPageBox = out.box;
  lFits = out.fits;
  nZoom = out.zoom;
  nHOffset = out.hOffset;
  nVOffset = out.vOffset;
}

// Does not test lStable or ZoomAllowed, unlike ZoomIn and ZoomOut. The commands are set before
// CalcFormSize so that the layout has the last word, for example when a page that fits switches
// both off.
bool PreviewCore::SetZoom(int level) {
  nZoom = std::clamp(level, 0, 2);
  EnableCommand(PreviewCommand::ZoomIn, nZoom != 2);
  EnableCommand(PreviewCommand::ZoomOut, nZoom != 0);
  CalcFormSize();
  Repaint();
  ForcePaint();
  return true;
}

// Answers false and changes nothing while a page is being collected, when zooming is not allowed
// or at the highest level. Passing false for `repaint` lets MouseZoom correct the offsets before
// anything is drawn.
bool PreviewCore::ZoomIn(bool repaint) {
  if (!lStable || !ZoomAllowed() || nZoom >= 2) return false;
  ++nZoom;
  if (nZoom == 2) EnableCommand(PreviewCommand::ZoomIn, false);
  EnableCommand(PreviewCommand::ZoomOut, true);
  CalcFormSize();
  if (repaint) ZoomRepaint();
  return true;
}

// The mirror of ZoomIn. Going from level 1 to 0 also resets both offsets, because the whole-page
// layout sets them to 0.
bool PreviewCore::ZoomOut(bool repaint) {
  if (!lStable || !ZoomAllowed() || nZoom <= 0) return false;
  --nZoom;
  if (nZoom == 0) EnableCommand(PreviewCommand::ZoomOut, false);
  EnableCommand(PreviewCommand::ZoomIn, true);
  CalcFormSize();
  if (repaint) ZoomRepaint();
  return true;
}

void PreviewCore::ZoomRepaint() {
  RepaintPageArea();
  ForcePaint();
}

// --- Painting --------------------------------------------------------------------------------

void PreviewCore::PaintBkGnd(gdi::DC& dc) {
  if (!oPageBox || Win().IsIconic()) return;
  const gui::Rect& box = *oPageBox;
  const int BL = box.left, BT = box.top, BR = box.right, BB = box.bottom;
  const gui::Dimension client = Win().CanvasArea();
  const int W = client.width, T = StripHeight();
  const int saved = dc.SaveDC();
  // The window's own origin within its surface stays; the window origin is the client's corner.
  dc.SetMapMode(gdi::MM_TEXT);
  dc.SetWindowOrgEx(0, 0);

  gdi::RECT c;
  dc.GetClipBox(&c);
  // Keeps the band fills below the strip, which is filled by its own Rectangle further down.
  if (DrawsStrip() && c.top < T) c.top = T;
  const gdi::HBRUSH face = gui::GetSysColorBrush(gui::COLOR_BTNFACE);
  // The clip box without the page: the bands above, below, left and right of it.
  const auto fill = [&](int l, int t, int r, int b) {
    l = std::max(l, c.left);
    t = std::max(t, c.top);
    r = std::min(r, c.right);
    b = std::min(b, c.bottom);
    if (l < r && t < b) dc.FillRect(gdi::RECT{l, t, r, b}, face);
  };
  fill(c.left, c.top, c.right, BT);
  fill(c.left, BB, c.right, c.bottom);
  fill(c.left, BT, BL, BB);
  fill(BR, BT, c.right, BB);

  const gdi::HGDIOBJ oldPen = dc.SelectObject(gdi::GetStockObject(gdi::BLACK_PEN));
  const gdi::HGDIOBJ oldBrush = dc.SelectObject(face);
  gdi::HPEN grey = gdi::CreatePen(gdi::PS_SOLID, 1, gdi::RGB(128, 128, 128));
  if (DrawsStrip()) {
    dc.Rectangle(0, 0, W, T);
    // A raised two-pixel bevel: white at the top and left, grey at the bottom and right.
    const auto line = [&dc](std::initializer_list<gdi::POINT> pts) {
      const gdi::POINT* p = pts.begin();
      dc.MoveToEx(p->x, p->y);
      for (++p; p != pts.end(); ++p) dc.LineTo(p->x, p->y);
    };
    dc.SelectObject(gdi::GetStockObject(gdi::WHITE_PEN));
    line({{1, T - 2}, {1, 1}, {W - 2, 1}});
    line({{2, T - 3}, {2, 2}, {W - 3, 2}});
    dc.SelectObject(grey);
    // LineTo leaves out its end point, so this grey line stops at y = 2, just below the white line
    // in row 1.
    line({{2, T - 2}, {W - 2, T - 2}, {W - 2, 1}});
    line({{3, T - 3}, {W - 3, T - 3}, {W - 3, 2}});
  }
  dc.SelectObject(gdi::GetStockObject(gdi::BLACK_PEN));
  dc.SelectObject(gdi::GetStockObject(gdi::WHITE_BRUSH));
  // Enlarged by one pixel on each side, so that the black outline lies just outside the box and
  // the white fill covers the whole box.
  dc.Rectangle(BL - 1, BT - 1, BR + 1, BB + 1);
  if (nZoom == 0) {
    // The shadow is drawn only around a whole page. For a box from (210, 50) to (610, 650) the
    // lower bar covers x 212 to 612 and y 651 to 652, and the right one x 611 to 612 from y 51 on.
    dc.PatBlt(BL + 2, BB + 1, BR - BL + 1, 2, gdi::BLACKNESS);
    dc.PatBlt(BR + 1, BT + 1, 2, BB - BT + 1, gdi::BLACKNESS);
  }
  // The old pen goes back before the grey one is deleted, as GDI does not allow a pen to be
  // deleted while it is selected.
  dc.SelectObject(oldPen);
  dc.SelectObject(oldBrush);
  dc.RestoreDC(saved);
  gdi::DeleteObject(grey);
}

void PreviewCore::PaintPage(gdi::DC& dc) {
  const gdi::EnhMetaFile* page = Device().MetaHandle();
  if (!page || !oPageBox) return;
  const gui::Rect& box = *oPageBox;
  const int BL = box.left, BT = box.top, BW = box.Width(), BH = box.Height();
  const int PW = Device().LogPaperWidth(), PL = Device().LogPaperLength();
  if (BW <= 0 || BH <= 0 || PW <= 0 || PL <= 0) return;
  const int saved = dc.SaveDC();
  // SetViewportOrgEx replaces the origin instead of adding to it, so the present one is read here
  // and added in each branch; otherwise the page would be placed from the corner of the surface.
  gdi::POINT origin{};
  dc.GetViewportOrgEx(&origin);
  dc.SetMapMode(gdi::MM_TEXT);
  dc.SetWindowOrgEx(0, 0);
  dc.IntersectClipRect(BL, BT, box.right, box.bottom - 1);
  const int lx = WinInt(Device().LeftMargin() * Device().LogPixelsPerInchX());
  const int ty = WinInt(Device().TopMargin() * Device().LogPixelsPerInchY());
  if (nZoom == 0) {
    dc.SetMapMode(gdi::MM_ANISOTROPIC);
    dc.SetWindowExtEx(PW, PL);
    dc.SetViewportExtEx(BW, BH);
    dc.SetViewportOrgEx(origin.x + BL, origin.y + BT + 1);
  } else if (nZoom == 1 && PW > BW) {
    // Page width: the paper's width fills the box, in both directions alike.
    const double f = static_cast<double>(BW) / PW;
    dc.SetMapMode(gdi::MM_ANISOTROPIC);
    dc.SetWindowExtEx(PW, PW);
    dc.SetViewportExtEx(BW, BW);
    // nVOffset counts paper pixels and the viewport counts screen pixels, hence the factor: with a
    // paper 1000 wide in a box 798 wide, offset 500 moves the page up by 399.
    dc.SetViewportOrgEx(origin.x + BL - nHOffset, origin.y + BT + 1 - WinInt(nVOffset * f));
  } else {
    // Actual size, and a paper narrower than the box at page width: one paper pixel per
    // screen pixel, as the layout and the scroll range count it.
    dc.SetViewportOrgEx(origin.x + BL - nHOffset, origin.y + BT + 1 - nVOffset);
  }
  // Logical (0, 0) lands at the margins instead of at the paper's corner. A left margin of half an
  // inch at 200 pixels per inch puts it 100 paper pixels to the right of the page edge.
  dc.SetWindowOrgEx(-lx, -ty);
  // Played into its own bounds: unscaled within the mapping just set.
  gdi::PlayEnhMetaFile(dc, *page, nullptr);
  dc.RestoreDC(saved);
}

void PreviewCore::RepaintPage() {
  if (oPageBox) Win().RepaintBoundingBox(*oPageBox);
  ForcePaint();
}

void PreviewCore::RepaintPageArea() {
  const gui::Dimension c = Win().CanvasArea();
  const gui::Rect below{0, StripHeight(), c.width, c.height};
  Win().Invalidate(&below, true);
}

std::string PreviewCore::PageText(int32_t page, bool ofTotal, int32_t total) {
  // The total form takes its text from the language library and fills in two markers: a text such
  // as "XXX of YYY" becomes "3 of 12" for page 3 of 12.
  if (!ofTotal) return kwLangString(4099) + std::to_string(page);
  return ReplaceAll(ReplaceAll(kwLangString(4147), "XXX", std::to_string(page)), "YYY",
                    std::to_string(total));
}

std::string PreviewCore::ProgressText(int32_t page) {
  return kwLangString(4099) + "(" + std::to_string(page) + ")";
}

// On page 1 of 5 Next, Last and Goto stay on; in a report of a single page all five go off.
void PreviewCore::UpdatePageCommands(int32_t page) {
  const int32_t last = Device().LastPageNumber();
  EnableCommand(PreviewCommand::First, page != 1);
  EnableCommand(PreviewCommand::Prev, page != 1);
  EnableCommand(PreviewCommand::Next, page != last);
  EnableCommand(PreviewCommand::Last, page != last);
  EnableCommand(PreviewCommand::Goto, !(page == 1 && page == last));
}

void PreviewCore::Place(const std::optional<gui::WindowPlacement>& placement, gui::Rect normal) {
  // Only the rectangle is applied here; Show shows the window in the state asked for.
  Win().SetWindowPos(placement ? placement->normalPosition : normal);
}

// --- Commands --------------------------------------------------------------------------------

void PreviewCore::CollectPage(int32_t page) {
  // Quit handles waiting events, so commands can arrive during a collection. With lStable false
  // they are dropped, and no second collection starts inside the first.
  lStable = false;
  Win().SetPointer(gui::Pointer(gui::POINTER_HOURGLASS));
  Device().SetNextPageNumber(page);
  if (!Device().CollectPreviewPage()) lQuit = true;
  Win().SetPointer(gui::Pointer(gui::POINTER_ARROW));
  lStable = true;
  // Carries out a close noted during the collection, or ends the run when the collection failed.
  if (lQuit) QuitPreview(false);
}

// The handlers capture this object, so it has to live as long as the window can still dispatch
// commands. The zoom command names are parameters, while the others are fixed.
void PreviewCore::RegisterPreviewCommands(const std::string& zoomIn, const std::string& zoomOut) {
  gui::Window& w = Win();
  w.RegisterCommand("CloseBtn", [this] { CloseBtn(); });
  w.RegisterCommand("PrintBtn", [this] { PrintBtn(); });
  w.RegisterCommand("ExportBtn", [this] { ExportBtn(); });
  w.RegisterCommand("FirstPageBtn", [this] { FirstPageBtn(); });
  w.RegisterCommand("PrevPageBtn", [this] { PrevPageBtn(); });
  w.RegisterCommand("NextPageBtn", [this] { NextPageBtn(); });
  w.RegisterCommand("LastPageBtn", [this] { LastPageBtn(); });
  w.RegisterCommand("GotoBtn", [this] { GotoBtn(); });
  w.RegisterCommand(zoomIn, [this] { ZoomIn(true); });
  w.RegisterCommand(zoomOut, [this] { ZoomOut(true); });
}

void PreviewCore::FirstPageBtn() {
  if (lStable && Device().CurrentPageNumber() > 1) CollectPage(1);
}

void PreviewCore::PrevPageBtn() {
  if (lStable && Device().CurrentPageNumber() > 1) CollectPage(Device().CurrentPageNumber() - 1);
}

void PreviewCore::NextPageBtn() {
  if (lStable && Device().CurrentPageNumber() < Device().LastPageNumber())
    CollectPage(Device().CurrentPageNumber() + 1);
}

void PreviewCore::LastPageBtn() {
  if (lStable && Device().CurrentPageNumber() < Device().LastPageNumber())
    CollectPage(Device().LastPageNumber());
}

void PreviewCore::GotoBtn() {
  if (!lStable) return;
  int32_t page = 0;
  {
    // The constructor runs the dialog to its end, and the block destroys it before the collection
    // starts. The dialog guarantees at least page 1; the upper limit is applied below, so 50 in a
    // report of 12 pages goes to page 12.
    KwGoPageDlg dlg(&Win(), Win().Caption());
    if (dlg.GetResult() != 1) return;
    page = dlg.PAGENO;
  }
  CollectPage(std::min(page, Device().LastPageNumber()));
}

void PreviewCore::CloseBtn() {
  lQuit = true;
  if (lStable) QuitPreview(false);
}

void PreviewCore::PrintBtn() {
  if (lStable) QuitPreview(true);
}

void PreviewCore::ExportBtn() {
  if (lStable) QuitPreview(false, true);
}

void PreviewCore::QuitPreview(bool print, bool exportIt) {
  Device().EndPreviewRun(print, exportIt);
}

bool PreviewCore::Quit() {
  // While the pages are counted the page text follows the count, a few times a second.
  if (Device().CountingPages() && Device().CurrentPageNumber() > 0) {
    const auto now = std::chrono::steady_clock::now();
    if (now - countShown_ >= std::chrono::milliseconds(100)) {
      countShown_ = now;
      ShowCount(Device().CurrentPageNumber());
    }
  }
  // Handlers called here may set lQuit, so it is read only afterwards.
  gui::ApplicationExec(gui::EXECWHILEEVENT);
  return lQuit;
}

// Answers true when the run was ended at once. False means that lQuit is only noted, and the
// collection or start in progress ends the run when it returns.
bool PreviewCore::RequestEnd(bool print) {
  lQuit = true;
  if (!lStable) return false;
  QuitPreview(print);
  return true;
}

void PreviewCore::SetBusyPointer(bool busy) {
  Win().SetPointer(gui::Pointer(busy ? gui::POINTER_HOURGLASS : gui::POINTER_ARROW));
}

// --- Input -----------------------------------------------------------------------------------

void PreviewCore::OnVerticalScroll(const gui::ScrollEvent& e) {
  if (!lStable || !oPageBox || !vbar_) return;
  const int d = e.newPosition - e.oldPosition;
  vbar_->SetThumbPosition(e.newPosition);
  // The largest offset, in paper pixels: a length of 1500 with a box 619 high at a scale of 1000 /
  // 798 leaves 1500 - 776 = 724.
  const int limit = Device().LogPaperLength() - Round(oPageBox->Height() * Scale());
  const int before = nVOffset;
  nVOffset = std::min(limit, std::max(0, nVOffset + d * UnitY()));
  // Steps of a unit seldom add up to the limit, so the two end positions set the offset exactly.
  // With a range of one position the top wins, because it is tested first.
  const int pos = vbar_->ThumbPosition();
  if (pos == 1)
    nVOffset = 0;
  else if (pos == vbar_->RangeMax())
    nVOffset = limit;
  // The limit is negative when the page is shorter than the box shows, and the offset must not
  // follow it.
  nVOffset = std::max(0, nVOffset);
  if (nVOffset != before) RepaintPage();
}

void PreviewCore::OnHorizontalScroll(const gui::ScrollEvent& e) {
  if (!lStable || !oPageBox || !hbar_) return;
  const int d = e.newPosition - e.oldPosition;
  hbar_->SetThumbPosition(e.newPosition);
  // No scale is needed here: the layout shows this bar only at actual size, where one paper pixel
  // is one screen pixel.
  const int limit = Device().LogPaperWidth() - oPageBox->Width();
  const int before = nHOffset;
  nHOffset = std::min(limit, std::max(0, nHOffset + d * UnitX()));
  const int pos = hbar_->ThumbPosition();
  if (pos == 1)
    nHOffset = 0;
  else if (pos == hbar_->RangeMax())
    nHOffset = limit;
  nHOffset = std::max(0, nHOffset);
  if (nHOffset != before) RepaintPage();
}

bool PreviewCore::SetPointerAt(gui::Point client) {
  if (!oPageBox) return false;
  Win().SetPointer(oPageBox->Contains(client) ? oZoomPointer : oArrowPointer);
  return true;
}

// Button 1 zooms in and button 2 out, keeping the clicked spot of the paper under the pointer as
// far as the offsets' limits allow. Each branch notes the paper position first, because zooming
// replaces the box and the offsets.
void PreviewCore::MouseZoom(const gui::MouseEvent& e) {
  if (!lStable || lFits || !oPageBox) return;
  const gui::Point p = e.Position();
  if (!oPageBox->Contains(p)) return;
  const gui::Rect before = *oPageBox;
  const double S0 = std::max(1.0, static_cast<double>(Device().LogPaperWidth()) / before.Width());
  const int PW = Device().LogPaperWidth(), PL = Device().LogPaperLength();
  const int button = e.Button();
  // The new box's factor and the offsets' clamps.
  const auto after = [&] {
    const gui::Rect& b = *oPageBox;
    return std::make_pair(b,
                          b.Width() > 0 ? std::max(1.0, static_cast<double>(PW) / b.Width()) : 1.0);
  };
  bool horizontal = false;
  if (button == 1 && nZoom == 0) {
    // With a paper of 1000 by 1500 in a box of 400 by 600 at top 50, a click at y = 350 is paper
    // row 300 * 2.5 = 750. At page width the box starts at 40 and the scale is 1000 / 798, so the
    // offset becomes 750 - 388 = 362.
    const int py = Round((p.y - before.top) * S0);
    if (!ZoomIn(false)) return;
    const auto [box, S1] = after();
    nVOffset = py - Round((p.y - box.top) * S1);
    nVOffset = std::max(0, std::min(nVOffset, PL - Round(box.Height() * S1)));
  } else if (button == 1 && nZoom == 1) {
    const int px = Round((p.x - before.left) * S0) + nHOffset;
    const int py = Round((p.y - before.top) * S0) + nVOffset;
    if (!ZoomIn(false)) return;
    const auto [box, S1] = after();
    (void)S1;
    // At actual size the distance within the new box is already in paper pixels, so it is
    // subtracted without S1.
    nHOffset = std::max(0, std::min(px - (p.x - box.left), PW - box.Width()));
    nVOffset = std::max(0, std::min(py - (p.y - box.top), PL - box.Height()));
    horizontal = true;
  } else if (button == 2 && nZoom == 2) {
    const int py = (p.y - before.top) + nVOffset;
    if (!ZoomOut(false)) return;
    const auto [box, S1] = after();
    nVOffset = py - Round((p.y - box.top) * S1);
    nVOffset = std::max(0, std::min(nVOffset, PL - Round(box.Height() * S1)));
  } else if (button == 2 && nZoom == 1) {
    // The whole page is visible at level 0, so there is no offset to correct and ZoomOut can
    // repaint by itself.
    ZoomOut(true);
    return;
  } else {
    return;
  }
  // CalcFormSize placed the thumbs for the old offsets, so they are set again. Positions count
  // from 1: offset 362 with a unit of 24 gives 16.
  if (vbar_) vbar_->SetThumbPosition(Short(nVOffset / UnitY() + 1));
  if (horizontal && hbar_) hbar_->SetThumbPosition(Short(nHOffset / UnitX() + 1));
  RepaintPageArea();
  ForcePaint();
}

void PreviewCore::FirstShowStart() {
  // Cleared first, so that PostFirstShow posts no further start once this one has begun.
  lFirstShow = false;
  lStable = false;
  Win().SetPointer(gui::Pointer(gui::POINTER_HOURGLASS));
  BeforeStart();
  if (!Device().StartPreview()) lQuit = true;
  lStable = true;
  SetPointerAt(Win().ScreenToClient(Win().GetDesktop().CursorPos()));
  if (lQuit) QuitPreview(false);
}

// Answers true when the start is posted or has already begun, and false when the window is
// destroyed or all tries fail.
bool PreviewCore::PostFirstShow() {
  if (!lFirstShow) return true;
  gui::Desktop& desktop = Win().GetDesktop();
  // A full queue empties as its messages are handled; a destroyed window never takes the post,
  // nor does a queue that something keeps full.
  constexpr int kTries = 100;
  for (int i = 0; i < kTries && !Win().IsDestroyed(); ++i) {
    if (desktop.PostMessage(Win().GetHandle(), gui::WM_USER, 0, 0)) return true;
    desktop.ProcessPending();
  }
  return false;
}

// Ends a run whose start never took place. Setting lStable keeps a later RequestEnd from waiting
// for a collection that will not come.
void PreviewCore::EndUnstarted() {
  lQuit = true;
  lStable = true;
  QuitPreview(false);
}

}  // namespace kw
