/*
 * Paints the basic shapes, text and images of the user interface on a device context. Fill is the
 * base: outlines, frames, images and focus marks are built from filled rectangles whose right and
 * bottom edges are exclusive. The text functions select font, colour and background mode, draw
 * inside a clip and then put the context back as it was. Their fonts can come from DialogFont,
 * which keeps every font it makes for reuse.
 */
#include "platform/gui/detail/Draw.h"

#include <map>
#include <tuple>

#include "platform/gdi/GdiObjects.h"

namespace gui::detail {

// FillRect takes the brush as an argument, so it is never selected and can be deleted straight
// away.
void Fill(gdi::DC& dc, const Rect& r, Color c) {
  if (r.IsEmpty()) return;
  gdi::HBRUSH b = gdi::CreateSolidBrush(c.ColorRef());
  dc.FillRect(gdi::RECT{r.left, r.top, r.right, r.bottom}, b);
  gdi::DeleteObject(b);
}

void Outline(gdi::DC& dc, const Rect& r, Color c) {
  if (r.IsEmpty()) return;
  // The edges lie inside the rectangle: for {0, 0, 10, 5} they are rows 0 and 4 and columns 0 and
  // 9.
  Fill(dc, {r.left, r.top, r.right, r.top + 1}, c);
  Fill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, c);
  Fill(dc, {r.left, r.top, r.left + 1, r.bottom}, c);
  Fill(dc, {r.right - 1, r.top, r.right, r.bottom}, c);
}

// A raised frame is light at top left, with a dark outer and a shadow inner line at bottom right.
// A sunken one has shadow at top left and light at bottom right, with no inner line.
void Frame3D(gdi::DC& dc, const Rect& r, bool sunken) {
  if (r.Width() < 2 || r.Height() < 2) return;
  const Color light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  const Color dark{64, 64, 64};
  const Color tl = sunken ? shadow : light, br = sunken ? light : dark;
  // The top and left lines stop one pixel short, leaving the top-right and bottom-left corners to
  // the other colour.
  Fill(dc, {r.left, r.top, r.right - 1, r.top + 1}, tl);
  Fill(dc, {r.left, r.top, r.left + 1, r.bottom - 1}, tl);
  Fill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, br);
  Fill(dc, {r.right - 1, r.top, r.right, r.bottom}, br);
  if (!sunken && r.Width() > 3 && r.Height() > 3) {
    Fill(dc, {r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1}, shadow);
    Fill(dc, {r.right - 2, r.top + 1, r.right - 1, r.bottom - 1}, shadow);
  }
}

// The cache keeps the handle and gives it out again for the same arguments, so callers must not
// delete it. The key holds the face as asked for, before the alias is replaced.
gdi::HFONT DialogFont(int ppi, std::string_view face, int points, bool bold) {
  static std::map<std::tuple<int, std::string, int, bool>, gdi::HFONT> cache;
  auto key = std::make_tuple(ppi, std::string(face), points, bold);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  // "MS Shell Dlg" is an alias of the window system's UI face; a metric-compatible sans
  // stands in for it.
  std::string f(face);
  if (f == "MS Shell Dlg" || f == "MS Shell Dlg 2" || f == "MS Sans Serif") f = "Arial";
  // A negative height asks for the character height without internal leading. Adding 36 rounds to
  // the nearest pixel: 8 points at 96 ppi give 804 / 72 = 11, so -11.
  const int height = -((points * ppi + 36) / 72);
  gdi::HFONT h = gdi::CreateFont(height, 0, 0, 0, bold ? gdi::FW_BOLD : gdi::FW_NORMAL, 0, 0, 0,
                                 gdi::ANSI_CHARSET, 0, 0, 0, 0, f);
  cache[key] = h;
  return h;
}

