// grouped_orders FOLDER RECORDS [--no-page-count] [--shuffled] [--sorted]: writes the benchmark's
// orders.dbf and its grouped report into FOLDER, for timing the kwreport command on them. Prints
// the report file's path.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "GroupedOrders.h"
#include "platform/rdd/Db.h"
#include "platform/runtime/RuntimeFunctions.h"

int main(int argc, char** argv) {
  bool pageCount = true, shuffled = false, sorted = false;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--no-page-count") {
      pageCount = false;
    } else if (a == "--shuffled") {
      shuffled = true;
    } else if (a == "--sorted") {
      sorted = true;
    } else {
      argc = 0;  // the usage below
    }
  }
  const int records = argc >= 3 ? std::atoi(argv[2]) : 0;
  if (argc < 3 || records < 1) {
    std::cerr << "usage: grouped_orders FOLDER RECORDS [--no-page-count] [--shuffled] [--sorted]\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  rt::RegisterRuntimeFunctions();
  rdd::InstallWorkAreaLayer();
  const std::string report = kwbench::WriteGroupedReport(folder, pageCount, sorted);
  if (!kwbench::WriteOrders(folder, records, shuffled) || report.empty()) {
    std::cerr << "grouped_orders: cannot write into " << folder.string() << "\n";
    return 1;
  }
  std::cout << report << "\n";
  return 0;
}
