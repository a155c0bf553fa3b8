// What a host changes through the report before printing: which section a number picks, and
// each override (filter, seek and while, start record, index, sort order, variables, paper and
// margins, table attributes, the expression builder) seen in the printed PDF.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "E2eFixture.h"
#include "platform/gui/ListBox.h"
#include "platform/rdd/Db.h"
#include "ui/kwExpBuilderDlg.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

// Changes an opened report through its host calls and checks the effect, mostly in the printed
// text. The fixture writes a small customer table and builds a section that prints each name with
// a running counter, so a change of order, selection or variables shows in the lines. Tables and
// indexes are written first, then a report is saved, opened, changed and printed. The names are in
// alphabetical order and RANK runs against them, so a reordered list cannot be mistaken for the
// plain one.
const std::vector<std::string> kNames = {"Adams", "Baker", "Clark", "Davis", "Evans"};

class HostOverrides : public E2eTest {
 protected:
  // cust.dbf: CUSTNO 1..5 with the names above and RANK 5..1; rank.ntx orders by RANK.
  void WriteCustomers(const std::string& file = "cust.dbf",
                      const std::vector<std::string>& names = kNames) {
    std::vector<std::vector<rt::Value>> rows;
    // CUSTNO counts up while RANK counts down: of five names Adams gets 1 and 5, Evans 5 and 1.
    for (size_t i = 0; i < names.size(); ++i)
      rows.push_back({rt::Value(static_cast<int32_t>(i + 1)), rt::Value(names[i]),
                      rt::Value(static_cast<int32_t>(names.size() - i))});
    WriteTable(file, {{"CUSTNO", 'N', 4, 0}, {"NAME", 'C', 10, 0}, {"RANK", 'N', 4, 0}}, rows);
  }
  void WriteIndex(const std::string& table, const std::string& index, const std::string& key) {
    // The caller's work area is remembered here and selected again at the end, so writing an index
    // leaves the current area as it was.
    const int previous = rdd::Select();
    ASSERT_TRUE(rdd::DbUseArea(true, "DBFNTX", Path(table), "IDXWRITER", false, false));
    ASSERT_TRUE(rdd::OrdCreate(Path(index), "", key));
    // This closes the current area, so it has to come before the caller's area is selected again;
    // the other way round it would close the caller's table.
    rdd::DbCloseArea();
    rdd::DbSelectArea(previous);
  }

  // One section over cust.dbf: a page header with the variable Label, a body with the name and
  // the running variable Counter.
  static SectionSpec CustomerSection(const std::string& heading = "List") {
    SectionSpec s;
    s.fields = SectionFields();
    DataSourceSpec source;
    source.root.file = "cust.dbf";
    source.root.alias = "Cust";
    SetDataSource(s, source);
    // The initial value is an expression, so the heading is wrapped in quotes to make it a string
    // literal and must not contain a single quote itself. Label has no update expression and keeps
    // its text; Counter is updated before a record prints, so the first line shows 1.
    s.variables = {VariableRecord("Label", "Report", 1, "'" + heading + "'", ""),
                   VariableRecord("Counter", "Report", 2, "0", "Counter + 1")};
    s.bands = {MakeBand(kPageHeader, 25, {FieldObject("Label", "", {0, 2, 300, 20})}),
               MakeBand(kDetail, 20,
                        {FieldObject("Trim(Cust.NAME) + ' ' + LTrim(Str(Counter))", "",
                                     {20, 0, 300, 18})})};
    return s;
  }

  std::vector<std::string> Printed(KwReport& report) {
    // Only page 1 is read back, which is enough for the heading and at most five short rows.
    const std::string pdf = PrintPdf(report, "out.pdf");
    return PdfPageLines(pdf, 1);
  }
};

