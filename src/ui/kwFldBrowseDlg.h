// The field browser: a field's type, length and decimals and the values of its first 100
// records, read through a work area of its own so the report's tables keep their positions.
#pragma once

#include <string>

#include "platform/gui/Button.h"
#include "platform/gui/FixedText.h"
#include "platform/gui/ListBox.h"
#include "platform/runtime/Value.h"
#include "ui/detail/FormHelpers.h"

namespace kw {

enum : int { kFldBrowseInfo = 100, kFldBrowseList = 101, kFldBrowseClose = 102 };

// What the browser reads of a table: the calls a table view and an SQL table both answer.
class FieldBrowseServer {
 public:
  virtual ~FieldBrowseServer() = default;
  virtual bool Eof() const = 0;
  virtual void Skip() = 0;
  virtual std::string FieldGetFormatted(const std::string& field) const = 0;
  // 2 the type letter, 3 the length, 4 the decimals; NIL when unknown.
  virtual rt::Value FieldInfo(int code, const std::string& field) const = 0;
  virtual void Close() = 0;
};

// The form: dialog resource KWFLDBROWSEDIALOG with its controls labelled and aligned.
class kwFldBrowseDialog : public detail::DialogForm {
 public:
  explicit kwFldBrowseDialog(gui::Window* owner);
  std::string ClassName() const override { return "kwFldBrowseDialog"; }

  gui::FixedText* oDCInfo = nullptr;
  gui::ListBox* oDCTheListBox1 = nullptr;
  gui::PushButton* oCCCloseBtn = nullptr;
};

// Builds and fills the browser for field `field` of table `alias` (its name within the report)
// from `info`: NIL for a table the section does not know (one line, language text 4018),
// {file, driver} for a table file, {table name, connection object} for an SQL table. Centres
// the dialog but does not show it: Show() runs it modally.
class kwFldBrowseDlg : public kwFldBrowseDialog {
 public:
  kwFldBrowseDlg(gui::Window* owner, const std::string& alias, const std::string& field,
                 const rt::Value& info);
  std::string ClassName() const override { return "kwFldBrowseDlg"; }

  // Fills the list from `server` (at most 100 records) and writes the information line.
  void Fill(FieldBrowseServer& server, const std::string& field);
  // Writes the information line: the type's text, then the length (not for memos) and the
  // decimals (numbers only).
  void DisplayInfo(const FieldBrowseServer& server, const std::string& field);
  void CloseBtn() { EndDialog(0); }
};

}  // namespace kw
