#include "objects/kwField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ObjectsTestSupport.h"
#include "core/ErrorReporting.h"
#include "core/LanguageLibrary.h"
#include "objects/GDIObjectCache.h"
#include "platform/gdi/DC.h"
#include "platform/gui/Desktop.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Error.h"

namespace {

using objtest::LogDC;
using objtest::Record;
using objtest::ScratchReport;

std::string RectRecord(int thickness = 0) {
  const std::string t = std::to_string(thickness);
  return Record(2, {"10", "20", "200", "60", t,   "0", "0",  "0",   "0",   t,     "0", "0",  "0",
                    "0",  t,    "0",   "0",  "0", "0", t,    "0",   "0",   "0",   "0", "13", "",
                    "0",  "0",  "0",   "-2", "2", "2", "-2", "255", "255", "255", "N", "22", "22"});
}

// A value block that counts its evaluations and answers the texts in turn (the last one again
// once they are used up).
struct Values {
  std::vector<std::string> texts;
  size_t next = 0;
  int evaluations = 0;
  rt::Value Block() {
    return rt::Value(rt::MakeBlock([this](rt::Args) {
      ++evaluations;
      const std::string& t = texts[std::min(next, texts.size() - 1)];
      return rt::Value(t);
    }));
  }
};

// A field in a box at (10, 20) of 200 x 60 with a font the tests can measure.
std::unique_ptr<kw::kwField> MakeField(int thickness = 0) {
  auto f = std::make_unique<kw::kwField>(gui::Point{10, 20}, gui::Dimension{200, 60});
  f->LEFTTHICKNESS = f->TOPTHICKNESS = f->RIGHTTHICKNESS = f->BOTTOMTHICKNESS = thickness;
  f->FONTNAME = "Arial";
  f->FONTHEIGHT = 14;
  f->PrintInit();
  return f;
}

// The height of one line of `text` in the fields' font on dc.
int LineHeight(gdi::DC& dc, const std::string& text) {
  gdi::LOGFONT lf;
  lf.lfHeight = -14;
  lf.lfFaceName = "Arial";
  gdi::HFONT font = gdi::CreateFontIndirect(lf);
  gdi::HGDIOBJ old = dc.SelectObject(font);
  gdi::SIZE size;
  dc.GetTextExtentPoint32(text.data(), static_cast<int>(text.size()), &size);
  dc.SelectObject(old);
  gdi::DeleteObject(font);
  return size.cy;
}

// --- Reading ---

TEST(kwFieldRead, FieldRecordByVersion) {
  struct Case {
    int version;
    bool rtf;
    bool strike;
    int rotation;
  };
  const Case kCases[] = {
      {0, false, false, 0}, {1, true, false, 0}, {2, true, true, 0}, {3, true, true, 270}};
  for (const Case& c : kCases) {
    ScratchReport r(RectRecord() +
                    Record(c.version, {"Cust.Name", "@!", "Arial", "5", "Y", "", "Y", "1", "2",
                                       "300", "2", "N", "Y", "Y", "Y", "270"}));
    kw::kwField f;
    ASSERT_TRUE(f.ImportCfg(r.Args(1, 1.5), 0));
    EXPECT_EQ(f.EXPRESSION, "Cust.Name");
    EXPECT_EQ(f.PICTURE, "@!");
    EXPECT_EQ(f.FONTNAME, "Arial");
    EXPECT_EQ(f.FONTHEIGHT, 8);  // 7.5 rounds away from zero
    EXPECT_TRUE(f.FONTBOLD);
    EXPECT_FALSE(f.FONTITALIC);
    EXPECT_TRUE(f.FONTUNDERLINE);
    ASSERT_TRUE(f.FONTCOLOR);
    EXPECT_EQ(f.FONTCOLOR->blue, 300);
    EXPECT_EQ(f.ALIGNMENT, 2u);
    EXPECT_FALSE(f.PRINTDUPS);
    EXPECT_TRUE(f.VERTSHRINK);
    EXPECT_EQ(f.RTFSTREAM, c.rtf) << c.version;
    EXPECT_EQ(f.FONTSTRIKEOUT, c.strike) << c.version;
    EXPECT_EQ(f.FONTROTATION, c.rotation) << c.version;
    EXPECT_EQ(f.BoundingBox(), gui::BoundingBox(10, 30, 200, 90));
    EXPECT_EQ(r.file().Remaining(), 0u);
  }
}

TEST(kwFieldRead, DefaultsOfANewField) {
  kw::kwField f;
  EXPECT_EQ(f.LEFTTHICKNESS + f.TOPTHICKNESS + f.RIGHTTHICKNESS + f.BOTTOMTHICKNESS, 0);
  EXPECT_TRUE(f.PRINTDUPS);
  EXPECT_FALSE(f.VERTSHRINK);
  EXPECT_EQ(f.ObjType(), kw::kObjField);
  f.PrintInit();
  EXPECT_EQ(f.LastPos(), -1);
}

// --- Compiling ---

class Compiler : public kw::ExpressionCompiler {
 public:
  rt::Value ExpBlk(const std::string& text) override {
    if (text == "bad") return {};
    return rt::Value(rt::ConstBlock(rt::Value(text)));
  }
};

class FieldCompileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = gui::Desktop::MakeCurrent(&desktop_);
    desktop_.AddResponder("KWERRORDIALOG", [this](gui::ModalDriver& d) {
      if (auto* dlg = dynamic_cast<kw::kwErrorDlg*>(&d.Modal())) shown.push_back(dlg->Message());
      return d.Click(kw::kErrorCloseButton);
    });
  }
  void TearDown() override { gui::Desktop::MakeCurrent(previous_); }
  gui::Desktop desktop_;
  gui::Desktop* previous_ = nullptr;
  std::vector<std::string> shown;
};

