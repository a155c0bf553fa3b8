// A text-heavy report page drawn to a PDF document through the device-context layer: 60 lines
// of 8 fields in two fonts, with a few boxes and lines, as a print run draws it (report mapping
// of 96 units to the inch on a 600 dpi device). Goal: at least 1,500 pages per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/PdfDC.h"

namespace {

using namespace gdi;

void DrawPage(PdfDC& dc, HFONT body, HFONT bold, HPEN pen, int page) {
  dc.StartPage();
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowOrgEx(-96, -96);
  dc.SetWindowExtEx(96, 96);
  dc.SetViewportExtEx(600, 600);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextAlign(TA_BASELINE | TA_UPDATECP);
  dc.SelectObject(pen);
  dc.Rectangle(0, 0, 600, 40);
  dc.Rectangle(0, 950, 600, 980);
  dc.MoveToEx(0, 45);
  dc.LineTo(600, 45);
  char buf[64];
  for (int line = 0; line < 60; ++line) {
    const int y = 60 + line * 14;
    for (int field = 0; field < 8; ++field) {
      dc.SelectObject(field % 3 == 0 ? bold : body);
      const int n = std::snprintf(buf, sizeof buf, field % 2 ? "%d,%02d \x80" : "Caf\xE9 %d-%d",
                                  page * 60 + line, field * 7);
      dc.MoveToEx(field * 75, y);
      dc.ExtTextOut(0, 0, 0, nullptr, buf, n, nullptr);
    }
  }
  dc.EndPage();
}

void BM_PdfTextPages(benchmark::State& state) {
  const std::string path = "/tmp/kw_pdf_bench_" + std::to_string(getpid()) + ".pdf";
  PdfSetup setup;
  setup.path = path;
  PdfDC dc(setup);
  if (dc.StartDoc({"bench", ""}) <= 0) {
    state.SkipWithError(dc.lastError().c_str());
    return;
  }
  HFONT body = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS,
                          CLIP_TT_ALWAYS, DEFAULT_QUALITY, 0, "Arial");
  HFONT bold = CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS,
                          CLIP_TT_ALWAYS, DEFAULT_QUALITY, 0, "Times New Roman");
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  int page = 0;
  for (auto _ : state) DrawPage(dc, body, bold, pen, page++);
  if (dc.EndDoc() <= 0) state.SkipWithError(dc.lastError().c_str());
  dc.SelectObject(GetStockObject(SYSTEM_FONT));
  dc.SelectObject(GetStockObject(BLACK_PEN));
  DeleteObject(body);
  DeleteObject(bold);
  DeleteObject(pen);
  std::remove(path.c_str());
  state.SetItemsProcessed(page);
  state.counters["pages/s"] = benchmark::Counter(page, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PdfTextPages)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
