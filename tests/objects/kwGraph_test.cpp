/*
 * Drives the chart object from its configuration text to drawn pixels, using the chart library and
 * an in-memory image. Helpers write the configuration, ImportCfg reads it into axes and columns,
 * InitExpressions turns their texts into blocks, and Fetch gathers rows that Display or Print
 * hands to the library. NRECORD and NLASTREC are the state these parts share: columns and axis
 * answer for row NRECORD. Further tests cover an embedded section that supplies the data, library
 * errors and missing modules. The current desktop, the section factory and the module availability
 * outlive a test, so the code that changes them also puts them back.
 */
#include "objects/kwGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ObjectsTestSupport.h"
#include "core/CfgRecord.h"
#include "core/ErrorReporting.h"
#include "core/LanguageLibrary.h"
#include "objects/CreateKwDrawObject.h"
#include "objects/DrawObjectClasses.h"
#include "platform/chart/ChartProperties.h"
#include "platform/gdi/ImageDC.h"
#include "platform/gui/Desktop.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Error.h"
#include "report/KwReport.h"

namespace {

using objtest::Record;
using objtest::ScratchReport;

// A record of the chart's own framing: 2-byte version, 10-byte length, chr(1)-joined fields.
std::string Record10(const std::vector<std::string>& fields) {
  // The separator stands only between fields, and the length leaves out the head: S and v give "
  // 1", a 3 padded to ten characters, then S, chr(1) and v.
  std::string payload;
  for (size_t i = 0; i < fields.size(); ++i) payload += (i ? "\x01" : "") + fields[i];
  char head[16];
  std::snprintf(head, sizeof head, " 1%10zu", payload.size());
  return head + payload;
}

// Ten is a minimum width for printf; a number with more digits would widen the field and shift
// everything after it.
std::string Num10(long n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%10ld", n);
  return buf;
}

struct ColumnSpec {
  std::string title;
  std::vector<std::string> values;  // up to four texts
};

// Writes the parts in the order ImportCfg takes them: the object's base record, the counted
// strings, the counted columns, the axis label, the value picture and the flag. Each string
// carries its own length. With the flag "Y" the chart expects a section's record next, which the
// caller has to append.
std::string ChartFile(const std::vector<std::string>& strings, const std::vector<ColumnSpec>& cols,
                      const std::string& label, const std::string& picture,
                      const std::string& flag = "N") {
  std::string s = Record(-1, {"10", "20", "300", "200", "1", "13", ""});
  s += " 1" + Num10(static_cast<long>(strings.size())) + Num10(7) + Num10(8);
  for (const std::string& t : strings) s += Num10(static_cast<long>(t.size())) + t;
  s += Num10(static_cast<long>(cols.size()));
  for (const ColumnSpec& c : cols) {
    std::vector<std::string> f{c.title};
    // Pads to five fields: a column with the single value v is written as its title, v and three
    // empty texts. Values past the fourth are dropped.
    for (size_t i = 0; i < 4; ++i) f.push_back(i < c.values.size() ? c.values[i] : "");
    s += Record10(f);
  }
  s += Record10({label}) + Record10({picture}) + flag;
  return s;
}

// Expressions name a column of the current record of a small table; "bad" does not compile.
struct TableCompiler : kw::ExpressionCompiler {
  std::vector<std::map<std::string, rt::Value>> records;
  size_t current = 0;
  // Nil means that the text gives no block. A block looks up the current record when it is
  // evaluated, not when it is compiled, so tests step through the table by changing `current`. It
  // keeps this compiler's address, so the compiler must outlive it, and a name that the record
  // lacks makes at() throw.
  rt::Value ExpBlk(const std::string& text) override {
    if (text.empty() || text == "bad") return {};
    return rt::Value(
        rt::MakeBlock([this, text](rt::Args) -> rt::Value { return records[current].at(text); }));
  }
};

class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = gui::Desktop::MakeCurrent(&desktop_);
    // The error dialog is modal; the responder notes its message and clicks the close button, so
    // the test goes on without a user.
    desktop_.AddResponder("KWERRORDIALOG", [this](gui::ModalDriver& d) {
      if (auto* dlg = dynamic_cast<kw::kwErrorDlg*>(&d.Modal())) shown.push_back(dlg->Message());
      return d.Click(kw::kErrorCloseButton);
    });
  }
  // desktop_ is destroyed with the fixture, so the previous desktop has to be current again before
  // that.
  void TearDown() override { gui::Desktop::MakeCurrent(previous_); }
  bool Shown(const std::string& part) const {
    for (const std::string& s : shown)
      if (s.find(part) != std::string::npos) return true;
    return false;
  }
  gui::Desktop desktop_;
  gui::Desktop* previous_ = nullptr;
  std::vector<std::string> shown;
};

