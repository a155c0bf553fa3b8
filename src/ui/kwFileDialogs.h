// The library's open-file and save-as dialogs: they run the caller's validation on every file
// the user confirms (a refused file keeps the dialog open) and centre themselves on the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/FileDialog.h"
#include "platform/gui/Window.h"

namespace kw {

// Called with the confirmed file; true accepts it.
using FileValidator = std::function<bool(const std::string& file)>;

// Open dialog. The initial name is the name part of `file`, the initial folder its folder.
class kwOpenDialog : public gui::OpenDialog {
 public:
  kwOpenDialog(gui::Window* owner, const std::string& file, FileValidator validate);
  // The hook: centres the dialog when it is up; runs the validation on a confirmed file and
  // answers 1 (refuse) when it said no, 0 otherwise.
  std::intptr_t HookDispatch(gui::Message& m) override;

  std::uint32_t nFileOkMsg = 0;
  FileValidator cbValidate;
  // 1 when the last validation refused the file, 0 when it accepted it (0 before any).
  std::uint32_t NRESULT = 0;
};

// Save-as dialog. The initial name is the name part of `file`, the initial folder its folder.
// `extra`, when not empty, becomes the dialog's caption.
class kwSaveDialog : public gui::SaveAsDialog {
 public:
  kwSaveDialog(gui::Window* owner, const std::string& file, FileValidator validate,
               const std::string& extra = {});
  std::intptr_t HookDispatch(gui::Message& m) override;

  std::uint32_t nFileOkMsg = 0;
  FileValidator cbValidate;
};

// Runs an open dialog with `caption` over `file`; the filters are `filters` (patterns) with
// `filterNames`, followed by "*.*" and language text 4053 (the caller's arrays stay as they
// are). Answers the chosen file, or "" when the user cancelled or the last validation refused
// the file.
std::string OpenFileName32(gui::Window* owner, const std::string& caption, const std::string& file,
                           std::vector<std::string>& filterNames, std::vector<std::string>& filters,
                           FileValidator validate = {});
// The same with a save-as dialog (asks before replacing a file); answers the accepted file
// name, "" after a cancel (also one after a refused file).
std::string SaveFileName32(gui::Window* owner, const std::string& caption, const std::string& file,
                           std::vector<std::string>& filterNames, std::vector<std::string>& filters,
                           FileValidator validate = {});

// Moves window `hWnd` to the middle of the screen horizontally and one third of the free height
// from the top, keeping its size. Nothing for a dead handle.
void CenterFileDialog(gui::Handle hWnd);

}  // namespace kw
