// Export types a user expects, through the report's own export entry: PNG images of each page
// at the resolution set, plain text in reading order with a form feed between pages, and a
// host's own export class named like a built-in type.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "E2eFixture.h"
#include "platform/gdi/Dib.h"
#include "platform/gdi/ImageFile.h"
#include "platform/runtime/Object.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

class ExportTypes : public E2eTest {
 protected:
  // items.dbf with `n` records "Item 1" ... and their prices; a report of two columns per line
  // with a page header, 50 lines to a page.
  std::shared_ptr<KwReport> Report(int n) {
    std::vector<std::vector<rt::Value>> rows;
    for (int i = 1; i <= n; ++i)
      rows.push_back({rt::Value("Item " + std::to_string(i)), rt::Value(1.25 * i)});
    WriteTable("items.dbf", {{"NAME", 'C', 10, 0}, {"PRICE", 'N', 8, 2}}, rows);
    SectionSpec s;
    s.fields = SectionFields();
    DataSourceSpec source;
    source.root.file = "items.dbf";
    source.root.alias = "Items";
    SetDataSource(s, source);
    s.bands = {
        MakeBand(kPageHeader, 30, {TextObject("Price list", {0, 5, 300, 20}, BoldFont())}),
        // The price is written first but stands to the right of the name.
        MakeBand(kDetail, 18,
                 {FieldObject("Items.PRICE", "999.99", {300, 0, 80, 18}, {}, Aligned(kAlignRight)),
                  FieldObject("Items.NAME", "", {0, 0, 150, 18})}),
    };
    auto report = Open(WriteReport("prices.rpt", MakeReport({s})));
    EXPECT_TRUE(report->IsValid()) << DialogTexts();
    return report;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
};

TEST_F(ExportTypes, PlainTextHoldsEachPageInReadingOrder) {
  auto report = Report(60);
  report->PrintExport(rt::Value(), rt::Value(), rt::Value("TXT"), rt::Value(Path("prices.txt")));
  EXPECT_EQ(DialogTexts(), "");
  const std::string text = Read(Path("prices.txt"));
  ASSERT_FALSE(text.empty());
  std::vector<std::string> pages;
  size_t at = 0;
  for (size_t ff; (ff = text.find('\f', at)) != std::string::npos; at = ff + 1)
    pages.push_back(text.substr(at, ff - at));
  pages.push_back(text.substr(at));
  ASSERT_GE(pages.size(), 2u);
  EXPECT_EQ(pages[0].substr(0, pages[0].find('\n', pages[0].find('\n') + 1) + 1),
            "Price list\nItem 1 1.25\n");
  EXPECT_NE(pages.back().find("Item 60 75.00\n"), std::string::npos) << pages.back();
  EXPECT_EQ(pages[1].substr(0, 11), "Price list\n") << "each page has its header";
  // Every record once, in order.
  size_t last = 0;
  for (int i = 1; i <= 60; ++i) {
    const size_t pos = text.find("Item " + std::to_string(i) + " ");
    ASSERT_NE(pos, std::string::npos) << i;
    EXPECT_GT(pos, last);
    last = pos;
  }
}

TEST_F(ExportTypes, PngImagesOfEveryPage) {
  auto report = Report(60);
  report->PrintExport(rt::Value(), rt::Value(), rt::Value("PNG"), rt::Value(Path("prices.png")));
  EXPECT_EQ(DialogTexts(), "");
  for (int page = 1; page <= 2; ++page) {
    const std::string png = Read(Path("prices-" + std::to_string(page) + ".png"));
    gdi::Dib d;
    std::string error;
    ASSERT_TRUE(
        gdi::DecodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), &d, &error))
        << page << ": " << error;
    EXPECT_EQ(d.width(), 1275);  // Letter at 150 per inch
    EXPECT_EQ(d.height(), 1650);
    // The header's ink lies inside the print area (half-inch margins: 75 pixels).
    int ink = 0;
    for (int y = 75; y < 120; ++y)
      for (int x = 75; x < 400; ++x) ink += (d.pixel(x, y) & 0xFFFFFF) < 0x808080;
    EXPECT_GT(ink, 50) << page;
    for (int x = 0; x < 70; ++x) EXPECT_EQ(d.pixel(x, 90), 0xFFFFFFFFu) << "margin " << x;
  }
  EXPECT_FALSE(fs::exists(Path("prices-4.png")));
}

// A host's own export class: keeps the texts it is given.
class TextCollector : public rt::Object {
  RT_DECLARE_CLASS()

 public:
  std::string file, texts;
  int pages = 0;
  bool ended = false;
};

void DescribeCollector(rt::ClassInfo& c) {
  auto self = [](rt::Object& o) -> TextCollector& { return static_cast<TextCollector&>(o); };
  c.Access("FileName", [self](rt::Object& o) { return rt::Value(self(o).file); });
  c.Assign("FileName", [self](rt::Object& o, const rt::Value& v) {
    self(o).file = v.IsString() ? v.AsString() : "";
  });
  for (const char* quiet : {"StartPage", "MoveTo", "LineTo", "SetPen", "SetBrush", "SetFont",
                            "SetTextColor", "SetAlignment", "TextStart", "AbortDoc"})
    c.Method(quiet, [](rt::Object&, rt::Args) { return rt::Value(); });
  for (const char* yes : {"StartDoc", "TextEnd", "Rectangle", "RoundRect", "Ellipse", "Polygon",
                          "Polygon16", "StretchDIB"})
    c.Method(yes, [](rt::Object&, rt::Args) { return rt::Value(true); });
  c.Method("ExtTextOut", [self](rt::Object& o, rt::Args a) {
    if (a.size() == 4 && a[3].IsString()) self(o).texts += a[3].AsString() + "|";
    return rt::Value(true);
  });
  c.Method("EndPage", [self](rt::Object& o, rt::Args) {
    ++self(o).pages;
    return rt::Value(true);
  });
  c.Method("EndDoc", [self](rt::Object& o, rt::Args) {
    self(o).ended = true;
    return rt::Value();
  });
}

RT_DEFINE_CLASS(TextCollector, rt::Object, "kwE2eTextCollector", &DescribeCollector)

TEST_F(ExportTypes, AHostsOwnExportObjectReceivesThePages) {
  auto report = Report(3);
  // Given as an object that names its own file (the file given to the call is not its).
  auto mine = std::make_shared<TextCollector>();
  mine->file = Path("mine.dat");
  report->PrintExport(rt::Value(), rt::Value(), rt::Value(rt::ObjectRef(mine)),
                      rt::Value(Path("mine.dat")));
  EXPECT_EQ(DialogTexts(), "");
  EXPECT_EQ(mine->pages, 1);
  EXPECT_TRUE(mine->ended);
  EXPECT_NE(mine->texts.find("Price list|"), std::string::npos) << mine->texts;
  EXPECT_NE(mine->texts.find("Item 3|"), std::string::npos) << mine->texts;
}

}  // namespace
}  // namespace kw::e2e
