/*
 * Draws shapes, lines, region fills, text and bitmaps into one 32-bit image held in memory, which
 * can then be read, copied to a Dib or encoded as PNG. Curves, polygons and wide lines are first
 * rendered by cairo into a Mask, then combined pixel by pixel with the image, because raster
 * operations and hatches need the old pixel and its position. Thin lines are stepped in integers.
 * Text and bitmaps go straight through cairo onto the same surface, so the primitives that write
 * pixels directly flush the surface before they start and mark it dirty afterwards.
 */
#include "platform/gdi/ImageDC.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include <png.h>
#include FT_FREETYPE_H

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "platform/gdi/Dib.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/detail/Raster.h"
#include "platform/runtime/PrivateFiles.h"

namespace gdi {
namespace {

// Cairo's fixed-point coordinates overflow beyond about 8 million; nothing visible lies there.
constexpr double kCoordLimit = 4194304.0;
double clampCoord(double v) {
  return std::clamp(v, -kCoordLimit, kCoordLimit);
}

// A coverage mask over a device box: 1 where the shape covers the pixel.
struct Mask {
  // The box is half-open in device coordinates, and bits holds w * h bytes row by row from its top
  // left corner.
  RECT box;
  int w = 0, h = 0;
  std::vector<std::uint8_t> bits;
  // There is no range check: x and y must lie inside box. An empty mask keeps its box but has no
  // bits, so the painters test w before they look up anything.
  bool at(int x, int y) const {
    return bits[static_cast<std::size_t>(y - box.top) * w + (x - box.left)] != 0;
  }
};

// Renders a path into a mask without antialiasing: a pixel is in when its centre is inside.
template <typename PathFn>
Mask renderMask(const RECT& box, bool stroke, double lineWidth, PathFn path, int fillRule) {
  // Memory grows with the box, so callers pass one already cut to the image. An empty or inverted
  // box gives a mask with w and h of 0.
  Mask m;
  m.box = box;
  m.w = box.right - box.left;
  m.h = box.bottom - box.top;
  if (m.w <= 0 || m.h <= 0) {
    m.w = m.h = 0;
    return m;
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, m.w, m.h);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // Paths are given in device coordinates; this shift puts the corner of the box at the mask's
  // pixel (0, 0).
  cairo_translate(cr, -box.left, -box.top);
  path(cr);
  // A stroke ignores fillRule and a fill ignores lineWidth, so callers pass a placeholder for the
  // one that does not apply.
  if (stroke) {
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  } else {
    cairo_set_fill_rule(cr,
                        fillRule == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  // Cairo may still hold pending drawing; the bytes are only valid to read after a flush.
  cairo_surface_flush(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  m.bits.assign(static_cast<std::size_t>(m.w) * m.h, 0);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x)
      m.bits[static_cast<std::size_t>(y) * m.w + x] = d[y * stride + x] >= 128;
  cairo_surface_destroy(s);
  return m;
}

// The ellipse inscribed in a box of edge coordinates.
void ellipsePath(cairo_t* cr, double l, double t, double r, double b) {
  // A unit circle is scaled to the radii: a box from (0, 0) to (10, 4) gives centre (5, 2), rx 5
  // and ry 2. The matrix is restored before the caller strokes, otherwise the pen itself would be
  // stretched along with the circle.
  double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  if (rx <= 0 || ry <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
  cairo_restore(cr);
}

void roundRectPath(cairo_t* cr, double l, double t, double r, double b, double ew, double eh) {
  // ew and eh are full corner diameters, and each radius is held to half the box. A 20 x 10 box
  // with corners of 30 x 6 gets rx = min(15, 10) = 10 and ry = min(3, 5) = 3. If either radius is
  // zero the shape is a plain rectangle.
  double rx = std::min(ew / 2, (r - l) / 2), ry = std::min(eh / 2, (b - t) / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, l, t, r - l, b - t);
    return;
  }
  // Adds a quarter turn starting at a0. cairo_arc joins each arc to the previous point with a
  // straight line, so calling the corners in order from the top right, clockwise on screen, also
  // draws the sides.
  auto corner = [&](double cx, double cy, double a0) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
    cairo_restore(cr);
  };
  cairo_new_sub_path(cr);
  corner(r - rx, t + ry, -M_PI / 2);
  corner(r - rx, b - ry, 0);
  corner(l + rx, b - ry, M_PI / 2);
  corner(l + rx, t + ry, M_PI);
  cairo_close_path(cr);
}

// Pie or chord: the arc runs counter-clockwise on screen from the start radial to the end one.
void arcPath(cairo_t* cr, double l, double t, double r, double b, POINT s, POINT e, bool pie) {
  double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  if (rx <= 0 || ry <= 0) return;
  // Dividing by the radii moves the radial points into unit-circle space, where the arc is drawn.
  // In a 20 x 10 box at the origin, a start point of (20, 0) becomes (1, -1), or -45 degrees; the
  // unscaled angle would be about -27 and miss the radial line.
  double a0 = std::atan2((s.y - cy) / ry, (s.x - cx) / rx);
  double a1 = std::atan2((e.y - cy) / ry, (e.x - cx) / rx);
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  if (pie) cairo_move_to(cr, 0, 0);
  // The end angle must be below the start because the arc runs through decreasing angles, which is
  // counter-clockwise with y pointing down. A start of 0 and an end of 90 degrees becomes 0 to
  // -270. Equal radials give a full turn.
  if (a1 >= a0) a1 -= 2 * M_PI;
  cairo_arc_negative(cr, 0, 0, 1, a0, a1);
  // Closing returns to the centre for a pie, whose path began there, and straight across between
  // the arc's ends for a chord.
  cairo_close_path(cr);
  cairo_restore(cr);
}

// Synthetic bold is a setting on the cairo face itself, so the plain and emboldened forms of one
// font face need separate entries.
struct CairoFaceKey {
  const FontFace* face;
  bool bold;
  bool operator<(const CairoFaceKey& o) const {
    return face != o.face ? face < o.face : bold < o.bold;
  }
};

// One cairo face per font face for the whole process: cairo keeps its glyph caches per face, so
// every image drawn with a font reuses the glyphs rendered before. The font faces stay loaded.
cairo_font_face_t* cairoFace(const FontInstance& fi) {
  static std::mutex mu;
  // The map is never destroyed, so drawing during process exit still finds it. Each entry also
  // holds a shared_ptr to its FontFace: that keeps the FT_Face valid for cairo and stops the key's
  // address from being reused by another face.
  static auto* faces =
      new std::map<CairoFaceKey, std::pair<cairo_font_face_t*, std::shared_ptr<const FontFace>>>;
  std::lock_guard<std::mutex> lock(mu);
  CairoFaceKey key{&fi.face(), fi.syntheticBold()};
  auto it = faces->find(key);
  if (it != faces->end()) return it->second.first;
  cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(
      static_cast<FT_Face>(fi.face().ftFace()), FT_LOAD_NO_HINTING);
  if (fi.syntheticBold()) cairo_ft_font_face_set_synthesize(cf, CAIRO_FT_SYNTHESIZE_BOLD);
  (*faces)[key] = {cf, fi.sharedFace()};
  // The map keeps the reference; callers must not destroy the returned face.
  return cf;
}

}  // namespace

// Owns the surface; data points into the surface's own memory and lives as long as it does. The
// painting helpers here write through data without telling cairo, so the flush and the dirty mark
// are left to their callers.
struct ImageDC::Impl {
  cairo_surface_t* surface = nullptr;
  std::uint8_t* data = nullptr;
  int width = 0, height = 0, stride = 0;
  ~Impl() {
    if (surface) cairo_surface_destroy(surface);
  }
  std::uint32_t* row(int y) {
    return reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
  }

