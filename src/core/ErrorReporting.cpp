/*
 * Routes runtime errors either to the nearest guarded region or to a dialog, and keeps a tally of
 * what was reported. _InitErrorHandler puts kwErrorHandler in front of the host's error block and
 * ResetErrorHandler takes it out again; both work on the one state behind Handler(). Errors that
 * reach the dialog are worded by ComposeErrorDialog, shown by kwErrorDlg and counted through
 * NoteReported, which ErrorMsg uses as well. The dialog template and icon are registered in the
 * resource library on first use.
 */
#include "core/ErrorReporting.h"

#include "core/KwState.h"
#include "core/LanguageLibrary.h"
#include "platform/gui/Button.h"
#include "platform/gui/FixedText.h"
#include "platform/gui/Pointer.h"
#include "platform/gui/Resources.h"
#include "platform/gui/TextBox.h"
#include "platform/gui/WindowStyle.h"

namespace kw {

namespace {

// While installed is true, saved is never empty: it holds the host's block or the fallback that
// reports unguarded errors.
struct HandlerState {
  bool installed = false;
  rt::BlockRef saved;
};

HandlerState& Handler() {
  static HandlerState state;
  return state;
}

constexpr const char* kDialogName = "KWERRORDIALOG";
constexpr const char* kIconName = "KWERRORICON";

// A 32 x 32 icon in 16-colour style: a red disc with a white bar.
gui::ImageResource MakeErrorIcon() {
  gui::ImageResource icon;
  icon.name = kIconName;
  icon.width = 32;
  icon.height = 32;
  icon.argb.assign(32 * 32, 0u);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Doubled coordinates put the centre, 15.5, on a whole number, and the limit of 30 means a
      // radius of 15 pixels. In row 15, x = 0 gives 961 + 1, above 900, and stays transparent; x =
      // 1 gives 841 + 1 and is painted.
      int dx = 2 * x - 31, dy = 2 * y - 31;
      if (dx * dx + dy * dy > 30 * 30) continue;
      bool bar = y >= 14 && y <= 17 && x >= 8 && x <= 23;
      icon.argb[y * 32 + x] = bar ? 0xFFFFFFFFu : 0xFFFF0000u;
    }
  return icon;
}

gui::Window* ActiveOwner() {
  return gui::Desktop::Current().ActiveWindow();
}

struct ReportedErrors {
  uint64_t count = 0;
  uint64_t warnings = 0;
  std::string last;
};

ReportedErrors& Reported() {
  static ReportedErrors reported;
  return reported;
}

void NoteReported(const std::string& caption, const std::string& text) {
  ReportedErrors& r = Reported();
  ++r.count;
  // Holds only the latest report, as "caption: text", or the bare text when there is no caption.
  r.last = caption.empty() ? text : caption + ": " + text;
}

// The error block of a host that installed none: an error raised outside every guarded region
// is reported once and the failing operation goes on with NIL, instead of ending the process.
rt::Value ReportUnguardedError(const rt::Value& error) {
  rt::ErrorRef e = rt::AsError(error);
  // A value that is not an error object still gets a dialog, with an empty error standing in for
  // it.
  ShowErrorDialog(e ? e : NewErrorObject(), true);
  return rt::Value();
}

}  // namespace

rt::ErrorRef NewErrorObject() {
  return std::make_shared<rt::Error>();
}

rt::ErrorRef NewErrorObject(int textId, const std::string& detail) {
  rt::ErrorRef e = NewErrorObject();
  e->description = kwLangString(textId) + detail;
  return e;
}

void _InitErrorHandler() {
  HandlerState& h = Handler();
  // An installed flag rather than "a saved block exists": a host without an error block of its
  // own must not get the handler installed twice, in front of itself.
  if (h.installed) return;
  // kwErrorHandler breaks whenever the depth is not 0, so a count left over from earlier would
  // keep errors from reaching the saved block.
  rt::SetEvalDepth(0);
  h.saved = rt::SetErrorBlock(rt::MakeBlock(
      [](rt::Args args) { return kwErrorHandler(args.empty() ? rt::Value() : args[0]); },
      "{|e| kwErrorHandler(e)}"));
  // SetErrorBlock handed back no earlier block, so the fallback takes its place and kwErrorHandler
  // has something to call at depth 0.
  if (!h.saved)
    h.saved = rt::MakeBlock(
        [](rt::Args args) { return ReportUnguardedError(args.empty() ? rt::Value() : args[0]); },
        "{|e| ReportUnguardedError(e)}");
  h.installed = true;
}

