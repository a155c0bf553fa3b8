// A section whose data source is the standard kwDataSource over a real DBF: the class made by
// name takes the section, the section reaches the source through its adapter, and the records
// come in order up to the ghost record after the last.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "RunFixture.h"
#include "core/ReportFile.h"
#include "data/kwDataSource.h"
#include "engine/DataSourceAdapter.h"
#include "engine/PtrDevice.h"
#include "engine/kwSection.h"
#include "objects/kwField.h"
#include "objects/kwRectangle.h"
#include "platform/gui/Desktop.h"
#include "platform/rdd/Db.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/RuntimeFunctions.h"
#include "report/KwReport.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

std::string Len(size_t n, size_t width) {
  std::string digits = std::to_string(n);
  return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

// A data-source record without filter or sort keys whose root table is `tableFile`.
std::string SourceRecord(const std::string& tableFile) {
  const std::string settings = std::string("\x01Y\x01N\x01Y");
  std::string out = "01" + Len(settings.size(), 10) + settings + Len(0, 5);
  const std::string root = "kwRDDTable";
  out += "00001" + Len(root.size(), 5) + root;
  const std::string table = "DBFNTX\x01" + tableFile +
                            "\x01"
                            "Cust\x01\x01\x01"
                            "0\x01\x01\x01\x01\x01\x01"
                            "0";
  return out + "01" + Len(table.size(), 10) + table + "00000";
}

class DataSourceAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::RegisterRuntimeFunctions();
    rdd::InstallWorkAreaLayer();
    RegisterTableClasses();
    dir_ = fs::temp_directory_path() /
           ("kw_dsadapter_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    report_ = std::make_shared<KwReport>();
    section_ = std::make_shared<kwSection>();
    report_->aSections.push_back(section_);
    section_->Init(report_.get(), kNewDetail, nullptr);
  }
  void TearDown() override {
    for (auto& s : report_->aSections) s->Destroy();
    rdd::DbCloseAll();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // cust.dbf with the names in record order.
  std::string MakeTable(const std::vector<std::string>& names) {
    const std::string path = (dir_ / "cust.dbf").string();
    EXPECT_TRUE(rdd::DbCreate(path, std::vector<rdd::FieldDef>{{"NAME", 'C', 5, 0}}, "DBFNTX"));
    rdd::DbSelectArea(0);
    EXPECT_TRUE(rdd::DbUseArea(false, "DBFNTX", path, "MK", false, false));
    for (const std::string& n : names) {
      rdd::DbAppend();
      rdd::FieldPut(1, n);
    }
    rdd::DbCloseArea();
    return path;
  }

  // The standard data source made by name for the section, read from its record and connected.
  kwDataSource* Connect(const std::vector<std::string>& names) {
    const std::string table = MakeTable(names);
    const rt::Value self[] = {rt::Value(rt::ObjectRef(section_))};
    rt::ObjectRef made = rt::ClassRegistry::Global().CreateInstance("kwDataSource", self);
    auto* source = dynamic_cast<kwDataSource*>(made.get());
    EXPECT_NE(source, nullptr);
    if (!source) return nullptr;
    EXPECT_EQ(source->Section(), static_cast<DataSection*>(section_.get()));
    section_->SetDataSource(made);
    EXPECT_EQ(section_->oDataSource, made);
    EXPECT_NE(section_->DataSource(), nullptr);
    const fs::path rpt = dir_ / "ds.rpt";
    std::ofstream(rpt, std::ios::binary) << SourceRecord(table);
    ReportFile file(rpt.string());
    SectionReadArgs args{file, *report_, 1, 1, "", "", rt::Value(), 0};
    EXPECT_TRUE(rt::Guarded([&] { return section_->DataSource()->ImportCfg(args); }, false, true));
    EXPECT_TRUE(section_->Connect2Source(nullptr, "", ""));
    EXPECT_TRUE(section_->PrepareData(true));
    section_->InitExpressions();
    return source;
  }

  static std::string Name(kwDataSource& s) {
    const rt::Value v = s.oPrimary->FieldGet(1);
    return v.IsString() ? v.AsString() : "?";
  }

  fs::path dir_;
  std::shared_ptr<KwReport> report_;
  std::shared_ptr<kwSection> section_;
};

TEST_F(DataSourceAdapterTest, StepsTheRecordsInOrderToTheGhostRecord) {
  struct Case {
    std::vector<std::string> names;
  };
  const Case cases[] = {{{"c    ", "a    ", "b    "}}, {{"x    "}}, {{}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.size());
    TearDown();
    SetUp();
    kwDataSource* source = Connect(c.names);
    ASSERT_NE(source, nullptr);
    auto* cursor = dynamic_cast<RecordCursor*>(section_->DataSource());
    ASSERT_NE(cursor, nullptr);
    ASSERT_TRUE(section_->DataSource()->PrepareData(false) || c.names.empty());
    std::vector<std::string> seen;
    bool more = cursor->GoTop();
    EXPECT_EQ(more, !c.names.empty());
    while (more && seen.size() < 10) {
      EXPECT_FALSE(cursor->AtEnd());
      seen.push_back(Name(*source));
      more = cursor->SkipNext();
    }
    EXPECT_EQ(seen, c.names);
    // The ghost record: past the last one, blank fields, record number one past the count.
    EXPECT_TRUE(cursor->AtEnd());
    EXPECT_TRUE(source->lEOF);
    EXPECT_EQ(source->oPrimary->FieldGet(0).AsLong(), static_cast<int64_t>(c.names.size()) + 1);
    EXPECT_EQ(Name(*source), "     ");
    EXPECT_FALSE(cursor->SkipNext());
    if (!c.names.empty()) {
      EXPECT_TRUE(cursor->SkipPrior());
      EXPECT_EQ(Name(*source), c.names.back());
    }
  }
}

TEST_F(DataSourceAdapterTest, FieldsAndTablesReachTheSection) {
  ASSERT_NE(Connect({"a    "}), nullptr);
  EXPECT_EQ(section_->DataSource()->Tables().Len(), 1u);
  EXPECT_EQ(section_->DataSource()->Fields().Len(), 1u);
  EXPECT_EQ(section_->Fields().Len(), 1u);
  EXPECT_EQ(section_->Tables().Len(), 1u);
  // Too few attribute values, or a table the source does not hold: refused, no crash.
  EXPECT_FALSE(section_->SetTableAttributes("NOSUCH", {}));
}

TEST_F(DataSourceAdapterTest, AnObjectThatIsNoSourceLeavesTheSectionWithout) {
  ASSERT_NE(Connect({"a    "}), nullptr);
  section_->SetDataSource(std::make_shared<rt::Object>());
  EXPECT_EQ(section_->DataSource(), nullptr);
  EXPECT_FALSE(section_->oDataSource);
  EXPECT_EQ(section_->nDSId, 0u);
}

// Logs the record name it is printed on and fills its band's height.
class NameProbe : public kwRectangle {
 public:
  NameProbe(std::vector<std::string>* log, kwDataSource* source)
      : kwRectangle({0, 0}, {10, 100}), log_(log), source_(source) {}
  int32_t Print(const DrawDevice&, int32_t, int32_t, bool print, int32_t, bool, GDIObjectCache*,
                const rt::Value&) override {
    if (print) {
      const rt::Value v = source_->oPrimary->FieldGet(1);
      log_->push_back(v.IsString() ? v.AsString() : "?");
    }
    return 99;
  }

 private:
  std::vector<std::string>* log_;
  kwDataSource* source_;
};

// The records printed through the device into a PDF: one body band per record.
class DataSourcePrint : public DataSourceAdapterTest {
 protected:
  gui::ScopedDesktop desktop;
  test::WindowLog windows;
  test::WindowFactoryScope scope{windows};
  test::Printers printers = test::MakePrinters();
  test::ScriptedDialog dialog;

  // A device on the built-in PDF printer, the report's, and `count` records r10, r11, ...
  std::shared_ptr<PtrDevice> DeviceAndRecords(int count, std::vector<std::string>& names) {
    PtrDevice::Services services;
    services.catalogue = printers.catalogue.get();
    services.dialog = dialog.Fn();
    auto device = std::make_shared<PtrDevice>(nullptr, nullptr, std::move(services));
    device->SetPrinterByName(gdi::PrinterCatalogue::kPdfPrinterName);
    report_->SetPrinterDevice(device);
    report_->lConnected = true;
    for (int i = 0; i < count; ++i) names.push_back("r" + std::to_string(i + 10) + "  ");
    return device;
  }
};

TEST_F(DataSourcePrint, EveryRecordGetsItsBodyBand) {
  std::vector<std::string> names;
  auto device = DeviceAndRecords(25, names);
  kwDataSource* source = Connect(names);
  ASSERT_NE(source, nullptr);
  std::vector<std::string> printed;
  for (const BandRef& b : section_->aBands) {
    b->nCanvasHeight = 100;
    b->AddDrawObject(std::make_shared<NameProbe>(&printed, source));
  }
  const std::string pdf = (dir_ / "out.pdf").string();
  ASSERT_TRUE(device->Print("Doc", pdf, "", ""));
  const int32_t area = section_->nPaperHPixels;
  ASSERT_GT(area, 300);
  const int perPage = area / 100;
  EXPECT_EQ(printed, names);
  EXPECT_EQ(test::PdfPages(pdf), (25 + perPage - 1) / perPage);
}

// Notes the page count the device holds whenever it is printed.
class CountProbe : public kwRectangle {
 public:
  CountProbe(std::vector<int32_t>* seen, PtrDevice* device)
      : kwRectangle({0, 0}, {1, 1}), seen_(seen), device_(device) {}
  int32_t Print(const DrawDevice&, int32_t, int32_t, bool print, int32_t, bool, GDIObjectCache*,
                const rt::Value&) override {
    if (print && device_->InPrint()) seen_->push_back(device_->TotalPageCount());
    return AbsTop();
  }

 private:
  std::vector<int32_t>* seen_;
  PtrDevice* device_;
};

// Pages counted before printing come from the same layout as the pages printed: growing fields
// of many lengths break over pages, and the count every page sees is the number of pages made.
TEST_F(DataSourcePrint, PageCountMatchesThePagesOfGrowingFields) {
  std::vector<std::string> names;
  auto device = DeviceAndRecords(40, names);
  device->SetSupport1ofN(true);
  kwDataSource* source = Connect(names);
  ASSERT_NE(source, nullptr);
  std::vector<int32_t> seen;
  for (const BandRef& b : section_->aBands) {
    if (b->nBandType != 500) continue;
    b->nCanvasHeight = 30;
    auto field = std::make_shared<kwField>(gui::Point{0, 0}, gui::Dimension{240, 20});
    field->FONTNAME = "Liberation Sans";
    field->FONTHEIGHT = 16;
    field->VERTSHRINK = true;
    field->EXPBLK = rt::Value(rt::MakeBlock([source](rt::Args) {
      const int64_t n = source->oPrimary->FieldGet(0).AsLong();
      std::string text;
      for (int64_t w = 0; w < (n * 37) % 160 + 1; ++w) text += "word" + std::to_string(w) + " ";
      return rt::Value(text);
    }));
    b->AddDrawObject(field);
    b->AddDrawObject(std::make_shared<CountProbe>(&seen, device.get()));
  }
  const std::string pdf = (dir_ / "count.pdf").string();
  ASSERT_TRUE(device->Print("Doc", pdf, "", ""));
  const int pages = test::PdfPages(pdf);
  EXPECT_GT(pages, 3);
  ASSERT_FALSE(seen.empty());
  for (int32_t total : seen) EXPECT_EQ(total, pages);
  EXPECT_EQ(device->TotalPageCount(), pages);
}

}  // namespace
}  // namespace kw
