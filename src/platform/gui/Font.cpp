#include "platform/gui/Font.h"

namespace gui {

Font::Font(std::string face, int points, bool bold)
    : face_(std::move(face)), points_(points > 0 ? points : 8), bold_(bold) {}

Font::~Font() {
  if (handle_) gdi::DeleteObject(handle_);
}

gdi::HFONT Font::Handle(int ppi) const {
  if (ppi <= 0) ppi = 96;
  if (handle_ && ppi_ == ppi) return handle_;
  if (handle_) gdi::DeleteObject(handle_);
  ppi_ = ppi;
  // Points to a character height in pixels, rounded: the window system's MulDiv.
  const int height = -((points_ * ppi + 36) / 72);
  handle_ = gdi::CreateFont(height, 0, 0, 0, bold_ ? gdi::FW_BOLD : gdi::FW_NORMAL, 0, 0, 0,
                            gdi::ANSI_CHARSET, 0, 0, 0, 0, face_);
  return handle_;
}

}  // namespace gui