// The result is the distance really moved: 3 + 5 is cut to row 6 and gives 3, 3 - 5 is cut to row
// 1 and gives -2. At either end a further step gives 0.
TEST(kwGraphRows, SkipStaysWithinTheGatheredRows) {
  struct Case {
    int32_t record, last, n, target, moved;
  };
  const Case cases[] = {
      {3, 6, 5, 6, 3}, {3, 6, -5, 1, -2}, {3, 6, 2, 5, 2},
      {6, 6, 1, 6, 0}, {1, 6, -1, 1, 0},  {1, 0, 1, 1, 0},  // no rows: stays on 1
  };
  kw::kwGraph g;
  for (const Case& c : cases) {
    g.NRECORD = c.record;
    g.NLASTREC = c.last;
    EXPECT_EQ(g.Skip(c.n), c.moved) << c.record << "+" << c.n;
    EXPECT_EQ(g.NRECORD, c.target) << c.record << "+" << c.n;
  }
}

TEST(kwGraphColours, LibraryColoursRoundTrip) {
  // Red sits in the lowest byte, so 0x00FF8040 has red 0x40 and blue 0xFF. The three bytes differ,
  // which would show swapped channels.
  const gui::Color c = kw::Rgb2Color(0x00FF8040);
  EXPECT_EQ(c.red, 0x40);
  EXPECT_EQ(c.green, 0x80);
  EXPECT_EQ(c.blue, 0xFF);
  EXPECT_EQ(kw::Color2Rgb(c), 0x00FF8040u);
}

TEST_F(GraphTest, FactoryMakesAChartWithItsLibraryParts) {
  kw::DrawObjectRef o = kw::CreateKwDrawObject(kw::kObjGraph, {}, {});
  auto* g = dynamic_cast<kw::kwGraph*>(o.get());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->ObjType(), 14);
  ASSERT_NE(g->HGRAPH, 0u);
  EXPECT_FALSE(g->SkipperRotate());
  EXPECT_TRUE(g->SetSkipperRotate(true));
  EXPECT_TRUE(g->SkipperRotate());
  // A library callback is given only a handle and finds its object through this link.
  EXPECT_EQ(kw::LLB_GetVOObject(g->HGRAPH), static_cast<kw::ChartOwner*>(g));
  EXPECT_EQ(kw::LLB_GetVOObject(g->OAXISX->HAXIS), g->OAXISX.get());
  EXPECT_NE(g->OTITLEFONT->HFONT, 0u);

  kw::kwGraphAxisY& y = *g->OAXISYLEFT;
  EXPECT_EQ(y.SetMax(250.5), 250.5);
  EXPECT_EQ(y.Max(), 250.5);
  EXPECT_EQ(y.Min(), 0);
  y.SetStepMajorColor(gui::Color{1, 2, 3});
  EXPECT_EQ(y.StepMajorColor(), (gui::Color{1, 2, 3}));
  y.SetTitle("Amount");
  EXPECT_EQ(y.Title(), "Amount");

  const size_t before = chart::ObjectCount();
  // Kept because Destroy sets HGRAPH to 0, and the old handle is needed to ask the library about
  // the chart afterwards.
  const chart::Handle h = g->HGRAPH;
  g->Destroy();
  EXPECT_EQ(g->HGRAPH, 0u);
  EXPECT_EQ(kw::oAccess(h, chart::kPropKind), 0);  // the library chart is gone
  EXPECT_LT(chart::ObjectCount(), before);
}

