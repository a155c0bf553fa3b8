// A chart as a report designer sets it up: stacked bars of two values of one column, a second
// column against the right axis, a title, axis titles and the legend under the plot, exported
// to PDF; the chart's texts are read back from the file where they belong.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "E2eFixture.h"
#include "EmbeddedRecords.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

class Charts : public E2eTest {};

TEST_F(Charts, ExportedChartShowsItsTitlesLegendAndRows) {
  WriteTable(
      "sales.dbf",
      {{"MONTH", 'C', 8, 0}, {"NORTH", 'N', 8, 2}, {"SOUTH", 'N', 8, 2}, {"PLAN", 'N', 8, 2}},
      {{rt::Value("Janus"), rt::Value(12.5), rt::Value(5.0), rt::Value(40.0)},
       {rt::Value("Februa"), rt::Value(30.0), rt::Value(10.0), rt::Value(45.0)},
       {rt::Value("Martius"), rt::Value(7.25), rt::Value(2.0), rt::Value(50.0)}});
  SectionSpec s;
  s.fields = SectionFields();
  ChartSpec chart;
  chart.settings = {"type=stacked",  "title=Quarter",   "legend=bottom", "xtitle=Months",
                    "ytitle=Amount", "y2title=Planned", "right=2",       "max2=100"};
  chart.series = {{"Regions", "Sales.NORTH", {"Sales.SOUTH"}}, {"Plan", "Sales.PLAN", {}}};
  chart.label = "Trim(Sales.MONTH)";
  DataSourceSpec source;
  source.root.file = "sales.dbf";
  source.root.alias = "Sales";
  chart.source = source;
  s.bands = {MakeBand(kPageHeader, 420, {ChartObject({0, 0, 600, 400}, chart)})};
  auto report = Open(WriteReport("chart.rpt", MakeReport({s}, false)));
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  const std::string pdf = ExportPdf(*report, "chart.pdf");
  EXPECT_EQ(DialogTexts(), "");
  ASSERT_EQ(PdfPages(pdf), 1);
  const std::vector<PdfWord> words = PdfWords(pdf);
  auto find = [&](const std::string& t) -> const PdfWord* {
    for (const PdfWord& w : words)
      if (w.text == t) return &w;
    return nullptr;
  };
  for (const char* t :
       {"Quarter", "Months", "Janus", "Februa", "Martius", "Regions", "(2)", "Plan", "100"}) {
    EXPECT_NE(find(t), nullptr) << t;
  }
  if (!find("Quarter") || !find("Months") || !find("Janus") || !find("Regions")) return;
  // Top to bottom: the title, the rows' labels, the X axis title, the legend.
  EXPECT_LT(find("Quarter")->y, find("Janus")->y);
  EXPECT_LT(find("Janus")->y, find("Months")->y);
  EXPECT_LT(find("Months")->y, find("Regions")->y);
  EXPECT_LT(find("Janus")->x, find("Februa")->x);

  // The bars themselves reach the PDF: the page rendered shows the first column's colour.
  std::system(("pdftoppm -r 30 -f 1 -l 1 '" + pdf + "' '" + Path("page") + "'").c_str());
  std::ifstream ppm(Path("page-1.ppm"), std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  ppm >> magic >> w >> h >> max;
  ppm.get();
  ASSERT_EQ(magic, "P6");
  std::string px(size_t(w) * h * 3, '\0');
  ppm.read(px.data(), static_cast<std::streamsize>(px.size()));
  int blue = 0;
  for (size_t i = 0; i + 2 < px.size(); i += 3)
    blue += std::abs(uint8_t(px[i]) - 0x14) < 8 && std::abs(uint8_t(px[i + 1]) - 0x64) < 8 &&
            std::abs(uint8_t(px[i + 2]) - 0xB4) < 8;
  EXPECT_GT(blue, 200);
}

}  // namespace
}  // namespace kw::e2e
