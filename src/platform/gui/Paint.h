// Device contexts over a window's offscreen surface: the paint DC (BeginPaint/EndPaint) clipped
// to the update region, and the window DC (GetDC/ReleaseDC) over the whole client area.
#pragma once

#include <cstdint>

#include "platform/gdi/Dib.h"
#include "platform/gdi/ImageDC.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Pointer.h"

namespace gui {

class Window;
struct ImageResource;

// BeginPaint on construction, EndPaint on destruction. Inside a WM_PAINT that the desktop
// generated it answers the DC the desktop prepared; elsewhere a DC over the whole client.
// The update region is validated either way.
class PaintDC {
 public:
  explicit PaintDC(Window& w);
  ~PaintDC();
  PaintDC(const PaintDC&) = delete;
  PaintDC& operator=(const PaintDC&) = delete;
  // Null only for a destroyed or hidden window: callers then draw nothing.
  gdi::DC* dc() const { return dc_; }
  // Bounds of the region being painted (client pixels).
  Rect PaintRect() const { return rect_; }

 private:
  Window& window_;
  gdi::DC* dc_ = nullptr;
  Rect rect_;
  int saved_ = 0;
};

// GetDC on construction, ReleaseDC on destruction: client pixels, clipped to the client area
// (and to the parents' client areas for a control).
class WindowDC {
 public:
  explicit WindowDC(Window& w);
  ~WindowDC();
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  gdi::DC* dc() const { return dc_; }

 private:
  gdi::DC* dc_ = nullptr;
  int saved_ = 0;
};

// The offscreen surface of `w`'s top-level window (created on demand), or null for a destroyed
// window. Tests snapshot and probe it.
gdi::ImageDC* SurfaceOf(Window& w);
// Colour of the pixel at client point p of `w` (gdi::CLR_INVALID outside).
gdi::COLORREF PixelAt(Window& w, Point p);
// Writes `w`'s top-level surface as a PNG file.
gdi::Status SaveSnapshot(Window& w, const std::string& path);

// Draws `icon` with its top-left corner at (x, y); false for an icon without an image.
bool DrawIcon(gdi::DC& dc, int x, int y, const Icon& icon);
// The image as a drawing-layer bitmap (same ARGB rows, top-down).
gdi::Dib ImageToDib(const ImageResource& img);
// The bitmap resource `name` of module `module` (case-blind), or else its icon of that name,
// as a bitmap; false (and `out` untouched) when there is none or the name is empty.
bool LoadDibFromResource(const std::string& name, std::uintptr_t module, gdi::Dib* out);
// A solid brush of a system colour, made once and kept for the process (never delete it).
gdi::HBRUSH GetSysColorBrush(int index);

// Prepares `dc` (a window's surface) for drawing in `w`'s client pixels, clipped to `clip`
// (client pixels, null: the client area) and to the visible parts of the parents. Answers the
// SaveDC level to restore.
int PrepareWindowDC(gdi::DC& dc, Window& w, const std::vector<Rect>* clip);

}  // namespace gui
