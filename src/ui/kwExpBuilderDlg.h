// The expression builder: the user writes one expression for a report section, helped by lists
// of the section's tables, fields, functions and variables and by operator buttons; Test and OK
// compile the text through the section and run it once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/Button.h"
#include "platform/gui/Edit.h"
#include "platform/gui/FixedText.h"
#include "platform/gui/ListBox.h"
#include "platform/runtime/Value.h"
#include "ui/ExpBuilderSection.h"
#include "ui/detail/FormHelpers.h"

namespace kw {

enum : int {
  kExpFieldText = 100,
  kExpFunctionText = 101,
  kExpVariableText = 102,
  kExpFieldList = 103,
  kExpFunctionList = 104,
  kExpVariableList = 105,
  kExpOk = 106,
  kExpCancel = 107,
  kExpClear = 108,
  kExpTest = 109,
  kExpTableCombo = 110,
  kExpBrowse = 111,
  kExpFirstOperator = 112,  // =, <, >, +, -, *, /, (, ), .and., .or., .not. up to 123
  kExpEdit = 124,
};

// Result types the builder accepts (bits of the type mask); 0 accepts any.
enum : std::uint32_t { kTypeLogical = 1, kTypeNumber = 2, kTypeDate = 4, kTypeText = 8 };

// True when `value` is of a type `mask` accepts.
bool ExpTypeAccepted(const rt::Value& value, std::uint32_t mask);
// The message for a result of the wrong type under `mask`.
std::string ExpTypeErrorText(std::uint32_t mask);

// The form: dialog resource KWEXPBUILDERDIALOG with its controls labelled, fonted and aligned.
class kwExpBuilderDialog : public detail::DialogForm {
 public:
  explicit kwExpBuilderDialog(gui::Window* owner);
  std::string ClassName() const override { return "kwExpBuilderDialog"; }

  gui::FixedText* oDCFieldText = nullptr;
  gui::FixedText* oDCFunctionText = nullptr;
  gui::FixedText* oDCVariableText = nullptr;
  gui::ListBox* oDCFieldListBox = nullptr;
  gui::ListBox* oDCFunctionListBox = nullptr;
  gui::ListBox* oDCVariableListBox = nullptr;
  gui::PushButton* oCCOKButton = nullptr;
  gui::PushButton* oCCCancelBtn = nullptr;
  gui::PushButton* oCCClearButton = nullptr;
  gui::PushButton* oCCTestButton = nullptr;
  gui::ComboBox* oDCTableListBox = nullptr;
  gui::PushButton* oCCBrowseBtn = nullptr;
  gui::MultiLineEdit* oDCExpEditBox = nullptr;
};

// What the builder is opened with, beyond owner, title and section.
struct ExpBuilderOptions {
  std::string expression;
  bool validate = true;                             // OK compiles and type-checks; Test is enabled
  bool allowEmpty = false;                          // OK accepts an empty text unchecked
  rt::Value typeMask = rt::Value(std::int32_t{0});  // number, or logical (TRUE 1, FALSE 0)
  bool allowInvalid = false;  // OK may accept a text that does not compile, after a question
  bool functions = true;
  bool variables = true;
  // When not empty, the one table (its name within the report) whose fields alone are listed.
  std::string fieldSource;
};

// The builder run: fills, centres and shows the dialog; returns when it has ended. Then
// GetResult() is 1 after OK, 0 after Cancel, and Expression() the edited text.
class kwExpBuilderDlg : public kwExpBuilderDialog {
 public:
  kwExpBuilderDlg(gui::Window* owner, const std::string& title, ExpBuilderSection& section,
                  const ExpBuilderOptions& options);
  std::string ClassName() const override { return "kwExpBuilderDlg"; }

  // The edit's text without leading and trailing blanks.
  std::string Expression() const;

  void IniDataSetListBox();
  void IniFldListBox(const std::string& table);
  void IniFuncListBox();
  void IniVarListBox();

  void ListBoxClick(const gui::ControlEvent& e) override;
  void ListBoxSelect(const gui::ControlEvent& e) override;

  void OKButton();
  void CancelBtn() { EndDialog(0); }
  void ClearButton();
  // Compiles and runs the text once and tells the outcome; answers whether it passed.
  bool TestButton();
  void BrowseBtn();
  // Replaces the edit's selection with `text` (the operator buttons).
  void InsertText(const std::string& text);

  std::uint32_t nTypeMask() const { return mask_; }
  // The field behind each row of the field list, in list order.
  const std::vector<ExpBuilderField>& ListedFields() const { return listed_; }

 private:
  ExpBuilderSection& section_;
  bool validate_;
  bool allowEmpty_;
  std::uint32_t mask_;
  bool allowInvalid_;
  std::string fieldSource_;
  std::vector<ExpBuilderField> listed_;
};

}  // namespace kw
