#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ImageEncoders.h"
#include "platform/gdi/Dib.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/ImageFile.h"
#include "platform/gdi/PdfDC.h"
#include "platform/gdi/PdfDocument.h"
#include "platform/gdi/detail/PdfTrueType.h"

namespace gdi {
namespace {

namespace fs = std::filesystem;

// Output of a shell command (the poppler tools check what we wrote).
std::string Shell(const std::string& cmd) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen((cmd + " 2>&1").c_str(), "r"), pclose);
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
  return out;
}

// The value of a "Key: value" line of pdfinfo's report, trimmed; "" when absent.
std::string InfoValue(const std::string& info, const std::string& key) {
  size_t at = 0;
  while (at < info.size()) {
    size_t end = info.find('\n', at);
    if (end == std::string::npos) end = info.size();
    const std::string line = info.substr(at, end - at);
    if (line.rfind(key + ":", 0) == 0) {
      std::string v = line.substr(key.size() + 1);
      v.erase(0, v.find_first_not_of(' '));
      return v;
    }
    at = end + 1;
  }
  return "";
}

bool HavePoppler() {
  return Shell("command -v pdftotext").find("pdftotext") != std::string::npos;
}

class PdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kw_pdf_test_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string file(const char* name) const { return (dir_ / name).string(); }
  // Files in the folder: an abandoned document must leave none behind.
  size_t FilesInDir() const {
    size_t n = 0;
    for (auto& e : fs::directory_iterator(dir_)) n += e.is_regular_file();
    return n;
  }
  fs::path dir_;
};

// The report's mapping on a printer: 96 logical units to the inch.
void MapReport(PdfDC& dc) {
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExtEx(96, 96);
  dc.SetViewportExtEx(dc.GetDeviceCaps(LOGPIXELSX), dc.GetDeviceCaps(LOGPIXELSY));
}

void DrawLine(DC& dc, HFONT font, int y, const char* text) {
  HGDIOBJ old = dc.SelectObject(font);
  dc.TextOut(40, y, text, int(std::strlen(text)));
  dc.SelectObject(old);
}

TEST_F(PdfTest, PagesFontsAndTextAsPopplerReadsThem) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils not installed";
  const std::string path = file("two pages.pdf");
  PdfSetup setup;
  setup.path = path;
  setup.page = {2100, 2970};  // A4
  PdfDC dc(setup);
  ASSERT_GT(dc.StartDoc(DocInfo{"Test job \x80 caf\xE9", ""}), 0) << dc.lastError();
  HFONT sans = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS,
                          CLIP_TT_ALWAYS, DEFAULT_QUALITY, 0, "Arial");
  HFONT serif = CreateFont(-12, 0, 0, 0, FW_BOLD, 0, 1, 0, DEFAULT_CHARSET, OUT_TT_PRECIS,
                           CLIP_TT_ALWAYS, DEFAULT_QUALITY, 0, "Times New Roman");
  ASSERT_TRUE(sans);
  ASSERT_TRUE(serif);

  ASSERT_GT(dc.StartPage(), 0);
  MapReport(dc);
  dc.SetBkMode(TRANSPARENT);
  DrawLine(dc, sans, 40, "Caf\xE9 co\xFBte 12 \x80 (net)");
  DrawLine(dc, serif, 80,
           "Stra\xDF"
           "e \\ Ma\xEEtre");
  dc.Rectangle(30, 30, 400, 120);
  dc.MoveToEx(30, 130);
  dc.LineTo(400, 130);
  ASSERT_GT(dc.EndPage(), 0) << dc.lastError();

  dc.SetPageSize({2970, 2100});  // landscape for the second page
  ASSERT_GT(dc.StartPage(), 0);
  MapReport(dc);
  DrawLine(dc, sans, 40, "Second page");
  ASSERT_GT(dc.EndPage(), 0);
  ASSERT_GT(dc.EndDoc(), 0) << dc.lastError();
  DeleteObject(sans);
  DeleteObject(serif);

  const std::string q = "'" + path + "'";
  const std::string info = Shell("pdfinfo -f 1 -l 2 " + q);
  EXPECT_EQ(InfoValue(info, "Pages"), "2") << info;
  EXPECT_EQ(InfoValue(info, "Page    1 size"), "595.276 x 841.89 pts (A4)") << info;
  EXPECT_EQ(InfoValue(info, "Page    2 size"), "841.89 x 595.276 pts (A4)") << info;
  EXPECT_EQ(InfoValue(info, "Title"), "Test job \xE2\x82\xAC caf\xC3\xA9") << info;

  const std::string fonts = Shell("pdffonts " + q);
  // name  type  encoding  emb sub uni: both faces embedded as subsets.
  EXPECT_NE(fonts.find("+LiberationSans "), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("+LiberationSerif-Bold "), std::string::npos) << fonts;
  size_t subsets = 0;
  for (size_t at = fonts.find("TrueType"); at != std::string::npos;
       at = fonts.find("TrueType", at + 1)) {
    const std::string line = fonts.substr(at, fonts.find('\n', at) - at);
    EXPECT_NE(line.find("WinAnsi"), std::string::npos) << line;
    EXPECT_NE(line.find("yes yes"), std::string::npos) << line;  // embedded, subset
    ++subsets;
  }
  EXPECT_EQ(subsets, 2u) << fonts;

  const std::string text = Shell("pdftotext -enc UTF-8 -f 1 -l 1 " + q + " -");
  EXPECT_NE(text.find("Caf\xC3\xA9 co\xC3\xBBte 12 \xE2\x82\xAC (net)"), std::string::npos) << text;
  EXPECT_NE(text.find("Stra\xC3\x9F"
                      "e \\ Ma\xC3\xAEtre"),
            std::string::npos)
      << text;
  EXPECT_NE(Shell("pdftotext -f 2 -l 2 " + q + " -").find("Second page"), std::string::npos);
  EXPECT_EQ(FilesInDir(), 1u);  // no temporary file left
}

