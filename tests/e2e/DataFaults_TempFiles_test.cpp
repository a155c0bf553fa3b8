// Runs that need temporary files (a sort on a child's field, a sort index, a relation index)
// where the temporary folder cannot be used: the run stops with the error, the command exits
// non-zero and writes nothing, instead of printing the records in another order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DataFaults.h"
#include "core/kwIniFileSpec.h"
#include "engine/PtrDevice.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

class DataFaultsTempFiles : public DataFaultsTest {
 protected:
  void SetUp() override {
    DataFaultsTest::SetUp();
    WriteCustomers({"Adams", "Baker", "Clark"});
    WriteTable(
        "orders.dbf", {{"ID", 'N', 4, 0}, {"RANK", 'N', 4, 0}},
        {{rt::Value(1), rt::Value(3)}, {rt::Value(2), rt::Value(2)}, {rt::Value(3), rt::Value(1)}});
    // The temporary folder named is a plain file: nothing can be made in it.
    std::ofstream(Path("blocked")) << "a file, not a folder";
    std::ofstream(Path("blocked.ini")) << "[Environment]\nTempPath=" << Path("blocked") << "\n";
    std::ofstream(Path("good.ini")) << "[Environment]\nTempPath=" << dir_.string() << "\n";
  }
  void TearDown() override {
    kwIniFileSpec::SetEngineFile(std::string());
    DataFaultsTest::TearDown();
  }
};

TEST_F(DataFaultsTempFiles, ARunThatCannotMakeItsTemporaryFilesStops) {
  struct Case {
    const char* name;
    bool optimizeSort;
    std::vector<SortKey> sort;
    bool child;
    std::vector<std::string> rows;  // as printed with a usable folder
  };
  const Case kCases[] = {
      {"sort on a child's field", false, {{"Orders.RANK"}}, true, {"Clark", "Baker", "Adams"}},
      {"sort index on the root", true, {{"Cust.NAME", true}}, false, {"Clark", "Baker", "Adams"}},
      {"relation index of a child", false, {}, true, {"Adams", "Baker", "Clark"}},
  };
  for (const Case& c : kCases) {
    desktop_->ClearRecords();
    DataSourceSpec source = CustomerSource();
    source.optimizeSort = c.optimizeSort;
    source.sort = c.sort;
    if (c.child) source.root.children = {Child("orders.dbf", "Orders")};
    WriteReport("temp.rpt", MakeReport({CustomerSection(source)}, false));

    const Outcome blocked = RunCommand("export temp.rpt --ini blocked.ini --out blocked.pdf");
    EXPECT_NE(blocked.status, 0) << c.name << blocked.out << blocked.err;
    EXPECT_FALSE(std::filesystem::exists(Path("blocked.pdf"))) << c.name;
    EXPECT_NE(blocked.err.find(Path("blocked")), std::string::npos) << c.name << blocked.err;
    const Outcome good = RunCommand("export temp.rpt --ini good.ini --out good.pdf --quiet");
    EXPECT_EQ(good.status, 0) << c.name << good.err;
    EXPECT_EQ(PdfPageLines(Path("good.pdf"), 1), c.rows) << c.name;

    // A host learns it from the run: not completed, the error shown.
    kwIniFileSpec::SetEngineFile(Path("blocked.ini"));
    auto report = Open(Path("temp.rpt"));
    ASSERT_TRUE(report->IsValid()) << c.name << ErrorTexts();
    EXPECT_TRUE(Printed(*report).empty()) << c.name;
    auto* device = dynamic_cast<PtrDevice*>(report->PrinterDevice());
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->LastRun().completed) << c.name;
    EXPECT_NE(ErrorTexts().find(Path("blocked")), std::string::npos) << c.name << ErrorTexts();
    kwIniFileSpec::SetEngineFile(std::string());
    EXPECT_EQ(Printed(*report), c.rows) << c.name;
    report->Close();
  }
}

}  // namespace
}  // namespace kw::e2e