TEST_F(FieldCompileTest, AnExpressionThatDoesNotCompilePrintsTheNoValueText) {
  struct Case {
    const char* expr;
    bool block;
    size_t dialogs;
  };
  const Case kCases[] = {{"", false, 0}, {"good", true, 0}, {"bad", false, 1}};
  LogDC dc;
  kw::FixedDrawDevice device(&dc, &dc, nullptr);
  for (const Case& c : kCases) {
    shown.clear();
    dc.calls.clear();
    auto f = MakeField();
    f->EXPRESSION = c.expr;
    Compiler compiler;
    EXPECT_TRUE(f->InitExpressions(compiler, 0));
    EXPECT_EQ(!f->EXPBLK.IsNil(), c.block) << c.expr;
    EXPECT_EQ(shown.size(), c.dialogs) << c.expr;
    if (!shown.empty()) {
      EXPECT_NE(shown[0].find("bad"), std::string::npos);
    }
    f->Print(device, 0, 0, true, 1000, false, nullptr, {});
    const std::string expected = c.block ? std::string(c.expr) : kw::kwLangString(4018);
    EXPECT_EQ(f->LastText(), expected) << c.expr;
  }
}

// --- Duplicates ---

TEST(kwFieldDuplicates, AValueEqualToTheLastPrintedIsSkipped) {
  LogDC dc;
  kw::FixedDrawDevice device(&dc, &dc, nullptr);
  struct Case {
    const char* value;
    bool ok;
  };
  const Case kCases[] = {{"A", true}, {"A", false}, {"B", true}, {"A", true}};
  Values values;
  auto f = MakeField();
  f->PRINTDUPS = false;
  f->EXPBLK = values.Block();
  for (const Case& c : kCases) {
    values.texts = {c.value};
    const bool ok = f->Ok2Print();
    EXPECT_EQ(ok, c.ok) << c.value;
    if (ok) f->Print(device, 0, 0, true, 1000, false, nullptr, {});
  }
  // With duplicates printed every value prints and nothing is evaluated to decide.
  f->PRINTDUPS = true;
  values.evaluations = 0;
  EXPECT_TRUE(f->Ok2Print());
  EXPECT_EQ(values.evaluations, 0);
}

// --- Printing ---

