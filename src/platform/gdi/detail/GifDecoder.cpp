// GIF through giflib: the first frame on the logical screen, its transparent colour (from the
// graphic control extension before it) as alpha 0. Later frames are not read.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/Dib.h"
#include "platform/gdi/ImageFile.h"

namespace gdi {

namespace {

// Decodes a GIF held in memory into a 32-bit Dib. DecodeGif opens giflib over a Source, whose read
// position advances as the library pulls bytes through Read. ReadFirstFrame then walks the records
// in file order, remembering the transparent index until an image descriptor turns up, and
// ReadFrame paints that image. The helpers report failure through a message string, and the
// caller's Dib is assigned only after everything has succeeded.
struct Source {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

// Copies no more than what is left, so pos never passes size and the subtraction cannot wrap; at
// the end of the data the count comes back short or 0.
int Read(GifFileType* gif, GifByteType* buf, int n) {
  auto* s = static_cast<Source*>(gif->UserData);
  const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n), s->size - s->pos);
  std::memcpy(buf, s->data + s->pos, k);
  s->pos += k;
  return static_cast<int>(k);
}

bool ReadFrame(GifFileType* gif, int transparent, Dib* out, std::string* why) {
  if (DGifGetImageDesc(gif) == GIF_ERROR) return *why = "damaged GIF image header", false;
  const GifImageDesc& f = gif->Image;
  const ColorMapObject* map = f.ColorMap ? f.ColorMap : gif->SColorMap;
  if (!map || !map->Colors) return *why = "GIF image without colours", false;
  if (f.Width <= 0 || f.Height <= 0 || f.Left < 0 || f.Top < 0)
    return *why = "GIF image has no pixels", false;
  // The canvas grows to hold a frame that sticks out of the logical screen: screen width 10, left
  // 8 and width 5 give 13. This keeps the writes in put inside the pixels.
  const std::int64_t cw = std::max<std::int64_t>(gif->SWidth, std::int64_t{f.Left} + f.Width);
  const std::int64_t ch = std::max<std::int64_t>(gif->SHeight, std::int64_t{f.Top} + f.Height);
  if (cw * ch > Dib::MaxPixels() || std::int64_t{f.Width} * f.Height > Dib::MaxPixels())
    return *why = "GIF picture too large", false;
  Dib canvas(static_cast<int>(cw), static_cast<int>(ch), 0x00FFFFFFu);
  std::vector<GifPixelType> line(static_cast<std::size_t>(f.Width));
  auto put = [&](int row) {
    std::uint32_t* o = canvas.pixels() + static_cast<std::size_t>(f.Top + row) * cw + f.Left;
    for (int x = 0; x < f.Width; ++x) {
      const int v = line[static_cast<std::size_t>(x)];
      // Skipped pixels keep the canvas fill, white with alpha 0; the second test also keeps the
      // palette lookup in range.
      if (v == transparent || v >= map->ColorCount) continue;
      const GifColorType& c = map->Colors[v];
      o[x] = 0xFF000000u | (std::uint32_t{c.Red} << 16) | (std::uint32_t{c.Green} << 8) | c.Blue;
    }
  };
  if (f.Interlace) {
    // Interlaced rows arrive in four passes; for height 10 they are 0 8, then 4, then 2 6, then 1
    // 3 5 7 9.
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int row = kStart[pass]; row < f.Height; row += kStep[pass]) {
        if (DGifGetLine(gif, line.data(), f.Width) == GIF_ERROR)
          return *why = "damaged GIF image data", false;
        put(row);
      }
  } else {
    for (int row = 0; row < f.Height; ++row) {
      if (DGifGetLine(gif, line.data(), f.Width) == GIF_ERROR)
        return *why = "damaged GIF image data", false;
      put(row);
    }
  }
  *out = std::move(canvas);
  return true;
}

bool ReadFirstFrame(GifFileType* gif, Dib* out, std::string* why) {
  // No pixel value is negative, so -1 means no transparent colour.
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return *why = "damaged GIF file", false;
    if (type == IMAGE_DESC_RECORD_TYPE) return ReadFrame(gif, transparent, out, why);
    if (type == TERMINATE_RECORD_TYPE) return *why = "GIF file without an image", false;
    if (type != EXTENSION_RECORD_TYPE) return *why = "damaged GIF file", false;
    int code = 0;
    GifByteType* ext = nullptr;
    if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return *why = "damaged GIF file", false;
    // ext[0] is the block's length, so the data starts at ext[1]: bit 0 there is the transparency
    // flag, and ext[4] the colour index.
    if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4)
      transparent = (ext[1] & 1) ? ext[4] : -1;
    // The remaining sub-blocks must be consumed before the next record type can be read.
    while (ext)
      if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return *why = "damaged GIF file", false;
  }
}

}  // namespace

bool DecodeGif(const std::uint8_t* data, std::size_t size, Dib* out, std::string* error) {
  if (!data || size < 13) {
    if (error) *error = "not a GIF file";
    return false;
  }
  Source src{data, size, 0};
  int code = 0;
  GifFileType* gif = DGifOpen(&src, Read, &code);
  if (!gif) {
    if (error) *error = "damaged GIF file";
    return false;
  }
  std::string why;
  Dib d;
  const bool ok = ReadFirstFrame(gif, &d, &why);
  // Closed before the result is tested, so both outcomes release the giflib handle.
  DGifCloseFile(gif, &code);
  if (!ok) {
    if (error) *error = why;
    return false;
  }
  *out = std::move(d);
  return true;
}

}  // namespace gdi
