// PNG through libpng's simplified reader: every colour type and depth comes out as 8-bit BGRA,
// which in memory is the Dib's 0xAARRGGBB.
#include <png.h>

#include <cstring>

#include "platform/gdi/Dib.h"
#include "platform/gdi/ImageFile.h"

namespace gdi {

// `*out` is assigned only after the full decode, so a failure leaves the caller's picture as it
// was.
bool DecodePng(const std::uint8_t* data, std::size_t size, Dib* out, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (!data || size < 8) return fail("not a PNG file");
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    // The message lies inside `image`, and is copied before the image is released.
    if (error) *error = std::string("damaged PNG file: ") + image.message;
    png_image_free(&image);
    return false;
  }
  // The product is taken in 64 bits so it cannot wrap, and the width limit keeps a row of 4-byte
  // pixels within an int.
  if (image.width == 0 || image.height == 0 ||
      std::int64_t{image.width} * image.height > Dib::MaxPixels() || image.width > 0x7FFFFFFF / 4 ||
      image.height > 0x7FFFFFFF) {
    png_image_free(&image);
    return fail("PNG picture too large");
  }
  image.format = PNG_FORMAT_BGRA;
  Dib d(static_cast<int>(image.width), static_cast<int>(image.height), 0);
  // A row stride of 0 tells libpng the rows are packed, width * 4 bytes each, top row first.
  if (!png_image_finish_read(&image, nullptr, d.pixels(), 0, nullptr)) {
    if (error) *error = std::string("damaged PNG file: ") + image.message;
    png_image_free(&image);
    return false;
  }
  png_image_free(&image);
  *out = std::move(d);
  return true;
}

}  // namespace gdi
