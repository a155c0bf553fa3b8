// Decoding a 2000 x 1500 picture and drawing it into a PDF page: a JPEG (embedded as its own
// stream) and a PNG (decoded, then compressed losslessly).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ImageEncoders.h"
#include "platform/gdi/Dib.h"
#include "platform/gdi/ImageFile.h"
#include "platform/gdi/PdfDC.h"

namespace {

// A photo-like picture: smooth gradients with some detail, so that neither format degenerates.
gdi::Dib Photo() {
  gdi::Dib d(2000, 1500);
  for (int y = 0; y < 1500; ++y)
    for (int x = 0; x < 2000; ++x) {
      const unsigned r = (x * 255) / 2000, g = (y * 255) / 1500, b = ((x ^ y) & 0x3F) + 96;
      d.pixels()[size_t(y) * 2000 + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  return d;
}

void DecodeAndPrint(benchmark::State& state, const std::string& file) {
  const std::string pdf = (std::filesystem::temp_directory_path() /
                           ("kw_picture_bench_" + std::to_string(getpid()) + ".pdf"))
                              .string();
  for (auto _ : state) {
    gdi::Dib d;
    std::string error;
    if (!gdi::DecodeImageFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &d,
                              &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    gdi::PdfSetup setup;
    setup.path = pdf;
    gdi::PdfDC dc(setup);
    dc.StartDoc(gdi::DocInfo{"bench", ""});
    dc.StartPage();
    dc.DrawDib(d, 100, 100, 4000, 3000, 0, 0, d.width(), d.height());
    dc.EndPage();
    dc.EndDoc();
  }
  std::filesystem::remove(pdf);
  state.SetLabel(std::to_string(file.size() / 1024) + " KiB file");
}

void BM_Jpeg2000x1500ToPdf(benchmark::State& state) {
  static const std::string file = kwtest::EncodeJpeg(Photo(), 85);
  DecodeAndPrint(state, file);
}
BENCHMARK(BM_Jpeg2000x1500ToPdf)->Unit(benchmark::kMillisecond);

void BM_Png2000x1500ToPdf(benchmark::State& state) {
  static const std::string file = kwtest::EncodePng(Photo());
  DecodeAndPrint(state, file);
}
BENCHMARK(BM_Png2000x1500ToPdf)->Unit(benchmark::kMillisecond);

}  // namespace
