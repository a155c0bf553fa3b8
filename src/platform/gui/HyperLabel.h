// A control's or menu item's label: the symbol that names its command, and its texts.
#pragma once

#include <string>

namespace gui {

struct HyperLabel {
  std::string nameSym;      // the command: a click calls the owner's method of this name
  std::string caption;      // text shown
  std::string description;  // prompt text and tool tip
  std::string helpContext;
};

}  // namespace gui
