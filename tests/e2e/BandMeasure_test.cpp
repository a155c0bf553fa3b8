// A band whose objects all print and measure as their boxes is fitted from the boxes without
// asking the objects. Each case runs twice, once as it is and once with every object given a
// print-when that is always true (so the objects are asked); both runs must give the same pages,
// word for word and place for place.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "E2eFixture.h"
#include "engine/kwSection.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

class BandMeasure : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    std::string note;
    for (int i = 1; i <= 40; ++i) note += "word" + std::to_string(i) + " ";
    std::vector<std::vector<rt::Value>> rows;
    for (int i = 1; i <= 90; ++i)
      rows.push_back({rt::Value("Item" + std::to_string(i)), rt::Value(i % 4 == 0 ? note : "")});
    WriteTable("items.dbf", {{"ITEM", 'C', 10, 0}, {"NOTE", 'C', 250, 0}}, rows);
  }

  struct Case {
    const char* name;
    // The detail band's objects, each made with the given frame (its print-when).
    std::function<std::vector<ObjectSpec>(const FrameSpec&)> detail;
    BandOptions options{};
  };

  static ReportSpec Spec(const Case& c, const FrameSpec& frame) {
    SectionSpec s = TableSection("items.dbf", "Items");
    s.groups = {{"Fours", "Int((Val(SubStr(Items.ITEM, 5)) - 1) / 4)"}};
    s.bands = {
        MakeBand(kPageHeader, 30,
                 {FieldObject("'Page ' + LTrim(Str(PgNo()))", "", {0, 5, 300, 20})}),
        MakeBand(GroupHeader(1), 22, {TextObject("Four", {0, 2, 100, 18}, {}, kAlignLeft, frame)}),
        MakeBand(kDetail, 20, c.detail(frame), c.options),
        MakeBand(GroupFooter(1), 22, {LineObject({0, 2, 500, 1})}),
        MakeBand(kPageFooter, 25, {FieldObject("'end'", "", {0, 2, 100, 20})}),
    };
    return MakeReport({s}, false);
  }

  // The words of the PDF with their pages and places.
  static std::vector<std::string> Placed(const std::string& pdf) {
    std::vector<std::string> out;
    for (const PdfWord& w : PdfWords(pdf))
      out.push_back(std::to_string(w.page) + " " + std::to_string(static_cast<int>(w.x)) + " " +
                    std::to_string(static_cast<int>(w.y)) + " " + w.text);
    return out;
  }

  // Whether the detail band of the report fits from the boxes once its section has started.
  static bool DetailByBoxes(KwReport& report) {
    for (const auto& s : report.aSections)
      if (auto* section = dynamic_cast<kwSection*>(s.get()))
        for (const BandRef& b : section->aBands)
          if (b->nBandType == kBandDetail) {
            b->PrintInit();
            return b->MeasuresByBoxes();
          }
    return false;
  }
};

TEST_F(BandMeasure, BoxesGiveThePagesTheObjectsGive) {
  FieldOptions grow;
  grow.canGrow = true;
  const auto field = [](const std::string& e, const Box& b, const FrameSpec& f,
                        FieldOptions o = {}) {
    o.frame = f;
    o.frame.thickness = 0;
    return FieldObject(e, "", b, {}, o);
  };
  const Case kCases[] = {
      {"fields of one height",
       [&](const FrameSpec& f) {
         return std::vector<ObjectSpec>{field("Items.ITEM", {0, 0, 100, 18}, f),
                                        field("'x'", {110, 0, 60, 18}, f)};
       }},
      {"a field below the band's canvas",
       [&](const FrameSpec& f) {
         return std::vector<ObjectSpec>{field("Items.ITEM", {0, 0, 100, 18}, f),
                                        field("'low'", {110, 30, 60, 40}, f)};
       }},
      {"rectangle, line, text and field",
       [&](const FrameSpec& f) {
         FrameSpec boxed = f;
         boxed.thickness = 1;
         return std::vector<ObjectSpec>{RectangleObject({0, 0, 300, 24}, boxed),
                                        LineObject({0, 25, 300, 1}),
                                        TextObject("Row", {310, 0, 60, 18}, {}, kAlignLeft, f),
                                        field("Items.ITEM", {380, 0, 100, 18}, f)};
       }},
      {"a field that grows and goes on",
       [&](const FrameSpec& f) {
         return std::vector<ObjectSpec>{field("Items.ITEM", {0, 0, 100, 18}, f),
                                        field("Items.NOTE", {110, 0, 80, 18}, f, grow)};
       }},
      {"a band that is skipped when empty",
       [&](const FrameSpec& f) {
         return std::vector<ObjectSpec>{field("Items.ITEM", {0, 0, 100, 50}, f)};
       },
       {.skipIfEmpty = true}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto boxes = Open(WriteReport("boxes.rpt", Spec(c, FrameSpec{})));
    ASSERT_TRUE(boxes->IsValid()) << ErrorTexts();
    auto asked = Open(WriteReport("asked.rpt", Spec(c, FrameSpec{.printWhen = ".T."})));
    ASSERT_TRUE(asked->IsValid()) << ErrorTexts();
    const std::vector<std::string> byBoxes = Placed(ExportPdf(*boxes, "boxes.pdf"));
    const std::vector<std::string> byObjects = Placed(ExportPdf(*asked, "asked.pdf"));
    ASSERT_GT(PdfPages(Path("boxes.pdf")), 1);
    EXPECT_EQ(byBoxes, byObjects);
    EXPECT_EQ(ErrorTexts(), "");
    // The first run took the boxes, the second asked the objects.
    EXPECT_TRUE(DetailByBoxes(*boxes));
    EXPECT_FALSE(DetailByBoxes(*asked));
  }
}

}  // namespace
}  // namespace kw::e2e