// What measuring answers is what the PDF's width table makes a viewer draw.
TEST_F(PdfTest, FontWidthsEqualMeasuredAdvances) {
  auto doc = PdfDocument::Create(file("w.pdf"));
  ASSERT_TRUE(doc) << doc.error();
  for (const char* face : {"Arial", "Times New Roman", "Courier New"}) {
    LOGFONT lf;
    lf.lfHeight = -37;
    lf.lfFaceName = face;
    auto inst = FontInstance::Create(lf);
    ASSERT_TRUE(inst);
    const FontFace& f = inst->face();
    uint32_t glyphs[256];
    for (int c = 0; c < 256; ++c) glyphs[c] = f.glyphIndex(uint8_t(c));
    std::string err;
    const int id = doc.value()->AddFont(f.filePath(), f.faceIndex(), glyphs, f.isSymbol(), &err);
    ASSERT_GE(id, 0) << err;
    for (int c = 32; c < 256; ++c) {
      const double pdfAdvance = doc.value()->FontWidth(id, uint8_t(c)) / 1000.0 * inst->emHeight();
      EXPECT_NEAR(pdfAdvance, inst->advance(uint8_t(c)), 1e-9) << face << " code " << c;
    }
  }
  doc.value()->Abort();
}

// Where a viewer puts the text is where measuring said it would end: plain, justified (the
// extra pixels spread over the breaks) and with a spacing array.
TEST_F(PdfTest, ViewerPlacesTextWhereItWasMeasured) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils not installed";
  const std::string path = file("placed.pdf");
  PdfSetup setup;
  setup.path = path;
  PdfDC dc(setup);
  ASSERT_GT(dc.StartDoc({}), 0);
  dc.StartPage();
  MapReport(dc);
  HFONT font = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS,
                          CLIP_TT_ALWAYS, DEFAULT_QUALITY, 0, "Arial");
  dc.SelectObject(font);
  const char* line = "Alpha Beta Gamma";
  const int n = int(std::strlen(line));
  SIZE plain{};
  ASSERT_TRUE(dc.GetTextExtentPoint32(line, n, &plain));
  dc.TextOut(40, 40, line, n);
  dc.SetTextJustification(60, 2);
  dc.TextOut(40, 100, line, n);
  dc.SetTextJustification(0, 0);
  std::vector<int> dx(size_t(n), 12);  // every character 12 units on
  const double lastAdvance = dc.currentFont()->advance(uint8_t(line[n - 1]));
  dc.ExtTextOut(40, 160, 0, nullptr, line, n, dx.data());
  dc.SelectObject(GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
  dc.EndPage();
  ASSERT_GT(dc.EndDoc(), 0) << dc.lastError();

  // xMax of each "Gamma" in page order, in points.
  const std::string bbox = Shell("pdftotext -bbox '" + path + "' -");
  std::vector<double> ends;
  for (size_t at = bbox.find(">Gamma<"); at != std::string::npos;
       at = bbox.find(">Gamma<", at + 1)) {
    const size_t open = bbox.rfind("<word", at);
    const size_t x = bbox.find("xMax=\"", open);
    ends.push_back(std::stod(bbox.substr(x + 6)));
  }
  // Spaced out, the last line falls apart into single letters; its last word ends the page.
  const size_t last = bbox.rfind("<word");
  ASSERT_NE(last, std::string::npos) << bbox;
  ends.push_back(std::stod(bbox.substr(bbox.find("xMax=\"", last) + 6)));
  ASSERT_EQ(ends.size(), 3u) << bbox;
  const double pt = 72.0 / 96.0;  // points per logical unit
  // Extents are whole logical units, so a viewer may differ by up to half a unit.
  EXPECT_NEAR(ends[0], (40 + plain.cx) * pt, 0.5 * pt);
  EXPECT_NEAR(ends[1], (40 + plain.cx + 60) * pt, 0.5 * pt);
  // With the spacing array the last glyph starts at 40 + 12 * (n - 1) and keeps its own width.
  EXPECT_NEAR(ends[2], (40 + 12.0 * (n - 1) + lastAdvance) * pt, 0.05);
}

