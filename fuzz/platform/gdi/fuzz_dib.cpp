// Bitmap decoding from untrusted bytes: packed DIBs and .bmp file images.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gdi/Dib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gdi::Dib d;
  std::string err;
  if (gdi::Dib::DecodePacked(data, size, &d, &err) && !d.empty()) {
    volatile std::uint32_t sink = d.pixel(d.width() - 1, d.height() - 1);
    (void)sink;
  }
  gdi::Dib::DecodeFile(data, size, &d, &err);
  gdi::Dib::InfoSize(data, size);
  return 0;
}
