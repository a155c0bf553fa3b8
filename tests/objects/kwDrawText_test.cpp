#include "objects/kwDrawText.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ObjectsTestSupport.h"
#include "objects/GDIObjectCache.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/MetafileDC.h"

namespace {

// A one-font layout of a text in a monospaced face (12 pixels a character at height 20).
class Layout {
 public:
  Layout(const std::string& text, int width, int align = kw::kAlignLeft, int rotation = 0)
      : text_(text) {
    std::strcpy(font.face.data(), "Courier New");
    color.red = color.green = color.blue = 0;
    para.alignment = align;
    run.height = -20;
    run.escapement = run.orientation = rotation;
    s.text = text_.data();
    s.length = static_cast<int32_t>(text_.size());
    s.left = 10;
    s.top = 100;
    s.right = 10 + width - 1;
    s.bottom = 2000;
    s.target = &target;
    s.printer = printer.get();
    s.screen = screen.get();
    s.output = 1;
    s.fonts = &font;
    s.colors = &color;
    s.paragraph = &para;
    s.run = &run;
    s.cache = cache.get();
  }
  // Line height and descent of the face, as the printer context measures them.
  static gdi::TEXTMETRIC Metrics() {
    auto dc = gdi::CreateInfoDC(96, 2000, 2000);
    gdi::LOGFONT lf;
    lf.lfHeight = -20;
    lf.lfFaceName = "Courier New";
    gdi::HFONT f = gdi::CreateFontIndirect(lf);
    dc->SelectObject(f);
    gdi::TEXTMETRIC tm;
    dc->GetTextMetrics(&tm);
    dc->SelectObject(gdi::GetStockObject(gdi::SYSTEM_FONT));
    gdi::DeleteObject(f);
    return tm;
  }
  int Lines() const { return (s.linePos - s.top) / Metrics().tmHeight; }

