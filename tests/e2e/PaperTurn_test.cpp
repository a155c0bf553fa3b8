// Landscape turns every paper, a size given by width and length too: the report file's paper or
// the one a host sets gives the same turned page in a print, an export, a preview and the
// kwreport command, and a round trip of the paper through the device (after a print dialog)
// does not turn it a second time.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "E2eFixture.h"
#include "RunCases.h"
#include "engine/PtrDevice.h"
#include "platform/gdi/Metafile.h"
#include "platform/runtime/FunctionRegistry.h"
#include "ui/kwPrintPreviewDlg.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

struct Points {
  int width = 0, length = 0;
  bool operator==(const Points&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Points& p) {
  return os << p.width << " x " << p.length << " pt";
}

// The size of every page of `pdf`, from pdfinfo, rounded to whole points.
std::vector<Points> PageSizes(const std::string& pdf) {
  std::string info;
  const std::string command = "pdfinfo -f 1 -l 9999 '" + pdf + "' 2>/dev/null";
  if (FILE* p = popen(command.c_str(), "r")) {
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) info.append(buf.data(), n);
    pclose(p);
  }
  std::vector<Points> sizes;
  static const std::regex size(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)");
  for (std::sregex_iterator it(info.begin(), info.end(), size), end; it != end; ++it)
    sizes.push_back({static_cast<int>(std::lround(std::stod((*it)[1]))),
                     static_cast<int>(std::lround(std::stod((*it)[2])))});
  return sizes;
}

class PaperTurn : public E2eTest {
 protected:
  // orders.dbf with 40 items; paper.rpt prints each, its section on `fields` (paper size,
  // length, width, landscape in the section record).
  std::string Write(const std::string& size, const std::string& length, const std::string& width,
                    bool landscape) {
    std::vector<std::vector<rt::Value>> rows;
    for (int i = 1; i <= 40; ++i) rows.push_back({rt::Value("Item" + std::to_string(i))});
    WriteTable("orders.dbf", {{"ITEM", 'C', 10, 0}}, rows);
    SectionSpec s = TableSection("orders.dbf", "Orders");
    s.fields = SectionFields(0.5, 0.5, 0.5, 0.5);
    s.fields[4] = size;
    s.fields[5] = length;
    s.fields[6] = width;
    s.fields[7] = landscape ? "Y" : "N";
    s.bands = {MakeBand(kPageHeader, 30, {TextObject("Items", {0, 0, 300, 20})}),
               MakeBand(kDetail, 20, {FieldObject("Orders.ITEM", "", {0, 0, 200, 18})})};
    return WriteReport("paper.rpt", MakeReport({s}, false));
  }

  // Every page of a print, an export and a print started from the preview; answers the sizes
  // when all agree, and what the preview's device said of its page in `preview`.
  void ExpectEveryRun(KwReport& report, const Points& want) {
    auto* device = dynamic_cast<PtrDevice*>(report.PrinterDevice());
    ASSERT_NE(device, nullptr);
    for (const bool exported : {false, true}) {
      SCOPED_TRACE(exported ? "export" : "print");
      const std::string pdf = exported ? ExportPdf(report, "x.pdf") : PrintPdf(report, "p.pdf");
      const std::vector<Points> sizes = PageSizes(pdf);
      ASSERT_GE(sizes.size(), 1u);
      for (const Points& p : sizes) EXPECT_EQ(p, want);
      EXPECT_NE(FindLine(PdfLines(pdf), "Item40"), nullptr);
    }
    // The preview lays its pages out on the same paper, and prints them on it.
    device->SetPromptForPrintDlg(false);
    double across = 0, down = 0;
    desktop_->AddResponder(kPreviewDialogName, [&](gui::ModalDriver& d) {
      across = device->PaperWidthInches();
      down = device->PaperLengthInches();
      return d.Click(kPreviewPrint);
    });
    const std::string pdf = Path("v.pdf");
    report.PrintPreview(rt::Value("e2e"), rt::Value(pdf), rt::Value("Preview"), {}, {}, {}, {}, {});
    EXPECT_EQ(std::lround(across * 72), want.width);
    EXPECT_EQ(std::lround(down * 72), want.length);
    for (const Points& p : PageSizes(pdf)) EXPECT_EQ(p, want);
  }
};

