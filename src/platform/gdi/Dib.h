#pragma once
// Device-independent bitmaps: a BITMAPINFOHEADER (or the older 12-byte core header), an optional
// palette or bit-field masks, then rows of pixels (bottom-up for a positive height, top-down for a
// negative one), or run-length data for 4- and 8-bit bitmaps. Reading checks every size against the
// bytes given; a header that disagrees with its data is an error, never a read past the end.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Types.h"

namespace gdi {

struct BITMAPINFOHEADER {
  std::uint32_t biSize = 40;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;  // > 0 bottom-up, < 0 top-down
  std::uint16_t biPlanes = 1;
  std::uint16_t biBitCount = 0;
  std::uint32_t biCompression = BI_RGB;
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};

// A decoded bitmap: 32-bit pixels 0xAARRGGBB, top row first. Alpha is straight (not
// premultiplied) and 255 except where a decoded picture is transparent.
class Dib {
 public:
  // Largest accepted width x height by default: 64 Mi pixels (256 MiB decoded).
  static constexpr std::int64_t kDefaultMaxPixels = std::int64_t{1} << 26;
  // The largest accepted width x height; bigger bitmaps are refused ("bitmap too large") rather
  // than allocated.
  static std::int64_t MaxPixels();
  // Sets that limit (the settings' MaxImagePixels); a value below 1 restores the default.
  // Answers the previous limit.
  static std::int64_t SetMaxPixels(std::int64_t pixels);

  Dib() = default;
  Dib(int width, int height, std::uint32_t fill = 0xFFFFFFFFu);

  // Decodes a packed BITMAPINFO (header, colour table) plus separate bits. Answers false with a
  // message when the header is unsupported or disagrees with the sizes. `bits` may be null only
  // when bitsSize is 0 (then the check fails for any non-empty bitmap).
  static bool Decode(const std::uint8_t* info, std::size_t infoSize, const std::uint8_t* bits,
                     std::size_t bitsSize, Dib* out, std::string* error);
  // Decodes a packed DIB: BITMAPINFO immediately followed by the bits.
  static bool DecodePacked(const std::uint8_t* data, std::size_t size, Dib* out,
                           std::string* error);
  // Decodes a .bmp file image (BITMAPFILEHEADER + packed DIB).
  static bool DecodeFile(const std::uint8_t* data, std::size_t size, Dib* out, std::string* error);
  // Size of the BITMAPINFO (header, masks, palette) that a header announces; 0 when invalid.
  // `available` bounds the palette that can be read.
  static std::size_t InfoSize(const std::uint8_t* info, std::size_t available);

  // Encodes as a packed 32-bit top-down DIB (header + bits): BI_RGB with a BITMAPINFOHEADER
  // when every pixel is opaque; otherwise bit fields with an alpha mask in a 108-byte
  // BITMAPV4HEADER, so that transparency survives a recording. PackedHeaderSize tells which.
  std::vector<std::uint8_t> EncodePacked() const;
  std::size_t PackedHeaderSize() const { return Opaque() ? 40 : 108; }
  // Packs the JPEG stream the pixels came from as a BI_JPEG DIB (header + the stream), which
  // Decode turns back into these pixels; empty when there is no such stream.
  std::vector<std::uint8_t> EncodePackedJpeg() const;

  // True when no pixel has an alpha below 255.
  bool Opaque() const;

  // The JPEG stream these pixels were decoded from, kept so that a PDF can embed it unchanged;
  // null for other bitmaps. Taking the pixels for writing (non-const pixels()) drops it.
  const std::shared_ptr<const std::string>& jpegSource() const { return jpeg_; }
  void SetJpegSource(std::shared_ptr<const std::string> jpeg) { jpeg_ = std::move(jpeg); }

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ <= 0 || height_ <= 0; }
  const std::uint32_t* pixels() const { return px_.data(); }
  std::uint32_t* pixels() {
    jpeg_.reset();
    return px_.data();
  }
  std::uint32_t pixel(int x, int y) const { return px_[static_cast<std::size_t>(y) * width_ + x]; }

 private:
  static bool decodeRle(const std::uint8_t* bits, std::size_t size, std::int64_t width,
                        std::int64_t height, int bpp, const std::uint32_t* palette,
                        std::size_t paletteCount, Dib* out, std::string* error);

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> px_;
  std::shared_ptr<const std::string> jpeg_;
};

}  // namespace gdi
