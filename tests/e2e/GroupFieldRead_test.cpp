// A group on a plain field of the table has the field read straight from its work area instead
// of through its block. Each case groups the same records once on the plain field and once on an
// expression of the same value that is no plain read; both must give the same pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "E2eFixture.h"
#include "data/AccessFunctions.h"
#include "engine/kwSection.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

class GroupFieldRead : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    std::vector<std::vector<rt::Value>> rows;
    for (int i = 0; i < 70; ++i)
      rows.push_back({rt::Value("A" + std::to_string(i / 5)), rt::Value(double(i / 4) / 2),
                      rt::Value(rt::Date::FromYmd(2024, 1, i / 3 + 1)), rt::Value(i / 6 % 2 == 0),
                      rt::Value("I" + std::to_string(i))});
    WriteTable("items.dbf",
               {{"CODE", 'C', 4, 0},
                {"NUM", 'N', 5, 1},
                {"DAY", 'D', 8, 0},
                {"FLAG", 'L', 1, 0},
                {"ITEM", 'C', 6, 0}},
               rows);
  }

  static ReportSpec Spec(const std::string& group, const std::string& shown) {
    SectionSpec s = TableSection("items.dbf", "Items");
    s.groups = {{"G", group}};
    s.bands = {
        MakeBand(kPageHeader, 30,
                 {FieldObject("'Page ' + LTrim(Str(PgNo()))", "", {0, 5, 200, 20})}),
        MakeBand(GroupHeader(1), 22, {FieldObject("'G ' + " + shown, "", {0, 2, 300, 18})}),
        MakeBand(kDetail, 20, {FieldObject("Items.ITEM", "", {20, 0, 100, 18})}),
        MakeBand(GroupFooter(1), 22,
                 {FieldObject("'n ' + LTrim(Str(GroupMembers(1)))", "", {0, 2, 200, 18})}),
    };
    return MakeReport({s}, false);
  }

  // Whether the report's group reads a plain field.
  static bool PlainGroup(KwReport& report) {
    for (const auto& s : report.aSections)
      if (auto* section = dynamic_cast<kwSection*>(s.get()))
        for (const GroupRef& g : section->aGroups) return PlainFieldReadOf(g->bBlk).has_value();
    return false;
  }
};

TEST_F(GroupFieldRead, APlainFieldGroupsAsItsExpressionDoes) {
  struct Case {
    const char* field;
    const char* same;  // the same value, not as a plain read
    const char* shown;
  };
  const Case kCases[] = {
      {"Items.CODE", "Items.CODE + ''", "Trim(Items.CODE)"},
      {"Items.NUM", "Items.NUM + 0", "LTrim(Str(Items.NUM, 5, 1))"},
      {"Items.DAY", "Items.DAY + 0", "DToS(Items.DAY)"},
      {"Items.FLAG", "Items.FLAG .AND. .T.", "If(Items.FLAG, 'yes', 'no')"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.field);
    auto plain = Open(WriteReport("plain.rpt", Spec(c.field, c.shown)));
    ASSERT_TRUE(plain->IsValid()) << ErrorTexts();
    auto block = Open(WriteReport("block.rpt", Spec(c.same, c.shown)));
    ASSERT_TRUE(block->IsValid()) << ErrorTexts();
    std::vector<std::string> byField, byBlock;
    for (const PdfLine& l : PdfLines(ExportPdf(*plain, "plain.pdf")))
      byField.push_back(std::to_string(l.page) + " " + l.text);
    for (const PdfLine& l : PdfLines(ExportPdf(*block, "block.pdf")))
      byBlock.push_back(std::to_string(l.page) + " " + l.text);
    // Compiled by the runs: the first group reads the field, the second runs its block.
    EXPECT_TRUE(PlainGroup(*plain));
    EXPECT_FALSE(PlainGroup(*block));
    EXPECT_GT(byField.size(), 70u);
    EXPECT_EQ(byField, byBlock);
    EXPECT_EQ(ErrorTexts(), "");
  }
}

}  // namespace
}  // namespace kw::e2e
