#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "platform/gdi/PrintJob.h"
#include "platform/gdi/PrinterCatalogue.h"
#include "platform/gdi/PrinterRecordingSource.h"

namespace gdi {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<PrinterRecordingSource> TwoPrinters() {
  auto s = std::make_unique<PrinterRecordingSource>();
  PrinterCapabilities laser;
  laser.papers = {{9, "A4", 2100, 2970}, {300, "Label", 1000, 500}};
  laser.bins = {{7, "Auto"}, {1, "Tray 1"}};
  laser.defaultPaper = 9;
  s->AddPrinter({"Laser", "ACME Laser 9000", "ipp://laser/ipp", false}, laser);
  s->AddPrinter({"Ink", "ACME Ink", "usb://ink", false}, std::nullopt);  // vanished
  s->AddPrinter({"pdf printer", "queue with a clashing name", "ipp://x", false}, laser);
  s->SetDefault("Laser");
  return s;
}

// Spooled copies of this process still lying in the temporary folder.
size_t SpooledFiles() {
  size_t n = 0;
  const std::string prefix = "kwprint-" + std::to_string(getpid()) + "-";
  for (auto& e : fs::directory_iterator(fs::temp_directory_path()))
    n += e.path().filename().string().rfind(prefix, 0) == 0;
  return n;
}

TEST(PrinterCatalogueTest, WithoutPrintersThePdfPrinterIsAlwaysThere) {
  PrinterCatalogue cat(nullptr, "Somewhere Else");
  auto list = cat.Printers();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0].isPdf);
  EXPECT_EQ(list[0].name, PrinterCatalogue::kPdfPrinterName);
  EXPECT_EQ(cat.DefaultPrinter().name, PrinterCatalogue::kPdfPrinterName);
  ASSERT_TRUE(cat.Find("  pdf PRINTER "));
  auto caps = cat.Capabilities(PrinterCatalogue::kPdfPrinterName);
  ASSERT_TRUE(caps);
  EXPECT_EQ(caps->papers.size(), StandardPapers().size());
  EXPECT_EQ(caps->bins.size(), StandardBins().size());
  auto dm = cat.DefaultSettings(PrinterCatalogue::kPdfPrinterName);
  ASSERT_TRUE(dm);
  EXPECT_EQ(dm->deviceName, PrinterCatalogue::kPdfPrinterName);
  EXPECT_EQ(dm->paperSize, 9);
  EXPECT_EQ(dm->formName, "A4");
  EXPECT_TRUE(dm->Has(DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES));
  SIZE form{};
  EXPECT_FALSE(PrinterCatalogue::GetForm("PDF Printer", "A4", &form));
}

// The CUPS source with no server to reach: no queues, the PDF printer alone and default.
TEST(PrinterCatalogueTest, CupsWithoutAServer) {
  auto source = MakeCupsPrinterSource("/nonexistent-kw-cups/cups.sock");
  if (!source) GTEST_SKIP() << "built without CUPS";
  PrinterCatalogue cat(std::move(source));
  auto list = cat.Printers();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0].isPdf);
  EXPECT_TRUE(cat.DefaultPrinter().isPdf);
  auto caps = cat.Capabilities("Laser");
  ASSERT_FALSE(caps);
  EXPECT_NE(caps.error().find("Laser"), std::string::npos);
}

TEST(PrinterCatalogueTest, DefaultPrinterRules) {
  struct Case {
    const char* setting;
    const char* sourceDefault;
    const char* expected;
  };
  const Case kCases[] = {
      {"", "Laser", "Laser"},          {"ink", "Laser", "Ink"},  // the setting wins, case ignored
      {"Gone", "Laser", "Laser"},       // a setting that is not listed is passed over
      {"", "Vanished", "PDF Printer"},  // so is a source default that is not listed
      {"", "", "PDF Printer"},         {"PDF Printer", "Laser", "PDF Printer"},
  };
  for (const Case& c : kCases) {
    auto s = TwoPrinters();
    s->SetDefault(c.sourceDefault);
    PrinterCatalogue cat(std::move(s), c.setting);
    EXPECT_EQ(cat.DefaultPrinter().name, c.expected) << c.setting << " / " << c.sourceDefault;
  }
}