  std::string text_;
  kw::DrawTextFont font;
  kw::DrawTextColor color;
  kw::DrawTextParagraph para;
  kw::DrawTextRun run;
  objtest::LogDC target;
  std::unique_ptr<gdi::DC> printer = gdi::CreateInfoDC(96, 2000, 2000);
  std::unique_ptr<gdi::DC> screen = gdi::CreateInfoDC(96, 2000, 2000);
  std::unique_ptr<kw::GDIObjectCache> cache = kw::CreateGDICash();
  kw::DrawTextState s;
};

TEST(kwDrawText, LinesAndWhereTheTextEnds) {
  struct Case {
    const char* text;
    int width;
    int current;
    int lines;
    const char* drawn;
  };
  const Case kCases[] = {
      {"", 500, 1, 0, ""},
      {"AB CD", 500, 7, 1, "AB CD|"},
      {"AB CD\n", 500, 7, 1, "AB CD|"},
      {"AB\r\nCD", 500, 8, 2, "AB|CD|"},
      {"AB\n\rCD", 500, 8, 3, "AB|CD|"},
      {"ABCD EFGH", 108, 11, 1, "ABCD EFGH|"},  // exactly as wide as the line: fits
      {"ABCD EFGH", 107, 11, 2, "ABCD|EFGH|"},
      {"AAAA   BBBB", 60, 13, 2, "AAAA|BBBB|"},
      {"ABCDEFGHIJ", 60, 12, 3, "ABCD|EFGH|IJ|"},
      {"ABCD", 5, 6, 4, "A|B|C|D|"},  // not even one character fits: one a line, no stall
  };
  for (const Case& c : kCases) {
    Layout l(c.text, c.width);
    kw::kwDrawText(l.s);
    EXPECT_EQ(l.s.current, c.current) << c.text << " / " << c.width;
    EXPECT_EQ(l.Lines(), c.lines) << c.text << " / " << c.width;
    EXPECT_EQ(l.target.Drawn(), c.drawn) << c.text << " / " << c.width;
  }
}

TEST(kwDrawText, SecondLineThatPassesTheBottomStopsAtItsFirstCharacter) {
  const int h = Layout::Metrics().tmHeight;
  struct Case {
    const char* text;
    int width;
    int bottomOffset;
    int current;
    const char* drawn;
  };
  const Case kCases[] = {
      {"AAAA   BBBB", 60, 0, 8, "AAAA|"},     // spaces at the break are skipped
      {"AAAA\tBBBB", 60, 0, 5, "AAAA|"},      // a tab at the break begins the next line
      {"ABCDEFGHIJ", 60, 0, 5, "ABCD|"},      // the next line begins with the last that fitted
      {"AAAA BBBB", 60, -h + 1, 6, "AAAA|"},  // the first line always goes, however tall
  };
  for (const Case& c : kCases) {
    Layout l(c.text, c.width);
    l.s.bottom = l.s.top + h + c.bottomOffset;
    kw::kwDrawText(l.s);
    EXPECT_EQ(l.s.current, c.current) << c.text;
    EXPECT_EQ(l.target.Drawn(), c.drawn) << c.text;
    EXPECT_EQ(l.s.linePos, l.s.top + h) << c.text;
  }
}

TEST(kwDrawText, MeasuringEndsWhereDrawingEnds) {
  const char* kTexts[] = {"AB CD EF GH IJ KL", "ABCDEFGHIJKLMNOP", "A\r\n\r\nB C\tD", "X   Y"};
  for (const char* t : kTexts) {
    Layout drawn(t, 50), measured(t, 50);
    measured.s.output = 0;
    kw::kwDrawText(drawn.s);
    kw::kwDrawText(measured.s);
    EXPECT_EQ(measured.s.current, drawn.s.current) << t;
    EXPECT_EQ(measured.s.linePos, drawn.s.linePos) << t;
    EXPECT_EQ(measured.target.Drawn(), "") << t;
  }
}

TEST(kwDrawText, AlignmentPlacesTheLine) {
  const gdi::TEXTMETRIC tm = Layout::Metrics();
  struct Case {
    int align;
    int rotation;
    int x;
    int y;  // relative to top (rotation 0) or bottom (1800)
  };
  // Rectangle left 10, width 100 (right 109); the line "AB" is 24 wide.
  const Case kCases[] = {
      {kw::kAlignLeft, 0, 10, tm.tmHeight - tm.tmDescent},
      {kw::kAlignCentre, 0, 10 + (100 - 24) / 2, tm.tmHeight - tm.tmDescent},
      {kw::kAlignRight, 0, 109 - 24, tm.tmHeight - tm.tmDescent},
      {kw::kAlignLeft, 1800, 109, -tm.tmHeight + tm.tmDescent},
      {kw::kAlignRight, 1800, 10 + 24, -(tm.tmHeight - tm.tmDescent)},
  };
  for (const Case& c : kCases) {
    Layout l("AB", 100, c.align, c.rotation);
    l.s.bottom = 500;
    kw::kwDrawText(l.s);
    auto moves = l.target.Named("MoveToEx");
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves[0].args[0], c.x) << c.align << "/" << c.rotation;
    EXPECT_EQ(moves[0].args[1], (c.rotation ? 500 : 100) + c.y) << c.align << "/" << c.rotation;
  }
}

// A turned text that breaks into several lines lays each line one line height further across
// the box; the lines never fall on one another.
TEST(kwDrawText, TurnedLinesFollowEachOther) {
  const gdi::TEXTMETRIC tm = Layout::Metrics();
  struct Case {
    int rotation;
    int firstX;
  };
  const Case kCases[] = {{900, 10 + tm.tmHeight}, {2700, 10}};
  for (const Case& c : kCases) {
    Layout l("AA BB CC DD EE", 100, kw::kAlignLeft, c.rotation);
    l.s.bottom = 500;
    kw::kwDrawText(l.s);
    EXPECT_EQ(l.target.Drawn(), "AA BB CC|DD EE|") << c.rotation;
    auto moves = l.target.Named("MoveToEx");
    ASSERT_GE(moves.size(), 2u) << c.rotation;
    EXPECT_EQ(moves[0].args[0], c.firstX) << c.rotation;
    EXPECT_EQ(moves.back().args[0], c.firstX + tm.tmHeight) << c.rotation;
  }
}

