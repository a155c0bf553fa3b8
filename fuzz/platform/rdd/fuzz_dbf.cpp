// Feeds arbitrary bytes to the DBF header and record reader: open, then read every column of
// every record (memo columns without a memo file fail the open, which is fine), then records in
// a jumping order.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzInput.h"
#include "platform/rdd/DbfTable.h"

namespace {

std::string ScratchFile(const char* name) {
  static std::string dir = fuzzinput::TempFolder("fuzzdbf");
  return dir + "/" + name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = ScratchFile("t.dbf");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  std::unique_ptr<rdd::DbfTable> table;
  if (!rdd::DbfTable::Open(path, {}, table).ok()) return 0;
  uint32_t count = std::min<uint32_t>(table->recCount(), 1000);
  for (uint32_t r = 0; r <= count + 1; ++r) {
    (void)table->Load(r);
    for (size_t i = 0; i < table->fields().size(); ++i) {
      rt::Value v;
      (void)table->Get(i, v);
    }
  }
  // Out of the file's order, as index walks and seeks read it.
  for (uint32_t i = 0; i < count; ++i) {
    (void)table->Load(1 + static_cast<uint32_t>((uint64_t{i} * 7919) % count));
    rt::Value v;
    if (!table->fields().empty()) (void)table->Get(0, v);
  }
  return 0;
}
