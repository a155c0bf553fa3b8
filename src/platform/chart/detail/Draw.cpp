// Drawing of bar and line charts: title on top, legend on the right, value axis on the left
// with grid lines at the major steps, row labels under the plot.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/chart/ChartProperties.h"
#include "platform/chart/detail/Store.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

namespace chart::detail {

namespace {

constexpr int32_t kMaxRows = 65535;
// Drawing coordinates are kept within this bound so that their differences cannot overflow.
constexpr PropValue kMaxCoord = 1 << 24;

int Coord(PropValue v) {
  return static_cast<int>(std::clamp<PropValue>(v, -kMaxCoord, kMaxCoord));
}

// A font object of the library selected into the DC for the lifetime of this guard.
class FontScope {
 public:
  FontScope(gdi::DC& dc, Handle fontObj) : dc_(dc) {
    gdi::LOGFONT lf;
    lf.lfHeight = -12;
    lf.lfWeight = 400;
    lf.lfFaceName = "Liberation Sans";
    gdi::COLORREF color = 0;
    if (const Obj* f = Find(fontObj)) {
      const PropValue h = Get(*f, kPropFontHeight);
      if (h > 0 && h < 1000) lf.lfHeight = -static_cast<int32_t>(h);
      if (Get(*f, kPropFontBold)) lf.lfWeight = 700;
      const std::string face = GetText(*f, kPropFontFace);
      if (!face.empty()) lf.lfFaceName = face;
      color = static_cast<gdi::COLORREF>(Get(*f, kPropFontColor) & 0xFFFFFF);
    }
    font_ = gdi::CreateFontIndirect(lf);
    old_ = dc_.SelectObject(font_);
    oldColor_ = dc_.SetTextColor(color);
  }
  ~FontScope() {
    dc_.SelectObject(old_);
    dc_.SetTextColor(oldColor_);
    gdi::DeleteObject(font_);
  }
  int Width(const std::string& s) const {
    gdi::SIZE sz{};
    dc_.GetTextExtentPoint32(s.data(), static_cast<int>(s.size()), &sz);
    return sz.cx;
  }
  int Height() const {
    gdi::SIZE sz{};
    dc_.GetTextExtentPoint32("Ag", 2, &sz);
    return sz.cy;
  }
  void Text(int x, int y, const std::string& s) {
    dc_.TextOut(x, y, s.data(), static_cast<int>(s.size()));
  }

