/*
 * Builds the dialog templates, the preview menu, the icons and the zoom cursor in code and hands
 * them to the library's resource module. RegisterUiResources is the way in: it looks a name up and
 * runs the builder when that name is absent. The dialog builders assemble a template through
 * Dialog and Ctl. The image builders draw on a 32 by 32 Picture, where later shapes cover earlier
 * ones, so the order of drawing calls matters, and then move the finished image out with Take.
 */
#include "ui/UiResources.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "platform/gui/Resources.h"
#include "platform/gui/WindowStyle.h"

namespace kw {
namespace {

using gui::ControlKind;
using gui::Rect;

constexpr std::uint32_t kModalStyle =
    gui::WS_POPUP | gui::WS_CAPTION | gui::WS_SYSMENU | gui::DS_MODALFRAME;
// The thick frame lets the user resize the dialog; the frame in kModalStyle keeps it at its
// template size.
constexpr std::uint32_t kSizingStyle =
    gui::WS_POPUP | gui::WS_CAPTION | gui::WS_SYSMENU | gui::WS_THICKFRAME;
constexpr std::uint32_t kVis = gui::WS_VISIBLE;
// Controls the Tab key stops at. Static labels take kVis instead, so the focus passes over them.
constexpr std::uint32_t kTab = gui::WS_VISIBLE | gui::WS_TABSTOP;
// Without LBS_NOTIFY a list box would not report selection changes and double clicks to its
// dialog.
constexpr std::uint32_t kList = kTab | gui::WS_BORDER | gui::WS_VSCROLL | gui::LBS_NOTIFY;

// The rectangle is given as position and size, not as two corners: 114, 11, 47, 13 ends at x 161
// and y 24. Only the operator buttons of the expression builder pass a text; the other controls
// start with an empty one.
gui::ControlTemplate Ctl(int id, ControlKind kind, int x, int y, int w, int h, std::uint32_t style,
                         std::string text = {}) {
  return {id, kind, Rect::FromXYWH(x, y, w, h), style, std::move(text), {}};
}

gui::DialogTemplate Dialog(const char* name, int x, int y, int w, int h, std::uint32_t style,
                           const char* face) {
  gui::DialogTemplate t;
  t.name = name;
  t.dlu = Rect::FromXYWH(x, y, w, h);
  t.style = style;
  t.fontFace = face;
  // Dialog units scale with the dialog's font, so changing the face or the point size resizes the
  // dialog and its controls together.
  t.fontPoints = 8;
  return t;
}

gui::DialogTemplate GoPageTemplate() {
  auto t = Dialog(kGoPageDialogName, 79, 58, 196, 62, kModalStyle, "MS Shell Dlg");
  t.controls = {
      Ctl(100, ControlKind::SingleLineEdit, 114, 11, 47, 13, kTab | gui::WS_BORDER),
      Ctl(101, ControlKind::FixedText, 22, 13, 84, 12, kVis | gui::SS_RIGHT),
      Ctl(102, ControlKind::DefPushButton, 26, 36, 54, 14, kTab),
      Ctl(103, ControlKind::PushButton, 113, 36, 53, 14, kTab),
  };
  return t;
}

gui::DialogTemplate LabelListTemplate() {
  auto t = Dialog(kLabelListDialogName, 19, 20, 225, 111, kModalStyle, "MS Sans Serif");
  t.controls = {
      Ctl(100, ControlKind::ListBox, 3, 6, 151, 97, kList),
      Ctl(101, ControlKind::DefPushButton, 162, 14, 53, 14, kTab),
      Ctl(102, ControlKind::PushButton, 162, 35, 53, 13, kTab),
  };
  return t;
}

// Control ids start at 100 in each template and carry no common meaning: the default button is 100
// here, 101 in the label list, 102 in the page dialog and 106 in the expression builder.
// LBS_USETABSTOPS expands tab characters in the items into columns.
gui::DialogTemplate RDDTemplate() {
  auto t = Dialog(kRDDDialogName, 66, 68, 180, 109, kModalStyle, "MS Shell Dlg");
  t.controls = {
      Ctl(100, ControlKind::DefPushButton, 120, 5, 53, 14, kTab),
      Ctl(101, ControlKind::ListBox, 6, 6, 105, 97, kList | gui::LBS_USETABSTOPS),
      Ctl(102, ControlKind::PushButton, 120, 25, 53, 14, kTab),
  };
  return t;
}

// List 104 and combo box 110 sort their entries, while lists 103 and 105 keep the order of
// insertion. The combo box height of 65 includes its dropped list: closed, it leaves room for
// button 111 at y 112, which the open list covers.
gui::DialogTemplate ExpBuilderTemplate() {
  auto t = Dialog(kExpBuilderDialogName, 31, 27, 355, 165, kSizingStyle, "MS Shell Dlg");
  t.controls = {
      Ctl(100, ControlKind::FixedText, 4, 4, 32, 8, kVis | gui::SS_LEFT),
      Ctl(101, ControlKind::FixedText, 118, 4, 44, 8, kVis | gui::SS_LEFT),
      Ctl(102, ControlKind::FixedText, 218, 4, 41, 8, kVis | gui::SS_LEFT),
      Ctl(103, ControlKind::ListBox, 4, 15, 108, 73, kList | gui::WS_HSCROLL),
      Ctl(104, ControlKind::ListBox, 118, 15, 94, 89, kList | gui::LBS_SORT),
      Ctl(105, ControlKind::ListBox, 218, 15, 62, 89, kList),
      Ctl(106, ControlKind::DefPushButton, 292, 15, 54, 15, kTab),
      Ctl(107, ControlKind::PushButton, 292, 32, 54, 15, kTab),
      Ctl(108, ControlKind::PushButton, 292, 72, 54, 14, kTab),
      Ctl(109, ControlKind::PushButton, 292, 89, 54, 15, kTab),
      Ctl(110, ControlKind::ComboBox, 4, 91, 107, 65,
          kTab | gui::CBS_DROPDOWNLIST | gui::CBS_SORT | gui::WS_VSCROLL),
      Ctl(111, ControlKind::PushButton, 14, 112, 86, 12, kTab),
      Ctl(112, ControlKind::PushButton, 118, 112, 14, 12, kTab, "="),
      Ctl(113, ControlKind::PushButton, 132, 112, 14, 12, kTab, "<"),
      Ctl(114, ControlKind::PushButton, 146, 112, 14, 12, kTab, ">"),
      Ctl(115, ControlKind::PushButton, 170, 112, 14, 12, kTab, "+"),
      Ctl(116, ControlKind::PushButton, 184, 112, 14, 12, kTab, "-"),
      Ctl(117, ControlKind::PushButton, 198, 112, 14, 12, kTab, "*"),
      Ctl(118, ControlKind::PushButton, 212, 112, 14, 12, kTab, "/"),
      Ctl(119, ControlKind::PushButton, 237, 112, 14, 12, kTab, "("),
      Ctl(120, ControlKind::PushButton, 251, 112, 14, 12, kTab, ")"),
      Ctl(121, ControlKind::PushButton, 274, 112, 25, 12, kTab, ".and."),
      Ctl(122, ControlKind::PushButton, 299, 112, 26, 12, kTab, ".or."),
      Ctl(123, ControlKind::PushButton, 326, 112, 25, 12, kTab, ".not."),
      Ctl(124, ControlKind::MultiLineEdit, 4, 130, 348, 33,
          kTab | gui::WS_BORDER | gui::ES_MULTILINE | gui::ES_AUTOVSCROLL),
  };
  return t;
}

gui::DialogTemplate FldBrowseTemplate() {
  auto t = Dialog(kFldBrowseDialogName, 44, 29, 226, 195, kSizingStyle, "MS Shell Dlg");
  t.controls = {
      Ctl(100, ControlKind::FixedText, 4, 3, 214, 13, kVis | gui::SS_LEFT),
      Ctl(101, ControlKind::ListBox, 4, 17, 214, 154, kList | gui::WS_HSCROLL),
      Ctl(102, ControlKind::PushButton, 164, 176, 54, 14, kTab),
  };
  return t;
}

gui::MenuItemTemplate Item(int id, const char* text) {
  return {id, text, {}};
}

// The item without id or text is the separator between Last and Go to, and 26950 is skipped at its
// place. An ampersand marks the access key, which should differ within one menu level: Page
// answers to A because Print already has P.
gui::MenuTemplate PreviewMenuTemplate() {
  gui::MenuTemplate m;
  m.name = kPreviewMenuName;
  m.language = 1033;
  m.items = {
      Item(26942, "&Close"),
      Item(26943, "&Print"),
      Item(26944, "&Export"),
      {26945,
       "P&age",
       {Item(26946, "&First"), Item(26947, "&Previous"), Item(26948, "&Next"), Item(26949, "&Last"),
        gui::MenuItemTemplate{}, Item(26951, "&Go to")}},
      {26952, "&Zoom", {Item(26953, "&In"), Item(26954, "&Out")}},
      {26955, "&Window", {Item(26956, "&Cascade"), Item(26957, "&Tile")}},
  };
  return m;
}

// --- Pictures ------------------------------------------------------------------------------
// The icons use the sixteen colours of the classic palette only.
enum : std::uint32_t {
  // Values are alpha, red, green, blue from the high byte down. The enum is unscoped so that they
  // convert to the std::uint32_t colour parameters without a cast.
  kBlack = 0xFF000000u,
  kMaroon = 0xFF800000u,
  kNavy = 0xFF000080u,
  kGray = 0xFF808080u,
  kSilver = 0xFFC0C0C0u,
  kRed = 0xFFFF0000u,
  kYellow = 0xFFFFFF00u,
  kOlive = 0xFF808000u,
  kBlue = 0xFF0000FFu,
  kWhite = 0xFFFFFFFFu,
  // Alpha 0, the starting value of each pixel in a Picture: whatever no shape covers stays
  // transparent.
  kClear = 0x00000000u,
};

class Picture {
 public:
  explicit Picture(const char* name) {
    img_.name = name;
    img_.width = 32;
    img_.height = 32;
    img_.argb.assign(32 * 32, kClear);
  }
  void Set(int x, int y, std::uint32_t c) {
    // Points outside the image are dropped, so a shape may overlap the edge without writing past
    // the array. Pixels are stored row by row: (3, 2) is index 67.
    if (x >= 0 && y >= 0 && x < 32 && y < 32) img_.argb[y * 32 + x] = c;
  }
  // Fills the rectangle [x0, x1) x [y0, y1).
  void Fill(int x0, int y0, int x1, int y1, std::uint32_t c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Set(x, y, c);
  }
  // Draws a one-pixel outline just inside the half-open bounds, so the arguments of a Fill also
  // outline it: 3, 13, 26, 28 marks columns 3 and 25 and rows 13 and 27.
  void Frame(int x0, int y0, int x1, int y1, std::uint32_t c) {
    Fill(x0, y0, x1, y0 + 1, c);
    Fill(x0, y1 - 1, x1, y1, c);
    Fill(x0, y0, x0 + 1, y1, c);
    Fill(x1 - 1, y0, x1, y1, c);
  }
  // A disc of radius r; with inner > 0 a ring from inner to r.
  void Disc(int cx, int cy, int r, std::uint32_t c, int inner = 0) {
    for (int y = cy - r; y <= cy + r; ++y)
      for (int x = cx - r; x <= cx + r; ++x) {
        // Squared distances are compared, which avoids roots. Both limits are included: r 9 with
        // inner 7 keeps values from 49 to 81.
        const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d <= r * r && d >= inner * inner) Set(x, y, c);
      }
  }
  // A triangle pointing left (dir -1) or right (dir +1) with its tip at (tipX, cy).
  void Triangle(int tipX, int cy, int half, int dir, std::uint32_t c) {
    // Column i lies i pixels behind the tip and is 2i + 1 pixels high. With half 8 that makes nine
    // columns, the last 17 high.
    for (int i = 0; i <= half; ++i)
      for (int y = cy - i; y <= cy + i; ++y) Set(tipX - dir * i, y, c);
  }
  void Line(int x0, int y0, int x1, int y1, int thick, std::uint32_t c) {
    // One step per pixel of the longer axis leaves no gaps. Equal end points give 0 steps and draw
    // a single square; the tests below then avoid dividing by zero.
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
      const int x = x0 + (steps ? (x1 - x0) * i / steps : 0);
      const int y = y0 + (steps ? (y1 - y0) * i / steps : 0);
      // The square extends right and down from the point, so a thick line is not centred on its
      // coordinates.
      Fill(x, y, x + thick, y + thick, c);
    }
  }
  // Moves the image out, so it must be the last call on a Picture.
  gui::ImageResource Take() { return std::move(img_); }
  gui::ImageResource& Image() { return img_; }

