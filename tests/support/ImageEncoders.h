// Picture files made by the tests themselves (libpng, libjpeg-turbo and giflib encoders), so
// that no test depends on a stored picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/Dib.h"

namespace kwtest {

// A PNG of the bitmap's pixels, alpha included.
std::string EncodePng(const gdi::Dib& dib);
// A colour JPEG (quality 1..100), baseline or progressive.
std::string EncodeJpeg(const gdi::Dib& dib, int quality = 90, bool progressive = false);
// A single-frame GIF from palette indices (row by row, top first) and a palette of 0xRRGGBB
// colours (padded to a power of two); `transparent` is the transparent index or -1.
std::string EncodeGif(int width, int height, const std::vector<uint8_t>& indices,
                      const std::vector<uint32_t>& palette, int transparent = -1,
                      bool interlace = false);
// A bitmap of `width` x `height` split into four quadrants: red, green, blue, white.
gdi::Dib Quadrants(int width, int height);

}  // namespace kwtest
