// The page count behind "Page N of M" takes the room of the objects that only take their boxes
// (shapes, texts, fields that cannot grow and only compute their value) without asking them, and
// asks every other object as the print does: an object printed by a condition decides the band's
// height, and a field whose value has an effect of its own is evaluated in the count as in the
// print. The count must be the pages printed, and the pages those of the run without the count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "E2eFixture.h"
#include "platform/runtime/FunctionRegistry.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

constexpr int kItems = 150;
int gFieldCalls = 0;

// A field's value with an effect: each call counts.
rt::Value FnE2eCountedField(rt::Args) {
  ++gFieldCalls;
  return rt::Value(std::string("call"));
}

class CountedObjects : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    rt::FunctionRegistry::Global().Register("E2eCountedField", FnE2eCountedField);
    std::vector<std::vector<rt::Value>> rows;
    for (int i = 1; i <= kItems; ++i)
      rows.push_back({rt::Value("Item" + std::to_string(i)), rt::Value(int32_t{i % 7})});
    WriteTable("items.dbf", {{"ITEM", 'C', 10, 0}, {"QTY", 'N', 5, 0}}, rows);
  }
  void TearDown() override {
    rt::FunctionRegistry::Global().Unregister("E2eCountedField");
    E2eTest::TearDown();
  }

  std::string Write(const std::string& name, bool pageCount) {
    SectionSpec s = TableSection("items.dbf", "Items");
    const std::string page = pageCount
                                 ? "'Page ' + LTrim(Str(PgNo())) + ' of ' + LTrim(Str(PgCount()))"
                                 : "'Page ' + LTrim(Str(PgNo()))";
    FieldOptions tall;
    tall.frame.printWhen = "Items.QTY > 4";
    s.bands = {
        MakeBand(kPageHeader, 30, {FieldObject(page, "", {0, 5, 300, 20})}),
        MakeBand(kDetail, 20,
                 {FieldObject("Items.ITEM", "", {0, 0, 100, 18}),
                  FieldObject("E2eCountedField()", "", {110, 0, 60, 18}),
                  RectangleObject({180, 0, 40, 18}), LineObject({230, 9, 40, 1}),
                  TextObject("each", {280, 0, 40, 18}),
                  // Printed for some items only: those items take a taller band.
                  FieldObject("'tall'", "", {330, 0, 60, 70}, {}, tall)}),
        MakeBand(kPageFooter, 25, {LineObject({0, 2, 700, 1})}),
    };
    return WriteReport(name, MakeReport({s}, pageCount));
  }

  static std::vector<std::vector<std::string>> Pages(const std::string& pdf) {
    std::vector<std::vector<std::string>> pages(static_cast<size_t>(PdfPages(pdf)));
    for (const PdfLine& l : PdfLines(pdf))
      if (l.page >= 1 && static_cast<size_t>(l.page) <= pages.size())
        pages[static_cast<size_t>(l.page - 1)].push_back(l.text);
    return pages;
  }
};

TEST_F(CountedObjects, TheCountTakesTheBoxesAndAsksTheRest) {
  auto plain = Open(Write("plain.rpt", false));
  ASSERT_TRUE(plain->IsValid()) << ErrorTexts();
  gFieldCalls = 0;
  const auto without = Pages(ExportPdf(*plain, "plain.pdf"));
  // Once per item, and once or twice more as the run starts (the trial of the expressions).
  const int starts = gFieldCalls - kItems;
  EXPECT_GE(starts, 0);
  EXPECT_LE(starts, 2);
  ASSERT_GT(without.size(), 2u);
  // The conditional field printed for the items whose quantity (the number mod 7) passes 4.
  int tall = 0, expectedTall = 0;
  for (const auto& lines : without)
    for (const std::string& l : lines) tall += l.find("tall") != std::string::npos;
  for (int i = 1; i <= kItems; ++i) expectedTall += i % 7 > 4;
  EXPECT_EQ(tall, expectedTall);

  auto counted = Open(Write("counted.rpt", true));
  ASSERT_TRUE(counted->IsValid()) << ErrorTexts();
  for (const bool printed : {false, true}) {
    SCOPED_TRACE(printed ? "print" : "export");
    gFieldCalls = 0;
    const auto pages =
        Pages(printed ? PrintPdf(*counted, "counted.pdf") : ExportPdf(*counted, "counted.pdf"));
    EXPECT_GE(gFieldCalls, 2 * kItems) << "the count evaluates the field as the print does";
    EXPECT_LE(gFieldCalls, 2 * kItems + 2);
    ASSERT_EQ(pages.size(), without.size());
    const std::string of = " of " + std::to_string(pages.size());
    for (size_t p = 0; p < pages.size(); ++p) {
      const std::string head = "Page " + std::to_string(p + 1);
      ASSERT_FALSE(pages[p].empty());
      EXPECT_EQ(pages[p].front(), head + of);
      std::vector<std::string> lines = pages[p];
      lines.front() = head;
      EXPECT_EQ(lines, without[p]) << "page " << p + 1;
    }
  }
  EXPECT_EQ(ErrorTexts(), "");
}

}  // namespace
}  // namespace kw::e2e
