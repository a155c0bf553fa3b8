// The preview dialog: a strip of ten image buttons and the page text above the page, which is
// played scaled into the page box, with scroll bars at page width and actual size. The device's
// preview run creates it; its first showing starts the run and each page button asks the
// device for another page.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "engine/PtrDevice.h"
#include "platform/gui/Button.h"
#include "platform/gui/DialogWindow.h"
#include "platform/gui/FixedText.h"
#include "platform/gui/ScrollBar.h"
#include "ui/PreviewCore.h"

namespace kw {

// Control ids of the dialog's form.
enum PreviewDialogControl : int {
  kPreviewClose = 100,
  kPreviewPrint = 101,
  kPreviewExport = 102,
  kPreviewFirst = 103,
  kPreviewPrev = 104,
  kPreviewNext = 105,
  kPreviewLast = 106,
  kPreviewGoto = 107,
  kPreviewZoomIn = 108,
  kPreviewZoomOut = 109,
  kPreviewVScroll = 110,
  kPreviewHScroll = 111,
  kPreviewPageNo = 112,
};

inline constexpr const char* kPreviewDialogName = "KWPRINTPREVIEWDIALOG";

// Adds the dialog template to the library's module unless it is there. Idempotent.
void RegisterPreviewDialogResources();

// The form: the template's controls with their labels and images.
class kwPrintPreviewDialog : public gui::DialogWindow {
 public:
  kwPrintPreviewDialog(gui::Window* owner, bool modal);
  std::string ClassName() const override { return "kwPrintPreviewDialog"; }
  gui::PushButton* Button(int id) const { return Control<gui::PushButton>(id); }
  gui::FixedText* PageNoText() const { return oDCPageNo; }

 protected:
  gui::ScrollBar* oDCVScrollBar = nullptr;
  gui::ScrollBar* oDCHScrollBar = nullptr;
  gui::FixedText* oDCPageNo = nullptr;
};

class kwPrintPreviewDlg : public kwPrintPreviewDialog, public PreviewCore {
 public:
  // Builds the dialog on `owner` for the device's preview; not shown yet.
  kwPrintPreviewDlg(PtrDevice& device, const PreviewWindowArgs& args);
  std::string ClassName() const override { return "kwPrintPreviewDlg"; }

  // Lays out, posts the first-show message and shows the dialog; a modal one returns when the
  // preview has ended.
  void Show() override;
  void Show(int kind) override;

  // --- Run window protocol ---------------------------------------------------------------------
  void PaintNewPage() override;
  void ShowCount(int32_t counted) override;
  void SetPageNo(int32_t page) override;
  void EndPreview() override;
  void Repaint() override { PreviewCore::Repaint(); }
  void ForcePaint() override { PreviewCore::ForcePaint(); }

  // The page text as shown.
  std::string PageNoCaption() const;
  // The height of the button strip.
  int StripHeight() const override;
  bool CommandEnabled(PreviewCommand c) const;

  gui::Result Dispatch(gui::Message& m) override;
  void Resize(const gui::ResizeEvent& e) override;
  void Move(const gui::MoveEvent& e) override;
  void MouseButtonDown(const gui::MouseEvent& e) override;
  void MouseButtonDoubleClick(const gui::MouseEvent& e) override;
  void VerticalScroll(const gui::ScrollEvent& e) override { OnVerticalScroll(e); }
  void HorizontalScroll(const gui::ScrollEvent& e) override { OnHorizontalScroll(e); }

 protected:
  gui::Window& Win() override { return *this; }
  const gui::Window& Win() const override { return *this; }
  void EnableCommand(PreviewCommand c, bool on) override;
  void BeforeStart() override { gui::ApplicationExec(gui::EXECWHILEEVENT); }

 private:
  // Lays the button row out from x 4, the buttons' lower edges on one line.
  void LayoutButtonRow();
  gui::Icon hIcon;
};

// How a preview window class is made: from the device and the window arguments, as the two
// built-in classes are made.
using PreviewWindowClass =
    std::function<std::unique_ptr<RunWindow>(PtrDevice&, const PreviewWindowArgs&)>;
// Registers (or replaces) the preview window class `name` (case-blind), which hosts name to
// PrintPreview as they name the built-in ones; the name also becomes known to the runtime's
// class registry. The two built-in names are not replaced (answers false for them, for an
// empty name and for an empty `make`).
bool RegisterPreviewWindowClass(const std::string& name, PreviewWindowClass make);

// The preview windows as the device's run-window factory makes them: kwPrintPreviewDlg and
// kwPrintPreviewMDI by name (case-blind), then the classes registered by the host; null for
// another class or kind.
std::unique_ptr<RunWindow> MakePreviewWindow(PtrDevice& device,
                                             const PtrDevice::RunWindowRequest& request);
// Makes the preview windows those of every device from now on, and registers their class names
// (start-up).
void InstallPreviewWindows();

}  // namespace kw
