/*
 * Checks RTF, which turns a rich text document into a text buffer and linked lists of runs,
 * paragraphs, fonts and colours, and draws it. The reader tests load documents from strings, files
 * and work-area fields, then flatten the lists with Runs, Text and Count to compare them with
 * expected values. The drawing tests print onto an image and count its pixels. Character positions
 * are counted from 1, and DrawText leaves the last position it reached in LastPrintedChar, so that
 * the next call can start one further on.
 */
#include "objects/RTF.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "objects/GDIObjectCache.h"
#include "objects/ObjectInterfaces.h"
#include "objects/detail/RtfTables.h"
#include "platform/gdi/ImageDC.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/runtime/WorkAreaAccess.h"

namespace {

using kw::RTF;

// The parts of a run the reader sets, for comparing whole lists.
struct RunView {
  // The order matters: Runs and the expected lists fill these by position.
  int first, font, bold, italic, underline, height, color;
  bool operator==(const RunView&) const = default;
};

std::vector<RunView> Runs(RTF& r) {
  std::vector<RunView> out;
  for (const kw::DrawTextRun* p = r.ChrProp(); p; p = p->next)
    out.push_back({p->first, p->font, p->bold, p->italic, p->underline, p->height, p->color});
  return out;
}

// The null handle is tested first because the length is then -1, which would become a huge size.
// Taking the length instead of looking for a terminator keeps zero bytes in the text.
std::string Text(const RTF& r) {
  const char* t = r.TextBufferHandle();
  return t ? std::string(t, static_cast<size_t>(r.TextBufferLength())) : std::string();
}

template <class T>
int Count(const T* p) {
  int n = 0;
  for (; p; p = p->next) ++n;
  return n;
}

TEST(RTFTables, KeywordAndPropertyRows) {
  kw::InitRTFTables();
  ASSERT_EQ(kw::RtfKeywordTable().size(), 75u);
  ASSERT_EQ(kw::RtfPropertyTable().size(), 31u);
  // First match wins and case counts: "par" must not be taken for "pard" or the reverse.
  EXPECT_EQ(kw::FindRtfKeyword("pard")->value, 18);
  EXPECT_EQ(kw::FindRtfKeyword("par")->kind, kw::RtfKind::Char);
  EXPECT_EQ(kw::FindRtfKeyword("B"), nullptr);
  EXPECT_EQ(kw::FindRtfKeyword("xe")->value, kw::kRtfDestSkip);
  EXPECT_EQ(kw::RtfKeywordTable()[72].keyword, "xe");
  EXPECT_EQ(kw::RtfKeywordTable()[74].keyword, "line");
  // Property numbers start at 1 and the table has 31 rows, so 0 and 32 are the first numbers
  // outside it; the keyword table above is indexed from 0.
  EXPECT_EQ(kw::RtfProperty(30)->target, kw::RtfTarget::TabStop);
  EXPECT_EQ(kw::RtfProperty(0), nullptr);
  EXPECT_EQ(kw::RtfProperty(32), nullptr);
}

// The text a document gives, and the parse code.
TEST(RTFReader, TextOfADocument) {
  struct Case {
    const char* rtf;
    std::string text;
    int32_t code;
  };
  const Case kCases[] = {
      {"{\\rtf1 Hello}", "Hello", 0},
      {"{\\rtf1 caf\\'e9 \\'80}", "caf\xe9 \x80", 0},
      {"{\\rtf1 \\'C9\\'fF}", "\xc9\xff", 0},
      // The two digits of an escape may stand on both sides of an empty group.
      {"{\\rtf1 \\'e{}9}", "\xe9", 0},
      {"{\\rtf1 a\\{b\\}c\\\\d}", "a{b}c\\d", 0},
      {"{\\rtf1 a\\par b\\line c\\tab d\\rquote s}", "a\nb\nc\td's", 0},
      {"{\\rtf1 a\r\nb\nc\r}", "abc", 0},
      {"{\\rtf1 x\\bin3 {\\}y}", "x{\\}y", 0},
      {"{\\rtf1 x\\bin2 \r\ny}", "x\r\ny", 0},
      {"{\\rtf1 x\\bin0 {}y}", "xy", 0},
      {"{\\rtf1 a{\\*\\generator Writer;}b}", "ab", 0},
      {"{\\rtf1 a{\\unknowndest kept}b}", "akeptb", 0},
      {"{\\rtf1 a{\\info{\\title T}{\\author A}}b}", "ab", 0},
      {"{\\rtf1 a\\foo123 b\\bar-4c}", "abc", 0},
      {"{\\rtf1 a\\b  b}", "a b", 0},
      {"{\\rtf1 \\u233?x}", "?x", 0},
      {"{\\rtf1 \\u8364\\'80}", "\x80", 0},
      {"{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red1;}T}", "T", 0},
      {"{\\rtf1 a}}", "a", kw::kRtfUnmatchedClose},
      {"{\\rtf1 a", "a", kw::kRtfOpenGroups},
      {"{\\rtf1 a{\\'zz}", "a", kw::kRtfOpenGroups},
      {"{\\rtf1 a}\\'zz", "a", kw::kRtfBadHex},
      {"{\\rtf1 a}\\par", "a", kw::kRtfEndInKeyword},
      {"{\\rtf1 a}\\", "a", kw::kRtfEndInKeyword},
      {"{\\rtf1 a}\\fs-", "a", kw::kRtfEndInKeyword},
      {"{\\rtf1 a}\\fs12", "a", kw::kRtfEndInKeyword},
      {"{\\rtf1 a\\fs99999999999999999999 b}", "ab", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rtf);
    RTF r;
    EXPECT_EQ(r.LoadRTFFromDynaString(c.rtf), c.code == 0);
    // Open groups take precedence in the code: the bad escape \'zz gives kRtfOpenGroups while a
    // group is open and kRtfBadHex once the groups are closed.
    EXPECT_EQ(r.Error(), c.code);
    EXPECT_EQ(r.IsValid(), c.code == 0);
    // A failed parse keeps what it built, readable through the lists only.
    if (c.code == 0) {
      EXPECT_EQ(Text(r), c.text);
      EXPECT_EQ(r.TextBufferLength(), static_cast<int32_t>(c.text.size()));
    } else {
      EXPECT_EQ(r.TextBufferLength(), -1);
      EXPECT_EQ(r.TextBufferHandle(), nullptr);
    }
  }
}

TEST(RTFReader, OnlyATextBeginningWithTheMarkerIsRead) {
  RTF r;
  ASSERT_TRUE(r.LoadRTFFromDynaString("{\\rtf1 Kept}"));
  // These are turned away before the old model is touched: an empty text, a blank in front, the
  // wrong case, a marker cut short. A document that has the marker but fails to parse does change
  // the model.
  for (const char* refused : {"", " {\\rtf1 x}", "{\\RTF1 x}", "{\\rt", "rtf"}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(r.LoadRTFFromDynaString(refused));
    EXPECT_TRUE(r.IsValid());
    EXPECT_EQ(Text(r), "Kept");
  }
  // A refused load after a failed one leaves the failure as it was.
  EXPECT_FALSE(r.LoadRTFFromDynaString("{\\rtf1 x}}"));
  EXPECT_FALSE(r.LoadRTFFromDynaString("plain"));
  EXPECT_EQ(r.Error(), kw::kRtfUnmatchedClose);
}

TEST(RTFReader, RunsFollowTheCharacterFormatting) {
  struct Case {
    const char* rtf;
    std::vector<RunView> runs;
  };
  const Case kCases[] = {
      // The first run always starts, even with height 0; later ones only once a height is set.
      {"{\\rtf1 Hello}", {{1, 0, 0, 0, 0, 0, 0}}},
      {"{\\rtf1 a\\b b}", {{1, 0, 0, 0, 0, 0, 0}}},
      {"{\\rtf1\\pard\\plain\\fs20 A\\b B\\b0 C\\par}",
       {{1, 0, 0, 0, 0, 20, 0}, {2, 0, 1, 0, 0, 20, 0}, {3, 0, 0, 0, 0, 20, 0}}},
      {"{\\rtf1\\plain a\\fs b}", {{1, 0, 0, 0, 0, 22, 0}, {2, 0, 0, 0, 0, 24, 0}}},
      {"{\\rtf1\\plain\\i\\ul\\cf2\\f3 a\\ulnone5\\cf b}",
       {{1, 3, 0, 1, 1, 22, 2}, {2, 3, 0, 1, 0, 22, 1}}},
      // A group's formatting ends with the group.
      {"{\\rtf1\\plain a{\\b b}c}",
       {{1, 0, 0, 0, 0, 22, 0}, {2, 0, 1, 0, 0, 22, 0}, {3, 0, 0, 0, 0, 22, 0}}},
      // "plain" and "pard" take the default font set by "deff".
      {"{\\rtf1\\deff5\\f2\\fs30 a\\plain b}", {{1, 2, 0, 0, 0, 30, 0}, {2, 5, 0, 0, 0, 22, 0}}},
      // Unchanged formatting adds no run.
      {"{\\rtf1\\plain a\\b0\\i0 b}", {{1, 0, 0, 0, 0, 22, 0}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rtf);
    RTF r;
    ASSERT_TRUE(r.LoadRTFFromDynaString(c.rtf));
    EXPECT_EQ(Runs(r), c.runs);
  }
}

TEST(RTFReader, ParagraphsIndentsAlignmentAndTabs) {
  RTF r;
  ASSERT_TRUE(r.LoadRTFFromDynaString(
      "{\\rtf1\\pard\\li-360\\ri200\\fi100\\qc12\\tx1440\\tx2880 one\\par two\\par"
      "\\pard\\qr\\qj x\\line tail}"));
  EXPECT_EQ(Text(r), "one\ntwo\nx\ntail");
  std::vector<const kw::DrawTextParagraph*> p;
  for (const kw::DrawTextParagraph* q = r.ParaProp(); q; q = q->next) p.push_back(q);
  ASSERT_EQ(p.size(), 3u);  // the text after the last mark has no entry
  EXPECT_EQ(p[0]->first, 1);
  EXPECT_EQ(p[0]->last, 4);
  EXPECT_EQ(p[0]->leftIndent, -360);
  EXPECT_EQ(p[0]->rightIndent, 200);
  EXPECT_EQ(p[0]->firstIndent, 100);
  EXPECT_EQ(p[0]->alignment, kw::kAlignCentre);
  // \pard puts in the default stop 720 first, then the two \tx words follow it, which makes three.
  EXPECT_EQ(p[0]->tabCount, 3);
  EXPECT_EQ((std::vector<int>{p[0]->tabs[0], p[0]->tabs[1], p[0]->tabs[2]}),
            (std::vector<int>{720, 1440, 2880}));
  // A mark without "pard" keeps the indents but starts the tab count again (raised to 1).
  EXPECT_EQ(p[1]->first, 5);
  EXPECT_EQ(p[1]->last, 8);
  EXPECT_EQ(p[1]->leftIndent, -360);
  EXPECT_EQ(p[1]->tabCount, 1);
  // \line closes an entry just as \par does: 9 is the x and 10 its newline.
  EXPECT_EQ(p[2]->first, 9);
  EXPECT_EQ(p[2]->last, 10);
  EXPECT_EQ(p[2]->alignment, kw::kAlignJustify);
  EXPECT_EQ(p[2]->leftIndent, 0);
}

TEST(RTFReader, TabStopsStopCountingAtNineteen) {
  std::string doc = "{\\rtf1\\pard";
  for (int i = 1; i <= 25; ++i) doc += "\\tx" + std::to_string(i * 100);
  doc += " a\\par}";
  RTF r;
  ASSERT_TRUE(r.LoadRTFFromDynaString(doc));
  ASSERT_NE(r.ParaProp(), nullptr);
  // \pard has filled slot 0, so stop i goes to slot i: the 18th, 1800, lands in slot 18 and brings
  // the count to 19. The stops from 1900 to 2500 then go to slot 19 in turn.
  EXPECT_EQ(r.ParaProp()->tabCount, 19);
  EXPECT_EQ(r.ParaProp()->tabs[18], 1800);
  EXPECT_EQ(r.ParaProp()->tabs[19], 2500);  // later stops overwrite the slot after the count
}

TEST(RTFReader, DefaultTabWidthComesFromDeftab) {
  RTF r;
  ASSERT_TRUE(r.LoadRTFFromDynaString("{\\rtf1\\deftab360\\pard a\\par}"));
  ASSERT_NE(r.ParaProp(), nullptr);
  EXPECT_EQ(r.ParaProp()->tabs[0], 360);
}

TEST(RTFReader, FontTable) {
  struct Case {
    const char* rtf;
    int fonts;
    int number, family, charSet, pitch;
    const char* face;
  };
  // The family values are those of Windows: 16 roman, 32 swiss, 48 modern. \f2 with nothing but a
  // name makes no entry, while \f4 with \fcharset1 makes one of family 0. The long name has 36
  // characters and is cut after 26 letters and 5 digits.
  const Case kCases[] = {
      {"{\\rtf1{\\fonttbl{\\f1\\fswiss Arial;}}x}", 1, 1, 32, 0, 0, "Arial"},
      {"{\\rtf1{\\fonttbl{\\f2 Tahoma;}}x}", 0, 0, 0, 0, 0, ""},
      {"{\\rtf1{\\fonttbl{\\f0\\froman\\fcharset238\\fprq2 Times New Roman;}{\\f1\\fnil Sym;}}x}",
       2, 0, 16, 238, 2, "Times New Roman"},
      {"{\\rtf1{\\fonttbl\\f4\\fcharset1 Caf\\'e9;}x}", 1, 4, 0, 1, 0, "Caf\xe9"},
      // The face keeps 31 bytes and its terminator.
      {"{\\rtf1{\\fonttbl{\\f0\\fmodern ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789;}}x}", 1, 0, 48, 0, 0,
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rtf);
    RTF r;
    ASSERT_TRUE(r.LoadRTFFromDynaString(c.rtf));
    EXPECT_EQ(Text(r), "x");
    ASSERT_EQ(Count(r.FontTable()), c.fonts);
    if (!c.fonts) continue;
    const kw::DrawTextFont& f = *r.FontTable();
    EXPECT_EQ(f.number, c.number);
    EXPECT_EQ(f.family, c.family);
    EXPECT_EQ(f.charSet, c.charSet);
    EXPECT_EQ(f.pitch, c.pitch);
    EXPECT_EQ(f.face.back(), '\0');
    EXPECT_STREQ(f.face.data(), c.face);
  }
}

TEST(RTFReader, ColourTable) {
  struct Case {
    const char* rtf;
    std::vector<std::array<int, 3>> colors;
  };
  // A semicolon ends one entry and opens the next, so the list has a zero entry after the last
  // colour. Components keep their low 8 bits: 300 becomes 300 - 256 = 44.
  const Case kCases[] = {
      {"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}x}", {{0, 0, 0}, {255, 0, 0}, {0, 0, 0}}},
      {"{\\rtf1{\\colortbl\\red10\\green20\\blue300;\\blue7;}x}",
       {{10, 20, 44}, {0, 0, 7}, {0, 0, 0}}},
      // Colour words outside a table have no entry to write.
      {"{\\rtf1\\red9 x}", {}},
      // A second table starts the list again.
      {"{\\rtf1{\\colortbl;\\red1;}{\\colortbl\\green2;}x}", {{0, 2, 0}, {0, 0, 0}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rtf);
    RTF r;
    ASSERT_TRUE(r.LoadRTFFromDynaString(c.rtf));
    EXPECT_EQ(Text(r), "x");
    std::vector<std::array<int, 3>> got;
    for (const kw::DrawTextColor* p = r.ColorTable(); p; p = p->next)
      got.push_back({p->red, p->green, p->blue});
    EXPECT_EQ(got, c.colors);
  }
}

TEST(RTFReader, DestroyEmptiesTheModelAndLoadReplacesIt) {
  RTF r;
  ASSERT_TRUE(r.LoadRTFFromDynaString(
      "{\\rtf1{\\fonttbl{\\f0\\fswiss A;}}{\\colortbl;}\\pard\\plain first\\par}"));
  EXPECT_NE(r.FontTable(), nullptr);
  // A second load clears what the first one built, including lists the new document has nothing
  // for; the one run left belongs to the new text.
  ASSERT_TRUE(r.LoadRTFFromDynaString("{\\rtf1 second}"));
  EXPECT_EQ(Text(r), "second");
  EXPECT_EQ(r.FontTable(), nullptr);
  EXPECT_EQ(r.ColorTable(), nullptr);
  EXPECT_EQ(r.ParaProp(), nullptr);
  EXPECT_EQ(Count(r.ChrProp()), 1);
  r.Destroy();
  EXPECT_FALSE(r.IsValid());
  EXPECT_EQ(r.ChrProp(), nullptr);
  // -1 tells an emptied model from one whose text is merely empty, which answers 0.
  EXPECT_EQ(r.TextBufferLength(), -1);
  EXPECT_EQ(r.LastPrintedChar(), -1);
  EXPECT_EQ(r.LastPrintedRow(), -1);
}

TEST(RTFReader, DeepNestingIsRefusedNotPiledUp) {
  RTF r;
  std::string doc = "{\\rtf1 " + std::string(100000, '{') + "x";
  EXPECT_FALSE(r.LoadRTFFromDynaString(doc));
  EXPECT_EQ(r.Error(), kw::kRtfOpenGroups);
  // The marker's own brace and the 200 after it make 201 levels, which must still be accepted.
  std::string balanced = "{\\rtf1 " + std::string(200, '{') + "x" + std::string(201, '}');
  EXPECT_TRUE(r.LoadRTFFromDynaString(balanced));
  EXPECT_EQ(Text(r), "x");
}

TEST(RTFReader, NextCharOutsideAParseAnswersTheEnd) {
  RTF r;
  ASSERT_TRUE(r.LoadRTFFromDynaString("{\\rtf1 a}"));
  // With no parse running there is no input to give, so this answers -1 and also overwrites the
  // error code of the successful load.
  EXPECT_EQ(r.NextChar(), -1);
  EXPECT_EQ(r.Error(), kw::kRtfEndInKeyword);
}

TEST(RTFReader, LoadFromFileReadsTheWholeFileWithoutTheMarkerTest) {
  const auto path =
      std::filesystem::temp_directory_path() / ("kwrtf_" + std::to_string(getpid()) + ".rtf");
  struct Case {
    std::string bytes;
    bool ok;
    std::string text;
  };
  // No marker is asked for here: plain words are read as text. An empty file is refused, and so is
  // a document with an open group.
  const Case kCases[] = {
      {"{\\rtf1 from file\\par}", true, "from file\n"},
      {"plain words", true, "plain words"},
      {"", false, ""},
      {"{\\rtf1 open", false, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes);
    // The temporary stream is closed at the end of this statement, so the bytes are written before
    // the load opens the file.
    std::ofstream(path, std::ios::binary) << c.bytes;
    RTF r;
    EXPECT_EQ(r.LoadRTFFromFile(path.string()), c.ok);
    if (c.ok) {
      EXPECT_EQ(Text(r), c.text);
    }
  }
  std::filesystem::remove(path);
  RTF r;
  EXPECT_FALSE(r.LoadRTFFromFile(path.string()));
  EXPECT_FALSE(r.LoadRTFFromFile(std::filesystem::temp_directory_path().string()));
}

// Two open areas: 3 "DOCS" whose field 2 "BODY" holds a document, 5 "NUMS" whose field 1 is a
// number.
class FakeAreas : public rt::WorkAreaAccess {
 public:
  int Selected() const override { return selected; }
  // Counts its calls, so that the test can show that the reader does not switch the selected area,
  // even for a moment.
  int Select(int area) override {
    ++selects;
    const int old = selected;
    selected = area;
    return old;
  }
  int AreaOfAlias(std::string_view alias) const override {
    return alias == "DOCS" ? 3 : alias == "NUMS" ? 5 : 0;
  }
  int FieldPos(int area, std::string_view name) const override {
    return area == 3 && name == "BODY" ? 2 : area == 5 && name == "N" ? 1 : 0;
  }
  rt::Value FieldGet(int area, int pos) const override {
    if (area == 3 && pos == 2) return rt::Value(std::string("{\\rtf1 memo text}"));
    if (area == 5 && pos == 1) return rt::Value(int32_t{42});
    return rt::Value();
  }
  void FieldPut(int, int, const rt::Value&) override {}
  int selected = 3;
  int selects = 0;
};

TEST(RTFReader, LoadFromAFieldOfAWorkArea) {
  FakeAreas areas;
  // The access object is global and areas is local to this test, so the previous one is put back
  // at the end.
  rt::WorkAreaAccess* previous = rt::SetWorkAreaAccess(&areas);
  struct Case {
    rt::Value field, area;
    int selected;
    bool ok;
  };
  // Without an area the selected one is read; a given alias or number works whatever is selected,
  // as in the third row, where 1 is selected and DOCS leads to 3. The failures are no area, an
  // unknown name or alias, position 0 and a value that is a number.
  const Case kCases[] = {
      {rt::Value(std::string("BODY")), rt::Value(), 3, true},
      {rt::Value(int32_t{2}), rt::Value(), 3, true},
      {rt::Value(std::string("BODY")), rt::Value(std::string("DOCS")), 1, true},
      {rt::Value(int32_t{2}), rt::Value(int32_t{3}), 0, true},
      {rt::Value(std::string("BODY")), rt::Value(), 0, false},  // nothing selected
      {rt::Value(std::string("NOPE")), rt::Value(), 3, false},
      {rt::Value(std::string("BODY")), rt::Value(std::string("GONE")), 3, false},
      {rt::Value(int32_t{0}), rt::Value(int32_t{3}), 3, false},
      {rt::Value(std::string("N")), rt::Value(std::string("NUMS")), 3, false},  // not a text
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(&c - kCases);
    areas.selected = c.selected;
    RTF r;
    EXPECT_EQ(r.LoadRTFFromField(c.field, c.area), c.ok);
    if (c.ok) {
      EXPECT_EQ(Text(r), "memo text");
    }
    EXPECT_EQ(areas.selected, c.selected);
  }
  EXPECT_EQ(areas.selects, 0);
  rt::SetWorkAreaAccess(previous);
}

TEST(RTFClass, ReachedByNameThroughTheRuntime) {
  kw::InitRTFTables();
  const rt::Value obj(rt::ClassRegistry::Global().CreateInstance("rtf"));
  ASSERT_TRUE(obj.IsObject());
  EXPECT_FALSE(rt::IVarGet(obj, rt::Symbol("IsValid")).AsLogical());
  const rt::Value doc(std::string("{\\rtf1 by name\\par}"));
  EXPECT_TRUE(rt::Send(obj, rt::Symbol("LoadRTFFromDynaString"), {&doc, 1}).AsLogical());
  // Seven characters and the newline from \par.
  EXPECT_EQ(rt::IVarGet(obj, rt::Symbol("TextBufferLength")).AsLong(), 8);
  EXPECT_EQ(rt::IVarGet(obj, rt::Symbol("Error")).AsLong(), 0);
  const rt::Value number(int32_t{5});
  // An argument that is not a text is refused and leaves the loaded model valid.
  EXPECT_FALSE(rt::Send(obj, rt::Symbol("LoadRTFFromDynaString"), {&number, 1}).AsLogical());
  EXPECT_TRUE(rt::IVarGet(obj, rt::Symbol("IsValid")).AsLogical());
  rt::Send(obj, rt::Symbol("Destroy"));
  EXPECT_FALSE(rt::IVarGet(obj, rt::Symbol("IsValid")).AsLogical());
  EXPECT_EQ(rt::IVarGet(obj, rt::Symbol("LastPrintedChar")).AsLong(), -1);
}

// Drawing through a device of a white image and a measuring printer context.
class RTFDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    image = gdi::ImageDC::Create(400, 300, 96);
    printer = gdi::CreateInfoDC(96, 400, 300);
    device = std::make_unique<kw::FixedDrawDevice>(image.get(), printer.get(), nullptr, 400);
  }
  // Counts pixels whose components average below 128, up to but not including x1 and y1. Pure red
  // sums to 255 and so counts as dark, which lets the margin checks work for red text as well.
  int DarkPixels(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const gdi::COLORREF c = image->GetPixel(x, y);
        if (gdi::GetRValue(c) + gdi::GetGValue(c) + gdi::GetBValue(c) < 3 * 128) ++n;
      }
    return n;
  }
  int RedPixels() const {
    int n = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) {
        const gdi::COLORREF c = image->GetPixel(x, y);
        if (gdi::GetRValue(c) > 180 && gdi::GetGValue(c) < 80 && gdi::GetBValue(c) < 80) ++n;
      }
    return n;
  }
  // device is given plain pointers to the other two, so it is declared last and destroyed first.
  std::unique_ptr<gdi::ImageDC> image;
  std::unique_ptr<gdi::DC> printer;
  std::unique_ptr<kw::FixedDrawDevice> device;
};

