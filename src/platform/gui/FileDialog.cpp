/*
 * Lets the user pick a file to open or save. FileDialog holds the settings and the result; its
 * Show puts a FileDialogWindow on the stack, which reads those settings by reference and runs the
 * modal loop. Refresh fills both lists from the current folder and pattern, and Navigate changes
 * the folder. Confirm checks the typed name step by step, and only a name that passes them all is
 * stored in the FileDialog before the window ends with IDOK. Paths are UTF-8 inside the window and
 * converted wherever they are shown or handed to the caller.
 */
#include "platform/gui/FileDialog.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/gui/Button.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/DialogWindow.h"
#include "platform/gui/Edit.h"
#include "platform/gui/FixedText.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/TextBox.h"
#include "platform/runtime/Text.h"

namespace fs = std::filesystem;

namespace gui {

namespace {

// Folds ASCII letters only; accented letters have to match in the same case.
char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Iterative wildcard match with one backtrack point: linear in practice, never recursive.
bool MatchOne(std::string_view s, std::string_view p) {
  std::size_t si = 0, pi = 0, star = std::string_view::npos, mark = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == '?' || Lower(p[pi]) == Lower(s[si]))) {
      ++si;
      ++pi;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = si;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star takes one more character and matching resumes behind it. For
      // "abcb" against "*b", the first b matches but c does not, so the star grows to "abc" and
      // the final b fits.
      pi = star + 1;
      si = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // The name is used up, so only stars may be left over: "ab" fits "ab*" but not "ab?".
  return pi == p.size();
}

std::string Trim(std::string s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

DialogTemplate FileTemplate(bool save, const std::string& caption) {
  DialogTemplate t;
  t.name = save ? "SaveAsDialog" : "OpenDialog";
  t.caption = caption.empty() ? (save ? "Save As" : "Open") : caption;
  t.dlu = Rect::FromXYWH(0, 0, 280, 164);
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  const std::uint32_t tab = WS_VISIBLE | WS_TABSTOP;
  t.controls = {
      {kFolderText, ControlKind::FixedText, Rect::FromXYWH(6, 4, 268, 10), WS_VISIBLE, "", ""},
      {kFolderList, ControlKind::ListBox, Rect::FromXYWH(6, 16, 100, 104),
       tab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, "", ""},
      {kFileList, ControlKind::ListBox, Rect::FromXYWH(112, 16, 162, 104),
       tab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, "", ""},
      {kFileNameEdit, ControlKind::SingleLineEdit, Rect::FromXYWH(6, 126, 210, 13), tab | WS_BORDER,
       "", ""},
      {kFilterCombo, ControlKind::ComboBox, Rect::FromXYWH(6, 144, 210, 60), tab, "", ""},
      {IDOK, ControlKind::DefPushButton, Rect::FromXYWH(222, 125, 52, 14), tab,
       save ? "&Save" : "&Open", ""},
      {IDCANCEL, ControlKind::PushButton, Rect::FromXYWH(222, 143, 52, 14), tab, "Cancel", ""},
  };
  return t;
}

}  // namespace

bool MatchesFilter(std::string_view name, std::string_view patterns) {
  std::size_t start = 0;
  while (start <= patterns.size()) {
    // When no ';' follows, the piece runs to the end and start becomes size + 1, which stops the
    // loop. "*.dbf;*.txt" (11 bytes) gives pieces 0..5 and 6..11, then start is 12.
    const std::size_t end = std::min(patterns.find(';', start), patterns.size());
    std::string_view p = patterns.substr(start, end - start);
    while (!p.empty() && p.front() == ' ') p.remove_prefix(1);
    while (!p.empty() && p.back() == ' ') p.remove_suffix(1);
    // "*.*" also accepts names without a dot, such as "README", which the plain match would
    // reject.
    if (!p.empty() && (MatchOne(name, p) || (p == "*.*" && !name.empty()))) return true;
    start = end + 1;
  }
  return false;
}

// The dialog window itself: lists, navigation and the checks before a file is accepted.
class FileDialogWindow : public DialogWindow {
 public:
  // Refresh comes last because it needs the folder and the selected filter, which decide what is
  // listed.
  FileDialogWindow(FileDialog& fd, Window* owner)
      : DialogWindow(owner, FileTemplate(fd.save_, fd.caption_)),
        fd_(fd),
        hook_(*this, 0, Rect::FromXYWH(0, 0, 0, 0), 0) {
    Center();
    // Paths are UTF-8 towards the file system and cp1252 everywhere else.
    folder_ = fd.folder_.empty() ? CurrentFolder() : rt::ToUtf8(fd.folder_);
    if (auto* combo = Control<ComboBox>(kFilterCombo)) {
      for (std::size_t i = 0; i < fd.patterns_.size(); ++i)
        combo->AddItem(i < fd.names_.size() ? fd.names_[i] : fd.patterns_[i], fd.patterns_[i]);
      // Turns the 1-based filter index into a list position within range: of three filters, 1
      // gives 0 and 9 gives 2. With no filters nothing is selected, and Pattern falls back to "*".
      combo->SelectItem(std::clamp(fd.filterIndex_ - 1, 0, std::max(0, combo->ItemCount() - 1)));
      if (combo->ItemCount() == 0) combo->SelectItem(-1);
    }
    if (auto* e = Control<SingleLineEdit>(kFileNameEdit)) {
      e->SetLimit(511);
      e->SetText(fd.initialName_);
    }
    Refresh();
  }
  std::string ClassName() const override { return fd_.save_ ? "SaveAsDialog" : "OpenDialog"; }
  const std::string& Folder() const { return folder_; }