 private:
  gui::ImageResource img_;
};

void Magnifier(Picture& p, int cx, int cy, int r, std::uint32_t rim, std::uint32_t glass) {
  // The glass goes first as a full disc; the ring then covers its outer part. In the other order
  // the glass would erase the rim.
  p.Disc(cx, cy, r, glass);
  p.Disc(cx, cy, r, rim, r - 2);
  // For centre 12 and radius 9 the handle runs from 19 to 29, and its thickness of 3 takes it to
  // pixel 31, the last one in the image.
  p.Line(cx + r - 2, cy + r - 2, cx + r + 8, cy + r + 8, 3, rim);
}

gui::ImageResource PreviewIcon() {
  Picture p(kPreviewIconName);
  p.Disc(9, 19, 8, kBlack);
  p.Disc(22, 19, 8, kBlack);
  p.Disc(9, 19, 4, kNavy);
  p.Disc(22, 19, 4, kNavy);
  p.Fill(6, 6, 12, 14, kBlack);
  p.Fill(19, 6, 25, 14, kBlack);
  p.Fill(12, 10, 19, 14, kGray);
  return p.Take();
}

gui::ImageResource CloseIcon() {
  Picture p("KWPP_CLOSE");
  p.Fill(3, 10, 14, 13, kOlive);
  p.Fill(3, 13, 26, 28, kYellow);
  p.Frame(3, 13, 26, 28, kOlive);
  // The curved arrow leaving the folder: the upper half of a ring, ending in a head.
  for (int y = 3; y <= 11; ++y)
    for (int x = 12; x <= 28; ++x) {
      // Radius 6 to 8 around (20, 11). Disc would draw the lower half too, so the loop stops at
      // the centre row.
      const int d = (x - 20) * (x - 20) + (y - 11) * (y - 11);
      if (d <= 64 && d >= 36) p.Set(x, y, kRed);
    }
  p.Triangle(28, 14, 4, 1, kRed);
  return p.Take();
}

