// The export types the library offers, the object of a type by its name, and the export-type
// choice.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Object.h"

namespace gui {
class Window;
}

namespace xp {

struct ExportType {
  std::string symbol;   // the type's name as hosts give it (upper case, e.g. "PDF")
  std::string caption;  // what the choice lists
  std::string pattern;  // the files it writes
  std::function<rt::ObjectRef()> make;
};

// Every export type, in the order the choice lists them.
const std::vector<ExportType>& ExportTypes();

// A new export object of the type named `symbol` (case ignored): one of ExportTypes(), else an
// instance of the runtime class of that name when it offers the export calls (a host's own
// export class, see HostExport.h); null when there is none.
rt::ObjectRef CreateExportFromType(std::string_view symbol);

// The export-type choice: answers the index of the chosen type, or -1 when cancelled.
using ExportTypeChooser =
    std::function<int(gui::Window* owner, const std::vector<ExportType>& types)>;
// Replaces the choice (hosts with their own dialog); answers the previous one. The built-in
// choice is the export-type dialog.
ExportTypeChooser SetExportTypeChooser(ExportTypeChooser chooser);

// The outcome of the choice: result 1 with a new export object of the chosen type, else 0.
struct ExportTypeChoice {
  int result = 0;
  rt::ObjectRef exportObject;
};
ExportTypeChoice ShowExportTypeDlg(gui::Window* owner);

}  // namespace xp
