#pragma once
// Pixel rules shared by the raster target: raster operations, hatch patterns, pen styles.

#include <cstdint>

#include "platform/gdi/Types.h"

namespace gdi::detail {

// Applies a binary raster operation to 24-bit colours (0x00RRGGBB); the result is opaque.
inline std::uint32_t ApplyRop2(int rop, std::uint32_t d, std::uint32_t p) {
  d &= 0xFFFFFF;
  p &= 0xFFFFFF;
  std::uint32_t r;
  switch (rop) {
    case R2_BLACK:
      r = 0;
      break;
    case R2_NOTMERGEPEN:
      r = ~(d | p);
      break;
    case R2_MASKNOTPEN:
      r = d & ~p;
      break;
    case R2_NOTCOPYPEN:
      r = ~p;
      break;
    case R2_MASKPENNOT:
      r = p & ~d;
      break;
    case R2_NOT:
      r = ~d;
      break;
    case R2_XORPEN:
      r = d ^ p;
      break;
    case R2_NOTMASKPEN:
      r = ~(d & p);
      break;
    case R2_MASKPEN:
      r = d & p;
      break;
    case R2_NOTXORPEN:
      r = ~(d ^ p);
      break;
    case R2_NOP:
      r = d;
      break;
    case R2_MERGENOTPEN:
      r = d | ~p;
      break;
    case R2_MERGEPENNOT:
      r = p | ~d;
      break;
    case R2_MERGEPEN:
      r = d | p;
      break;
    case R2_WHITE:
      r = 0xFFFFFF;
      break;
    default:
      r = p;
      break;  // R2_COPYPEN
  }
  return 0xFF000000u | (r & 0xFFFFFF);
}

// 8 x 8 hatch patterns, one byte per row, bit 0x80 = leftmost pixel; aligned to device (0, 0).
inline bool HatchBit(int hatch, int x, int y) {
  static constexpr std::uint8_t kHatch[6][8] = {
      {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
      {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
      {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal (\)
      {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal (/)
      {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // cross
      {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
  };
  if (hatch < 0 || hatch > 5) return false;
  return (kHatch[hatch][y & 7] >> (7 - (x & 7))) & 1;
}

// On/off run lengths (pixels) of the cosmetic pen styles; null for solid.
inline const int* PenDashes(std::uint32_t style, int* count) {
  static constexpr int kDash[] = {18, 6};
  static constexpr int kDot[] = {3, 3};
  static constexpr int kDashDot[] = {9, 6, 3, 6};
  static constexpr int kDashDotDot[] = {9, 3, 3, 3, 3, 3};
  switch (style & PS_STYLE_MASK) {
    case PS_DASH:
      *count = 2;
      return kDash;
    case PS_DOT:
      *count = 2;
      return kDot;
    case PS_DASHDOT:
      *count = 4;
      return kDashDot;
    case PS_DASHDOTDOT:
      *count = 6;
      return kDashDotDot;
    default:
      *count = 0;
      return nullptr;
  }
}

// Converts a COLORREF (0x00BBGGRR) to the pixel layout 0xAARRGGBB.
inline std::uint32_t ToPixel(COLORREF c) {
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF FromPixel(std::uint32_t p) {
  return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

}  // namespace gdi::detail