TEST(kwDrawText, JustifiedLinesStretchUnlessTheyEndAtABreakOrUnderARotation) {
  {
    Layout l("AA BB CC DD EE", 100, kw::kAlignJustify);
    kw::kwDrawText(l.s);
    EXPECT_EQ(l.target.Drawn(), "AA BB CC|DD EE|");
    auto just = l.target.Named("SetTextJustification");
    ASSERT_EQ(just.size(), 1u);  // the last line ends at the text's end and is not stretched
    EXPECT_EQ(just[0].args, (std::vector<int>{100 - 96, 2}));
  }
  {
    Layout l("AA BB CC DD EE", 100, 7, 900);  // any other code is justified; rotated: left
    kw::kwDrawText(l.s);
    EXPECT_TRUE(l.target.Named("SetTextJustification").empty());
  }
}

TEST(kwDrawText, TabInALaterRunFindsItsStopFromWhereTheEarlierRunEnded) {
  Layout l("ABCDEFGHIJ\tK", 1000);
  kw::DrawTextRun second = l.run;
  second.first = 11;
  l.run.next = &second;
  kw::kwDrawText(l.s);
  // Default interval: 8 average characters (96); the first run ends at 10 + 120 = 130.
  bool found = false;
  for (const auto& m : l.target.Named("MoveToEx")) found |= m.args[0] == 10 + 2 * 96;
  EXPECT_TRUE(found);
  EXPECT_EQ(l.target.Drawn(), "ABCDEFGHIJ|K|");
}

TEST(kwDrawText, FontsAreMadeOnlyWhenTheRunChanges) {
  Layout l("AB CD EF", 1000);
  kw::kwDrawText(l.s);
  const size_t live = gdi::LiveObjectCount();
  const gdi::HFONT font = l.cache->font;
  ASSERT_TRUE(font);
  l.s.current = 1;
  l.s.run = &l.run;
  l.s.paragraph = &l.para;
  kw::kwDrawText(l.s);
  EXPECT_EQ(l.cache->font, font);
  EXPECT_EQ(gdi::LiveObjectCount(), live);
  // The same face in another character set is another font.
  {
    Layout other("AB", 100);
    other.font.charSet = 1;
    kw::kwDrawText(other.s);
    const gdi::HFONT first = other.cache->font;
    other.font.charSet = 2;
    other.s.current = 1;
    kw::kwDrawText(other.s);
    EXPECT_NE(other.cache->font, first);
    EXPECT_EQ(other.cache->charSet, 2);
  }
  // A run whose font number has no entry keeps the font already selected.
  kw::DrawTextRun other = l.run;
  other.font = 7;
  other.bold = 1;
  l.s.current = 1;
  l.s.run = &other;
  kw::kwDrawText(l.s);
  EXPECT_EQ(l.cache->font, font);
  EXPECT_FALSE(l.cache->bold);
  // With the object's own font given, such a run is drawn in that face with its own attributes.
  kw::DrawTextFont own;
  std::strcpy(own.face.data(), "Liberation Serif");
  l.s.fallbackFont = &own;
  l.s.current = 1;
  l.s.run = &other;
  kw::kwDrawText(l.s);
  EXPECT_STREQ(l.cache->faceName.data(), "Liberation Serif");
  EXPECT_TRUE(l.cache->bold);
  gdi::LOGFONT selected;
  ASSERT_TRUE(gdi::GetObject(l.target.GetCurrentObject(gdi::OBJ_FONT), &selected));
  EXPECT_EQ(selected.lfFaceName, "Liberation Serif");
  EXPECT_EQ(selected.lfWeight, gdi::FW_BOLD);
  // A run whose font the table holds keeps its own.
  l.s.current = 1;
  l.s.run = &l.run;
  kw::kwDrawText(l.s);
  EXPECT_STREQ(l.cache->faceName.data(), "Courier New");
}