TEST(kwFieldPrint, PassesThatDrawNothing) {
  LogDC dc;
  kw::FixedDrawDevice device(&dc, &dc, nullptr);
  struct Case {
    const char* name;
    bool print;
    bool reprint;
    bool grows;
    int32_t result;
  };
  const Case kCases[] = {{"measure", false, false, false, 79},
                         {"measure grows", false, false, true, 79},
                         {"reprint", true, true, false, 0},
                         {"reprint measure", false, true, false, 0},
                         {"reprint grown, nothing left", true, true, true, 0}};
  for (const Case& c : kCases) {
    dc.calls.clear();
    Values values{{"text"}};
    auto f = MakeField();
    f->VERTSHRINK = c.grows;
    f->EXPBLK = values.Block();
    EXPECT_EQ(f->Print(device, 0, 0, c.print, 1000, c.reprint, nullptr, {}), c.result) << c.name;
    EXPECT_EQ(values.evaluations, 0) << c.name;
    EXPECT_TRUE(dc.calls.empty()) << c.name;
  }
}

TEST(kwFieldPrint, TextSitsThreePixelsInsideTheBorderlessBoxWithoutTrailingSpaces) {
  LogDC dc;
  kw::FixedDrawDevice device(&dc, &dc, nullptr);
  struct Case {
    const char* value;
    const char* drawn;
  };
  const Case kCases[] = {{"Smith", "Smith|"}, {"Smith   ", "Smith|"}, {"", ""}, {"   ", ""}};
  for (const Case& c : kCases) {
    dc.calls.clear();
    Values values{{c.value}};
    auto f = MakeField();
    f->EXPBLK = values.Block();
    EXPECT_EQ(f->Print(device, 5, 7, true, 1000, false, nullptr, {}), 79) << c.value;
    EXPECT_EQ(dc.Drawn(), c.drawn) << c.value;
    EXPECT_EQ(f->LastPos(), -1);
    // The line starts at the box's left (10 + 5) plus 3.
    int lastMove = -1;
    for (const auto& call : dc.calls) {
      if (call.name == "MoveToEx") lastMove = call.args[0];
      if (call.name == "ExtTextOut") {
        EXPECT_EQ(lastMove, 18) << c.value;
        break;
      }
    }
    const auto comments = dc.Named("GdiComment");
    ASSERT_EQ(comments.size(), 2u);
    EXPECT_EQ(comments[0].args, (std::vector<int>{0xFFFE, 0, 15, 27, 200, 60}));
  }
}

TEST(kwFieldPrint, TheCallersTextTakesThePlaceOfTheValue) {
  LogDC dc;
  kw::FixedDrawDevice device(&dc, &dc, nullptr);
  Values values{{"value"}};
  auto f = MakeField();
  f->EXPBLK = values.Block();
  f->Print(device, 0, 0, true, 1000, false, nullptr, rt::Value("Total"));
  EXPECT_EQ(dc.Drawn(), "Total|");
  EXPECT_EQ(values.evaluations, 0);
}

TEST(kwFieldPrint, AnEvaluationErrorPrintsTheBoxAlone) {
  LogDC dc;
  kw::FixedDrawDevice device(&dc, &dc, nullptr);
  auto f = MakeField(1);
  f->EXPBLK = rt::Value(
      rt::MakeBlock([](rt::Args) -> rt::Value { rt::RaiseFatal(rt::MakeError(1, "x")); }));
  EXPECT_EQ(f->Print(device, 0, 0, true, 1000, false, nullptr, {}), 79);
  EXPECT_EQ(dc.Drawn(), "");
  EXPECT_EQ(f->LastText(), "");
  EXPECT_FALSE(kw::ExecuteTransformCodeBlock(f->EXPBLK, "").has_value());
  EXPECT_FALSE(kw::ExecuteTransformCodeBlock(rt::Value(), "").has_value());
  EXPECT_EQ(kw::ExecuteTransformCodeBlock(rt::Value(rt::ConstBlock(rt::Value(int32_t{42}))), "999")
                .value_or("?"),
            " 42");
}