TEST_F(RTFDraw, NotValidDrawsNothing) {
  RTF r;
  EXPECT_FALSE(r.DrawText(*device));
  EXPECT_EQ(DarkPixels(0, 0, 400, 300), 0);
}

TEST_F(RTFDraw, TextIsDrawnInItsColourWithinTheRectangle) {
  RTF r;
  // \cf1 picks the second colour entry, the red one, as the semicolon at the start of the table
  // makes an empty entry 0.
  ASSERT_TRUE(r.LoadRTFFromDynaString(
      "{\\rtf1{\\fonttbl{\\f0\\fswiss Liberation Sans;}}{\\colortbl;\\red255\\green0\\blue0;}"
      "\\pard\\plain\\fs40 \\cf1 WWWW\\par}"));
  kw::RtfDrawArgs a;
  a.top = 100;
  a.left = 50;
  a.height = 100;
  a.width = 300;
  ASSERT_TRUE(r.DrawText(*device, a));
  EXPECT_GT(RedPixels(), 50);
  EXPECT_EQ(DarkPixels(0, 0, 50, 300), 0);   // nothing left of the rectangle
  EXPECT_EQ(DarkPixels(0, 0, 400, 100), 0);  // nor above it
  // Four letters and the paragraph mark.
  EXPECT_EQ(r.LastPrintedChar(), 5);
  EXPECT_GT(r.LastPrintedRow(), 100);
  EXPECT_LT(r.LastPrintedRow(), 200);
}