void ResetErrorHandler() {
  HandlerState& h = Handler();
  // Only an installed handler is taken out, so a second call leaves the host's block alone. If the
  // host had none, the fallback is what goes in here.
  if (h.installed) rt::SetErrorBlock(h.saved);
  h.installed = false;
  h.saved.reset();
}

rt::Value kwErrorHandler(const rt::Value& error) {
  // Inside an evaluation the error unwinds to the guarded region around it. At depth 0 the saved
  // block is asked instead, and its answer becomes the result of the failing operation.
  if (rt::EvalDepth() != 0) rt::Break(error);
  const rt::BlockRef& saved = Handler().saved;
  // Empty before _InitErrorHandler and after ResetErrorHandler. Break must not return, since the
  // next line calls through the block.
  if (!saved) rt::Break(error);
  return saved->Eval(rt::Args(&error, 1));
}

uint64_t ErrorsReported() {
  return Reported().count;
}

uint64_t WarningsReported() {
  return Reported().warnings;
}

const std::string& LastErrorReported() {
  return Reported().last;
}

void RegisterErrorDialogResources() {
  gui::ResourceModule& library = gui::ResourceRegistry::Instance().Library();
  // The dialog's presence marks the work as done, which lets every kwErrorDialog constructor call
  // this function.
  if (library.Dialog(kDialogName)) return;
  gui::DialogTemplate t;
  t.name = kDialogName;
  t.dlu = gui::Rect::FromXYWH(48, 35, 208, 82);
  t.style = gui::WS_POPUP | gui::WS_CAPTION | gui::WS_SYSMENU | gui::DS_MODALFRAME | gui::DS_CENTER;
  t.fontFace = "MS Shell Dlg";
  t.fontPoints = 8;
  using gui::ControlKind;
  t.controls.push_back({kErrorText, ControlKind::FixedText, gui::Rect::FromXYWH(37, 6, 165, 53),
                        gui::WS_VISIBLE | gui::SS_LEFT, "", ""});
  t.controls.push_back({kErrorIcon, ControlKind::FixedIcon, gui::Rect::FromXYWH(7, 7, 27, 25),
                        gui::WS_VISIBLE | gui::SS_ICON, "", kIconName});
  t.controls.push_back({kErrorCloseButton, ControlKind::DefPushButton,
                        gui::Rect::FromXYWH(149, 63, 53, 13), gui::WS_VISIBLE | gui::WS_TABSTOP, "",
                        ""});
  t.controls.push_back({kErrorSuppressBox, ControlKind::CheckBox,
                        gui::Rect::FromXYWH(4, 64, 137, 11),
                        gui::WS_VISIBLE | gui::WS_TABSTOP | gui::BS_AUTOCHECKBOX, "", ""});
  library.AddDialog(std::move(t));
  // Checked separately from the dialog, so an icon already in the library under this name is kept.
  if (!library.IconImage(kIconName)) library.AddIcon(MakeErrorIcon());
}

ErrorDialogTexts ComposeErrorDialog(const rt::ErrorRef& error, bool check) {
  ErrorDialogTexts t;
  int32_t state = KwertoState();
  // A positive state is itself the number of the language text that describes it; 0 or less falls
  // back to text 4116.
  std::string stateText = kwLangString(state > 0 ? state : 4116);
  std::string detail;
  // The description wins over the sub-code text. With neither, or with a null error, the message
  // ends after the state text.
  if (error) detail = !error->description.empty() ? error->description : error->subCodeText;
  if (detail.empty())
    t.message = kwLangString(4041) + stateText;
  else
    t.message = kwLangString(4039) + stateText + ": \r\r" + detail;
  t.caption = kwLangString(4101);
  t.checkText = kwLangString(4020);
  t.buttonText = kwLangString(4005);
  t.showCheck = check;
  return t;
}