TEST_F(PaperTurn, LandscapeTurnsEveryPaper) {
  struct Case {
    const char* name;
    const char* size;
    const char* length;
    const char* width;
    bool landscape;
    Points page;
  };
  const Case kCases[] = {
      {"5 x 7 inches upright", "256", "7", "5", false, {360, 504}},
      {"5 x 7 inches in landscape", "256", "7", "5", true, {504, 360}},
      {"letter in landscape", "1", "11", "8.5", true, {792, 612}},
      {"A4 in landscape", "9", "11.693", "8.268", true, {842, 595}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string rpt = Write(c.size, c.length, c.width, c.landscape);
    const CommandOutcome o = RunCommand(dir_, "export paper.rpt --out cmd.pdf");
    EXPECT_EQ(o.status, 0) << o.err;
    for (const Points& p : PageSizes(Path("cmd.pdf"))) EXPECT_EQ(p, c.page);

    auto report = Open(rpt);
    ASSERT_TRUE(report->IsValid()) << DialogTexts();
    ExpectEveryRun(*report, c.page);
    // The paper taken back from the device, as after a confirmed print dialog, is the same
    // paper: the next runs are not turned again.
    report->UpdateSectionPaperSize();
    ExpectEveryRun(*report, c.page);
    report->Close();
  }
}

TEST_F(PaperTurn, APaperSetByTheHostIsTurnedToo) {
  const std::string rpt = Write("1", "11", "8.5", false);
  auto report = Open(rpt);
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  ExpectEveryRun(*report, {612, 792});
  report->SetPaperSize(rt::Value(256));
  report->SetPaperWidth(rt::Value(5.0));
  report->SetPaperLength(rt::Value(7.0));
  ExpectEveryRun(*report, {360, 504});
  report->SetLandscape(rt::Value(true));
  ExpectEveryRun(*report, {504, 360});
  report->UpdateSectionPaperSize();
  ExpectEveryRun(*report, {504, 360});
  report->Close();
}

}  // namespace
}  // namespace kw::e2e

namespace kw::e2e {
namespace {

class PaperChange : public PaperTurn {
 protected:
  // Two parts over their own tables, each with its own page header: part A on letter upright,
  // part B on `size` (width and length in inches for 256), `landscape`.
  std::string WriteParts(const std::string& size, bool landscape) {
    std::vector<SectionSpec> sections;
    for (const char* part : {"A", "B"}) {
      std::vector<std::vector<rt::Value>> rows;
      for (int i = 1; i <= 12; ++i)
        rows.push_back({rt::Value(std::string(part) + std::to_string(i))});
      const std::string table = std::string("part") + part;
      WriteTable(table + ".dbf", {{"ITEM", 'C', 10, 0}}, rows);
      SectionSpec s = TableSection(table + ".dbf", table);
      s.fields = SectionFields(0.5, 0.5, 0.5, 0.5);
      if (std::string(part) == "B") {
        s.fields[4] = size;
        s.fields[5] = "7";
        s.fields[6] = "5";
        s.fields[7] = landscape ? "Y" : "N";
      }
      s.bands = {
          MakeBand(kPageHeader, 30, {TextObject(std::string("Part ") + part, {0, 0, 300, 20})}),
          MakeBand(kDetail, 20, {FieldObject(table + ".ITEM", "", {0, 0, 200, 18})}),
          MakeBand(kPageFooter, 25, {TextObject(std::string("End ") + part, {0, 0, 300, 20})})};
      sections.push_back(s);
    }
    return WriteReport("parts.rpt", MakeReport(sections, false));
  }
};

// The lines of each page of `pdf`, page by page.
std::vector<std::vector<std::string>> Pages(const std::string& pdf) {
  std::vector<std::vector<std::string>> pages;
  for (const PdfLine& l : PdfLines(pdf)) {
    if (static_cast<int>(pages.size()) < l.page) pages.resize(static_cast<size_t>(l.page));
    pages[static_cast<size_t>(l.page) - 1].push_back(l.text);
  }
  return pages;
}

// How many texts the recorded page holds.
size_t TextRecords(const gdi::EnhMetaFile* page) {
  size_t n = 0;
  for (size_t i = 0; page && i < page->recordCount(); ++i) {
    const uint32_t type = page->record(i).type();
    n += type == gdi::EMR_EXTTEXTOUTW || type == gdi::EMR_EXTTEXTOUTA;
  }
  return n;
}

// The device the host function below resets; set by the test that uses it.
PtrDevice* gResetDevice = nullptr;

// A host function in a field: on record 5 it applies the device's settings again, in the
// middle of the page being drawn. Answers "".
rt::Value FnE2eResetDevice(rt::Args args) {
  if (gResetDevice && !args.empty() && args[0].AsLong() == 5) gResetDevice->ResetDC();
  return rt::Value("");
}

TEST_F(PaperChange, EachPartPrintsOnItsOwnPaper) {
  auto report = Open(WriteParts("256", true));
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  auto* device = dynamic_cast<PtrDevice*>(report->PrinterDevice());
  const std::vector<Points> sizes = {{612, 792}, {504, 360}};
  std::vector<std::vector<std::string>> printed;
  for (const bool exported : {false, true}) {
    SCOPED_TRACE(exported ? "export" : "print");
    const std::string pdf = exported ? ExportPdf(*report, "x.pdf") : PrintPdf(*report, "p.pdf");
    EXPECT_EQ(PageSizes(pdf), sizes);
    const auto pages = Pages(pdf);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].front(), "Part A");
    EXPECT_EQ(pages[0].back(), "End A");
    EXPECT_EQ(pages[1].front(), "Part B");
    EXPECT_EQ(pages[1].back(), "End B");
    if (printed.empty()) printed = pages;
    EXPECT_EQ(pages, printed);
  }
  // The preview shows each page on its own paper, also when it goes back, and prints them so.
  device->SetPromptForPrintDlg(false);
  std::vector<std::string> seen;
  auto step = std::make_shared<int>(0);
  desktop_->AddResponder(kPreviewDialogName, [&, step](gui::ModalDriver& d) {
    auto& w = dynamic_cast<kwPrintPreviewDlg&>(d.Modal());
    seen.push_back(w.PageNoCaption() + ": " + std::to_string(device->LogPaperWidth()) + " x " +
                   std::to_string(device->LogPaperLength()));
    const int at = (*step)++;
    if (at == 0) return d.Click(kPreviewNext);
    if (at == 1) return d.Click(kPreviewPrev);
    return d.Click(kPreviewPrint);
  });
  report->PrintPreview(rt::Value("e2e"), rt::Value(Path("v.pdf")), rt::Value("Preview"), {}, {}, {},
                       {}, {});
  const std::vector<std::string> expected = {"Page 1: 816 x 1056", "Page 2: 672 x 480",
                                             "Page 1: 816 x 1056"};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(PageSizes(Path("v.pdf")), sizes);
  EXPECT_EQ(Pages(Path("v.pdf")), printed);
  report->Close();
}