gui::ImageResource PrintIcon() {
  Picture p("KWPP_PRINT");
  p.Fill(9, 3, 23, 14, kWhite);
  p.Frame(9, 3, 23, 14, kBlack);
  // Starts on row 13, the last row of the sheet, and so hides its bottom edge.
  p.Fill(3, 13, 29, 25, kSilver);
  p.Frame(3, 13, 29, 25, kBlack);
  p.Fill(23, 16, 26, 18, kRed);
  p.Fill(7, 25, 25, 29, kGray);
  return p.Take();
}

gui::ImageResource ExportIcon() {
  Picture p("KWPP_EXPORT");
  p.Fill(4, 4, 28, 28, kNavy);
  p.Fill(8, 4, 24, 13, kSilver);
  p.Fill(18, 6, 21, 11, kNavy);
  p.Fill(8, 17, 24, 28, kWhite);
  return p.Take();
}

gui::ImageResource PageIcon(const char* name, int triangles, int dir, bool bar) {
  Picture p(name);
  // Triangles point in `dir`; the bar stands at the pointed end.
  const int first = dir < 0 ? 8 : 24;
  int tip = first;
  if (bar) {
    p.Fill(dir < 0 ? 5 : 25, 8, dir < 0 ? 8 : 28, 24, kBlack);
    // Leaves one clear column beside the bar: to the left, the bar fills columns 5 to 7 and the
    // tip is at 9.
    tip = dir < 0 ? 9 : 23;
  }
  for (int i = 0; i < triangles; ++i) {
    p.Triangle(tip, 16, 8, dir, kBlack);
    // A triangle is nine columns wide, so the next one starts right behind it: to the left with a
    // bar, columns 9 to 17 and then 18 to 26.
    tip -= dir * 9;
  }
  return p.Take();
}