TEST(kwFieldGrow, AFieldThatFitsEndsItsBoxAtItsLastLine) {
  LogDC dc;
  kw::FixedDrawDevice device(&dc, &dc, nullptr);
  const int line = LineHeight(dc, "Smith");
  struct Case {
    int thickness;
    int half;
  };
  const Case kCases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}};
  for (const Case& c : kCases) {
    Values values{{"Smith"}};
    auto f = MakeField(c.thickness);
    f->VERTSHRINK = true;
    f->EXPBLK = values.Block();
    // The last line's bottom is the text top (box top + half the top border + 3) plus one line;
    // the grown box ends there.
    const int32_t expected = 20 + c.half + 3 + line - 1;
    EXPECT_EQ(f->Print(device, 0, 0, true, 1000, false, nullptr, {}), expected) << c.thickness;
    EXPECT_EQ(f->LastPos(), -1);
    // The box itself is back as it was.
    EXPECT_EQ(f->AbsTop(), 79);
  }
}

TEST(kwFieldGrow, AFieldThatCannotGrowCutsItsTextAndNeverGoesOn) {
  LogDC dc;
  kw::FixedDrawDevice device(&dc, &dc, nullptr);
  Values values{{std::string(40, 'W').insert(20, " ") + " WWWW WWWW WWWW WWWW WWWW WWWW WWWW"}};
  auto f = MakeField();
  f->SetAbsHeight(10);  // less than one line
  f->EXPBLK = values.Block();
  EXPECT_EQ(f->Print(device, 0, 0, true, 1000, false, nullptr, {}), f->AbsTop());
  EXPECT_EQ(f->LastPos(), -1);
  // The first line always prints.
  EXPECT_EQ(dc.Named("ExtTextOut").size(), 1u);
}

// A growing field whose text does not fit goes on page after page from where it stopped,
// without evaluating its expression again, until the text is used up.
TEST(kwFieldGrow, TextThatDoesNotFitGoesOnOnTheNextPages) {
  LogDC dc;
  kw::FixedDrawDevice device(&dc, &dc, nullptr);
  const int line = LineHeight(dc, "word");
  std::string text;
  for (int i = 0; i < 40; ++i) text += "word" + std::to_string(i) + " ";
  Values values{{text}};
  auto f = MakeField(1);
  f->VERTSHRINK = true;
  f->EXPBLK = values.Block();
  // Room for about three lines below the box's top.
  const int32_t limit = 20 + 4 + 3 * line + line / 2;
  std::string printed;
  int pages = 0;
  int32_t result = 0;
  do {
    dc.calls.clear();
    result = f->Print(device, 0, 0, true, limit, pages > 0, nullptr, {});
    for (const auto& c : dc.Named("ExtTextOut")) printed += c.text + " ";
    ++pages;
    if (result < 0) {
      EXPECT_GE(f->LastPos(), 0);
      // The grown box reaches down to the limit, not beyond it.
      EXPECT_LE(-result, limit);
      EXPECT_GT(-result, limit - line - 2);
    }
  } while (result < 0 && pages < 50);
  EXPECT_GT(pages, 2);
  EXPECT_LT(pages, 50);
  EXPECT_GT(result, 0);
  EXPECT_EQ(f->LastPos(), -1);
  EXPECT_EQ(values.evaluations, 1);
  // Every word printed once, in order.
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
  std::string squeezed;
  for (char ch : printed)
    if (!(ch == ' ' && !squeezed.empty() && squeezed.back() == ' ')) squeezed += ch;
  EXPECT_EQ(squeezed, words);
  // The page after the last part starts from a new value.
  values.texts = {"next"};
  dc.calls.clear();
  EXPECT_GT(f->Print(device, 0, 0, true, limit, false, nullptr, {}), 0);
  EXPECT_EQ(dc.Drawn(), "next|");
}

// --- Counting pages ---

// The test contexts as the page count's device: nothing drawn on it is kept.
class CountingDevice : public kw::FixedDrawDevice {
 public:
  using FixedDrawDevice::FixedDrawDevice;
  bool CountingPages() const override { return true; }
};

