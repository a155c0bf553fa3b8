// A text-heavy page recorded to a page metafile and played back onto a preview-sized image, and
// replayed into a PDF export as `kwreport export` does with every page.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/ExportReplay.h"
#include "platform/export/PdfExport.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/ImageDC.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafileDC.h"

namespace {

using namespace gdi;

// 60 lines of 8 fields in two fonts, a few boxes and lines, text comments around each field.
void DrawPage(DC& dc, HFONT body, HFONT bold) {
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextAlign(TA_BASELINE | TA_UPDATECP);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  dc.SelectObject(pen);
  dc.SelectObject(GetStockObject(NULL_BRUSH));
  dc.Rectangle(20, 20, 774, 1100);
  char buf[32];
  for (int line = 0; line < 60; ++line) {
    int y = 60 + line * 17;
    for (int field = 0; field < 8; ++field) {
      int x = 30 + field * 92;
      std::uint32_t start[6] = {
          0xFFFE, 0, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y - 13), 90, 17};
      dc.GdiComment(24, start);
      dc.SelectObject(field == 0 ? bold : body);
      int n = std::snprintf(buf, sizeof buf, "%d.%02d Feld %d", line * 37 + field, field * 7 % 100,
                            field);
      dc.MoveToEx(x, y);
      dc.ExtTextOut(0, 0, 0, nullptr, buf, n, nullptr);
      std::uint32_t end[6] = {0xFFFF, 0, 0, 0, 0, 0};
      dc.GdiComment(24, end);
    }
    if (line % 10 == 9) {
      dc.MoveToEx(20, y + 4);
      dc.LineTo(774, y + 4);
    }
  }
  dc.SelectObject(GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

// The page's two fonts for as long as a benchmark runs, and the page recorded once.
struct PageFonts {
  HFONT body = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HFONT bold =
      CreateFont(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Times New Roman");
  ~PageFonts() {
    DeleteObject(body);
    DeleteObject(bold);
  }
  std::unique_ptr<EnhMetaFile> Recorded() const {
    MetafileDC rec;
    DrawPage(rec, body, bold);
    return rec.Close();
  }
};

void BM_RecordPage(benchmark::State& state) {
  HFONT body = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HFONT bold =
      CreateFont(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Times New Roman");
  for (auto _ : state) {
    MetafileDC rec;
    DrawPage(rec, body, bold);
    auto mf = rec.Close();
    benchmark::DoNotOptimize(mf);
  }
  DeleteObject(body);
  DeleteObject(bold);
}
BENCHMARK(BM_RecordPage)->Unit(benchmark::kMillisecond);

void BM_PlayPageOntoPreview(benchmark::State& state) {
  const PageFonts fonts;
  auto mf = fonts.Recorded();
  auto image = ImageDC::Create(794, 1123);
  for (auto _ : state) {
    image->Clear(RGB(255, 255, 255));
    PlayEnhMetaFile(*image, *mf);
  }
}
BENCHMARK(BM_PlayPageOntoPreview)->Unit(benchmark::kMillisecond);

// The whole preview path: record, play onto an image, encode it as PNG.
void BM_PageToPng(benchmark::State& state) {
  HFONT body = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HFONT bold =
      CreateFont(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Times New Roman");
  auto image = ImageDC::Create(794, 1123);
  std::string png;
  for (auto _ : state) {
    MetafileDC rec;
    DrawPage(rec, body, bold);
    auto mf = rec.Close();
    image->Clear(RGB(255, 255, 255));
    PlayEnhMetaFile(*image, *mf);
    image->EncodePng(&png);
    benchmark::DoNotOptimize(png);
  }
  DeleteObject(body);
  DeleteObject(bold);
}
BENCHMARK(BM_PageToPng)->Unit(benchmark::kMillisecond);

// The export of one recorded page to PDF: the replay into the export's receiver, the page's
// content stream, its compression (on the document's worker) and its writing.
void BM_ReplayPageToPdf(benchmark::State& state) {
  const PageFonts fonts;
  auto mf = fonts.Recorded();
  auto printer = CreateInfoDC(96, 816, 1056);
  const std::string path = "/tmp/kw_replay_bench_" + std::to_string(::getpid()) + ".pdf";
  xp::PdfExport pdf;
  pdf.SetFileName(path);
  if (!pdf.StartDoc(xp::ExportDocument{})) state.SkipWithError("cannot write the PDF file");
  for (auto _ : state) {
    pdf.StartPage();
    benchmark::DoNotOptimize(kw::ReplayPage(*mf, *printer, pdf.Receiver()));
    pdf.EndPage();
  }
  pdf.EndDoc();
  std::remove(path.c_str());
  state.counters["pages/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayPageToPdf)->Unit(benchmark::kMicrosecond);

}  // namespace