TEST(kwDrawText, ColourIndexFollowsTheTableAndBeyondItKeepsTheColour) {
  struct Case {
    int index;
    gdi::COLORREF set;  // the colour set, or none (white stands for none here)
  };
  const gdi::COLORREF kNone = gdi::RGB(255, 255, 255);
  const Case kCases[] = {{0, gdi::RGB(0, 0, 0)}, {1, gdi::RGB(200, 0, 0)}, {2, kNone}, {-1, kNone}};
  for (const Case& c : kCases) {
    Layout l("AB", 100);
    kw::DrawTextColor red{200, 0, 0, nullptr};
    l.color.next = &red;
    l.run.color = c.index;
    kw::kwDrawText(l.s);
    auto colours = l.target.Named("SetTextColor");
    // A new cache does not know the context's colour: the first text sets its own, black too.
    ASSERT_EQ(colours.size(), c.set != kNone ? 1u : 0u) << c.index;
    if (c.set != kNone) {
      EXPECT_EQ(static_cast<gdi::COLORREF>(colours[0].args[0]), c.set);
    }
    // The same colour again is not set again; after a reset of the cache (a new page) it is.
    l.s.current = 1;
    kw::kwDrawText(l.s);
    EXPECT_EQ(l.target.Named("SetTextColor").size(), colours.size()) << c.index;
    kw::ResetGDICache(nullptr, l.cache.get());
    l.s.current = 1;
    kw::kwDrawText(l.s);
    EXPECT_EQ(l.target.Named("SetTextColor").size(), 2 * colours.size()) << c.index;
  }
}

TEST(kwDrawText, WithoutACacheNoFontOrColourIsSelected) {
  Layout l("AB", 100);
  l.s.cache = nullptr;
  l.run.color = 0;
  kw::DrawTextColor red{200, 0, 0, nullptr};
  l.s.colors = &red;
  kw::kwDrawText(l.s);
  EXPECT_TRUE(l.target.Named("SetTextColor").empty());
  EXPECT_EQ(l.target.GetCurrentObject(gdi::OBJ_FONT), gdi::GetStockObject(gdi::SYSTEM_FONT));
  EXPECT_EQ(l.target.Drawn(), "AB|");
}

TEST(TextComments, SixLittleEndianWords) {
  objtest::LogDC dc;
  kw::TextStartComment(dc, 2, 10, -20, 300, 40);
  kw::TextEndComment(dc, 2, 10, -20, 300, 40);
  auto c = dc.Named("GdiComment");
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].args, (std::vector<int>{0xFFFE, 2, 10, -20, 300, 40}));
  EXPECT_EQ(c[1].args, (std::vector<int>{0xFFFF, 2, 10, -20, 300, 40}));
}

}  // namespace

namespace {

// Greedy word wrap of single-spaced words in a monospaced face of 12 pixels a character: what
// any correct line fitting gives when every word is narrower than the line.
std::string GreedyLines(const std::vector<std::string>& words, int width) {
  std::string out, line;
  for (const std::string& w : words) {
    const std::string candidate = line.empty() ? w : line + " " + w;
    if (static_cast<int>(candidate.size()) * 12 <= width) {
      line = candidate;
    } else {
      out += line + "|";
      line = w;
    }
  }
  return out + line + "|";
}

TEST(kwDrawText, LongTextsBreakAsGreedyWordWrap) {
  uint32_t seed = 12345;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 40; ++round) {
    const int width = 60 + static_cast<int>(next() % 400);
    std::vector<std::string> words;
    std::string text;
    const int count = 5 + static_cast<int>(next() % 120);
    for (int i = 0; i < count; ++i) {
      std::string w(1 + next() % std::min<uint32_t>(9, width / 12 - 1), 'a' + next() % 26);
      words.push_back(w);
      text += (i ? " " : "") + w;
    }
    Layout l(text, width);
    l.s.bottom = 1 << 30;
    kw::kwDrawText(l.s);
    ASSERT_EQ(l.target.Drawn(), GreedyLines(words, width)) << "width " << width;
    EXPECT_EQ(l.s.current, static_cast<int>(text.size()) + 2);
  }
}