 private:
  gdi::DC& dc_;
  gdi::HFONT font_;
  gdi::HGDIOBJ old_;
  gdi::COLORREF oldColor_;
};

void Fill(gdi::DC& dc, int l, int t, int r, int b, gdi::COLORREF color) {
  if (r <= l || b <= t) return;
  gdi::HBRUSH brush = gdi::CreateSolidBrush(color);
  dc.FillRect(gdi::RECT{l, t, r, b}, brush);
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

double NiceStep(double range) {
  if (!(range > 0) || !std::isfinite(range)) return 1;
  const double raw = range / 5;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / mag;
  return (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * mag;
}

std::string DefaultFormat(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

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
  const size_t nCols = std::min<size_t>(
      c.columns.size(), static_cast<size_t>(std::max<PropValue>(0, Get(c, kPropColumnCount))));
  int32_t nRows = static_cast<int32_t>(std::clamp<PropValue>(Get(c, kPropRowCount), 0, kMaxRows));
  if (nCols == 0) nRows = 0;

  // Gather the rows through the host's callbacks.
  auto goTop = reinterpret_cast<NavCallback>(Get(c, kPropGoTop));
  auto skip = reinterpret_cast<SkipCallback>(Get(c, kPropSkipper));
  const Obj* ax = Find(c.axisX);
  const Obj* ay = Find(c.axisYLeft);
  auto label = ax ? reinterpret_cast<LabelCallback>(Get(*ax, kPropLabelCallback)) : nullptr;
  auto format = ay ? reinterpret_cast<FormatCallback>(Get(*ay, kPropFormatCallback)) : nullptr;
  std::vector<std::vector<double>> values;
  std::vector<std::string> labels;
  const Handle self = c.self;
  if (nRows > 0 && goTop) goTop(self);
  for (int32_t r = 0; r < nRows; ++r) {
    const char* s = label ? label(c.axisX) : nullptr;
    labels.emplace_back(s ? s : "");
    std::vector<double> row(nCols, 0.0);
    for (size_t k = 0; k < nCols; ++k) {
      const Obj* col = Find(c.columns[k]);
      auto value = col ? reinterpret_cast<ValueCallback>(Get(*col, kPropValueCallback)) : nullptr;
      const double* p = value ? value(c.columns[k]) : nullptr;
      if (p && std::isfinite(p[0])) row[k] = p[0];
    }
    values.push_back(std::move(row));
    if (r + 1 < nRows && (!skip || skip(self, 1) == 0)) break;
  }
  // A callback may have deleted objects; look the chart up again.
  Obj* again = Find(self);
  if (!again) {
    *why = "chart deleted while drawing";
    return false;
  }
  Obj& cc = *again;
  nRows = static_cast<int32_t>(values.size());

  double lo = 0, hi = 0;
  for (const auto& row : values)
    for (double v : row) lo = std::min(lo, v), hi = std::max(hi, v);
  ay = Find(cc.axisYLeft);
  double step = NiceStep(hi - lo);
  if (ay) {
    if (HasProp(*ay, kPropMin)) lo = GetNumber(*ay, kPropMin, lo);
    if (HasProp(*ay, kPropMax)) hi = GetNumber(*ay, kPropMax, hi);
    if (HasProp(*ay, kPropStepMajor) && GetNumber(*ay, kPropStepMajor, 0) > 0)
      step = GetNumber(*ay, kPropStepMajor, step);
  }
  if (!(hi > lo)) hi = lo + 1;
  if ((hi - lo) / step > 100) step = NiceStep(hi - lo);
  // A range the host did not fix ends on whole steps, so the top bar sits under a grid line.
  if (!ay || !HasProp(*ay, kPropMax)) hi = std::ceil(hi / step - 1e-9) * step;
  if (!ay || !HasProp(*ay, kPropMin)) lo = std::floor(lo / step + 1e-9) * step;
  if (!(hi > lo)) hi = lo + step;
  const gdi::COLORREF gridColor =
      ay ? static_cast<gdi::COLORREF>(Get(*ay, kPropStepMajorColor) & 0xFFFFFF) : 0xC0C0C0;

  const int saved = dc->SaveDC();
  dc->IntersectClipRect(L, T, R, B);
  dc->SetBkMode(gdi::TRANSPARENT);
  dc->SetTextAlign(0);
  Fill(*dc, L, T, R, B, gdi::RGB(255, 255, 255));

  int top = T + 4, right = R - 4, bottom = B - 4, left = L + 4;
  const std::string title = GetText(cc, kPropTitle);
  if (!title.empty()) {
    FontScope f(*dc, cc.titleFont);
    f.Text(L + std::max(0, (R - L - f.Width(title)) / 2), top, title);
    top += f.Height() + 4;
  }
  if (Get(cc, kPropLegendVisible) && nCols > 0) {
    int width = 0, lineH = 0;
    for (size_t k = 0; k < nCols; ++k) {
      const Obj* col = Find(cc.columns[k]);
      if (!col) continue;
      FontScope f(*dc, static_cast<Handle>(Get(*col, kPropColumnTitleFont)));
      width = std::max(width, f.Width(GetText(*col, kPropColumnTitle)));
      lineH = std::max(lineH, f.Height());
    }
    const int legendW = width + 18;
    if (legendW < (right - left) / 2) {
      const int x = right - legendW;
      int y = top;
      for (size_t k = 0; k < nCols; ++k) {
        const Obj* col = Find(cc.columns[k]);
        if (!col) continue;
        Fill(*dc, x, y + 2, x + 10, y + 12,
             static_cast<gdi::COLORREF>(Get(*col, kPropColumnColor)));
        FontScope f(*dc, static_cast<Handle>(Get(*col, kPropColumnTitleFont)));
        f.Text(x + 14, y, GetText(*col, kPropColumnTitle));
        y += std::max(lineH, 12) + 2;
      }
      right = x - 6;
    }
  }

  // Value texts of the ticks, from the host's format callback when there is one.
  std::vector<std::pair<double, std::string>> ticks;
  for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9 && ticks.size() < 101;
       v += step) {
    const char* s = format ? format(cc.axisYLeft, v) : nullptr;
    ticks.emplace_back(v, s ? std::string(s) : DefaultFormat(v));
  }
  const Obj* axisY = Find(cc.axisYLeft);
  const Obj* axisX = Find(cc.axisX);
  const Handle yFont = axisY ? static_cast<Handle>(Get(*axisY, kPropYLabelFont)) : 0;
  const Handle xFont = axisX ? static_cast<Handle>(Get(*axisX, kPropXLabelFont)) : 0;
  int labelW = 0, yTextH = 0, xTextH = 0;
  {
    FontScope f(*dc, yFont);
    for (const auto& t : ticks) labelW = std::max(labelW, f.Width(t.second));
    yTextH = f.Height();
  }
  {
    FontScope f(*dc, xFont);
    xTextH = f.Height();
  }
  left += labelW + 6;
  bottom -= xTextH + 4;
  top += yTextH / 2;
  if (right - left < 4 || bottom - top < 4) {
    dc->RestoreDC(saved);
    return true;  // too small to show anything beyond the background
  }
  auto yOf = [&](double v) {
    const double t = (std::clamp(v, lo, hi) - lo) / (hi - lo);
    return bottom - static_cast<int>(std::lround(t * (bottom - top)));
  };
  {
    FontScope f(*dc, yFont);
    for (const auto& [v, text] : ticks) {
      const int y = yOf(v);
      Line(*dc, left, y, right, y, gridColor);
      f.Text(left - 4 - f.Width(text), y - yTextH / 2, text);
    }
  }
  Line(*dc, left, top, left, bottom, gdi::RGB(0, 0, 0));
  Line(*dc, left, bottom, right, bottom, gdi::RGB(0, 0, 0));

  if (nRows > 0) {
    const double group = static_cast<double>(right - left) / nRows;
    const int32_t type = static_cast<int32_t>(Get(cc, kPropChartType));
    const int zeroY = yOf(0);
    for (size_t k = 0; k < nCols; ++k) {
      const Obj* col = Find(cc.columns[k]);
      const gdi::COLORREF color =
          col ? static_cast<gdi::COLORREF>(Get(*col, kPropColumnColor)) : gdi::RGB(0, 0, 0);
      if (type == kChartLine) {
        std::vector<gdi::POINT> pts;
        for (int32_t r = 0; r < nRows; ++r)
          pts.push_back({left + static_cast<int>(group * (r + 0.5)), yOf(values[r][k])});
        gdi::HPEN pen = gdi::CreatePen(gdi::PS_SOLID, 2, color);
        gdi::HGDIOBJ old = dc->SelectObject(pen);
        dc->Polyline(pts.data(), static_cast<int>(pts.size()));
        dc->SelectObject(old);
        gdi::DeleteObject(pen);
        for (const auto& p : pts) Fill(*dc, p.x - 3, p.y - 3, p.x + 4, p.y + 4, color);
      } else {
        const double barW = group * 0.8 / static_cast<double>(nCols);
        for (int32_t r = 0; r < nRows; ++r) {
          const int x1 = left + static_cast<int>(group * r + group * 0.1 + barW * k);
          const int x2 = left + static_cast<int>(group * r + group * 0.1 + barW * (k + 1));
          const int y = yOf(values[r][k]);
          Fill(*dc, x1, std::min(y, zeroY), std::max(x2, x1 + 1), std::max(y, zeroY), color);
        }
      }
    }
    FontScope f(*dc, xFont);
    for (int32_t r = 0; r < nRows; ++r) {
      const std::string& s = labels[r];
      const int cx = left + static_cast<int>(group * (r + 0.5));
      f.Text(cx - f.Width(s) / 2, bottom + 3, s);
    }
  }
  dc->RestoreDC(saved);
  return true;
}

}  // namespace chart::detail
