// Opening tables outside the table class: the guarded open every table open of the engine rests
// on, the open into a given work area, the engine's unique aliases, and the test open with which
// the table-locating prompt checks a chosen file. The prompt and the driver dialog belong to the
// window layer; the engine reaches them through TableLocator.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace gui {
class Window;
}

namespace kw {

// The language texts that name what could not be opened; each is followed by the file name.
inline constexpr int kOpenTableText = 4059;
inline constexpr int kOpenIndexText = 4060;

// The runtime's DbUseArea with these six arguments inside a guarded region. Answers FALSE when the
// open failed or raised an error (no message). The selected area is what DbUseArea leaves: the
// new area on success with newArea. A table opened with a warning of the DBF layer (a read-only
// table cut short) opens, and the warning, naming the file, goes to the error dialog.
bool KwVODbUseArea(bool newArea, const std::string& driver, const std::string& table,
                   const std::string& alias, bool shared, bool readOnly);

// Opens table into work area `area` (0: the lowest free one; an empty driver is "DBFCDX"). On
// success `area` stays selected; on failure the previously selected area is selected again and,
// unless quiet, the exclamation box (4058 / 4059 + table) is shown. Answers whether the table
// opened.
bool OpenDatabase(const std::string& driver, const std::string& table, const std::string& alias,
                  uint16_t area, bool shared, bool readOnly, bool quiet);

// The first alias "_XY1", "_XY2", ... under which no work area is open.
std::string GetUniqueAlias();

// The prompts with which the user locates a table that is not where the report says.
class TableLocator {
 public:
  virtual ~TableLocator() = default;
  // The open-file dialog: owner, caption, start file, one filter (pattern and description; the
  // dialog adds one for all files). `validate` is called with each chosen file; FALSE keeps the
  // dialog open. Answers the chosen file, or "" when cancelled.
  virtual std::string OpenFileName(gui::Window* owner, const std::string& caption,
                                   const std::string& startFile, const std::string& pattern,
                                   const std::string& description,
                                   const std::function<bool(const std::string&)>& validate) = 0;
  // The driver dialog with the rows of the DBF drivers, `driver` selected. Answers TRUE and the
  // chosen driver in `driver` when it was confirmed.
  virtual bool ChooseDriver(gui::Window* owner, std::string& driver) = 0;
};

// The locator in use. Until the window layer installs its own, a locator that cancels every
// prompt (so a missing table stays unconnected and nothing waits for a user).
TableLocator& CurrentTableLocator();
// Installs a locator (null: the cancelling default) and answers the previous one (null when it
// was the default). The caller keeps ownership.
TableLocator* SetTableLocator(TableLocator* locator);

// The validation of the open-file prompt: opens file shared and read-only in a free area under the
// alias "XY" + the area number with `driver`; when that fails asks whether to pick another driver
// (Yes: the driver dialog; a confirmed choice goes to `driver` and the open is tried again). The
// test area is closed and the previously selected area selected again. Answers TRUE when file
// opened with the driver given or chosen.
bool OpenDbfValid(gui::Window* owner, const std::string& file, std::string& driver);

}  // namespace kw
