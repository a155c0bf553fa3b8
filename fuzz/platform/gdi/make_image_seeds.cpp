// Writes small seed pictures for the PNG, JPEG and GIF decoder targets into
// <corpus>/png_decoder, <corpus>/jpeg_decoder and <corpus>/gif_decoder.

#include <filesystem>
#include <fstream>
#include <string>

#include "ImageEncoders.h"

namespace {

// The folder chain is made first because an ofstream creates files but no directories. Binary mode
// keeps newline bytes in the picture data from being translated on Windows.
void Write(const std::filesystem::path& dir, const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  // The single argument is the corpus root; any other count exits with 2 before a file is written.
  if (argc != 2) return 2;
  const std::filesystem::path corpus = argv[1];
  gdi::Dib q = kwtest::Quadrants(8, 6);
  gdi::Dib t = q;
  for (int x = 0; x < 8; ++x) t.pixels()[x] &= 0x40FFFFFFu;  // a half-transparent top row
  Write(corpus / "png_decoder", "quadrants.png", kwtest::EncodePng(q));
  Write(corpus / "png_decoder", "alpha.png", kwtest::EncodePng(t));
  Write(corpus / "jpeg_decoder", "baseline.jpg", kwtest::EncodeJpeg(q, 75));
  Write(corpus / "jpeg_decoder", "progressive.jpg",
        kwtest::EncodeJpeg(kwtest::Quadrants(16, 16), 60, true));
  // Sixteen indices fill the 4 by 4 pictures. They run from 0 to 3, so the four colours of
  // plain.gif cover them all.
  const std::vector<uint8_t> idx = {0, 1, 2, 3, 0, 1, 2, 3, 3, 2, 1, 0, 3, 2, 1, 0};
  Write(corpus / "gif_decoder", "plain.gif",
        kwtest::EncodeGif(4, 4, idx, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
  Write(corpus / "gif_decoder", "interlaced.gif",
        kwtest::EncodeGif(4, 4, idx, {0xFF0000, 0x00FF00, 0x0000FF}, 2, true));
  return 0;
}
