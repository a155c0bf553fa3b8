/*
 * Wraps the library objects for a chart's axes, legend and fonts, and supplies the texts the
 * library asks for while drawing. The X axis evaluates its label block once per fetched row and
 * later answers the label of the chart's current row; a Y axis formats the value it is given with
 * its picture. Each text handed out is kept in APSZS until Zap or Destroy, because the library
 * receives only its address. The handles are read from the chart on construction, so HGRAPH must
 * exist by then.
 */
#include "objects/kwGraphAxis.h"

#include <cstring>

#include "core/CfgRecord.h"
#include "core/ErrorReporting.h"
#include "core/KwEval.h"
#include "objects/kwGraph.h"
#include "platform/chart/ChartProperties.h"
#include "platform/runtime/Format.h"

namespace kw {

namespace {

// Only blanks are removed, not tabs or line ends; a text made up of blanks gives an empty string.
std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

chart::Handle HandleProp(chart::Handle h, int32_t prop) {
  return static_cast<chart::Handle>(oAccess(h, prop));
}

}  // namespace

kwGraphFont::kwGraphFont(chart::Handle hOwner, int32_t nProperty)
    : HFONT(HandleProp(hOwner, nProperty)) {}

// Each text has a heap string of its own, so its address stays the same when the vector grows.
// Strings held directly in the vector could move, and a short text stored inside the string object
// would move with them.
const char* HandedTexts::Keep(std::string text) {
  texts_.push_back(std::make_unique<std::string>(std::move(text)));
  return texts_.back()->c_str();
}

// --- X axis ---

kwGraphAxisX::kwGraphAxisX(kwGraph& graph, const rt::Value& axisInfo)
    : OGRAPH(&graph), HAXIS(HandleProp(graph.HGRAPH, chart::kPropAxisX)) {
  LinkChartObject(HAXIS, this);
  oAssign(HAXIS, chart::kPropErrorCallback, chart::ToProp(&LLoCallBackError));
  oAssign(HAXIS, chart::kPropLabelCallback, chart::ToProp(&LLBCallBackXAxisLabel));
  SetAxisInfo(axisInfo);
  OTITLEFONT = std::make_unique<kwGraphFont>(HAXIS, chart::kPropXTitleFont);
  OHEADERFONT = std::make_unique<kwGraphFont>(HAXIS, chart::kPropXHeaderFont);
  OLABELFONT = std::make_unique<kwGraphFont>(HAXIS, chart::kPropXLabelFont);
}

void kwGraphAxisX::SetAxisInfo(const rt::Value& axisInfo) {
  CGETLABEL.clear();
  BGETLABEL = rt::Value();
  // Both entries are read below, so an array of one element is ignored as a whole. A first entry
  // that is not a string leaves the text empty, but the block is still taken.
  if (axisInfo.IsArray() && axisInfo.AsArray().Len() > 1) {
    const rt::Array arr = axisInfo.AsArray();
    const std::vector<rt::Value> a = arr.IsNull() ? std::vector<rt::Value>() : arr.Items();
    if (a[0].IsString()) CGETLABEL = a[0].AsString();
    BGETLABEL = a[1];
  }
}

bool kwGraphAxisX::ImportCfg(ReportFile& file) {
  CfgFields f = ReadRecord(file, 10, true).Fields();
  // Only the text is replaced here; the block compiled from it appears when InitExpressions runs.
  CGETLABEL = f.Text();
  return true;
}

bool kwGraphAxisX::InitExpressions(ExpressionCompiler& compiler) {
  // The old block is dropped first, so an empty or failing text cannot leave labels coming from an
  // earlier expression.
  BGETLABEL = rt::Value();
  if (CGETLABEL.empty()) return true;
  BGETLABEL = compiler.ExpBlk(CGETLABEL);
  if (BGETLABEL.IsNil()) ShowErrorDialog(NewErrorObject(kChartLabelErrorText, CGETLABEL), true);
  return true;
}

void kwGraphAxisX::ExecuteExpressions() {
  if (!BGETLABEL.IsNil()) ExecuteCodeBlock(BGETLABEL);
}

void kwGraphAxisX::Fetch() {
  // The raw value is stored and turned into text only when the label is asked for, by which time
  // the data may stand on another record.
  if (!BGETLABEL.IsNil()) labels_.push_back(ExecuteCodeBlock(BGETLABEL));
}

std::string kwGraphAxisX::Label() const {
  const int32_t n = OGRAPH->NRECORD;
  // The list is checked as well as NLASTREC, since rows fetched without a block add no label. Rows
  // count from 1, so row 3 reads labels_[2].
  if (n > OGRAPH->NLASTREC || BGETLABEL.IsNil() || n < 1 || static_cast<size_t>(n) > labels_.size())
    return {};
  const rt::Value& v = labels_[n - 1];
  // A string is answered as it is, with its blanks; other values are formatted and lose their
  // padding.
  if (v.IsString()) return v.AsString();
  if (v.IsNil()) return {};
  return Trimmed(rt::Transform(v, ""));
}

void kwGraphAxisX::Zap() {
  labels_.clear();
  APSZS.Clear();
}

// The axis object is not deleted here; it is reached through the chart, which DestroyLLGraph
// deletes afterwards.
void kwGraphAxisX::Destroy() {
  UnlinkChartObject(HAXIS);
  APSZS.Clear();
}

const char* kwGraphAxisX::HandOutLabel() {
  return APSZS.Keep(Label());
}

// --- Y axes ---

kwGraphAxisY::kwGraphAxisY(kwGraph& graph, bool lLeft)
    : OGRAPH(&graph),
      HAXIS(HandleProp(graph.HGRAPH, lLeft ? chart::kPropAxisYLeft : chart::kPropAxisYRight)) {
  LinkChartObject(HAXIS, this);
  oAssign(HAXIS, chart::kPropErrorCallback, chart::ToProp(&LLoCallBackError));
  oAssign(HAXIS, chart::kPropFormatCallback, chart::ToProp(&LLBCallBackYAxisFormat));
  OTITLEFONT = std::make_unique<kwGraphFont>(HAXIS, chart::kPropYTitleFont);
  OHEADERFONT = std::make_unique<kwGraphFont>(HAXIS, chart::kPropYHeaderFont);
  OLABELFONT = std::make_unique<kwGraphFont>(HAXIS, chart::kPropYLabelFont);
}

bool kwGraphAxisY::ImportCfg(ReportFile& file) {
  CfgFields f = ReadRecord(file, 10, true).Fields();
  CPICTURE = f.Text();
  return true;
}

// The library answers the address of a double rather than the number itself, so the bytes are
// copied out; a null address reads as 0.
double kwGraphAxisY::GetDouble(int32_t prop) const {
  const chart::PropValue p = oAccess(HAXIS, prop);
  if (!p) return 0;
  double v;
  std::memcpy(&v, reinterpret_cast<const void*>(p), sizeof v);
  return v;
}

double kwGraphAxisY::SetDouble(int32_t prop, double v) {
  // The library is given the address of the parameter v, which is valid only for the duration of
  // this call.
  oAssign(HAXIS, prop, reinterpret_cast<chart::PropValue>(&v));
  return v;
}

double kwGraphAxisY::Min() const {
  return GetDouble(chart::kPropMin);
}
double kwGraphAxisY::Max() const {
  return GetDouble(chart::kPropMax);
}
double kwGraphAxisY::StepMajor() const {
  return GetDouble(chart::kPropStepMajor);
}
double kwGraphAxisY::StepMinor() const {
  return GetDouble(chart::kPropStepMinor);
}
double kwGraphAxisY::SetMin(double v) {
  return SetDouble(chart::kPropMin, v);
}
double kwGraphAxisY::SetMax(double v) {
  return SetDouble(chart::kPropMax, v);
}
double kwGraphAxisY::SetStepMajor(double v) {
  return SetDouble(chart::kPropStepMajor, v);
}
double kwGraphAxisY::SetStepMinor(double v) {
  return SetDouble(chart::kPropStepMinor, v);
}

gui::Color kwGraphAxisY::StepMajorColor() const {
  return Rgb2Color(static_cast<uint32_t>(oAccess(HAXIS, chart::kPropStepMajorColor)));
}
gui::Color kwGraphAxisY::StepMinorColor() const {
  return Rgb2Color(static_cast<uint32_t>(oAccess(HAXIS, chart::kPropStepMinorColor)));
}
gui::Color kwGraphAxisY::SetStepMajorColor(gui::Color c) {
  oAssign(HAXIS, chart::kPropStepMajorColor, Color2Rgb(c));
  return c;
}
gui::Color kwGraphAxisY::SetStepMinorColor(gui::Color c) {
  oAssign(HAXIS, chart::kPropStepMinorColor, Color2Rgb(c));
  return c;
}

std::string kwGraphAxisY::Title() const {
  const chart::PropValue p = oAccess(HAXIS, chart::kPropAxisTitle);
  // The text is copied into a string of its own, and a null address becomes an empty title instead
  // of reaching the string constructor.
  return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
}

std::string kwGraphAxisY::SetTitle(const std::string& title) {
  oAssign(HAXIS, chart::kPropAxisTitle, reinterpret_cast<chart::PropValue>(title.c_str()));
  return title;
}

void kwGraphAxisY::Destroy() {
  UnlinkChartObject(HAXIS);
  APSZS.Clear();
}

const char* kwGraphAxisY::HandOutValue(double value) {
  // Without a picture the value is formatted to nine digit places, and trimming removes the blanks
  // that pad a shorter number.
  const std::string picture = CPICTURE.empty() ? "999999999" : CPICTURE;
  return APSZS.Keep(Trimmed(rt::Transform(rt::Value(value), picture)));
}

// --- Legend and colours ---

kwGraphLegend::kwGraphLegend(kwGraph& graph)
    : OGRAPH(&graph), HLEGEND(HandleProp(graph.HGRAPH, chart::kPropLegend)) {
  LinkChartObject(HLEGEND, this);
  oAssign(HLEGEND, chart::kPropErrorCallback, chart::ToProp(&LLoCallBackError));
}

// The legend hands out no texts, so unlinking is all it has to do.
void kwGraphLegend::Destroy() {
  UnlinkChartObject(HLEGEND);
}

gui::Color Rgb2Color(uint32_t n) {
  // For 0x332211 the low byte gives 0x11 (17), the next 0x2211 / 256 = 0x22 (34) and the third
  // 0x33 (51). The mask drops anything above the third byte.
  return gui::Color{static_cast<uint8_t>(n % 256), static_cast<uint8_t>((n % 65536) / 256),
                    static_cast<uint8_t>((n / 65536) & 0xFF)};
}

uint32_t Color2Rgb(const gui::Color& c) {
  return c.ColorRef();
}

}  // namespace kw
