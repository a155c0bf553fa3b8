/*
 * Encodes bitmaps and palette indices into PNG, JPEG and GIF byte strings in memory, and draws a
 * four-colour bitmap to feed them. Each encoder is self-contained and keeps no state between
 * calls. The PNG and GIF encoders answer an empty string when the library refuses at the points
 * they check.
 */
#include "ImageEncoders.h"

#include <gif_lib.h>
#include <png.h>

#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace kwtest {

std::string EncodePng(const gdi::Dib& dib) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(dib.width());
  image.height = static_cast<png_uint_32>(dib.height());
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  // The first pass has no buffer and only reports the size needed; the second fills the string. A
  // row stride of 0 tells libpng that the rows are packed without gaps.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, dib.pixels(), 0, nullptr)) return {};
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, dib.pixels(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

std::string EncodeJpeg(const gdi::Dib& dib, int quality, bool progressive) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error manager has to be in place before jpeg_create_compress, which already reports
  // through it.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = static_cast<JDIMENSION>(dib.width());
  c.image_height = static_cast<JDIMENSION>(dib.height());
  c.input_components = 4;
  c.in_color_space = JCS_EXT_BGRX;
  // The defaults depend on in_color_space, so that is set first; quality and progression adjust
  // the defaults and must come after them.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(
        const_cast<std::uint32_t*>(dib.pixels() + size_t(c.next_scanline) * dib.width()));
    // Writing a row advances next_scanline, which is what ends the loop.
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string out(reinterpret_cast<const char*>(buf), size);
  // jpeg_mem_dest allocated this buffer with malloc and leaves it to the caller to free.
  std::free(buf);
  return out;
}

namespace {
// giflib takes the returned count as the number of bytes written, so anything but n would count as
// a failure.
int Write(GifFileType* gif, const GifByteType* data, int n) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), n);
  return n;
}
}  // namespace

std::string EncodeGif(int width, int height, const std::vector<uint8_t>& indices,
                      const std::vector<uint32_t>& palette, int transparent, bool interlace) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, Write, &error);
  if (!gif) return {};
  // A GIF colour table holds a power of two entries: 3 colours give a table of 4, 5 give 8, and
  // the spare entries stay black.
  int size = 2;
  while (size < static_cast<int>(palette.size())) size *= 2;
  std::vector<GifColorType> colors(size_t(size), GifColorType{0, 0, 0});
  for (size_t i = 0; i < palette.size(); ++i)
    colors[i] = GifColorType{GifByteType(palette[i] >> 16), GifByteType(palette[i] >> 8),
                             GifByteType(palette[i])};
  ColorMapObject* map = GifMakeMapObject(size, colors.data());
  // The version goes out with the header that EGifPutScreenDesc writes, so it must be chosen
  // before that. The transparency extension needs the newer format.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 8, 0, map);
  if (transparent >= 0) {
    // The first byte sets only the transparency flag, the next two are a delay of zero, and the
    // last is the transparent index.
    GifByteType gce[4] = {1, 0, 0, GifByteType(transparent)};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
  }
  EGifPutImageDesc(gif, 0, 0, width, height, interlace, nullptr);
  std::vector<GifPixelType> line(static_cast<size_t>(width));
  auto put = [&](int row) {
    for (int x = 0; x < width; ++x) line[size_t(x)] = indices[size_t(row) * width + x];
    EGifPutLine(gif, line.data(), width);
  };
  if (interlace) {
    // giflib stores lines in the order given, so interlacing is done here. For a height of 10 the
    // passes write rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9.
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int row = kStart[pass]; row < height; row += kStep[pass]) put(row);
  } else {
    for (int row = 0; row < height; ++row) put(row);
  }
  // Closing writes the last bytes through Write, so the string is complete only after this call.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

gdi::Dib Quadrants(int width, int height) {
  gdi::Dib d(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // With an odd size the right and bottom parts get the extra pixel: a width of 5 gives 2
      // columns on the left and 3 on the right.
      const bool right = x >= width / 2, bottom = y >= height / 2;
      d.pixels()[size_t(y) * width + x] =
          !bottom ? (right ? 0xFF00FF00u : 0xFFFF0000u) : (right ? 0xFFFFFFFFu : 0xFF0000FFu);
    }
  return d;
}

}  // namespace kwtest
