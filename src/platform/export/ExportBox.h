// The export box: on screen while a report is exported, with a caption, a message, a progress
// line and Cancel. Shortly after it has appeared it starts the export once (from its timer); the
// end of the export closes it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gui/Button.h"
#include "platform/gui/DialogWindow.h"
#include "platform/gui/FixedText.h"

namespace xp {

enum ExportBoxControl : int {
  kExportBoxMessage = 100,
  kExportBoxProgress = 101,
  kExportBoxCancel = 103,
};
inline constexpr std::uintptr_t kExportBoxTimer = 1000;

// Registers the form "kwExportDlg" in the library's resource module. Idempotent.
void RegisterExportBoxResources();

class ExportBox final : public gui::DialogWindow {
 public:
  // `start` runs the export; it is called once, after the box has been shown.
  ExportBox(gui::Window* owner, const std::string& caption, const std::string& message,
            std::function<void()> start);
  std::string ClassName() const override { return "kwExportDlg"; }

  // The progress line.
  void SetProgress(const std::string& text);
  const std::string& Progress() const { return progress_; }
  // The number of pages once counted (0: not known).
  void SetRange(int32_t pages) { range_ = pages; }
  int32_t Range() const { return range_; }
  // Lets the waiting messages through (at most every few milliseconds), then answers whether
  // the user asked to stop.
  bool Quit();
  void CancelBtn() { quit_ = true; }

  gui::Result Dispatch(gui::Message& m) override;
  void ButtonClick(const gui::ControlEvent& e) override;

 private:
  gui::FixedText* progressText_ = nullptr;
  std::function<void()> start_;
  std::string progress_;
  int32_t range_ = 0;
  bool quit_ = false;
  bool firstShow_ = true;
};

}  // namespace xp
