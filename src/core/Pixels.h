// Screen resolution and the dialog font the library's own dialogs measure text with. The
// rectangle arithmetic the library relies on lives in gui::BoundingBox.
#pragma once

#include <string>

#include "platform/gdi/GdiObjects.h"

namespace kw {

// The screen's logical pixels per inch, horizontally and vertically (from the screen DC).
int CalcHPixelsPerInch();
int CalcVPixelsPerInch();
// Stores both in the process-wide values below (start-up, and again for every picture object).
void InitPixels();
int ScreenHPixelsPerInch();
int ScreenVPixelsPerInch();

// The 9-point dialog font: "Verdana Bold" when bold, else "Verdana". Both are made on the first
// call and live until the process ends; every call answers the same handle.
gdi::HFONT GetKWFont(bool bold);
// Width in pixels of text in the plain dialog font on the screen; 0 for "".
int CalcTextWidth(const std::string& text);

}  // namespace kw
