// What a chart draws from its definition and its rows: every kind (bars side by side and
// stacked, lines, areas, pies), every value of a column, axis titles, minor steps, the right
// axis, the legend's place, colours and background. Charts are drawn into images and probed.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/chart/ChartLibrary.h"
#include "platform/chart/ChartProperties.h"
#include "platform/gdi/ImageDC.h"

namespace {

using namespace chart;

// The rows handed to the library: per row, per column, four values.
struct Rows {
  std::vector<std::vector<std::array<double, 4>>> values;
  std::vector<Handle> columns;
  int current = 0;
  double buffer[4] = {0, 0, 0, 0};
  std::string label;
};
Rows* gRows = nullptr;

int32_t Top(Handle) {
  gRows->current = 0;
  return 0;
}
int16_t Skip(Handle, int16_t n) {
  const int target = std::clamp(gRows->current + n, 0, int(gRows->values.size()) - 1);
  const int moved = target - gRows->current;
  gRows->current = target;
  return static_cast<int16_t>(moved);
}
const double* Value(Handle column) {
  for (size_t k = 0; k < gRows->columns.size(); ++k)
    if (gRows->columns[k] == column)
      for (int n = 0; n < 4; ++n) gRows->buffer[n] = gRows->values[gRows->current][k][n];
  return gRows->buffer;
}
const char* Label(Handle) {
  gRows->label = "R" + std::to_string(gRows->current + 1);
  return gRows->label.c_str();
}

constexpr int kW = 400, kH = 300;

// A chart made from definition strings, with `depths` columns, drawn over `rows`.
class Drawn {
 public:
  Drawn(const std::vector<std::string>& settings, const std::vector<int>& depths, Rows rows)
      : rows_(std::move(rows)) {
    gRows = &rows_;
    root_ = oNew(kKindRoot, 0, 2, 0, "test");
    const Handle def = oNew(kKindDefinition, root_, -1, 0, nullptr);
    for (size_t i = 0; i < settings.size(); ++i)
      oAssign(def, kPropDefStrings, reinterpret_cast<PropValue>(settings[i].c_str()),
              static_cast<int32_t>(i));
    chart_ = oCopy(root_, def, kCopyChartFromDefinition, 0, 0, 0);
    oDel(def);
    for (int d : depths) {
      const Handle c = oNew(kKindColumn, chart_, 1, 0, nullptr);
      oAssign(c, kPropValueCallback, ToProp(&Value), 0);
      oAssign(c, kPropDepth, d, 0);
      const std::string title = "S" + std::to_string(rows_.columns.size() + 1);
      oAssign(c, kPropColumnTitle, reinterpret_cast<PropValue>(title.c_str()), 0);
      rows_.columns.push_back(c);
    }
    oAssign(chart_, kPropGoTop, ToProp(&Top), 0);
    oAssign(chart_, kPropSkipper, ToProp(&Skip), 0);
    oAssign(Part(kPropAxisX), kPropLabelCallback, ToProp(&Label), 0);
    dc_ = gdi::ImageDC::Create(kW, kH);
    oAssign(chart_, kPropDC, reinterpret_cast<PropValue>(dc_.get()), 1);
    oAssign(chart_, kPropRight, kW, 0);
    oAssign(chart_, kPropBottom, kH, 0);
    oAssign(chart_, kPropColumnCount, static_cast<PropValue>(depths.size()), 0);
    oAssign(chart_, kPropRowCount, static_cast<PropValue>(rows_.values.size()), 0);
    ok_ = bStabilize(chart_, 1) == 1;
  }
  ~Drawn() {
    oDel(chart_);
    oDel(root_);
    gRows = nullptr;
  }
  bool ok() const { return ok_; }
  Handle Part(int32_t prop) const { return static_cast<Handle>(oAccess(chart_, prop, 0)); }
  gdi::COLORREF ColumnColor(size_t k) const {
    return static_cast<gdi::COLORREF>(oAccess(rows_.columns[k], kPropColumnColor, 0));
  }
  gdi::COLORREF Pixel(int x, int y) const { return dc_->GetPixel(x, y); }
  // The box of the pixels of one colour (exclusive far edges); empty when none.
  gdi::RECT Box(gdi::COLORREF c, gdi::RECT within = {0, 0, kW, kH}) const {
    gdi::RECT r{kW, kH, 0, 0};
    for (int y = within.top; y < within.bottom; ++y)
      for (int x = within.left; x < within.right; ++x)
        if (dc_->GetPixel(x, y) == c) {
          r.left = std::min(r.left, x), r.top = std::min(r.top, y);
          r.right = std::max(r.right, x + 1), r.bottom = std::max(r.bottom, y + 1);
        }
    return r.right == 0 ? gdi::RECT{} : r;
  }
  // Pixels darker than mid grey in a box (text ink).
  int Ink(gdi::RECT r) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const gdi::COLORREF p = dc_->GetPixel(x, y);
        n += gdi::GetRValue(p) + gdi::GetGValue(p) + gdi::GetBValue(p) < 3 * 128;
      }
    return n;
  }
  int Count(gdi::COLORREF c) const {
    int n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) n += dc_->GetPixel(x, y) == c;
    return n;
  }

 private:
  Rows rows_;
  Handle root_ = 0, chart_ = 0;
  std::unique_ptr<gdi::ImageDC> dc_;
  bool ok_ = false;
};

