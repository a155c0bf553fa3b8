// The time to read a report of 50 sections of 20 bands of 30 objects, plain and with a scrambled
// body, against the time to read the same bytes from the file in the same unit sizes: the reader
// should cost little beyond the file itself.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FakeEngine.h"
#include "ReportWriter.h"
#include "core/Library.h"
#include "core/ReportFile.h"
#include "platform/gui/Desktop.h"
#include "platform/runtime/Environment.h"
#include "report/KwReport.h"

namespace {

// One spec of 50 × 20 × 30 = 30,000 objects goes into both files, so the two reads cover the same
// content. The library is started here too, which keeps startup out of the measured loops.
struct Setup {
  std::string plain;
  std::string scrambled;
  size_t units = 0;
  Setup() {
    std::string dir =
        (std::filesystem::temp_directory_path() / ("kw_bench_read_" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(dir);
    rt::SetWorkDir(dir);
    // Static because MakeCurrent receives its address: the desktop has to outlive this
    // constructor.
    static gui::Desktop desktop;
    gui::Desktop::MakeCurrent(&desktop);
    // Ends a dialog with 0 and reports it as handled, so that the unattended run does not wait for
    // a person.
    desktop.AddResponder("*", [](gui::ModalDriver& d) {
      d.End(0);
      return true;
    });
    kwtest::RegisterFakeEngine();
    kw::Library::Startup();

    kwwriter::ReportSpec spec;
    for (int s = 0; s < 50; ++s) {
      kwwriter::SectionSpec section;
      for (int b = 0; b < 20; ++b) {
        kwwriter::BandSpec band;
        band.caption = "Band " + std::to_string(b);
        for (int o = 0; o < 30; ++o)
          band.objects.push_back(
              {3, {{std::to_string(o * 10), "0", "100", "20", "N", "Text"}}, {}});
        section.bands.push_back(band);
      }
      spec.sections.push_back(section);
    }
    plain = dir + "/plain.rpt";
    scrambled = dir + "/scrambled.rpt";
    Write(plain, kwwriter::ReportWriter::Build(spec, kw::odbc_key2()));
    // The spec is changed only after the plain file has been built, so the signature and the extra
    // block reach the second file alone.
    spec.signature = "REZ_V02.001_RPT_FILE";
    spec.extraBlock = "scramble";
    Write(scrambled, kwwriter::ReportWriter::Build(spec, kw::odbc_key2()));
  }
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // when Write returns.
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

// Built on first use. Callers evaluate it before their timing loop, so whichever benchmark runs
// first builds the files untimed.
Setup& S() {
  static Setup setup;
  return setup;
}

// An iteration covers the engine reset, the read and the close; each starts with a new report
// object.
void ReadReport(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    kwtest::ResetFakeEngine();
    auto report = kw::KwReport::Create(nullptr, rt::Value(path));
    if (!report->IsValid()) state.SkipWithError("report not read");
    benchmark::DoNotOptimize(report->Sections().size());
    report->Close();
  }
  // Throughput is taken from this file's own size, so the plain and scrambled figures stay
  // comparable even if the sizes differ.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}

void BM_ReadPlainReport(benchmark::State& state) {
  ReadReport(state, S().plain);
}
void BM_ReadScrambledReport(benchmark::State& state) {
  ReadReport(state, S().scrambled);
}

// The file alone: the same bytes in units of the size a record read takes on average.
void BM_ReadFileInUnits(benchmark::State& state) {
  const std::string& path = S().plain;
  for (auto _ : state) {
    kw::ReportFile f(path);
    size_t total = 0;
    while (f.Remaining() > 0) total += f.ReadRaw(16).size();
    // Using the total keeps the compiler from dropping the reads as dead code.
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}

BENCHMARK(BM_ReadPlainReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadScrambledReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileInUnits)->Unit(benchmark::kMillisecond);

}  // namespace