gui::ImageResource GotoIcon() {
  Picture p("KWPP_GOTOPAGEICON");
  p.Fill(12, 3, 28, 29, kWhite);
  p.Frame(12, 3, 28, 29, kBlack);
  for (int y = 8; y < 26; y += 4) p.Fill(15, y, 25, y + 1, kGray);
  p.Fill(2, 15, 14, 18, kBlue);
  // The arrow head's base is at column 14, where the shaft ends. Both are drawn last, over the
  // page.
  p.Triangle(19, 16, 5, 1, kBlue);
  return p.Take();
}

gui::ImageResource ZoomIcon(const char* name, bool plus) {
  Picture p(name);
  Magnifier(p, 12, 12, 9, kBlack, kWhite);
  // Spans columns 8 to 16 and rows 11 to 13, centred on the lens at (12, 12). The upright stroke
  // swaps the two ranges to make a plus.
  p.Fill(8, 11, 17, 14, kBlack);
  if (plus) p.Fill(11, 8, 14, 17, kBlack);
  return p.Take();
}

gui::ImageResource ZoomCursor() {
  // Monochrome: black rim and handle, white glass; the hot spot is the lens's centre.
  Picture p(kZoomPointerName);
  Magnifier(p, 7, 7, 6, kBlack, kWhite);
  gui::ImageResource img = p.Take();
  // Must follow the centre passed to Magnifier, or clicks would register away from the middle of
  // the lens.
  img.hotSpot = {7, 7};
  return img;
}

}  // namespace