// A page rendered back at the device's own resolution keeps the pixel rules: right and bottom
// edges exclusive, a shape without a pen one pixel narrower and shorter, a pen on the edge
// pixels, a line without its end pixel.
TEST_F(PdfTest, RenderedPageKeepsThePixelRules) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils not installed";
  const std::string path = file("pixels.pdf");
  PdfSetup setup;
  setup.path = path;
  setup.dpi = 300;
  PdfDC dc(setup);
  ASSERT_GT(dc.StartDoc({}), 0);
  dc.StartPage();  // MM_TEXT: logical units are device pixels
  dc.SelectObject(GetStockObject(NULL_PEN));
  dc.SelectObject(GetStockObject(BLACK_BRUSH));
  dc.Rectangle(10, 10, 50, 30);
  dc.SelectObject(GetStockObject(BLACK_PEN));
  dc.SelectObject(GetStockObject(NULL_BRUSH));
  dc.Rectangle(60, 10, 100, 30);
  dc.MoveToEx(10, 40);
  dc.LineTo(50, 40);
  HPEN inside = CreatePen(PS_INSIDEFRAME, 5, RGB(0, 0, 0));
  HPEN centred = CreatePen(PS_SOLID, 5, RGB(0, 0, 0));
  dc.SelectObject(inside);
  dc.Rectangle(10, 50, 50, 90);
  dc.SelectObject(centred);
  dc.Rectangle(70, 50, 110, 90);
  dc.SelectObject(GetStockObject(BLACK_PEN));
  DeleteObject(inside);
  DeleteObject(centred);
  dc.EndPage();
  ASSERT_GT(dc.EndDoc(), 0) << dc.lastError();

  const std::string out = file("pixels");
  Shell("pdftoppm -r 300 -aa no -aaVector no -gray -x 0 -y 0 -W 120 -H 100 -singlefile '" + path +
        "' '" + out + "'");
  std::ifstream in(out + ".pgm", std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxv = 0;
  in >> magic >> w >> h >> maxv;
  in.get();
  ASSERT_EQ(magic, "P5");
  ASSERT_EQ(w, 120);
  ASSERT_EQ(h, 100);
  std::string px(size_t(w * h), '\0');
  in.read(px.data(), std::streamsize(px.size()));
  auto black = [&](int x, int y) { return uint8_t(px[size_t(y * w + x)]) < 128; };
  struct Case {
    const char* what;
    int x, y;
    bool black;
  };
  const Case kCases[] = {
      {"fill top-left", 10, 10, true},
      {"fill bottom-right", 48, 28, true},
      {"fill: no right column", 49, 20, false},
      {"fill: no bottom row", 20, 29, false},
      {"fill: nothing left", 9, 20, false},
      {"frame left edge", 60, 20, true},
      {"frame right edge", 99, 20, true},
      {"frame bottom edge", 80, 29, true},
      {"frame top edge", 80, 10, true},
      {"frame: outside right", 100, 20, false},
      {"frame: inside", 80, 20, false},
      {"line start", 10, 40, true},
      {"line last pixel", 49, 40, true},
      {"line end pixel", 50, 40, false},
      {"line: row below", 30, 41, false},
      // A wide inside-frame pen stays within the box: columns 10-14 and 45-49.
      {"inside frame: left outer", 10, 70, true},
      {"inside frame: left inner", 14, 70, true},
      {"inside frame: past the pen", 15, 70, false},
      {"inside frame: right inner", 45, 70, true},
      {"inside frame: right outer", 49, 70, true},
      {"inside frame: outside", 50, 70, false},
      {"inside frame: above", 30, 49, false},
      // A wide pen is centred on the edge pixels: columns 68-72 around column 70.
      {"centred pen: outer half", 68, 70, true},
      {"centred pen: inner half", 72, 70, true},
      {"centred pen: outside", 67, 70, false},
      {"centred pen: inside", 73, 70, false},
  };
  for (const Case& c : kCases) EXPECT_EQ(black(c.x, c.y), c.black) << c.what;
}

