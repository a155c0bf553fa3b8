// Feeds arbitrary bytes to a section reading its block (section record, data-source block,
// bands with their objects, groups, variables, child sections): the read must end, with or
// without an error, never crash or read past the data; the section is then stacked and
// destroyed.
#include <cstddef>
#include <cstdint>

#include "SectionRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (kw::RegisterSectionClasses(), true);
  (void)registered;
  fuzzinput::ReadSection(data, size, "fuzz_section_", "kwSection");
  return 0;
}
