// Drawing helpers shared by the controls: flat fills, 3-D frames, text and images.
#pragma once

#include <string>
#include <string_view>

#include "platform/gdi/DC.h"
#include "platform/gui/Color.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Resources.h"

namespace gui::detail {

enum class Align { Left, Center, Right };

void Fill(gdi::DC& dc, const Rect& r, Color c);
// A one-pixel outline inside r.
void Outline(gdi::DC& dc, const Rect& r, Color c);
// Raised (buttons) or sunken (edits, lists) two-pixel frame inside r.
void Frame3D(gdi::DC& dc, const Rect& r, bool sunken);
// The dialog font at the surface's resolution; created once per (face, points, bold).
gdi::HFONT DialogFont(int ppi, std::string_view face = "MS Shell Dlg", int points = 8,
                      bool bold = false);
// Text without its mnemonic ampersands ("&&" stays one "&").
std::string StripMnemonic(std::string_view text);
// One line of text in r, vertically centred, transparent background.
void Text(gdi::DC& dc, const Rect& r, std::string_view text, Align align, Color color,
          gdi::HFONT font);
// Text broken into lines within r (word wrap, "\r" and "\n" break), from the top.
void WrappedText(gdi::DC& dc, const Rect& r, std::string_view text, Align align, Color color,
                 gdi::HFONT font);
// Width of the text in the font.
int TextWidth(gdi::DC& dc, std::string_view text, gdi::HFONT font);
int LineHeight(gdi::DC& dc, gdi::HFONT font);
// Draws an ARGB image with its top-left corner at (x, y); pixels with alpha below 128 are
// left as they are.
void Image(gdi::DC& dc, const ImageResource& img, int x, int y);
// The image as a disabled control shows it: its dark pixels etched in the shadow colour with
// a highlight one pixel down and right, its light pixels left out.
void GreyImage(gdi::DC& dc, const ImageResource& img, int x, int y);
// A filled circle inside r, outlined in `edge`.
void Disc(gdi::DC& dc, const Rect& r, Color fill, Color edge);
// A dotted focus rectangle inside r.
void FocusRect(gdi::DC& dc, const Rect& r);

}  // namespace gui::detail
