// A chart whose rows come from a section of its own: the chart walks that section's table each
// time it prints, and the chart library draws one labelled bar per record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "E2eFixture.h"
#include "EmbeddedRecords.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

class ChartSection : public E2eTest {};

TEST_F(ChartSection, PrintsOneLabelledRowPerRecordOfItsOwnTable) {
  WriteTable("sales.dbf", {{"MONTH", 'C', 8, 0}, {"AMOUNT", 'N', 8, 2}},
             {{rt::Value("Janus"), rt::Value(12.5)},
              {rt::Value("Februa"), rt::Value(30.0)},
              {rt::Value("Martius"), rt::Value(7.25)}});
  SectionSpec s;
  s.fields = SectionFields();
  ChartSpec chart;
  chart.settings = {"type=bar", "legend=0", "title=Sales"};
  chart.series = {{"Amount", "Sales.AMOUNT", {}}};
  chart.label = "Trim(Sales.MONTH)";
  chart.valuePicture = "999.99";
  DataSourceSpec source;
  source.root.file = "sales.dbf";
  source.root.alias = "Sales";
  chart.source = source;
  s.bands = {MakeBand(kPageHeader, 320, {ChartObject({0, 0, 500, 300}, chart)})};
  auto report = Open(WriteReport("chart.rpt", MakeReport({s}, false)));
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  const std::string pdf = PrintPdf(*report, "chart.pdf");
  EXPECT_EQ(DialogTexts(), "");
  ASSERT_EQ(PdfPages(pdf), 1);
  std::vector<std::string> words;
  for (const PdfWord& w : PdfWords(pdf)) words.push_back(w.text);
  for (const char* label : {"Sales", "Janus", "Februa", "Martius"})
    EXPECT_NE(std::find(words.begin(), words.end(), label), words.end()) << label;
  // The labels stand in the records' order, left to right.
  auto x = [&](const std::string& t) {
    for (const PdfWord& w : PdfWords(pdf))
      if (w.text == t) return w.x;
    return -1.0;
  };
  EXPECT_LT(x("Janus"), x("Februa"));
  EXPECT_LT(x("Februa"), x("Martius"));
}

}  // namespace
}  // namespace kw::e2e
