#pragma once
// The body shared by the picture decoder targets: one decoder, the length walk and the
// dispatching entry, all on the same untrusted bytes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gdi/Dib.h"
#include "platform/gdi/ImageFile.h"

using ImageDecoder = bool (*)(const std::uint8_t*, std::size_t, gdi::Dib*, std::string*);

inline int FuzzImageDecoder(ImageDecoder decode, const std::uint8_t* data, std::size_t size) {
  gdi::Dib d;
  std::string err;
  if (decode(data, size, &d, &err) && !d.empty()) {
    volatile std::uint32_t sink = d.pixel(d.width() - 1, d.height() - 1);
    (void)sink;
  }
  volatile std::size_t length = gdi::ImageFileLength(data, size);
  (void)length;
  gdi::DecodeImageFile(data, size, &d, &err);
  return 0;
}