TEST_F(GraphTest, HostReachesTheChartByName) {
  kw::RegisterDrawObjectClasses();
  auto g = std::make_shared<kw::kwGraph>();
  const rt::Value v(std::static_pointer_cast<rt::Object>(g));
  g->NLASTREC = 6;
  g->NRECORD = 3;
  const rt::Value five[] = {rt::Value(5)};
  // Five rows on from row 3 of 6 moves only 3, as in a direct call, and NRECORD, read by name,
  // shows the new row.
  EXPECT_EQ(rt::Send(v, rt::Symbol("Skip"), five).AsLong(), 3);
  EXPECT_EQ(rt::IVarGet(v, rt::Symbol("NRECORD")).AsLong(), 6);
  EXPECT_EQ(rt::IVarGet(v, rt::Symbol("ObjType")).AsLong(), 14);
  EXPECT_EQ(rt::IVarGet(v, rt::Symbol("HGRAPH")).AsDouble(), static_cast<double>(g->HGRAPH));
  g->Destroy();
}

TEST_F(GraphTest, AxisValuesUseThePictureAndStayAlive) {
  kw::kwGraph g;
  struct Case {
    const char* picture;
    double value;
    const char* text;
  };
  // The picture is five characters wide, yet the text comes without leading blanks; with no
  // picture a whole number comes without decimals.
  const Case cases[] = {{"999.9", 2.5, "2.5"}, {"", 12, "12"}, {"", -3, "-3"}};
  std::vector<const char*> handed;
  for (const Case& c : cases) {
    g.OAXISYLEFT->CPICTURE = c.picture;
    const char* s = kw::LLBCallBackYAxisFormat(g.OAXISYLEFT->HAXIS, c.value);
    handed.push_back(s);
    EXPECT_STREQ(s, c.text) << c.picture;
  }
  // The pointers are read again after all the calls, since storing a later text must neither move
  // nor overwrite an earlier one that the library may still hold.
  for (size_t i = 0; i < handed.size(); ++i) EXPECT_STREQ(handed[i], cases[i].text);
  EXPECT_EQ(g.OAXISYLEFT->APSZS.size(), 3u);
  g.Zap();  // a new drawing starts with no texts held
  EXPECT_EQ(g.OAXISYLEFT->APSZS.size(), 0u);
  // Callbacks on an unlinked object find no owner and answer harmlessly.
  const chart::Handle axis = g.OAXISYLEFT->HAXIS;
  g.OAXISYLEFT->Destroy();
  EXPECT_STREQ(kw::LLBCallBackYAxisFormat(axis, 1), "");
  g.Destroy();
}

TEST_F(GraphTest, ColumnValuesFillTheirOwnSlots) {
  kw::kwGraph g;
  TableCompiler comp;
  comp.records = {{{"a", rt::Value(7)}, {"d", rt::Value(rt::Date::FromYmd(2001, 2, 3))}}};
  struct Case {
    std::vector<std::string> texts;
    int32_t depth;
    std::vector<int> filled;
  };
  // The depth is the number of the highest slot with a text, not the count of texts: with only the
  // third text given it is 3, though one slot is filled.
  const Case cases[] = {
      {{"a"}, 1, {0}},
      {{"", "", "a"}, 3, {2}},
      {{"a", "", "d"}, 3, {0, 2}},
  };
  double expectedDate = 0;
  ASSERT_EQ(kw::bDateTime2Value(&expectedDate, "20010203000000"), 1);
  for (const Case& c : cases) {
    kw::kwGraphColumn col(g, rt::Value(rt::Array::New()), 0);
    for (size_t i = 0; i < c.texts.size(); ++i) col.CGETVALUE[i] = c.texts[i];
    col.InitExpressions(comp);
    EXPECT_EQ(col.Depth(), c.depth);
    // Rows count from 1 here but from 0 in ADATA, so row 1 is ADATA.at(0). Both numbers are set by
    // hand because the column is fetched without going through the graph's own Fetch.
    g.NRECORD = 1;
    g.NLASTREC = 1;
    col.Fetch();
    // A gathered row holds values only for the slots that have a block, so the texts a, "", d
    // leave two values, which SetQuadValue must spread to slots 0 and 2.
    EXPECT_EQ(col.ADATA.at(0).size(), c.filled.size());
    // -1 marks a slot that was not written, which keeps it apart from NaN, the sign for no value.
    double buf[4] = {-1, -1, -1, -1};
    col.SetQuadValue(buf);
    for (int slot = 0; slot < 4; ++slot) {
      const bool filled = std::find(c.filled.begin(), c.filled.end(), slot) != c.filled.end();
      // A case may list fewer than four texts, so the index is held to the last one; for the slots
      // beyond the list `filled` is false and the text is not looked at.
      const std::string& text = c.texts[std::min<size_t>(slot, c.texts.size() - 1)];
      // The buffer is shared by all columns: a slot without a block of this column reads as
      // no value rather than what another column left there.
      if (!filled)
        EXPECT_TRUE(std::isnan(buf[slot])) << slot;
      else if (text == "d")
        EXPECT_EQ(buf[slot], expectedDate) << slot;
      else
        EXPECT_EQ(buf[slot], 7) << slot;
    }
    g.NRECORD = 2;  // beyond the rows: nothing written
    double untouched[4] = {-1, -1, -1, -1};
    col.SetQuadValue(untouched);
    EXPECT_EQ(untouched[0], -1);
    col.Destroy();
  }
}

