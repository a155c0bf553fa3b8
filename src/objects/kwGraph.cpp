/*
 * Draws a chart in a report box from rows gathered into the columns and the X axis, which the
 * chart library walks by moving NRECORD. Import builds the library chart and its parts from a
 * definition, InitExpressions compiles what they evaluate, and Print empties the rows with Zap,
 * adds one with each Fetch and calls Display. NLASTREC counts the gathered rows, so the columns
 * and the axis must be fetched together to stay in step. The parts take their handles from HGRAPH,
 * so they are made after it and destroyed before it.
 */
#include "objects/kwGraph.h"

#include "core/CfgRecord.h"
#include "core/ErrorReporting.h"
#include "core/KwState.h"
#include "core/ReportContext.h"
#include "data/kwDataSource.h"
#include "platform/chart/ChartProperties.h"
#include "platform/runtime/Error.h"

namespace kw {

namespace {

// Each definition string is at least its 10-byte length.
constexpr size_t kMinStringBytes = 10;
// A column record is at least its version and length.
constexpr size_t kMinRecordBytes = 12;
// Nesting bound shared with the other holders of embedded sections.
constexpr int kMaxChartSectionDepth = 16;
// Rows reach the library in 16 bits.
constexpr int32_t kMaxRows = 65535;

// The factory is a function-local static, built on first use, so it can be set or asked for during
// static initialisation without depending on the order of source files.
ChartSectionFactory& SectionFactory() {
  static ChartSectionFactory f;
  return f;
}

}  // namespace

void SetChartSectionFactory(ChartSectionFactory factory) {
  SectionFactory() = std::move(factory);
}

// The data source is looked up by name at run time, so any section class that offers the access
// will do. An error while reading it is turned into NIL and the answer is then null, which Print
// treats the same as having no section.
kwDataSource* kwGraph::SectionData() const {
  if (!OSECTION) return nullptr;
  const rt::Value section(std::static_pointer_cast<rt::Object>(OSECTION));
  const rt::Symbol name("oDataSource");
  // A section class without data has no such access; that is no error.
  if (!rt::IsAccess(section, name)) return nullptr;
  const rt::Value v = rt::Sequence([&] { return rt::IVarGet(section, name); },
                                   [](const rt::Value&) { return rt::Value(); });
  return v.IsObject() ? dynamic_cast<kwDataSource*>(v.AsObject().get()) : nullptr;
}

kwGraph::kwGraph(gui::Point origin, gui::Dimension dimension) : kwRectangle(origin, dimension) {
  if (ConnectChartLibrary()) {
    InitLLGraph(0);
    SetSkipperRotate(false);
  }
}

kwGraph::~kwGraph() {
  DestroyLLGraph();
}

// HGRAPH must be set before the parts are made, because each of them asks it for its own library
// object. The caller has to destroy an earlier chart first, since the handle is overwritten here.
void kwGraph::InitLLGraph(chart::Handle hDefinition) {
  HGRAPH = hDefinition ? oCopy(ChartRoot(), hDefinition, chart::kCopyChartFromDefinition, 0, 0, 0)
                       : oNew(chart::kKindChart, ChartRoot(), 1, 0, nullptr);
  LinkChartObject(HGRAPH, this);
  oAssign(HGRAPH, chart::kPropSkipper, chart::ToProp(&LLBCallBackSkipper));
  oAssign(HGRAPH, chart::kPropGoTop, chart::ToProp(&LLBCallBackGoTop));
  oAssign(HGRAPH, chart::kPropGoBottom, chart::ToProp(&LLBCallBackGoBottom));
  oAssign(HGRAPH, chart::kPropErrorCallback, chart::ToProp(&LLoCallBackError));
  OAXISX = std::make_unique<kwGraphAxisX>(*this);
  OAXISYLEFT = std::make_unique<kwGraphAxisYLeft>(*this);
  OAXISYRIGHT = std::make_unique<kwGraphAxisYRight>(*this);
  OLEGEND = std::make_unique<kwGraphLegend>(*this);
  OTITLEFONT = std::make_unique<kwGraphFont>(HGRAPH, chart::kPropTitleFont);
  for (int32_t prop : {chart::kPropMargin4, chart::kPropMargin1, chart::kPropMargin3,
                       chart::kPropMargin2, chart::kPropBackground})
    oAssign(HGRAPH, prop, 0);
}

// Calling this again is harmless: the handle is zero after the first run, so Destroy followed by
// the destructor does the work once. The parts unlink themselves while their handles still exist;
// deleting the chart first would leave them unlinking dead handles.
bool kwGraph::DestroyLLGraph() {
  if (!HGRAPH) return true;
  for (auto& c : ACOLS) c->Destroy();
  if (OAXISX) OAXISX->Destroy();
  if (OAXISYLEFT) OAXISYLEFT->Destroy();
  if (OAXISYRIGHT) OAXISYRIGHT->Destroy();
  if (OLEGEND) OLEGEND->Destroy();
  UnlinkChartObject(HGRAPH);
  oDel(HGRAPH);
  HGRAPH = 0;
  ACOLS.clear();
  OAXISX.reset();
  OAXISYLEFT.reset();
  OAXISYRIGHT.reset();
  OLEGEND.reset();
  OTITLEFONT.reset();
  return true;
}

bool kwGraph::ImportCfg(const ObjectReadArgs& args, int32_t) {
  SetKwertoState(kGraphReadState);
  if (!ChartLibraryConnected()) rt::RaiseFatal(NewErrorObject(kGraphNotConnectedText, ""));
  // The empty chart made by the constructor goes away here, so that InitLLGraph below can build
  // one from the definition that is read.
  DestroyLLGraph();
  kwRectangle::ImportCfg(args, kGraphRectReadState);
  ReportFile& file = args.file;
  ReadUnit(file, 2);  // version
  const size_t n = ReadCount(file, 10, kMinStringBytes);
  const double number1 = ReadNumber(file, 10), number2 = ReadNumber(file, 10);
  const chart::Handle def = oNew(chart::kKindDefinition, ChartRoot(), -1, 0, nullptr);
  if (!def) rt::RaiseFatal(NewErrorObject(kGraphNoDefinitionText, ""));
  oAssign(def, chart::kPropDefNumber1, static_cast<chart::PropValue>(number1));
  oAssign(def, chart::kPropDefNumber2, static_cast<chart::PropValue>(number2));
  for (size_t i = 0; i < n; ++i) {
    const size_t len = ReadLength(file, 10);
    const std::string s = ReadUnit(file, len);
    // The library gets the address of s, which lives only until the end of this pass. The index i
    // is 0-based here, unlike the column numbers below.
    oAssign(def, chart::kPropDefStrings, reinterpret_cast<chart::PropValue>(s.c_str()),
            static_cast<int32_t>(i));
  }
  InitLLGraph(def);
  // The chart was made as a copy of the definition, so the definition object has served its
  // purpose and is released here.
  oDel(def);
  const size_t m = ReadCount(file, 10, kMinRecordBytes);
  for (size_t i = 1; i <= m; ++i) {
    // Columns are numbered from 1 on this side; GetLLColumn subtracts 1 for the library, so i = 1
    // fetches library column 0.
    auto col = std::make_unique<kwGraphColumn>(*this, rt::Value(rt::Array::New()),
                                               GetLLColumn(static_cast<int32_t>(i)));
    col->ImportCfg(file);
    ACOLS.push_back(std::move(col));
  }
  // The order of these reads is the order of the records in the file. No record is read for the
  // right Y axis, which keeps the state InitLLGraph gave it.
  OAXISX->ImportCfg(file);
  OAXISYLEFT->ImportCfg(file);
  if (ReadUnit(file, 1) == "Y") {
    if (!args.report || !SectionFactory() || args.depth >= kMaxChartSectionDepth)
      RaiseReadError(file, "chart section cannot be read here");
    ReportContext& report = *args.report;
    OSECTION = SectionFactory()(report, report.Section());
    if (!OSECTION) RaiseReadError(file, "chart section cannot be made");
    report_ = &report;
    dataPath_ = args.dataPath;
    rptPath_ = args.rptPath;
    // The section reads on from the same file position. Passing depth + 1 is what makes the depth
    // test above end a chain of charts nested in each other's sections.
    OSECTION->ImportCfg(SectionReadArgs{file, report, args.hScale, args.vScale, args.dataPath,
                                        args.rptPath, args.overrides, args.depth + 1});
  }
  return HGRAPH != 0;
}

bool kwGraph::InitExpressions(ExpressionCompiler& compiler, int32_t) {
  ExpressionCompiler* use = &compiler;
  // The section has to be connected and its data prepared before its expressions and the chart's
  // are compiled, since the chart's may refer to the section's data. The report's compiler is used
  // when there is no section or the section is not a compiler itself.
  if (OSECTION) {
    OSECTION->Connect2Source(nullptr, dataPath_, rptPath_);
    OSECTION->PrepareData(true);
    OSECTION->InitExpressions();
    if (auto* own = dynamic_cast<ExpressionCompiler*>(OSECTION.get())) use = own;
  }
  SetKwertoState(kGraphCompileState);
  for (auto& c : ACOLS) c->InitExpressions(*use);
  if (OAXISX) OAXISX->InitExpressions(*use);
  // Zap followed by one Fetch leaves NLASTREC at 1, with the row of the current record.
  Zap();
  Fetch();
  return true;
}

void kwGraph::ExecuteExpressions() {
  kwRectangle::ExecuteExpressions();
  if (OSECTION) OSECTION->ExecuteExpressions();
  for (auto& c : ACOLS) c->ExecuteExpressions();
  if (OAXISX) OAXISX->ExecuteExpressions();
}

int32_t kwGraph::Print(const DrawDevice& device, int32_t x, int32_t y, bool print, int32_t bottom,
                       bool reprint, GDIObjectCache* cache, const rt::Value& text) {
  if (reprint) return 0;
  if (!print) return AbsTop();
  // Rows from an earlier print or from InitExpressions are dropped first; otherwise they would be
  // drawn again in front of the new ones.
  Zap();
  if (kwDataSource* data = SectionData()) {
    // Fetch evaluates the expressions on the current record, so it must run before SkipNext. A
    // source already at its end adds nothing and leaves NLASTREC at 0.
    data->PrepareData(false);
    while (!data->lEOF && NLASTREC < kMaxRows) {
      Fetch();
      data->SkipNext();
    }
  } else {
    // Without records of its own (no section, or a section without a data source) the chart
    // draws the one row of the current record.
    Fetch();
  }
  // The rectangle is drawn first so that the chart lies on top of it.
  const int32_t r = kwRectangle::Print(device, x, y, print, bottom, reprint, cache, text);
  gdi::DC* dc = device.DeviceContext();
  if (dc) {
    // The chart starts one unit inside the box's corner: with x = 100 and WinLeft = 20, left is
    // 121, and a width of 200 puts the right edge at 321.
    const int32_t left = x + WinLeft() + 1, top = y + WinTop() + 1;
    Display(dc, dc != device.PrinterDeviceContext(), left, top, left + AbsWidth(),
            top + AbsHeight());
  }
  return r;
}

bool kwGraph::Display(gdi::DC* dc, bool lScreen, int32_t nLeft, int32_t nTop, int32_t nRight,
                      int32_t nBottom) {
  if (!HGRAPH) return false;
  oAssign(HGRAPH, chart::kPropDC, reinterpret_cast<chart::PropValue>(dc), lScreen ? 1 : 0);
  oAssign(HGRAPH, chart::kPropLeft, nLeft);
  oAssign(HGRAPH, chart::kPropTop, nTop);
  oAssign(HGRAPH, chart::kPropRight, nRight);
  oAssign(HGRAPH, chart::kPropBottom, nBottom);
  oAssign(HGRAPH, chart::kPropColumnCount, static_cast<chart::PropValue>(ACOLS.size()));
  // The row count comes from the first column's gathered values, so a chart without columns
  // reports 0 rows whatever NLASTREC says.
  oAssign(HGRAPH, chart::kPropRowCount,
          ACOLS.empty() ? 0 : static_cast<chart::PropValue>(ACOLS.front()->ADATA.size()));
  bMove(HGRAPH, 10, 1);
  bStabilize(HGRAPH, 1);
  return true;
}

bool kwGraph::PrintEnd() {
  Zap();
  // The section's data is prepared again before the Fetch, because Print has moved it through its
  // records.
  if (OSECTION) OSECTION->PrepareData(true);
  Fetch();
  return kwRectangle::PrintEnd();
}

bool kwGraph::Destroy() {
  DestroyLLGraph();
  if (OSECTION) {
    // Moving the pointer out empties OSECTION before the section is torn down, so a call back into
    // the chart finds no section, while the local pointer keeps it alive until its Destroy
    // returns.
    std::shared_ptr<ReportSection> section = std::move(OSECTION);
    section->Destroy();
  }
  return kwRectangle::Destroy();
}

chart::Handle kwGraph::GetLLColumn(int32_t n) const {
  if (n < 1) return 0;
  return static_cast<chart::Handle>(oAccess(HGRAPH, chart::kPropColumn, n - 1));
}

// One call adds one row: row n of the chart is the nth Fetch since the last Zap.
void kwGraph::Fetch() {
  if (OAXISX) OAXISX->Fetch();
  for (auto& c : ACOLS) c->Fetch();
  ++NLASTREC;
}

// The library is reset before the axes free the texts they handed out, because it may still hold
// their addresses. NRECORD returns to 1 even though there is no row yet.
void kwGraph::Zap() {
  if (HGRAPH) {
    bMove(HGRAPH, 10, 1);
    oAssign(HGRAPH, chart::kPropDataCleared, 0);
  }
  for (auto& c : ACOLS) c->Zap();
  if (OAXISX) OAXISX->Zap();
  if (OAXISYLEFT) OAXISYLEFT->Zap();
  if (OAXISYRIGHT) OAXISYRIGHT->Zap();
  NRECORD = 1;
  NLASTREC = 0;
}

int32_t kwGraph::Skip(int32_t n) {
  // The target is computed in 64 bits so that a huge n cannot overflow. From row 3 of 5, a skip of
  // 4 aims at 7, is cut to 5 and answers 2; a skip of -5 aims at -2, is raised to 1 and answers
  // -2.
  int64_t target = static_cast<int64_t>(NRECORD) + n;
  int64_t moved = n;
  if (target < 1) {
    moved += 1 - target;
    target = 1;
  }
  if (target > NLASTREC) {
    moved -= target - NLASTREC;
    target = NLASTREC;
  }
  // With no rows the position stays on row 1.
  if (target < 1) {
    moved += 1 - target;
    target = 1;
  }
  NRECORD = static_cast<int32_t>(target);
  return static_cast<int32_t>(moved);
}

bool kwGraph::SkipperRotate() const {
  return oAccess(HGRAPH, chart::kPropRotateSkipper) != 0;
}

bool kwGraph::SetSkipperRotate(bool v) {
  oAssign(HGRAPH, chart::kPropRotateSkipper, v ? 1 : 0);
  return v;
}

namespace {

// Fields and operations a host reaches by name.
void DescribeGraph(rt::ClassInfo& c) {
  using G = kwGraph;
  auto self = [](rt::Object& o) -> G& { return static_cast<G&>(o); };
  auto num = [](int64_t v) { return rt::Value(v); };
  c.Access("HGRAPH", [=](rt::Object& o) { return num(self(o).HGRAPH); })
      .Access("NRECORD", [=](rt::Object& o) { return rt::Value(self(o).NRECORD); })
      .Access("NLASTREC", [=](rt::Object& o) { return rt::Value(self(o).NLASTREC); })
      .Access("LINDESIGN", [=](rt::Object& o) { return rt::Value(self(o).LINDESIGN); })
      .Assign("LINDESIGN",
              [=](rt::Object& o, const rt::Value& v) { self(o).LINDESIGN = v.AsLogical(); })
      .Access("SkipperRotate", [=](rt::Object& o) { return rt::Value(self(o).SkipperRotate()); })
      .Assign("SkipperRotate",
              [=](rt::Object& o, const rt::Value& v) { self(o).SetSkipperRotate(v.AsLogical()); })
      .Method("Fetch",
              [=](rt::Object& o, rt::Args) {
                self(o).Fetch();
                return rt::Value();
              })
      .Method("Zap",
              [=](rt::Object& o, rt::Args) {
                self(o).Zap();
                return rt::Value();
              })
      .Method("GoTop",
              [=](rt::Object& o, rt::Args) {
                self(o).GoTop();
                return rt::Value();
              })
      .Method("GoBottom",
              [=](rt::Object& o, rt::Args) {
                self(o).GoBottom();
                return rt::Value();
              })
      .Method("Skip",
              [=](rt::Object& o, rt::Args a) {
                // Called without an argument, Skip moves one row forward, while GetLLColumn below
                // falls back to 0, which answers no column.
                return rt::Value(self(o).Skip(a.empty() ? 1 : a[0].AsLong()));
              })
      .Method("GetLLColumn",
              [=](rt::Object& o, rt::Args a) {
                return num(self(o).GetLLColumn(a.empty() ? 0 : a[0].AsLong()));
              })
      .Method("DestroyLLGraph",
              [=](rt::Object& o, rt::Args) { return rt::Value(self(o).DestroyLLGraph()); })
      .Method("Destroy", [=](rt::Object& o, rt::Args) { return rt::Value(self(o).Destroy()); });
}

}  // namespace

RT_DEFINE_CLASS(kwGraph, kwRectangle, "kwGraph", DescribeGraph)

}  // namespace kw
