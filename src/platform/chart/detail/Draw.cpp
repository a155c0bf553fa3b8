// Drawing of a chart from its properties and the rows its host hands over: the title on top, the
// legend in its place, the value axes left (and right, when a column is plotted against it or
// the axis is set up) with their titles, major grid lines and minor ticks, the row labels and
// the X axis title under the plot; bars side by side or stacked, lines, areas, or a pie of the
// first series. Every value of a column (1 to its depth, at most 4) is a series of its own.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "platform/chart/ChartProperties.h"
#include "platform/chart/detail/Store.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

namespace chart::detail {

namespace {

// Bounds the rounds of callbacks and the memory for gathered rows, whatever row count the host
// sets.
constexpr int32_t kMaxRows = 65535;
// Drawing coordinates are kept within this bound so that their differences cannot overflow.
constexpr PropValue kMaxCoord = 1 << 24;
// Stands for a value the host did not supply or that was not finite; later steps recognise it with
// std::isfinite.
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// Clamps before narrowing: a cast to int first could cut off high bits and turn a huge coordinate
// into a small one.
int Coord(PropValue v) {
  return static_cast<int>(std::clamp<PropValue>(v, -kMaxCoord, kMaxCoord));
}

// A font object of the library selected into the DC for the lifetime of this guard; `upright`
// turns the text a quarter to the left (reading upwards).
class FontScope {
 public:
  // A handle that is 0 or dead gives the default font, so callers need not check it. Scopes on one
  // DC must end in reverse order, because each puts back what it found selected.
  FontScope(gdi::DC& dc, Handle fontObj, bool upright = false) : dc_(dc) {
    gdi::LOGFONT lf;
    lf.lfHeight = -12;
    lf.lfWeight = 400;
    lf.lfFaceName = "Liberation Sans";
    gdi::COLORREF color = 0;
    if (const Obj* f = Find(fontObj)) {
      const PropValue h = Get(*f, kPropFontHeight);
      // As in GDI, a negative height asks for the character height instead of the cell height.
      if (h > 0 && h < 1000) lf.lfHeight = -static_cast<int32_t>(h);
      if (Get(*f, kPropFontBold)) lf.lfWeight = 700;
      const std::string face = GetText(*f, kPropFontFace);
      if (!face.empty()) lf.lfFaceName = face;
      color = static_cast<gdi::COLORREF>(Get(*f, kPropFontColor) & 0xFFFFFF);
    }
    measure_ = gdi::CreateFontIndirect(lf);
    // 900 tenths of a degree make a quarter turn. The turned font is a second object; measure_
    // stays level so that lengths can still be read as widths.
    if (upright) lf.lfEscapement = lf.lfOrientation = 900;
    font_ = upright ? gdi::CreateFontIndirect(lf) : measure_;
    old_ = dc_.SelectObject(measure_);
    gdi::SIZE sz{};
    dc_.GetTextExtentPoint32("Ag", 2, &sz);
    height_ = sz.cy;
    if (upright) dc_.SelectObject(font_);
    oldColor_ = dc_.SetTextColor(color);
  }
  ~FontScope() {
    // A GDI object must not be deleted while it is selected, so the old font goes back first. For
    // level text both members name the same font, and the comparison avoids deleting it twice.
    dc_.SelectObject(old_);
    dc_.SetTextColor(oldColor_);
    if (font_ != measure_) gdi::DeleteObject(font_);
    gdi::DeleteObject(measure_);
  }
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

  // The length of a text along its line (measured upright for turned text too).
  int Width(const std::string& s) const {
    // Puts back whatever font was selected, so a turned scope can measure between drawings.
    gdi::HGDIOBJ now = dc_.SelectObject(measure_);
    gdi::SIZE sz{};
    dc_.GetTextExtentPoint32(s.data(), static_cast<int>(s.size()), &sz);
    dc_.SelectObject(now);
    return sz.cx;
  }
  int Height() const { return height_; }
  void Text(int x, int y, const std::string& s) {
    dc_.TextOut(x, y, s.data(), static_cast<int>(s.size()));
  }

