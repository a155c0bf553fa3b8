// Faults found by driving the whole engine, each run end to end: an export whose type the user
// picks in the dialog, an error raised outside every guarded region, fields in one font on one
// baseline, the print box's message and the file the built-in PDF printer writes, and a report
// dropped without Close.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "E2eFixture.h"
#include "data/ObjectRegistry.h"
#include "engine/PtrDevice.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/Message.h"
#include "platform/rdd/Db.h"
#include "platform/runtime/Object.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

class Faults : public E2eTest {
 protected:
  // names.dbf with `n` names "Name1" ...; a one-section list of them with a bold title.
  std::string ListReport(int n) {
    std::vector<std::vector<rt::Value>> rows;
    for (int i = 1; i <= n; ++i)
      rows.push_back({rt::Value("Name" + std::to_string(i)), rt::Value(int32_t{i})});
    WriteTable("names.dbf", {{"NAME", 'C', 10, 0}, {"N", 'N', 4, 0}}, rows);
    SectionSpec s = TableSection("names.dbf", "Names");
    s.bands = {MakeBand(kPageHeader, 30, {TextObject("Names", {0, 0, 300, 25}, BoldFont(16))}),
               MakeBand(kDetail, 20,
                        {FieldObject("Names.NAME", "", {0, 0, 120, 18}),
                         FieldObject("Names.N", "9999", {150, 0, 60, 18}),
                         TextObject("row", {250, 0, 60, 18})})};
    return WriteReport("names.rpt", MakeReport({s}, false));
  }

  static PtrDevice& Device(KwReport& r) { return *dynamic_cast<PtrDevice*>(r.PrinterDevice()); }
};

// Without an export object the report asks the device's dialog for the type and takes the
// export it chose; the user then names the file.
TEST_F(Faults, ExportWithTheTypeChosenInTheDialog) {
  auto report = Open(ListReport(3));
  ASSERT_TRUE(report->IsValid()) << ErrorTexts();
  const std::string pdf = Path("chosen.pdf");
  desktop_->AddResponder("kwExportTypeDlg", [](gui::ModalDriver& d) { return d.Click(gui::IDOK); });
  desktop_->AddResponder("SaveAsDialog", [pdf](gui::ModalDriver& d) {
    return d.SetText(gui::kFileNameEdit, pdf) && d.Click(gui::IDOK);
  });
  report->PrintExport();
  EXPECT_EQ(ErrorTexts(), "");
  EXPECT_EQ(PdfPageLines(pdf, 1).front(), "Names");
  EXPECT_EQ(Device(*report).LastRun().kind, "export");
  EXPECT_TRUE(Device(*report).LastRun().completed);
  EXPECT_EQ(Device(*report).LastRun().output, pdf);
}

// A host that installed no error block: an error outside every guarded region is reported once
// and the call answers NIL; the report stays usable.
TEST_F(Faults, AnUnguardedErrorIsReportedOnceAndTheHostGoesOn) {
  auto report = Open(ListReport(2));
  ASSERT_TRUE(report->IsValid());
  const rt::Value answer = rt::Send(rt::Value(rt::ObjectRef(report)), rt::Symbol("NoSuchMethod"));
  EXPECT_TRUE(answer.IsNil());
  const std::vector<gui::ModalRecord> shown = ErrorDialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].className, "kwErrorDlg");
  EXPECT_NE(shown[0].text.find("No exported method"), std::string::npos) << shown[0].text;
  const std::string pdf = PrintPdf(*report, "after.pdf");
  EXPECT_EQ(PdfPages(pdf), 1);
}

// Every text and field of one band row stands on one baseline, on the first row of a page (just
// after the header's font) as on the others.
TEST_F(Faults, FieldsOfOneRowShareTheirBaseline) {
  auto report = Open(ListReport(4));
  const std::string pdf = PrintPdf(*report, "rows.pdf");
  const std::vector<std::string> expected = {"Names", "Name1 1 row", "Name2 2 row", "Name3 3 row",
                                             "Name4 4 row"};
  EXPECT_EQ(PdfPageLines(pdf, 1), expected);
  double first = 0;
  for (const PdfWord& w : PdfWords(pdf)) {
    if (w.text != "Name1" && w.text != "1" && w.text != "row") continue;
    if (first == 0) first = w.bottom;
    if (w.text == "row") break;
    EXPECT_NEAR(w.bottom, first, 0.01) << w.text;
  }
}

// The print box says it prints; the built-in PDF printer, given no file, writes PRINT.PRN in the
// current folder and the device's record names it with the pages written.
TEST_F(Faults, PrintBoxSaysPrintingAndTheRecordNamesTheFile) {
  auto report = Open(ListReport(3));
  report->Print();
  bool sawBox = false;
  for (const gui::ModalRecord& r : gui::Desktop::Current().Records())
    if (r.className == "kwPrintMsgDlg") {
      sawBox = true;
      EXPECT_EQ(r.text, "Printing the report...");
    }
  EXPECT_TRUE(sawBox);
  const PtrDevice::RunRecord& run = Device(*report).LastRun();
  EXPECT_EQ(run.kind, "print");
  EXPECT_TRUE(run.completed);
  EXPECT_TRUE(run.toFile);
  EXPECT_EQ(run.output, Path("PRINT.PRN"));
  EXPECT_EQ(run.pages, 1);
  EXPECT_EQ(PdfPages(run.output), 1);
}

// A print that cannot write its file: the record says so with the error reported.
TEST_F(Faults, ARunThatCannotWriteIsNotRecordedAsDone) {
  auto report = Open(ListReport(3));
  PrintPdf(*report, "no/such/folder/out.pdf");
  const PtrDevice::RunRecord& run = Device(*report).LastRun();
  EXPECT_FALSE(run.completed);
  EXPECT_FALSE(run.error.empty());
  EXPECT_EQ(run.pages, 0);
  EXPECT_FALSE(std::filesystem::exists(Path("no/such/folder/out.pdf")));
}

// A report dropped without Close closes its tables and leaves the registry as it found it.
TEST_F(Faults, AReportDroppedWithoutCloseReleasesItsTables) {
  const std::string rpt = ListReport(3);
  const size_t registered = RegisteredObjectCount();
  {
    auto report = KwReport::Create(nullptr, rt::Value(rpt), rt::Value(Path("")));
    ASSERT_TRUE(report->IsValid()) << ErrorTexts();
    ASSERT_TRUE(report->Connect2Source());
    EXPECT_GT(RegisteredObjectCount(), registered);
    EXPECT_EQ(OpenWorkAreas(), 1);
  }
  EXPECT_EQ(RegisteredObjectCount(), registered);
  EXPECT_EQ(OpenWorkAreas(), 0);
  EXPECT_EQ(ErrorTexts(), "");
}

}  // namespace
}  // namespace kw::e2e
