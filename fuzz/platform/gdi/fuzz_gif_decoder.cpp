// GIF pictures from untrusted bytes.

#include "ImageDecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzImageDecoder(&gdi::DecodeGif, data, size);
}