void RegisterUiResources() {
  gui::ResourceModule& lib = gui::ResourceRegistry::Instance().Library();
  if (!lib.Dialog(kGoPageDialogName)) lib.AddDialog(GoPageTemplate());
  if (!lib.Dialog(kLabelListDialogName)) lib.AddDialog(LabelListTemplate());
  if (!lib.Dialog(kRDDDialogName)) lib.AddDialog(RDDTemplate());
  if (!lib.Dialog(kExpBuilderDialogName)) lib.AddDialog(ExpBuilderTemplate());
  if (!lib.Dialog(kFldBrowseDialogName)) lib.AddDialog(FldBrowseTemplate());
  if (!lib.Menu(kPreviewMenuName)) lib.AddMenu(PreviewMenuTemplate());
  if (!lib.CursorImage(kZoomPointerName)) lib.AddCursor(ZoomCursor());
  // The preview icon stands for the whole set: when it is present, none of the icons below is
  // added. An icon added to this block needs no test of its own.
  if (!lib.IconImage(kPreviewIconName)) {
    lib.AddIcon(PreviewIcon());
    lib.AddIcon(CloseIcon());
    lib.AddIcon(PrintIcon());
    lib.AddIcon(ExportIcon());
    lib.AddIcon(PageIcon("KWPP_FIRSTPAGEICON", 2, -1, true));
    lib.AddIcon(PageIcon("KWPP_PRIORPAGEICON", 1, -1, false));
    lib.AddIcon(PageIcon("KWPP_NEXTPAGEICON", 1, 1, false));
    lib.AddIcon(PageIcon("KWPP_LASTPAGEICON", 2, 1, true));
    lib.AddIcon(GotoIcon());
    lib.AddIcon(ZoomIcon("KWPP_ZMINICON", true));
    lib.AddIcon(ZoomIcon("KWPP_ZMOUTICON", false));
  }
}

}  // namespace kw
