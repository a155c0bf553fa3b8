// Feeds arbitrary bytes to a cross-tab section reading its block and then its cross-tab record
// (expressions, pictures, aggregate): the read must end, with or without an error, never crash
// or read past the data; a cross-tab data source named by the input makes its temporary table,
// which the section's destruction erases.
#include <cstddef>
#include <cstdint>

#include "SectionRead.h"
#include "data/kwDataSource.h"
#include "engine/kwCrossTabSection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (kw::RegisterSectionClasses(), kw::RegisterTableClasses(), true);
  (void)registered;
  fuzzinput::ReadSection(data, size, "fuzz_crosstab_", kw::kCrossTabSectionClass);
  return 0;
}
