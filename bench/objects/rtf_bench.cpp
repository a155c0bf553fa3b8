// Reading a long rich-text document: many paragraphs, formatting changes and escapes.
#include <benchmark/benchmark.h>

#include <string>

#include "objects/RTF.h"

namespace {

// Builds one RTF string of repeated formatted paragraphs before timing, then loads it again and
// again into the same reader object.
std::string Document(int paragraphs) {
  std::string doc =
      "{\\rtf1{\\fonttbl{\\f0\\fswiss Liberation Sans;}{\\f1\\froman Liberation Serif;}}"
      "{\\colortbl;\\red255\\green0\\blue0;}\\pard\\plain\\fs20 ";
  for (int i = 0; i < paragraphs; ++i)
    doc += "Paragraph \\b bold\\b0 , \\i italic\\i0 , \\cf1 red\\cf0  and caf\\'e9.\\tab end\\par ";
  doc += "}";
  return doc;
}

void BM_RtfLoad(benchmark::State& state) {
  const std::string doc = Document(static_cast<int>(state.range(0)));
  kw::RTF rtf;
  for (auto _ : state) benchmark::DoNotOptimize(rtf.LoadRTFFromDynaString(doc));
  // Bytes are document size times iterations, so the throughputs for 100 and 5000 paragraphs can
  // be compared directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_RtfLoad)->Arg(100)->Arg(5000);

}  // namespace
