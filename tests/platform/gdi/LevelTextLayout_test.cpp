// Level text takes a shorter way through the layout than rotated text: the same cases laid out
// both ways must give the same runs, advances, bounds and covers to the last bit, and the same
// PDF and page-recording bytes.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/Font.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafileDC.h"
#include "platform/gdi/PdfDC.h"

namespace gdi {
namespace {

namespace fs = std::filesystem;

// Lays text out both ways on one context and keeps what each gave.
class LayoutDC final : public MeasureDC {
 public:
  explicit LayoutDC(const DeviceCaps& caps) : MeasureDC(caps) {}

  // Holds all that one layout gives, including the current position it leaves behind, so that two
  // layouts can be compared after both have run.
  struct Result {
    DeviceTextRun run;
    double advance = 0;
    RECT bounds;
    TextCover cover;
    POINT position;
  };
  Result Lay(bool general, bool withCover, POINT start, int x, int y, std::uint32_t options,
             const RECT* rect, const std::string& text, const int* dx) {
    // With TA_UPDATECP a layout moves the current position. Without this reset the second of two
    // compared layouts would start where the first one ended, and the results would differ for
    // that reason alone.
    MoveToEx(start.x, start.y);
    Result r;
    const int n = static_cast<int>(text.size());
    // Both ways take the same arguments, and the flag only picks the function. When no cover is
    // wanted a null pointer is passed and r.cover keeps its initial value, which then compares
    // equal on both sides.
    r.run = general ? layoutAnyText(x, y, options, rect, text.data(), n, dx, &r.advance, &r.bounds,
                                    withCover ? &r.cover : nullptr)
                    : layoutText(x, y, options, rect, text.data(), n, dx, &r.advance, &r.bounds,
                                 withCover ? &r.cover : nullptr);
    r.position = GetCurrentPosition();
    return r;
  }
};

// Bitwise equality of two doubles (so that -0 and +0 differ).
bool Same(double a, double b) {
  // Comparing the bytes also makes a NaN equal to itself when the bits agree, which == would not
  // do.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// A failed ASSERT in here leaves only this function, not the test that called it. The caller
// therefore has to look for failures itself.
void ExpectSameResult(const LayoutDC::Result& a, const LayoutDC::Result& b) {
  EXPECT_EQ(a.run.font, b.run.font);
  EXPECT_TRUE(Same(a.run.emX, b.run.emX));
  EXPECT_TRUE(Same(a.run.emY, b.run.emY));
  EXPECT_TRUE(Same(a.run.angle, b.run.angle));
  EXPECT_EQ(a.run.color, b.run.color);
  EXPECT_EQ(a.run.text, b.run.text);
  // The counts must agree before the loop below may index both vectors with one counter.
  ASSERT_EQ(a.run.glyphs.size(), b.run.glyphs.size());
  for (std::size_t i = 0; i < a.run.glyphs.size(); ++i) {
    const DeviceGlyph &g = a.run.glyphs[i], &h = b.run.glyphs[i];
    EXPECT_EQ(g.glyph, h.glyph) << i;
    EXPECT_EQ(g.ch, h.ch) << i;
    EXPECT_TRUE(Same(g.x, h.x) && Same(g.y, h.y))
        << i << ": " << g.x << "," << g.y << " / " << h.x << "," << h.y;
  }
  EXPECT_EQ(a.run.opaque, b.run.opaque);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(a.run.box[k].x, b.run.box[k].x);
    EXPECT_EQ(a.run.box[k].y, b.run.box[k].y);
  }
  EXPECT_EQ(a.run.boxColor, b.run.boxColor);
  ASSERT_EQ(a.run.bars.size(), b.run.bars.size());
  for (std::size_t i = 0; i < a.run.bars.size(); ++i)
    for (int k = 0; k < 8; ++k) EXPECT_TRUE(Same(a.run.bars[i][k], b.run.bars[i][k]));
  EXPECT_EQ(a.run.clipRect.has_value(), b.run.clipRect.has_value());
  // A difference in presence has been reported above. The values are compared only when both
  // exist, since reading an empty optional is undefined.
  if (a.run.clipRect && b.run.clipRect) {
    EXPECT_EQ(*a.run.clipRect, *b.run.clipRect);
  }
  EXPECT_TRUE(Same(a.advance, b.advance)) << a.advance << " / " << b.advance;
  EXPECT_EQ(a.bounds, b.bounds);
  EXPECT_TRUE(Same(a.cover.minX, b.cover.minX) && Same(a.cover.maxX, b.cover.maxX) &&
              Same(a.cover.minY, b.cover.minY) && Same(a.cover.maxY, b.cover.maxY));
  EXPECT_EQ(a.position.x, b.position.x);
  EXPECT_EQ(a.position.y, b.position.y);
}

struct FontCase {
  const char* face;
  int height;  // positive: cell height, so the em is fractional
  int width;   // non-zero: a scaled width factor
  int weight;
  bool italic, underline, strikeout;
  int escapement;
};

// Both tests that compare the two ways use this table. The rotated rows take the general way in
// either case and so check that the choice between the ways leaves them alone.
const FontCase kFonts[] = {
    {"Arial", -13, 0, FW_NORMAL, false, false, false, 0},
    {"Times New Roman", 17, 0, FW_BOLD, true, false, false, 0},
    {"Courier New", -11, 7, FW_NORMAL, false, true, true, 0},
    {"Arial", 1, 0, FW_NORMAL, false, false, false, 0},               // tiny
    {"Times New Roman", -9000, 0, FW_NORMAL, false, true, false, 0},  // huge
    {"Arial", -40, 0, FW_BOLD, false, false, false, 900},             // rotated: the general way
    {"Courier New", 23, 0, FW_NORMAL, true, false, false, 2700},
};

// The result holds 224 bytes in rising order. The counter is an int because an unsigned char could
// never pass 0xFF and the loop would not end.
std::string EveryByte() {
  std::string s;
  for (int c = 0x20; c <= 0xFF; ++c) s += static_cast<char>(c);
  return s;
}

const std::vector<std::string>& Texts() {
  // Built on the first call and kept, so the reference stays valid through all the loops. The
  // entries include an empty text, blanks alone, tabs and a text of more than 3000 bytes.
  static const std::vector<std::string> texts = {
      "",
      "A",
      "   ",
      "\ta b\t c",
      EveryByte(),
      "\x81\x8D\x8F\x90\x9D lacking",  // bytes the code page leaves undefined
      std::string(3000, 'W') + " end",
      "Page 12 of 2116",
  };
  return texts;
}

struct Spacing {
  int justifyExtra, justifyBreaks;
  bool withDx;
};
// Neither 17 over 3 breaks nor -5 over 2 divides evenly, so a remainder is left over, and both
// ways have to treat it alike. The last entry uses explicit advances instead of justification.
const Spacing kSpacings[] = {{0, 0, false}, {17, 3, false}, {-5, 2, false}, {0, 0, true}};

const std::uint32_t kAligns[] = {TA_LEFT | TA_TOP,        TA_BASELINE | TA_UPDATECP,
                                 TA_CENTER | TA_BASELINE, TA_RIGHT | TA_BOTTOM,
                                 TA_CENTER | TA_UPDATECP, TA_RIGHT | TA_BASELINE | TA_UPDATECP};

TEST(LevelTextLayout, TheShortWayGivesTheGeneralLayout) {
  DeviceCaps caps;
  caps.width = caps.height = 20000;
  LayoutDC dc(caps);
  const RECT rect{5, -7, 300, 40};
  // The unscaled pass has to come first, because the mapping set below is never undone on this
  // context.
  for (const bool scaled : {false, true}) {
    if (scaled) {
      // Report units on a 600 dpi page, with both origins moved.
      dc.SetMapMode(MM_ANISOTROPIC);
      dc.SetWindowExtEx(96, 96);
      dc.SetViewportExtEx(600, 600);
      dc.SetWindowOrgEx(-37, 11);
      dc.SetViewportOrgEx(5, 3);
    }
    for (const FontCase& fc : kFonts) {
      const HFONT font =
          CreateFont(fc.height, fc.width, fc.escapement, fc.escapement, fc.weight,
                     fc.italic ? 255 : 0, fc.underline ? 255 : 0, fc.strikeout ? 255 : 0,
                     ANSI_CHARSET, OUT_TT_PRECIS, CLIP_TT_ALWAYS, DEFAULT_QUALITY, 0, fc.face);
      ASSERT_TRUE(font);
      dc.SelectObject(font);
      for (const std::string& text : Texts()) {
        std::vector<int> dx;
        // The advances repeat -2, -1, 0, 1, 2, 3, 4, so glyphs step back, stay in place and move
        // on within one text. There is one entry for each byte.
        for (std::size_t i = 0; i < text.size(); ++i) dx.push_back(static_cast<int>(i % 7) - 2);
        for (const Spacing& sp : kSpacings) {
          dc.SetTextJustification(sp.justifyExtra, sp.justifyBreaks);
          for (const std::uint32_t align : kAligns) {
            dc.SetTextAlign(align);
            for (int mode = 0; mode < 4; ++mode) {
              // Transparent, opaque background, an opaque box, a clipped box.
              dc.SetBkMode(mode == 1 ? OPAQUE : TRANSPARENT);
              const std::uint32_t options = mode == 2   ? std::uint32_t{ETO_OPAQUE}
                                            : mode == 3 ? std::uint32_t{ETO_CLIPPED}
                                                        : 0u;
              for (const bool withCover : {false, true}) {
                // The trace names the whole combination, since the comparison itself reports only
                // which field differs.
                SCOPED_TRACE(::testing::Message()
                             << fc.face << " " << fc.height << " esc " << fc.escapement << " text "
                             << text.size() << " '" << text.substr(0, 12) << "' just "
                             << sp.justifyExtra << "/" << sp.justifyBreaks << " dx " << sp.withDx
                             << " align " << align << " mode " << mode << " cover " << withCover
                             << " scaled " << scaled);
                const int* d = sp.withDx ? dx.data() : nullptr;
                // This start differs from the point (61, -17) passed to the layout, so text placed
                // from the current position and text placed from the arguments end up in different
                // places.
                const POINT start{-3, 211};
                const auto fast = dc.Lay(false, withCover, start, 61, -17, options,
                                         mode >= 2 ? &rect : nullptr, text, d);
                const auto general = dc.Lay(true, withCover, start, 61, -17, options,
                                            mode >= 2 ? &rect : nullptr, text, d);
                ExpectSameResult(fast, general);
                // The loops make 2 * 7 * 8 * 4 * 6 * 4 * 2 = 21504 comparisons. Stopping at the
                // first failing one keeps a single fault from filling the log.
                if (::testing::Test::HasFailure()) return;
              }
            }
          }
        }
      }
      // The context goes back to a stock font before the font is deleted, because in GDI an object
      // must not be deleted while it is selected.
      dc.SelectObject(GetStockObject(SYSTEM_FONT));
      DeleteObject(font);
    }
  }
}

// The same page of texts drawn into a PDF and into a page recording, once each way.
void DrawTexts(DC& dc) {
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExtEx(96, 96);
  // The extents come from the device's own resolution, so 96 units are one inch on the PDF and on
  // the recording alike.
  dc.SetViewportExtEx(dc.GetDeviceCaps(LOGPIXELSX), dc.GetDeviceCaps(LOGPIXELSY));
  int y = 30;
  for (const FontCase& fc : kFonts) {
    if (fc.height < -200) continue;  // a huge face would cover the page
    const HFONT font =
        CreateFont(fc.height, fc.width, fc.escapement, fc.escapement, fc.weight,
                   fc.italic ? 255 : 0, fc.underline ? 255 : 0, fc.strikeout ? 255 : 0,
                   ANSI_CHARSET, OUT_TT_PRECIS, CLIP_TT_ALWAYS, DEFAULT_QUALITY, 0, fc.face);
    const HGDIOBJ old = dc.SelectObject(font);
    for (const std::uint32_t align : kAligns) {
      dc.SetTextAlign(align);
      // Rows with TA_UPDATECP start from this position, the others from x = 300 in the call below.
      // Moving it for each row keeps a row from depending on where the last one ended.
      dc.MoveToEx(40, y);
      dc.SetTextJustification(align & TA_CENTER ? 11 : 0, align & TA_CENTER ? 2 : 0);
      const std::string text = "Total 1,234.50 \x80 caf\xE9";
      dc.ExtTextOut(300, y, 0, nullptr, text.data(), static_cast<int>(text.size()), nullptr);
      // Each face takes six rows of 14 units and one of 20, so 104 in all. The six faces drawn end
      // at y = 30 + 624 = 654.
      y += 14;
    }
    dc.SetTextJustification(0, 0);
    dc.SetBkMode(OPAQUE);
    // The first 60 bytes are 0x20 to 0x5B, drawn on an opaque background so that this path is
    // compared as well.
    const std::string every = EveryByte().substr(0, 60);
    dc.TextOut(20, y, every.data(), static_cast<int>(every.size()));
    dc.SetBkMode(TRANSPARENT);
    y += 20;
    dc.SelectObject(old);
    DeleteObject(font);
  }
}

// A file that cannot be opened gives an empty string. The size check in the test then catches it.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string PdfOfTexts(const std::string& path) {
  PdfSetup setup;
  setup.path = path;
  PdfDC dc(setup);
  // These are EXPECTs because the fatal kind can only be used in a function returning void.
  EXPECT_GT(dc.StartDoc(DocInfo{"texts", ""}), 0) << dc.lastError();
  EXPECT_GT(dc.StartPage(), 0);
  DrawTexts(dc);
  EXPECT_GT(dc.EndPage(), 0);
  EXPECT_GT(dc.EndDoc(), 0) << dc.lastError();
  // The file is read only after EndDoc, when the document has been completed.
  return FileBytes(path);
}

std::vector<std::uint8_t> RecordingOfTexts() {
  DeviceCaps caps;
  caps.width = 2000;
  caps.height = 3000;
  MetafileDC dc(caps);
  DrawTexts(dc);
  const std::unique_ptr<EnhMetaFile> page = dc.Close();
  EXPECT_TRUE(page);
  // Without a page the result is empty, which the size check in the test reports.
  return page ? page->bytes() : std::vector<std::uint8_t>{};
}

TEST(LevelTextLayout, PdfAndPageRecordingAreTheSameBytesEitherWay) {
  // The process id keeps test processes running at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("kw_level_text_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string fast = PdfOfTexts((dir / "fast.pdf").string());
  const std::vector<std::uint8_t> fastPage = RecordingOfTexts();
  // The switch is static and so holds for every context in the process. It must be turned off
  // again below, or later tests would use the general way without saying so.
  DC::UseGeneralTextLayout(true);
  const std::string general = PdfOfTexts((dir / "general.pdf").string());
  const std::vector<std::uint8_t> generalPage = RecordingOfTexts();
  DC::UseGeneralTextLayout(false);
  // The directory goes before the first ASSERT, so a failure leaves no files behind.
  fs::remove_all(dir);
  // Two empty results would compare equal, so each output must first have a plausible size.
  ASSERT_GT(fast.size(), 1000u);
  // Compared inside EXPECT_TRUE so that a failure does not print both files in full.
  EXPECT_TRUE(fast == general) << "the PDFs differ";
  ASSERT_GT(fastPage.size(), 1000u);
  EXPECT_TRUE(fastPage == generalPage) << "the page recordings differ";
}

// Equal descriptions share one sized face; a different one gets its own, measured as its own.
TEST(LevelTextLayout, EqualFontDescriptionsShareTheirSizedFace) {
  LOGFONT lf;
  lf.lfHeight = -15;
  lf.lfWeight = FW_BOLD;
  lf.lfFaceName = "Arial";
  const auto a = FontInstance::Create(lf);
  const auto b = FontInstance::Create(lf);
  ASSERT_TRUE(a && b);
  // These are pointers, so equality means the very same instance and not merely equal contents.
  EXPECT_EQ(a, b);
  LOGFONT other = lf;
  other.lfHeight = -16;
  const auto c = FontInstance::Create(other);
  ASSERT_TRUE(c);
  EXPECT_NE(a, c);
  EXPECT_EQ(c->description(), other);
  // One unit more in height must show in the measured width, which proves that the second face is
  // not measured with the first one's size.
  EXPECT_GT(c->extent("Wide", 4).cx, a->extent("Wide", 4).cx);
  // Past the bound, descriptions are still made, each as asked.
  for (int h = 1; h <= 150; ++h) {
    LOGFONT many = lf;
    many.lfHeight = -h;
    const auto f = FontInstance::Create(many);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->description(), many);
    // The second Create may find the face just made or make it anew. Either way the measurements
    // have to agree.
    EXPECT_EQ(f->metrics().tmHeight, FontInstance::Create(many)->metrics().tmHeight);
  }
}

}  // namespace
}  // namespace gdi
