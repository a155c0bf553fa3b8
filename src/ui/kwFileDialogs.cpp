#include "ui/kwFileDialogs.h"

#include "core/LanguageLibrary.h"
#include "platform/gui/Desktop.h"
#include "platform/rdd/FileSpec.h"

namespace kw {
namespace {

constexpr const char* kFileOkMessage = "commdlg_FileNameOK";

// The hook's common part: answers the hook's value and, for a confirmed file, whether the
// validation refused it.
std::intptr_t FileDialogHook(gui::Message& m, std::uint32_t fileOkMsg,
                             const FileValidator& validate, bool* refused) {
  gui::Desktop& d = gui::Desktop::Current();
  if (m.msg == gui::WM_NOTIFY && m.lParam != 0) {
    const auto* n = reinterpret_cast<const gui::NotifyHeader*>(m.lParam);
    if (n->code == gui::CDN_INITDONE) {
      gui::Window* hook = d.FromHandle(m.hwnd);
      gui::Window* dialog = hook ? (hook->Parent() ? hook->Parent() : hook) : nullptr;
      if (dialog) CenterFileDialog(dialog->GetHandle());
    }
    return 0;
  }
  if (fileOkMsg != 0 && m.msg == fileOkMsg) {
    const auto* info = reinterpret_cast<const gui::FileNameOkInfo*>(m.lParam);
    const std::string file = info ? info->path : std::string();
    gui::Window* hook = d.FromHandle(m.hwnd);
    // The dialog takes no input while the validation may show windows of its own.
    if (hook) hook->Disable();
    const bool ok = validate ? validate(file) : true;
    if (gui::Window* again = d.FromHandle(m.hwnd)) {
      again->Enable();
      d.SetFocus(again);
    }
    if (refused) *refused = !ok;
    return ok ? 0 : 1;
  }
  return 0;
}

// The caller's filters with "*.*" added, on copies: arrays used for several dialogs do not
// gather one "All files" entry per call.
void SetFilterWithAllFiles(gui::FileDialog& dlg, std::vector<std::string> names,
                           std::vector<std::string> filters) {
  filters.push_back("*.*");
  names.push_back(kwLangString(4053));
  dlg.SetFilter(filters, names);
}

}  // namespace

kwOpenDialog::kwOpenDialog(gui::Window* owner, const std::string& file, FileValidator validate)
    : gui::OpenDialog(owner, rdd::FileSpec(file).FileName() + rdd::FileSpec(file).Extension()),
      cbValidate(std::move(validate)) {
  SetInitialFolder(rdd::FileSpec(file).Path());
  nFileOkMsg = gui::Desktop::Current().RegisterWindowMessage(kFileOkMessage);
}

std::intptr_t kwOpenDialog::HookDispatch(gui::Message& m) {
  bool refused = false;
  const bool fileOk = nFileOkMsg != 0 && m.msg == nFileOkMsg;
  const std::intptr_t answer = FileDialogHook(m, nFileOkMsg, cbValidate, &refused);
  if (fileOk) NRESULT = refused ? 1 : 0;
  return answer;
}

kwSaveDialog::kwSaveDialog(gui::Window* owner, const std::string& file, FileValidator validate,
                           const std::string& extra)
    : gui::SaveAsDialog(owner, rdd::FileSpec(file).FileName() + rdd::FileSpec(file).Extension()),
      cbValidate(std::move(validate)) {
  // The folder of `file`: a path that names a file is no folder to open in.
  SetInitialFolder(rdd::FileSpec(file).Path());
  nFileOkMsg = gui::Desktop::Current().RegisterWindowMessage(kFileOkMessage);
  if (!extra.empty()) SetCaption(extra);
}

std::intptr_t kwSaveDialog::HookDispatch(gui::Message& m) {
  return FileDialogHook(m, nFileOkMsg, cbValidate, nullptr);
}

std::string OpenFileName32(gui::Window* owner, const std::string& caption, const std::string& file,
                           std::vector<std::string>& filterNames, std::vector<std::string>& filters,
                           FileValidator validate) {
  kwOpenDialog dlg(owner, file, std::move(validate));
  dlg.SetCaption(caption);
  SetFilterWithAllFiles(dlg, filterNames, filters);
  dlg.SetStyle(gui::OFN_EXPLORER | gui::OFN_HIDEREADONLY | gui::OFN_PATHMUSTEXIST |
               gui::OFN_FILEMUSTEXIST | gui::OFN_ENABLEHOOK | gui::OFN_ENABLESIZING);
  dlg.Show();
  return dlg.NRESULT == 0 ? dlg.FileName() : std::string();
}

std::string SaveFileName32(gui::Window* owner, const std::string& caption, const std::string& file,
                           std::vector<std::string>& filterNames, std::vector<std::string>& filters,
                           FileValidator validate) {
  kwSaveDialog dlg(owner, file, std::move(validate));
  dlg.SetCaption(caption);
  SetFilterWithAllFiles(dlg, filterNames, filters);
  dlg.SetStyle(gui::OFN_EXPLORER | gui::OFN_HIDEREADONLY | gui::OFN_PATHMUSTEXIST |
               gui::OFN_OVERWRITEPROMPT | gui::OFN_NOREADONLYRETURN | gui::OFN_ENABLEHOOK |
               gui::OFN_ENABLESIZING);
  // Cancelled (also after a refused file): no name.
  return dlg.Show() ? dlg.FileName() : std::string();
}

void CenterFileDialog(gui::Handle hWnd) {
  gui::Desktop& d = gui::Desktop::Current();
  gui::Window* w = d.FromHandle(hWnd);
  if (!w) return;
  const gui::Rect screen = d.DesktopRect();
  const gui::Dimension size = w->Size();
  // Rounded down, also when the window is wider than the screen.
  const int free = screen.Width() - size.width;
  const int x = free >= 0 ? free / 2 : -((1 - free) / 2);
  const int y = (screen.Height() - size.height) / 3;
  w->SetWindowPos(gui::Rect::FromXYWH(x, y, size.width, size.height), false, true);
}

}  // namespace kw
