// The open-file and save-as dialogs, built from our own controls: a folder list, a file list
// filtered by the chosen (pattern, name) filter, a name edit and the filter list. The caller's
// hook sees the dialog's start and every confirmed file, and can refuse a file so that the
// dialog stays open. Save-as asks before replacing a file when asked to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/Message.h"

namespace gui {

class Window;
class FileDialogWindow;

// Style flags, numbered as the window system does.
enum : std::uint32_t {
  OFN_READONLY = 0x1,
  OFN_OVERWRITEPROMPT = 0x2,
  OFN_HIDEREADONLY = 0x4,
  OFN_ENABLEHOOK = 0x20,
  OFN_PATHMUSTEXIST = 0x800,
  OFN_FILEMUSTEXIST = 0x1000,
  OFN_NOREADONLYRETURN = 0x8000,
  OFN_EXPLORER = 0x80000,
  OFN_ENABLESIZING = 0x800000,
};

// Control ids of the file dialogs (the window system's own, so hooks that look for them work).
enum : int {
  kFileNameEdit = 0x480,
  kFilterCombo = 0x470,
  kFileList = 0x460,
  kFolderList = 0x461,
  kFolderText = 0x440,
};

// What the registered message "commdlg_FileNameOK" carries in lParam: the confirmed path.
struct FileNameOkInfo {
  std::string path;
};

// Answers whether `name` matches the wildcard `pattern` ('*' any run, '?' one character),
// ignoring case. Several patterns may be given separated by ';'.
bool MatchesFilter(std::string_view name, std::string_view patterns);

class FileDialog {
 public:
  // `fileName` may hold a folder and a name; the name part is the initial name.
  FileDialog(Window* owner, std::string fileName, bool save);
  virtual ~FileDialog();
  FileDialog(const FileDialog&) = delete;
  FileDialog& operator=(const FileDialog&) = delete;

  bool IsSave() const { return save_; }
  void SetCaption(std::string c) { caption_ = std::move(c); }
  const std::string& Caption() const { return caption_; }
  // Filters as parallel lists of patterns ("*.dbf;*.DBF") and their names, and the 1-based
  // filter chosen first.
  void SetFilter(std::vector<std::string> patterns, std::vector<std::string> names, int index = 1);
  const std::vector<std::string>& FilterPatterns() const { return patterns_; }
  void SetStyle(std::uint32_t flags) { flags_ = flags; }
  std::uint32_t Style() const { return flags_; }
  void SetInitialFolder(std::string folder) { folder_ = std::move(folder); }
  const std::string& InitialFolder() const { return folder_; }
  const std::string& InitialName() const { return initialName_; }

  // Shows the dialog modally; true when a file was accepted. FileName then answers it.
  bool Show();
  // The accepted path; the initial name before Show, "" after a cancel.
  const std::string& FileName() const { return fileName_; }

  // The hook: WM_NOTIFY with NotifyHeader{code CDN_INITDONE} when the dialog is up, and the
  // registered "commdlg_FileNameOK" with a FileNameOkInfo* in lParam for every confirmed
  // file (answer non-zero to refuse it). m.hwnd is the hook window, a child of the dialog.
  // Called only with OFN_ENABLEHOOK.
  virtual std::intptr_t HookDispatch(Message& m);

 private:
  friend class FileDialogWindow;
  Window* owner_;
  bool save_;
  std::string caption_;
  std::vector<std::string> patterns_;
  std::vector<std::string> names_;
  int filterIndex_ = 1;
  std::uint32_t flags_ = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  std::string folder_;
  std::string initialName_;
  std::string fileName_;
};

class OpenDialog : public FileDialog {
 public:
  explicit OpenDialog(Window* owner = nullptr, std::string fileName = "")
      : FileDialog(owner, std::move(fileName), false) {}
};

class SaveAsDialog : public FileDialog {
 public:
  explicit SaveAsDialog(Window* owner = nullptr, std::string fileName = "")
      : FileDialog(owner, std::move(fileName), true) {}
};

}  // namespace gui