// Counting pages a field that cannot grow lays out and draws nothing and answers its box; its
// value is only taken when taking it may change something (a block the system cannot read, a
// user function) or when the next duplicate test needs it. A growing field is measured as when
// it prints, so that it takes the same room and goes on at the same place.
TEST(kwFieldCount, CountingEvaluatesOnlyWhatMayChangeSomething) {
  LogDC dc;
  CountingDevice counting(&dc, &dc, nullptr);
  LogDC printed;
  kw::FixedDrawDevice printing(&printed, &printed, nullptr);
  struct Case {
    const char* name;
    const char* text;  // the block's source text; "" for a block made in C++
    bool dups;
    bool grows;
    int evaluations;
  };
  const Case kCases[] = {
      {"pure", "{ || LTrim(Str(kwFieldGet(1,2))) }", true, false, 0},
      {"made in C++", "", true, false, 1},
      {"user function", "{ || Tick() }", true, false, 1},
      {"assignment", "{ || n := kwFieldGet(1,2) }", true, false, 1},
      {"duplicates suppressed", "{ || kwFieldGet(1,2) }", false, false, 1},
      {"grows", "{ || kwFieldGet(1,2) }", true, true, 1},
  };
  std::string text;
  for (int i = 0; i < 60; ++i) text += "word" + std::to_string(i) + " ";
  for (const Case& c : kCases) {
    dc.calls.clear();
    printed.calls.clear();
    int evaluations = 0;
    auto f = MakeField();
    f->PRINTDUPS = c.dups;
    f->VERTSHRINK = c.grows;
    f->EXPBLK = rt::Value(rt::MakeBlock(
        [&](rt::Args) {
          ++evaluations;
          return rt::Value(text);
        },
        c.text));
    const int32_t counted = f->Print(counting, 0, 0, true, 100, false, nullptr, {});
    EXPECT_EQ(evaluations, c.evaluations) << c.name;
    EXPECT_EQ(dc.Drawn(), "") << c.name;
    EXPECT_TRUE(dc.Named("GdiComment").empty()) << c.name;
    // The same room, and the same place to go on from, as printing the value.
    const int32_t continuedAt = f->LastPos();
    auto same = MakeField();
    same->VERTSHRINK = c.grows;
    same->EXPBLK = f->EXPBLK;
    EXPECT_EQ(counted, same->Print(printing, 0, 0, true, 100, false, nullptr, {})) << c.name;
    EXPECT_EQ(continuedAt, same->LastPos()) << c.name;
    EXPECT_EQ(c.grows, continuedAt > 0) << c.name;
    if (!c.dups) {
      EXPECT_FALSE(f->Ok2Print()) << "the counted value is the last printed";
    }
  }
}

// A rich-text model over a fixed plain text, standing in for the reader.
class FakeRich : public kw::RichTextModel {
 public:
  bool LoadRTFFromDynaString(const std::string& rtf) override {
    if (rtf.rfind("{\\rtf", 0) != 0) return false;
    text_ = rtf.substr(5, rtf.size() - 6);
    return true;
  }
  const char* TextBuffer() const override { return text_.data(); }
  int32_t TextBufferLength() const override { return static_cast<int32_t>(text_.size()); }
  kw::DrawTextFont* FontTable() override { return nullptr; }
  kw::DrawTextColor* ColorTable() override { return nullptr; }
  kw::DrawTextParagraph* ParaProp() override { return nullptr; }
  kw::DrawTextRun* ChrProp() override { return nullptr; }

 private:
  std::string text_;
};

