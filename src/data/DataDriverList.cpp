/*
 * Builds and holds one process-wide array of driver rows that is handed out by reference and can
 * be swapped whole. The start-up call fills it with fixed rows first, then those from the ini
 * file, and the SQL row last.
 */
#include "data/DataDriverList.h"

#include <string>
#include <vector>

#include "core/LanguageLibrary.h"
#include "core/kwIniFileSpec.h"

namespace kw {

namespace {

constexpr int kSqlDescription = 4200;
constexpr const char* kTableClass = "kwRDDTable";

// Created on first use, so a call before start-up finds an empty array. The reference lets the
// functions below replace the value.
rt::Value& List() {
  static rt::Value list = rt::Value(rt::Array::New());
  return list;
}

rt::Value Row(std::string description, std::string driver, std::string className) {
  return rt::Value(rt::Array::Of({rt::Value(std::move(description)), rt::Value(std::move(driver)),
                                  rt::Value(std::move(className))}));
}

// Splits at every comma; there is no quoting, so a description cannot hold one.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    // Without a further comma the length is larger than the rest of the text, and substr stops at
    // its end. "a,,b" gives "a", "" and "b".
    fields.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return fields;
}

}  // namespace

void InitKwDataSourceList() {
  rt::Array list = rt::Array::New();
  list.Add(Row("Foxpro\t(CDX)", "DBFCDX", kTableClass));
  list.Add(Row("Clipper\t(NTX)", "DBFNTX", kTableClass));
  list.Add(Row("dBase\t(MDX)", "DBFMDX", kTableClass));
  for (const auto& [key, value] : kwIniFileSpec::Engine().GetSection("DataDrivers")) {
    (void)key;
    if (value.empty()) continue;
    std::vector<std::string> f = SplitCommas(value);
    // Guarantees that f[0] to f[2] exist.
    f.resize(std::max<size_t>(f.size(), 3));
    list.Add(Row(f[0], f[1], f[2].empty() ? std::string(kTableClass) : f[2]));
  }
  list.Add(Row(kwLangString(kSqlDescription), "", "kwSQLQuery"));
  List() = rt::Value(list);
}

rt::Array _GetDS() {
  return List().AsArray();
}

rt::Value SetKwDataSourceList(const rt::Value& aList) {
  List() = aList;
  return aList;
}

}  // namespace kw