TEST_F(PdfTest, CopiesRepeatPagesInTheRightOrder) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils not installed";
  struct Case {
    bool collate;
    const char* order;  // first line of each page's text
  };
  const Case kCases[] = {{true, "ABAB"}, {false, "AABB"}};
  for (const Case& c : kCases) {
    const std::string path = file(c.collate ? "collated.pdf" : "uncollated.pdf");
    PdfSetup setup;
    setup.path = path;
    setup.copies = 2;
    setup.collate = c.collate;
    PdfDC dc(setup);
    ASSERT_GT(dc.StartDoc({}), 0);
    HFONT font = CreateFont(-200, 0, 0, 0, 400, 0, 0, 0, 1, 4, 0x20, 0, 0, "Arial");
    for (const char* page : {"A", "B"}) {
      dc.StartPage();
      HGDIOBJ old = dc.SelectObject(font);
      dc.TextOut(100, 100, page, 1);
      dc.SelectObject(old);
      dc.EndPage();
    }
    ASSERT_GT(dc.EndDoc(), 0) << dc.lastError();
    DeleteObject(font);
    std::string order;
    for (int p = 1; p <= 4; ++p) {
      std::string t = Shell("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) +
                            " '" + path + "' -");
      order += t.empty() ? '?' : t[0];
    }
    EXPECT_EQ(order, c.order);
  }
}

TEST_F(PdfTest, FailuresNameTheFileAndLeaveNothing) {
  {
    PdfSetup setup;
    setup.path = file("missing-folder/out.pdf");
    PdfDC dc(setup);
    EXPECT_LT(dc.StartDoc({}), 0);
    EXPECT_NE(dc.lastError().find("missing-folder/out.pdf"), std::string::npos) << dc.lastError();
    EXPECT_LT(dc.StartPage(), 0);
    EXPECT_LT(dc.EndDoc(), 0);
  }
  {
    PdfSetup setup;
    setup.path = file("aborted.pdf");
    PdfDC dc(setup);
    ASSERT_GT(dc.StartDoc({}), 0);
    dc.StartPage();
    dc.Rectangle(0, 0, 100, 100);
    dc.EndPage();
    EXPECT_EQ(FilesInDir(), 1u);  // the temporary file while the document is under way
    EXPECT_GT(dc.AbortDoc(), 0);
    EXPECT_EQ(FilesInDir(), 0u);
  }
  {
    // A document dropped without EndDoc is not left as if it were complete.
    PdfSetup setup;
    setup.path = file("dropped.pdf");
    auto dc = std::make_unique<PdfDC>(setup);
    ASSERT_GT(dc->StartDoc({}), 0);
    dc->StartPage();
    dc.reset();
    EXPECT_FALSE(fs::exists(file("dropped.pdf")));
    EXPECT_EQ(FilesInDir(), 0u);
  }
  // A font file that is no font is refused with its name, not read past.
  std::ofstream(file("bad.ttf"), std::ios::binary) << std::string("\0\1\0\0\0\xFF", 6);
  std::string err;
  EXPECT_EQ(detail::PdfTrueType::Load(file("bad.ttf"), 0, &err), nullptr);
  EXPECT_NE(err.find("bad.ttf"), std::string::npos) << err;
}

