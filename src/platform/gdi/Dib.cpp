/*
 * Turns stored bitmaps of several header sizes, depths and compressions into 32-bit pixels with
 * the top row first, and packs such pixels again. The reading entry points rely on parse, which
 * checks the header and fills a Layout. DecodePacked and DecodeFile use it to find where the pixel
 * data starts and then hand over to Decode, which picks the JPEG, run-length or plain row path.
 * The decoders build a local bitmap and move it to the caller at the end, so a failure leaves the
 * output untouched. A shared pixel limit is applied in parse, before any pixel memory is reserved.
 */
#include "platform/gdi/Dib.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/ImageFile.h"

namespace gdi {
namespace {

// Copying through memcpy allows any alignment; fields in a packed block need not sit on a 4-byte
// boundary.
std::uint32_t rd32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
std::uint16_t rd16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
// Shifting the low byte out first gives little-endian output whatever the host's byte order.
void wr32(std::vector<std::uint8_t>& o, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void wr16(std::vector<std::uint8_t>& o, std::uint16_t v) {
  o.push_back(static_cast<std::uint8_t>(v));
  o.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Everything the header says, checked against itself.
struct Layout {
  bool core = false;
  std::int64_t width = 0;
  std::int64_t height = 0;  // signed: > 0 bottom-up
  int bpp = 0;
  std::uint32_t compression = BI_RGB;
  std::uint32_t masks[3] = {0, 0, 0};
  std::uint32_t alphaMask = 0;  // bit fields of a V4 or V5 header; 0: opaque
  std::uint32_t sizeImage = 0;
  std::size_t paletteOffset = 0;
  // Stays 0 above 8 bits per pixel, where a colour table is skipped rather than used for lookup.
  std::size_t paletteCount = 0;  // entries used for lookup
  std::size_t entrySize = 4;
  std::size_t infoSize = 0;
};

// Fills a fresh Layout from the header and answers false with a message in err, if given, at the
// first contradiction. It relies on the Layout's defaults for members a header lacks, so a used
// Layout must not be passed in again.
bool parse(const std::uint8_t* info, std::size_t avail, Layout* L, std::string* err) {
  auto fail = [&](const char* m) {
    if (err) *err = m;
    return false;
  };
  if (!info || avail < 4) return fail("bitmap header missing");
  std::uint32_t hs = rd32(info);
  std::uint32_t clrUsed = 0;
  if (hs == 12) {
    if (avail < 12) return fail("bitmap core header truncated");
    L->core = true;
    L->width = static_cast<std::int16_t>(rd16(info + 4));
    L->height = static_cast<std::int16_t>(rd16(info + 6));
    if (rd16(info + 8) != 1) return fail("bitmap planes must be 1");
    L->bpp = rd16(info + 10);
    // Core headers store 16-bit sizes and colour entries of three bytes, without the fourth
    // padding byte of the later formats.
    L->entrySize = 3;
  } else if (hs == 40 || hs == 52 || hs == 56 || hs == 108 || hs == 124) {
    if (avail < hs) return fail("bitmap header truncated");
    L->width = static_cast<std::int32_t>(rd32(info + 4));
    L->height = static_cast<std::int32_t>(rd32(info + 8));
    if (rd16(info + 12) != 1) return fail("bitmap planes must be 1");
    L->bpp = rd16(info + 14);
    L->compression = rd32(info + 16);
    L->sizeImage = rd32(info + 20);
    clrUsed = rd32(info + 32);
  } else {
    return fail("unsupported bitmap header size");
  }
  if (L->width <= 0 || L->height == 0) return fail("bitmap has no pixels");
  // Both values come from at most 32 bits, so in 64 bits neither negating the lowest height nor
  // multiplying the sides can overflow.
  std::int64_t ah = L->height < 0 ? -L->height : L->height;
  if (L->width * ah > Dib::MaxPixels()) return fail("bitmap too large");
  if (L->compression == BI_JPEG && !L->core) {
    // The stream carries its own colours; only the header itself belongs to the info.
    if (L->height < 0) return fail("a JPEG bitmap is stored bottom-up");
    // Returning here skips the depth check, which lets through the depth of 0 that
    // EncodePackedJpeg writes.
    L->infoSize = hs;
    return true;
  }
  if (L->bpp != 1 && L->bpp != 4 && L->bpp != 8 && L->bpp != 16 && L->bpp != 24 && L->bpp != 32)
    return fail("unsupported bitmap colour depth");
  std::size_t off = hs;
  if (L->compression == BI_BITFIELDS) {
    if (L->bpp != 16 && L->bpp != 32) return fail("bit fields need 16 or 32 bits per pixel");
    // A 40-byte header has its three masks behind it, so they lengthen the info block by 12 bytes.
    // Larger headers hold the masks inside, at byte 40, and add nothing.
    if (hs == 40) {
      if (avail < off + 12) return fail("bitmap masks truncated");
      for (int i = 0; i < 3; ++i) L->masks[i] = rd32(info + off + 4 * i);
      off += 12;
    } else {
      for (int i = 0; i < 3; ++i) L->masks[i] = rd32(info + 40 + 4 * i);
      if (hs >= 56 && L->bpp == 32) L->alphaMask = rd32(info + 52);
    }
  } else if (L->compression == BI_RLE8 || L->compression == BI_RLE4) {
    if (L->bpp != (L->compression == BI_RLE8 ? 8 : 4))
      return fail("run-length compression does not match the colour depth");
    if (L->height < 0) return fail("run-length bitmaps are stored bottom-up");
  } else if (L->compression != BI_RGB) {
    return fail("unsupported bitmap compression");
  } else if (L->bpp == 16) {
    // Uncompressed 16-bit pixels have five bits per channel, so they share the mask path with bit
    // fields.
    L->masks[0] = 0x7C00, L->masks[1] = 0x03E0, L->masks[2] = 0x001F;
  }
  std::size_t entries = 0;
  if (L->bpp <= 8) {
    std::size_t maxEntries = std::size_t{1} << L->bpp;
    // A count of 0 means a full table: an 8-bit bitmap with a 40-byte header then has an info
    // block of 40 + 256 * 4 = 1064 bytes.
    entries = clrUsed ? clrUsed : maxEntries;
    if (entries > maxEntries) return fail("bitmap palette larger than its colour depth");
  } else {
    // Deeper bitmaps may still carry a table. It counts towards the info size so that the pixels
    // are found behind it, and the cap keeps that size small.
    if (clrUsed > 4096) return fail("bitmap colour table too large");
    entries = clrUsed;
  }
  L->paletteOffset = off;
  L->paletteCount = L->bpp <= 8 ? entries : 0;
  off += entries * L->entrySize;
  if (off > avail) return fail("bitmap palette truncated");
  L->infoSize = off;
  return true;
}

int shiftOf(std::uint32_t m) {
  int s = 0;
  while (m && !(m & 1)) m >>= 1, ++s;
  return s;
}
// Counts the run of set bits that starts at the lowest one; set bits above a gap are not counted.
int bitsOf(std::uint32_t m) {
  m >>= shiftOf(m);
  int n = 0;
  while (m & 1) m >>= 1, ++n;
  return n;
}
// Scales a masked channel to 0..255. Wider channels drop their low bits, narrower ones are
// stretched with rounding: a 5-bit 16 becomes (16 * 255 + 15) / 31 = 132, and 31 becomes 255. A
// zero mask gives 0.
std::uint32_t expand(std::uint32_t v, std::uint32_t mask) {
  if (!mask) return 0;
  int bits = bitsOf(mask);
  v = (v & mask) >> shiftOf(mask);
  if (bits >= 8) return v >> (bits - 8);
  std::uint32_t max = (1u << bits) - 1;
  return max ? (v * 255 + max / 2) / max : 0;
}

}  // namespace

namespace {
// One limit for the whole process; parse reads it at each call, so a change affects the next
// bitmap.
std::int64_t gMaxPixels = Dib::kDefaultMaxPixels;
}  // namespace

std::int64_t Dib::MaxPixels() {
  return gMaxPixels;
}

std::int64_t Dib::SetMaxPixels(std::int64_t pixels) {
  const std::int64_t previous = gMaxPixels;
  gMaxPixels = pixels < 1 ? kDefaultMaxPixels : pixels;
  return previous;
}

// Run-length data: (count, value) pairs, or 0 followed by an escape: 0 end of line, 1 end of
// bitmap, 2 a jump (dx, dy), n >= 3 a literal run of n values padded to a word. Every read is
// checked against the data, every write against the bitmap; pixels never written take the
// first palette colour.
bool Dib::decodeRle(const std::uint8_t* bits, std::size_t size, std::int64_t width,
                    std::int64_t height, int bpp, const std::uint32_t* palette,
                    std::size_t paletteCount, Dib* out, std::string* error) {
  // Runs expand at most 255 pixels per two bytes; jumps can skip more, but a bitmap far larger
  // than its data could ever fill is refused rather than allocated.
  if (width * height > std::max<std::int64_t>(std::int64_t{1} << 22, std::int64_t(size) * 512)) {
    if (error) *error = "run-length bitmap larger than its data";
    return false;
  }
  std::uint32_t bg = paletteCount ? palette[0] : 0xFF000000u;
  Dib d(static_cast<int>(width), static_cast<int>(height), bg);
  auto color = [&](unsigned v) { return v < paletteCount ? palette[v] : 0xFF000000u; };
  std::int64_t x = 0, y = 0;  // y counts rows from the bottom
  // Moves x on even when the pixel falls outside, so an overlong run is clipped at the right edge
  // and does not wrap into the next row.
  auto put = [&](unsigned v) {
    if (x < width && y < height) d.pixels()[(height - 1 - y) * width + x] = color(v);
    ++x;
  };
  std::size_t i = 0;
  // Data that stops without an end-of-bitmap code ends the loop normally, and what was drawn so
  // far is the result.
  while (i + 1 < size) {
    unsigned count = bits[i], value = bits[i + 1];
    i += 2;
    if (count > 0) {
      // In 4-bit data a run alternates the two halves of its value: count 5 with value 0x3A draws
      // 3, A, 3, A, 3.
      for (unsigned k = 0; k < count; ++k)
        put(bpp == 8 ? value : (k % 2 == 0 ? value >> 4 : value & 0x0F));
      continue;
    }
    if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      // A jump cut off by the end of the data just ends the picture, unlike a cut literal run,
      // which is an error.
      if (i + 1 >= size) break;
      x += bits[i];
      y += bits[i + 1];
      i += 2;
    } else {
      // Two 4-bit pixels share a byte, rounded up: 5 pixels take 3 bytes, and the step below skips
      // 4. The check uses the unpadded length, so a final run may lack its padding byte.
      std::size_t bytes = bpp == 8 ? value : (value + 1) / 2;
      if (i + bytes > size) {
        if (error) *error = "run-length bitmap data truncated";
        return false;
      }
      for (unsigned k = 0; k < value; ++k) {
        unsigned b = bits[i + (bpp == 8 ? k : k / 2)];
        put(bpp == 8 ? b : (k % 2 == 0 ? b >> 4 : b & 0x0F));
      }
      i += (bytes + 1) & ~std::size_t{1};
    }
    // Once y has passed the top row nothing more can be drawn, so the remaining data is ignored.
    if (y >= height) break;
  }
  *out = std::move(d);
  return true;
}

// Negative sizes become 0, which makes an empty bitmap and keeps the product from turning into a
// huge allocation.
Dib::Dib(int width, int height, std::uint32_t fill)
    : width_(width > 0 ? width : 0), height_(height > 0 ? height : 0) {
  px_.assign(static_cast<std::size_t>(width_) * height_, fill);
}

std::size_t Dib::InfoSize(const std::uint8_t* info, std::size_t available) {
  Layout L;
  return parse(info, available, &L, nullptr) ? L.infoSize : 0;
}

bool Dib::Decode(const std::uint8_t* info, std::size_t infoSize, const std::uint8_t* bits,
                 std::size_t bitsSize, Dib* out, std::string* error) {
  Layout L;
  if (!parse(info, infoSize, &L, error)) return false;
  std::int64_t ah = L.height < 0 ? -L.height : L.height;
  if (L.compression == BI_JPEG) {
    // An image size of 0 leaves the length open, so the whole range is taken as the stream.
    const std::size_t n = L.sizeImage ? L.sizeImage : bitsSize;
    if (!bits || n > bitsSize) {
      if (error) *error = "bitmap data shorter than its header says";
      return false;
    }
    Dib d;
    if (!DecodeJpeg(bits, n, &d, error)) return false;
    // The pixel limit was tested on the header's size, and callers may have read that size too, so
    // the decoded picture has to match it.
    if (d.width() != L.width || d.height() != ah) {
      if (error) *error = "JPEG bitmap size disagrees with its header";
      return false;
    }
    *out = std::move(d);
    return true;
  }
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, hence
  // 16 bytes.
  std::int64_t stride = ((L.width * L.bpp + 31) / 32) * 4;
  std::int64_t need = stride * ah;
  bool rle = L.compression == BI_RLE8 || L.compression == BI_RLE4;
  if (rle) need = 2;  // at least an end-of-bitmap code
  if (!bits || static_cast<std::uint64_t>(need) > bitsSize) {
    if (error) *error = "bitmap data shorter than its header says";
    return false;
  }
  std::uint32_t palette[256] = {};
  for (std::size_t i = 0; i < L.paletteCount; ++i) {
    // Entries are stored blue, green, red. 256 slots suffice because parse limits the count to
    // what 8 bits can index.
    const std::uint8_t* e = info + L.paletteOffset + i * L.entrySize;
    palette[i] = 0xFF000000u | (std::uint32_t{e[2]} << 16) | (std::uint32_t{e[1]} << 8) | e[0];
  }
  if (rle)
    return decodeRle(bits, bitsSize, L.width, ah, L.bpp, palette, L.paletteCount, out, error);
  Dib d(static_cast<int>(L.width), static_cast<int>(ah), 0xFF000000u);
  for (std::int64_t row = 0; row < ah; ++row) {
    // Output row 0 is the top one, which is the last stored row of a bottom-up bitmap and the
    // first of a top-down one.
    std::int64_t srcRow = L.height > 0 ? ah - 1 - row : row;
    const std::uint8_t* s = bits + srcRow * stride;
    std::uint32_t* o = d.pixels() + row * L.width;
    for (std::int64_t x = 0; x < L.width; ++x) {
      std::uint32_t c = 0xFF000000u;
      switch (L.bpp) {
        case 1:
        case 4:
        case 8: {
          std::int64_t bit = x * L.bpp;
          // The leftmost pixel sits in the highest bits. With 4 bits per pixel, x = 3 gives bit
          // 12: byte 1, shift 8 - 4 - 4 = 0, the low half.
          unsigned v = (s[bit / 8] >> (8 - L.bpp - bit % 8)) & ((1u << L.bpp) - 1);
          // An index beyond the palette draws black rather than reading past it.
          c = v < L.paletteCount ? palette[v] : 0xFF000000u;
          break;
        }
        case 16: {
          std::uint32_t v = rd16(s + 2 * x);
          c = 0xFF000000u | (expand(v, L.masks[0]) << 16) | (expand(v, L.masks[1]) << 8) |
              expand(v, L.masks[2]);
          break;
        }
        case 24:
          c = 0xFF000000u | (std::uint32_t{s[3 * x + 2]} << 16) |
              (std::uint32_t{s[3 * x + 1]} << 8) | s[3 * x];
          break;
        case 32: {
          std::uint32_t v = rd32(s + 4 * x);
          // Without bit fields the top byte has no defined meaning, so it is ignored and the pixel
          // is opaque. With them, alpha is taken from its mask only if the header supplied one.
          if (L.compression == BI_BITFIELDS)
            c = (L.alphaMask ? expand(v, L.alphaMask) << 24 : 0xFF000000u) |
                (expand(v, L.masks[0]) << 16) | (expand(v, L.masks[1]) << 8) |
                expand(v, L.masks[2]);
          else
            c = 0xFF000000u | (v & 0xFFFFFF);
          break;
        }
      }
      o[x] = c;
    }
  }
  *out = std::move(d);
  return true;
}

bool Dib::DecodePacked(const std::uint8_t* data, std::size_t size, Dib* out, std::string* error) {
  Layout L;
  // Parsing first finds where the header ends and the bits begin; Decode then parses the same
  // header again, now limited to exactly its own size.
  if (!parse(data, size, &L, error)) return false;
  return Decode(data, L.infoSize, data + L.infoSize, size - L.infoSize, out, error);
}

bool Dib::DecodeFile(const std::uint8_t* data, std::size_t size, Dib* out, std::string* error) {
  if (!data || size < 14 || data[0] != 'B' || data[1] != 'M') {
    if (error) *error = "not a bitmap file";
    return false;
  }
  // The file header is 14 bytes long and stores the offset of the pixels at byte 10, counted from
  // the start of the file.
  std::uint32_t offBits = rd32(data + 10);
  Layout L;
  if (!parse(data + 14, size - 14, &L, error)) return false;
  // Headers built around a bare DIB (a resource, an old writer) may store 14 or 0 here: the
  // bits then follow the information header and its palette.
  if (offBits < 14 + L.infoSize || offBits > size)
    offBits = static_cast<std::uint32_t>(14 + L.infoSize);
  return Decode(data + 14, L.infoSize, data + offBits, size - offBits, out, error);
}

// Scans until the first pixel that is not fully opaque; a bitmap without pixels counts as opaque.
bool Dib::Opaque() const {
  for (std::uint32_t p : px_)
    if ((p >> 24) != 0xFF) return false;
  return true;
}

namespace {

// Writes exactly the 40 bytes shared by both encodings. A caller passing a larger headerSize must
// append the remaining bytes itself before any pixels.
void writeInfoHeader(std::vector<std::uint8_t>& o, std::uint32_t headerSize, int width, int height,
                     std::uint16_t bpp, std::uint32_t compression, std::uint32_t sizeImage) {
  wr32(o, headerSize);
  wr32(o, static_cast<std::uint32_t>(width));
  wr32(o, static_cast<std::uint32_t>(height));
  wr16(o, 1);
  wr16(o, bpp);
  wr32(o, compression);
  wr32(o, sizeImage);
  wr32(o, 3780);  // 96 ppi
  wr32(o, 3780);
  wr32(o, 0);
  wr32(o, 0);
}

}  // namespace

std::vector<std::uint8_t> Dib::EncodePacked() const {
  std::vector<std::uint8_t> o;
  const bool opaque = Opaque();
  const std::uint32_t hs = opaque ? 40 : 108;
  o.reserve(hs + px_.size() * 4);
  // The negative height marks the rows as top-down, so the pixels can be written in memory order.
  writeInfoHeader(o, hs, width_, -height_, 32, opaque ? BI_RGB : BI_BITFIELDS,
                  static_cast<std::uint32_t>(px_.size() * 4));
  if (!opaque) {
    // Red, green, blue and alpha masks land at bytes 40 to 55, where parse looks for them. With
    // the colour space and 48 zero bytes the header reaches 40 + 16 + 4 + 48 = 108.
    wr32(o, 0x00FF0000u), wr32(o, 0x0000FF00u), wr32(o, 0x000000FFu), wr32(o, 0xFF000000u);
    wr32(o, 0x73524742u);             // 'sRGB' colour space
    o.resize(o.size() + 36 + 12, 0);  // end points and gamma, unused for sRGB
  }
  for (std::uint32_t p : px_) wr32(o, p);
  return o;
}

std::vector<std::uint8_t> Dib::EncodePackedJpeg() const {
  std::vector<std::uint8_t> o;
  if (!jpeg_ || empty()) return o;
  o.reserve(40 + jpeg_->size());
  // The height stays positive because parse refuses a top-down JPEG bitmap, and the stream length
  // goes into the image size so that Decode knows where the stream ends.
  writeInfoHeader(o, 40, width_, height_, 0, BI_JPEG, static_cast<std::uint32_t>(jpeg_->size()));
  o.insert(o.end(), jpeg_->begin(), jpeg_->end());
  return o;
}

}  // namespace gdi