// Drops the marks that announce a shortcut letter: "&File" becomes "File" and "A && B" becomes "A
// & B". A single mark at the end is dropped too.
std::string StripMnemonic(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

int TextWidth(gdi::DC& dc, std::string_view text, gdi::HFONT font) {
  gdi::HGDIOBJ old = dc.SelectObject(font);
  gdi::SIZE s;
  dc.GetTextExtentPoint32(text.data(), static_cast<int>(text.size()), &s);
  if (old) dc.SelectObject(old);
  return s.cx;
}

int LineHeight(gdi::DC& dc, gdi::HFONT font) {
  gdi::HGDIOBJ old = dc.SelectObject(font);
  gdi::TEXTMETRIC tm;
  dc.GetTextMetrics(&tm);
  if (old) dc.SelectObject(old);
  // The fallback keeps the height positive when the metrics report none.
  return tm.tmHeight > 0 ? tm.tmHeight : 13;
}

namespace {
// The caller passes the measured width. A line wider than the rectangle starts left of it when
// centred or right-aligned, and the caller's clip cuts it.
void DrawLine(gdi::DC& dc, const Rect& r, int y, std::string_view line, Align align, int width) {
  int x = r.left;
  if (align == Align::Center) x = r.left + (r.Width() - width) / 2;
  if (align == Align::Right) x = r.right - width;
  dc.TextOut(x, y, line.data(), static_cast<int>(line.size()));
}
}  // namespace

void Text(gdi::DC& dc, const Rect& r, std::string_view text, Align align, Color color,
          gdi::HFONT font) {
  if (text.empty() || r.IsEmpty()) return;
  gdi::HGDIOBJ old = dc.SelectObject(font);
  const int oldMode = dc.SetBkMode(gdi::TRANSPARENT);
  const gdi::COLORREF oldColor = dc.SetTextColor(color.ColorRef());
  gdi::SIZE s;
  dc.GetTextExtentPoint32(text.data(), static_cast<int>(text.size()), &s);
  // Saved after font, mode and colour are set, so restoring undoes just the clip. Those three are
  // put back by hand below.
  const int save = dc.SaveDC();
  dc.IntersectClipRect(r.left, r.top, r.right, r.bottom);
  // Centres one line vertically: text 13 high in a rectangle 20 high starts 3 pixels down.
  DrawLine(dc, r, r.top + (r.Height() - s.cy) / 2, text, align, s.cx);
  dc.RestoreDC(save);
  dc.SetTextColor(oldColor);
  dc.SetBkMode(oldMode);
  if (old) dc.SelectObject(old);
}

// Fills each line with as much as fits and breaks at the last space, or inside a word that is too
// long by itself. The last line may be cut by the clip.
void WrappedText(gdi::DC& dc, const Rect& r, std::string_view text, Align align, Color color,
                 gdi::HFONT font) {
  if (text.empty() || r.IsEmpty()) return;
  gdi::HGDIOBJ old = dc.SelectObject(font);
  const int oldMode = dc.SetBkMode(gdi::TRANSPARENT);
  const gdi::COLORREF oldColor = dc.SetTextColor(color.ColorRef());
  const int save = dc.SaveDC();
  dc.IntersectClipRect(r.left, r.top, r.right, r.bottom);
  gdi::TEXTMETRIC tm;
  dc.GetTextMetrics(&tm);
  const int lh = tm.tmHeight > 0 ? tm.tmHeight : 13;
  auto width = [&](std::string_view s) {
    gdi::SIZE sz;
    dc.GetTextExtentPoint32(s.data(), static_cast<int>(s.size()), &sz);
    return static_cast<int>(sz.cx);
  };
  int y = r.top;
  std::size_t pos = 0;
  while (pos < text.size() && y < r.bottom) {
    std::size_t end = pos;
    std::size_t lastBreak = std::string_view::npos;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') {
      if (text[end] == ' ') lastBreak = end;
      // Requiring end > pos keeps at least one character on a line, so the loop advances even if
      // the rectangle is narrower than a letter. If "one t" is too wide, "one two" breaks at the
      // space and leaves "one".
      if (width(text.substr(pos, end - pos + 1)) > r.Width() && end > pos) {
        if (lastBreak != std::string_view::npos && lastBreak > pos) end = lastBreak;
        break;
      }
      ++end;
    }
    const std::string_view line = text.substr(pos, end - pos);
    DrawLine(dc, r, y, line, align, width(line));
    y += lh;
    pos = end;
    // Skips one separator: the space at the break, or a CR, LF or CR LF pair. A second line break
    // in a row therefore yields a blank line.
    if (pos < text.size() && text[pos] == ' ')
      ++pos;
    else if (pos < text.size() && text[pos] == '\r') {
      ++pos;
      if (pos < text.size() && text[pos] == '\n') ++pos;
    } else if (pos < text.size() && text[pos] == '\n')
      ++pos;
  }
  dc.RestoreDC(save);
  dc.SetTextColor(oldColor);
  dc.SetBkMode(oldMode);
  if (old) dc.SelectObject(old);
}