TEST(kwFieldRich, RichTextIsLaidOutThroughItsModel) {
  auto previous = kw::SetRichTextFactory([] { return std::make_unique<FakeRich>(); });
  LogDC dc;
  kw::FixedDrawDevice device(&dc, &dc, nullptr);
  struct Case {
    const char* value;
    const char* drawn;
    bool noValue;
  };
  const Case kCases[] = {{"{\\rtfHello}", "Hello|", false}, {"", "", false}, {"plain", "", true}};
  for (const Case& c : kCases) {
    dc.calls.clear();
    Values values{{c.value}};
    auto f = MakeField();
    f->RTFSTREAM = true;
    f->EXPBLK = values.Block();
    f->Print(device, 0, 0, true, 1000, false, nullptr, {});
    if (c.noValue) {
      EXPECT_EQ(f->LastText(), kw::kwLangString(4018));
      const std::string noValue = kw::kwLangString(4018);
      EXPECT_EQ(dc.Drawn(), noValue.empty() ? std::string() : noValue + "|");
    } else {
      EXPECT_EQ(dc.Drawn(), c.drawn) << c.value;
    }
  }
  // A value that is no text is no document either: it prints as its plain text.
  dc.calls.clear();
  auto number = MakeField();
  number->RTFSTREAM = true;
  number->EXPBLK = rt::Value(rt::MakeBlock([](rt::Args) { return rt::Value(int32_t{42}); }));
  number->Print(device, 0, 0, true, 1000, false, nullptr, {});
  EXPECT_EQ(number->LastText(), "42");
  EXPECT_EQ(dc.Drawn(), "42|");
  kw::SetRichTextFactory(previous);
}

// A document whose font table entry carries no family keyword gives the reader no entry for
// it: its runs are drawn in the field's own face, sized in the report's logical pixels (not the
// printer's), with their own attributes.
TEST(kwFieldRich, RunsWithoutATableFontTakeTheFieldsFace) {
  LogDC dc;
  auto printer = gdi::CreateInfoDC(600, 5000, 7000);
  kw::FixedDrawDevice device(&dc, printer.get(), nullptr);
  auto cache = kw::CreateGDICash();
  // Whatever the contexts held before (a bold title) does not carry over.
  gdi::LOGFONT title;
  title.lfHeight = -24;
  title.lfWeight = gdi::FW_BOLD;
  title.lfFaceName = "Liberation Sans";
  gdi::HFONT titleFont = gdi::CreateFontIndirect(title);
  dc.SelectObject(titleFont);
  Values values{{"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 memo {\\i text}}"}};
  auto f = MakeField();
  f->FONTNAME = "Liberation Serif";
  f->RTFSTREAM = true;
  f->EXPBLK = values.Block();
  f->Print(device, 0, 0, true, 1000, false, cache.get(), {});
  EXPECT_EQ(dc.Drawn(), "memo |text|");
  gdi::LOGFONT last;
  ASSERT_TRUE(gdi::GetObject(dc.GetCurrentObject(gdi::OBJ_FONT), &last));
  EXPECT_EQ(last.lfFaceName, "Liberation Serif");
  EXPECT_EQ(last.lfWeight, gdi::FW_NORMAL);
  EXPECT_EQ(last.lfItalic, 255);
  EXPECT_EQ(last.lfHeight, -13);  // 10 points at 96 to the inch
  dc.SelectObject(gdi::GetStockObject(gdi::SYSTEM_FONT));
  printer->SelectObject(gdi::GetStockObject(gdi::SYSTEM_FONT));
  gdi::DeleteObject(titleFont);
  kw::FreeGDICash(std::move(cache));
}

TEST(kwFieldRich, TheBuiltInReaderLaysOutADocumentsText) {
  LogDC dc;
  kw::FixedDrawDevice device(&dc, &dc, nullptr);
  struct Case {
    const char* value;
    const char* drawn;
  };
  const Case kCases[] = {{"{\\rtf1\\ansi {\\b Hello} world}", "Hello world"}, {"{\\rtf1 }", ""}};
  for (const Case& c : kCases) {
    dc.calls.clear();
    Values values{{c.value}};
    auto f = MakeField();
    f->RTFSTREAM = true;
    f->EXPBLK = values.Block();
    f->Print(device, 0, 0, true, 1000, false, nullptr, {});
    std::string drawn = dc.Drawn();
    std::erase(drawn, '|');
    EXPECT_EQ(drawn, c.drawn) << c.value;
    EXPECT_EQ(f->LastPos(), -1);
  }
}

}  // namespace
