// A centred, right-aligned or justified line drawn on another context than the printer's is
// placed by its whole width as the screen's context measures it, run by run in each run's font:
// never by a width left over from fitting it (the segments of a long line, another run's font).

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "ObjectsTestSupport.h"
#include "objects/GDIObjectCache.h"
#include "objects/kwDrawText.h"
#include "platform/gdi/DC.h"

namespace {

// A proportional face, whose advances are fractional: a line measured in segments is not as
// wide as the line measured whole.
constexpr int kHeight = 17;

int PieceWidth(const std::string& piece, bool bold) {
  auto dc = gdi::CreateInfoDC(96, 2000, 2000);
  const gdi::HFONT f =
      gdi::CreateFont(-kHeight, 0, 0, 0, bold ? gdi::FW_BOLD : gdi::FW_NORMAL, 0, 0, 0, 1,
                      gdi::OUT_TT_PRECIS, gdi::CLIP_TT_ALWAYS, gdi::DEFAULT_QUALITY, 0, "Arial");
  dc->SelectObject(f);
  gdi::SIZE size;
  dc->GetTextExtentPoint32(piece.data(), static_cast<int>(piece.size()), &size);
  dc->SelectObject(gdi::GetStockObject(gdi::SYSTEM_FONT));
  gdi::DeleteObject(f);
  return size.cx;
}

struct Line {
  int x = 0;
  std::vector<std::string> pieces;
  int justifyExtra = 0;
  bool justified = false;
};

// The drawn lines: each starts where the pen is moved, its pieces follow (no tabs here).
std::vector<Line> DrawnLines(const objtest::LogDC& dc) {
  std::vector<Line> lines;
  for (const objtest::Call& c : dc.calls) {
    if (c.name == "SetTextJustification") {
      lines.emplace_back();
      lines.back().justified = true;
      lines.back().justifyExtra = c.args[0];
    } else if (c.name == "MoveToEx") {
      if (lines.empty() || !lines.back().pieces.empty() || !lines.back().justified)
        lines.emplace_back();
      lines.back().x = c.args[0];
    } else if (c.name == "ExtTextOut" && !lines.empty()) {
      lines.back().pieces.push_back(c.text);
    }
  }
  return lines;
}

bool HasUpper(const std::string& s) {
  for (char ch : s)
    if (std::isupper(static_cast<unsigned char>(ch))) return true;
  return false;
}

TEST(kwDrawTextPlacing, LinesArePlacedByTheirWholeWidthOnTheScreen) {
  const std::string words =
      "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho "
      "sigma tau upsilon phi chi psi omega";
  const std::string mixed = "alpha beta GAMMA DELTA EPSILON zeta eta THETA iota kappa";
  struct Case {
    std::string text;
    int width;
    int align;
    bool twoRuns;  // upper-case words in a bold run
  };
  const Case kCases[] = {
      {"Total 1,234.50", 400, kw::kAlignRight, false},
      {"Total 1,234.50", 400, kw::kAlignCentre, false},
      {words + " " + words, 5000, kw::kAlignRight, false},  // one line of many segments
      {words + " " + words, 5000, kw::kAlignCentre, false},
      {words + " " + words, 333, kw::kAlignRight, false},  // many lines
      {words + " " + words, 333, kw::kAlignCentre, false},
      {words + " " + words, 333, kw::kAlignJustify, false},
      {mixed, 1000, kw::kAlignRight, true},
      {mixed, 180, kw::kAlignRight, true},
      {mixed, 180, kw::kAlignCentre, true},
      {mixed, 180, kw::kAlignJustify, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text.substr(0, 20) + " / " + std::to_string(c.width) + " / " +
                 std::to_string(c.align));
    kw::DrawTextFont font;
    std::strcpy(font.face.data(), "Arial");
    kw::DrawTextColor color;
    kw::DrawTextParagraph para;
    para.alignment = c.align;
    // Runs: normal, then bold from each upper-case word on, normal again from the next
    // lower-case word.
    std::vector<kw::DrawTextRun> runs(1);
    runs[0].height = -kHeight;
    bool bold = false;
    for (std::size_t i = 0; c.twoRuns && i < c.text.size(); ++i) {
      const unsigned char ch = static_cast<unsigned char>(c.text[i]);
      if (!std::isalpha(ch) || (i > 0 && std::isalpha(static_cast<unsigned char>(c.text[i - 1]))))
        continue;
      if ((std::isupper(ch) != 0) == bold) continue;
      bold = !bold;
      kw::DrawTextRun r = runs[0];
      r.bold = bold;
      r.first = static_cast<int32_t>(i + 1);
      runs.push_back(r);
    }
    for (std::size_t i = 0; i + 1 < runs.size(); ++i) runs[i].next = &runs[i + 1];

    objtest::LogDC target;
    auto printer = gdi::CreateInfoDC(96, 2000, 2000);
    auto screen = gdi::CreateInfoDC(96, 2000, 2000);
    auto cache = kw::CreateGDICash();
    kw::DrawTextState& s = kw::SharedDrawTextState();
    kw::ClearDrawTextState(s);
    s.text = c.text.data();
    s.length = static_cast<int32_t>(c.text.size());
    s.left = 10;
    s.top = 100;
    s.right = 10 + c.width - 1;
    s.bottom = 20000;
    s.target = &target;
    s.printer = printer.get();
    s.screen = screen.get();
    s.output = 1;
    s.fonts = &font;
    s.colors = &color;
    s.paragraph = &para;
    s.run = runs.data();
    s.cache = cache.get();
    kw::kwDrawText(s);
    EXPECT_EQ(s.current, s.length + 2);

    const std::vector<Line> lines = DrawnLines(target);
    ASSERT_FALSE(lines.empty());
    const int W = c.width;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const Line& line = lines[k];
      SCOPED_TRACE("line " + std::to_string(k));
      ASSERT_FALSE(line.pieces.empty());
      int w = 0;
      for (const std::string& piece : line.pieces) {
        const bool pieceBold = c.twoRuns && HasUpper(piece);
        w += PieceWidth(piece, pieceBold);
      }
      if (c.align == kw::kAlignRight) {
        EXPECT_EQ(line.x, s.right - w);
      } else if (c.align == kw::kAlignCentre) {
        EXPECT_EQ(line.x, w > W ? s.left : s.left + (W - w) / 2);
      } else {
        EXPECT_EQ(line.x, s.left);
        // Every line but the last ends at a break and is stretched to the line's width.
        EXPECT_EQ(line.justified, k + 1 < lines.size());
        if (line.justified) {
          EXPECT_EQ(line.justifyExtra, W - w);
        }
      }
    }
    if (c.width >= 5000) {
      EXPECT_EQ(lines.size(), 1u);
    }
    if (c.width <= 333) {
      EXPECT_GT(lines.size(), 2u);
    }
    if (c.twoRuns) {
      EXPECT_GT(runs.size(), 2u);
    }
  }
}

}  // namespace
