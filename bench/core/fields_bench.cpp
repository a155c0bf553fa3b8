// The detail fields of the grouped benchmark report, as the report compiler writes them (fields
// by work area and position), each evaluated through the guarded picture path a field prints
// with, against a real DBF record. One iteration is one record's six fields; the report prints
// every record's fields twice (the page count pass and the real pages).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "GroupedOrders.h"
#include "objects/kwField.h"
#include "platform/rdd/Db.h"
#include "platform/runtime/MacroCompiler.h"
#include "ui/KwLibrary.h"

namespace {

class DetailFields {
 public:
  DetailFields()
      : folder_(std::filesystem::temp_directory_path() /
                ("kw_fields_bench_" + std::to_string(getpid()))) {
    kw::StartKwLibrary();
    std::filesystem::create_directories(folder_);
    kwbench::WriteOrders(folder_, 1300, false);
    rdd::DbUseArea(true, "DBFNTX", (folder_ / "orders.dbf").string(), "ORDERS", false, false);
    rdd::DbGoto(1234);  // a price with cents, a quantity of two digits
    const std::string area = std::to_string(rdd::Select());
    auto field = [&](int pos) { return "kwFieldGet(" + area + "," + std::to_string(pos) + ")"; };
    const std::pair<std::string, std::string> texts[] = {
        {field(2), ""},
        {field(3), ""},
        {field(4), "9999"},
        {field(5), "999,999.99"},
        {field(4) + " * " + field(5), "9,999,999.99"},
        {"If(" + field(6) + ", 'yes', 'no')", ""}};
    for (const auto& [text, picture] : texts)
      fields_.emplace_back(rt::Value(rt::MacroCompile(text)), picture);
  }
  ~DetailFields() {
    rdd::DbCloseArea();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  const std::vector<std::pair<rt::Value, std::string>>& Fields() const { return fields_; }

 private:
  std::filesystem::path folder_;
  std::vector<std::pair<rt::Value, std::string>> fields_;  // block and picture
};

void BM_DetailFieldsTransform(benchmark::State& state) {
  DetailFields detail;
  for (auto _ : state)
    for (const auto& [block, picture] : detail.Fields())
      benchmark::DoNotOptimize(kw::ExecuteTransformCodeBlock(block, picture));
}
BENCHMARK(BM_DetailFieldsTransform);

}  // namespace
