/*
 * Checks how a kw::kwText is read from records, laid out, printed and sized to its text. Import
 * cases feed a scratch report with a rectangle record followed by a text record. Layout cases call
 * FillLayout on a device without DCs and inspect the plain tables it fills. Print cases send the
 * text to a logging DC or an image and look at the calls or the pixels left behind. The AutoSize
 * case measures on an information DC and takes the wrap width from the owner report's printer
 * device.
 */
#include "objects/kwText.h"

#include <gtest/gtest.h>

#include "ObjectsTestSupport.h"
#include "objects/kwDrawText.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/ImageDC.h"
#include "report/KwReport.h"

namespace {

using objtest::Record;
using objtest::ScratchReport;

// The box comes first, as left 10, top 20, width 200 and height 60. The value of l goes into four
// places further on, and the default 0 is what the import test uses.
std::string RectRecord(int l = 0) {
  const std::string t = std::to_string(l);
  return Record(2, {"10", "20", "200", "60", t,   "0", "0",  "0",   "0",   t,     "0", "0",  "0",
                    "0",  t,    "0",   "0",  "0", "0", t,    "0",   "0",   "0",   "0", "13", "",
                    "0",  "0",  "0",   "-2", "2", "2", "-2", "255", "255", "255", "N", "22", "22"});
}

TEST(kwTextRead, TextRecordByVersion) {
  struct Case {
    int version;
    bool strike;
    int rotation;
  };
  // The same twelve fields are passed for each version. Strikeout counts from version 1 and
  // rotation from version 2; older versions keep false and 0.
  const Case kCases[] = {{0, false, 0}, {1, true, 0}, {2, true, 90}};
  for (const Case& c : kCases) {
    ScratchReport r(RectRecord() + Record(c.version, {"Hello", "Arial", "10", "Y", "", "Y", "1",
                                                      "2", "300", "2", "Y", "90"}));
    kw::kwText o;
    // The second factor scales vertical measures only: top 20 becomes 30, height 60 becomes 90 and
    // font height 10 becomes 15, while left 10 and width 200 stay.
    ASSERT_TRUE(o.ImportCfg(r.Args(1, 1.5), 0));
    EXPECT_EQ(o.TEXTVALUE, "Hello");
    EXPECT_EQ(o.FONTNAME, "Arial");
    EXPECT_EQ(o.FONTHEIGHT, 15);
    EXPECT_TRUE(o.FONTBOLD);
    EXPECT_FALSE(o.FONTITALIC);
    EXPECT_TRUE(o.FONTUNDERLINE);
    ASSERT_TRUE(o.FONTCOLOR);
    // A colour part above 255 is kept as read; it is not narrowed to a byte on import.
    EXPECT_EQ(o.FONTCOLOR->blue, 300);
    EXPECT_EQ(o.ALIGNMENT, 2u);
    EXPECT_EQ(o.FONTSTRIKEOUT, c.strike) << c.version;
    EXPECT_EQ(o.FONTROTATION, c.rotation) << c.version;
    EXPECT_EQ(o.BoundingBox(), gui::BoundingBox(10, 30, 200, 90));
    EXPECT_EQ(r.file().Remaining(), 0u);
  }
}

TEST(kwTextLayout, TextRectangleIsTheBoxLessHalfTheBordersAndThreePixels) {
  struct Case {
    int thickness;
    int inset;
  };
  // Half the border is rounded up before 3 is added: thickness 1 gives 1 + 3 = 4, and thickness 3
  // gives 2 + 3 = 5.
  const Case kCases[] = {{0, 3}, {1, 4}, {2, 4}, {3, 5}};
  for (const Case& c : kCases) {
    kw::kwText o(gui::Point{10, 20}, gui::Dimension{100, 50});
    o.LEFTTHICKNESS = o.TOPTHICKNESS = o.RIGHTTHICKNESS = o.BOTTOMTHICKNESS = c.thickness;
    o.TEXTVALUE = "x";
    kw::FixedDrawDevice device(nullptr, nullptr, nullptr);
    kw::DrawTextState s;
    kw::kwText::LayoutTables t;
    // The offsets 5 and 7 move the box to 15, 27. With thickness 3 the text rectangle then runs
    // from 20, 32 to 110, 72.
    o.FillLayout(device, 5, 7, nullptr, t, s);
    EXPECT_EQ(s.left, 15 + c.inset) << c.thickness;
    EXPECT_EQ(s.top, 27 + c.inset) << c.thickness;
    EXPECT_EQ(s.right, 15 + 100 - c.inset) << c.thickness;
    EXPECT_EQ(s.bottom, 27 + 50 - c.inset) << c.thickness;
  }
}

TEST(kwTextLayout, OneFontOneColourOneParagraphOneRun) {
  kw::kwText o(gui::Point{0, 0}, gui::Dimension{100, 50});
  o.TEXTVALUE = "abc";
  o.FONTNAME = std::string(40, 'F');
  o.FONTHEIGHT = 17;
  o.FONTITALIC = true;
  o.FONTROTATION = 90;
  o.ALIGNMENT = 4;
  o.FONTCOLOR = kw::MakeColor(256 + 5, 6, 7);
  kw::FixedDrawDevice device(nullptr, nullptr, nullptr);
  kw::DrawTextState s;
  kw::kwText::LayoutTables t;
  o.FillLayout(device, 0, 0, nullptr, t, s);
  // A face name holds 31 characters and its terminator, so the 40 given are cut.
  EXPECT_EQ(std::string(t.font.face.data()), std::string(31, 'F'));
  EXPECT_EQ(t.font.charSet, 1);
  // In GDI a negative height asks for character height rather than cell height.
  EXPECT_EQ(t.run.height, -17);
  EXPECT_EQ(t.run.italic, 1);
  // GDI counts angles in tenths of a degree, so 90 becomes 900.
  EXPECT_EQ(t.run.escapement, 900);
  EXPECT_EQ(t.run.orientation, 900);
  EXPECT_EQ(t.paragraph.alignment, 4);
  EXPECT_EQ(t.paragraph.last, 99999);
  // Only the low byte of a colour part reaches the table: 261 becomes 5.
  EXPECT_EQ(t.color.red, 5);
  EXPECT_EQ(s.length, 3);
  EXPECT_EQ(s.current, 1);
  // The state points into the tables, so t must live as long as s is used.
  EXPECT_EQ(s.run, &t.run);
  EXPECT_EQ(s.ppiX, 0);
}

TEST(kwTextPrint, TextIsBracketedByCommentsOfTheWholeBox) {
  objtest::LogDC dc;
  kw::FixedDrawDevice device(&dc, &dc, nullptr);
  auto cache = kw::CreateGDICash();
  struct Case {
    const char* text;
    size_t comments;
  };
  const Case kCases[] = {{"Label", 2}, {"", 0}};
  for (const Case& c : kCases) {
    // The log gathers calls across cases, so it is emptied to count only this one's comments.
    dc.calls.clear();
    kw::kwText o(gui::Point{10, 20}, gui::Dimension{100, 40});
    o.TEXTVALUE = c.text;
    o.FONTNAME = "Arial";
    o.FONTHEIGHT = 12;
    o.ALIGNMENT = 1;
    o.PrintInit();
    // The result is the box's last row, 20 + 40 - 1 = 59. The vertical offset 4 is not in it, and
    // empty text returns the same.
    EXPECT_EQ(o.Print(device, 3, 4, true, 1000, false, cache.get(), {}), 59);
    auto comments = dc.Named("GdiComment");
    ASSERT_EQ(comments.size(), c.comments) << c.text;
    if (c.comments) {
      // The box is given as shifted left and top, 10 + 3 and 20 + 4, then its unshifted width and
      // height.
      EXPECT_EQ(comments[0].args, (std::vector<int>{0xFFFE, 1, 13, 24, 100, 40}));
      EXPECT_EQ(comments[1].args, (std::vector<int>{0xFFFF, 1, 13, 24, 100, 40}));
      EXPECT_EQ(dc.Drawn(), std::string(c.text) + "|");
      // Drawing happens between the two comments.
      size_t start = 0, text = 0, end = 0;
      for (size_t i = 0; i < dc.calls.size(); ++i) {
        // Positions are stored plus one so that 0 means not found. The first comment fills start
        // and the next fills end; a missing ExtTextOut leaves text at 0 and fails the comparison.
        if (dc.calls[i].name == "GdiComment") (start ? end : start) = i + 1;
        if (dc.calls[i].name == "ExtTextOut") text = i + 1;
      }
      EXPECT_LT(start, text);
      EXPECT_LT(text, end);
    }
  }
}

TEST(kwTextPrint, TextStopsAtTheBoxBottom) {
  auto img = gdi::ImageDC::Create(300, 300);
  kw::FixedDrawDevice device(img.get(), img.get(), nullptr);
  auto cache = kw::CreateGDICash();
  kw::kwText o(gui::Point{10, 10}, gui::Dimension{120, 40});
  // Twelve words wrap to more lines than a height of 40 can hold, so the surplus must be dropped.
  o.TEXTVALUE = "WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW";
  o.FONTNAME = "Arial";
  o.FONTHEIGHT = 14;
  o.PrintInit();
  o.Print(device, 0, 0, true, 1000, false, cache.get(), {});
  int inside = 0, below = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) {
      if (img->GetPixel(x, y) == gdi::RGB(255, 255, 255)) continue;
      // The box ends at 130, 50 and text starts 3 pixels in, at 13. Ink left or right of this
      // range also counts in below, not just ink under the box.
      if (y < 50 && x >= 13 && x < 130)
        ++inside;
      else
        ++below;
    }
  EXPECT_GT(inside, 0);
  EXPECT_EQ(below, 0);
}