  Result Dispatch(Message& m) override {
    if (m.msg == WM_SHOWWINDOW && m.wParam && !initDone_) {
      // Set before the hook is called, so that a further show message cannot announce the start
      // twice.
      initDone_ = true;
      if (fd_.flags_ & OFN_ENABLEHOOK) {
        NotifyHeader n{hook_.GetHandle(), 0, CDN_INITDONE};
        gui::Message hm{hook_.GetHandle(), WM_NOTIFY, 0, reinterpret_cast<std::intptr_t>(&n)};
        fd_.HookDispatch(hm);
      }
    }
    if (m.msg == WM_COMMAND) {
      const int id = static_cast<int>(LoWord(static_cast<std::intptr_t>(m.wParam)));
      const int code = static_cast<int>(HiWord(static_cast<std::intptr_t>(m.wParam)));
      if (id == IDOK) {
        Confirm();
        return Result::Handled(0);
      }
      if (id == IDCANCEL) {
        EndDialog(IDCANCEL);
        return Result::Handled(0);
      }
      if (id == kFilterCombo && code == CBN_SELCHANGE) {
        // A typed wildcard takes precedence in Pattern, so it must go or the newly chosen filter
        // would have no effect.
        wildcard_.clear();
        Refresh();
        return Result::Handled(0);
      }
      if (id == kFileList && code == LBN_SELCHANGE) {
        if (auto* l = Control<ListBox>(kFileList))
          if (auto* e = Control<SingleLineEdit>(kFileNameEdit)) e->SetText(l->CurrentText());
        return Result::Handled(0);
      }
      if (id == kFileList && code == LBN_DBLCLK) {
        Confirm();
        return Result::Handled(0);
      }
      if (id == kFolderList && code == LBN_DBLCLK) {
        // The item's value is the full path in UTF-8; its label is only the bracketed name.
        if (auto* l = Control<ListBox>(kFolderList)) Navigate(l->ItemValue(l->CurrentIndex()));
        return Result::Handled(0);
      }
    }
    return DialogWindow::Dispatch(m);
  }

 private:
  static std::string CurrentFolder() {
    std::error_code ec;
    const fs::path p = fs::current_path(ec);
    return ec ? std::string("/") : p.string();
  }

  std::string Pattern() const {
    if (!wildcard_.empty()) return wildcard_;
    if (auto* c = Control<ComboBox>(kFilterCombo))
      if (c->CurrentIndex() >= 0) return c->ItemValue(c->CurrentIndex());
    return "*";
  }

  void Refresh() {
    std::vector<std::string> dirs, files;
    std::error_code ec;
    // Errors go to ec instead of being thrown: a folder that cannot be read ends the loop and
    // leaves the lists without entries from it.
    for (fs::directory_iterator it(folder_, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
      std::error_code e2;
      const std::string name = rt::FromUtf8(it->path().filename().string());
      if (it->is_directory(e2)) {
        if (!name.empty() && name[0] != '.') dirs.push_back(name);
      } else if (MatchesFilter(name, Pattern())) {
        files.push_back(name);
      }
    }
    std::sort(dirs.begin(), dirs.end());
    std::sort(files.begin(), files.end());
    if (auto* l = Control<ListBox>(kFolderList)) {
      l->Clear();
      // The root is excluded explicitly because the parent path of "/" is "/" itself, so
      // has_parent_path alone would offer a way up.
      if (fs::path(folder_).has_parent_path() && fs::path(folder_) != fs::path(folder_).root_path())
        l->AddItem("[..]", (fs::path(folder_).parent_path()).string());
      for (const std::string& d : dirs)
        l->AddItem("[" + d + "]", (fs::path(folder_) / rt::ToUtf8(d)).string());
    }
    if (auto* l = Control<ListBox>(kFileList)) {
      l->Clear();
      for (const std::string& f : files) l->AddItem(f, f);
    }
    if (auto* t = Control<FixedText>(kFolderText)) t->SetCaption(rt::FromUtf8(folder_));
  }

  void Navigate(const std::string& dir) {
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) return;
    folder_ = fs::weakly_canonical(dir, ec).string();
    // weakly_canonical answers an empty path on failure; the folder is then used as given.
    if (folder_.empty()) folder_ = dir;
    Refresh();
  }