// Compressing finished pages on a worker writes the very bytes of compressing each in turn:
// pictures added while a page waits for the worker, an empty page and copies included.
TEST_F(PdfTest, WorkerCompressionWritesTheSameBytes) {
  auto write = [&](const char* name, bool worker) {
    PdfOptions options;
    options.compressOnWorker = worker;
    auto created = PdfDocument::Create(file(name), options);
    EXPECT_TRUE(created) << created.error();
    if (!created) return std::string();
    PdfDocument& doc = *created.value();
    doc.SetCopies(2, true);
    for (int page = 0; page < 6; ++page) {
      doc.BeginPage(595, 842);
      for (int i = 0; page != 4 && i < 300; ++i)
        doc.content().integer(page * 1000 + i).raw(" 10 m 20 ").integer(i).raw(" l S\n");
      if (page == 0 || page == 2)
        doc.UseImage(doc.AddImage(2, 1, {255, 0, 0, 0, uint8_t(page), 255}));
      EXPECT_TRUE(doc.EndPage().ok) << name << " page " << page;
    }
    EXPECT_TRUE(doc.Finish().ok) << name;
    std::ifstream in(file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string onWorker = write("worker.pdf", true);
  const std::string inTurn = write("in turn.pdf", false);
  EXPECT_GT(onWorker.size(), 1000u);
  EXPECT_TRUE(onWorker == inTurn) << onWorker.size() << " bytes against " << inTurn.size();
  if (HavePoppler()) {
    EXPECT_EQ(InfoValue(Shell("pdfinfo '" + file("worker.pdf") + "'"), "Pages"), "12");
  }
}

// A text's string is written escaped whatever its length: brackets, backslashes and line ends
// in texts longer than the writer's buffer, plain and with the shifts of a spacing array.
TEST_F(PdfTest, LongTextsAreWrittenEscapedInOnePiece) {
  std::string text;
  for (int i = 0; text.size() < 700; ++i) text += i % 5 == 0 ? "(a\\b)\r\n" : "xyz ";
  std::string escaped;
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') escaped += '\\';
    escaped += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  PdfSetup setup;
  setup.path = file("long.pdf");
  setup.dpi = 96;
  setup.pdf.compress = false;
  PdfDC dc(setup);
  ASSERT_GT(dc.StartDoc({}), 0) << dc.lastError();
  HFONT font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS,
                          CLIP_TT_ALWAYS, DEFAULT_QUALITY, 0, "Arial");
  ASSERT_GT(dc.StartPage(), 0);
  HGDIOBJ old = dc.SelectObject(font);
  const int n = int(text.size());
  dc.TextOut(10, 20, text.data(), n);
  std::vector<int> dx(text.size(), 9);
  dc.ExtTextOut(10, 60, 0, nullptr, text.data(), n, dx.data());
  dc.SelectObject(old);
  DeleteObject(font);
  ASSERT_GT(dc.EndPage(), 0);
  ASSERT_GT(dc.EndDoc(), 0) << dc.lastError();
  std::ifstream in(file("long.pdf"), std::ios::binary);
  const std::string pdf(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(pdf.find("[(" + escaped + ")] TJ"), std::string::npos);
  // With the spacing array every glyph after the first is shifted: the escaped pieces, joined
  // again, are the text.
  const size_t second = pdf.find("Tm [(", pdf.find("[(" + escaped + ")] TJ") + 1);
  ASSERT_NE(second, std::string::npos);
  const size_t end = pdf.find(")] TJ", second);
  ASSERT_NE(end, std::string::npos);
  std::string joined;
  const std::string body = pdf.substr(second + 5, end - second - 5);
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == ')') {
      i = body.find(" (", i);  // past the shift
      ASSERT_NE(i, std::string::npos);
      ++i;
      continue;
    }
    joined += body[i];
    if (body[i] == '\\') joined += body[++i];
  }
  EXPECT_EQ(joined, escaped);
}

