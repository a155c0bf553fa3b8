#pragma once
// An in-memory raster target: 32-bit pixels drawn through cairo with Windows' pixel rules (shapes
// and lines on exact pixel grids without antialiasing, raster operations, hatches); text is
// antialiased. Used for preview painting, PNG output and tests.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gdi/DC.h"

namespace gdi {

class ImageDC : public DC {
 public:
  // A white image of width x height pixels (1..32768 each) at the given resolution.
  static std::unique_ptr<ImageDC> Create(int width, int height, int ppi = 96,
                                         COLORREF background = RGB(255, 255, 255));
  ~ImageDC() override;

  int width() const;
  int height() const;
  // Colour of a pixel (COLORREF); CLR_INVALID outside the image.
  COLORREF GetPixel(int x, int y) const;
  bool SetPixel(int x, int y, COLORREF c);
  // Fills the whole image with one colour, ignoring clip and state.
  void Clear(COLORREF c);
  // Raw rows: 0x00RRGGBB words (cairo ARGB32, alpha 255), `stride()` bytes apart.
  const std::uint8_t* data() const;
  int stride() const;
  // The image as a DIB (e.g. to draw it into another DC).
  Dib ToDib() const;
  // Writes a PNG. The file appears only when complete; on failure nothing is left behind and
  // the status names the file.
  Status SavePng(const std::string& path) const;
  // The encoded PNG bytes.
  Status EncodePng(std::string* out) const;

 protected:
  void DeviceShape(const gdi::DeviceShape& shape, const DrawState& state) override;
  void DevicePolyline(const POINT* pts, int n, const DrawState& state) override;
  void DeviceFillRegion(const Region& rgn, const DeviceBrush& brush,
                        const DrawState& state) override;
  void DeviceText(const DeviceTextRun& run, const DrawState& state) override;
  void DeviceStretchDib(const Dib& dib, const RECT& src, const RECT& dest, std::uint32_t rop,
                        const DrawState& state) override;
  void DevicePatBlt(const RECT& r, std::uint32_t rop, const DrawState& state) override;

 private:
  struct Impl;
  ImageDC(const DeviceCaps& caps, std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace gdi
