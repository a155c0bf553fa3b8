// Connecting a report to its tables: a table that cannot be found stops the connection (no
// pages, the command fails and writes nothing), the message names it as a table, an override
// naming a work area that is not open is reported, and a host's area comes back as it was handed
// over.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DataFaults.h"
#include "core/LanguageLibrary.h"
#include "data/TableOpen.h"
#include "engine/PtrDevice.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

class DataFaultsConnection : public DataFaultsTest {
 protected:
  // cust.dbf with orders.dbf as its one-to-many child; a row per order.
  std::string MasterDetail() {
    WriteCustomers({"Adams", "Baker", "Clark"});
    WriteTable("orders.dbf", {{"ID", 'N', 4, 0}, {"ITEM", 'C', 10, 0}},
               {{rt::Value(1), rt::Value("Pear")},
                {rt::Value(1), rt::Value("Fig")},
                {rt::Value(3), rt::Value("Kiwi")}});
    DataSourceSpec source = CustomerSource();
    source.root.children = {Child("orders.dbf", "Orders")};
    return WriteReport(
        "md.rpt",
        MakeReport({CustomerSection(source, "Trim(Cust.NAME) + ' ' + Trim(Orders.ITEM)")}, false));
  }
};

TEST_F(DataFaultsConnection, ATableThatCannotBeOpenedStopsTheRun) {
  const std::string rpt = MasterDetail();
  const std::string missing = "/nonexistent/x.dbf";
  struct Case {
    const char* name;
    rt::Value overrides;
    bool connects;
    std::vector<std::string> rows;
    std::string message;  // a message box text that must have been shown, "" for none
  };
  const rt::Value missingOrders(
      rt::Array::Of({rt::Value(rt::Array::Of({rt::Value("Orders"), rt::Value(missing)}))}));
  // Element 6 names a work area; this alias is not open.
  const rt::Value closedArea(
      rt::Array::Of({rt::Value(rt::Array::Of({rt::Value("Cust"), rt::Value(), rt::Value(),
                                              rt::Value(), rt::Value(), rt::Value("NOTOPEN")}))}));
  const Case kCases[] = {
      {"all tables found", {}, true, {"Adams Pear", "Adams Fig", "Baker", "Clark Kiwi"}, ""},
      // The message names the last place tried: the report's folder.
      {"child table missing", missingOrders, false, {}, kwLangString(kOpenTableText) + "/"},
      {"override names an area that is not open",
       closedArea,
       true,
       {"Adams Pear", "Adams Fig", "Baker", "Clark Kiwi"},
       kwLangString(kOpenTableText) + "NOTOPEN"},
  };
  for (const Case& c : kCases) {
    desktop_->ClearRecords();
    auto report = Open(rpt, c.overrides);
    ASSERT_TRUE(report->IsValid()) << c.name << ErrorTexts();
    EXPECT_EQ(report->Connect2Source(), c.connects) << c.name;
    const std::string pdf = Path("md.pdf");
    std::filesystem::remove(pdf);
    const std::vector<std::string> rows = Printed(*report, "md.pdf");
    EXPECT_EQ(rows, c.rows) << c.name;
    auto* device = dynamic_cast<PtrDevice*>(report->PrinterDevice());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->LastRun().completed, c.connects) << c.name;
    EXPECT_EQ(std::filesystem::exists(pdf), c.connects) << c.name;
    const std::string shown = ErrorTexts();
    if (c.message.empty()) {
      EXPECT_EQ(shown, "") << c.name;
    } else {
      EXPECT_NE(shown.find(c.message), std::string::npos) << c.name << shown;
    }
    // The fields of a table that is not there are never compiled, so never reported.
    EXPECT_EQ(shown.find(kwLangString(4025)), std::string::npos) << c.name << shown;
    report->Close();
  }

  // The command fails and leaves no file.
  const Outcome o = RunCommand("export md.rpt --table Orders=" + missing + " --out cmd.pdf");
  EXPECT_NE(o.status, 0) << o.out << o.err;
  EXPECT_FALSE(std::filesystem::exists(Path("cmd.pdf")));
  EXPECT_NE(o.err.find(kwLangString(kOpenTableText)), std::string::npos) << o.err;
  const Outcome good = RunCommand("export md.rpt --out cmd.pdf --quiet");
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(PdfPageLines(Path("cmd.pdf"), 1).size(), 4u);
}

// A work area the host hands over is saved once, at hand-over, and is back on its record when
// the report lets it go, however the report moved it.
TEST_F(DataFaultsConnection, AHostAreaComesBackAsItWasHandedOver) {
  WriteCustomers({"Adams", "Baker", "Clark", "Davis"});
  const std::string rpt =
      WriteReport("host.rpt", MakeReport({CustomerSection(CustomerSource())}, false));
  const int previous = rdd::Select();
  ASSERT_TRUE(rdd::DbUseArea(true, "DBFNTX", Path("cust.dbf"), "HOSTCUST", true, true));
  const int area = rdd::Select();
  ASSERT_TRUE(rdd::DbGoto(3));
  rdd::DbSelectArea(previous);
  const rt::Value overrides(
      rt::Array::Of({rt::Value(rt::Array::Of({rt::Value("Cust"), rt::Value(), rt::Value(),
                                              rt::Value(), rt::Value(), rt::Value("HOSTCUST")}))}));
  auto report = Open(rpt, overrides);
  ASSERT_TRUE(report->IsValid()) << ErrorTexts();
  // Two runs, the second connecting nothing anew.
  EXPECT_EQ(Printed(*report).size(), 4u);
  EXPECT_TRUE(report->Connect2Source());
  EXPECT_EQ(Printed(*report, "again.pdf").size(), 4u);
  report->Close();
  EXPECT_EQ(rdd::Select(), previous);
  rdd::DbSelectArea(area);
  EXPECT_EQ(rdd::Alias(area), "HOSTCUST");
  EXPECT_EQ(rdd::RecNo(), 3);
  rdd::DbSelectArea(previous);
  EXPECT_EQ(ErrorTexts(), "");
}

}  // namespace
}  // namespace kw::e2e