TEST_F(RTFDraw, MeasuringDrawsNothingAndTwoRectanglesShareTheText) {
  // Twelve-point type is 16 pixels high at 96 ppi, so thirty lines need about 480 pixels and
  // cannot fit into the height of 120.
  std::string doc = "{\\rtf1\\pard\\plain\\fs24 ";
  for (int i = 1; i <= 30; ++i) doc += "line" + std::to_string(i) + "\\par ";
  doc += "}";
  RTF r;
  ASSERT_TRUE(r.LoadRTFFromDynaString(doc));
  const int32_t total = r.TextBufferLength();

  kw::RtfDrawArgs a;
  a.height = 120;
  a.output = false;
  ASSERT_TRUE(r.DrawText(*device, a));
  EXPECT_EQ(DarkPixels(0, 0, 400, 300), 0);
  const int32_t measured = r.LastPrintedChar();
  EXPECT_GT(measured, 0);
  EXPECT_LT(measured, total);

  a.output = true;
  ASSERT_TRUE(r.DrawText(*device, a));
  // Measuring and drawing must break at the same character, otherwise a page planned with the
  // first would lose or repeat text in the second.
  EXPECT_EQ(r.LastPrintedChar(), measured);
  EXPECT_GT(DarkPixels(0, 0, 400, 120), 0);

  // The rest goes on at the next character and reaches the end, over the whole device.
  kw::RtfDrawArgs rest;
  rest.start = measured + 1;
  rest.output = false;
  ASSERT_TRUE(r.DrawText(*device, rest));
  EXPECT_GT(r.LastPrintedChar(), measured);
  // Each line is a paragraph, so the split falls on a paragraph mark.
  EXPECT_EQ(Text(r)[static_cast<size_t>(measured - 1)], '\n');
  rest.height = 4000;
  ASSERT_TRUE(r.DrawText(*device, rest));
  EXPECT_GE(r.LastPrintedChar(), total);
}

