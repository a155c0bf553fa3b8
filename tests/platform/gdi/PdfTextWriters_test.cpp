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

  enum class Way { kLevel, kGeneral, kPlain, kDirect };

  // The uncompressed file of the case pages at `dpi`: the plain texts laid out in full and
  // written by the level writer (kLevel), every text through the general writer (kGeneral), the
  // plain ones through PlainTextOut (kPlain), or every one through the context's own ExtTextOut,
  // which takes PlainTextOut's way where it can (kDirect).
  // The pages are written as they are, or compressed on the worker or each in turn.
  enum class Pages { kPlain, kOnWorker, kInTurn };
  std::string Write(int dpi, Way way, Pages pages = Pages::kPlain) {
    PdfSetup setup;
    setup.path =
        (dir_ / ("cases-" + std::to_string(dpi) + "-" + std::to_string(static_cast<int>(way)) +
                 "-" + std::to_string(static_cast<int>(pages)) + ".pdf"))
            .string();
    setup.dpi = dpi;
    setup.pdf.compress = pages != Pages::kPlain;
    setup.pdf.compressOnWorker = pages == Pages::kOnWorker;
    PdfDC dc(setup);
    dc.SetGeneralTextWriter(way == Way::kGeneral);
    EXPECT_GT(dc.StartDoc({}), 0) << dc.lastError();
    using Plain = bool (*)(DC&, int, int, const char*, int);
    const Plain laidOut = [](DC& to, int x, int y, const char* s, int n) {
      return to.DC::ExtTextOut(x, y, 0, nullptr, s, n, nullptr);
    };
    const Plain plain = [](DC& to, int x, int y, const char* s, int n) {
      return static_cast<PdfDC&>(to).PlainTextOut(x, y, s, n);
    };
    pdf_text_cases::DrawPages(dc, way == Way::kPlain    ? plain
                                  : way == Way::kDirect ? nullptr
                                                        : laidOut);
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
    for (Way way : {Way::kGeneral, Way::kPlain, Way::kDirect}) {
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

// The texts of a page are written when the page is put together: on the compression worker
// while the next pages are drawn, or in turn without it. Both give the same file.
TEST_F(PdfTextWritersTest, PagesPutTogetherOnTheWorkerAreTheSame) {
  for (Way way : {Way::kLevel, Way::kDirect}) {
    const std::string onWorker = Write(600, way, Pages::kOnWorker);
    const std::string inTurn = Write(600, way, Pages::kInTurn);
    EXPECT_GT(onWorker.size(), 10000u);
    EXPECT_TRUE(onWorker == inTurn) << "way " << static_cast<int>(way) << ": " << onWorker.size()
                                    << " bytes against " << inTurn.size();
  }
}

}  // namespace
}  // namespace gdi
