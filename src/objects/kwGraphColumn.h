// A data column (series) of a chart: its library column, up to four value expressions, and the
// values gathered for every fetched row.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "objects/ChartBridge.h"
#include "objects/ObjectInterfaces.h"
#include "objects/kwGraphAxis.h"
#include "platform/runtime/Value.h"

namespace kw {

class kwGraph;

// Language text of a value expression that does not compile.
inline constexpr int kChartValueErrorText = 4149;

class kwGraphColumn : public ChartOwner {
 public:
  // Takes hColumn, or a new library column under the chart when it is 0; sets the value and
  // error callbacks, links it, and applies colInfo.
  kwGraphColumn(kwGraph& graph, const rt::Value& colInfo, chart::Handle hColumn);
  // Title and the four values from an array {title, text1, block1, text2, block2, ...};
  // Depth := the number of values given.
  void SetColInfo(const rt::Value& colInfo);
  // The column record: title (written to the library) and the four value texts. TRUE.
  bool ImportCfg(ReportFile& file);
  // Compiles the non-empty texts; one that does not compile plots as 0 and is shown (4149 +
  // text). Depth := the highest value with a text. TRUE.
  bool InitExpressions(ExpressionCompiler& compiler);
  void ExecuteExpressions();
  // Appends a row with the values of the blocks that are not NIL, in order.
  void Fetch();
  // Fills the buffer slots of the blocks that are not NIL from the chart's current row; a date
  // goes through the library's date conversion. Nothing beyond the last row.
  void SetQuadValue(double* buffer) override;
  std::string Title() const;
  std::string SetTitle(const std::string& title);
  int32_t Depth() const;
  int32_t SetDepth(int32_t depth);
  void Zap() { ADATA.clear(); }
  // Unlinks and deletes the library column.
  void Destroy();

  kwGraph* OGRAPH;
  chart::Handle HCOLUMN = 0;
  std::vector<std::vector<rt::Value>> ADATA;
  std::array<rt::Value, 4> BGETVALUE;
  std::array<std::string, 4> CGETVALUE;
  std::unique_ptr<kwGraphFont> OTITLEFONT;
};

}  // namespace kw