// The worker takes pages in batches (by count, or early by size): documents of several batches,
// a batch cut short by a picture, and pages large enough to send a batch early all get the
// bytes of compressing each page in turn.
TEST_F(PdfTest, WorkerBatchesWriteTheSameBytes) {
  struct Case {
    const char* name;
    int pages;
    int linesPerPage;
    int pictureEvery;  // 0: no pictures
  } cases[] = {
      {"many", 53, 40, 0},
      {"pictures", 41, 40, 7},
      {"large", 9, 40000, 0},
  };
  for (const Case& c : cases) {
    auto write = [&](const std::string& name, bool worker) {
      PdfOptions options;
      options.compressOnWorker = worker;
      auto created = PdfDocument::Create(file(name.c_str()), options);
      EXPECT_TRUE(created) << created.error();
      if (!created) return std::string();
      PdfDocument& doc = *created.value();
      for (int page = 0; page < c.pages; ++page) {
        doc.BeginPage(595, 842);
        for (int i = 0; i < c.linesPerPage; ++i)
          doc.content().integer(page * 1000 + i).raw(" 10 m 20 ").integer(i).raw(" l S\n");
        if (c.pictureEvery && page % c.pictureEvery == 3)
          doc.UseImage(doc.AddImage(1, 1, {uint8_t(page), 0, 0}));
        EXPECT_TRUE(doc.EndPage().ok) << name << " page " << page;
      }
      EXPECT_TRUE(doc.Finish().ok) << name;
      std::ifstream in(file(name.c_str()), std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string onWorker = write(std::string(c.name) + " worker.pdf", true);
    const std::string inTurn = write(std::string(c.name) + " in turn.pdf", false);
    EXPECT_GT(onWorker.size(), 1000u) << c.name;
    EXPECT_TRUE(onWorker == inTurn)
        << c.name << ": " << onWorker.size() << " bytes against " << inTurn.size();
  }
}

// The abort procedure runs after each page; answering false drops the whole document.
TEST_F(PdfTest, AbortProcCancelsTheJob) {
  PdfSetup setup;
  setup.path = file("cancelled.pdf");
  PdfDC dc(setup);
  int calls = 0;
  dc.SetAbortProc([&] { return ++calls < 3; });
  ASSERT_GT(dc.StartDoc({}), 0);
  int ended = 0;
  for (int page = 0; page < 5; ++page) {
    if (dc.StartPage() <= 0) break;
    if (dc.EndPage() <= 0) break;
    ++ended;
  }
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(ended, 2);
  EXPECT_NE(dc.lastError().find("cancelled"), std::string::npos);
  EXPECT_LT(dc.EndDoc(), 0);
  EXPECT_EQ(FilesInDir(), 0u);
}

// A document ended without pages is still a valid PDF: one blank page of its paper.
TEST_F(PdfTest, DocumentWithoutPagesHasOneBlankPage) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils not installed";
  PdfSetup setup;
  setup.path = file("empty.pdf");
  setup.page = {2970, 2100};
  PdfDC dc(setup);
  ASSERT_GT(dc.StartDoc({}), 0);
  ASSERT_GT(dc.EndDoc(), 0) << dc.lastError();
  const std::string info = Shell("pdfinfo '" + setup.path + "'");
  EXPECT_EQ(InfoValue(info, "Pages"), "1") << info;
  EXPECT_EQ(InfoValue(info, "Page size"), "841.89 x 595.276 pts (A4)") << info;
}

TEST_F(PdfTest, DeviceCapsFollowThePaper) {
  PdfSetup setup;
  setup.page = {2159, 2794};
  setup.dpi = 600;
  PdfDC dc(setup);
  EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 600);
  EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 5100);
  EXPECT_EQ(dc.GetDeviceCaps(VERTRES), 6600);
  EXPECT_EQ(dc.GetDeviceCaps(PHYSICALWIDTH), 5100);
  EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
  POINT offset{-1, -1};
  EXPECT_GT(dc.Escape(GETPRINTINGOFFSET, 0, nullptr, &offset), 0);
  EXPECT_EQ(offset, (POINT{0, 0}));
  dc.SetPageSize({2794, 2159});
  EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 6600);
  dc.SetPageSize({0, -4});  // impossible: Letter
  EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 5100);
}