TEST_F(HostOverrides, SectionNumbersPickTheSectionAsTheReportHoldsThem) {
  WriteCustomers();
  // This section gets no data source, unlike those from CustomerSection; the checks on section 1
  // further down depend on that.
  SectionSpec title;
  title.className = "kwTitleSection";
  title.fields = SectionFields();
  title.bands = {MakeBand(kDetail, 30, {TextObject("Title page", {0, 0, 300, 20})})};
  auto withTitle = Open(WriteReport(
      "title.rpt", MakeReport({title, CustomerSection("First"), CustomerSection("Second")})));
  auto plain = Open(WriteReport("plain.rpt", MakeReport({CustomerSection("Only")})));
  ASSERT_TRUE(withTitle->IsValid()) << DialogTexts();
  ASSERT_TRUE(plain->IsValid()) << DialogTexts();
  struct Case {
    KwReport* report;
    rt::Value number;
    int expected;  // position in aSections (from 1), 0: none
  };
  // No number and 0 both pick the default, the first section that is not a title: position 2 in
  // the first report, 1 in the second. An explicit 1 still reaches the title section. Numbers
  // outside the list pick nothing, and the string "1" is not converted.
  const Case kCases[] = {
      {withTitle.get(), rt::Value(), 2},    {withTitle.get(), rt::Value(0), 2},
      {withTitle.get(), rt::Value(1), 1},   {withTitle.get(), rt::Value(3), 3},
      {withTitle.get(), rt::Value(-1), 0},  {withTitle.get(), rt::Value(4), 0},
      {withTitle.get(), rt::Value("1"), 0}, {plain.get(), rt::Value(), 1},
      {plain.get(), rt::Value(0), 1},       {plain.get(), rt::Value(2), 0},
  };
  for (const Case& c : kCases) {
    const rt::Value args[] = {c.number};
    // The same lookup sent by name has to find the same section as the direct call.
    const rt::Value byName =
        rt::Send(rt::Value(c.report->shared_from_this()), rt::Symbol("_GetSection"), args);
    // Positions count from 1 and the vector from 0; the test for 0 keeps the "none" cases from
    // indexing with -1.
    ReportSection* want =
        c.expected ? c.report->aSections[static_cast<size_t>(c.expected - 1)].get() : nullptr;
    EXPECT_EQ(c.report->GetSection(c.number), want) << c.number.AsString() << " " << c.expected;
    EXPECT_EQ(byName.IsNullObject() ? nullptr : byName.AsObject().get(),
              want ? static_cast<rt::Object*>(want) : nullptr);
  }
  // No section: nothing changes and the defaults come back.
  EXPECT_FALSE(withTitle->SetFilterExpression("Cust.CUSTNO > 1", rt::Value(9)));
  EXPECT_EQ(withTitle->GetFilterExpression(rt::Value(9)), "");
  EXPECT_EQ(withTitle->GetStartRec(rt::Value(-1)), 0);
  EXPECT_TRUE(withTitle->GetVariableValue("Label", rt::Value(9)).IsNil());
  // The answer is a value of varying type: logical false when the section does not exist, the
  // paper number when it was set.
  EXPECT_EQ(withTitle->SetPaperSize(rt::Value(9), rt::Value(9)).AsLogical(), false);
  // Without a section the text passed in comes back untouched, with its blanks.
  EXPECT_EQ(withTitle
                ->ExpressionBuilder(rt::Value(), rt::Value("T"), rt::Value(" x "), {}, {}, {}, {},
                                    {}, rt::Value(9))
                .AsString(),
            " x ");
  // The title section holds no data source: its data answers are the defaults.
  EXPECT_FALSE(withTitle->SetFilterExpression("Cust.CUSTNO > 1", rt::Value(1)));
  EXPECT_FALSE(withTitle->GetSortOrderUnique(rt::Value(1)));
  // With no number the default (second) section changes, with 1 the title section.
  EXPECT_TRUE(withTitle->SetFilterExpression("Cust.CUSTNO > 4"));
  EXPECT_EQ(withTitle->GetFilterExpression(rt::Value(2)), "Cust.CUSTNO > 4");
  EXPECT_EQ(withTitle->GetFilterExpression(rt::Value(3)), "");
  // The section number comes first here and the variable number second: variable 2 of section 3 is
  // Counter, and variable 3 does not exist.
  EXPECT_EQ(withTitle->GetVariableName(rt::Value(3), rt::Value(2)), "Counter");
  EXPECT_EQ(withTitle->GetVariableName(rt::Value(3), rt::Value(3)), "");
  EXPECT_EQ(withTitle->GetVariableCount(rt::Value(2)), 2);
  // Variable names are found whatever their case, and the answer is the expression with its
  // quotes, not its value.
  EXPECT_EQ(withTitle->GetVarInitExpression("label", rt::Value(2)), "'First'");
}