// A word longer than the line is split where the wider span stops fitting: each line ends two
// characters before the first one that does not fit and the next begins with the last one that
// did. Pinned against the printer context's own widths in a proportional face, for a word alone,
// a word after a short one, and a word that ends in short ones; also when only measuring.
TEST(kwDrawText, LongWordsSplitWhereTheSpanStopsFitting) {
  std::string word;
  for (int i = 0; i < 3000; ++i) word += static_cast<char>("iWmael.,0A"[(i * 7 + i / 13) % 10]);
  struct Case {
    std::string before, after;
    int width;
  };
  const Case kCases[] = {{"", "", 200}, {"ab ", "", 137}, {"", " cd ef", 311}, {"x ", " y", 61}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.width);
    const std::string text = c.before + word + c.after;
    Layout l(text, c.width);
    std::strcpy(l.font.face.data(), "Liberation Sans");
    l.run.height = -16;
    l.s.bottom = 1 << 30;
    kw::kwDrawText(l.s);
    // The pieces of the word, by brute force from the printer context's widths.
    gdi::LOGFONT lf;
    lf.lfHeight = -16;
    lf.lfFaceName = "Liberation Sans";
    gdi::HFONT f = gdi::CreateFontIndirect(lf);
    auto dc = gdi::CreateInfoDC(96, 2000, 2000);
    dc->SelectObject(f);
    auto width = [&](size_t from, size_t n) {
      gdi::SIZE sz;
      dc->GetTextExtentPoint32(word.data() + from, static_cast<int>(n), &sz);
      return sz.cx;
    };
    std::string expected;
    if (!c.before.empty()) expected += c.before.substr(0, c.before.size() - 1) + "|";
    size_t p = 0;
    while (width(p, word.size() - p) > c.width) {
      size_t k = 0;
      while (width(p, k + 1) <= c.width) ++k;
      expected += word.substr(p, k - 1) + "|";
      p += k - 1;
    }
    dc->SelectObject(gdi::GetStockObject(gdi::SYSTEM_FONT));
    gdi::DeleteObject(f);
    const std::string drawn = l.target.Drawn();
    ASSERT_GE(drawn.size(), expected.size());
    EXPECT_EQ(drawn.substr(0, expected.size()), expected);
    EXPECT_EQ(l.s.current, static_cast<int>(text.size()) + 2);
    // Measuring alone ends where drawing ends.
    Layout m(text, c.width);
    std::strcpy(m.font.face.data(), "Liberation Sans");
    m.run.height = -16;
    m.s.bottom = 1 << 30;
    m.s.output = 0;
    kw::kwDrawText(m.s);
    EXPECT_EQ(m.s.linePos, l.s.linePos);
    EXPECT_EQ(m.s.current, l.s.current);
  }
}