  // Visits every pixel of box that the clip lets through.
  template <typename Fn>
  void forEachVisible(const RECT& box, const Region* clip, Fn fn) {
    // Cutting to the image first is what makes the unchecked p[x] below valid, whatever box or
    // clip is passed.
    RECT b{std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, width),
           std::min(box.bottom, height)};
    if (b.empty()) return;
    auto run = [&](const RECT& r) {
      for (int y = r.top; y < r.bottom; ++y) {
        std::uint32_t* p = row(y);
        for (int x = r.left; x < r.right; ++x) fn(x, y, p[x]);
      }
    };
    if (!clip) {
      run(b);
      return;
    }
    // Each clip rectangle is walked separately, so operations that read the old pixel, such as
    // XOR, depend on the region's rectangles not overlapping.
    Region part(b);
    part.intersect(*clip);
    for (const RECT& r : part.rects()) run(r);
  }

  // Paints a brush over the mask's pixels with a raster operation.
  void paintBrush(const Mask& m, const DeviceBrush& br, const DrawState& st, int rop) {
    if (br.none() || m.w == 0) return;
    std::uint32_t fg = detail::ToPixel(br.color), bg = detail::ToPixel(st.bkColor);
    forEachVisible(m.box, st.clip, [&](int x, int y, std::uint32_t& px) {
      if (!m.at(x, y)) return;
      std::uint32_t c = fg;
      // The hatch is looked up by image position, not by position in the shape, so the patterns of
      // neighbouring shapes line up. Gaps between hatch lines take the background colour in OPAQUE
      // mode and are otherwise left untouched.
      if (br.style == BS_HATCHED && !detail::HatchBit(br.hatch, x, y)) {
        if (st.bkMode != OPAQUE) return;
        c = bg;
      }
      px = detail::ApplyRop2(rop, px, c);
    });
  }

  void paintSolid(const Mask& m, std::uint32_t color, const DrawState& st, int rop) {
    if (m.w == 0) return;
    forEachVisible(m.box, st.clip, [&](int x, int y, std::uint32_t& px) {
      if (m.at(x, y)) px = detail::ApplyRop2(rop, px, color);
    });
  }

  void plot(int x, int y, std::uint32_t color, const DrawState& st) {
    // Bounds and clip are tested for each pixel because cosmeticLine narrows its range only
    // roughly.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    if (st.clip && !st.clip->contains(x, y)) return;
    std::uint32_t& px = row(y)[x];
    px = detail::ApplyRop2(st.rop2, px, color);
  }