TEST_F(HostOverrides, EachOverrideChangesWhatPrints) {
  WriteCustomers();
  WriteCustomers("other.dbf", {"Xeno", "Yates"});
  WriteIndex("cust.dbf", "rank.ntx", "RANK");
  WriteIndex("cust.dbf", "custno.ntx", "CUSTNO");
  // In each case `apply` makes the change and answers whether its calls returned what they should;
  // `lines` is the page expected afterwards.
  struct Case {
    const char* name;
    std::function<bool(KwReport&)> apply;
    std::vector<std::string> lines;
  };
  // The numbers follow the printed rows, not the record numbers: Davis and Evans alone give "Davis
  // 1" and "Evans 2".
  const auto all = [](const std::string& head, std::vector<std::string> names) {
    std::vector<std::string> out = {head};
    for (size_t i = 0; i < names.size(); ++i) out.push_back(names[i] + " " + std::to_string(i + 1));
    return out;
  };
  // The lambdas below capture these paths by reference, so they have to live until the loop over
  // the cases has ended.
  const std::string rankIndex = Path("rank.ntx");
  const std::string custnoIndex = Path("custno.ntx");
  const std::string other = Path("other.dbf");
  // The first case changes nothing and gives the baseline. The start record 4.9 is cut to 4, so
  // Davis prints too; rounded to 5 it would leave Evans alone.
  const Case kCases[] = {
      {"none", [](KwReport&) { return true; }, all("List", kNames)},
      {"filter", [](KwReport& r) { return r.SetFilterExpression("Cust.CUSTNO > 3"); },
       all("List", {"Davis", "Evans"})},
      {"filter by name",
       [](KwReport& r) {
         // Assigned by name and read back through the getter, which shows that both reach the same
         // filter.
         rt::IVarPut(rt::Value(r.shared_from_this()), rt::Symbol("FilterExpression"),
                     rt::Value("Cust.CUSTNO < 3"));
         return r.GetFilterExpression() == "Cust.CUSTNO < 3";
       },
       all("List", {"Adams", "Baker"})},
      {"start record", [](KwReport& r) { return r.SetStartRec(rt::Value(4.9)); },
       all("List", {"Davis", "Evans"})},
      {"index",
       [&](KwReport& r) {
         // The index goes to the open table: before the report is connected there is none.
         return !r.SetIndex(rankIndex, "RANK") && r.Connect2Source() &&
                r.SetIndex(rankIndex, "RANK");
       },
       all("List", {"Evans", "Davis", "Clark", "Baker", "Adams"})},
      {"seek and while",
       [&](KwReport& r) {
         // The seek needs an index on CUSTNO, and the index needs the open table, hence the order.
         // Key 2 starts at Baker, skipping Adams, and the while condition ends the run at Davis,
         // whose number is 4.
         return r.Connect2Source() && r.SetIndex(custnoIndex, "CUSTNO") &&
                r.SetSeekExpression("2") && r.SetWhileExpression("Cust.CUSTNO <= 3") &&
                r.GetSeekExpression() == "2" && r.GetWhileExpression() == "Cust.CUSTNO <= 3";
       },
       all("List", {"Baker", "Clark"})},
      {"sort descending",
       [](KwReport& r) {
         // The sort text comes back in capitals, whatever case it was given in.
         return r.SetSortOrder("Cust.NAME desc") && r.GetSortOrderText() == "CUST.NAME DESC" &&
                !r.GetSortOrderUnique();
       },
       all("List", {"Evans", "Davis", "Clark", "Baker", "Adams"})},
      {"variable value",
       [](KwReport& r) {
         // The name matches despite its blanks and case. Setting a value also empties the initial
         // expression, which would otherwise still yield "List".
         return r.SetVariableValue(" label ", rt::Value("Hello")) &&
                r.GetVarInitExpression("LABEL").empty();
       },
       all("Hello", kNames)},
      {"variable expressions",
       [](KwReport& r) {
         // Counter still starts from 0 and is updated before each row, which gives 10 for Adams
         // and 50 for Evans.
         return r.SetVarInitExpression("Label", rt::Value("'Init'")) &&
                r.SetVarUpdateExpression("Counter", rt::Value("Counter + 10")) &&
                r.GetVarUpdateExpression("counter") == "Counter + 10";
       },
       {"Init", "Adams 10", "Baker 20", "Clark 30", "Davis 40", "Evans 50"}},
      {"table attributes",
       [&](KwReport& r) {
         // Unlike variable names, the alias is matched by case: "cust" is refused and "CUST"
         // accepted. The other table has the same fields, so the section's expressions still work
         // on it.
         return !r.SetTableAttributes("cust", {}, rt::Value(other), {}, {}) &&
                r.SetTableAttributes("CUST", {}, rt::Value(other), {}, {});
       },
       all("List", {"Xeno", "Yates"})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case opens a newly written report, so no override carries over into the next one.
    auto report = Open(WriteReport("list.rpt", MakeReport({CustomerSection()})));
    ASSERT_TRUE(report->IsValid()) << DialogTexts();
    EXPECT_TRUE(c.apply(*report));
    EXPECT_EQ(Printed(*report), c.lines);
    EXPECT_EQ(DialogTexts(), "");
    report->Close();
  }
}

TEST_F(HostOverrides, PageSettersMoveThePrintAreaAtTheNextRun) {
  WriteCustomers();
  auto report = Open(WriteReport("list.rpt", MakeReport({CustomerSection()})));
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  const std::vector<PdfLine> before = PdfLines(PrintPdf(*report, "before.pdf"));
  ASSERT_NE(FindLine(before, "Adams 1"), nullptr);
  // The setters answer the margin now in force. The shifts checked below, 1 and 1.5 inches, mean
  // that both margins were 0.5 inch before.
  EXPECT_EQ(report->SetLeftMargin(rt::Value(1.5)).AsDouble(), 1.5);
  EXPECT_EQ(report->SetTopMargin(rt::Value(2)).AsDouble(), 2.0);
  EXPECT_EQ(report->SetPaperSize(rt::Value(9), rt::Value(1)).AsLong(), 9);
  const std::string pdf = PrintPdf(*report, "after.pdf");
  const std::vector<PdfLine> after = PdfLines(pdf);
  ASSERT_NE(FindLine(after, "Adams 1"), nullptr);
  // One inch further right and 1.5 inches further down (72 points an inch).
  EXPECT_NEAR(FindLine(after, "Adams 1")->x - FindLine(before, "Adams 1")->x, 72, 1);
  // y grows down the page, so a larger top margin gives a positive difference: 1.5 * 72 = 108.
  EXPECT_NEAR(FindLine(after, "Adams 1")->y - FindLine(before, "Adams 1")->y, 108, 1);
  EXPECT_EQ(DialogTexts(), "");
}

TEST_F(HostOverrides, ExpressionBuilderListsTheTablesAndAnswersTheAcceptedText) {
  WriteCustomers();
  auto report = Open(WriteReport("list.rpt", MakeReport({CustomerSection()})));
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  std::vector<std::string> tables;
  // The responder has to be in place before the call below, because the dialog is modal and the
  // call returns only once it has been closed.
  desktop_->AddResponder("KWEXPBUILDERDIALOG", [&](gui::ModalDriver& d) {
    if (auto* combo = dynamic_cast<gui::ComboBox*>(d.Modal().FindChild(kExpTableCombo)))
      for (int i = 0; i < combo->ItemCount(); ++i) tables.push_back(combo->ItemText(i));
    // The blanks around the text are deliberate: the accepted answer is expected without them.
    d.SetText(kExpEdit, "  Cust.CUSTNO > 2  ");
    return d.Click(kExpOk);
  });
  const rt::Value answer =
      report->ExpressionBuilder(rt::Value(), rt::Value("Filter"), rt::Value("Cust.CUSTNO > 1"));
  EXPECT_EQ(answer.AsString(), "Cust.CUSTNO > 2");
  EXPECT_NE(std::find(tables.begin(), tables.end(), "Cust"), tables.end()) << tables.size();
  // The first responder answers the same dialog name and would press OK again, so it is removed
  // before the cancelling one is added.
  desktop_->ClearResponders();
  desktop_->AddResponder("KWEXPBUILDERDIALOG",
                         [](gui::ModalDriver& d) { return d.Click(kExpCancel); });
  // Cancel gives back the text passed in with its blanks, whereas accepted text is trimmed.
  EXPECT_EQ(
      report->ExpressionBuilder(rt::Value(), rt::Value("Filter"), rt::Value(" as is ")).AsString(),
      " as is ");
  // The accepted text goes back through the report, as a host does with it.
  EXPECT_TRUE(report->SetFilterExpression(answer.AsString()));
  EXPECT_EQ(Printed(*report), (std::vector<std::string>{"List", "Clark 1", "Davis 2", "Evans 3"}));
}

}  // namespace
}  // namespace kw::e2e
