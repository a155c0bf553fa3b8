// The parts of a chart that wrap one library object each: the X axis with its label
// expression, the two Y axes with their value picture, the legend and the font objects; and the
// conversions between library colours and colour objects.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "objects/ChartBridge.h"
#include "objects/ObjectInterfaces.h"
#include "platform/gui/Color.h"
#include "platform/runtime/Value.h"

namespace kw {

class kwGraph;

// Language text of a label expression that does not compile.
inline constexpr int kChartLabelErrorText = 4148;

// A library font object: HFONT is property nProperty of the library object hOwner.
class kwGraphFont {
 public:
  kwGraphFont(chart::Handle hOwner, int32_t nProperty);
  chart::Handle HFONT = 0;
};

// Texts handed to the library, kept alive while it may hold their addresses.
class HandedTexts {
 public:
  const char* Keep(std::string text);
  void Clear() { texts_.clear(); }
  size_t size() const { return texts_.size(); }

 private:
  std::vector<std::unique_ptr<std::string>> texts_;
};

class kwGraphAxisX : public ChartOwner {
 public:
  // Takes the chart's X axis, links it, sets its error and label callbacks and fonts.
  kwGraphAxisX(kwGraph& graph, const rt::Value& axisInfo = {});
  // CGETLABEL := "" and BGETLABEL := NIL; an array of two or more gives text and block.
  void SetAxisInfo(const rt::Value& axisInfo);
  // The X axis record: the label expression (further fields are ignored). TRUE.
  bool ImportCfg(ReportFile& file);
  // Compiles a non-empty label text; one that does not compile is shown (4148 + text) and
  // leaves the block NIL (empty labels). TRUE.
  bool InitExpressions(ExpressionCompiler& compiler);
  void ExecuteExpressions();
  // Appends the block's value to the label list (nothing without a block).
  void Fetch();
  // "" beyond the last row or without a block; else the label of the chart's current row.
  std::string Label() const;
  // Empties the label list and frees the texts handed out for the last drawing.
  void Zap();
  // Unlinks the axis and frees the texts handed out.
  void Destroy();
  const char* HandOutLabel() override;

  kwGraph* OGRAPH;
  chart::Handle HAXIS = 0;
  std::unique_ptr<kwGraphFont> OTITLEFONT, OHEADERFONT, OLABELFONT;
  std::string CGETLABEL;
  rt::Value BGETLABEL;
  HandedTexts APSZS;

 private:
  std::vector<rt::Value> labels_;
};

class kwGraphAxisY : public ChartOwner {
 public:
  // The chart's left (lLeft) or right Y axis, linked, with error and format callbacks and fonts.
  kwGraphAxisY(kwGraph& graph, bool lLeft);
  // The Y axis record: the picture (further fields are ignored). TRUE.
  bool ImportCfg(ReportFile& file);
  // Axis range and steps; reading a value never set answers 0.
  double Min() const;
  double Max() const;
  double StepMajor() const;
  double StepMinor() const;
  double SetMin(double v);
  double SetMax(double v);
  double SetStepMajor(double v);
  double SetStepMinor(double v);
  gui::Color StepMajorColor() const;
  gui::Color StepMinorColor() const;
  gui::Color SetStepMajorColor(gui::Color c);
  gui::Color SetStepMinorColor(gui::Color c);
  std::string Title() const;
  std::string SetTitle(const std::string& title);
  // Frees the texts handed out for the last drawing.
  void Zap() { APSZS.Clear(); }
  void Destroy();
  // The value through Transform with CPICTURE (999999999 without one), trimmed.
  const char* HandOutValue(double value) override;

  kwGraph* OGRAPH;
  chart::Handle HAXIS = 0;
  std::unique_ptr<kwGraphFont> OTITLEFONT, OHEADERFONT, OLABELFONT;
  std::string CPICTURE;
  HandedTexts APSZS;

 private:
  double GetDouble(int32_t prop) const;
  double SetDouble(int32_t prop, double v);
};

class kwGraphAxisYLeft : public kwGraphAxisY {
 public:
  explicit kwGraphAxisYLeft(kwGraph& graph) : kwGraphAxisY(graph, true) {}
};

class kwGraphAxisYRight : public kwGraphAxisY {
 public:
  explicit kwGraphAxisYRight(kwGraph& graph) : kwGraphAxisY(graph, false) {}
};

class kwGraphLegend : public ChartOwner {
 public:
  explicit kwGraphLegend(kwGraph& graph);
  void Destroy();
  kwGraph* OGRAPH;
  chart::Handle HLEGEND = 0;
};

// Library colour (red in the low byte) to colour object and back.
gui::Color Rgb2Color(uint32_t n);
uint32_t Color2Rgb(const gui::Color& c);

}  // namespace kw
