// A field keeps its layout tables from print to print and writes into them only what its
// properties give. A property changed between two prints, or between two runs, by a host (the
// member) or by a report expression (the assign by name) must print as a field made with it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "objects/GDIObjectCache.h"
#include "objects/ObjectInterfaces.h"
#include "objects/kwField.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Object.h"

namespace {

// Logs what a print leaves on the page: each text with its place and the font, colour and
// alignment in effect, each line and rectangle of a frame, and the text comments.
class PageLog : public gdi::MeasureDC {
 public:
  PageLog() : gdi::MeasureDC(Caps()) {}
  static gdi::DeviceCaps Caps() {
    gdi::DeviceCaps c;
    c.width = 2000;
    c.height = 2000;
    return c;
  }
  bool ExtTextOut(int x, int y, std::uint32_t o, const gdi::RECT* r, const char* s, int n,
                  const int* dx) override {
    gdi::LOGFONT lf;
    std::string font = "?";
    if (gdi::GetObject(GetCurrentObject(gdi::OBJ_FONT), &lf))
      font = lf.lfFaceName + "/" + std::to_string(lf.lfHeight) + "/" + std::to_string(lf.lfWeight) +
             "/" + std::to_string(lf.lfItalic) + "/" + std::to_string(lf.lfUnderline) + "/" +
             std::to_string(lf.lfStrikeOut) + "/" + std::to_string(lf.lfEscapement) + "/" +
             std::to_string(lf.lfOrientation);
    const gdi::POINT at = GetCurrentPosition();
    Line("text " + std::string(s, static_cast<size_t>(n)) + " at " + std::to_string(x) + "," +
         std::to_string(y) + " from " + std::to_string(at.x) + "," + std::to_string(at.y) +
         " font " + font + " colour " + std::to_string(GetTextColor()) + " align " +
         std::to_string(GetTextAlign()) + " opts " + std::to_string(o));
    return gdi::MeasureDC::ExtTextOut(x, y, o, r, s, n, dx);
  }
  bool LineTo(int x, int y) override {
    Line("line to " + std::to_string(x) + "," + std::to_string(y));
    return gdi::MeasureDC::LineTo(x, y);
  }
  bool Rectangle(int l, int t, int r, int b) override {
    Line("rectangle " + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) +
         "," + std::to_string(b));
    return gdi::MeasureDC::Rectangle(l, t, r, b);
  }
  bool GdiComment(std::uint32_t size, const void* data) override {
    std::string words = "comment";
    const auto* b = static_cast<const unsigned char*>(data);
    for (std::uint32_t i = 0; i + 4 <= size; i += 4)
      words += " " + std::to_string(b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) |
                                    (static_cast<unsigned>(b[i + 3]) << 24));
    Line(words);
    return true;
  }
  std::string log;

 private:
  void Line(const std::string& s) { log += s + "\n"; }
};

std::shared_ptr<kw::kwField> MakeField() {
  auto f = std::make_shared<kw::kwField>(gui::Point{10, 20}, gui::Dimension{300, 60});
  f->FONTNAME = "Arial";
  f->FONTHEIGHT = 14;
  f->FONTITALIC = true;
  f->EXPBLK = rt::Value(rt::ConstBlock(rt::Value("Smith and sons")));
  return f;
}

// What one print of the field adds to the page.
std::string PrintOnce(kw::kwField& f, PageLog& dc, kw::GDIObjectCache* cache) {
  dc.log.clear();
  kw::FixedDrawDevice device(&dc, &dc, nullptr);
  f.Print(device, 5, 7, true, 1000, false, cache, {});
  return dc.log;
}

// A page and the cache of the run that draws on it.
struct Page {
  PageLog dc;
  std::unique_ptr<kw::GDIObjectCache> cache = kw::CreateGDICash();
  ~Page() {
    dc.SelectObject(gdi::GetStockObject(gdi::SYSTEM_FONT));
    dc.SelectObject(gdi::GetStockObject(gdi::BLACK_PEN));
    dc.SelectObject(gdi::GetStockObject(gdi::WHITE_BRUSH));
    kw::FreeGDICash(std::move(cache));
  }
  std::string Print(kw::kwField& f) { return PrintOnce(f, dc, cache.get()); }
};

