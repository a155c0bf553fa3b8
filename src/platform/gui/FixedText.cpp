/*
 * Paints static text, wrapped and without its mnemonic marks, and icons at the top left corner,
 * both from state kept in the Window base.
 */
#include "platform/gui/FixedText.h"

#include "platform/gui/Resources.h"
#include "platform/gui/detail/Draw.h"

namespace gui {

FixedText::FixedText(Window& parent, int id, Rect rect, const std::string& text,
                     std::uint32_t style)
    : Window(parent, id, rect, style) {
  SetCaption(text);
}

void FixedText::Paint(gdi::DC& dc) {
  // The low two bits of the style select the alignment; a value other than centre or right falls
  // back to left.
  const std::uint32_t a = Style() & 0x3;
  const detail::Align align = a == SS_CENTER  ? detail::Align::Center
                              : a == SS_RIGHT ? detail::Align::Right
                                              : detail::Align::Left;
  const auto& f = GetFont();
  detail::WrappedText(
      dc, ClientRect(), detail::StripMnemonic(Caption()), align,
      IsEnabled() ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT),
      detail::DialogFont(dc.GetDeviceCaps(gdi::LOGPIXELSY), f.face, f.points, f.bold));
}

FixedIcon::FixedIcon(Window& parent, int id, Rect rect, const Icon& icon, std::uint32_t style)
    : Window(parent, id, rect, style) {
  Window::SetIcon(icon);
}

void FixedIcon::SetIcon(const Icon& i) {
  // The qualifier is needed: an unqualified call would pick this method again and recurse without
  // end.
  Window::SetIcon(i);
  Invalidate();
}

void FixedIcon::Paint(gdi::DC& dc) {
  if (const ImageResource* img = GetIcon().Image()) detail::Image(dc, *img, 0, 0);
}

}  // namespace gui
