// What the two preview windows (the dialog and the MDI child) share: the state of a preview on
// screen, the layout of the page box and the scroll bars for each zoom level, zooming, painting
// the page, the page commands, scrolling and the zoom by mouse. Each window supplies its window,
// its strip height and how a command is enabled; where the two differ in policy a virtual
// operation says so.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/PtrDevice.h"
#include "engine/ReportOwner.h"
#include "platform/gdi/DC.h"
#include "platform/gui/Pointer.h"
#include "platform/gui/ScrollBar.h"
#include "platform/gui/Window.h"

namespace kw {

// The commands whose state follows the page and the layout.
enum class PreviewCommand { First, Prev, Next, Last, Goto, ZoomIn, ZoomOut };

// What a preview window is made with (the device's run-window request, typed).
struct PreviewWindowArgs {
  gui::Window* owner = nullptr;
  std::string caption;
  bool modal = true;
  std::optional<gui::WindowPlacement> placement;
  int showCmd = gui::SW_SHOWNORMAL;
  bool landscape = false;
  int zoom = 0;
};

// One layout of the page box: what CalcFormSize computes from the client size, the paper and
// the level, without touching a window.
struct PreviewLayoutInput {
  int width = 0, height = 0;  // client area
  int strip = 0;              // height of the strip above the page
  int vbarWidth = 17, hbarHeight = 17;
  int paperWidth = 0, paperLength = 0;  // logical pixels of the device
  int unitX = 24, unitY = 24;           // scroll units
  int zoom = 0;
  bool fits = false;
  int hOffset = 0, vOffset = 0;
};
struct PreviewBarLayout {
  bool visible = false;
  bool placed = false;  // moved to `rect` (a hidden bar keeps its place)
  gui::Rect rect;
  int max = 1;       // range 1 to max
  int position = 1;  // as the bar reads it
};
struct PreviewLayout {
  int layoutCase = 0;  // 1 fits, 2 whole page, 3 page width, 4 actual size
  gui::Rect box;
  PreviewBarLayout vbar, hbar;
  // Set when the layout decides the zoom commands' states.
  std::optional<bool> zoomIn, zoomOut;
  bool fits = false;
  int zoom = 0;
  int hOffset = 0, vOffset = 0;
};
PreviewLayout ComputePreviewLayout(const PreviewLayoutInput& in);

class PreviewCore : public RunWindow {
 public:
  PreviewCore(PtrDevice& device, const PreviewWindowArgs& args);
  ~PreviewCore() override = default;

  // --- State -----------------------------------------------------------------------------
  PtrDevice& Device() const { return *oPtrDevice; }
  // The page box in client pixels; none once the preview has ended.
  const std::optional<gui::Rect>& PageBox() const { return oPageBox; }
  bool FirstShow() const { return lFirstShow; }
  // True while idle: page commands, zoom and scrolling are accepted.
  bool Stable() const { return lStable; }
  bool Fits() const { return lFits; }
  bool QuitRequested() const { return lQuit; }
  int HOffset() const { return nHOffset; }
  int VOffset() const { return nVOffset; }
  void SetOffsets(int h, int v) {
    nHOffset = h;
    nVOffset = v;
  }
  // 0 normal, 1 maximised, 2 minimised: how Show shows the window.
  int ShowKind() const { return uShowKind; }
  // Scroll units: a quarter inch of the screen.
  int UnitX() const { return nScreenHPixelsPerInch / 4; }
  int UnitY() const { return nScreenVPixelsPerInch / 4; }
  // Paper pixels per screen pixel at the current level (1 except at page width).
  double Scale() const;
  gui::ScrollBar* VScrollBar() const { return vbar_; }
  gui::ScrollBar* HScrollBar() const { return hbar_; }
  const gui::Pointer& ZoomPointer() const { return oZoomPointer; }

  // --- Layout and zoom ---------------------------------------------------------------------
  // Page box, scroll bars, zoom commands and offsets from the client size, paper and level.
  void CalcFormSize() override;
  int16_t Zoom() const override { return static_cast<int16_t>(nZoom); }
  // Sets the level, the zoom commands, lays out and repaints the whole window.
  bool SetZoom(int level);
  // One level up or down; false (nothing done) while busy or at the end of the scale.
  virtual bool ZoomIn(bool repaint);
  virtual bool ZoomOut(bool repaint);

  // --- Painting ------------------------------------------------------------------------------
  // Surround, strip (when the window has one), white page, frame and shadow.
  virtual void PaintBkGnd(gdi::DC& dc);
  // The page metafile played into the page box at the current level and offsets.
  void PaintPage(gdi::DC& dc);
  // The page box is invalidated and painted at once.
  void RepaintPage();
  // Everything below the strip is invalidated (painted later).
  void RepaintPageArea() override;
  void Repaint() override { Win().Repaint(); }
  void ForcePaint() override { Win().ForcePaint(); }
  // The page text of page n: "Page n", or "Page n of m" with the count.
  static std::string PageText(int32_t page, bool ofTotal, int32_t total);
  // The page text while a page is produced: "Page (n)".
  static std::string ProgressText(int32_t page);

