// Reads a data source's record with its tree of table records from arbitrary bytes: a damaged
// record must end in the read error or the unknown-class error (a break to the guarded region),
// never in a crash, a runaway recursion or an unbounded allocation.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzInput.h"
#include "core/ReportFile.h"
#include "data/kwDataSource.h"
#include "data/kwRDDTable.h"
#include "platform/runtime/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzzinput::TempPath("fuzz_table_record_");
  if (size == 0) return 0;
  // The first byte picks the reader: a table record alone, or a data source with its root; the
  // rest is the file.
  const bool source = data[0] & 1;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  } else {
    return 0;
  }
  kw::ReportFile file(path);
  if (!file.IsOpen()) return 0;
  if (source) {
    kw::kwDataSource ds;
    rt::Guarded([&] { return ds.ImportCfg(file, rt::Value()); }, false, true);
    (void)ds.SortOrderText();
    ds.RebuildTableList();
  } else {
    kw::kwRDDTable table;
    const bool read = rt::Guarded([&] { return table.ImportCfg(file, rt::Value()); }, false, true);
    if (read) {
      std::vector<std::string> names;
      table.AllAddName2List(names);
      (void)table.SetTableAttributes("X", "DBFCDX", rt::Value(), rt::Value(), rt::Value());
    }
  }
  return 0;
}