TEST_F(GraphTest, ColInfoAndBadExpressions) {
  kw::kwGraph g;
  kw::kwGraphColumn col(g, rt::Value(rt::Array::Of({"T", "v1", rt::Value(), "x"})), 0);
  EXPECT_EQ(col.Title(), "T");
  EXPECT_EQ(col.CGETVALUE[0], "v1");
  EXPECT_EQ(col.CGETVALUE[1], "");  // four elements: value 1 only
  EXPECT_EQ(col.Depth(), 1);

  TableCompiler comp;
  comp.records = {{}};
  col.CGETVALUE = {"bad", "", "", ""};
  col.InitExpressions(comp);
  EXPECT_TRUE(Shown(kw::kwLangString(kw::kChartValueErrorText) + "bad"));
  ASSERT_FALSE(col.BGETVALUE[0].IsNil());  // plots as 0
  g.NRECORD = g.NLASTREC = 1;
  col.Fetch();
  double buf[4] = {-1, -1, -1, -1};
  col.SetQuadValue(buf);
  EXPECT_EQ(buf[0], 0);
  col.Destroy();

  // A label that does not compile stays without a block and reads as empty, unlike a column value,
  // which gets a block that gives 0.
  g.OAXISX->CGETLABEL = "bad";
  g.OAXISX->InitExpressions(comp);
  EXPECT_TRUE(g.OAXISX->BGETLABEL.IsNil());
  g.OAXISX->Fetch();
  EXPECT_EQ(g.OAXISX->Label(), "");
}

