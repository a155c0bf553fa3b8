// Runs that always end: a detail band taller than the room under the page header, and a field
// whose expression moves the record pointer back, each printed to PDF through the real library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "E2eFixture.h"
#include "core/ErrorReporting.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

class RunsThatEnd : public E2eTest {
 protected:
  void WriteItems(int count) {
    std::vector<std::vector<rt::Value>> rows;
    for (int i = 1; i <= count; ++i) rows.push_back({rt::Value("Item" + std::to_string(i))});
    WriteTable("items.dbf", {{"ITEM", 'C', 10, 0}}, rows);
  }

  // One section over items.dbf: a page header, the given detail objects and a page footer.
  static ReportSpec Spec(int detailHeight, std::vector<ObjectSpec> detail) {
    SectionSpec s;
    s.fields = SectionFields();
    DataSourceSpec source;
    source.root.file = "items.dbf";
    source.root.alias = "Items";
    SetDataSource(s, source);
    s.bands = {
        MakeBand(kPageHeader, 30, {TextObject("Item list", {0, 5, 300, 20})}),
        MakeBand(kDetail, detailHeight, std::move(detail)),
        MakeBand(kPageFooter, 25,
                 {FieldObject("'Page ' + LTrim(Str(PgNo()))", "", {0, 2, 200, 20})}),
    };
    return MakeReport({s}, false);
  }

  // Records the text of every error dialog shown from now on.
  void RecordErrors() {
    gui::Desktop::Current().AddResponder("KWERRORDIALOG", [this](gui::ModalDriver& d) {
      if (auto* dlg = dynamic_cast<kwErrorDlg*>(&d.Modal())) errors_.push_back(dlg->Message());
      return d.Click(kErrorCloseButton);
    });
  }
  std::vector<std::string> errors_;

  int Count(const std::string& pdf, const std::string& text) {
    int n = 0;
    for (const PdfLine& l : PdfLines(pdf)) n += l.text == text;
    return n;
  }
};

TEST_F(RunsThatEnd, ABandTallerThanThePageBodyPrintsCutOncePerRecord) {
  WriteItems(3);
  // The rectangle reaches far below any page: the band never fits under the page header.
  auto report =
      Open(WriteReport("tall.rpt", Spec(3000, {FieldObject("Items.ITEM", "", {0, 0, 200, 20}),
                                               RectangleObject({0, 25, 300, 2900})})));
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  const std::string pdf = PrintPdf(*report, "tall.pdf");
  EXPECT_EQ(DialogTexts(), "");
  ASSERT_EQ(PdfPages(pdf), 3);
  for (int page = 1; page <= 3; ++page) {
    const std::vector<std::string> lines = PdfPageLines(pdf, page);
    ASSERT_GE(lines.size(), 2u) << page;
    EXPECT_EQ(lines[0], "Item list") << page;
    EXPECT_EQ(lines[1], "Item" + std::to_string(page)) << page;
    EXPECT_EQ(lines.back(), "Page " + std::to_string(page)) << page;
  }
}

TEST_F(RunsThatEnd, AnExpressionThatMovesTheDataBackStopsTheRunNamingTheSection) {
  WriteItems(200);
  auto report =
      Open(WriteReport("back.rpt", Spec(20, {FieldObject("Items.ITEM", "", {0, 0, 200, 18}),
                                             FieldObject("DbSkip(-1)", "", {300, 0, 100, 18})})));
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  RecordErrors();
  PrintPdf(*report, "back.pdf");
  // One error, not one per page.
  ASSERT_EQ(errors_.size(), 1u) << DialogTexts();
  EXPECT_NE(errors_[0].find("a page ended without its data moving on, in Section 1"),
            std::string::npos)
      << errors_[0];
}

TEST_F(RunsThatEnd, ARecordWhoseTextRunsOverPagesIsNoStandstill) {
  // One record, its text continuing over several pages: the data stays on that record while
  // each page prints more of it.
  std::string words;
  for (int i = 1; i <= 300; ++i) words += "word" + std::to_string(i) + " ";
  WriteTable("items.dbf", {{"ITEM", 'C', 10, 0}}, {{rt::Value("Only")}});
  FieldOptions grow;
  grow.canGrow = true;
  auto report = Open(WriteReport(
      "long.rpt",
      Spec(20, {FieldObject("Replicate('" + words + "', 2)", "", {0, 0, 120, 18}, {}, grow)})));
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  const std::string pdf = PrintPdf(*report, "long.pdf");
  EXPECT_EQ(DialogTexts(), "");
  const int pages = PdfPages(pdf);
  EXPECT_GT(pages, 2);
  EXPECT_EQ(Count(pdf, "Page " + std::to_string(pages)), 1);
}

}  // namespace
}  // namespace kw::e2e
