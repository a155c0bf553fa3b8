// JPEG through libjpeg-turbo. Errors leave the library through longjmp, so nothing with a
// destructor lives between setjmp and the library calls; the pixels go into a Dib allocated
// before the jump point's scope is left only on success.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>

#include "platform/gdi/Dib.h"
#include "platform/gdi/ImageFile.h"

namespace gdi {

namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  std::longjmp(e->jump, 1);
}

void OnMessage(j_common_ptr, int) {}  // warnings are not shown

// A progressive stream can hold any number of scans, each a full pass over the picture.
constexpr int kMaxScans = 300;

void OnProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(e->message, sizeof e->message, "too many scans");
    std::longjmp(e->jump, 1);
  }
}

// Reads the picture into `px` (width * height pixels); answers false with the message set.
// `rgb` tells whether the stream is a three-component colour picture, which a PDF can take
// unchanged.
bool Run(jpeg_decompress_struct& cinfo, ErrorManager& err, const std::uint8_t* data,
         std::size_t size, Dib* out, bool* rgb) {
  if (setjmp(err.jump)) return false;
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  // Every 8 x 8 block costs at least a bit of its stream, so a picture far larger than its
  // stream could describe is a damaged header: refused before its pixels are allocated.
  const std::int64_t pixels = std::int64_t{cinfo.image_width} * cinfo.image_height;
  if (pixels > Dib::MaxPixels() || pixels > std::int64_t(size) * 1024 + (std::int64_t{1} << 16) ||
      cinfo.image_width == 0 || cinfo.image_height == 0) {
    std::snprintf(err.message, sizeof err.message, "JPEG picture too large");
    return false;
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  cinfo.dct_method = JDCT_ISLOW;
  *rgb = cinfo.num_components == 3 && !cmyk;
  jpeg_start_decompress(&cinfo);
  const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
  *out = Dib(w, h, 0xFF000000u);
  std::uint32_t* px = out->pixels();
  // Adobe's CMYK JPEGs store the inks inverted; the others as they are.
  const bool inverted = cinfo.saw_Adobe_marker;
  while (cinfo.output_scanline < cinfo.output_height) {
    std::uint32_t* row = px + static_cast<std::size_t>(cinfo.output_scanline) * w;
    JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row)};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
    for (int x = 0; x < w; ++x) {
      if (cmyk) {
        const std::uint8_t* k = reinterpret_cast<const std::uint8_t*>(row + x);
        unsigned c = k[0], m = k[1], y = k[2], b = k[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, b = 255 - b;
        row[x] = 0xFF000000u | ((c * b / 255) << 16) | ((m * b / 255) << 8) | (y * b / 255);
      } else {
        row[x] |= 0xFF000000u;
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

}  // namespace

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, Dib* out, std::string* error) {
  if (!data || size < 4) {
    if (error) *error = "not a JPEG file";
    return false;
  }
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  ErrorManager err;
  std::memset(&err, 0, sizeof err);
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;
  jpeg_progress_mgr progress;
  std::memset(&progress, 0, sizeof progress);
  progress.progress_monitor = OnProgress;
  cinfo.progress = &progress;
  Dib d;
  bool rgb = false;
  const bool ok = Run(cinfo, err, data, size, &d, &rgb);
  jpeg_destroy_decompress(&cinfo);
  if (!ok) {
    if (error) *error = std::string("damaged JPEG file: ") + err.message;
    return false;
  }
  if (rgb)
    d.SetJpegSource(std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size));
  *out = std::move(d);
  return true;
}

}  // namespace gdi