TEST_F(GraphTest, ReadChartDrawsOneBarPerRowAtItsHeight) {
  ScratchReport r(ChartFile({"type=bar", "legend=0"}, {{"Sales", {"v"}}}, "name", "999"));
  kw::kwGraph g;
  ASSERT_TRUE(g.ImportCfg(r.Args(), 0));
  ASSERT_EQ(g.ACOLS.size(), 1u);
  EXPECT_EQ(g.ACOLS[0]->Title(), "Sales");
  EXPECT_EQ(g.OAXISX->CGETLABEL, "name");
  EXPECT_EQ(g.OAXISYLEFT->CPICTURE, "999");
  EXPECT_EQ(r.file().Remaining(), 0u);

  TableCompiler comp;
  comp.records = {{{"v", rt::Value(40)}, {"name", rt::Value("A")}},
                  {{"v", rt::Value(20)}, {"name", rt::Value("B")}},
                  {{"v", rt::Value(10)}, {"name", rt::Value("C")}}};
  ASSERT_TRUE(g.InitExpressions(comp, 0));
  EXPECT_EQ(g.NLASTREC, 1);  // compiling leaves one row
  // Drops the row that InitExpressions left, so that the three fetches below become rows 1 to 3.
  g.Zap();
  // Each Fetch evaluates the blocks for the record at `current`. The loop ends with `current` at
  // 3, past the table, so the labels and the drawing have to come from the gathered rows and not
  // from new evaluations.
  for (comp.current = 0; comp.current < 3; ++comp.current) g.Fetch();
  // A fixed scale from 0 to 40 makes the bar heights proportional to the values; the comparison of
  // heights at the end rests on it.
  g.OAXISYLEFT->SetMin(0);
  g.OAXISYLEFT->SetMax(40);
  g.OAXISYLEFT->SetStepMajor(10);
  g.NRECORD = 3;
  EXPECT_EQ(g.OAXISX->Label(), "C");
  g.NRECORD = 4;
  EXPECT_EQ(g.OAXISX->Label(), "");  // beyond the rows

  auto dc = gdi::ImageDC::Create(400, 300);
  ASSERT_TRUE(g.Display(dc.get(), true, 0, 0, 400, 300));
  EXPECT_EQ(kw::oAccess(g.HGRAPH, chart::kPropRowCount), 3);
  EXPECT_EQ(kw::oAccess(g.HGRAPH, chart::kPropDC, 0), reinterpret_cast<chart::PropValue>(dc.get()));
  EXPECT_EQ(kw::oAccess(g.HGRAPH, chart::kPropDC + 1, 0), 1);  // not the printer's
  EXPECT_EQ(g.OAXISX->APSZS.size(), 3u);                       // one label per row handed out

  // Asked from the library, since the configuration names no colour for the column.
  const auto color =
      static_cast<gdi::COLORREF>(kw::oAccess(g.ACOLS[0]->HCOLUMN, chart::kPropColumnColor));
  std::vector<std::pair<int, int>> bars;  // x of the bar's left edge, top row
  // This pixel row has to cross every bar, also the lowest one for 10; a bar that ended below it
  // would be missed and the count of three would fail.
  const int probeY = 260;
  // Walks along the row to a bar's first pixel, climbs two pixels inside its left edge until the
  // colour ends, then runs on to its right edge so that the bar is counted once.
  for (int x = 0; x < 400; ++x) {
    if (dc->GetPixel(x, probeY) != color) continue;
    int y = probeY;
    while (y > 0 && dc->GetPixel(x + 2, y - 1) == color) --y;
    bars.emplace_back(x, y);
    while (x < 400 && dc->GetPixel(x, probeY) == color) ++x;
  }
  ASSERT_EQ(bars.size(), 3u);
  // The bars share one base line, so the bottom found under the first serves for all three.
  int bottom = probeY;
  while (dc->GetPixel(bars[0].first + 2, bottom + 1) == color) ++bottom;
  // The tolerance of 2 pixels allows for rounding: if the bar for 40 were 160 high, 78 to 82 would
  // pass for 20 and 38 to 42 for 10.
  const double h40 = bottom - bars[0].second, h20 = bottom - bars[1].second,
               h10 = bottom - bars[2].second;
  EXPECT_NEAR(h20, h40 / 2, 2);
  EXPECT_NEAR(h10, h40 / 4, 2);
  g.Destroy();
}

TEST_F(GraphTest, PrintWithoutSectionDrawsTheCurrentRecordOnly) {
  ScratchReport r(ChartFile({}, {{"S", {"v"}}}, "", ""));
  kw::kwGraph g;
  ASSERT_TRUE(g.ImportCfg(r.Args(), 0));
  TableCompiler comp;
  comp.records = {{{"v", rt::Value(5)}}, {{"v", rt::Value(9)}}};
  g.InitExpressions(comp, 0);
  // Moves on after compiling, so a row kept from InitExpressions would hold 5 where the printed
  // one must hold 9.
  comp.current = 1;
  auto img = gdi::ImageDC::Create(400, 300);
  kw::FixedDrawDevice device(img.get(), img.get(), nullptr);
  // The two calls differ only in the sixth argument, which marks a reprint and makes the result 0.
  EXPECT_EQ(g.Print(device, 0, 0, true, 300, true, nullptr, {}), 0);  // reprint
  g.Print(device, 0, 0, true, 300, false, nullptr, {});
  EXPECT_EQ(g.NLASTREC, 1);
  EXPECT_EQ(g.ACOLS[0]->ADATA.at(0).at(0).AsLong(), 9);
  EXPECT_EQ(kw::oAccess(g.HGRAPH, chart::kPropRowCount), 1);
  EXPECT_EQ(kw::oAccess(g.HGRAPH, chart::kPropDC + 1, 0), 0);  // the printer's context
  EXPECT_TRUE(shown.empty());
  g.Destroy();
}