  void Tell(const std::string& text, std::uint32_t type = MB_OK | MB_ICONEXCLAMATION) {
    TextBox(this, Caption(), text, type).Show();
  }

  void Confirm() {
    auto* e = Control<SingleLineEdit>(kFileNameEdit);
    if (!e) return;
    const std::string name = Trim(e->Text());
    if (name.empty()) return;
    // Wildcards are handled before the name is treated as a path: "*.txt" only refilters the file
    // list and the dialog stays open.
    if (name.find_first_of("*?") != std::string::npos) {
      wildcard_ = name;
      Refresh();
      return;
    }
    const fs::path typed(rt::ToUtf8(name));
    const fs::path p = typed.is_absolute() ? typed : fs::path(folder_) / typed;
    const std::string shown = rt::FromUtf8(p.string());
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
      e->SetText("");
      Navigate(p.string());
      return;
    }
    const bool exists = fs::exists(p, ec);
    if ((fd_.flags_ & OFN_PATHMUSTEXIST) && !fs::is_directory(p.parent_path(), ec)) {
      Tell(rt::FromUtf8(p.parent_path().string()) + "\nThe path does not exist.");
      return;
    }
    if ((fd_.flags_ & OFN_FILEMUSTEXIST) && !exists) {
      Tell(shown + "\nFile not found.");
      return;
    }
    // Tested before the replace question, so the user is not asked to confirm replacing a file
    // that cannot be written.
    if (fd_.save_ && exists && (fd_.flags_ & OFN_NOREADONLYRETURN) &&
        ::access(p.c_str(), W_OK) != 0) {
      Tell(shown + "\nThe file is read-only.");
      return;
    }
    if (fd_.save_ && exists && (fd_.flags_ & OFN_OVERWRITEPROMPT)) {
      if (TextBox(this, Caption(), shown + " already exists.\nDo you want to replace it?",
                  MB_YESNO | MB_ICONEXCLAMATION)
              .Show() != IDYES)
        return;
    }
    // The hook comes after all other checks, so it sees only names that passed them. info lives on
    // this stack frame, so the hook must copy the path to keep it.
    if (fd_.flags_ & OFN_ENABLEHOOK) {
      FileNameOkInfo info{shown};
      const std::uint32_t okMsg = GetDesktop().RegisterWindowMessage("commdlg_FileNameOK");
      gui::Message hm{hook_.GetHandle(), okMsg, 0, reinterpret_cast<std::intptr_t>(&info)};
      if (fd_.HookDispatch(hm) != 0) return;  // refused: the dialog stays open
      // The hook may have ended or destroyed the dialog itself; its outcome then stands.
      if (IsDestroyed() || HasEnded()) return;
    }
    // The name and the record are written before EndDialog, as the record is valid only while the
    // dialog is shown.
    fd_.fileName_ = shown;
    if (ModalRecord* r = CurrentRecord()) r->text = fd_.fileName_;
    EndDialog(IDOK);
  }

 protected:
  std::string RecordKind() const override { return fd_.save_ ? "save" : "open"; }
  std::string RecordText() const override { return fd_.initialName_; }

 private:
  FileDialog& fd_;
  Window hook_;
  // Always UTF-8, unlike the folder_ of FileDialog, which is converted on the way in.
  std::string folder_;
  std::string wildcard_;
  bool initDone_ = false;
};

FileDialog::FileDialog(Window* owner, std::string fileName, bool save)
    : owner_(owner), save_(save) {
  const fs::path p(rt::ToUtf8(fileName));
  initialName_ = rt::FromUtf8(p.filename().string());
  // A bare name leaves folder_ empty, and the window then starts in the current folder.
  // "out/a.txt" gives "out" when opening, but an absolute folder when saving.
  if (p.has_parent_path())
    folder_ =
        rt::FromUtf8(save ? fs::absolute(p).parent_path().string() : p.parent_path().string());
  fileName_ = initialName_;
}

FileDialog::~FileDialog() = default;

void FileDialog::SetFilter(std::vector<std::string> patterns, std::vector<std::string> names,
                           int index) {
  patterns_ = std::move(patterns);
  names_ = std::move(names);
  filterIndex_ = index;
}

bool FileDialog::Show() {
  Window* owner = owner_ ? owner_ : Desktop::Current().ActiveWindow();
  FileDialogWindow w(*this, owner);
  // Cleared up front so that the initial name cannot pass for an accepted one; the window takes
  // that from initialName_.
  fileName_.clear();
  w.Show();
  if (w.GetResult() != IDOK) fileName_.clear();
  return w.GetResult() == IDOK;
}

// Zero accepts the file, so a class that does not override this refuses nothing.
std::intptr_t FileDialog::HookDispatch(Message&) {
  return 0;
}

}  // namespace gui
