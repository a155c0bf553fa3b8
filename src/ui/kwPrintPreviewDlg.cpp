/*
 * Puts a preview window around PreviewCore, which shares the page box, zoom and run state with it,
 * and makes such windows for the device by class name. Show computes the layout and posts a
 * message to itself; handling that message starts the run once the window is up. The run reports
 * back through PaintNewPage, SetPageNo and ShowCount, and EndPreview closes the dialog. The flags
 * lStable, lQuit and lFirstShow decide how Dispatch treats a message: while lStable is false a
 * close request is recorded rather than carried out. The factory part chains to whatever
 * run-window factory was installed before.
 */
#include "ui/kwPrintPreviewDlg.h"

#include <map>

#include "core/LanguageLibrary.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Paint.h"
#include "platform/gui/Resources.h"
#include "platform/gui/ShellWindow.h"
#include "platform/gui/WindowStyle.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Text.h"
#include "ui/UiResources.h"
#include "ui/detail/FormHelpers.h"
#include "ui/kwPrintPreviewMDI.h"

namespace kw {
namespace {

struct ButtonEntry {
  int id;
  const char* label;  // the command a click calls
  const char* image;
  int x, width;  // template position and width (dialog units)
  bool enabled;
};

// One table drives the template, the labels and the row layout, and its order is the left-to-right
// order of the strip. A button added here also needs a control id, and an entry in CommandControl
// if its state is to be switched by command.
const ButtonEntry kButtons[] = {
    {kPreviewClose, "CloseBtn", "KWPP_CLOSE", 0, 16, true},
    {kPreviewPrint, "PrintBtn", "KWPP_PRINT", 16, 16, true},
    {kPreviewExport, "ExportBtn", "KWPP_EXPORT", 32, 14, true},
    {kPreviewFirst, "FirstPageBtn", "KWPP_FIRSTPAGEICON", 48, 14, false},
    {kPreviewPrev, "PrevPageBtn", "KWPP_PRIORPAGEICON", 63, 14, false},
    {kPreviewNext, "NextPageBtn", "KWPP_NEXTPAGEICON", 77, 14, true},
    {kPreviewLast, "LastPageBtn", "KWPP_LASTPAGEICON", 91, 14, true},
    {kPreviewGoto, "GotoBtn", "KWPP_GOTOPAGEICON", 105, 16, true},
    {kPreviewZoomIn, "ZoomInBtn", "KWPP_ZMINICON", 121, 16, true},
    {kPreviewZoomOut, "ZoomOutBtn", "KWPP_ZMOUTICON", 137, 16, false},
};

// The button of each command, in the order of PreviewCommand.
int CommandControl(PreviewCommand c) {
  static constexpr int kIds[] = {kPreviewFirst, kPreviewPrev,   kPreviewNext,   kPreviewLast,
                                 kPreviewGoto,  kPreviewZoomIn, kPreviewZoomOut};
  // The enum value is the index, so a command inserted in the middle of PreviewCommand must be
  // inserted at the same place in kIds, or the wrong button is enabled.
  return kIds[static_cast<int>(c)];
}

// Both registrations run before the module is handed out, because the dialog's base constructor
// looks up its template there while the base is being built.
gui::ResourceModule& Library() {
  RegisterUiResources();
  RegisterPreviewDialogResources();
  return gui::ResourceRegistry::Instance().Library();
}

}  // namespace

void RegisterPreviewDialogResources() {
  gui::ResourceModule& library = gui::ResourceRegistry::Instance().Library();
  if (library.Dialog(kPreviewDialogName)) return;
  using gui::ControlKind;
  gui::DialogTemplate t;
  t.name = kPreviewDialogName;
  t.caption = "Kwerto Print Preview";
  t.dlu = gui::Rect::FromXYWH(32, 28, 288, 229);
  t.style = gui::WS_POPUP | gui::WS_CAPTION | gui::WS_SYSMENU | gui::WS_THICKFRAME |
            gui::WS_MINIMIZEBOX | gui::WS_MAXIMIZEBOX | gui::WS_CLIPCHILDREN | gui::WS_CLIPSIBLINGS;
  t.fontFace = "MS Shell Dlg";
  t.fontPoints = 8;
  for (const ButtonEntry& b : kButtons)
    t.controls.push_back(
        {b.id, ControlKind::PushButton, gui::Rect::FromXYWH(b.x, 0, b.width, 13),
         gui::WS_VISIBLE | gui::WS_TABSTOP | gui::BS_ICON | (b.enabled ? 0u : gui::WS_DISABLED), "",
         b.image});
  // Neither scroll bar has WS_VISIBLE, so both start hidden. Their template rectangles are
  // provisional: the preview's constructor sets new ones.
  t.controls.push_back({kPreviewVScroll, ControlKind::VerticalScrollBar,
                        gui::Rect::FromXYWH(268, 129, 12, 86), gui::SBS_VERT, "", ""});
  t.controls.push_back({kPreviewHScroll, ControlKind::HorizontalScrollBar,
                        gui::Rect::FromXYWH(20, 216, 94, 11), 0, "", ""});
  t.controls.push_back({kPreviewPageNo, ControlKind::FixedText,
                        gui::Rect::FromXYWH(155, 0, 133, 11), gui::WS_VISIBLE | gui::SS_LEFT,
                        "Page:", ""});
  library.AddDialog(std::move(t));
}

kwPrintPreviewDialog::kwPrintPreviewDialog(gui::Window* owner, bool modal)
    : gui::DialogWindow(owner, Library(), kPreviewDialogName, modal) {
  for (const ButtonEntry& b : kButtons) detail::LabelControl(Button(b.id), b.label);
  oDCVScrollBar = Control<gui::ScrollBar>(kPreviewVScroll);
  oDCHScrollBar = Control<gui::ScrollBar>(kPreviewHScroll);
  oDCPageNo = Control<gui::FixedText>(kPreviewPageNo);
  detail::LabelControl(oDCVScrollBar, "VScrollBar");
  detail::LabelControl(oDCHScrollBar, "HScrollBar");
  detail::LabelControl(oDCPageNo, "PageNo");
  SetCaption("Kwerto Print Preview");
  SetLabel(gui::HyperLabel{"kwPrintPreviewDialog", "", "", "Print Preview"});
  SetHelpFile("kw2dsn.hlp");
}

// Bases are built in the order of the class declaration, so the dialog and its controls exist
// before PreviewCore is constructed.
kwPrintPreviewDlg::kwPrintPreviewDlg(PtrDevice& device, const PreviewWindowArgs& args)
    : kwPrintPreviewDialog(args.owner, args.modal), PreviewCore(device, args) {
  SetCaption(args.caption);
  SetLabel(gui::HyperLabel{"kwPrintPreviewDlg", "", "", "Print Preview"});
  hIcon = gui::Icon(Library(), kPreviewIconName);
  SetIcon(hIcon);
  SetPointer(oArrowPointer);
  RegisterPreviewCommands("ZoomInBtn", "ZoomOutBtn");

  LayoutButtonRow();
  EnableCommand(PreviewCommand::First, false);
  EnableCommand(PreviewCommand::Prev, false);
  if (oDCPageNo) oDCPageNo->SetCaption(kwLangString(4099));
  // The system's thumb size serves as the thickness of both bars: the height of the horizontal one
  // and the width of the vertical one. Their lengths stay 0 at this point, and both bars are
  // handed to PreviewCore below.
  const int thumb = gui::GetSystemMetrics(gui::SM_CXHTHUMB);
  if (oDCHScrollBar) {
    oDCHScrollBar->SetWindowPos(gui::Rect::FromXYWH(0, 0, 0, thumb));
    oDCHScrollBar->Hide();
  }
  if (oDCVScrollBar) {
    oDCVScrollBar->SetWindowPos(gui::Rect::FromXYWH(0, 0, thumb, 0));
    oDCVScrollBar->Hide();
  }
  SetScrollBars(oDCVScrollBar, oDCHScrollBar);
  Place(args.placement, DialogPlacementRect(GetDesktop().DesktopRect(), args.landscape));
  GetDesktop().SetFocus(this);
}

// The First button sets the reference height h, and each control is placed so that y plus height
// is 4 + h. With h 24, a control 20 high gets y 8 and ends at 28, level with the others. x
// advances by the control's width, plus 10 after the last button of a group: a 24 wide button at x
// 4 puts the next at 28, or at 38 after a gap. A missing control takes no room.
void kwPrintPreviewDlg::LayoutButtonRow() {
  gui::PushButton* first = Button(kPreviewFirst);
  const int h = first ? first->Size().height : 0;
  int x = 4;
  const auto place = [&](gui::Window* c, bool gapAfter) {
    if (!c) return;
    const gui::Dimension s = c->Size();
    c->SetWindowPos(gui::Rect::FromXYWH(x, 4 + h - s.height, s.width, s.height));
    x += s.width + (gapAfter ? 10 : 0);
  };
  for (const ButtonEntry& b : kButtons)
    place(Button(b.id), b.id == kPreviewExport || b.id == kPreviewLast || b.id == kPreviewGoto ||
                            b.id == kPreviewZoomOut);
  place(oDCPageNo, false);
}

// Counts the 4 above the row that LayoutButtonRow uses and 4 below it, so a First button 24 high
// gives 32. Change both together.
int kwPrintPreviewDlg::StripHeight() const {
  const gui::PushButton* first = Button(kPreviewFirst);
  return (first ? first->Size().height : 0) + 8;
}

void kwPrintPreviewDlg::EnableCommand(PreviewCommand c, bool on) {
  if (gui::PushButton* b = Button(CommandControl(c))) b->Enable(on);
}

// A button missing from the form counts as disabled.
bool kwPrintPreviewDlg::CommandEnabled(PreviewCommand c) const {
  const gui::PushButton* b = Button(CommandControl(c));
  return b && b->IsEnabled();
}

std::string kwPrintPreviewDlg::PageNoCaption() const {
  return oDCPageNo ? oDCPageNo->Caption() : std::string();
}

void kwPrintPreviewDlg::Show() {
  Show(uShowKind);
}

// The first-show message is posted before the window is shown, since a modal Show does not return
// until the preview has ended and nothing after it could start the run. If posting fails, no run
// can start, so the preview is ended without being shown.
void kwPrintPreviewDlg::Show(int kind) {
  CalcFormSize();
  if (oPageBox) RepaintBoundingBox(*oPageBox);
  if (!PostFirstShow()) return EndUnstarted();
  kwPrintPreviewDialog::Show(kind);
}

// The page number is read once, so the caption and the state of the page buttons agree on the same
// page. The page itself is repainted last.
void kwPrintPreviewDlg::PaintNewPage() {
  const int32_t n = Device().CurrentPageNumber();
  if (oDCPageNo)
    oDCPageNo->SetCaption(PageText(n, Device().Support1ofN(), Device().TotalPageCount()));
  UpdatePageCommands(n);
  RepaintPage();
}

void kwPrintPreviewDlg::SetPageNo(int32_t page) {
  // No page is known yet while the pages are counted (-1): the bare page text.
  if (oDCPageNo) oDCPageNo->SetCaption(page > 0 ? ProgressText(page) : kwLangString(4099));
}

void kwPrintPreviewDlg::ShowCount(int32_t counted) {
  if (oDCPageNo) oDCPageNo->SetCaption(ProgressText(counted));
}

// The state is settled before the dialog ends: lQuit is set and the page box released. The
// qualified call goes straight to the dialog's own EndDialog, past any override.
void kwPrintPreviewDlg::EndPreview() {
  lQuit = true;
  oPageBox.reset();
  kwPrintPreviewDialog::EndDialog(0);
}

// Cases that return keep the message from the base dialog; those that break still get its default
// handling.
gui::Result kwPrintPreviewDlg::Dispatch(gui::Message& m) {
  switch (m.msg) {
    case gui::WM_COMMAND:
      // Escape: Close, also while a page is produced (then it only asks for the end). The
      // base dialog never ends this window on Cancel.
      if (gui::LoWord(static_cast<std::intptr_t>(m.wParam)) == gui::IDCANCEL) {
        CloseBtn();
        return gui::Result::Handled(0);
      }
      break;
    case gui::WM_CLOSE:
      // A close from outside is Close too: the window never goes while its run goes on.
      CloseBtn();
      return gui::Result::Handled(0);
    // The pointer follows the position only while lStable is set, so it is left alone during page
    // production.
    case gui::WM_MOUSEMOVE:
      if (lStable) SetPointerAt(gui::PointFromLParam(m.lParam));
      return gui::Result::Handled(0);
    // Answering 1 tells Windows the background is done. WM_PAINT draws it together with the page,
    // which avoids a blank flash between the two.
    case gui::WM_ERASEBKGND:
      return gui::Result::Handled(1);
    case gui::WM_PAINT: {
      gui::PaintDC paint(*this);
      if (gdi::DC* dc = paint.dc()) {
        if (IsIconic()) {
          gui::DrawIcon(*dc, 0, 0, hIcon);
        } else {
          PaintBkGnd(*dc);
          PaintPage(*dc);
        }
      }
      return gui::Result::Handled(0);
    }
    case gui::WM_QUERYDRAGICON:
      return gui::Result::Handled(static_cast<std::intptr_t>(hIcon.Handle()));
    case gui::WM_GETMINMAXINFO:
      if (m.lParam) {
        auto* info = reinterpret_cast<gui::MinMaxInfo*>(m.lParam);
        // One figure limits both width and height: the right edge of the page text plus 15, so 420
        // gives a minimum of 435 by 435. Without the text control it is 15.
        const int min = oDCPageNo ? oDCPageNo->WindowRect().right + 15 : 15;
        info->minTrackSize = {min, min};
      }
      return gui::Result::Handled(0);
    case gui::WM_SYSCOMMAND:
      if ((m.wParam & 0xFFF0) == gui::SC_CLOSE) {
        // lQuit is set in both cases. While a page is being produced that is all that happens, and
        // the production is left to notice it; a stable preview is ended at once.
        lQuit = true;
        if (!lStable) return gui::Result::Handled(1);
        QuitPreview(false);
        return gui::Result::Handled(0);
      }
      break;
    case gui::WM_USER:
      // WM_USER counts as the start signal only while lFirstShow is set; afterwards it goes to the
      // base like other messages.
      if (lFirstShow) {
        FirstShowStart();
        return gui::Result::Handled(0);
      }
      break;
    default:
      break;
  }
  return kwPrintPreviewDialog::Dispatch(m);
}

void kwPrintPreviewDlg::Resize(const gui::ResizeEvent& e) {
  kwPrintPreviewDialog::Resize(e);
  // Sizes that arrive before the run has started are skipped, as Show computes the layout itself.
  // Later ones need a new layout before the repaint, which would otherwise use the old page box.
  if (lFirstShow) return;
  CalcFormSize();
  PreviewCore::Repaint();
}

// Only a minimized window needs work here: its icon is redrawn at once through a window DC,
// outside WM_PAINT.
void kwPrintPreviewDlg::Move(const gui::MoveEvent&) {
  if (!IsIconic()) return;
  gui::WindowDC dc(*this);
  if (dc.dc()) gui::DrawIcon(*dc.dc(), 0, 0, hIcon);
}

void kwPrintPreviewDlg::MouseButtonDown(const gui::MouseEvent& e) {
  kwPrintPreviewDialog::MouseButtonDown(e);
  MouseZoom(e);
}

// Windows sends the second press of a quick pair as a double click instead of a button-down, so
// without this handler that press would not zoom.
void kwPrintPreviewDlg::MouseButtonDoubleClick(const gui::MouseEvent& e) {
  kwPrintPreviewDialog::MouseButtonDoubleClick(e);
  MouseZoom(e);
}

// --- Factory ---------------------------------------------------------------------------------

namespace {

// The host's preview classes by upper-case name.
std::map<std::string, PreviewWindowClass>& HostPreviewClasses() {
  // A local static is built on first use, so a host may register a class from its own static
  // initialisers, whatever their order.
  static std::map<std::string, PreviewWindowClass> classes;
  return classes;
}

}  // namespace

// The map is keyed by the upper-case name, so MyView and MYVIEW share one entry and the later
// registration wins. The runtime's registry gets the name as written, and only if it does not find
// it there already.
bool RegisterPreviewWindowClass(const std::string& name, PreviewWindowClass make) {
  const std::string key = rt::Upper(name);
  if (key.empty() || !make || key == "KWPRINTPREVIEWDLG" || key == "KWPRINTPREVIEWMDI")
    return false;
  HostPreviewClasses()[key] = std::move(make);
  if (!rt::ClassRegistry::Global().Find(name)) rt::ClassRegistry::Global().Register(name, "", {});
  return true;
}

// Null means the request is not met here, and the installed factory then offers it to the previous
// one. Built-in names are tested before the host's classes.
std::unique_ptr<RunWindow> MakePreviewWindow(PtrDevice& device,
                                             const PtrDevice::RunWindowRequest& request) {
  if (request.kind != PtrDevice::RunWindowKind::Preview) return nullptr;
  PreviewWindowArgs args;
  args.owner = request.owner;
  args.caption = request.caption;
  args.modal = request.modal;
  args.placement = request.placement;
  args.showCmd = request.showCmd;
  args.landscape = request.landscape;
  args.zoom = request.zoom;
  const std::string cls = rt::Upper(request.windowClass);
  if (cls == "KWPRINTPREVIEWDLG") return std::make_unique<kwPrintPreviewDlg>(device, args);
  if (cls == "KWPRINTPREVIEWMDI") {
    // An MDI child lives in a frame: the owner is the frame or one of its children.
    gui::ShellWindow* frame = dynamic_cast<gui::ShellWindow*>(request.owner);
    if (!frame)
      if (auto* child = dynamic_cast<gui::ChildAppWindow*>(request.owner)) frame = child->Frame();
    if (!frame) return nullptr;
    return std::make_unique<kwPrintPreviewMDI>(*frame, device, args);
  }
  auto host = HostPreviewClasses().find(cls);
  if (host != HostPreviewClasses().end()) return host->second(device, args);
  return nullptr;
}

void InstallPreviewWindows() {
  // The classes are known by name to hosts that ask whether a preview can be had; the windows
  // themselves are made by the device's factory below.
  for (const char* name : {"kwPrintPreviewDlg", "kwPrintPreviewMDI"})
    if (!rt::ClassRegistry::Global().Find(name)) rt::ClassRegistry::Global().Register(name, "", {});
  // The slot is shared because the lambda must exist before the call that returns the old factory;
  // the assignment fills it afterwards. This factory answers preview requests and the print box's
  // answers print-box requests, so the two can be installed in either order.
  auto previous = std::make_shared<PtrDevice::RunWindowFactory>();
  *previous = PtrDevice::SetRunWindowFactory(
      [previous](PtrDevice& device,
                 const PtrDevice::RunWindowRequest& request) -> std::unique_ptr<RunWindow> {
        if (auto w = MakePreviewWindow(device, request)) return w;
        return *previous ? (*previous)(device, request) : nullptr;
      });
}

}  // namespace kw