// Shapes, hatches, pens, clipping and an image all come out as a readable page.
TEST_F(PdfTest, DrawingProducesAValidDocument) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils not installed";
  const std::string path = file("shapes.pdf");
  PdfSetup setup;
  setup.path = path;
  PdfDC dc(setup);
  ASSERT_GT(dc.StartDoc({}), 0);
  dc.StartPage();
  MapReport(dc);
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 0));
  HPEN dashed = CreatePen(PS_DASH, 0, RGB(0, 0, 255));
  HPEN wide = CreatePen(PS_INSIDEFRAME, 5, RGB(0, 128, 0));
  dc.SelectObject(hatch);
  dc.SelectObject(dashed);
  dc.Ellipse(10, 10, 200, 100);
  dc.SelectObject(wide);
  dc.RoundRect(10, 120, 200, 220, 22, 22);
  dc.Pie(220, 10, 400, 190, 400, 100, 310, 10);
  const POINT tri[] = {{300, 300}, {400, 400}, {200, 400}};
  dc.Polygon(tri, 3);
  dc.SetROP2(R2_NOTCOPYPEN);
  dc.MoveToEx(0, 500);
  dc.LineTo(500, 500);
  dc.SetROP2(R2_COPYPEN);
  dc.IntersectClipRect(0, 0, 100, 100);
  Dib img(4, 2, 0xFF336699u);
  dc.DrawDib(img, 20, 20, 40, 20, 0, 0, 4, 2);
  dc.SelectClipRgn(HRGN{});
  dc.SelectObject(GetStockObject(BLACK_PEN));
  dc.SelectObject(GetStockObject(WHITE_BRUSH));
  DeleteObject(hatch);
  DeleteObject(dashed);
  DeleteObject(wide);
  ASSERT_GT(dc.EndPage(), 0);
  ASSERT_GT(dc.EndDoc(), 0) << dc.lastError();
  const std::string info = Shell("pdfinfo '" + path + "'");
  EXPECT_EQ(InfoValue(info, "Pages"), "1") << info;
  EXPECT_EQ(info.find("Syntax Error"), std::string::npos) << info;
  // The page renders without complaint.
  const std::string render = Shell("pdftoppm -r 20 -png '" + path + "' '" + file("r") + "'");
  EXPECT_EQ(render, "") << render;
}

// Pictures keep their own pixels: a JPEG as its stream, a transparent PNG with a soft mask, a
// part of a JPEG (which no longer matches its stream) as lossless pixels.
TEST_F(PdfTest, PicturesKeepTheirPixelsJpegAsItsStream) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils not installed";
  const std::string path = file("pictures.pdf");
  PdfSetup setup;
  setup.path = path;
  PdfDC dc(setup);
  ASSERT_GT(dc.StartDoc(DocInfo{"pictures", ""}), 0);
  ASSERT_GT(dc.StartPage(), 0);
  MapReport(dc);
  const std::string jpeg = kwtest::EncodeJpeg(kwtest::Quadrants(64, 48));
  Dib photo, logo;
  ASSERT_TRUE(
      DecodeImageFile(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), &photo, nullptr));
  Dib clear = kwtest::Quadrants(20, 10);
  for (int x = 0; x < 20; ++x) clear.pixels()[x] = 0x00FFFFFFu;
  const std::string png = kwtest::EncodePng(clear);
  ASSERT_TRUE(
      DecodeImageFile(reinterpret_cast<const uint8_t*>(png.data()), png.size(), &logo, nullptr));
  dc.DrawDib(photo, 10, 10, 200, 150, 0, 0, 64, 48);
  dc.DrawDib(logo, 10, 200, 100, 50, 0, 0, 20, 10);
  dc.DrawDib(photo, 300, 10, 50, 50, 0, 0, 32, 24);
  ASSERT_GT(dc.EndPage(), 0);
  ASSERT_GT(dc.EndDoc(), 0) << dc.lastError();
  const std::string list = Shell("pdfimages -list '" + path + "'");
  // page num type width height color comp bpc enc interp object ...
  EXPECT_NE(list.find("image      64    48  rgb     3   8  jpeg   yes"), std::string::npos) << list;
  EXPECT_NE(list.find("image      20    10  rgb     3   8  image  yes"), std::string::npos) << list;
  EXPECT_NE(list.find("smask      20    10  gray    1   8  image  yes"), std::string::npos) << list;
  EXPECT_NE(list.find("image      32    24  rgb     3   8  image  yes"), std::string::npos) << list;
  // The embedded stream is the JPEG file itself.
  Shell("pdfimages -j -f 1 -l 1 '" + path + "' '" + file("x") + "'");
  std::ifstream in(file("x-000.jpg"), std::ios::binary);
  const std::string extracted((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(extracted, jpeg);
}

}  // namespace
}  // namespace gdi