// A device that tells the printable width, as the owner report's device does.
class WidthDevice : public kw::OutputDevice, public kw::DrawDevice {
 public:
  bool IsValid() const override { return true; }
  bool SetNoSelection(bool) override { return true; }
  bool SetReportOwner(const rt::ObjectRef&) override { return true; }
  bool ImportCfg(const std::string&, std::istream&) override { return true; }
  bool InPreview() const override { return false; }
  bool QuitPreview(bool) override { return true; }
  // With no DC offered here, the width can come only from LogPrintAreaWidth.
  gdi::DC* DeviceContext() const override { return nullptr; }
  gdi::DC* PrinterDeviceContext() const override { return nullptr; }
  gdi::DC* ScreenDeviceContext() const override { return nullptr; }
  int32_t LogPrintAreaWidth() const override { return 200; }
};

// A device that does not tell its width itself.
class PlainDevice : public kw::OutputDevice {
 public:
  bool IsValid() const override { return true; }
  bool SetNoSelection(bool) override { return true; }
  bool SetReportOwner(const rt::ObjectRef&) override { return true; }
  bool ImportCfg(const std::string&, std::istream&) override { return true; }
  bool InPreview() const override { return false; }
  bool QuitPreview(bool) override { return true; }
};

TEST(kwTextAutoSize, BoxFollowsTheMeasuredText) {
  auto dc = gdi::CreateInfoDC(96, 2000, 2000);
  gdi::LOGFONT lf;
  lf.lfHeight = -20;
  lf.lfFaceName = "Courier New";
  gdi::HFONT f = gdi::CreateFontIndirect(lf);
  dc->SelectObject(f);
  gdi::TEXTMETRIC tm;
  dc->GetTextMetrics(&tm);
  // A font must be deselected before it is deleted. This also sets the font that AutoSize has to
  // put back.
  dc->SelectObject(gdi::GetStockObject(gdi::SYSTEM_FONT));
  gdi::DeleteObject(f);
  const int line = tm.tmHeight + tm.tmExternalLeading;

  kw::kwText empty(gui::Point{10, 20}, gui::Dimension{2, 2});
  empty.FONTNAME = "Courier New";
  empty.FONTHEIGHT = 20;
  // Counted after the test's own font is gone, so an equal count afterwards shows that AutoSize
  // frees the font it makes.
  const size_t live = gdi::LiveObjectCount();
  ASSERT_TRUE(empty.AutoSize(*dc));
  EXPECT_EQ(gdi::LiveObjectCount(), live);
  EXPECT_EQ(dc->GetCurrentObject(gdi::OBJ_FONT), gdi::GetStockObject(gdi::SYSTEM_FONT));
  // Ten spaces of 12 pixels.
  EXPECT_EQ(empty.BoundingBox(), gui::BoundingBox(10, 20, 120 + 12, line + 6));

  // With an owner the text wraps within the printable width less the left and 12 pixels.
  auto report = std::make_shared<kw::KwReport>();
  report->oPrinter = std::make_shared<WidthDevice>();
  kw::kwText wide(gui::Point{10, 20}, gui::Dimension{2, 2});
  wide.FONTNAME = "Courier New";
  wide.FONTHEIGHT = 20;
  // The 24 characters take 288 pixels at 12 each. The room is 200 - 10 - 12 = 178, which fits
  // three words (14 characters, 168 pixels), so the other two go to a second line.
  wide.TEXTVALUE = "AAAA AAAA AAAA AAAA AAAA";
  wide.LEFTTHICKNESS = wide.RIGHTTHICKNESS = 1;
  wide.OWNER = report.get();
  ASSERT_TRUE(wide.AutoSize(*dc));
  // The 2 is both side borders and the 12 is the margin added back to the text width.
  EXPECT_LE(wide.AbsWidth(), 200 - 10 - 12 + 2 + 12);
  EXPECT_EQ(wide.AbsHeight(), 2 * line + 6);
  // A device that is no DrawDevice tells its width through the installed source.
  report->oPrinter = std::make_shared<PlainDevice>();
  // The source is shared by the whole program, so the previous one is kept and put back below.
  kw::PrintAreaWidthFn previous = kw::SetPrintAreaWidthSource(
      [](const kw::OutputDevice&) { return std::optional<int32_t>(200); });
  // Back to the small box, so that the height checked next comes from this call and not the one
  // before.
  wide.SetBoundingBox(gui::BoundingBox(10, 20, 2, 2));
  ASSERT_TRUE(wide.AutoSize(*dc));
  EXPECT_EQ(wide.AbsHeight(), 2 * line + 6);
  kw::SetPrintAreaWidthSource(previous);
  // Without an owner there is no width to wrap in, so the text stays on one line of 288 pixels.
  wide.OWNER = nullptr;
  ASSERT_TRUE(wide.AutoSize(*dc));
  EXPECT_EQ(wide.BoundingBox(), gui::BoundingBox(10, 20, 24 * 12 + 2 + 12, line + 6));
}

}  // namespace
