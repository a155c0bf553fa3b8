/*
 * Hosts a print preview in an MDI child window and passes window messages, menu commands and page
 * news on to PreviewCore's painting, scrolling and paging. Showing the window posts a message, and
 * the run starts when Dispatch receives it while lFirstShow is still set. Closing turns on two
 * shared flags: with lStable set the preview is ended through QuitPreview, otherwise the window
 * stays open for the time being. lQuit records that an end was asked for, so a later close query
 * passes at once.
 */
#include "ui/kwPrintPreviewMDI.h"

#include "platform/gui/Desktop.h"
#include "platform/gui/Paint.h"

namespace kw {
namespace {

// The menu item of each command, in the order of PreviewCommand.
int CommandItem(PreviewCommand c) {
  // The enum value is the index, so a new command needs its item at the same position here: value
  // 4 picks kMenuGoto.
  static constexpr int kIds[] = {kMenuFirst, kMenuPrev,   kMenuNext,   kMenuLast,
                                 kMenuGoto,  kMenuZoomIn, kMenuZoomOut};
  return kIds[static_cast<int>(c)];
}

}  // namespace

kwPrintPreviewMDI::kwPrintPreviewMDI(gui::ShellWindow& frame, PtrDevice& device,
                                     const PreviewWindowArgs& args)
    : gui::ChildAppWindow(frame), PreviewCore(device, args) {
  SetCaption(args.caption);
  SetLabel(gui::HyperLabel{"kwPrintPreviewMDI", "", "", "Print Preview"});
  menu_ = std::make_unique<KWPPMENU>(this);
  SetMenu(menu_.get());
  if (gui::ToolBar* bar = menu_->GetToolBar()) bar->Attach(*this);
  SetIcon(KWPREVIEWICON());
  SetPointer(oArrowPointer);
  SetHelpFile("kw2dsn.hlp");
  RegisterPreviewCommands("ZoomIn", "ZoomOut");
  // The Window popup's commands belong to the frame.
  RegisterCommand("WindowCascade", [this] {
    if (Frame()) Frame()->Cascade();
  });
  RegisterCommand("WindowTile", [this] {
    if (Frame()) Frame()->Tile();
  });

  const int thumb = gui::GetSystemMetrics(gui::SM_CXHTHUMB);
  auto* v = Adopt(std::make_unique<gui::VerticalScrollBar>(*this, kMdiVScroll,
                                                           gui::Rect::FromXYWH(0, 0, thumb, 0), 0));
  auto* h = Adopt(std::make_unique<gui::HorizontalScrollBar>(
      *this, kMdiHScroll, gui::Rect::FromXYWH(0, 0, 0, thumb), 0));
  for (gui::ScrollBar* bar : {static_cast<gui::ScrollBar*>(v), static_cast<gui::ScrollBar*>(h)}) {
    bar->SetUnitSize(1);
    bar->SetBlockSize(2);
    // KeyDown treats a hidden bar as absent, so the arrow keys go to the base class until the bar
    // is shown.
    bar->Hide();
  }
  SetScrollBars(v, h);

  std::optional<gui::WindowPlacement> placement = args.placement;
  if (placement) {
    // A saved placement reopens as a normal child, whatever state it was saved in.
    placement->showCmd = gui::SW_SHOW;
    // The placement held by the device gets the same show command and is written back, so that it
    // agrees with the one used here.
    std::optional<gui::WindowPlacement> kept = device.PreviewPlacement();
    if (kept) {
      kept->showCmd = gui::SW_SHOW;
      device.SetPreviewPlacement(kept);
    }
  }
  const gui::Dimension area = frame.CanvasArea();
  Place(placement, MdiPlacementRect(area.width, area.height, args.landscape));
}

kwPrintPreviewMDI::~kwPrintPreviewMDI() {
  // The toolbar belongs to the menu, which goes first. A window that has ended (the usual case:
  // the device frees it later, perhaps after its desktop) is left alone.
  if (IsDestroyed()) return;
  if (menu_ && menu_->GetToolBar()) menu_->GetToolBar()->Detach();
  // menu_ is destroyed right after this body, before the base classes, so the window must first
  // let go of the raw pointer the constructor gave it.
  SetMenu(nullptr);
}

// The toolbar's height counts as the strip height, since this window draws no strip of its own;
// without a toolbar it is 0.
int kwPrintPreviewMDI::StripHeight() const {
  const gui::ToolBar* bar = menu_ ? menu_->GetToolBar() : nullptr;
  return bar ? bar->Size().height : 0;
}

// Uses menu_ without a test, so it must not be reached before the constructor has made the menu.
void kwPrintPreviewMDI::EnableCommand(PreviewCommand c, bool on) {
  if (on)
    menu_->EnableItem(CommandItem(c));
  else
    menu_->DisableItem(CommandItem(c));
}

bool kwPrintPreviewMDI::CommandEnabled(PreviewCommand c) const {
  return menu_->IsItemEnabled(CommandItem(c));
}

void kwPrintPreviewMDI::ZoomRepaint() {
  PreviewCore::Repaint();
  PreviewCore::ForcePaint();
}

void kwPrintPreviewMDI::Show() {
  Show(uShowKind);
}

void kwPrintPreviewMDI::Show(int kind) {
  // Without the posted message nothing would start the run, so the window is not shown and the
  // preview ends as unstarted.
  if (!PostFirstShow()) return EndUnstarted();
  gui::ChildAppWindow::Show(kind);
  CalcFormSize();
  RepaintPageArea();
}

void kwPrintPreviewMDI::PaintNewPage() {
  const int32_t n = Device().CurrentPageNumber();
  if (kwToolBar* bar = PreviewToolBar()) {
    // The total is stored before the number is set, so that call already finds the new total. The
    // lower bound matters because the field is unsigned: -1 would turn into 4294967295.
    bar->NPAGECOUNT = static_cast<std::uint32_t>(std::max(0, Device().TotalPageCount()));
    bar->CurrentPageNumber(rt::Value(n));
  }
  UpdatePageCommands(n);
  RepaintPage();
}

void kwPrintPreviewMDI::SetPageNo(int32_t page) {
  // Zero and negative numbers leave the toolbar showing what it had.
  if (page <= 0) return;
  if (kwToolBar* bar = PreviewToolBar()) bar->CurrentPageNumber(rt::Value(page));
}

void kwPrintPreviewMDI::ShowCount(int32_t counted) {
  // A text page number shows in brackets, as a page in progress does.
  if (kwToolBar* bar = PreviewToolBar()) bar->CurrentPageNumber(rt::Value(std::to_string(counted)));
}

void kwPrintPreviewMDI::EndPreview() {
  lQuit = true;
  // Makes Resize skip its layout from here on, as the page box is about to go. With lQuit set as
  // well, a QueryClose during EndWindow answers true at once.
  lFirstShow = true;
  oPageBox.reset();
  EndWindow();
}

bool kwPrintPreviewMDI::RequestEnd(bool print) {
  if (!lStable) return false;
  lQuit = true;
  QuitPreview(print);
  return true;
}

void kwPrintPreviewMDI::CloseBtn() {
  if (!lStable) return;
  lQuit = true;
  QuitPreview(false);
}

bool kwPrintPreviewMDI::QueryClose() {
  if (lQuit) return true;
  if (!lStable) return false;
  // Set before QuitPreview, so that a close query arriving from inside it returns at the first
  // test and does not end the preview twice.
  lQuit = true;
  QuitPreview(false);
  return true;
}

gui::Result kwPrintPreviewMDI::Dispatch(gui::Message& m) {
  switch (m.msg) {
    case gui::WM_MOUSEMOVE:
      if (lStable) SetPointerAt(gui::PointFromLParam(m.lParam));
      break;
    case gui::WM_ERASEBKGND:
      // WM_PAINT draws the background itself, so the default erase is held back; doing both would
      // flicker.
      return gui::Result::Handled(0);
    case gui::WM_PAINT: {
      if (IsIconic()) break;
      gui::PaintDC paint(*this);
      if (gdi::DC* dc = paint.dc()) {
        PaintBkGnd(*dc);
        PaintPage(*dc);
      }
      return gui::Result::Handled(0);
    }
    case gui::WM_SETCURSOR:
      // The low word of lParam is the hit-test code and wParam the window under the mouse. The
      // preview's pointer is set only over its own client area; scroll bars and borders keep
      // theirs through the base class.
      if (gui::LoWord(m.lParam) == gui::HTCLIENT && m.wParam == GetHandle()) {
        GetDesktop().SetCursor(GetPointer());
        return gui::Result::Handled(1);
      }
      break;
    case gui::WM_GETMINMAXINFO:
      if (m.lParam) reinterpret_cast<gui::MinMaxInfo*>(m.lParam)->minTrackSize = {250, 250};
      break;
    case gui::WM_USER:
      // Once the first show is over, WM_USER has no special meaning here and goes to the base
      // class.
      if (lFirstShow) {
        FirstShowStart();
        return gui::Result::Handled(0);
      }
      break;
    case gui::WM_SYSCOMMAND:
      // Windows uses the low four bits of wParam internally, so they are masked off: 0xF063 still
      // counts as SC_CLOSE, 0xF060. Unlike CloseBtn, this path sets lQuit even while busy.
      if ((m.wParam & 0xFFF0) == gui::SC_CLOSE) {
        lQuit = true;
        // Busy: the window stays; the run sees the request at its next check and ends.
        if (!lStable) return gui::Result::Handled(0);
        QuitPreview(false);
        // The end of the preview has closed the window already.
        if (IsDestroyed()) return gui::Result::Handled(0);
      }
      break;
    default:
      break;
  }
  return gui::ChildAppWindow::Dispatch(m);
}

void kwPrintPreviewMDI::Resize(const gui::ResizeEvent& e) {
  gui::ChildAppWindow::Resize(e);
  // Show does its own layout, so sizes that arrive during the first show are ignored.
  if (lFirstShow) return;
  CalcFormSize();
  PreviewCore::Repaint();
}

void kwPrintPreviewMDI::KeyDown(const gui::KeyEvent& e) {
  const int key = e.KeyCode();
  gui::Desktop& desktop = GetDesktop();
  // With a visible bar, an arrow key becomes the scroll message the bar itself would send, with
  // its handle in lParam, and so takes the same path as a mouse click on the bar. Each press moves
  // by a block, not a unit.
  if (gui::ScrollBar* v = VScrollBar(); v && v->IsVisible()) {
    if (key == gui::VK_UP || key == gui::VK_DOWN) {
      desktop.SendMessage(GetHandle(), gui::WM_VSCROLL,
                          key == gui::VK_UP ? gui::SB_PAGEUP : gui::SB_PAGEDOWN,
                          static_cast<std::intptr_t>(v->GetHandle()));
      return;
    }
  }
  if (gui::ScrollBar* h = HScrollBar(); h && h->IsVisible()) {
    if (key == gui::VK_LEFT || key == gui::VK_RIGHT) {
      desktop.SendMessage(GetHandle(), gui::WM_HSCROLL,
                          key == gui::VK_LEFT ? gui::SB_PAGELEFT : gui::SB_PAGERIGHT,
                          static_cast<std::intptr_t>(h->GetHandle()));
      return;
    }
  }
  // Page Down and Page Up change the page and do not scroll, even when a bar is visible.
  if (key == gui::VK_NEXT) {
    NextPageBtn();
    return;
  }
  if (key == gui::VK_PRIOR) {
    PrevPageBtn();
    return;
  }
  gui::ChildAppWindow::KeyDown(e);
}

void kwPrintPreviewMDI::MouseButtonDown(const gui::MouseEvent& e) {
  gui::ChildAppWindow::MouseButtonDown(e);
  MouseZoom(e);
}

// Windows reports the second press of a quick pair as a double click in place of a button-down, so
// it must zoom here too or every other fast click would be lost.
void kwPrintPreviewMDI::MouseButtonDoubleClick(const gui::MouseEvent& e) {
  gui::ChildAppWindow::MouseButtonDoubleClick(e);
  MouseZoom(e);
}

}  // namespace kw
