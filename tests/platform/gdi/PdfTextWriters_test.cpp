// The PDF context writes plain level texts with a writer of their own, beside the general one
// every other text takes, and places the plain texts of an export without their full layout.
// All must write the same bytes: the same pages are drawn through each and the files compared,
// at the resolutions of export, print and one between.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "PdfTextCases.h"
#include "platform/gdi/PdfDC.h"

namespace gdi {
namespace {

namespace fs = std::filesystem;

class PdfTextWritersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kw_pdf_text_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  enum class Way { kLevel, kGeneral, kPlain };

  // The uncompressed file of the case pages at `dpi`: every text through the general writer
  // (kGeneral), or the plain ones through PlainTextOut (kPlain).
  std::string Write(int dpi, Way way) {
    PdfSetup setup;
    setup.path = (dir_ / ("cases-" + std::to_string(dpi) + "-" +
                          std::to_string(static_cast<int>(way)) + ".pdf"))
                     .string();
    setup.dpi = dpi;
    setup.pdf.compress = false;
    PdfDC dc(setup);
    dc.SetGeneralTextWriter(way == Way::kGeneral);
    EXPECT_GT(dc.StartDoc({}), 0) << dc.lastError();
    pdf_text_cases::DrawPages(
        dc, way != Way::kPlain ? nullptr : +[](DC& to, int x, int y, const char* s, int n) {
          return static_cast<PdfDC&>(to).PlainTextOut(x, y, s, n);
        });
    EXPECT_GT(dc.EndDoc(), 0) << dc.lastError();
    std::ifstream in(setup.path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

TEST_F(PdfTextWritersTest, LevelGeneralAndPlainWritersWriteTheSameBytes) {
  for (int dpi : {96, 600, 300}) {
    const std::string level = Write(dpi, Way::kLevel);
    // Every kind of case reached the page: escapes, spacing shifts, clips, boxes, outlines.
    for (const char* part : {"\\(\\)", "\\\\", "\\r", "\\n", ") -", "W n", "h f", "2 Tr", "re S"})
      EXPECT_NE(level.find(part), std::string::npos) << dpi << " dpi: " << part;
    for (Way way : {Way::kGeneral, Way::kPlain}) {
      const std::string other = Write(dpi, way);
      const int w = static_cast<int>(way);
      ASSERT_EQ(level.size(), other.size()) << dpi << " dpi, way " << w;
      size_t at = 0;
      while (at < level.size() && level[at] == other[at]) ++at;
      EXPECT_EQ(at, level.size()) << dpi << " dpi, way " << w << ": first difference at byte " << at
                                  << ":\n"
                                  << level.substr(at > 200 ? at - 200 : 0, 400) << "\n---\n"
                                  << other.substr(at > 200 ? at - 200 : 0, 400);
    }
  }
}

}  // namespace
}  // namespace gdi