TEST_F(RTFDraw, WithOnlyTheDeviceTheWholePrintableWidthIsUsed) {
  RTF r;
  ASSERT_TRUE(r.LoadRTFFromDynaString("{\\rtf1\\pard\\qr\\plain\\fs24 Right\\par}"));
  ASSERT_TRUE(r.DrawText(*device));
  // No rectangle is given, so \qr aligns with the device's right edge at 400, and the five letters
  // stay within the last 100 pixels.
  EXPECT_GT(DarkPixels(300, 0, 400, 40), 0);
  EXPECT_EQ(DarkPixels(0, 0, 300, 300), 0);
  EXPECT_EQ(r.LastPrintedChar(), 6);
}

TEST_F(RTFDraw, AModelWithoutTextAnswersTrueAndTheTop) {
  RTF r;
  ASSERT_TRUE(r.LoadRTFFromDynaString("{\\rtf1{\\fonttbl{\\f0\\fswiss A;}}\\b\\i}"));
  EXPECT_EQ(r.TextBufferLength(), 0);
  kw::RtfDrawArgs a;
  a.top = 77;
  // A parsed document with no text counts as drawn, unlike an RTF that was never loaded, for which
  // DrawText answers false.
  EXPECT_TRUE(r.DrawText(*device, a));
  EXPECT_EQ(r.LastPrintedChar(), 0);
  EXPECT_EQ(r.LastPrintedRow(), 77);
}

TEST_F(RTFDraw, ACallersCacheKeepsItsFont) {
  RTF r;
  ASSERT_TRUE(
      r.LoadRTFFromDynaString("{\\rtf1{\\fonttbl{\\f0\\fswiss Liberation Sans;}}\\plain Cached}"));
  auto cache = kw::CreateGDICash();
  kw::RtfDrawArgs a;
  a.cache = cache.get();
  ASSERT_TRUE(r.DrawText(*device, a));
  // The font is still in the cache after the call, so the next object drawn with the same cache
  // can find it there.
  EXPECT_TRUE(cache->font);
  EXPECT_GT(DarkPixels(0, 0, 400, 300), 0);
}

}  // namespace