  // A one-pixel line from a to b, without b; `phase` carries the dash pattern across segments.
  void cosmeticLine(POINT a, POINT b, const DrawState& st, long* phase) {
    // Widened to 64 bits because the difference of two int coordinates can overflow an int.
    std::int64_t dx = std::int64_t{b.x} - a.x, dy = std::int64_t{b.y} - a.y;
    std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    // One pixel is drawn per step along the longer axis. A line of zero length draws nothing and
    // leaves the phase as it was.
    std::int64_t steps = std::max(adx, ady);
    if (steps == 0) return;
    int count = 0;
    // A null result means a solid line. Otherwise the entries alternate between drawn and gap
    // lengths, starting with drawn, and their sum is the period of the pattern.
    const int* dashes = detail::PenDashes(st.pen.style, &count);
    long period = 0;
    for (int i = 0; i < count; ++i) period += dashes[i];
    std::uint32_t fg = detail::ToPixel(st.pen.color), bg = detail::ToPixel(st.bkColor);
    // Only the steps that can land on the image are walked, so huge coordinates cost nothing.
    std::int64_t s0 = 0, s1 = steps;  // [s0, s1)
    // Narrows [s0, s1) to the steps whose position on one axis can fall within lo..hi; it is
    // called once per axis and the results intersect.
    auto limit = [&](std::int64_t p0, std::int64_t d, std::int64_t lo, std::int64_t hi) {
      // Range of s with p0 + d*s/steps in [lo-1, hi+1].
      if (d == 0) {
        // The line never moves on this axis, so if it lies outside, the whole range becomes empty.
        if (p0 < lo - 1 || p0 > hi + 1) s1 = s0;
        return;
      }
      // Solves p0 + d*s/steps for the two bounds. With p0 = -1000, d = steps = 2000 and a width of
      // 100 this gives 999 and 1101, so only steps 998 to 1102 are walked. The extra steps at both
      // ends absorb rounding.
      double t0 = (static_cast<double>(lo - 1 - p0)) * steps / d;
      double t1 = (static_cast<double>(hi + 1 - p0)) * steps / d;
      if (t0 > t1) std::swap(t0, t1);
      s0 = std::max<std::int64_t>(s0, static_cast<std::int64_t>(std::floor(t0)) - 1);
      s1 = std::min<std::int64_t>(s1, static_cast<std::int64_t>(std::ceil(t1)) + 2);
    };
    limit(a.x, dx, 0, width);
    limit(a.y, dy, 0, height);
    for (std::int64_t s = std::max<std::int64_t>(s0, 0); s < s1; ++s) {
      // Midpoint rounding of the minor axis, as the incremental algorithm gives.
      std::int64_t x, y;
      if (adx >= ady) {
        x = a.x + (dx < 0 ? -s : s);
        // Integer form of round(s * ady / adx) with halves rounded up. For dx = 4 and dy = 2,
        // steps 1, 2 and 3 give 8/8, 12/8 and 16/8, so offsets 1, 1 and 2. The sign is applied
        // afterwards, so lines going up and down are mirror images.
        std::int64_t num = 2 * s * ady + adx;
        std::int64_t off = num / (2 * adx);
        y = a.y + (dy < 0 ? -off : off);
      } else {
        y = a.y + (dy < 0 ? -s : s);
        std::int64_t num = 2 * s * adx + ady;
        std::int64_t off = num / (2 * ady);
        x = a.x + (dx < 0 ? -off : off);
      }
      bool on = true;
      if (dashes) {
        // s counts from the true start of the line, even when the first steps were skipped, so the
        // dashes do not shift as a line is cut by the image edge. With lengths 6 and 2 and phase
        // 0, step 7 leaves 1 after the first entry and falls in the gap.
        long pos = (*phase + static_cast<long>(s)) % period;
        for (int i = 0; i < count; ++i) {
          if (pos < dashes[i]) {
            on = (i % 2) == 0;
            break;
          }
          pos -= dashes[i];
        }
      }
      if (on)
        plot(static_cast<int>(x), static_cast<int>(y), fg, st);
      else if (st.bkMode == OPAQUE)
        plot(static_cast<int>(x), static_cast<int>(y), bg, st);
    }
    *phase += static_cast<long>(steps);
  }
};

std::unique_ptr<ImageDC> ImageDC::Create(int width, int height, int ppi, COLORREF background) {
  if (width < 1 || height < 1 || width > 32768 || height > 32768 || ppi < 1 || ppi > 10000)
    return nullptr;
  // Caps the image at 2^28 pixels, which is 1 GiB at four bytes each: 32768 x 8192 just passes,
  // 32768 x 8193 does not. The product is taken in 64 bits.
  if (static_cast<std::int64_t>(width) * height > (std::int64_t{1} << 28)) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Cairo reports failure through a status, not a null pointer. Impl's destructor releases the
  // surface on this early return.
  if (cairo_surface_status(impl->surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  impl->data = cairo_image_surface_get_data(impl->surface);
  impl->width = width;
  impl->height = height;
  impl->stride = cairo_image_surface_get_stride(impl->surface);
  DeviceCaps caps;
  caps.technology = DT_RASDISPLAY;
  caps.ppiX = caps.ppiY = ppi;
  caps.width = width;
  caps.height = height;
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<ImageDC> dc(new ImageDC(caps, std::move(impl)));
  dc->Clear(background);
  return dc;
}

ImageDC::ImageDC(const DeviceCaps& caps, std::unique_ptr<Impl> impl)
    : DC(caps), impl_(std::move(impl)) {}

// Defined here because destroying the unique_ptr needs the complete Impl type, which the header
// only declares.
ImageDC::~ImageDC() = default;

int ImageDC::width() const {
  return impl_->width;
}
int ImageDC::height() const {
  return impl_->height;
}
const std::uint8_t* ImageDC::data() const {
  return impl_->data;
}
int ImageDC::stride() const {
  return impl_->stride;
}

// Takes image coordinates directly, whereas SetPixel maps its arguments through toDevice; with a
// mapping in effect the same x and y can name different pixels.
COLORREF ImageDC::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= impl_->width || y >= impl_->height) return CLR_INVALID;
  return detail::FromPixel(impl_->row(y)[x]);
}

// Stores the colour as it is, without consulting the clip or the raster operation. A point outside
// the image returns false.
bool ImageDC::SetPixel(int x, int y, COLORREF c) {
  POINT p = toDevice(x, y);
  if (p.x < 0 || p.y < 0 || p.x >= impl_->width || p.y >= impl_->height) return false;
  impl_->row(p.y)[p.x] = detail::ToPixel(c);
  return true;
}

void ImageDC::Clear(COLORREF c) {
  cairo_surface_flush(impl_->surface);
  std::uint32_t px = detail::ToPixel(c);
  for (int y = 0; y < impl_->height; ++y) std::fill_n(impl_->row(y), impl_->width, px);
  cairo_surface_mark_dirty(impl_->surface);
}

Dib ImageDC::ToDib() const {
  // Rows are copied one by one because the surface's stride may include padding, while the Dib's
  // rows are addressed width pixels apart.
  Dib d(impl_->width, impl_->height);
  for (int y = 0; y < impl_->height; ++y)
    std::copy_n(impl_->row(y), impl_->width,
                d.pixels() + static_cast<std::size_t>(y) * impl_->width);
  return d;
}

namespace {
// libpng calls this many times with pieces of the file; its io pointer is the output string set in
// EncodePng.
void appendPng(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}
// Nothing needs flushing in memory, but a null callback would select libpng's stdio flush, which
// treats the io pointer as a FILE.
void flushPng(png_structp) {}
}  // namespace

Status ImageDC::EncodePng(std::string* out) const {
  out->clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return Status::Fail("PNG encoding failed");
  png_infop info = png_create_info_struct(png);
  // Declared before setjmp so that a longjmp from libpng does not jump over its construction or
  // destruction.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(impl_->width) * 3);
  // Any libpng error during the calls below jumps back to this test with a nonzero value, and the
  // partial output is then discarded.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    out->clear();
    return Status::Fail("PNG encoding failed");
  }
  png_set_write_fn(png, out, appendPng, flushPng);
  // Pages are mostly flat colour: fast compression with the Sub filter is small enough and
  // several times quicker than the defaults.
  png_set_compression_level(png, 3);
  png_set_filter(png, 0, PNG_FILTER_SUB);
  png_set_IHDR(png, info, impl_->width, impl_->height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // PNG stores pixels per metre: 96 ppi / 0.0254 is 3779.5, written as 3780.
  png_set_pHYs(png, info, static_cast<png_uint_32>(std::lround(caps().ppiX / 0.0254)),
               static_cast<png_uint_32>(std::lround(caps().ppiY / 0.0254)), PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (int y = 0; y < impl_->height; ++y) {
    const std::uint32_t* src = impl_->row(y);
    for (int x = 0; x < impl_->width; ++x) {
      // Shifting the word gives R, G, B order on any byte order; the alpha byte is dropped.
      row[3 * x] = static_cast<std::uint8_t>(src[x] >> 16);
      row[3 * x + 1] = static_cast<std::uint8_t>(src[x] >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return Status::Ok();
}

Status ImageDC::SavePng(const std::string& path) const {
  std::string png;
  // Encoding finishes in memory before the path is touched, so an encoding failure leaves an
  // existing file as it was.
  Status s = EncodePng(&png);
  if (!s) return Status::Fail("cannot write " + path + ": " + s.message);
  // Written beside the target and renamed, so a failure never leaves a partial file.
  if (rt::ReplaceFileContents(path, png) != 0) return Status::Fail("cannot write " + path);
  return Status::Ok();
}

// --- Primitives ---

void ImageDC::DeviceShape(const gdi::DeviceShape& shape, const DrawState& st) {
  // Rectangles are painted from integer boxes and return early. Other shapes become two masks, pen
  // and brush, and the pen's pixels are taken out of the brush's. In both cases a pixel goes
  // through the raster operation once, which matters for operations such as XOR.
  Impl& I = *impl_;
  const RECT& b = shape.box;
  const DevicePen& pen = st.pen;
  int w = pen.width;
  // Edge columns of a pen of width w centred on pixel column c: c - a .. c - a + w - 1.
  int a = (w - 1) / 2;
  bool inside = pen.insideFrame() && !pen.cosmetic;
  // The pen's centre line in edge coordinates.
  double cl, ct, cr, cb;
  if (inside) {
    // The whole pen stays within the box, so its centre line is inset by half its width.
    cl = b.left + w / 2.0, ct = b.top + w / 2.0, cr = b.right - w / 2.0, cb = b.bottom - w / 2.0;
  } else {
    // The pen is centred on the box's first and last pixel columns and rows. For w = 3 and a box
    // from 0 to 10, a is 1, cl is 0.5 and cr is 9.5, so the pen covers columns -1 to 1 and 8 to
    // 10.
    cl = b.left - a + w / 2.0, ct = b.top - a + w / 2.0;
    cr = b.right - 1 - a + w / 2.0, cb = b.bottom - 1 - a + w / 2.0;
  }
  // Growing by w + 1 on each side covers the pen wherever it sits relative to the box.
  RECT bbox{b.left - w - 1, b.top - w - 1, b.right + w + 1, b.bottom + w + 1};
  RECT img{0, 0, I.width, I.height};
  RECT vis{std::max(bbox.left, img.left), std::max(bbox.top, img.top),
           std::min(bbox.right, img.right), std::min(bbox.bottom, img.bottom)};
  if (shape.kind == DeviceShape::kPolygon) {
    vis = RECT{std::max(b.left - w - 1, 0), std::max(b.top - w - 1, 0),
               std::min(b.right + w + 1, I.width), std::min(b.bottom + w + 1, I.height)};
  }
  if (vis.empty()) return;
  cairo_surface_flush(I.surface);

  if (shape.kind == DeviceShape::kRectangle) {
    // Rectangles are exact regions: no rasteriser rounding at all.
    if (pen.none()) {
      Mask m;
      // Without a pen the last column and row are left out: a box from 0 to 10 fills columns 0 to
      // 8.
      RECT f{b.left, b.top, b.right - 1, b.bottom - 1};
      RECT fv{std::max(f.left, vis.left), std::max(f.top, vis.top), std::min(f.right, vis.right),
              std::min(f.bottom, vis.bottom)};
      if (!fv.empty()) {
        m.box = fv, m.w = fv.width(), m.h = fv.height();
        // A mask of all ones lets the rectangle share paintBrush's hatching and raster operations.
        m.bits.assign(static_cast<std::size_t>(m.w) * m.h, 1);
        I.paintBrush(m, st.brush, st, st.rop2);
      }
    } else {
      RECT outer =
          inside ? b : RECT{b.left - a, b.top - a, b.right - 1 - a + w, b.bottom - 1 - a + w};
      // For w = 3 and a box from 0 to 10, outer runs from -1 to 11 and inner from 2 to 8. When the
      // pen is too thick to leave an interior, inner is empty or inverted; the brush is skipped
      // and every pixel of outer counts as ring.
      RECT inner{outer.left + w, outer.top + w, outer.right - w, outer.bottom - w};
      auto clipTo = [&](RECT r) {
        return RECT{std::max(r.left, vis.left), std::max(r.top, vis.top),
                    std::min(r.right, vis.right), std::min(r.bottom, vis.bottom)};
      };
      if (!inner.empty()) {
        RECT iv = clipTo(inner);
        if (!iv.empty()) {
          Mask m;
          m.box = iv, m.w = iv.width(), m.h = iv.height();
          m.bits.assign(static_cast<std::size_t>(m.w) * m.h, 1);
          I.paintBrush(m, st.brush, st, st.rop2);
        }
      }
      RECT ov = clipTo(outer);
      if (!ov.empty()) {
        Mask ring;
        ring.box = ov, ring.w = ov.width(), ring.h = ov.height();
        ring.bits.assign(static_cast<std::size_t>(ring.w) * ring.h, 0);
        for (int y = ov.top; y < ov.bottom; ++y)
          for (int x = ov.left; x < ov.right; ++x) {
            bool in = x >= inner.left && x < inner.right && y >= inner.top && y < inner.bottom;
            if (!in) ring.bits[static_cast<std::size_t>(y - ov.top) * ring.w + (x - ov.left)] = 1;
          }
        if (pen.cosmetic && (pen.style & PS_STYLE_MASK) >= PS_DASH &&
            (pen.style & PS_STYLE_MASK) <= PS_DASHDOTDOT) {
          // A styled outline walks the border like four lines.
          POINT pts[5] = {{b.left, b.top},
                          {b.right - 1, b.top},
                          {b.right - 1, b.bottom - 1},
                          {b.left, b.bottom - 1},
                          {b.left, b.top}};
          // The phase carries on round the corners. Each line omits its end point, so a corner is
          // painted once, by the side that starts there.
          long phase = 0;
          for (int i = 0; i < 4; ++i) I.cosmeticLine(pts[i], pts[i + 1], st, &phase);
        } else {
          I.paintSolid(ring, detail::ToPixel(pen.color), st, st.rop2);
        }
      }
    }
    cairo_surface_mark_dirty(I.surface);
    return;
  }

  auto path = [&](cairo_t* c, double l, double t, double r, double bt) {
    switch (shape.kind) {
      case DeviceShape::kRoundRect:
        roundRectPath(c, l, t, r, bt, shape.corner.cx, shape.corner.cy);
        break;
      case DeviceShape::kEllipse:
        ellipsePath(c, l, t, r, bt);
        break;
      case DeviceShape::kPie:
      case DeviceShape::kChord:
        arcPath(c, l, t, r, bt, shape.radialStart, shape.radialEnd,
                shape.kind == DeviceShape::kPie);
        break;
      default:
        break;
    }
  };
  // An offset of 0.5 puts the pen's centre on pixel centres. The fill uses 0, leaving vertices on
  // pixel corners, so a square from 0 to 4 covers columns 0 to 3. The point list must not be
  // empty.
  auto polyPath = [&](cairo_t* c, double off) {
    const auto& p = shape.points;
    cairo_move_to(c, clampCoord(p[0].x + off), clampCoord(p[0].y + off));
    for (std::size_t i = 1; i < p.size(); ++i)
      cairo_line_to(c, clampCoord(p[i].x + off), clampCoord(p[i].y + off));
    cairo_close_path(c);
  };
  Mask stroke;
  if (!pen.none()) {
    if (shape.kind == DeviceShape::kPolygon) {
      stroke = renderMask(
          vis, true, w, [&](cairo_t* c) { polyPath(c, 0.5); }, ALTERNATE);
    } else {
      stroke = renderMask(
          vis, true, w,
          [&](cairo_t* c) {
            path(c, clampCoord(cl), clampCoord(ct), clampCoord(cr), clampCoord(cb));
          },
          ALTERNATE);
    }
  }
  if (!st.brush.none()) {
    // Rendered over the same vis as the stroke, so the same index means the same pixel when the
    // two are subtracted below.
    Mask fill;
    if (shape.kind == DeviceShape::kPolygon) {
      fill = renderMask(
          vis, false, 0, [&](cairo_t* c) { polyPath(c, 0.0); }, st.polyFillMode);
    } else if (pen.none()) {
      // Without a pen the shape is one pixel narrower and shorter.
      fill = renderMask(
          vis, false, 0,
          [&](cairo_t* c) {
            path(c, clampCoord(b.left), clampCoord(b.top), clampCoord(b.right - 1.0),
                 clampCoord(b.bottom - 1.0));
          },
          ALTERNATE);
    } else {
      // The fill reaches the pen's centre line, so no unpainted seam can open between brush and
      // pen; the overlap is removed afterwards.
      fill = renderMask(
          vis, false, 0,
          [&](cairo_t* c) {
            path(c, clampCoord(cl), clampCoord(ct), clampCoord(cr), clampCoord(cb));
          },
          ALTERNATE);
    }
    // The pen covers its own pixels; the brush only the rest, so no pixel is painted twice.
    if (!pen.none())
      for (std::size_t i = 0; i < fill.bits.size(); ++i)
        if (stroke.bits[i]) fill.bits[i] = 0;
    I.paintBrush(fill, st.brush, st, st.rop2);
  }
  // Only the pen's colour and width matter here: dash styles are not consulted for curves and
  // polygons.
  if (!pen.none()) I.paintSolid(stroke, detail::ToPixel(pen.color), st, st.rop2);
  cairo_surface_mark_dirty(I.surface);
}

void ImageDC::DevicePolyline(const POINT* pts, int n, const DrawState& st) {
  Impl& I = *impl_;
  if (n < 2 || st.pen.none()) return;
  cairo_surface_flush(I.surface);
  // Thin lines share one dash phase, and the polyline's final point is not drawn. Wide ones are a
  // single solid stroke, so overlapping segments are combined with the image only once, and round
  // caps extend past both ends.
  if (st.pen.width <= 1) {
    long phase = 0;
    for (int i = 0; i + 1 < n; ++i) I.cosmeticLine(pts[i], pts[i + 1], st, &phase);
  } else {
    int w = st.pen.width;
    RECT box{pts[0].x, pts[0].y, pts[0].x + 1, pts[0].y + 1};
    for (int i = 1; i < n; ++i) {
      box.left = std::min(box.left, pts[i].x);
      box.top = std::min(box.top, pts[i].y);
      box.right = std::max(box.right, pts[i].x + 1);
      box.bottom = std::max(box.bottom, pts[i].y + 1);
    }
    // The stroke reaches about w / 2 beyond the points, so widening by w leaves room for caps and
    // joins.
    RECT vis{std::max(box.left - w, 0), std::max(box.top - w, 0), std::min(box.right + w, I.width),
             std::min(box.bottom + w, I.height)};
    if (!vis.empty()) {
      Mask m = renderMask(
          vis, true, w,
          [&](cairo_t* c) {
            cairo_move_to(c, clampCoord(pts[0].x + 0.5), clampCoord(pts[0].y + 0.5));
            for (int i = 1; i < n; ++i)
              cairo_line_to(c, clampCoord(pts[i].x + 0.5), clampCoord(pts[i].y + 0.5));
          },
          ALTERNATE);
      I.paintSolid(m, detail::ToPixel(st.pen.color), st, st.rop2);
    }
  }
  cairo_surface_mark_dirty(I.surface);
}

void ImageDC::DeviceFillRegion(const Region& rgn, const DeviceBrush& brush, const DrawState& st) {
  Impl& I = *impl_;
  if (brush.none()) return;
  cairo_surface_flush(I.surface);
  Region r(rgn);
  // The clip is applied once here, and plain drops it so that paintBrush does not intersect it
  // again for every rectangle.
  if (st.clip) r.intersect(*st.clip);
  DrawState plain = st;
  plain.clip = nullptr;
  for (const RECT& rc : r.rects()) {
    RECT v{std::max(rc.left, 0), std::max(rc.top, 0), std::min(rc.right, I.width),
           std::min(rc.bottom, I.height)};
    if (v.empty()) continue;
    if (brush.style == BS_SOLID) {
      // One colour copied over whole rows (windows erase their background so, on every paint).
      const std::uint32_t fg = detail::ToPixel(brush.color);
      for (int y = v.top; y < v.bottom; ++y) std::fill_n(I.row(y) + v.left, v.width(), fg);
      continue;
    }
    Mask m;
    m.box = v, m.w = v.width(), m.h = v.height();
    m.bits.assign(static_cast<std::size_t>(m.w) * m.h, 1);
    // Region fills always copy, whatever st.rop2 holds; only the background mode and colour still
    // affect a hatch.
    I.paintBrush(m, brush, plain, R2_COPYPEN);
  }
  cairo_surface_mark_dirty(I.surface);
}

void ImageDC::DevicePatBlt(const RECT& r, std::uint32_t rop, const DrawState& st) {
  Impl& I = *impl_;
  cairo_surface_flush(I.surface);
  std::uint32_t fg = detail::ToPixel(st.brush.color), bg = detail::ToPixel(st.bkColor);
  I.forEachVisible(r, st.clip, [&](int x, int y, std::uint32_t& px) {
    std::uint32_t pat = fg;
    // Unlike paintBrush, gaps in a hatch take the background colour here whatever the background
    // mode.
    if (st.brush.style == BS_HATCHED && !detail::HatchBit(st.brush.hatch, x, y)) pat = bg;
    // The first three operations do not use the brush and so work with a null one; the others then
    // leave the pixel alone. Any code not listed is treated as a plain pattern copy.
    switch (rop) {
      case BLACKNESS:
        px = 0xFF000000u;
        break;
      case WHITENESS:
        px = 0xFFFFFFFFu;
        break;
      case DSTINVERT:
        // Only the colour bits are inverted and alpha is set back to 255: 0xFF112233 becomes
        // 0xFFEEDDCC.
        px = 0xFF000000u | (~px & 0xFFFFFF);
        break;
      case PATINVERT:
        if (!st.brush.none()) px = 0xFF000000u | ((px ^ pat) & 0xFFFFFF);
        break;
      default:
        if (!st.brush.none()) px = pat;
        break;
    }
  });
  cairo_surface_mark_dirty(I.surface);
}

namespace {
void clipCairo(cairo_t* cr, const Region* clip) {
  // A null clip means no limit, while a region without rectangles makes an empty clip that hides
  // everything. The rectangles are in device coordinates, so this must run before any transform is
  // set.
  if (!clip) return;
  for (const RECT& r : clip->rects()) cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
  cairo_clip(cr);
}
}  // namespace

void ImageDC::DeviceText(const DeviceTextRun& run, const DrawState& st) {
  Impl& I = *impl_;
  if (!run.font) return;
  cairo_t* cr = cairo_create(I.surface);
  clipCairo(cr, st.clip);
  // Successive cairo clips intersect, so text is limited by both the DC's clip and this rectangle.
  if (run.clipRect) {
    cairo_rectangle(cr, run.clipRect->left, run.clipRect->top, run.clipRect->width(),
                    run.clipRect->height());
    cairo_clip(cr);
  }
  if (run.opaque) {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // The background is given as four corners rather than a RECT, so it can follow rotated text.
    // Antialiasing is off for a hard edge and switched back on before the glyphs.
    cairo_move_to(cr, clampCoord(run.box[0].x), clampCoord(run.box[0].y));
    for (int k = 1; k < 4; ++k)
      cairo_line_to(cr, clampCoord(run.box[k].x), clampCoord(run.box[k].y));
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, GetRValue(run.boxColor) / 255.0, GetGValue(run.boxColor) / 255.0,
                         GetBValue(run.boxColor) / 255.0);
    cairo_fill(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  }
  cairo_set_source_rgb(cr, GetRValue(run.color) / 255.0, GetGValue(run.color) / 255.0,
                       GetBValue(run.color) / 255.0);
  // If the size is unusable the glyphs are skipped, but the bars below are still drawn.
  if (!run.glyphs.empty() && run.emX > 0 && run.emY > 0 && run.emY < kCoordLimit) {
    cairo_set_font_face(cr, cairoFace(*run.font));
    cairo_matrix_t m, r;
    cairo_matrix_init_scale(&m, run.emX, run.emY);
    if (run.font->syntheticItalic()) {
      cairo_matrix_t shear;
      // Slants each glyph to the right: y points down, so a point one em above the baseline has y
      // = -1 and moves 0.2 em in x. The shear is applied before the scale.
      cairo_matrix_init(&shear, 1, 0, -0.2, 1, 0, 0);
      cairo_matrix_multiply(&m, &shear, &m);
    }
    // Cairo's positive angles turn clockwise on screen, so the negation makes a positive
    // run.angle, in radians, turn counter-clockwise. Rotation comes last so that different emX and
    // emY stretch along the text's own axes.
    cairo_matrix_init_rotate(&r, -run.angle);
    cairo_matrix_multiply(&m, &m, &r);
    cairo_set_font_matrix(cr, &m);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, fo);
    cairo_font_options_destroy(fo);
    std::vector<cairo_glyph_t> gl;
    gl.reserve(run.glyphs.size());
    for (const DeviceGlyph& g : run.glyphs) {
      if (std::fabs(g.x) > kCoordLimit || std::fabs(g.y) > kCoordLimit) continue;
      gl.push_back(cairo_glyph_t{g.glyph, g.x, g.y});
    }
    if (!gl.empty()) {
      // The FreeType face is shared by every target that draws with this font.
      std::lock_guard<std::mutex> lock(run.font->face().ftMutex());
      // Cairo loads and renders missing glyphs through the shared FT_Face inside this call, so the
      // lock has to span it.
      cairo_show_glyphs(cr, gl.data(), static_cast<int>(gl.size()));
    }
  }
  // Each bar is a quadrilateral stored as four x, y pairs and filled in the text colour.
  for (const auto& bar : run.bars) {
    cairo_move_to(cr, clampCoord(bar[0]), clampCoord(bar[1]));
    for (int k = 1; k < 4; ++k)
      cairo_line_to(cr, clampCoord(bar[2 * k]), clampCoord(bar[2 * k + 1]));
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
}

void ImageDC::DeviceStretchDib(const Dib& dib, const RECT& src, const RECT& dest, std::uint32_t,
                               const DrawState& st) {
  Impl& I = *impl_;
  if (dib.empty() || src.empty()) return;
  // A negative width or height is allowed and mirrors the picture; only zero draws nothing.
  int dw = dest.right - dest.left, dh = dest.bottom - dest.top;
  if (dw == 0 || dh == 0) return;
  // Cairo wants premultiplied alpha: a transparent picture is converted, an opaque one used as
  // it is.
  // The smoothing filter reads neighbours, so a part of the bitmap is drawn from a copy of that
  // part alone: pixels outside the source never bleed into its edges.
  const bool opaque = dib.Opaque();
  const bool whole =
      src.left == 0 && src.top == 0 && src.right == dib.width() && src.bottom == dib.height();
  RECT from = src;
  std::vector<std::uint32_t> copy;
  const std::uint32_t* px = dib.pixels();
  int pw = dib.width(), ph = dib.height();
  if (!whole || !opaque) {
    // Only the part of src that lies on the bitmap is copied, so a source reaching past the edges
    // never reads outside the pixels.
    from = RECT{std::max(src.left, 0), std::max(src.top, 0), std::min(src.right, dib.width()),
                std::min(src.bottom, dib.height())};
    if (from.empty()) return;
    pw = from.width(), ph = from.height();
    copy.resize(std::size_t(pw) * ph);
    for (int y = 0; y < ph; ++y)
      std::copy_n(dib.pixels() + std::size_t(from.top + y) * dib.width() + from.left, pw,
                  copy.data() + std::size_t(y) * pw);
    // Cairo wants premultiplied alpha.
    if (!opaque)
      for (std::uint32_t& p : copy) {
        const std::uint32_t a = p >> 24;
        // Scales a channel by alpha with rounding: 200 at alpha 128 is (25600 + 127) / 255 = 100.
        auto ch = [&](int shift) { return ((p >> shift & 0xFF) * a + 127) / 255 << shift; };
        p = (a << 24) | ch(16) | ch(8) | ch(0);
      }
    px = copy.data();
    // The drawing below maps `src` in the copy's coordinates.
    from = RECT{src.left - from.left, src.top - from.top, src.right - from.left,
                src.bottom - from.top};
  }
  // Cairo uses these pixels in place without copying them, so copy must outlive img. The surface
  // is only read as a source, which is why casting away const is acceptable.
  cairo_surface_t* img = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(px)), CAIRO_FORMAT_ARGB32, pw, ph,
      pw * 4);
  cairo_t* cr = cairo_create(I.surface);
  clipCairo(cr, st.clip);
  // The clip needs the smaller edge of each axis, since a mirrored destination has left greater
  // than right.
  double l = std::min(dest.left, dest.right), t = std::min(dest.top, dest.bottom);
  cairo_rectangle(cr, clampCoord(l), clampCoord(t), std::min(std::abs(dw) * 1.0, 2 * kCoordLimit),
                  std::min(std::abs(dh) * 1.0, 2 * kCoordLimit));
  // Without this clip the padded source would cover the whole image when painted.
  cairo_clip(cr);
  double fx = static_cast<double>(dw) / src.width(), fy = static_cast<double>(dh) / src.height();
  // A source point goes through these in reverse: offset, scale, then move. With src from 10 to 30
  // and dest from 100 to 140, fx is 2 and column 15 lands at 110. With dest from 140 to 100, fx is
  // -2 and columns run leftwards from 140.
  cairo_translate(cr, dest.left, dest.top);
  cairo_scale(cr, fx, fy);
  cairo_translate(cr, -from.left, -from.top);
  cairo_set_source_surface(cr, img, 0, 0);
  cairo_pattern_t* p = cairo_get_source(cr);
  // Pictures are scaled smoothly either way; only a bitmap at its own size keeps its exact pixels.
  const bool scaled = std::fabs(std::fabs(fx) - 1) > 1e-9 || std::fabs(std::fabs(fy) - 1) > 1e-9;
  // The test uses absolute values, so a picture mirrored at its own size also keeps its exact
  // pixels.
  cairo_pattern_set_filter(p, scaled ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  // Repeats the border pixels outward; otherwise smoothing would blend the picture's edges with
  // transparency.
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  // Transparent pixels let what is below show through (a picture over its box's fill).
  cairo_set_operator(cr, opaque ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(img);
}

}  // namespace gdi
