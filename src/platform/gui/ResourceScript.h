// Resources written as text: dialog templates, menus and string tables in a small script,
// read into a ResourceModule. Damaged or hostile text gets an error naming the line; nothing
// is added to the module then.
//
//   DIALOG KWGOPAGEDIALOG 79, 58, 196, 62
//   STYLE 0x80C80080
//   CAPTION "Go to page"
//   FONT 8, "MS Shell Dlg"
//   BEGIN
//     SingleLineEdit 100, 60, 8, 30, 12, 0x50810000, ""
//     DefPushButton 102, 80, 40, 50, 14, 0x50010001, "OK", IMAGE "KWPP_CLOSE"
//   END
//   MENU KWPPMENU
//   BEGIN
//     ITEM 26942, "&Close"
//     POPUP "P&age"
//     BEGIN
//       ITEM 26946, "&First"
//       SEPARATOR
//     END
//   END
//   STRINGTABLE
//   BEGIN
//     4099, "Page: "
//   END
//
// Keywords and control kinds are case-blind; numbers are decimal or 0x hex; strings use
// "" for a quote inside them; ';' starts a comment to the end of the line.
#pragma once

#include <string>
#include <string_view>

#include "platform/gui/Resources.h"

namespace gui {

struct ScriptResult {
  bool ok = true;
  std::string error;  // "line N: ..." when not ok
};

// Reads `text` and, when all of it is sound, adds its resources to `module`.
ScriptResult LoadResourceScript(std::string_view text, ResourceModule& module);

}  // namespace gui
