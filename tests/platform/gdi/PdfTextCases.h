#pragma once
// Pages of texts that exercise everything the PDF context writes for a text: every byte and
// every character that needs escaping, empty texts, fonts, colours and clips changing between
// texts, spacing arrays and justification, far-off and negative positions, fractional sizes,
// rotated, underlined, boxed and synthesised faces, with lines and shapes between them.

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

namespace gdi::pdf_text_cases {

struct Face {
  const char* name;
  int height;  // logical units; negative: the em
  int width;   // 0: the face's own
  int escapement;
  int weight;
  bool italic, underline, strikeOut;
};

// The faces the cases draw with. DejaVu Math TeX Gyre has no bold nor italic face: the context
// outlines and slants it itself.
inline const Face kFaces[] = {
    {"Arial", -13, 0, 0, FW_NORMAL, false, false, false},
    {"Arial", -13, 0, 0, FW_BOLD, false, false, false},
    {"Times New Roman", -11, 0, 0, FW_NORMAL, true, false, false},
    {"Courier New", -7, 0, 0, FW_NORMAL, false, false, false},
    {"Arial", -17, 9, 0, FW_NORMAL, false, false, false},
    {"Arial", -13, 0, 0, FW_NORMAL, false, true, true},
    {"Arial", -12, 0, 900, FW_NORMAL, false, false, false},
    {"Arial", -12, 0, 450, FW_NORMAL, false, false, false},
    {"DejaVu Math TeX Gyre", -14, 0, 0, FW_BOLD, false, false, false},
    {"DejaVu Math TeX Gyre", -14, 0, 0, FW_NORMAL, true, false, false},
    {"DejaVu Math TeX Gyre", -14, 0, 0, FW_BOLD, true, false, false},
    {"Arial", 1, 0, 0, FW_NORMAL, false, false, false},
};

inline std::vector<std::string> Texts() {
  std::vector<std::string> t = {
      "Order list", "(net)", "a)b(c", "back\\slash", "line\rend\nnext",
      "\\\\((",     "",      " ",     "  1,062.50",  "\x80\xE9\xFC\xFF",
      "x",
  };
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(char(c));
  t.push_back(all);
  std::string longText;
  while (longText.size() < 700) longText += "(a\\b)\r\n xyz ";
  t.push_back(longText);
  return t;
}

// What draws a text without options or spacing, where no justification is set: TextOut, or a
// quicker entry of the context that must draw the same.
using PlainText = bool (*)(DC& dc, int x, int y, const char* s, int n);

// Draws the cases on the pages of `dc` (a document must be started), the plain texts through
// `plain` when given.
inline void DrawPages(DC& dc, PlainText plain = nullptr) {
  auto text = [&](int x, int y, const char* s, int n) {
    if (plain)
      plain(dc, x, y, s, n);
    else
      dc.TextOut(x, y, s, n);
  };
  std::vector<HFONT> fonts;
  for (const Face& f : kFaces)
    fonts.push_back(CreateFont(f.height, f.width, f.escapement, f.escapement, f.weight, f.italic,
                               f.underline, f.strikeOut, DEFAULT_CHARSET, OUT_TT_PRECIS,
                               CLIP_TT_ALWAYS, DEFAULT_QUALITY, 0, f.name));
  const std::vector<std::string> texts = Texts();
  const COLORREF colours[] = {RGB(0, 0, 0), RGB(0, 0, 0), RGB(255, 0, 0), RGB(12, 34, 56),
                              RGB(255, 255, 255)};
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 128, 0));
  HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 255));
  HBRUSH brush = CreateSolidBrush(RGB(200, 200, 0));
  HRGN two = CreateRectRgn(10, 10, 300, 200);
  HRGN other = CreateRectRgn(400, 100, 700, 500);
  CombineRgn(two, two, other, RGN_OR);

  // The mappings of print (report units on a printer) and export (the device's own pixels,
  // the origin at the print area's corner), and one with fractional scales and origins.
  struct Mapping {
    int windowX, windowY, viewportX, viewportY;
    POINT windowOrg, viewportOrg;
  } mappings[] = {{96, 96, dc.GetDeviceCaps(LOGPIXELSX), dc.GetDeviceCaps(LOGPIXELSY), {}, {}},
                  {1, 1, 1, 1, {}, {37, 51}},
                  {7, 9, 5, 11, {-13, 17}, {3, -8}}};
  int step = 0;
  for (const Mapping& m : mappings) {
    dc.StartPage();
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExtEx(m.windowX, m.windowY);
    dc.SetViewportExtEx(m.viewportX, m.viewportY);
    dc.SetWindowOrgEx(m.windowOrg.x, m.windowOrg.y);
    dc.SetViewportOrgEx(m.viewportOrg.x, m.viewportOrg.y);
    dc.SetBkMode(TRANSPARENT);
    int y = 20;
    for (size_t f = 0; f < fonts.size(); ++f) {
      HGDIOBJ old = dc.SelectObject(fonts[f]);
      for (size_t t = 0; t < texts.size(); ++t, ++step) {
        const std::string& s = texts[t];
        const int n = int(s.size());
        dc.SetTextColor(colours[step % 5]);
        switch (step % 11) {
          case 0:
            dc.SetBkMode(OPAQUE);
            dc.SetBkColor(RGB(230, 230, 255));
            text(30, y, s.data(), n);
            dc.SetBkMode(TRANSPARENT);
            break;
          case 1: {
            const RECT r{25, y - 2, 260, y + 12};
            dc.ExtTextOut(30, y, ETO_CLIPPED, &r, s.data(), n, nullptr);
            break;
          }
          case 2: {
            const RECT r{25, y - 2, 260, y + 12};
            dc.ExtTextOut(30, y, ETO_OPAQUE | ETO_CLIPPED, &r, s.data(), n, nullptr);
            break;
          }
          case 3: {
            // Spacing arrays: wider, narrower, and shifts too small to be written.
            std::vector<int> dx(s.size());
            for (size_t i = 0; i < dx.size(); ++i) dx[i] = int(3 + (i * 7) % 11);
            dc.ExtTextOut(30, y, 0, nullptr, s.data(), n, dx.data());
            break;
          }
          case 4:
            dc.SetTextJustification(37, 3);
            dc.TextOut(30, y, s.data(), n);
            dc.SetTextJustification(0, 0);
            break;
          case 5:
            dc.IntersectClipRect(0, 0, 400, y + 8);
            text(30, y, s.data(), n);
            dc.SelectClipRgn(HRGN{});
            break;
          case 6:
            dc.SelectClipRgn(two);
            text(30, y, s.data(), n);
            text(330, y, s.data(), n);
            dc.SelectClipRgn(HRGN{});
            break;
          case 7:
            // Far off the page, on both sides, and beyond what the number format holds.
            text(-5000, -y, s.data(), n);
            text(300000000, 2 * y, s.data(), n);
            text(-300000000, -2000000000, s.data(), n);
            break;
          case 8: {
            // Shapes between texts: the text colour is set again after a fill or a stroke.
            HGDIOBJ oldPen = dc.SelectObject(step % 2 ? pen : dashed);
            HGDIOBJ oldBrush = dc.SelectObject(brush);
            dc.Rectangle(20, y - 3, 280, y + 14);
            text(30, y, s.data(), n);
            dc.MoveToEx(20, y + 15);
            dc.LineTo(280, y + 15);
            text(31, y + 1, s.data(), n);
            dc.SelectObject(oldBrush);
            dc.SelectObject(oldPen);
            break;
          }
          case 9:
            dc.SetTextAlign(TA_RIGHT | TA_BASELINE);
            text(500, y, s.data(), n);
            dc.SetTextAlign(TA_CENTER | TA_BOTTOM);
            text(500, y, s.data(), n);
            // Drawn from the current position, which moves along the text.
            dc.SetTextAlign(TA_LEFT | TA_TOP | TA_UPDATECP);
            dc.MoveToEx(40, y);
            text(0, 0, s.data(), n);
            text(0, 0, s.data(), n);
            // Backwards from its right end, and not at all from its middle.
            dc.SetTextAlign(TA_RIGHT | TA_BASELINE | TA_UPDATECP);
            dc.MoveToEx(560, y);
            text(0, 0, s.data(), n);
            text(0, 0, s.data(), n);
            dc.SetTextAlign(TA_CENTER | TA_BOTTOM | TA_UPDATECP);
            dc.MoveToEx(300, y + 4);
            text(0, 0, s.data(), n);
            text(0, 0, s.data(), n);
            dc.SetTextAlign(TA_LEFT | TA_TOP);
            break;
          default:
            text(30 + int(t), y, s.data(), n);
            text(30 + int(t), y, s.data(), n);
        }
        y += 9;
      }
      dc.SelectObject(old);
    }
    dc.EndPage();
  }
  for (HFONT f : fonts) DeleteObject(f);
  DeleteObject(pen);
  DeleteObject(dashed);
  DeleteObject(brush);
  DeleteObject(two);
  DeleteObject(other);
}

}  // namespace gdi::pdf_text_cases
