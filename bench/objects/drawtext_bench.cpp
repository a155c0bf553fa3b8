// Lays out a long text (about 2000 words) in a column: measuring only, and drawing into a
// page recording with the screen as second measure (the preview's case). Also one unbroken word
// of 2,000 to 32,000 characters, measured as a growing field sizes itself.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "objects/GDIObjectCache.h"
#include "objects/ObjectInterfaces.h"
#include "objects/kwDrawText.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/gdi/MetafileDC.h"

namespace {

// Each benchmark goes through one layout routine that fills in a text state over a page recording,
// a printer and a screen context, then runs the layout once per iteration. Text and device
// contexts are made before timing starts, while the recording, the cache and the formats are new
// each round, so no round profits from an earlier one's cache.
std::string LongText() {
  static const char* kWords[] = {"report",    "engine", "lays",      "out",
                                 "text",      "in",     "columns",   "with",
                                 "justified", "lines,", "tabs\tand", "breaks."};
  std::string t;
  for (int i = 0; i < 2000; ++i) {
    t += kWords[i % 12];
    // The separator after words 96, 193 and so on is a line break, which gives 20 breaks in 2000
    // words.
    t += (i % 97 == 96) ? "\r\n" : " ";
  }
  return t;
}

std::string LongWord(size_t n) {
  std::string t;
  // 7 and 26 share no factor, so the letters run a, h, o, v, c through the whole alphabet before
  // repeating, with no space to break at.
  for (size_t i = 0; i < n; ++i) t += static_cast<char>('a' + (i * 7) % 26);
  return t;
}

void Layout(benchmark::State& state, bool draw, const std::string& text = LongText()) {
  auto printer = gdi::CreateInfoDC(96, 4000, 4000);
  auto screen = gdi::GetScreenDC();
  for (auto _ : state) {
    gdi::MetafileDC page;
    auto cache = kw::CreateGDICash();
    kw::DrawTextFont font;
    std::strcpy(font.face.data(), "Arial");
    kw::DrawTextColor color;
    kw::DrawTextParagraph para;
    para.alignment = kw::kAlignJustify;
    kw::DrawTextRun run;
    run.height = 20;
    kw::DrawTextState s;
    // The state only points into text, which must outlive the call.
    s.text = text.data();
    s.length = static_cast<int32_t>(text.size());
    s.left = 0;
    s.top = 0;
    s.right = 500;
    s.bottom = 1 << 20;
    s.target = &page;
    s.printer = printer.get();
    s.screen = screen.get();
    s.output = draw;
    s.fonts = &font;
    s.colors = &color;
    s.paragraph = &para;
    s.run = &run;
    s.cache = cache.get();
    s.ppiX = s.ppiY = 96;
    kw::kwDrawText(s);
    benchmark::DoNotOptimize(s.linePos);
    kw::FixedDrawDevice device(&page, printer.get(), screen.get());
    // Reset while the page and both contexts still exist, since page and cache end with the
    // iteration.
    kw::ResetGDICache(&device, cache.get());
  }
}

void BM_MeasureLongText(benchmark::State& state) {
  Layout(state, false);
}
void BM_DrawLongTextIntoRecording(benchmark::State& state) {
  Layout(state, true);
}
BENCHMARK(BM_MeasureLongText);
BENCHMARK(BM_DrawLongTextIntoRecording);

void BM_MeasureLongWord(benchmark::State& state) {
  Layout(state, false, LongWord(static_cast<size_t>(state.range(0))));
  state.SetComplexityN(state.range(0));
}
// The lengths run are 2000, 4096, 16384 and 32000.
BENCHMARK(BM_MeasureLongWord)
    ->RangeMultiplier(4)
    ->Range(2000, 32000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