TEST(kwFieldPropertyChange, PrintsAsAFieldMadeWithTheNewProperty) {
  using Change = std::function<void(kw::kwField&)>;
  auto byName = [](const char* name, rt::Value v) {
    return [name, v](kw::kwField& f) {
      rt::IVarPut(rt::Value(rt::ObjectRef(f.shared_from_this())), rt::Symbol(name), v);
    };
  };
  struct Case {
    const char* name;
    Change change;
  };
  const Case kCases[] = {
      {"font name", [](kw::kwField& f) { f.FONTNAME = "Liberation Serif"; }},
      {"font name by name", byName("FONTNAME", rt::Value("Courier New"))},
      {"long font name",
       [](kw::kwField& f) { f.FONTNAME = "A face name longer than any table entry holds"; }},
      {"shorter font name", [](kw::kwField& f) { f.FONTNAME = "Ar"; }},
      {"font height", [](kw::kwField& f) { f.FONTHEIGHT = 20; }},
      {"font height by name", byName("FONTHEIGHT", rt::Value(int32_t{9}))},
      {"bold", [](kw::kwField& f) { f.FONTBOLD = true; }},
      {"upright by name", byName("FONTITALIC", rt::Value(false))},
      {"underline", [](kw::kwField& f) { f.FONTUNDERLINE = true; }},
      {"strikeout", [](kw::kwField& f) { f.FONTSTRIKEOUT = true; }},
      {"rotation", [](kw::kwField& f) { f.FONTROTATION = 90; }},
      {"rotation by name", byName("FONTROTATION", rt::Value(int32_t{270}))},
      {"colour", [](kw::kwField& f) { f.FONTCOLOR = kw::MakeColor(10, 20, 30); }},
      {"colour changed in place",
       [](kw::kwField& f) {
         f.FONTCOLOR->red = 200;
         f.FONTCOLOR->blue = 7;
       }},
      {"no colour", [](kw::kwField& f) { f.FONTCOLOR = nullptr; }},
      {"centred", [](kw::kwField& f) { f.ALIGNMENT = kw::kAlignCentre; }},
      {"right by name", byName("ALIGNMENT", rt::Value(int32_t{kw::kAlignRight}))},
      {"justified", [](kw::kwField& f) { f.ALIGNMENT = kw::kAlignJustify; }},
      {"picture", [](kw::kwField& f) { f.PICTURE = "@!"; }},
      {"expression", byName("EXPBLK", rt::Value(rt::ConstBlock(rt::Value("Jones"))))},
      {"borders", [](kw::kwField& f) { f.LEFTTHICKNESS = f.TOPTHICKNESS = 3; }},
      {"frame",
       [](kw::kwField& f) { f.LEFTTHICKNESS = f.TOPTHICKNESS = f.RIGHTTHICKNESS = 1; }},
      {"fill", [](kw::kwField& f) { f.BACKSTYLE = kw::kBrushSolid; }},
      {"box", [](kw::kwField& f) { f.SetSize(gui::Dimension{120, 40}); }},
      {"grows", [](kw::kwField& f) { f.VERTSHRINK = true; }},
      {"rich text",
       [](kw::kwField& f) {
         f.RTFSTREAM = true;
         f.EXPBLK = rt::Value(rt::ConstBlock(rt::Value("{\\rtf1\\ansi {\\b Bold} plain}")));
       }},
  };
  for (const bool newRun : {false, true}) {
    for (const Case& c : kCases) {
      const std::string what = std::string(c.name) + (newRun ? " between runs" : " between prints");
      // The field printed as it was, its property changed, printed again on the same page.
      Page page;
      auto field = MakeField();
      field->FONTCOLOR = kw::MakeColor(0, 0, 255);
      field->PrintInit();
      page.Print(*field);
      if (newRun) field->PrintInit();
      c.change(*field);
      const std::string changed = page.Print(*field);
      // A field made with the property, printed once on a page of its own.
      Page freshPage;
      auto fresh = MakeField();
      fresh->FONTCOLOR = kw::MakeColor(0, 0, 255);
      c.change(*fresh);
      fresh->PrintInit();
      const std::string expected = freshPage.Print(*fresh);
      EXPECT_NE(expected.find("text "), std::string::npos) << what << "\n" << expected;
      EXPECT_EQ(changed, expected) << what;
    }
  }
}

// A rich text lays out through tables of its own: the plain text printed after it keeps the
// field's alignment, font and colour.
TEST(kwFieldPropertyChange, APlainTextAfterARichOnePrintsAsBefore) {
  Page page;
  auto field = MakeField();
  field->ALIGNMENT = kw::kAlignRight;
  field->FONTCOLOR = kw::MakeColor(0, 128, 0);
  field->PrintInit();
  const std::string before = page.Print(*field);
  field->RTFSTREAM = true;
  field->EXPBLK = rt::Value(rt::ConstBlock(rt::Value("{\\rtf1\\ansi {\\i memo} text}")));
  const std::string rich = page.Print(*field);
  EXPECT_NE(rich.find("memo"), std::string::npos) << rich;
  field->RTFSTREAM = false;
  field->EXPBLK = rt::Value(rt::ConstBlock(rt::Value("Smith and sons")));
  EXPECT_EQ(page.Print(*field), before);
}

}  // namespace
