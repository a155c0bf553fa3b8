// The chart object: a box of a band in which the chart library draws a chart of rows gathered
// from the report's data, one row from the current record each time the chart prints.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "objects/ChartBridge.h"
#include "objects/kwGraphAxis.h"
#include "objects/kwGraphColumn.h"
#include "objects/kwRectangle.h"

namespace kw {

class ReportSection;
class kwDataSource;

// Makes the section a chart embeds (a plain section of the given report under `parent`). The
// print engine supplies it; without one, a chart record that embeds a section is refused.
using ChartSectionFactory =
    std::function<std::shared_ptr<ReportSection>(ReportContext& report, ReportSection* parent)>;
void SetChartSectionFactory(ChartSectionFactory factory);

inline constexpr int32_t kGraphReadState = 4161;
inline constexpr int32_t kGraphRectReadState = 4120;
inline constexpr int32_t kGraphCompileState = 4150;
inline constexpr int kGraphNotConnectedText = 4162;
inline constexpr int kGraphNoDefinitionText = 4163;

class kwGraph : public kwRectangle, public ChartOwner {
  RT_DECLARE_CLASS()

 public:
  // The box; connects the chart library on first use and, when connected, creates an empty
  // library chart (rotating skipper off). Without the library the object has no chart.
  kwGraph(gui::Point origin = {}, gui::Dimension dimension = {});
  ~kwGraph() override;

  // The rectangle record, then the chart record: definition, columns, X and left Y axes and
  // the section flag and the embedded section's records. Raises (language text 4162) when the
  // library is not connected, 4163 when no definition object can be made; a damaged record, or
  // a section without a report or section factory, raises a read error. TRUE when a library
  // chart exists afterwards.
  bool ImportCfg(const ObjectReadArgs& args, int32_t nState) override;
  // Compiles the columns' and X axis' expressions (with the embedded section as compiler once it
  // is connected and prepared), then leaves one row. TRUE.
  bool InitExpressions(ExpressionCompiler& compiler, int32_t nState) override;
  void ExecuteExpressions() override;
  // 0 in a reprint, AbsTop when measuring; else gathers the rows (the current record's, or one
  // per record of the embedded section's data in its order), draws the box and then the chart
  // inside it, and answers the rectangle's result.
  int32_t Print(const DrawDevice& device, int32_t x, int32_t y, bool print, int32_t bottom,
                bool reprint, GDIObjectCache* cache, const rt::Value& text) override;
  // Leaves the current record's row again. TRUE.
  bool PrintEnd() override;
  bool Destroy() override;
  int32_t ObjType() const override { return kObjGraph; }

  // Sets the library's drawing properties and lets it draw into dc within the rectangle
  // (device pixels); lScreen: not the printer's context. FALSE without a library chart.
  bool Display(gdi::DC* dc, bool lScreen, int32_t nLeft, int32_t nTop, int32_t nRight,
               int32_t nBottom);
  // Replaces nothing: creates HGRAPH (from hDefinition when not 0) and its parts.
  void InitLLGraph(chart::Handle hDefinition);
  // Destroys the parts and the library chart. TRUE.
  bool DestroyLLGraph();
  // The chart's column n (1-based), 0 when it has none.
  chart::Handle GetLLColumn(int32_t n) const;

  void Fetch();
  void Zap();
  void GoTop() override { NRECORD = 1; }
  void GoBottom() override { NRECORD = NLASTREC; }
  // Moves NRECORD by n within 1..NLASTREC; answers how far it actually moved.
  int32_t Skip(int32_t n) override;
  bool InDesign() const override { return LINDESIGN; }
  bool IsChart() const override { return true; }
  bool SkipperRotate() const;
  bool SetSkipperRotate(bool v);

  chart::Handle HGRAPH = 0;
  std::unique_ptr<kwGraphAxisX> OAXISX;
  std::unique_ptr<kwGraphAxisYLeft> OAXISYLEFT;
  std::unique_ptr<kwGraphAxisYRight> OAXISYRIGHT;
  std::unique_ptr<kwGraphLegend> OLEGEND;
  std::unique_ptr<kwGraphFont> OTITLEFONT;
  std::vector<std::unique_ptr<kwGraphColumn>> ACOLS;
  int32_t NRECORD = 1;
  int32_t NLASTREC = 0;
  bool LINDESIGN = false;
  std::shared_ptr<ReportSection> OSECTION;

 private:
  // The embedded section's data source, null without a section or data source.
  kwDataSource* SectionData() const;
  ReportContext* report_ = nullptr;
  // Where the chart's own section finds its tables: the folders the report was read with.
  std::string dataPath_, rptPath_;
};

}  // namespace kw