TEST(PrinterCatalogueTest, ListingCapabilitiesAndSettings) {
  PrinterCatalogue cat(TwoPrinters());
  auto list = cat.Printers();
  ASSERT_EQ(list.size(), 3u);  // the queue named like the PDF printer is not listed
  EXPECT_EQ(list[0].name, "Laser");
  EXPECT_EQ(list[0].driver, "ACME Laser 9000");
  EXPECT_EQ(list[0].port, "ipp://laser/ipp");
  EXPECT_TRUE(list[2].isPdf);

  auto laser = cat.Capabilities("LASER");
  ASSERT_TRUE(laser) << laser.error();
  EXPECT_EQ(laser->papers.size(), 2u);
  EXPECT_EQ(laser->bins[1].name, "Tray 1");

  struct Case {
    const char* printer;
    const char* errorPart;
  };
  const Case kMissing[] = {{"Ink", "\"Ink\" is not available"},
                           {"Nowhere", "\"Nowhere\" is not installed"}};
  for (const Case& c : kMissing) {
    auto caps = cat.Capabilities(c.printer);
    ASSERT_FALSE(caps);
    EXPECT_NE(caps.error().find(c.errorPart), std::string::npos) << caps.error();
    auto dm = cat.DefaultSettings(c.printer);
    ASSERT_FALSE(dm);
    EXPECT_NE(dm.error().find(c.errorPart), std::string::npos) << dm.error();
  }
}

// The built-in printer is found without asking the system for its queues (a round trip to the
// print server each time), also where a queue carries its name.
TEST(PrinterCatalogueTest, ThePdfPrinterIsFoundWithoutTheQueues) {
  struct CountingSource final : PrinterSource {
    std::unique_ptr<PrinterRecordingSource> queues = TwoPrinters();
    int lists = 0;
    std::vector<PrinterInfo> List() override {
      ++lists;
      return queues->List();
    }
    std::string DefaultName() override { return queues->DefaultName(); }
    std::optional<PrinterCapabilities> Capabilities(const std::string& name) override {
      return queues->Capabilities(name);
    }
    gdi::Status Submit(const std::string& name, const std::string& pdfPath,
                       const std::string& title, const DevMode& dm) override {
      return queues->Submit(name, pdfPath, title, dm);
    }
  };
  auto source = std::make_unique<CountingSource>();
  CountingSource& counted = *source;
  PrinterCatalogue cat(std::move(source));
  for (const char* name : {"PDF Printer", "  pdf PRINTER "}) {
    auto found = cat.Find(name);
    ASSERT_TRUE(found) << name;
    EXPECT_TRUE(found->isPdf) << name;
    EXPECT_EQ(found->driver, PrinterCatalogue::kPdfPrinterDriver) << name;
    auto dm = cat.DefaultSettings(name);
    ASSERT_TRUE(dm) << name;
    EXPECT_EQ(dm->deviceName, PrinterCatalogue::kPdfPrinterName) << name;
  }
  EXPECT_EQ(counted.lists, 0);
  // Any other name is looked up among the queues.
  EXPECT_TRUE(cat.Find("laser"));
  EXPECT_EQ(counted.lists, 1);
}

class PrintJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kw_job_test_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

int PrintPages(PdfDC& dc, const DocInfo& doc, int pages) {
  if (dc.StartDoc(doc) <= 0) return -1;
  for (int i = 0; i < pages; ++i) {
    dc.StartPage();
    dc.Rectangle(10, 10, 200, 200);
    dc.EndPage();
  }
  return dc.EndDoc();
}

TEST_F(PrintJobTest, PdfPrinterWritesTheFileWithItsCopies) {
  PrinterCatalogue cat(nullptr);
  DevMode dm = cat.DefaultSettings(PrinterCatalogue::kPdfPrinterName).value();
  dm.copies = 3;
  dm.orientation = DMORIENT_LANDSCAPE;
  const std::string printFile = (dir_ / "PRINT.PRN").string();
  auto dc = PrintJob::CreatePrinterDC(cat, "pdf printer", dm, printFile);
  ASSERT_TRUE(dc) << dc.error();
  EXPECT_EQ(dc.value()->pageSize(), (PageSize{2970, 2100}));
  ASSERT_GT(PrintPages(*dc.value(), DocInfo{"job", ""}, 2), 0) << dc.value()->lastError();
  ASSERT_TRUE(fs::exists(printFile));
  std::ifstream in(printFile, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all.rfind("%PDF-", 0), 0u);
  EXPECT_NE(all.find("/Count 6"), std::string::npos);  // 2 pages x 3 copies

  // A file named by the document wins over the print file.
  const std::string other = (dir_ / "other.pdf").string();
  ASSERT_GT(PrintPages(*dc.value(), DocInfo{"job", other}, 1), 0);
  EXPECT_TRUE(fs::exists(other));
}

