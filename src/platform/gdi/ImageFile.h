#pragma once
// Picture files as users keep them: BMP, PNG, JPEG and GIF, told apart by their first bytes and
// decoded into a Dib (PNG through libpng, JPEG through libjpeg-turbo, GIF through giflib). Every
// decoder reads only the bytes it is given, refuses a picture larger than Dib::MaxPixels() before
// allocating it, and answers false with a message for anything damaged or unsupported.

#include <cstddef>
#include <cstdint>
#include <string>

namespace gdi {

class Dib;

enum class ImageFormat { kUnknown, kBmp, kPng, kJpeg, kGif };

// The format whose signature the bytes start with.
ImageFormat SniffImageFormat(const std::uint8_t* data, std::size_t size);

// The length of the picture file that starts at `data`, found from its own structure (the BMP
// header's size, PNG chunks up to IEND, GIF blocks up to the trailer, JPEG segments up to the
// end-of-image marker). 0 when the bytes hold no complete picture file.
std::size_t ImageFileLength(const std::uint8_t* data, std::size_t size);

// Decodes a whole picture file of any of the four formats. PNG and GIF transparency becomes the
// pixels' alpha; a GIF gives its first frame; a JPEG keeps its stream (Dib::jpegSource).
bool DecodeImageFile(const std::uint8_t* data, std::size_t size, Dib* out, std::string* error);

// The single decoders (the same rules; no sniffing of other formats).
bool DecodePng(const std::uint8_t* data, std::size_t size, Dib* out, std::string* error);
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, Dib* out, std::string* error);
bool DecodeGif(const std::uint8_t* data, std::size_t size, Dib* out, std::string* error);

}  // namespace gdi
