// Text measuring with a warm cache: extents of 10-60 character strings.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/MeasureDC.h"

namespace {

// Measures a rotating set of prefixes of one string with a single font and context, so after the
// first round the same texts come back.
void BM_TextExtent(benchmark::State& state) {
  auto dc = gdi::CreateInfoDC(600, 5100, 6600);
  dc->SetMapMode(gdi::MM_ANISOTROPIC);
  dc->SetWindowExtEx(96, 96);
  dc->SetViewportExtEx(600, 600);
  // At 600 device units to 96 logical ones, a height of 13 becomes about 81 pixels.
  gdi::HFONT f = gdi::CreateFont(-13, 0, 0, 0, gdi::FW_NORMAL, 0, 0, 0, gdi::DEFAULT_CHARSET, 0, 0,
                                 0, 0, "Arial");
  dc->SelectObject(f);
  const std::string base = "Rechnungsbetrag inkl. MwSt. 1.234,56 EUR f\xfcr Kunde 4711 - Seite 1 ";
  std::vector<std::string> texts;
  // Eleven lengths, 10 to 60; base has 66 characters.
  for (int n = 10; n <= 60; n += 5) texts.push_back(base.substr(0, n));
  std::size_t i = 0;
  gdi::SIZE s;
  for (auto _ : state) {
    const std::string& t = texts[i++ % texts.size()];
    dc->GetTextExtentPoint32(t.data(), static_cast<int>(t.size()), &s);
    benchmark::DoNotOptimize(s);
  }
  gdi::DeleteObject(f);
}
BENCHMARK(BM_TextExtent);

}  // namespace