// The device's settings applied again in the middle of a page (a host function in a field)
// keep what was drawn of the page: every run gives the pages of a run without it.
TEST_F(PaperChange, AResetInsideAPageKeepsWhatWasDrawn) {
  rt::FunctionRegistry::Global().Register("E2eResetDevice", FnE2eResetDevice);
  std::vector<std::vector<rt::Value>> rows;
  for (int i = 1; i <= 60; ++i) rows.push_back({rt::Value("Item" + std::to_string(i))});
  WriteTable("orders.dbf", {{"ITEM", 'C', 10, 0}}, rows);
  std::vector<std::vector<std::vector<std::string>>> runs;
  std::vector<size_t> texts;  // text records of the preview's first page, per report
  for (const char* item : {"Orders.ITEM", "Orders.ITEM + E2eResetDevice(RECNO())"}) {
    SCOPED_TRACE(item);
    SectionSpec s = TableSection("orders.dbf", "Orders");
    s.bands = {MakeBand(kPageHeader, 30, {TextObject("Items", {0, 0, 300, 20})}),
               MakeBand(kDetail, 20, {FieldObject(item, "", {0, 0, 200, 18})}),
               MakeBand(kPageFooter, 25,
                        {FieldObject("'Page ' + LTrim(Str(PgNo()))", "", {0, 0, 300, 20})})};
    auto report = Open(WriteReport("reset.rpt", MakeReport({s}, false)));
    ASSERT_TRUE(report->IsValid()) << DialogTexts();
    auto* device = dynamic_cast<PtrDevice*>(report->PrinterDevice());
    gResetDevice = device;
    runs.push_back(Pages(PrintPdf(*report, "p.pdf")));
    runs.push_back(Pages(ExportPdf(*report, "x.pdf")));
    device->SetPromptForPrintDlg(false);
    desktop_->AddResponder(kPreviewDialogName, [&](gui::ModalDriver& d) {
      texts.push_back(TextRecords(device->MetaHandle()));
      return d.Click(kPreviewPrint);
    });
    report->PrintPreview(rt::Value("e2e"), rt::Value(Path("v.pdf")), rt::Value("Preview"), {}, {},
                         {}, {}, {});
    runs.push_back(Pages(Path("v.pdf")));
    gResetDevice = nullptr;
    report->Close();
  }
  rt::FunctionRegistry::Global().Unregister("E2eResetDevice");
  ASSERT_EQ(runs.size(), 6u);
  ASSERT_GE(runs[0].size(), 2u);
  EXPECT_EQ(runs[0][0].front(), "Items");
  EXPECT_EQ(runs[0][0][1], "Item1");
  for (size_t i = 1; i < runs.size(); ++i) EXPECT_EQ(runs[i], runs[0]) << "run " << i;
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_GT(texts[0], 4u);
  EXPECT_EQ(texts[1], texts[0]) << "the preview's page 1 keeps what was drawn before the reset";
}

}  // namespace
}  // namespace kw::e2e
