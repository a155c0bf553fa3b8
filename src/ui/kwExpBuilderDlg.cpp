/*
 * Runs the expression dialog in two layers: the base constructor fetches, names and aligns the
 * controls, and the derived one ties commands to them, fills the lists and shows the dialog.
 * Clicks in the lists and on the operator buttons meet in InsertText, which edits the text box.
 * Test, and OK when validation is on, read that text back through Expression(), compile it with
 * the section's ExpBlk, run the block and hold the result against the type mask. listed_ mirrors
 * the field list row by row, so that browsing can turn the selected row back into a table and a
 * field.
 */
#include "ui/kwExpBuilderDlg.h"

#include <algorithm>

#include "core/ErrorReporting.h"
#include "core/KwEval.h"
#include "core/LanguageLibrary.h"
#include "core/Pixels.h"
#include "core/RunErrors.h"
#include "data/FunctionTable.h"
#include "platform/gui/Pointer.h"
#include "platform/gui/Resources.h"
#include "platform/runtime/Text.h"
#include "ui/UiResources.h"
#include "ui/detail/FormHelpers.h"
#include "ui/kwFldBrowseDlg.h"

namespace kw {
namespace {

constexpr int kCaption = 4043;
constexpr int kAllTables = 4042;

struct Operator {
  const char* symbol;
  const char* text;
};
// The order is that of the control ids: entry i belongs to control kExpFirstOperator + i, so "/"
// at index 6 is control 118. The symbol is also the command name under which the button's text is
// inserted.
const Operator kOperators[] = {
    {"EQBtn", "="}, {"LTBtn", "<"},      {"GTBtn", ">"},    {"PLBtn", "+"},
    {"MnBtn", "-"}, {"MtBtn", "*"},      {"DVBtn", "/"},    {"OPBtn", "("},
    {"CPBtn", ")"}, {"AndBtn", ".and."}, {"OrBtn", ".or."}, {"NotBtn", ".not."},
};

// Owner alignments of the controls as they follow a resize of the dialog.
constexpr std::uint32_t kMoveXProportional = 49280;
constexpr std::uint32_t kWidthProportional = 3200;
constexpr std::uint32_t kMoveAndWidthProportional = 52352;
constexpr std::uint32_t kMoveWithRight = 16512;
constexpr std::uint32_t kGrowBoth = 1408;

// TRUE becomes 1, which is kTypeLogical, and FALSE becomes 0, which accepts any type. A number is
// taken as the bits themselves: 6 accepts numbers and dates.
std::uint32_t MaskOf(const rt::Value& v) {
  if (v.IsLogical()) return v.AsLogical() ? 1u : 0u;
  return static_cast<std::uint32_t>(v.AsLong());
}

}  // namespace

// One matching bit is enough: under mask 10 a number or a string passes and a date does not. A
// value of none of the four types passes only under mask 0.
bool ExpTypeAccepted(const rt::Value& value, std::uint32_t mask) {
  if (mask == 0) return true;
  if ((mask & kTypeLogical) && value.IsLogical()) return true;
  if ((mask & kTypeNumber) && value.IsNumber()) return true;
  if ((mask & kTypeDate) && value.IsDate()) return true;
  if ((mask & kTypeText) && value.IsString()) return true;
  return false;
}

// Joins the names of the accepted types between an opening and a closing text, in the order of the
// table. Mask 5 gives texts 4156, 4045, 4157, 4159 and 4158.
std::string ExpTypeErrorText(std::uint32_t mask) {
  const std::pair<std::uint32_t, int> kNames[] = {
      {kTypeLogical, 4045}, {kTypeNumber, 4151}, {kTypeDate, 4159}, {kTypeText, 4160}};
  std::string text = kwLangString(4156);
  bool first = true;
  for (const auto& [bit, id] : kNames) {
    if (!(mask & bit)) continue;
    if (!first) text += kwLangString(4157);
    text += kwLangString(id);
    first = false;
  }
  return text + kwLangString(4158);
}

// The comma expression registers the resources before the library is fetched, so they are in place
// when the base class builds the form from it.
kwExpBuilderDialog::kwExpBuilderDialog(gui::Window* owner)
    : detail::DialogForm(owner,
                         (RegisterUiResources(), gui::ResourceRegistry::Instance().Library()),
                         "kwExpBuilderDialog") {
  const gui::Window::FontSpec listFont{"MS Sans Serif", 8, false};
  const gui::Window::FontSpec operatorFont{"MS Sans Serif", 8, true};
  // Skips a control that was not found; a null font or an alignment of 0 leaves that setting
  // untouched.
  auto place = [&](gui::Window* w, const char* symbol, const gui::Window::FontSpec* font,
                   std::uint32_t alignment) {
    if (!w) return;
    detail::LabelControl(w, symbol);
    if (font) w->SetFont(*font);
    if (alignment) w->SetOwnerAlignment(alignment);
  };
  oDCFieldText = Control<gui::FixedText>(kExpFieldText);
  oDCFunctionText = Control<gui::FixedText>(kExpFunctionText);
  oDCVariableText = Control<gui::FixedText>(kExpVariableText);
  oDCFieldListBox = Control<gui::ListBox>(kExpFieldList);
  oDCFunctionListBox = Control<gui::ListBox>(kExpFunctionList);
  oDCVariableListBox = Control<gui::ListBox>(kExpVariableList);
  oCCOKButton = Control<gui::PushButton>(kExpOk);
  oCCCancelBtn = Control<gui::PushButton>(kExpCancel);
  oCCClearButton = Control<gui::PushButton>(kExpClear);
  oCCTestButton = Control<gui::PushButton>(kExpTest);
  oDCTableListBox = Control<gui::ComboBox>(kExpTableCombo);
  oCCBrowseBtn = Control<gui::PushButton>(kExpBrowse);
  oDCExpEditBox = Control<gui::MultiLineEdit>(kExpEdit);
  place(oDCFieldText, "FieldText", nullptr, 0);
  place(oDCFunctionText, "FunctionText", nullptr, kMoveXProportional);
  place(oDCVariableText, "VariableText", nullptr, kMoveXProportional);
  place(oDCFieldListBox, "FieldListBox", &listFont, kWidthProportional);
  place(oDCFunctionListBox, "FunctionListBox", &listFont, kMoveAndWidthProportional);
  place(oDCVariableListBox, "VariableListBox", &listFont, kMoveAndWidthProportional);
  place(oCCOKButton, "OKButton", nullptr, kMoveWithRight);
  place(oCCCancelBtn, "CancelBtn", nullptr, kMoveWithRight);
  place(oCCClearButton, "ClearButton", nullptr, kMoveWithRight);
  place(oCCTestButton, "TestButton", nullptr, kMoveWithRight);
  place(oDCTableListBox, "TableListBox", &listFont, kWidthProportional);
  place(oCCBrowseBtn, "BrowseBtn", &listFont, kWidthProportional);
  // The 12 is the length of kOperators and has to change with it. The ids run from 112 to 123, and
  // 124 is already the edit's, so a further operator also needs the ids moved.
  for (int i = 0; i < 12; ++i)
    place(FindChild(kExpFirstOperator + i), kOperators[i].symbol, &operatorFont,
          kMoveXProportional);
  place(oDCExpEditBox, "ExpEditBox", &listFont, kGrowBoth);
  if (oDCExpEditBox) oDCExpEditBox->SetLimit(512);
  detail::LabelForm(*this, "kwExpBuilderDialog", "Kwerto's Expression Builder");
}

// `section` is kept by reference and must outlive the dialog. Show() comes last because it runs
// the dialog to its end: whatever the user needs must be set up before it, and the caller has the
// finished object only after the user has closed the dialog.
kwExpBuilderDlg::kwExpBuilderDlg(gui::Window* owner, const std::string& title,
                                 ExpBuilderSection& section, const ExpBuilderOptions& options)
    : kwExpBuilderDialog(owner),
      section_(section),
      validate_(options.validate),
      allowEmpty_(options.allowEmpty),
      mask_(MaskOf(options.typeMask)),
      allowInvalid_(options.allowInvalid),
      fieldSource_(options.fieldSource) {
  // These names must match the symbols the base constructor gave the buttons.
  RegisterCommand("OKButton", [this] { OKButton(); });
  RegisterCommand("CancelBtn", [this] { CancelBtn(); });
  RegisterCommand("ClearButton", [this] { ClearButton(); });
  RegisterCommand("TestButton", [this] { TestButton(); });
  RegisterCommand("BrowseBtn", [this] { BrowseBtn(); });
  for (const Operator& op : kOperators) {
    const std::string text = op.text;
    RegisterCommand(op.symbol, [this, text] { InsertText(text); });
  }
  std::string caption = kwLangString(kCaption);
  if (!title.empty()) caption += " - " + title;
  SetCaption(caption);
  const std::pair<gui::Window*, int> kTexts[] = {
      {oDCFieldText, 4049}, {oDCFunctionText, 4050}, {oDCVariableText, 4052}, {oCCOKButton, 4005},
      {oCCCancelBtn, 4002}, {oCCClearButton, 4003},  {oCCTestButton, 4006},   {oCCBrowseBtn, 4657}};
  for (const auto& [w, id] : kTexts)
    if (w) w->SetCaption(kwLangString(id));
  IniDataSetListBox();
  IniFldListBox(kwLangString(kAllTables));
  if (options.functions) IniFuncListBox();
  if (options.variables) IniVarListBox();
  if (oDCExpEditBox) {
    oDCExpEditBox->SetText(options.expression);
    // An empty selection at the end puts the caret behind the text, so a first insertion adds to
    // the expression instead of replacing it.
    const size_t end = oDCExpEditBox->Text().size();
    oDCExpEditBox->SetSelection(end, end);
  }
  // Lists that the options leave out stay on the form, unfilled and disabled.
  if (!options.functions && oDCFunctionListBox) oDCFunctionListBox->Disable();
  if (!options.variables && oDCVariableListBox) oDCVariableListBox->Disable();
  if (!validate_ && oCCTestButton) oCCTestButton->Disable();
  Center();
  Show();
}

std::string kwExpBuilderDlg::Expression() const {
  return oDCExpEditBox ? rt::AllTrim(oDCExpEditBox->Text()) : std::string();
}

// With a field source only the table of that name is listed. The entry for all tables is still
// added last, but choosing it changes nothing then, as IniFldListBox goes by the field source
// first.
void kwExpBuilderDlg::IniDataSetListBox() {
  if (!oDCTableListBox) return;
  for (const std::string& name : section_.TableNames())
    if (fieldSource_.empty() || name == fieldSource_) oDCTableListBox->AddItem(name);
  oDCTableListBox->AddItem(kwLangString(kAllTables));
  oDCTableListBox->SelectFirst();
}

// Takes the field source's fields whatever `table` says, else all fields for the all-tables text,
// else those of the one table. It resets listed_ but only appends to the list box, so a caller
// that refills must clear the box first or the rows no longer match listed_.
void kwExpBuilderDlg::IniFldListBox(const std::string& table) {
  listed_.clear();
  if (!oDCFieldListBox) return;
  std::vector<ExpBuilderField> fields;
  if (!fieldSource_.empty()) {
    fields = section_.FieldsOf(fieldSource_);
  } else if (table == kwLangString(kAllTables)) {
    fields = section_.Fields();
  } else {
    // The dot keeps tables with a common beginning apart: "CUST." matches CUST.NAME but not
    // CUSTOMER.NAME.
    const std::string prefix = table + ".";
    for (ExpBuilderField& f : section_.Fields())
      if (f.absName.compare(0, prefix.size(), prefix) == 0) fields.push_back(std::move(f));
  }
  int width = 0;
  for (ExpBuilderField& f : fields) {
    width = std::max(width, CalcTextWidth(f.absName));
    oDCFieldListBox->AddItem(f.absName);
    // Kept in step with AddItem, since BrowseBtn uses the row number as an index here. The move
    // comes last because it may empty the name used above.
    listed_.push_back(std::move(f));
  }
  oDCFieldListBox->SetHorizontalExtent(width + 10);
}

void kwExpBuilderDlg::IniFuncListBox() {
  if (!oDCFunctionListBox) return;
  for (const std::string& signature : FunctionList()) oDCFunctionListBox->AddItem(signature);
}

void kwExpBuilderDlg::IniVarListBox() {
  if (!oDCVariableListBox) return;
  const std::vector<std::string> names = section_.VariableNames();
  // A section without variables disables the list even when the options ask for it.
  if (names.empty()) {
    oDCVariableListBox->Disable();
    return;
  }
  for (const std::string& name : names) oDCVariableListBox->AddItem(name);
}

// A choice in the table combo rebuilds the field list; events of other controls go no further than
// the base class.
void kwExpBuilderDlg::ListBoxSelect(const gui::ControlEvent& e) {
  kwExpBuilderDialog::ListBoxSelect(e);
  if (oDCTableListBox && e.Control() == oDCTableListBox->GetHandle()) {
    if (oDCFieldListBox) oDCFieldListBox->Clear();
    IniFldListBox(rt::AllTrim(oDCTableListBox->CurrentText()));
  }
}

// Inserts the text of the clicked row as it is listed, so a function arrives with its whole
// signature. A click that leaves no row selected inserts nothing.
void kwExpBuilderDlg::ListBoxClick(const gui::ControlEvent& e) {
  kwExpBuilderDialog::ListBoxClick(e);
  for (gui::ListBox* list : {oDCFieldListBox, oDCFunctionListBox, oDCVariableListBox})
    if (list && e.Control() == list->GetHandle() && list->CurrentIndex() >= 0)
      InsertText(list->CurrentText());
}

void kwExpBuilderDlg::InsertText(const std::string& text) {
  if (oDCExpEditBox) oDCExpEditBox->ReplaceSelection(text);
}

void kwExpBuilderDlg::ClearButton() {
  if (oDCExpEditBox) oDCExpEditBox->SetText("");
}

// Never ends the dialog and does not look at allowEmpty_ or allowInvalid_. The expression is
// really executed, so any effect it has occurs on each test and again on a validated OK.
bool kwExpBuilderDlg::TestButton() {
  const rt::Value block = section_.ExpBlk(Expression());
  if (block.IsNil()) {
    InfoMsg(this, kwLangString(kCaption), kwLangString(4044));
    return false;
  }
  // The builder answers a failure with its own message, also when a preview's run is open.
  const QuietExpressionErrors quiet;
  const rt::Value result = ExecuteCodeBlock(block);
  if (!ExpTypeAccepted(result, mask_)) {
    InfoMsg(this, kwLangString(kCaption), ExpTypeErrorText(mask_));
    return false;
  }
  InfoMsg(this, kwLangString(kCaption), kwLangString(4048));
  return true;
}

// The dialog stays open on every path that does not reach EndDialog(1). allowInvalid_ covers only
// a text that does not compile; one that compiles but gives the wrong type is refused regardless.
void kwExpBuilderDlg::OKButton() {
  // Without validation any text is accepted. A text of blanks counts as empty, because
  // Expression() trims it.
  if (!validate_ || (allowEmpty_ && Expression().empty())) {
    EndDialog(1);
    return;
  }
  const rt::Value block = section_.ExpBlk(Expression());
  if (block.IsNil()) {
    if (allowInvalid_) {
      // Yes: go on editing; No: keep the text as it is.
      if (!YesNo(this, kwLangString(kCaption), kwLangString(4046))) EndDialog(1);
    } else {
      ErrorMsg(this, kwLangString(kCaption), kwLangString(4044));
    }
    return;
  }
  // A named object, so that it lasts while the block runs; a temporary would be gone before that.
  const QuietExpressionErrors quiet;
  const rt::Value result = ExecuteCodeBlock(block);
  if (!ExpTypeAccepted(result, mask_)) {
    ErrorMsg(this, kwLangString(kCaption), ExpTypeErrorText(mask_));
    return;
  }
  EndDialog(1);
}

void kwExpBuilderDlg::BrowseBtn() {
  if (!oDCFieldListBox) return;
  const int row = oDCFieldListBox->CurrentIndex();
  if (row < 0 || static_cast<size_t>(row) >= listed_.size()) return;
  const ExpBuilderField& field = listed_[static_cast<size_t>(row)];
  // The SQL table name goes first; without one the table is what precedes the first dot.
  // "CUST.NAME" gives CUST, and a name without a dot gives an empty table.
  std::string table = field.sqlTable;
  if (table.empty()) {
    const size_t dot = field.absName.find('.');
    table = dot == std::string::npos ? std::string() : field.absName.substr(0, dot);
  }
  SetPointer(gui::Pointer(gui::POINTER_HOURGLASS));
  const rt::Value info = section_.TableType(table);
  {
    // The constructor already reads the records, and Show() only presents them. The inner block
    // destroys the browser before the pointer is set back.
    kwFldBrowseDlg browser(this, table, field.name, info);
    browser.Show();
  }
  SetPointer(gui::Pointer(gui::POINTER_ARROW));
}

}  // namespace kw