TEST_F(PrintJobTest, QueueJobsAreSpooledAsPdfAndSubmitted) {
  auto owned = TwoPrinters();
  PrinterRecordingSource* source = owned.get();
  PrinterCatalogue cat(std::move(owned));
  DevMode dm = cat.DefaultSettings("Laser").value();
  dm.paperSize = 300;  // the printer's own label paper
  dm.copies = 2;
  auto dc = PrintJob::CreatePrinterDC(cat, "Laser", dm);
  ASSERT_TRUE(dc) << dc.error();
  EXPECT_EQ(dc.value()->pageSize(), (PageSize{1000, 500}));
  ASSERT_GT(PrintPages(*dc.value(), DocInfo{"Invoices", ""}, 2), 0) << dc.value()->lastError();
  ASSERT_EQ(source->jobs().size(), 1u);
  const auto& job = source->jobs()[0];
  EXPECT_EQ(job.printer, "Laser");
  EXPECT_EQ(job.title, "Invoices");
  EXPECT_EQ(job.pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(job.pdf.find("/Count 2"), std::string::npos);  // one set: the queue makes copies
  EXPECT_EQ(job.settings.copies, 2);
  EXPECT_EQ(SpooledFiles(), 0u);  // the spooled copy is gone

  // The queue refuses: EndDoc fails with the printer's name, and no spooled file stays.
  source->FailSubmissions("printer \"Laser\" refused the job");
  EXPECT_LT(PrintPages(*dc.value(), DocInfo{"job", ""}, 1), 0);
  EXPECT_NE(dc.value()->lastError().find("Laser"), std::string::npos);
  EXPECT_EQ(SpooledFiles(), 0u);
  source->FailSubmissions("");

  // A document without pages sends nothing.
  ASSERT_GT(PrintPages(*dc.value(), DocInfo{"job", ""}, 0), 0);
  EXPECT_EQ(source->jobs().size(), 1u);
  EXPECT_EQ(SpooledFiles(), 0u);

  // Printing to a file writes the file and submits nothing.
  const std::string file = (dir_ / "to-file.pdf").string();
  ASSERT_GT(PrintPages(*dc.value(), DocInfo{"job", file}, 1), 0);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(source->jobs().size(), 1u);
}

TEST_F(PrintJobTest, MissingPrintersGiveCleanErrors) {
  PrinterCatalogue cat(TwoPrinters());
  DevMode dm;
  struct Case {
    const char* printer;
    const char* errorPart;
  };
  const Case kCases[] = {{"Ink", "\"Ink\" is not available"},
                         {"Gone", "\"Gone\" is not installed"}};
  for (const Case& c : kCases) {
    auto dc = PrintJob::CreatePrinterDC(cat, c.printer, dm);
    ASSERT_FALSE(dc);
    EXPECT_NE(dc.error().find(c.errorPart), std::string::npos) << dc.error();
  }
}

// End to end through a real CUPS server, where the environment provides one: KW_CUPS_TEST_QUEUE
// names a queue (CUPS_SERVER the server); KW_CUPS_TEST_OUTPUT_DIR, when set, is the folder the
// queue writes its PDF files to (a cups-pdf queue), where the job's pages must then arrive.
TEST(CupsEndToEndTest, PrintsThroughTheQueue) {
  const char* queue = std::getenv("KW_CUPS_TEST_QUEUE");
  if (!queue || !*queue) GTEST_SKIP() << "no CUPS queue given (KW_CUPS_TEST_QUEUE)";
  auto source = MakeCupsPrinterSource();
  ASSERT_TRUE(source) << "built without CUPS";
  PrinterCatalogue cat(std::move(source));
  auto info = cat.Find(queue);
  ASSERT_TRUE(info) << queue << " is not listed";
  EXPECT_FALSE(info->isPdf);
  EXPECT_FALSE(info->driver.empty());
  auto caps = cat.Capabilities(queue);
  ASSERT_TRUE(caps) << caps.error();
  EXPECT_FALSE(caps->papers.empty());
  EXPECT_FALSE(caps->bins.empty());
  auto dm = cat.DefaultSettings(queue);
  ASSERT_TRUE(dm) << dm.error();
  EXPECT_EQ(dm->deviceName, queue);

  const char* outDir = std::getenv("KW_CUPS_TEST_OUTPUT_DIR");
  // The queue may reuse a file name of an earlier job, so a file counts as new when it is new or
  // was written again.
  auto pdfsIn = [&] {
    std::map<std::string, fs::file_time_type> files;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(outDir, ec))
      if (e.path().extension() == ".pdf") files[e.path().string()] = e.last_write_time(ec);
    return files;
  };
  const auto before = outDir ? pdfsIn() : std::map<std::string, fs::file_time_type>{};
  const std::string title = "kw-e2e-" + std::to_string(getpid());
  auto dc = PrintJob::CreatePrinterDC(cat, queue, dm.value());
  ASSERT_TRUE(dc) << dc.error();
  ASSERT_GT(PrintPages(*dc.value(), DocInfo{title, ""}, 2), 0) << dc.value()->lastError();
  if (!outDir || !*outDir) return;
  // The queue writes its file after it accepted the job; wait for it a while.
  std::string found;
  for (int i = 0; i < 300 && found.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const auto& [f, written] : pdfsIn()) {
      auto old = before.find(f);
      if (old == before.end() || old->second != written) found = f;
    }
  }
  ASSERT_FALSE(found.empty()) << "no PDF of the job arrived in " << outDir;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let the writer finish
  std::ifstream in(found, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all.rfind("%PDF-", 0), 0u);
}

}  // namespace
}  // namespace gdi