 private:
  gdi::DC& dc_;
  gdi::HFONT measure_, font_;
  gdi::HGDIOBJ old_;
  gdi::COLORREF oldColor_;
  int height_ = 0;
};

// Fills l..r-1, t..b-1. Drawn as a rectangle without a pen (which covers one pixel less to the
// right and below), so that page recordings replayed into an export keep it.
void Fill(gdi::DC& dc, int l, int t, int r, int b, gdi::COLORREF color) {
  // Empty areas draw nothing, which is also how a bar of value zero disappears. Fill(10, 5, 20, 8)
  // passes 21 and 9 to Rectangle and covers columns 10 to 19 and rows 5 to 7.
  if (r <= l || b <= t) return;
  gdi::HBRUSH brush = gdi::CreateSolidBrush(color);
  gdi::HGDIOBJ oldBrush = dc.SelectObject(brush);
  gdi::HGDIOBJ oldPen = dc.SelectObject(gdi::GetStockObject(gdi::NULL_PEN));
  dc.Rectangle(l, t, r + 1, b + 1);
  dc.SelectObject(oldPen);
  dc.SelectObject(oldBrush);
  gdi::DeleteObject(brush);
}

void Line(gdi::DC& dc, int x1, int y1, int x2, int y2, gdi::COLORREF color, int width = 1) {
  gdi::HPEN pen = gdi::CreatePen(gdi::PS_SOLID, width, color);
  gdi::HGDIOBJ old = dc.SelectObject(pen);
  dc.MoveToEx(x1, y1);
  dc.LineTo(x2, y2);
  dc.SelectObject(old);
  gdi::DeleteObject(pen);
}

// A filled shape in `color` with a thin darker outline.
class ShapeScope {
 public:
  // Shapes drawn while this guard lives use its brush and pen; the destructor deselects both
  // before deleting them.
  ShapeScope(gdi::DC& dc, gdi::COLORREF color) : dc_(dc) {
    brush_ = gdi::CreateSolidBrush(color);
    pen_ = gdi::CreatePen(gdi::PS_SOLID, 1, Darker(color));
    oldBrush_ = dc_.SelectObject(brush_);
    oldPen_ = dc_.SelectObject(pen_);
  }
  ~ShapeScope() {
    dc_.SelectObject(oldBrush_);
    dc_.SelectObject(oldPen_);
    gdi::DeleteObject(brush_);
    gdi::DeleteObject(pen_);
  }
  ShapeScope(const ShapeScope&) = delete;
  ShapeScope& operator=(const ShapeScope&) = delete;
  static gdi::COLORREF Darker(gdi::COLORREF c) {
    return gdi::RGB(gdi::GetRValue(c) * 3 / 4, gdi::GetGValue(c) * 3 / 4,
                    gdi::GetBValue(c) * 3 / 4);
  }

