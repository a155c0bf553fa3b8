// Pictures as users bring them: a PNG logo with transparency over a filled box, a JPEG photo
// and GIF pictures held in a memo field, printed and exported to PDF. The PDF keeps each
// picture's own pixels: the JPEG as its stream, the others losslessly at their own size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "E2eFixture.h"
#include "ImageEncoders.h"
#include "PictureRecords.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

// Standard error is folded into the returned text, so a tool's error message comes back like
// normal output. The exit status is not passed on, and a failed popen gives an empty string.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// pdfimages -list rows as "type width height enc" (e.g. "image 64 48 jpeg").
std::vector<std::string> Images(const std::string& pdf) {
  std::vector<std::string> rows;
  const std::string list = Shell("pdfimages -list '" + pdf + "'");
  size_t at = 0;
  int line = 0;
  while (at < list.size()) {
    size_t end = list.find('\n', at);
    // A last line without a newline still counts: end becomes the list size, and the next start
    // lies past it, which ends the loop.
    if (end == std::string::npos) end = list.size();
    std::string row = list.substr(at, end - at);
    at = end + 1;
    if (++line <= 2 || row.empty()) continue;  // the heading and its rule
    char type[16], color[16], enc[16];
    int page, num, w, h, comp, bpc;
    // A row must yield all nine columns to be kept, so an error message from the tool is dropped
    // and shows up as a missing picture. The width of 15 leaves room for the terminator in the
    // 16-byte buffers.
    if (std::sscanf(row.c_str(), "%d %d %15s %d %d %15s %d %d %15s", &page, &num, type, &w, &h,
                    color, &comp, &bpc, enc) == 9)
      rows.push_back(std::string(type) + " " + std::to_string(w) + " " + std::to_string(h) + " " +
                     enc);
  }
  return rows;
}

class Pictures : public E2eTest {
 protected:
  // Must run before the report is opened, since the spec names these files.
  void WriteFiles() {
    gdi::Dib logo = kwtest::Quadrants(40, 20);
    // The bitmap is 40 wide, so the first 40 pixels are exactly one row; their high byte, the
    // alpha, is 0.
    for (int x = 0; x < 40; ++x) logo.pixels()[x] = 0x00FFFFFFu;  // a clear top row
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything reads it.
    std::ofstream(Path("logo.png"), std::ios::binary) << kwtest::EncodePng(logo);
    std::ofstream(Path("photo.jpg"), std::ios::binary)
        << kwtest::EncodeJpeg(kwtest::Quadrants(64, 48));
    std::vector<std::vector<rt::Value>> rows;
    for (int n : {8, 16}) {
      std::vector<uint8_t> idx(size_t(n) * n, 1);
      std::fill_n(idx.begin(), n, 0);  // a transparent top row
      rows.push_back({rt::Value("Item " + std::to_string(n)),
                      rt::Value(kwtest::EncodeGif(n, n, idx, {0xFF0000, 0x0000FF}, 0))});
    }
    WriteTable("items.dbf", {{"NAME", 'C', 10, 0}, {"LOGO", 'M', 10, 0}}, rows);
  }

  // Each picture's frame differs from its pixel size (the 40 by 20 logo is drawn at 200 by 100),
  // so a picture resampled to its frame would fail the size checks.
  static ReportSpec Spec() {
    SectionSpec s;
    s.fields = SectionFields();
    DataSourceSpec source;
    source.root.file = "items.dbf";
    source.root.alias = "Items";
    SetDataSource(s, source);
    FrameSpec filled;
    filled.backStyle = -1;
    filled.backColor = {255, 255, 0};
    s.bands = {
        MakeBand(kPageHeader, 120,
                 {PictureObject("logo.png", {0, 0, 200, 100}),
                  PictureObject("photo.jpg", {300, 0, 128, 96})}),
        MakeBand(kDetail, 60,
                 {FieldObject("Items.NAME", "", {0, 0, 150, 18}),
                  PictureExpressionObject("Items.LOGO", {200, 0, 48, 48}, false, false, filled)}),
    };
    return MakeReport({s});
  }
};

TEST_F(Pictures, PrintedPdfHoldsEachPictureAsItCame) {
  WriteFiles();
  auto report = Open(WriteReport("pictures.rpt", Spec()));
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  const std::string pdf = PrintPdf(*report, "printed.pdf");
  EXPECT_EQ(DialogTexts(), "");
  ASSERT_EQ(PdfPages(pdf), 1);
  // The order counts: the header's pictures come first, then one GIF per record. Each picture with
  // a clear row is followed by its smask; the JPEG has none, which makes seven rows.
  const std::vector<std::string> expected = {
      "image 40 20 image", "smask 40 20 image", "image 64 48 jpeg", "image 8 8 image",
      "smask 8 8 image",   "image 16 16 image", "smask 16 16 image"};
  EXPECT_EQ(Images(pdf), expected);
  const std::vector<std::string> lines = PdfPageLines(pdf, 1);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Item 16"), lines.end());
}

TEST_F(Pictures, ExportedPdfKeepsTheJpegStreamThroughThePageRecording) {
  WriteFiles();
  auto report = Open(WriteReport("pictures.rpt", Spec()));
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  const std::string pdf = ExportPdf(*report, "exported.pdf");
  EXPECT_EQ(DialogTexts(), "");
  ASSERT_EQ(PdfPages(pdf), 1);
  const std::vector<std::string> images = Images(pdf);
  // Unlike the print test, these look for single entries, so the order and any further images are
  // left open.
  EXPECT_NE(std::find(images.begin(), images.end(), "image 64 48 jpeg"), images.end());
  EXPECT_NE(std::find(images.begin(), images.end(), "smask 40 20 image"), images.end());
  EXPECT_NE(std::find(images.begin(), images.end(), "image 16 16 image"), images.end());
  // The photo's stream is the file itself.
  Shell("pdfimages -j '" + pdf + "' '" + Path("x") + "'");
  std::ifstream a(Path("photo.jpg"), std::ios::binary);
  const std::string original((std::istreambuf_iterator<char>(a)), {});
  int jpegs = 0;
  for (const auto& e : fs::directory_iterator(Path(""))) {
    // The extracted files land in the same folder as the source photo, which would otherwise be
    // compared with itself and counted.
    if (e.path().extension() != ".jpg" || e.path().filename() == "photo.jpg") continue;
    std::ifstream b(e.path(), std::ios::binary);
    const std::string extracted((std::istreambuf_iterator<char>(b)), {});
    // Comparing inside EXPECT_TRUE makes a failure print the path instead of two binary strings.
    EXPECT_TRUE(extracted == original) << e.path();
    ++jpegs;
  }
  // Without this count the loop would pass when nothing was extracted.
  EXPECT_EQ(jpegs, 1);
}

}  // namespace
}  // namespace kw::e2e