TEST_F(GraphTest, ZeroColumnsGiveZeroRowsAndSectionsAreRefused) {
  {
    ScratchReport r(ChartFile({"title=Empty"}, {}, "", ""));
    kw::kwGraph g;
    // The chart is displayed straight after reading, with no expressions compiled and no row
    // fetched.
    ASSERT_TRUE(g.ImportCfg(r.Args(), 0));
    auto dc = gdi::ImageDC::Create(100, 100);
    ASSERT_TRUE(g.Display(dc.get(), true, 0, 0, 100, 100));
    EXPECT_EQ(kw::oAccess(g.HGRAPH, chart::kPropRowCount), 0);
  }
  ScratchReport r(ChartFile({}, {}, "", "", "Y"));
  kw::kwGraph g;
  std::string raised;
  // Sequence passes a raised value to its second function. The "?" keeps the text non-empty even
  // if that value is no error object, so the check asks only whether anything was raised.
  rt::Sequence([&] { g.ImportCfg(r.Args(), 0); },
               [&](const rt::Value& v) {
                 rt::ErrorRef e = rt::AsError(v);
                 raised = e ? e->description : "?";
               });
  EXPECT_FALSE(raised.empty());
}

// A section without data that compiles every text to a constant and logs the chart's calls.
class ChartSection : public kw::ReportSection, public kw::ExpressionCompiler {
 public:
  bool ImportCfg(const kw::SectionReadArgs& args) override {
    record = kw::ReadRecord(args.file, 5, true).payload;
    depth = args.depth;
    return true;
  }
  void CalcBandPosition() override {}
  bool InitExpressions() override { return log("InitExpressions"); }
  bool Connect2Source(gui::Window*, const std::string&, const std::string&) override {
    return log("Connect2Source");
  }
  bool PrepareData(bool connect) override {
    return log(connect ? "PrepareData Y" : "PrepareData N");
  }
  bool ExecuteExpressions() override { return log("ExecuteExpressions"); }
  bool Destroy() override { return log("Destroy"); }
  ReportSection* ParentSection() const override { return nullptr; }
  rt::Value ExpBlk(const std::string& text) override {
    log("ExpBlk " + text);
    return rt::Value(rt::ConstBlock(rt::Value(3)));
  }
  bool log(const std::string& s) {
    calls.push_back(s);
    return true;
  }
  std::string record;
  int depth = -1;
  std::vector<std::string> calls;
};

