// Fuzzes the MDX reader: header, tag list and tree walks.
#include "IndexFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return indexfuzz::Run(rdd::IndexKind::Mdx, data, size);
}