Rows OneValue(std::vector<std::vector<double>> rows) {
  Rows r;
  for (const auto& row : rows) {
    std::vector<std::array<double, 4>> cols;
    for (double v : row) cols.push_back({v, 0, 0, 0});
    r.values.push_back(cols);
  }
  return r;
}

int Height(const gdi::RECT& r) {
  return r.bottom - r.top;
}

TEST(ChartDrawing, BarsSideBySideAndStacked) {
  const std::vector<std::string> axis = {"legend=0", "min=0", "max=10", "step=5"};
  auto with = [&](const char* type) {
    std::vector<std::string> s = axis;
    s.push_back(type);
    return s;
  };
  Drawn side(with("type=bar"), {1, 1}, OneValue({{10, 5}}));
  ASSERT_TRUE(side.ok());
  const gdi::RECT a = side.Box(side.ColumnColor(0)), b = side.Box(side.ColumnColor(1));
  EXPECT_LE(a.right, b.left + 1) << "side by side";
  EXPECT_NEAR(Height(a), 2 * Height(b), 2) << "a bar's height for its value";
  EXPECT_EQ(a.bottom, b.bottom);

  Drawn stacked(with("type=stacked"), {1, 1}, OneValue({{4, 6}}));
  const gdi::RECT s0 = stacked.Box(stacked.ColumnColor(0)),
                  s1 = stacked.Box(stacked.ColumnColor(1));
  EXPECT_EQ(s0.left, s1.left) << "one stack";
  EXPECT_NEAR(s1.bottom, s0.top, 1) << "the second value sits on the first";
  EXPECT_NEAR(Height(s1) * 4, Height(s0) * 6, 8);
  // The stack of 4 + 6 reaches the top of the axis, like a single bar of 10.
  EXPECT_NEAR(s1.top, a.top, 1);
}

TEST(ChartDrawing, EveryValueOfAColumnIsDrawn) {
  Rows r;
  r.values = {{{2, 4, 6, 0}}};
  Drawn d({"type=bar", "legend=0", "min=0", "max=6"}, {3}, r);
  ASSERT_TRUE(d.ok());
  // Values 2 and 3 take lighter shades of the column's colour.
  const int probe = kH - 40;
  std::vector<std::pair<int, gdi::COLORREF>> runs;
  for (int x = 0; x < kW; ++x) {
    const gdi::COLORREF c = d.Pixel(x, probe);
    if (c == gdi::RGB(255, 255, 255) || c == 0xC0C0C0 || c == 0) continue;
    if (runs.empty() || runs.back().second != c) runs.emplace_back(x, c);
  }
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].second, d.ColumnColor(0));
  std::vector<int> heights;
  for (const auto& [x, c] : runs) heights.push_back(Height(d.Box(c)));
  EXPECT_NEAR(heights[1], 2 * heights[0], 2);
  EXPECT_NEAR(heights[2], 3 * heights[0], 3);
}

TEST(ChartDrawing, LinesAreasAndPies) {
  Drawn line({"type=line", "legend=0", "min=0", "max=10"}, {1}, OneValue({{0}, {10}}));
  const gdi::RECT l = line.Box(line.ColumnColor(0));
  EXPECT_GT(Height(l), kH / 2) << "from the bottom to the top";
  Drawn area({"type=area", "legend=0", "min=0", "max=10"}, {1}, OneValue({{10}, {10}}));
  // The area fills down to the axis: its middle is the column's colour.
  const gdi::RECT a = area.Box(area.ColumnColor(0));
  EXPECT_EQ(area.Pixel((a.left + a.right) / 2, (a.top + a.bottom) / 2), area.ColumnColor(0));
  EXPECT_EQ(line.Pixel((l.left + l.right) / 2 + 20, l.bottom - 10), gdi::RGB(255, 255, 255));

  Drawn pie({"type=pie", "legend=right"}, {1}, OneValue({{1}, {3}}));
  ASSERT_TRUE(pie.ok());
  // Two slices, a quarter and three quarters, each in a colour of its own, with a legend.
  const gdi::COLORREF first = 0x00B46414, second = 0x002878DC;
  const int n1 = pie.Count(first), n2 = pie.Count(second);
  ASSERT_GT(n1, 100);
  EXPECT_NEAR(double(n2) / n1, 3.0, 0.35);
  const gdi::RECT q = pie.Box(first);
  EXPECT_GT(pie.Ink({q.right, 0, kW, kH}), 10) << "the rows' labels in the legend";
}