void Image(gdi::DC& dc, const ImageResource& img, int x, int y) {
  for (int row = 0; row < img.height; ++row) {
    int col = 0;
    while (col < img.width) {
      const std::uint32_t p = img.Pixel(col, row);
      // Alpha is a plain cut-off with no blending: below 128 the pixel is skipped, otherwise it is
      // painted solid.
      if ((p >> 24) < 128) {
        ++col;
        continue;
      }
      // Equal neighbours are joined, so five identical pixels in a row cost one Fill.
      int run = col + 1;
      while (run < img.width && img.Pixel(run, row) == p) ++run;
      Fill(dc, {x + col, y + row, x + run, y + row + 1},
           Color{static_cast<std::uint8_t>((p >> 16) & 0xFF),
                 static_cast<std::uint8_t>((p >> 8) & 0xFF), static_cast<std::uint8_t>(p & 0xFF)});
      col = run;
    }
  }
}

// Uses the image's dark pixels as a stencil for an embossed look, ignoring their own colours.
void GreyImage(gdi::DC& dc, const ImageResource& img, int x, int y) {
  const auto dark = [&img](int col, int row) {
    const std::uint32_t p = img.Pixel(col, row);
    if ((p >> 24) < 128) return false;
    // The weights add up to 100, so the result stays within 0 to 255. Pure red gives 76 and is
    // drawn; pure yellow gives 226 and is left out.
    const int luma = (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
    return luma < 192;
  };
  const Color light = GetSysColor(COLOR_BTNHIGHLIGHT), shade = GetSysColor(COLOR_BTNSHADOW);
  // The highlight goes first, one pixel right and down, and the shade then covers it where they
  // overlap. In the other order the highlight would eat into the shape.
  for (int pass = 0; pass < 2; ++pass) {
    const int d = pass == 0 ? 1 : 0;
    const Color ink = pass == 0 ? light : shade;
    for (int row = 0; row < img.height; ++row)
      for (int col = 0; col < img.width;) {
        if (!dark(col, row)) {
          ++col;
          continue;
        }
        int run = col + 1;
        while (run < img.width && dark(run, row)) ++run;
        Fill(dc, {x + col + d, y + row + d, x + run + d, y + row + 1 + d}, ink);
        col = run;
      }
  }
}

void Disc(gdi::DC& dc, const Rect& r, Color fill, Color edge) {
  if (r.IsEmpty()) return;
  gdi::HBRUSH b = gdi::CreateSolidBrush(fill.ColorRef());
  gdi::HPEN p = gdi::CreatePen(gdi::PS_SOLID, 0, edge.ColorRef());
  gdi::HGDIOBJ ob = dc.SelectObject(b);
  gdi::HGDIOBJ op = dc.SelectObject(p);
  dc.Ellipse(r.left, r.top, r.right, r.bottom);
  // Brush and pen are taken out of the context before deletion, as a GDI object must not be
  // deleted while selected.
  if (ob) dc.SelectObject(ob);
  if (op) dc.SelectObject(op);
  gdi::DeleteObject(b);
  gdi::DeleteObject(p);
}

// Paints every second pixel in solid black, not inverted, so drawing it again does not remove it;
// the area must be repainted.
void FocusRect(gdi::DC& dc, const Rect& r) {
  if (r.IsEmpty()) return;
  const Color c{0, 0, 0};
  for (int x = r.left; x < r.right; x += 2) {
    Fill(dc, {x, r.top, x + 1, r.top + 1}, c);
    Fill(dc, {x, r.bottom - 1, x + 1, r.bottom}, c);
  }
  for (int y = r.top; y < r.bottom; y += 2) {
    Fill(dc, {r.left, y, r.left + 1, y + 1}, c);
    Fill(dc, {r.right - 1, y, r.right, y + 1}, c);
  }
}

}  // namespace gui::detail
