// The runtime's font class: a face, a size in points and a weight, made into a drawing-layer
// font on first use and kept while the object lives.
#pragma once

#include <string>

#include "platform/gdi/GdiObjects.h"

namespace gui {

class Font {
 public:
  Font(std::string face, int points, bool bold = false);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& Face() const { return face_; }
  int Points() const { return points_; }
  bool IsBold() const { return bold_; }
  // The font for `ppi` pixels per inch (created on the first call; later calls with another
  // resolution make it again).
  gdi::HFONT Handle(int ppi = 96) const;

 private:
  std::string face_;
  int points_;
  bool bold_;
  mutable gdi::HFONT handle_;
  mutable int ppi_ = 0;
};

}  // namespace gui
