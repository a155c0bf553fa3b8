// The preview as an MDI child of the host's frame: the same page box, zoom levels, painting,
// page commands and scrolling as the dialog, with the preview menu and its toolbar (which also
// shows the page text) instead of the button strip, keyboard scrolling and page keys, and no
// closing while a page is produced.
#pragma once

#include <memory>
#include <string>

#include "engine/PtrDevice.h"
#include "platform/gui/ScrollBar.h"
#include "platform/gui/ShellWindow.h"
#include "ui/KWPPMENU.h"
#include "ui/PreviewCore.h"

namespace kw {

// Ids of the window's own scroll bars.
enum : int { kMdiVScroll = 101, kMdiHScroll = 102 };

class kwPrintPreviewMDI : public gui::ChildAppWindow, public PreviewCore {
 public:
  // Builds the child in `frame` for the device's preview (args.modal is not used); not shown.
  kwPrintPreviewMDI(gui::ShellWindow& frame, PtrDevice& device, const PreviewWindowArgs& args);
  ~kwPrintPreviewMDI() override;
  std::string ClassName() const override { return "kwPrintPreviewMDI"; }

  // Posts the first-show message, shows the child and lays it out; returns at once.
  void Show() override;
  void Show(int kind) override;

  // --- Run window protocol ---------------------------------------------------------------------
  void PaintNewPage() override;
  void ShowCount(int32_t counted) override;
  void SetPageNo(int32_t page) override;
  void EndPreview() override;
  void Repaint() override { PreviewCore::Repaint(); }
  void ForcePaint() override { PreviewCore::ForcePaint(); }
  // Idle only: ends the preview and answers true; busy: false, and nothing is remembered.
  bool RequestEnd(bool print) override;
  void CloseBtn() override;

  KWPPMENU& PreviewMenu() const { return *menu_; }
  kwToolBar* PreviewToolBar() const { return menu_->PreviewToolBar(); }
  int StripHeight() const override;
  bool CommandEnabled(PreviewCommand c) const;

  gui::Result Dispatch(gui::Message& m) override;
  void Resize(const gui::ResizeEvent& e) override;
  void KeyDown(const gui::KeyEvent& e) override;
  bool QueryClose() override;
  void MouseButtonDown(const gui::MouseEvent& e) override;
  void MouseButtonDoubleClick(const gui::MouseEvent& e) override;
  void VerticalScroll(const gui::ScrollEvent& e) override { OnVerticalScroll(e); }
  void HorizontalScroll(const gui::ScrollEvent& e) override { OnHorizontalScroll(e); }

 protected:
  gui::Window& Win() override { return *this; }
  const gui::Window& Win() const override { return *this; }
  void EnableCommand(PreviewCommand c, bool on) override;
  void BeforeStart() override { gui::Window::ForcePaint(); }
  bool DrawsStrip() const override { return false; }
  bool ZoomAllowed() const override { return !lFits; }
  void ZoomRepaint() override;

 private:
  std::unique_ptr<KWPPMENU> menu_;
};

}  // namespace kw