TEST(ChartDrawing, AxisTitlesStandInTheirPlaces) {
  const std::vector<std::string> base = {"type=bar", "legend=0"};
  std::vector<std::string> titled = base;
  titled.insert(titled.end(), {"xtitle=Months", "ytitle=Sales", "y2title=Share", "max2=100"});
  Drawn plain(base, {1}, OneValue({{5}}));
  Drawn with(titled, {1}, OneValue({{5}}));
  // The title strips: under the row labels, and along the far left and right edges halfway
  // down, between the value texts.
  const gdi::RECT bottomStrip{100, kH - 18, 300, kH - 4};
  const gdi::RECT leftStrip{4, 128, 20, 160};
  const gdi::RECT rightStrip{kW - 20, 128, kW - 4, 160};
  EXPECT_GT(with.Ink(bottomStrip), plain.Ink(bottomStrip) + 20) << "X title under the labels";
  EXPECT_GT(with.Ink(leftStrip), plain.Ink(leftStrip) + 20) << "left title along its side";
  EXPECT_GT(with.Ink(rightStrip), plain.Ink(rightStrip) + 20) << "right title along its side";
}

TEST(ChartDrawing, MinorStepsAndTheirColour) {
  Drawn without({"type=bar", "legend=0", "min=0", "max=10", "step=5"}, {1}, OneValue({{0}}));
  Drawn with({"type=bar", "legend=0", "min=0", "max=10", "step=5", "minor=1"}, {1},
             OneValue({{0}}));
  const gdi::COLORREF minor = 0x00E8E8E8;  // the axis's minor step colour
  EXPECT_LT(without.Count(minor), 10);
  // Minor lines between the major ones (0, 5, 10), one step of the axis apart.
  std::vector<int> ys;
  for (int y = 0; y < kH; ++y)
    if (with.Pixel(kW / 2, y) == minor) ys.push_back(y);
  ASSERT_GE(ys.size(), 8u);
  EXPECT_NEAR(ys[1] - ys[0], ys[2] - ys[1], 1);
}

TEST(ChartDrawing, RightAxisCarriesItsColumns) {
  Drawn d({"type=bar", "legend=0", "min=0", "max=10", "min2=0", "max2=100", "right=2"}, {1, 1},
          OneValue({{10, 100}}));
  ASSERT_TRUE(d.ok());
  const gdi::RECT a = d.Box(d.ColumnColor(0)), b = d.Box(d.ColumnColor(1));
  EXPECT_NEAR(a.top, b.top, 1) << "10 of 10 on the left as high as 100 of 100 on the right";
  // The right axis's texts stand right of the plot.
  EXPECT_GT(d.Ink({b.right + 4, 0, kW, kH}), 20);
}

TEST(ChartDrawing, LegendInItsPlace) {
  struct Case {
    const char* place;
    int where;  // 0 right, 1 left, 2 top, 3 bottom
  };
  for (const Case& c : {Case{"legend=right", 0}, Case{"legend=left", 1}, Case{"legend=top", 2},
                        Case{"legend=bottom", 3}}) {
    // Values of 0 draw no bars, so the column's colour shows only in the legend's swatch.
    Drawn d({"type=bar", c.place}, {1}, OneValue({{0}}));
    const gdi::RECT s = d.Box(d.ColumnColor(0));
    ASSERT_GT(Height(s), 0) << c.place;
    const int cx = (s.left + s.right) / 2, cy = (s.top + s.bottom) / 2;
    switch (c.where) {
      case 0:
        EXPECT_GT(cx, kW * 3 / 4) << c.place;
        break;
      case 1:
        EXPECT_LT(cx, kW / 4) << c.place;
        break;
      case 2:
        EXPECT_LT(cy, kH / 4) << c.place;
        break;
      default:
        EXPECT_GT(cy, kH * 3 / 4) << c.place;
        break;
    }
  }
}

TEST(ChartDrawing, ColoursAndBackgroundFromTheDefinition) {
  Drawn d({"type=bar", "legend=0", "color1=FF0000", "background=FFFF00"}, {1}, OneValue({{5}}));
  EXPECT_EQ(d.Pixel(1, 1), gdi::RGB(255, 255, 0));
  EXPECT_GT(d.Count(gdi::RGB(255, 0, 0)), 100);
}

}  // namespace
