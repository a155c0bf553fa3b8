#pragma once

#include <cmath>

namespace gdi::detail {

// The nearest whole number, a half away from zero (std::lround), for the coordinates and extents
// of drawing: far outside any page they are clamped to +-1e9 rather than overflowing. Text is
// measured and placed several times per output, so this spares the library call: the fraction
// left by truncation is exact.
inline int RoundToInt(double v) {
  if (!(v > -1e9)) return -1000000000;
  if (!(v < 1e9)) return 1000000000;
  const int t = static_cast<int>(v);
  const double fraction = v - t;
  return fraction >= 0.5 ? t + 1 : fraction <= -0.5 ? t - 1 : t;
}

// std::floor and std::ceil as an int, without the library call for values well inside an int
// (the truncation, moved by one where it went the other way).
inline int FloorToInt(double x) {
  if (!(x > -2e9 && x < 2e9)) return static_cast<int>(std::floor(x));
  const int t = static_cast<int>(x);
  return t > x ? t - 1 : t;
}
inline int CeilToInt(double x) {
  if (!(x > -2e9 && x < 2e9)) return static_cast<int>(std::ceil(x));
  const int t = static_cast<int>(x);
  return t < x ? t + 1 : t;
}

}  // namespace gdi::detail
