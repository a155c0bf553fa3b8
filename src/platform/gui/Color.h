// Colours of the window layer: 24-bit RGB, packed the window system's way (0x00BBGGRR).
#pragma once

#include <cstdint>

namespace gui {

struct Color {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  // Answers the packed form 0x00BBGGRR.
  std::uint32_t ColorRef() const {
    return static_cast<std::uint32_t>(red) | (static_cast<std::uint32_t>(green) << 8) |
           (static_cast<std::uint32_t>(blue) << 16);
  }
  static Color FromColorRef(std::uint32_t c) {
    return {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
            static_cast<std::uint8_t>((c >> 16) & 0xFF)};
  }
  friend bool operator==(const Color&, const Color&) = default;
};

// System colour indexes that the windows ask for.
enum SysColor : int {
  COLOR_WINDOW = 5,
  COLOR_WINDOWTEXT = 8,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_INFOBK = 24,
};

// Answers the fixed colour of a system colour index (a classic grey scheme, the same
// headless and on screen so snapshots match); black for an unknown index.
inline Color GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW:
      return {255, 255, 255};
    case COLOR_WINDOWTEXT:
      return {0, 0, 0};
    case COLOR_HIGHLIGHT:
      return {0, 120, 215};
    case COLOR_HIGHLIGHTTEXT:
      return {255, 255, 255};
    case COLOR_BTNFACE:
      return {240, 240, 240};
    case COLOR_BTNSHADOW:
      return {160, 160, 160};
    case COLOR_GRAYTEXT:
      return {109, 109, 109};
    case COLOR_BTNTEXT:
      return {0, 0, 0};
    case COLOR_BTNHIGHLIGHT:
      return {255, 255, 255};
    case COLOR_INFOBK:
      return {255, 255, 225};
    default:
      return {0, 0, 0};
  }
}

}  // namespace gui