// A recording that keeps nothing gets the same layout as one that keeps the page, for every
// alignment: where the text goes on, where its last line ends, the run reached and the descent.
TEST(kwDrawText, ARecordingThatKeepsNothingLaysOutAsOneThatKeeps) {
  const std::string text =
      "A centred, right-aligned or justified text\tof several lines and one "
      "overlongwordthatdoesnotfitonalineofitsown, then a line feed\nand the rest.";
  for (int align : {kw::kAlignLeft, kw::kAlignCentre, kw::kAlignRight, kw::kAlignJustify}) {
    SCOPED_TRACE(align);
    gdi::MetafileDC kept, dropped;
    (void)dropped.Close();
    int32_t current[2], linePos[2], descent[2];
    gdi::MetafileDC* targets[2] = {&kept, &dropped};
    for (int i = 0; i < 2; ++i) {
      Layout l(text, 170, align);
      std::strcpy(l.font.face.data(), "Liberation Sans");
      l.run.height = -15;
      l.s.bottom = 160;
      l.s.target = targets[i];
      kw::kwDrawText(l.s);
      current[i] = l.s.current, linePos[i] = l.s.linePos, descent[i] = l.s.maxDescent;
      EXPECT_EQ(l.s.output, 1);
    }
    EXPECT_GT(current[0], 1);
    EXPECT_LT(current[0], static_cast<int32_t>(text.size()));  // the rectangle stops it
    EXPECT_EQ(current[1], current[0]);
    EXPECT_EQ(linePos[1], linePos[0]);
    EXPECT_EQ(descent[1], descent[0]);
  }
}

TEST(kwDrawText, IndentsAndParagraphs) {
  const gdi::TEXTMETRIC tm = Layout::Metrics();
  // 96 ppi: 1440 twips are 96 pixels, 150 twips are 10.
  struct Case {
    int align;
    int left, first, right;
    int x;
  };
  const Case kCases[] = {
      {kw::kAlignLeft, 150, 0, 0, 10 + 10},
      {kw::kAlignLeft, 150, 150, 0, 10 + 20},  // the first line adds the first-line indent
      {kw::kAlignCentre, 300, 0, 0, 10 + (100 - 20 - 24) / 2},  // counted from the left edge
      {kw::kAlignRight, 0, 0, 150, 109 - 24 - 10},
      {kw::kAlignRight, 0, 0, -7, 109 - 24 - 7},  // a negative right indent counts pixels
  };
  for (const Case& c : kCases) {
    Layout l("AB", 100, c.align);
    l.s.ppiX = 96;
    l.para.leftIndent = c.left;
    l.para.firstIndent = c.first;
    l.para.rightIndent = c.right;
    kw::kwDrawText(l.s);
    auto moves = l.target.Named("MoveToEx");
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves[0].args[0], c.x) << c.align << " " << c.left << " " << c.right;
  }
  // Two paragraphs: the second takes over at its first position with its own alignment.
  Layout l("AB\nCD", 100);
  kw::DrawTextParagraph second = l.para;
  l.para.last = 3;
  second.first = 4;
  second.alignment = kw::kAlignRight;
  l.para.next = &second;
  kw::kwDrawText(l.s);
  auto moves = l.target.Named("MoveToEx");
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].args[0], 10);
  EXPECT_EQ(moves[1].args[0], 109 - 24);
  EXPECT_EQ(moves[1].args[1], 100 + 2 * tm.tmHeight - tm.tmDescent);
  EXPECT_EQ(l.s.paragraph, &second);
}

TEST(kwDrawText, TabStopsInTwipsAndInPixels) {
  struct Case {
    std::vector<int> tabs;
    int x;  // where the text after the tab starts
  };
  // "AB" ends at 10 + 24 = 34.
  const Case kCases[] = {
      {{720}, 10 + 48},        // one stop: equal intervals of 48 pixels
      {{-30}, 10 + 30},        // a negated pixel count, intervals of 30
      {{360, 1440}, 10 + 96},  // 24 is not beyond 24; the next stop is 96
      {{-10, -20}, 34},        // no stop beyond: x stays
  };
  for (const Case& c : kCases) {
    Layout l("AB\tC", 500);
    l.s.ppiX = 96;
    l.para.tabCount = static_cast<int>(c.tabs.size());
    for (size_t i = 0; i < c.tabs.size(); ++i) l.para.tabs[i] = c.tabs[i];
    kw::kwDrawText(l.s);
    auto moves = l.target.Named("MoveToEx");
    ASSERT_EQ(moves.size(), 2u) << c.tabs[0];
    EXPECT_EQ(moves[1].args[0], c.x) << c.tabs[0];
    EXPECT_EQ(l.target.Drawn(), "AB|C|");
  }
}

}  // namespace