// The comma expression registers the resources before the base class receives the library and the
// dialog name; doing it in the constructor body would be too late.
kwErrorDialog::kwErrorDialog(gui::Window* owner)
    : gui::DialogWindow(
          owner, (RegisterErrorDialogResources(), gui::ResourceRegistry::Instance().Library()),
          kDialogName) {
  text_ = Control<gui::FixedText>(kErrorText);
  iconControl_ = Control<gui::FixedIcon>(kErrorIcon);
  button_ = Control<gui::PushButton>(kErrorCloseButton);
  check_ = Control<gui::CheckBox>(kErrorSuppressBox);
  if (iconControl_)
    iconControl_->SetIcon(gui::Icon(gui::ResourceRegistry::Instance().Library(), kIconName));
  SetCaption("");
}

kwErrorDlg::kwErrorDlg(const rt::ErrorRef& error, bool check) : kwErrorDialog(ActiveOwner()) {
  // A suppressed error leaves before anything is counted, so the totals, the last text and
  // message_ stay as they were. Errors passed with check false ignore the suppression and appear
  // regardless.
  if (check && KwertoErrorSuppression()) return;
  ErrorDialogTexts t = ComposeErrorDialog(error, check);
  message_ = t.message;
  SetCaption(t.caption);
  if (check_) {
    check_->SetCaption(t.checkText);
    if (!check) check_->Hide();
  }
  if (button_) button_->SetCaption(t.buttonText);
  if (text_) text_->SetCaption(t.message);
  shown_ = true;
  // Counted ahead of Show, so the totals already include this error while the dialog is open.
  NoteReported(t.caption, t.message);
  // NoteReported has already counted the warning among the errors, so warnings are a part of that
  // total and not an addition to it.
  if (error && error->severity == rt::ES_WARNING) ++Reported().warnings;
  Show();
}

std::string kwErrorDlg::RecordText() const {
  std::string text;
  for (char ch : message_) {
    // Each run of line breaks becomes at most one space, and none at the start or after a space:
    // "state: \r\rdetail" turns into "state: detail".
    if (ch != '\r' && ch != '\n')
      text += ch;
    else if (!text.empty() && text.back() != ' ')
      text += ' ';
  }
  return text;
}

void kwErrorDlg::CloseBtn() {
  // The tick is stored only on closing and affects later dialogs created with check true.
  if (check_ && check_->Checked()) SetKwertoErrorSuppression(true);
  EndDialog(0);
}

void kwErrorDlg::ButtonClick(const gui::ControlEvent& e) {
  if (e.ControlId() == kErrorCloseButton) CloseBtn();
}

void ShowErrorDialog(const rt::ErrorRef& error, bool check) {
  // The constructor itself shows the dialog, so the object needs no further call.
  kwErrorDlg dialog(error, check);
}

int ErrorMsg(gui::Window* owner, const std::string& caption, const std::string& text) {
  // Counts as a reported error even though no error object exists; InfoMsg and the question boxes
  // leave the tally alone.
  NoteReported(caption, text);
  gui::Desktop::Current().Beep();
  return gui::TextBox(owner, caption, text, gui::MB_OK | gui::MB_ICONEXCLAMATION).Show();
}

int InfoMsg(gui::Window* owner, const std::string& caption, const std::string& text) {
  return gui::TextBox(owner, caption, text).Show();
}

int YesNoCancel(gui::Window* owner, const std::string& caption, const std::string& text) {
  return gui::TextBox(owner, caption, text, gui::MB_YESNOCANCEL | gui::MB_ICONQUESTION).Show();
}

bool YesNo(gui::Window* owner, const std::string& caption, const std::string& text) {
  // Any result other than IDYES counts as no.
  return gui::TextBox(owner, caption, text, gui::MB_YESNO | gui::MB_ICONQUESTION).Show() ==
         gui::IDYES;
}

}  // namespace kw
