// The page count behind "Page N of M": the report runs through once without keeping anything
// before it prints. Fields whose text cannot change their room are not laid out then, and only
// expressions that may change something are evaluated; the count must still be every page's,
// and a user function must see the same calls as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "E2eFixture.h"
#include "platform/runtime/FunctionRegistry.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

int gTicks = 0;

// A user function with an effect: each call counts.
rt::Value FnE2eTick(rt::Args) {
  return rt::Value(int32_t{++gTicks});
}

class PageCount : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    rt::FunctionRegistry::Global().Register("E2eTick", FnE2eTick);
    gTicks = 0;
  }
  void TearDown() override {
    rt::FunctionRegistry::Global().Unregister("E2eTick");
    E2eTest::TearDown();
  }

  // items.dbf: `count` items; every seventh carries a note long enough to run over lines.
  void WriteItems(int count) {
    std::string note;
    for (int i = 1; i <= 30; ++i) note += "note" + std::to_string(i) + " ";
    std::vector<std::vector<rt::Value>> rows;
    for (int i = 1; i <= count; ++i)
      rows.push_back({rt::Value("Item" + std::to_string(i)), rt::Value(i % 7 == 0 ? note : "")});
    WriteTable("items.dbf", {{"ITEM", 'C', 10, 0}, {"NOTE", 'C', 200, 0}}, rows);
  }

  static ReportSpec Spec(bool pageCount) {
    SectionSpec s = TableSection("items.dbf", "Items");
    FieldOptions grow;
    grow.canGrow = true;
    const std::string page = pageCount
                                 ? "'Page ' + LTrim(Str(PgNo())) + ' of ' + LTrim(Str(PgCount()))"
                                 : "'Page ' + LTrim(Str(PgNo()))";
    s.bands = {
        MakeBand(kPageHeader, 30, {FieldObject(page, "", {0, 5, 300, 20})}),
        MakeBand(kDetail, 20,
                 {FieldObject("Items.ITEM", "", {0, 0, 100, 18}),
                  FieldObject("'Tick ' + LTrim(Str(E2eTick()))", "", {110, 0, 100, 18}),
                  FieldObject("Items.NOTE", "", {220, 0, 140, 18}, {}, grow)}),
    };
    return MakeReport({s}, pageCount);
  }

  // The ticks printed on the item rows, in order.
  static std::vector<int> PrintedTicks(const std::string& pdf) {
    std::vector<int> ticks;
    for (const PdfWord& w : PdfWords(pdf))
      if (w.text != "Tick" && !ticks.empty() && ticks.back() == -1)
        ticks.back() = std::stoi(w.text);
      else if (w.text == "Tick")
        ticks.push_back(-1);
    return ticks;
  }
};

TEST_F(PageCount, EveryPageShowsTheCountAndUserFunctionsRunAsOften) {
  constexpr int kItems = 150;
  WriteItems(kItems);
  struct Case {
    const char* name;
    bool exported;
  };
  const Case kCases[] = {{"print", false}, {"export", true}};
  for (const Case& c : kCases) {
    // The same run without "of M" tells how often one pass calls the function.
    auto plain = Open(WriteReport("plain.rpt", Spec(false)));
    ASSERT_TRUE(plain->IsValid()) << ErrorTexts();
    gTicks = 0;
    const std::string plainPdf =
        c.exported ? ExportPdf(*plain, "plain.pdf") : PrintPdf(*plain, "plain.pdf");
    const int onePass = gTicks;
    const std::vector<int> plainTicks = PrintedTicks(plainPdf);

    auto counted = Open(WriteReport("count.rpt", Spec(true)));
    ASSERT_TRUE(counted->IsValid()) << ErrorTexts();
    gTicks = 0;
    const std::string pdf =
        c.exported ? ExportPdf(*counted, "count.pdf") : PrintPdf(*counted, "count.pdf");
    EXPECT_EQ(ErrorTexts(), "") << c.name;

    const int pages = PdfPages(pdf);
    ASSERT_GT(pages, 2) << c.name;
    EXPECT_EQ(pages, PdfPages(plainPdf)) << c.name;
    for (int p = 1; p <= pages; ++p)
      EXPECT_EQ(PdfPageLines(pdf, p).front(),
                "Page " + std::to_string(p) + " of " + std::to_string(pages))
          << c.name;
    // The count called the function once for every item printed, as the print did after it:
    // the printed ticks go on from where the count left them.
    const std::vector<int> ticks = PrintedTicks(pdf);
    ASSERT_EQ(ticks.size(), static_cast<size_t>(kItems)) << c.name;
    ASSERT_EQ(plainTicks.size(), ticks.size()) << c.name;
    EXPECT_EQ(gTicks - onePass, kItems) << c.name;
    for (size_t i = 0; i < ticks.size(); ++i)
      ASSERT_EQ(ticks[i], plainTicks[i] + kItems) << c.name << " row " << i;
  }
}

}  // namespace
}  // namespace kw::e2e
