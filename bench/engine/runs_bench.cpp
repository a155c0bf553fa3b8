// The export replay of a busy page: text objects with their comments, lines and boxes.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/ExportReplay.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/gdi/MetafileDC.h"

namespace {

// Records the page into a metafile. Rows are 16 high and start again at the top after 60 objects,
// so 600 objects lie ten deep on the same 60 rows.
std::unique_ptr<gdi::EnhMetaFile> BusyPage(int objects) {
  gdi::MetafileDC page;
  gdi::HFONT font = gdi::CreateFont(-12, 0, 0, 0, gdi::FW_NORMAL, 0, 0, 0, gdi::ANSI_CHARSET, 0, 0,
                                    0, 0, "Liberation Sans");
  page.SelectObject(font);
  for (int i = 0; i < objects; ++i) {
    const int y = (i % 60) * 16;
    // This comment record opens the object and carries its left, top, width and height; the
    // matching one after the text closes it.
    const uint32_t start[6] = {0xFFFE, 0, 10, uint32_t(y), 300, 16};
    page.GdiComment(sizeof start, start);
    const std::string text = "Line of the report number " + std::to_string(i);
    page.ExtTextOut(10, y, 0, nullptr, text.data(), static_cast<int>(text.size()), nullptr);
    const uint32_t end[6] = {0xFFFF, 0, 0, 0, 0, 0};
    page.GdiComment(sizeof end, end);
    page.MoveToEx(0, y + 15);
    page.LineTo(600, y + 15);
    page.Rectangle(400, y, 500, y + 14);
  }
  // The page is closed before the font is deleted, because the font is still selected into it.
  auto mf = page.Close();
  gdi::DeleteObject(font);
  return mf;
}

void BM_ReplayPage(benchmark::State& state) {
  const auto page = BusyPage(static_cast<int>(state.range(0)));
  const auto printer = gdi::CreateInfoDC(600, 5100, 6600);
  xp::ExportReceiver receiver;
  for (auto _ : state) benchmark::DoNotOptimize(kw::ReplayPage(*page, *printer, receiver));
  // Items are metafile records, of which each object contributes several, so the rate is not
  // objects per second.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(page->recordCount()));
}
BENCHMARK(BM_ReplayPage)->Arg(60)->Arg(600);

}  // namespace