 private:
  gdi::DC& dc_;
  gdi::HBRUSH brush_;
  gdi::HPEN pen_;
  gdi::HGDIOBJ oldBrush_, oldPen_;
};

// The colour of value n (from 0) of a series colour: the first as it is, the others lighter.
gdi::COLORREF Shade(gdi::COLORREF c, int n) {
  // Moves a channel n fifths of the way to 255: 100 with n = 2 becomes 100 + 155 * 2 / 5 = 162. A
  // column has at most four values, so n ends at 3, short of plain white.
  auto lift = [n](int v) { return v + (255 - v) * n / 5; };
  return gdi::RGB(lift(gdi::GetRValue(c)), lift(gdi::GetGValue(c)), lift(gdi::GetBValue(c)));
}

// Rounds a fifth of the range up to 1, 2, 5 or 10 times a power of ten. A range of 70 gives raw =
// 14, mag = 10 and f = 1.4, hence a step of 20. A range that is not positive and finite has no
// usable logarithm and gives 1.
double NiceStep(double range) {
  if (!(range > 0) || !std::isfinite(range)) return 1;
  const double raw = range / 5;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / mag;
  return (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * mag;
}

// %g keeps six significant digits, so 0.5 stays as it is and 1234567 becomes 1.23457e+06.
std::string DefaultFormat(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// One value axis: its range, steps and the texts of its major ticks.
struct Scale {
  // Null when the axis object no longer exists; the methods then work with default steps, fonts
  // and texts.
  const Obj* axis = nullptr;
  Handle handle = 0;
  bool used = false;  // a series is plotted against it, or the host set it up
  double lo = 0, hi = 0, step = 1, minor = 0;
  std::vector<std::pair<double, std::string>> ticks;
  // Widest tick text in pixels, 0 until MakeTicks has run. Settle must come before MakeTicks,
  // which needs lo, hi and step.
  int labelWidth = 0;

  // Range of the data it carries, then what the host fixed, ending on whole steps otherwise.
  void Settle(double dataLo, double dataHi) {
    // Zero is drawn into the range to give bars and areas their base line, unless the host fixes
    // an end that excludes it.
    lo = std::min(0.0, dataLo);
    hi = std::max(0.0, dataHi);
    const bool fixedMin = axis && HasProp(*axis, kPropMin);
    const bool fixedMax = axis && HasProp(*axis, kPropMax);
    if (fixedMin) lo = GetNumber(*axis, kPropMin, lo);
    if (fixedMax) hi = GetNumber(*axis, kPropMax, hi);
    // No data beside zero, or a fixed minimum at or above the maximum, would leave an empty range,
    // so one unit is added.
    if (!(hi > lo)) hi = lo + 1;
    step = NiceStep(hi - lo);
    if (axis && GetNumber(*axis, kPropStepMajor, 0) > 0) step = GetNumber(*axis, kPropStepMajor, 1);
    // A host step that cuts the range into more than 100 parts is dropped: 0 to 1000 in steps of
    // 0.5 would make 2000, so 200 is used.
    if (!(step > 0) || (hi - lo) / step > 100) step = NiceStep(hi - lo);
    // Data up to 73 with a step of 20 ends at ceil(3.65) * 20 = 80. The 1e-9 stops rounding error
    // from pushing an end that already lies on a step one step further. An end fixed by the host
    // is not rounded.
    if (!fixedMax) hi = std::ceil(hi / step - 1e-9) * step;
    if (!fixedMin) lo = std::floor(lo / step + 1e-9) * step;
    // Guards once more against an empty range, because yOf divides by hi - lo.
    if (!(hi > lo)) hi = lo + step;
    minor = axis ? GetNumber(*axis, kPropStepMinor, 0) : 0;
    // 0 switches minor steps off; this happens when they are no finer than the major ones or would
    // number more than 500.
    if (!(minor > 0) || minor >= step || (hi - lo) / minor > 500) minor = 0;
  }
  void MakeTicks(gdi::DC& dc) {
    auto format =
        axis ? reinterpret_cast<FormatCallback>(Get(*axis, kPropFormatCallback)) : nullptr;
    // Starts at the first multiple of step not below lo: a fixed minimum of 3 with step 5 has its
    // first tick at 5. The count limit also ends the loop when v is so large that adding step no
    // longer changes it.
    for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9 && ticks.size() < 101;
         v += step) {
      // Repeated addition can leave a tiny remainder where zero is meant; it is replaced by 0 so
      // that the text reads properly.
      const double shown = std::fabs(v) < step * 1e-9 ? 0 : v;
      // The text is copied in the next statement, so the callback may reuse its buffer. A null
      // answer falls back to DefaultFormat.
      const char* s = format ? format(handle, shown) : nullptr;
      ticks.emplace_back(shown, s ? std::string(s) : DefaultFormat(shown));
    }
    FontScope f(dc, LabelFont());
    for (const auto& t : ticks) labelWidth = std::max(labelWidth, f.Width(t.second));
  }
  Handle LabelFont() const { return axis ? static_cast<Handle>(Get(*axis, kPropYLabelFont)) : 0; }
  Handle TitleFont() const { return axis ? static_cast<Handle>(Get(*axis, kPropYTitleFont)) : 0; }
  std::string Title() const { return axis ? GetText(*axis, kPropAxisTitle) : std::string(); }
  // True when the host set anything on the axis itself.
  bool SetUp() const {
    // Lets a right axis appear although no series is plotted against it.
    return axis && (HasProp(*axis, kPropMin) || HasProp(*axis, kPropMax) ||
                    HasProp(*axis, kPropStepMajor) || !Title().empty());
  }
};

// column and slot locate a value at values[row][column * 4 + slot]; slot counts from 0 within the
// column's depth.
struct Series {
  size_t column;
  int slot;
  bool right;
  gdi::COLORREF color;
  std::string title;
  Handle font;
};

// A colour set on the chart for this position wins over the column's own, but only when bit
// 0x1000000 marks it as set. Without a column the answer is black.
gdi::COLORREF ColorOf(const Obj& chartObj, const Obj* col, size_t k) {
  const PropValue own = Get(chartObj, kPropSeriesColor, static_cast<int32_t>(k));
  if (own & 0x1000000) return static_cast<gdi::COLORREF>(own & 0xFFFFFF);
  return col ? static_cast<gdi::COLORREF>(Get(*col, kPropColumnColor) & 0xFFFFFF) : 0;
}

// The two vectors run in parallel: fonts[i] belongs to entries[i], so they must grow together.
struct Legend {
  std::vector<std::pair<std::string, gdi::COLORREF>> entries;
  std::vector<Handle> fonts;
};

// Draws the legend's entries in `area` (a column of entries at the sides, a row at the top and
// bottom); answers the part of the area they took.
gdi::RECT DrawLegend(gdi::DC& dc, const Legend& legend, int place, const gdi::RECT& area,
                     bool draw) {
  // DrawChart calls this twice with the same area, first without draw to see whether the legend
  // fits and then to draw it. The measuring is common to both calls, so the sizes agree.
  int lineH = 12, widest = 0;
  std::vector<int> widths;
  for (size_t i = 0; i < legend.entries.size(); ++i) {
    FontScope f(dc, legend.fonts[i]);
    widths.push_back(f.Width(legend.entries[i].first));
    widest = std::max(widest, widths.back());
    lineH = std::max(lineH, f.Height());
  }
  const bool vertical = place == kLegendRight || place == kLegendLeft;
  int w = 0, h = 0;
  if (vertical) {
    w = widest + 18;
    h = static_cast<int>(legend.entries.size()) * (lineH + 2);
  } else {
    // An entry with a text of 40 pixels takes 66: the text starts 14 in, after the coloured
    // square, and 12 separate it from the next entry.
    for (int width : widths) w += width + 26;
    h = lineH + 2;
  }
  gdi::RECT r{};
  switch (place) {
    case kLegendLeft:
      r = gdi::RECT{area.left, area.top, area.left + w, area.top + h};
      break;
    case kLegendTop:
      // The offset is held at 0, so a row wider than the area starts at its left edge.
      r = gdi::RECT{area.left + std::max(0, (area.right - area.left - w) / 2), area.top, 0, 0};
      r.right = r.left + w, r.bottom = r.top + h;
      break;
    case kLegendBottom:
      r = gdi::RECT{area.left + std::max(0, (area.right - area.left - w) / 2), area.bottom - h, 0,
                    area.bottom};
      r.right = r.left + w;
      break;
    default:
      r = gdi::RECT{area.right - w, area.top, area.right, area.top + h};
      break;
  }
  if (!draw) return r;
  int x = r.left, y = r.top;
  for (size_t i = 0; i < legend.entries.size(); ++i) {
    const int sy = y + std::max(0, (lineH - 10) / 2);
    Fill(dc, x, sy, x + 10, sy + 10, legend.entries[i].second);
    FontScope f(dc, legend.fonts[i]);
    f.Text(x + 14, y, legend.entries[i].first);
    if (vertical)
      y += lineH + 2;
    else
      x += widths[i] + 26;
  }
  return r;
}

// A pie of the first series: one slice per row, clockwise from the top, in the palette's order.
void DrawPie(gdi::DC& dc, const std::vector<double>& values,
             const std::vector<gdi::COLORREF>& colors, const gdi::RECT& area) {
  // Only positive finite values count, and the slice loop skips the same ones. The row index still
  // advances there, so a slice keeps the colour its row has in the legend.
  double total = 0;
  for (double v : values)
    if (v > 0 && std::isfinite(v)) total += v;
  const int d = std::min(area.right - area.left, area.bottom - area.top) - 4;
  if (!(total > 0) || d < 4) return;
  const int cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
  const int l = cx - d / 2, t = cy - d / 2, r = l + d, b = t + d;
  constexpr double kPi = 3.14159265358979323846;
  double angle = kPi / 2;  // the top
  for (size_t i = 0; i < values.size(); ++i) {
    const double v = values[i];
    if (!(v > 0) || !std::isfinite(v)) continue;
    ShapeScope shape(dc, colors[i]);
    // A value that makes up the whole would have both radials in the same direction, leaving the
    // slice ambiguous, so a full ellipse is drawn instead. What remains for other rows is too thin
    // to show.
    if (v >= total * (1 - 1e-9)) {
      dc.Ellipse(l, t, r, b);
      break;
    }
    // Angles fall because the pie goes clockwise. Values 1 and 3 give a first slice from 90 to 0
    // degrees and a second from 0 to -270.
    const double end = angle - v / total * 2 * kPi;
    auto at = [&](double a) {
      // y is subtracted because device rows grow downwards. The points lie d from the centre,
      // twice the radius; Pie needs only their direction, and the distance makes the rounded
      // direction more exact.
      return gdi::POINT{cx + static_cast<int>(std::lround(std::cos(a) * d)),
                        cy - static_cast<int>(std::lround(std::sin(a) * d))};
    };
    // A pie runs counter-clockwise from its first radial to its second.
    const gdi::POINT from = at(end), to = at(angle);
    dc.Pie(l, t, r, b, from.x, from.y, to.x, to.y);
    angle = end;
  }
}

}  // namespace

// Gathers the rows, settles the axis ranges, then takes title, legend and axis texts off the free
// area until the plot remains. The exits that return false come before the DC is changed; later
// ones restore it and return true, even when no room is left for a plot.
bool DrawChart(Obj& c, std::string* why) {
  auto* dc = reinterpret_cast<gdi::DC*>(Get(c, kPropDC));
  if (!dc) {
    *why = "no device context to draw the chart into";
    return false;
  }
  const int L = Coord(Get(c, kPropLeft)), T = Coord(Get(c, kPropTop));
  const int R = Coord(Get(c, kPropRight)), B = Coord(Get(c, kPropBottom));
  if (R <= L || B <= T) {
    *why = "empty chart rectangle";
    return false;
  }
  // A column count never set reads as 0, so columns alone show no data. The lower bound of 0 keeps
  // a negative count from turning into a huge size_t.
  const size_t nCols = std::min<size_t>(
      c.columns.size(), static_cast<size_t>(std::max<PropValue>(0, Get(c, kPropColumnCount))));
  int32_t nRows = static_cast<int32_t>(std::clamp<PropValue>(Get(c, kPropRowCount), 0, kMaxRows));
  if (nCols == 0) nRows = 0;
  // Held between 1 and 4 below, because a row reserves four slots for a column.
  std::vector<int> depth(nCols, 1);
  for (size_t k = 0; k < nCols; ++k)
    if (const Obj* col = Find(c.columns[k]))
      depth[k] = static_cast<int>(std::clamp<PropValue>(Get(*col, kPropDepth), 1, 4));

  // Gather the rows through the host's callbacks: every value of every column.
  auto goTop = reinterpret_cast<NavCallback>(Get(c, kPropGoTop));
  auto skip = reinterpret_cast<SkipCallback>(Get(c, kPropSkipper));
  const Obj* ax = Find(c.axisX);
  auto label = ax ? reinterpret_cast<LabelCallback>(Get(*ax, kPropLabelCallback)) : nullptr;
  std::vector<std::vector<double>> values;  // [row][column * 4 + slot]
  std::vector<std::string> labels;
  // The handles are copied before the first callback. Host code may delete the chart or change its
  // column list, so c must not be touched again until the chart has been looked up anew.
  const Handle self = c.self;
  const std::vector<Handle> columns(c.columns.begin(), c.columns.begin() + nCols);
  const Handle axisXHandle = c.axisX;
  // The host sees a fixed order: to the top once, then for a row its label, the values of the
  // columns from first to last, and a skip to the next row.
  if (nRows > 0 && goTop) goTop(self);
  for (int32_t r = 0; r < nRows; ++r) {
    // A missing label becomes an empty text, which keeps labels as long as values.
    const char* s = label ? label(axisXHandle) : nullptr;
    labels.emplace_back(s ? s : "");
    std::vector<double> row(nCols * 4, kMissing);
    for (size_t k = 0; k < nCols; ++k) {
      // Looked up again for each row, since a callback may have deleted the column; its values
      // then stay missing.
      const Obj* col = Find(columns[k]);
      auto value = col ? reinterpret_cast<ValueCallback>(Get(*col, kPropValueCallback)) : nullptr;
      const double* p = value ? value(columns[k]) : nullptr;
      // Reads no further than the column's depth, so the host's array needs only that many values.
      for (int n = 0; p && n < depth[k]; ++n)
        if (std::isfinite(p[n])) row[k * 4 + n] = p[n];
    }
    values.push_back(std::move(row));
    // A skipper answering anything but 0 ends the data early, and without a skipper only the first
    // row is read. No skip is requested after the last row.
    if (r + 1 < nRows && (!skip || skip(self, 1) == 0)) break;
  }
  // A callback may have deleted objects; look the chart up again.
  Obj* again = Find(self);
  if (!again) {
    *why = "chart deleted while drawing";
    return false;
  }
  Obj& cc = *again;
  // From here nRows counts the rows really gathered, which keeps the indexes into values and
  // labels in range.
  nRows = static_cast<int32_t>(values.size());
  const int32_t type = static_cast<int32_t>(Get(cc, kPropChartType));

  // The series: each value of each column, against the axis its column is set to.
  std::vector<Series> series;
  const PropValue rightMask = Get(cc, kPropRightColumns);
  for (size_t k = 0; k < nCols && k < cc.columns.size(); ++k) {
    const Obj* col = Find(cc.columns[k]);
    // Either the chart's mask or the column's own property chooses the right axis. Columns after
    // the 62nd have no bit and depend on the property alone.
    const bool right = (k < 62 && (rightMask >> k & 1)) || (col && Get(*col, kPropColumnOnRight));
    const std::string title = col ? GetText(*col, kPropColumnTitle) : std::string();
    const gdi::COLORREF color = ColorOf(cc, col, k);
    const Handle font = col ? static_cast<Handle>(Get(*col, kPropColumnTitleFont)) : 0;
    for (int n = 0; n < depth[k]; ++n)
      series.push_back(Series{k, n, right, Shade(color, n),
                              n == 0 ? title : title + " (" + std::to_string(n + 1) + ")", font});
  }
  auto valueOf = [&](int32_t r, const Series& s) { return values[r][s.column * 4 + s.slot]; };

  Scale left, right;
  left.axis = Find(cc.axisYLeft), left.handle = cc.axisYLeft;
  right.axis = Find(cc.axisYRight), right.handle = cc.axisYRight;
  for (Scale* sc : {&left, &right}) {
    const bool isRight = sc == &right;
    double lo = 0, hi = 0;
    for (int32_t r = 0; r < nRows; ++r) {
      // Stacks grow up from zero with positive values and down with negative ones. A row of 3, -2
      // and 4 needs the range -2 to 7, which the single smallest and largest values would not
      // show.
      double up = 0, down = 0;
      for (const Series& s : series) {
        if (s.right != isRight) continue;
        sc->used = true;
        const double v = valueOf(r, s);
        if (!std::isfinite(v)) continue;
        if (type == kChartStacked) {
          (v >= 0 ? up : down) += v;
        } else {
          lo = std::min(lo, v), hi = std::max(hi, v);
        }
      }
      if (type == kChartStacked) lo = std::min(lo, down), hi = std::max(hi, up);
    }
    if (!isRight && !sc->used) sc->used = true;  // the left axis always shows
    if (isRight && sc->SetUp()) sc->used = true;
    sc->Settle(lo, hi);
  }

  // The clip region and text modes set below last until RestoreDC(saved), so a return added after
  // this point must call it too.
  const int saved = dc->SaveDC();
  dc->IntersectClipRect(L, T, R, B);
  dc->SetBkMode(gdi::TRANSPARENT);
  dc->SetTextAlign(0);
  const PropValue background = Get(cc, kPropBackground);
  Fill(*dc, L, T, R, B,
       (background & 0x1000000) ? static_cast<gdi::COLORREF>(background & 0xFFFFFF)
                                : gdi::RGB(255, 255, 255));

  // area is the space still free. The steps below take their strips from it in turn, so their
  // order is the layout: the legend lies below the title, and the axis titles lie inside what the
  // legend leaves.
  gdi::RECT area{L + 4, T + 4, R - 4, B - 4};
  const std::string title = GetText(cc, kPropTitle);
  if (!title.empty()) {
    FontScope f(*dc, cc.titleFont);
    f.Text(L + std::max(0, (R - L - f.Width(title)) / 2), area.top, title);
    area.top += f.Height() + 4;
  }

  // The legend: the series, or for a pie the rows.
  Legend legend;
  std::vector<gdi::COLORREF> sliceColors;
  if (type == kChartPie) {
    static const gdi::COLORREF kSlices[] = {0x00B46414, 0x002878DC, 0x0032A032, 0x001E1EC8,
                                            0x00A05096, 0x00A0A000, 0x00606060, 0x000090E0};
    const Handle font = series.empty() ? 0 : series[0].font;
    for (int32_t r = 0; r < nRows; ++r) {
      // For a pie the index of this property counts rows, not columns, since a slice stands for a
      // row.
      const PropValue own = Get(cc, kPropSeriesColor, r);
      sliceColors.push_back((own & 0x1000000) ? static_cast<gdi::COLORREF>(own & 0xFFFFFF)
                                              : kSlices[r % std::size(kSlices)]);
      legend.entries.emplace_back(labels[r], sliceColors.back());
      legend.fonts.push_back(font);
    }
  } else {
    for (const Series& s : series) {
      legend.entries.emplace_back(s.title, s.color);
      legend.fonts.push_back(s.font);
    }
  }
  if (Get(cc, kPropLegendVisible) && !legend.entries.empty()) {
    const int place = static_cast<int>(Get(cc, kPropLegendPlace));
    const gdi::RECT taken = DrawLegend(*dc, legend, place, area, false);
    // At the top or bottom the legend must stay under a third of the height, at a side under half
    // the width. Otherwise it is left out and the plot keeps the room.
    const bool fits = (place == kLegendTop || place == kLegendBottom)
                          ? taken.bottom - taken.top < (area.bottom - area.top) / 3
                          : taken.right - taken.left < (area.right - area.left) / 2;
    if (fits) {
      DrawLegend(*dc, legend, place, area, true);
      switch (place) {
        case kLegendLeft:
          area.left = taken.right + 6;
          break;
        case kLegendTop:
          area.top = taken.bottom + 4;
          break;
        case kLegendBottom:
          area.bottom = taken.top - 4;
          break;
        default:
          area.right = taken.left - 6;
          break;
      }
    }
  }

  // Leaves before any axis is laid out, so a pie does not call the format callbacks.
  if (type == kChartPie) {
    std::vector<double> first;
    if (!series.empty())
      for (int32_t r = 0; r < nRows; ++r) first.push_back(valueOf(r, series[0]));
    DrawPie(*dc, first, sliceColors, area);
    dc->RestoreDC(saved);
    return true;
  }

  // Axis titles: the X axis's under everything, the value axes' turned along their sides.
  const Obj* axisX = Find(cc.axisX);
  const std::string xTitle = axisX ? GetText(*axisX, kPropXAxisTitle) : std::string();
  if (!xTitle.empty()) {
    FontScope f(*dc, static_cast<Handle>(Get(*axisX, kPropXTitleFont)));
    area.bottom -= f.Height() + 2;
    f.Text(area.left + std::max(0, (area.right - area.left - f.Width(xTitle)) / 2), area.bottom + 2,
           xTitle);
  }
  for (Scale* sc : {&left, &right}) {
    const std::string t = sc->Title();
    if (!sc->used || t.empty()) continue;
    FontScope f(*dc, sc->TitleFont(), true);
    const int w = f.Width(t);
    // Turned text starts at its lower end and runs upwards, so half its length is added below the
    // middle.
    const int y = (area.top + area.bottom) / 2 + w / 2;
    if (sc == &left) {
      f.Text(area.left, y, t);
      area.left += f.Height() + 4;
    } else {
      // Text is placed by its left edge, so the right title's strip is taken off first and then
      // written into, the reverse of the left side.
      area.right -= f.Height() + 4;
      f.Text(area.right + 4, y, t);
    }
  }

  // Must run before plotL and plotR are computed, as both depend on labelWidth.
  left.MakeTicks(*dc);
  if (right.used) right.MakeTicks(*dc);
  const Handle xFont = axisX ? static_cast<Handle>(Get(*axisX, kPropXLabelFont)) : 0;
  int xTextH = 0, yTextH = 0;
  {
    FontScope f(*dc, xFont);
    xTextH = f.Height();
  }
  {
    FontScope f(*dc, left.LabelFont());
    yTextH = f.Height();
  }
  const int plotL = area.left + left.labelWidth + 6;
  const int plotR = area.right - (right.used ? right.labelWidth + 6 : 0);
  const int plotB = area.bottom - xTextH - 4;
  // Leaves half a text line above the plot, because the text of the topmost grid line is centred
  // on that line.
  const int plotT = area.top + yTextH / 2;
  if (plotR - plotL < 4 || plotB - plotT < 4) {
    dc->RestoreDC(saved);
    return true;  // too small to show anything beyond the background
  }
  auto yOf = [&](const Scale& sc, double v) {
    // Values outside the range are pinned to its edge, so they stay within the plot. With a range
    // of 0 to 80, plotT = 10 and plotB = 210, the value 20 gives t = 0.25 and y = 210 - 50 = 160.
    const double t = (std::clamp(v, sc.lo, sc.hi) - sc.lo) / (sc.hi - sc.lo);
    return plotB - static_cast<int>(std::lround(t * (plotB - plotT)));
  };

  // Minor steps as light lines and ticks, then the major grid with the value texts.
  for (Scale* sc : {&left, &right}) {
    if (!sc->used) continue;
    const bool isLeft = sc == &left;
    if (sc->minor > 0) {
      const gdi::COLORREF mc =
          sc->axis ? static_cast<gdi::COLORREF>(Get(*sc->axis, kPropStepMinorColor) & 0xFFFFFF)
                   : 0xE8E8E8;
      for (double v = std::ceil(sc->lo / sc->minor - 1e-9) * sc->minor; v <= sc->hi + 1e-9;
           v += sc->minor) {
        const int y = yOf(*sc, v);
        // Only the left axis draws lines across the plot. The right axis gets short ticks, so two
        // different step widths do not produce two overlapping grids.
        if (isLeft) Line(*dc, plotL + 1, y, plotR, y, mc);
        const int x = isLeft ? plotL : plotR;
        Line(*dc, isLeft ? x - 3 : x, y, isLeft ? x : x + 4, y, gdi::RGB(0, 0, 0));
      }
    }
    const gdi::COLORREF gc =
        sc->axis ? static_cast<gdi::COLORREF>(Get(*sc->axis, kPropStepMajorColor) & 0xFFFFFF)
                 : 0xC0C0C0;
    FontScope f(*dc, sc->LabelFont());
    for (const auto& [v, text] : sc->ticks) {
      const int y = yOf(*sc, v);
      if (isLeft) {
        Line(*dc, plotL, y, plotR, y, gc);
        f.Text(plotL - 4 - f.Width(text), y - yTextH / 2, text);
      } else {
        Line(*dc, plotR, y, plotR + 5, y, gdi::RGB(0, 0, 0));
        f.Text(plotR + 6, y - yTextH / 2, text);
      }
    }
  }
  // Drawn after the grid so that the axis lines lie on top of it.
  Line(*dc, plotL, plotT, plotL, plotB, gdi::RGB(0, 0, 0));
  Line(*dc, plotL, plotB, plotR, plotB, gdi::RGB(0, 0, 0));
  if (right.used) Line(*dc, plotR, plotT, plotR, plotB, gdi::RGB(0, 0, 0));

  if (nRows > 0 && !series.empty()) {
    // Kept as a fraction and rounded only for single positions, so errors do not add up over many
    // rows.
    const double group = static_cast<double>(plotR - plotL) / nRows;
    auto centre = [&](int32_t r) { return plotL + static_cast<int>(group * (r + 0.5)); };
    if (type == kChartBar || type == kChartStacked) {
      // Stacked bars: one stack per axis in use, side by side.
      const int stacks = type == kChartStacked ? (left.used && right.used ? 2 : 1) : 0;
      const int slots = type == kChartStacked ? stacks : static_cast<int>(series.size());
      // A tenth of the group stays free on each side. With group = 25 and two series barW is 10,
      // and the second bar of the second row runs from 37 to 47 past plotL, both cut down from a
      // half.
      const double barW = group * 0.8 / slots;
      for (int32_t r = 0; r < nRows; ++r) {
        double up[2] = {0, 0}, down[2] = {0, 0};
        for (size_t i = 0; i < series.size(); ++i) {
          const Series& s = series[i];
          const Scale& sc = s.right ? right : left;
          const double v = valueOf(r, s);
          if (!std::isfinite(v)) continue;
          const int slot =
              type == kChartStacked ? (stacks == 2 && s.right ? 1 : 0) : static_cast<int>(i);
          const int x1 = plotL + static_cast<int>(group * r + group * 0.1 + barW * slot);
          const int x2 = plotL + static_cast<int>(group * r + group * 0.1 + barW * (slot + 1));
          double from = 0, to = v;
          if (type == kChartStacked) {
            // base is a reference, so setting it to the new end moves the start for the next
            // series. 3 followed by 4 draws 0 to 3 and then 3 to 7; negative values and the right
            // axis have sums of their own.
            double& base = (v >= 0 ? up : down)[s.right ? 1 : 0];
            from = base, to = base + v, base = to;
          }
          const int y1 = yOf(sc, from), y2 = yOf(sc, to);
          // A bar is at least one pixel wide even with very many rows. The two ends are sorted
          // because a negative value ends below its start.
          Fill(*dc, x1, std::min(y1, y2), std::max(x2, x1 + 1), std::max(y1, y2), s.color);
        }
      }
    } else {
      for (const Series& s : series) {
        const Scale& sc = s.right ? right : left;
        // When zero lies outside a fixed range, yOf pins it to the nearer edge and areas close
        // there.
        const int zeroY = yOf(sc, 0);
        // A missing value breaks the line (or the area) into runs.
        std::vector<std::vector<gdi::POINT>> runs(1);
        std::vector<std::vector<int32_t>> rows(1);
        for (int32_t r = 0; r < nRows; ++r) {
          const double v = valueOf(r, s);
          if (!std::isfinite(v)) {
            // A new run begins only when the current one has points, so neighbouring gaps add no
            // empty runs. A missing last row can still leave one, which the drawing loop skips.
            if (!runs.back().empty()) runs.emplace_back(), rows.emplace_back();
            continue;
          }
          runs.back().push_back({centre(r), yOf(sc, v)});
          rows.back().push_back(r);
        }
        for (const auto& run : runs) {
          if (run.empty()) continue;
          if (type == kChartArea) {
            std::vector<gdi::POINT> shape = run;
            // Closes the outline along the zero line, from under the last point back to under the
            // first.
            shape.push_back({run.back().x, zeroY});
            shape.push_back({run.front().x, zeroY});
            ShapeScope fill(*dc, s.color);
            dc->Polygon(shape.data(), static_cast<int>(shape.size()));
          } else {
            gdi::HPEN pen = gdi::CreatePen(gdi::PS_SOLID, 2, s.color);
            gdi::HGDIOBJ old = dc->SelectObject(pen);
            dc->Polyline(run.data(), static_cast<int>(run.size()));
            dc->SelectObject(old);
            gdi::DeleteObject(pen);
            // Squares of 7 by 7 pixels mark the points and keep a run of a single row visible,
            // where there is no line.
            for (const auto& p : run) Fill(*dc, p.x - 3, p.y - 3, p.x + 4, p.y + 4, s.color);
          }
        }
      }
    }
    FontScope f(*dc, xFont);
    for (int32_t r = 0; r < nRows; ++r) {
      const std::string& s = labels[r];
      // Centred on the middle of the row's group, the same x that line and area points use.
      f.Text(centre(r) - f.Width(s) / 2, plotB + 3, s);
    }
  }
  dc->RestoreDC(saved);
  return true;
}

}  // namespace chart::detail
