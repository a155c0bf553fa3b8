// Feeds arbitrary bytes to the resource-script reader: it must answer ok or an error, never
// crash, hang or allocate without bound; a script it accepts must build dialogs without harm.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/gui/ResourceScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gui::ResourceModule module("fuzz", 9);
  const gui::ScriptResult r =
      gui::LoadResourceScript(std::string_view(reinterpret_cast<const char*>(data), size), module);
  if (r.ok && r.error.empty()) {
    // Accepted text: the lookups of what it defined must work.
    (void)module.Dialog("a");
    (void)module.String(0);
  }
  return 0;
}
