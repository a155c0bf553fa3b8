// The end-to-end setting: the real library started once per process in a folder of its own (its
// KWWIN.INI and language module there), a headless desktop that answers every dialog by its
// default and records it, DBF tables written through the DBF layer, report files written by the
// report writer, and the output read back from the PDF with poppler's pdftotext.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ReportObjects.h"
#include "ReportWriter.h"
#include "platform/gui/Desktop.h"
#include "platform/rdd/DbfField.h"
#include "platform/runtime/Value.h"
#include "report/KwReport.h"

namespace kw::e2e {

namespace fs = std::filesystem;

// One word of a PDF page: its page (from 1), its box in points from the page's top-left corner.
struct PdfWord {
  int page = 0;
  double x = 0, y = 0, right = 0, bottom = 0;
  std::string text;
};

// The words of one row of a page (words whose tops lie within 2 points), joined by blanks.
struct PdfLine {
  int page = 0;
  double x = 0, y = 0;
  std::string text;
};

std::vector<PdfWord> PdfWords(const std::string& pdf);
// Lines page by page, top to bottom.
std::vector<PdfLine> PdfLines(const std::string& pdf);
// The lines of one page (from 1).
std::vector<std::string> PdfPageLines(const std::string& pdf, int page);
// Page count from pdfinfo; 0 when the file is no PDF.
int PdfPages(const std::string& pdf);
// The first line whose text contains `part`, or null.
const PdfLine* FindLine(const std::vector<PdfLine>& lines, const std::string& part);

// The folder the library was started in (its work folder, with KWWIN.INI); the tests' folders
// lie below it.
const fs::path& LibraryFolder();

class E2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A path in the test's own folder (also the current folder during the test).
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Writes table `name` in the test's folder with one record per row (values in field order).
  void WriteTable(const std::string& name, const std::vector<rdd::FieldDef>& fields,
                  const std::vector<std::vector<rt::Value>>& rows,
                  const std::string& driver = "DBFNTX");
  // Writes the report file `name`; answers its path.
  std::string WriteReport(const std::string& name, const kwwriter::ReportSpec& spec);
  // KwReport::Create on `rpt` with the test's folder as data path; the fixture closes it.
  std::shared_ptr<KwReport> Open(const std::string& rpt, const rt::Value& overrides = {});
  // Prints through the built-in PDF printer into `pdf` in the test's folder; answers its path.
  std::string PrintPdf(KwReport& report, const std::string& pdf);
  // Exports as type "PDF" into `pdf` in the test's folder; answers its path.
  std::string ExportPdf(KwReport& report, const std::string& pdf);
  // The modal windows shown so far other than the print and export boxes.
  std::vector<gui::ModalRecord> Dialogs() const;
  // Their captions and texts, one "caption: text" line each.
  std::string DialogTexts() const;
  // The error dialogs and message boxes shown so far.
  std::vector<gui::ModalRecord> ErrorDialogs() const;
  // Their captions and texts, one "caption: text" line each; "" when none was shown.
  std::string ErrorTexts() const;
  // How many work areas hold an open table.
  static int OpenWorkAreas();

  gui::ScopedDesktop desktop_{gui::ModalPolicy::AnswerCancel};
  fs::path dir_;
  fs::path previousDir_;
  std::vector<std::shared_ptr<KwReport>> reports_;
};

}  // namespace kw::e2e