  // --- Commands --------------------------------------------------------------------------
  void FirstPageBtn();
  void PrevPageBtn();
  void NextPageBtn();
  void LastPageBtn();
  void GotoBtn();
  virtual void CloseBtn();
  void PrintBtn();
  void ExportBtn();

  // --- Run window protocol ---------------------------------------------------------------------
  void ForceStable() override { lStable = true; }
  // Lets the waiting window events run, then answers whether the preview is to end.
  bool Quit() override;
  // Ends the preview through the device when idle (the print argument passed on); false while
  // busy (the dialog then ends it once the page is done).
  bool RequestEnd(bool print) override;
  void SetBusyPointer(bool busy) override;
  uintptr_t Handle() const override { return Win().GetHandle(); }
  std::optional<gui::WindowPlacement> Placement() const override { return Win().GetPlacement(); }

  // --- Input -------------------------------------------------------------------------------
  // The scroll handlers: move the page by the bar's change (idle only).
  void OnVerticalScroll(const gui::ScrollEvent& e);
  void OnHorizontalScroll(const gui::ScrollEvent& e);
  // The zoom pointer over the page box, the arrow elsewhere; false without a page box.
  bool SetPointerAt(gui::Point client);
  // Left click zooms in, right click out, keeping the clicked paper row under the mouse.
  void MouseZoom(const gui::MouseEvent& e);
  // The first showing: starts the run and shows page 1.
  void FirstShowStart();

 protected:
  virtual gui::Window& Win() = 0;
  virtual const gui::Window& Win() const = 0;
  // Height of the strip above the page (buttons or toolbar).
  virtual int StripHeight() const = 0;
  virtual void EnableCommand(PreviewCommand c, bool on) = 0;
  // The dialog processes pending events before the run starts; the MDI window paints.
  virtual void BeforeStart() = 0;
  // Shows that `counted` pages have been counted so far (the count before "of M").
  virtual void ShowCount(int32_t counted) = 0;
  // Whether the window draws the button strip itself.
  virtual bool DrawsStrip() const { return true; }
  // Whether zooming is allowed beyond being idle (the MDI window refuses it while a page fits).
  virtual bool ZoomAllowed() const { return true; }
  // The repaint after a zoom command: the page area (the MDI window: the whole window).
  virtual void ZoomRepaint();
  // Posts the first-show message, retrying a bounded number of times after pending events
  // while the queue is full. False when it could not be posted (a dead window, or a queue that
  // stayed full): the window then ends the preview instead of waiting for a run that never
  // starts.
  bool PostFirstShow();
  // Ends the preview before its run started (the first-show message could not be posted).
  void EndUnstarted();
  // Enables the page commands for page n.
  void UpdatePageCommands(int32_t page);
  // Places the window at the saved placement's rectangle, or at `normal` without one.
  void Place(const std::optional<gui::WindowPlacement>& placement, gui::Rect normal);
  // A page command: busy, collect `page`, idle, act on a quit request.
  void CollectPage(int32_t page);
  // Registers the window's commands by name; the zoom commands under the names given.
  void RegisterPreviewCommands(const std::string& zoomIn, const std::string& zoomOut);
  // The two scroll bars (made by the window).
  void SetScrollBars(gui::ScrollBar* vertical, gui::ScrollBar* horizontal) {
    vbar_ = vertical;
    hbar_ = horizontal;
  }
  // The end of the preview through the device.
  void QuitPreview(bool print, bool exportIt = false);

  PtrDevice* oPtrDevice;
  std::optional<gui::Rect> oPageBox;
  bool lFirstShow = true;
  bool lStable = false;
  int nZoom = 1;
  bool lFits = false;
  bool lQuit = false;
  int nHOffset = 0;
  int nVOffset = 0;
  int nScreenHPixelsPerInch = 96;
  int nScreenVPixelsPerInch = 96;
  gui::Pointer oArrowPointer;
  gui::Pointer oZoomPointer;
  int uShowKind = 0;

 private:
  gui::ScrollBar* vbar_ = nullptr;
  gui::ScrollBar* hbar_ = nullptr;
  std::chrono::steady_clock::time_point countShown_{};
};

// The first placement of a preview dialog on a desktop rectangle: 6/7 of the width, the height by
// the orientation, centred.
gui::Rect DialogPlacementRect(const gui::Rect& desktop, bool landscape);
// The first placement of an MDI preview in a client area of `width` x `height`.
gui::Rect MdiPlacementRect(int width, int height, bool landscape);

}  // namespace kw