TEST_F(GraphTest, EmbeddedSectionIsReadAndCompilesTheColumns) {
  auto report = std::make_shared<kw::KwReport>();
  ScratchReport r(ChartFile({}, {{"S", {"v"}}}, "", "", "Y") + Record(1, {"section"}));
  kw::kwGraph g;
  {
    std::string raised;  // no factory yet: refused
    kw::ObjectReadArgs first = r.Args();
    first.report = report.get();
    rt::Sequence([&] { g.ImportCfg(first, 0); }, [&](const rt::Value&) { raised = "raised"; });
    EXPECT_EQ(raised, "raised");
  }
  std::shared_ptr<ChartSection> section;
  kw::SetChartSectionFactory([&](kw::ReportContext&, kw::ReportSection*) {
    // The test keeps a reference of its own, so the log can still be read after the graph has
    // destroyed the section.
    section = std::make_shared<ChartSection>();
    return section;
  });
  // A fresh file, because the refused attempt has already read from the first one. The same graph
  // is read into again.
  ScratchReport r2(ChartFile({}, {{"S", {"v"}}}, "", "", "Y") + Record(1, {"section"}));
  kw::ObjectReadArgs args = r2.Args();
  args.report = report.get();
  // The section lies one level below the chart, so depth 2 here reaches it as 3.
  args.depth = 2;
  ASSERT_TRUE(g.ImportCfg(args, 0));
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->record, "section");
  EXPECT_EQ(section->depth, 3);
  // Has no records, so a block compiled by it would look past an empty table. The value 3 gathered
  // below can only come from the section's compiler.
  TableCompiler outer;
  g.InitExpressions(outer, 0);
  // The data is connected and prepared before the section's own expressions, and the chart's
  // column text is compiled last.
  const std::vector<std::string> expected = {"Connect2Source", "PrepareData Y", "InitExpressions",
                                             "ExpBlk v"};
  EXPECT_EQ(section->calls, expected);
  EXPECT_EQ(g.ACOLS[0]->ADATA.at(0).at(0).AsLong(), 3);
  // A section without a data source gives the one row of the current record.
  auto img = gdi::ImageDC::Create(400, 300);
  kw::FixedDrawDevice device(img.get(), img.get(), nullptr);
  g.Print(device, 0, 0, true, 300, false, nullptr, {});
  EXPECT_EQ(g.NLASTREC, 1);
  g.Destroy();
  EXPECT_EQ(section->calls.back(), "Destroy");
  // The factory refers to this test's local `section`, so it must not stay set after the test
  // ends.
  kw::SetChartSectionFactory({});
}

TEST_F(GraphTest, LibraryErrorsShowUnlessInDesign) {
  kw::kwGraph g;
  auto dc = gdi::ImageDC::Create(50, 50);
  g.LINDESIGN = true;
  // The four numbers are edges, not sizes: left and right are both 10, which leaves no width.
  g.Display(dc.get(), true, 10, 10, 10, 40);  // empty rectangle: the library complains
  EXPECT_TRUE(shown.empty());
  g.LINDESIGN = false;
  g.Display(dc.get(), true, 10, 10, 10, 40);
  EXPECT_TRUE(Shown("empty chart rectangle"));
}

TEST_F(GraphTest, MissingLibraryIsReportedAndReadingRaises) {
  struct Case {
    std::string_view module;
    std::string message;
  };
  const std::string missing = kw::kwLangString(kw::kChartModuleMissingText);
  const Case cases[] = {
      {chart::kGraphicsModule, missing + "LLB32.DLL"},
      {chart::kObjectModule, missing + "LLO32.DLL"},
  };
  for (const Case& c : cases) {
    // Without this the message from the first case would still be in the list during the second.
    shown.clear();
    // Ends any connection made by an earlier chart, so that the next one has to look for the
    // modules again.
    kw::LLUnregister();
    chart::SetModuleAvailable(c.module, false);
    {
      // The graph lives in a block of its own and is gone before the module becomes available
      // again.
      kw::kwGraph g;
      EXPECT_EQ(g.HGRAPH, 0u);
      EXPECT_TRUE(Shown(c.message))
          << c.message << " / " << (shown.empty() ? std::string("none") : shown[0]);
      auto dc = gdi::ImageDC::Create(50, 50);
      EXPECT_FALSE(g.Display(dc.get(), true, 0, 0, 50, 50));
      ScratchReport r(ChartFile({}, {}, "", ""));
      std::string raised = "not raised";
      rt::Sequence([&] { g.ImportCfg(r.Args(), 0); },
                   [&](const rt::Value& v) {
                     rt::ErrorRef e = rt::AsError(v);
                     raised = e ? e->description : "?";
                   });
      EXPECT_EQ(raised, kw::kwLangString(kw::kGraphNotConnectedText));
    }
    // Availability is shared by the whole program, so a module left switched off would break
    // charts made later.
    chart::SetModuleAvailable(c.module, true);
  }
  // No LLUnregister comes before this, so the failed attempts above must not be remembered as
  // final.
  kw::kwGraph again;  // connects on the next use
  EXPECT_NE(again.HGRAPH, 0u);
}

}  // namespace
