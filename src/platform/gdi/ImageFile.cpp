/*
 * Tells a picture's format from its signature, then either finds where the file ends by stepping
 * through its blocks or passes the bytes to the decoder for that format. Sniffing comes first on
 * both paths, so the length walkers start past the signature without checking it again. They
 * follow lengths and markers without judging the content, and answer 0 once a step would leave the
 * buffer.
 */
#include "platform/gdi/ImageFile.h"

#include <cstring>

#include "platform/gdi/Dib.h"

namespace gdi {

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

std::size_t pngLength(const std::uint8_t* d, std::size_t n) {
  std::size_t i = 8;
  // Each chunk costs 12 bytes besides its data: length, type and checksum. A first chunk with 13
  // data bytes therefore takes i from 8 to 33.
  while (i + 12 <= n) {
    const std::uint64_t len = be32(d + i);
    const bool end = std::memcmp(d + i + 4, "IEND", 4) == 0;
    // The loop condition keeps n - i - 12 from wrapping, and comparing before adding keeps a huge
    // length from overflowing i.
    if (len > n - i - 12) return 0;
    i += 12 + static_cast<std::size_t>(len);
    if (end) return i;
  }
  return 0;
}

// Skips a run of GIF sub-blocks (a length byte, that many bytes, ... a zero length).
bool gifSubBlocks(const std::uint8_t* d, std::size_t n, std::size_t* i) {
  while (*i < n) {
    const std::size_t len = d[(*i)++];
    if (len == 0) return true;
    if (len > n - *i) return false;
    *i += len;
  }
  return false;
}

std::size_t gifLength(const std::uint8_t* d, std::size_t n) {
  if (n < 13) return 0;
  std::size_t i = 13;
  // The low three bits give the colour table's size: 7 means 2 << 7 = 256 entries of 3 bytes, so i
  // becomes 781.
  if (d[10] & 0x80) i += 3 * (std::size_t{2} << (d[10] & 7));
  while (i < n) {
    const std::uint8_t b = d[i++];
    if (b == 0x3B) return i;
    if (b == 0x21) {
      if (i >= n) return 0;
      ++i;  // the extension's label
      if (!gifSubBlocks(d, n, &i)) return 0;
    } else if (b == 0x2C) {
      if (n - i < 10) return 0;
      const std::uint8_t flags = d[i + 8];
      i += 9;
      if (flags & 0x80) i += 3 * (std::size_t{2} << (flags & 7));
      if (i >= n) return 0;
      ++i;  // the LZW minimum code size
      if (!gifSubBlocks(d, n, &i)) return 0;
    } else {
      return 0;
    }
  }
  return 0;
}

std::size_t jpegLength(const std::uint8_t* d, std::size_t n) {
  std::size_t i = 2;
  while (i + 1 < n) {
    if (d[i] != 0xFF) return 0;
    std::uint8_t m = d[i + 1];
    if (m == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    i += 2;
    if (m == 0xD9) return i;
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;  // no length
    if (i + 2 > n) return 0;
    // The length counts its own two bytes, so a value below 2 is damaged, and adding it lands on
    // the next marker.
    const std::size_t len = (std::size_t{d[i]} << 8) | d[i + 1];
    if (len < 2 || len > n - i) return 0;
    i += len;
    // A scan's data has no length field, so its end is searched for; i stops on the marker's 0xFF
    // and the outer loop takes over, also for further scans.
    if (m == 0xDA) {
      // Entropy-coded data runs to the next marker that is neither a stuffed zero nor a restart.
      while (i + 1 < n && !(d[i] == 0xFF && d[i + 1] != 0 && (d[i + 1] < 0xD0 || d[i + 1] > 0xD7)))
        ++i;
    }
  }
  return 0;
}

}  // namespace

ImageFormat SniffImageFormat(const std::uint8_t* d, std::size_t n) {
  if (!d) return ImageFormat::kUnknown;
  if (n >= 2 && d[0] == 'B' && d[1] == 'M') return ImageFormat::kBmp;
  if (n >= 8 && std::memcmp(d, kPngSignature, 8) == 0) return ImageFormat::kPng;
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return ImageFormat::kJpeg;
  if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0))
    return ImageFormat::kGif;
  return ImageFormat::kUnknown;
}

std::size_t ImageFileLength(const std::uint8_t* d, std::size_t n) {
  switch (SniffImageFormat(d, n)) {
    case ImageFormat::kBmp: {
      if (n < 14) return 0;
      // The top byte is widened before the shift, since 0x80 << 24 as an int would turn negative
      // and extend into a huge length.
      const std::size_t len = d[2] | (d[3] << 8) | (d[4] << 16) | (std::size_t{d[5]} << 24);
      return len >= 14 && len <= n ? len : 0;
    }
    case ImageFormat::kPng:
      return pngLength(d, n);
    case ImageFormat::kJpeg:
      return jpegLength(d, n);
    case ImageFormat::kGif:
      return gifLength(d, n);
    case ImageFormat::kUnknown:
      break;
  }
  return 0;
}

bool DecodeImageFile(const std::uint8_t* d, std::size_t n, Dib* out, std::string* error) {
  switch (SniffImageFormat(d, n)) {
    case ImageFormat::kBmp:
      return Dib::DecodeFile(d, n, out, error);
    case ImageFormat::kPng:
      return DecodePng(d, n, out, error);
    case ImageFormat::kJpeg:
      return DecodeJpeg(d, n, out, error);
    case ImageFormat::kGif:
      return DecodeGif(d, n, out, error);
    case ImageFormat::kUnknown:
      break;
  }
  if (error) *error = "not a picture file (BMP, PNG, JPEG or GIF)";
  return false;
}

}  // namespace gdi