namespace {

// What a layout did: its lines, each justification, where it went on and where it ended.
std::string LayoutTrace(Layout& l) {
  kw::kwDrawText(l.s);
  std::string out = l.target.Drawn();
  for (const objtest::Call& c : l.target.calls)
    if (c.name == "SetTextJustification" || c.name == "MoveToEx")
      out +=
          " " + c.name.substr(0, 4) + std::to_string(c.args[0]) + "," + std::to_string(c.args[1]);
  return out + " @" + std::to_string(l.s.current) + "/" + std::to_string(l.s.linePos) + "/" +
         std::to_string(l.s.breakGuess);
}

}  // namespace

// The line fitting passes a word's characters and a run of spaces in one go: the lines, the
// breaks each justified line is stretched over and where the layout goes on stay as when every
// character was looked at alone. Pinned for runs of spaces (leading, inside, before the end),
// more breaks than the first guess, and first words long enough for the width probe, in a
// monospaced and a proportional face.
TEST(kwDrawText, RunsOfSpacesAndLongWordsFitAsCharacterByCharacter) {
  struct Case {
    const char* text;
    int width;
    int align;
    bool proportional;
    const char* expected;
  };
  const Case kCases[] = {
      {"    12.50", 100, kw::kAlignRight, false, "12.50| Move49,140 @11/146/4"},
      {"a  b   c    d     e      f", 130, kw::kAlignJustify, false,
       "a  b   c|d     e|f| SetT34,5 Move10,117 SetT46,5 Move10,140 Move10,163 @28/169/4"},
      {"a  b   c    d     e      f", 130, kw::kAlignJustify, true,
       "a  b   c    d|e      f| SetT37,9 Move10,118 Move10,140 @28/144/4"},
      {"   lead and  trail   x", 90, kw::kAlignJustify, false,
       "   lead|and|trail|x| SetT6,3 Move10,117 Move10,140 Move10,163 Move10,186 @24/192/4"},
      {"one two three four five six seven eight nine ten", 200, kw::kAlignJustify, true,
       "one two three four five|six seven eight nine|ten| SetT2,4 Move10,118 SetT24,3 Move10,140 "
       "Move10,162 @50/166/6"},
      {"one two three four five six seven eight nine ten", 1000, kw::kAlignJustify, false,
       "one two three four five six seven eight nine ten| Move10,117 @50/123/4"},
      {"abcdefghijklmnopqrstuvwxyz0123456789  x  y", 150, kw::kAlignJustify, false,
       "abcdefghijk|lmnopqrstuv|wxyz0123456|789  x  y| Move10,117 Move10,140 Move10,163 Move10,186 "
       "@44/192/4"},
      {"abcdefghijklmnopqrstuvwxyz0123456789  x  y", 1000, kw::kAlignCentre, true,
       "abcdefghijklmnopqrstuvwxyz0123456789  x  y| Move306,118 @44/122/4"},
      {"abcdefghijklmnopqrstuvwxyz0123456789abcdefghijkl", 100, kw::kAlignLeft, true,
       "abcdefghi|jklmnopqr|stuvwxyz|01234567|89abcdef|ghijkl| Move10,118 Move10,140 Move10,162 "
       "Move10,184 Move10,206 Move10,228 @50/232/4"},
      {"word     ", 40, kw::kAlignJustify, false,
       "wo|rd| | Move10,117 Move10,140 Move10,163 @11/169/4"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Layout l(c.text, c.width, c.align);
    if (c.proportional) std::strcpy(l.font.face.data(), "Liberation Sans");
    EXPECT_EQ(LayoutTrace(l), c.expected);
  }
}
