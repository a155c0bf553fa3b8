/*
 * Feeds one data series of a chart: it takes over a library column, turns up to four value texts
 * into code blocks and gathers their results row by row. InitExpressions compiles the texts, Fetch
 * appends one row to ADATA, and SetQuadValue later hands the row picked by the chart's NRECORD to
 * the library. The set of blocks that are not NIL must stay the same between Fetch and
 * SetQuadValue, because a row stores its values without slot numbers.
 */
#include "objects/kwGraphColumn.h"

#include <cstring>
#include <limits>

#include "core/CfgRecord.h"
#include "core/ErrorReporting.h"
#include "core/KwEval.h"
#include "objects/kwGraph.h"
#include "platform/chart/ChartProperties.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Format.h"

namespace kw {

kwGraphColumn::kwGraphColumn(kwGraph& graph, const rt::Value& colInfo, chart::Handle hColumn)
    : OGRAPH(&graph), HCOLUMN(hColumn) {
  if (!HCOLUMN) HCOLUMN = oNew(chart::kKindColumn, graph.HGRAPH, 1, 0, nullptr);
  oAssign(HCOLUMN, chart::kPropValueCallback, chart::ToProp(&LLBGetColumnValue));
  oAssign(HCOLUMN, chart::kPropErrorCallback, chart::ToProp(&LLoCallBackError));
  LinkChartObject(HCOLUMN, this);
  OTITLEFONT = std::make_unique<kwGraphFont>(HCOLUMN, chart::kPropColumnTitleFont);
  // Comes last because the title and the depth are written through HCOLUMN.
  SetColInfo(colInfo);
}

void kwGraphColumn::SetColInfo(const rt::Value& colInfo) {
  // Everything old is cleared first, so a shorter array leaves no stale slot behind, and a value
  // that is no array ends with an empty title and depth 0.
  SetTitle("");
  for (int n = 0; n < 4; ++n) {
    CGETVALUE[n].clear();
    BGETVALUE[n] = rt::Value();
  }
  int32_t depth = 0;
  if (colInfo.IsArray()) {
    const rt::Array arr = colInfo.AsArray();
    const std::vector<rt::Value> a = arr.IsNull() ? std::vector<rt::Value>() : arr.Items();
    if (a.size() > 0 && a[0].IsString()) SetTitle(a[0].AsString());
    for (size_t n = 0; n < 4; ++n) {
      // A slot counts only when its text and its block are both there: {title, text1, block1,
      // text2} has 4 elements, slot 1 needs 5, so the loop ends with depth 1.
      if (a.size() <= 2 + 2 * n) break;
      if (a[1 + 2 * n].IsString()) CGETVALUE[n] = a[1 + 2 * n].AsString();
      BGETVALUE[n] = a[2 + 2 * n];
      depth = static_cast<int32_t>(n + 1);
    }
  }
  SetDepth(depth);
}

bool kwGraphColumn::ImportCfg(ReportFile& file) {
  CfgFields f = ReadRecord(file, 10, true).Fields();
  SetTitle(f.Text());
  for (auto& text : CGETVALUE) text = f.Text();
  return true;
}

bool kwGraphColumn::InitExpressions(ExpressionCompiler& compiler) {
  int32_t depth = 0;
  for (int n = 0; n < 4; ++n) {
    BGETVALUE[n] = rt::Value();
    if (CGETVALUE[n].empty()) continue;
    // The highest slot with a text, not the number of texts: texts in slots 0 and 2 give 3.
    depth = n + 1;
    BGETVALUE[n] = compiler.ExpBlk(CGETVALUE[n]);
    if (BGETVALUE[n].IsNil()) {
      // A value that does not compile plots as 0 so that the chart still prints.
      BGETVALUE[n] = rt::Value(rt::ConstBlock(rt::Value(int32_t{0})));
      ShowErrorDialog(NewErrorObject(kChartValueErrorText, CGETVALUE[n]), true);
    }
  }
  SetDepth(depth);
  return true;
}

void kwGraphColumn::ExecuteExpressions() {
  // Runs the blocks for their effects only; the results are dropped and ADATA stays as it is.
  for (const rt::Value& b : BGETVALUE)
    if (!b.IsNil()) ExecuteCodeBlock(b);
}

void kwGraphColumn::Fetch() {
  std::vector<rt::Value> row;
  for (const rt::Value& b : BGETVALUE)
    if (!b.IsNil()) row.push_back(ExecuteCodeBlock(b));
  ADATA.push_back(std::move(row));
}

void kwGraphColumn::SetQuadValue(double* buffer) {
  const int32_t n = OGRAPH->NRECORD;
  // NRECORD counts from 1. The last test covers a record for which this column has fetched no row;
  // the buffer is then left untouched.
  if (n > OGRAPH->NLASTREC || n < 1 || static_cast<size_t>(n) > ADATA.size()) return;
  const std::vector<rt::Value>& row = ADATA[n - 1];
  // A row holds only the values of the blocks that exist, so the k-th value found belongs to
  // the k-th block present (a column with only value 3 keeps it in slot 3).
  size_t k = 0;
  for (int slot = 0; slot < 4; ++slot) {
    // The buffer is shared by every column: a slot without a block of this column would show
    // another column's value, so it is marked as having none (the library skips it).
    if (BGETVALUE[slot].IsNil()) {
      buffer[slot] = std::numeric_limits<double>::quiet_NaN();
      continue;
    }
    if (k >= row.size()) break;
    const rt::Value& v = row[k++];
    if (v.IsDate()) {
      // Six zeros after the date text stand for midnight, as the conversion takes a date with a
      // time.
      const std::string text = rt::DToS(v.AsDate()) + "000000";
      double value = 0;
      if (bDateTime2Value(&value, text.c_str()))
        buffer[slot] = value;
      else
        buffer[slot] = 0;
    } else {
      buffer[slot] = v.IsNumber() ? v.AsDouble() : 0;
    }
  }
}

std::string kwGraphColumn::Title() const {
  const chart::PropValue p = oAccess(HCOLUMN, chart::kPropColumnTitle);
  return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
}

std::string kwGraphColumn::SetTitle(const std::string& title) {
  oAssign(HCOLUMN, chart::kPropColumnTitle, reinterpret_cast<chart::PropValue>(title.c_str()));
  return title;
}

int32_t kwGraphColumn::Depth() const {
  return static_cast<int32_t>(oAccess(HCOLUMN, chart::kPropDepth));
}

int32_t kwGraphColumn::SetDepth(int32_t depth) {
  oAssign(HCOLUMN, chart::kPropDepth, depth);
  return depth;
}

void kwGraphColumn::Destroy() {
  // Clearing HCOLUMN at the end makes a second call do nothing.
  if (!HCOLUMN) return;
  UnlinkChartObject(HCOLUMN);
  oDel(HCOLUMN);
  HCOLUMN = 0;
}

}  // namespace kw
