// The built-in export types take each page while it is drawn; a host's export object gets each
// page recorded and replayed once it is finished. Both roads must give the same document: the
// same report exported through a built-in type both ways writes the same bytes, for the samples
// (pictures, rich text, a chart, labels, a cross-tab) and for a report of texts in every
// alignment and style, frames, fills, shadows, lines, a picture and a change of paper.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "E2eFixture.h"
#include "engine/ExportPageDC.h"
#include "platform/export/ExportObject.h"
#include "platform/export/ExportTypes.h"
#include "platform/export/PngExport.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;

// A built-in export type behind a receiver of its own. `replayed`: the receiver says it may run
// host code and read the drawing, as a host's does, so the device records every page and
// replays it; otherwise the device hands it the pages while they are drawn.
class Relay final : public xp::ExportObject, private xp::ExportReceiver {
 public:
  Relay(const std::string& type, bool replayed)
      : made_(xp::CreateExportFromType(type)),
        inner_(*dynamic_cast<xp::ExportObject*>(made_.get())),
        replayed_(replayed),
        textComments_(inner_.Receiver().TakesTextComments()),
        everyMove_(inner_.Receiver().TakesEveryMove()) {
    // Small images keep the test quick.
    if (auto* png = dynamic_cast<xp::PngExport*>(&inner_)) png->SetResolution(40);
  }

  // Texts that reached the receiver from the page's own context while it was drawn.
  int direct = 0;
  // Texts that reached it from a replay's measuring context.
  int replayedTexts = 0;

  const std::string& FileName() const override { return inner_.FileName(); }
  void SetFileName(std::string name) override { inner_.SetFileName(std::move(name)); }
  std::string Pattern() const override { return inner_.Pattern(); }
  std::string PatternName() const override { return inner_.PatternName(); }
  bool StartDoc(const xp::ExportDocument& doc) override { return inner_.StartDoc(doc); }
  void StartPage() override { inner_.StartPage(); }
  xp::ExportReceiver& Receiver() override { return *this; }
  bool EndPage() override { return inner_.EndPage(); }
  void ResetDC(const xp::ExportDocument& doc) override { inner_.ResetDC(doc); }
  void EndDoc() override { inner_.EndDoc(); }
  void AbortDoc() override { inner_.AbortDoc(); }
  std::string LastError() const override { return inner_.LastError(); }
  bool HasDestroy() const override { return inner_.HasDestroy(); }
  void Destroy() override { inner_.Destroy(); }

 private:
  xp::ExportReceiver& In() { return inner_.Receiver(); }
  bool RunsHostCode() const override { return replayed_; }
  bool ReadsDrawing() const override { return replayed_; }
  // What the type leaves out of the pages it is handed while they are drawn, it is not handed.
  bool TakesTextComments() const override { return textComments_; }
  bool TakesEveryMove() const override { return everyMove_; }
  void MoveTo(int32_t x, int32_t y) override { In().MoveTo(x, y); }
  void LineTo(int32_t x, int32_t y) override { In().LineTo(x, y); }
  void SetPen(gdi::HGDIOBJ h) override { In().SetPen(h); }
  void SetBrush(gdi::HGDIOBJ h) override { In().SetBrush(h); }
  void SetFont(gdi::HGDIOBJ h) override { In().SetFont(h); }
  void SetTextColor(uint32_t c) override { In().SetTextColor(c); }
  void SetAlignment(uint32_t a) override { In().SetAlignment(a); }
  void TextStart(int32_t l, int32_t t, int32_t w, int32_t h) override {
    In().TextStart(l, t, w, h);
  }
  bool TextEnd(gdi::DC& dc) override { return In().TextEnd(dc); }
  bool ExtTextOut(gdi::DC& dc, int32_t top, int32_t left, const std::string& text) override {
    ++(dynamic_cast<ExportPageDC*>(&dc) ? direct : replayedTexts);
    return In().ExtTextOut(dc, top, left, text);
  }
  bool Rectangle(int32_t l, int32_t t, int32_t r, int32_t b, bool rounded) override {
    return In().Rectangle(l, t, r, b, rounded);
  }
  bool RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t w, int32_t h) override {
    return In().RoundRect(l, t, r, b, w, h);
  }
  bool Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) override {
    return In().Ellipse(l, t, r, b);
  }
  bool Polygon(uint32_t n, const uint8_t* p) override { return In().Polygon(n, p); }
  bool Polygon16(uint32_t n, const uint8_t* p) override { return In().Polygon16(n, p); }
  bool StretchDIB(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sw, int32_t sh,
                  const uint8_t* bmi, uint32_t bytes) override {
    return In().StretchDIB(x, y, w, h, sw, sh, bmi, bytes);
  }

  rt::ObjectRef made_;
  xp::ExportObject& inner_;
  bool replayed_;
  bool textComments_;
  bool everyMove_;
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class ExportDirectPages : public E2eTest {
 protected:
  // Exports `rpt` as `type` through a relay into `stem` (PNG: stem-1.png, ...); answers the
  // files written, in page order, and the relay.
  std::vector<std::string> Export(const std::string& rpt, const std::string& type, bool replayed,
                                  const std::string& stem, std::shared_ptr<Relay>* relay) {
    auto report = Open(rpt);
    EXPECT_TRUE(report->IsValid()) << DialogTexts();
    auto ex = std::make_shared<Relay>(type, replayed);
    const std::string ext = type == "PDF" ? ".pdf" : type == "TXT" ? ".txt" : ".png";
    ex->SetFileName(Path(stem + ext));
    report->PrintExport(rt::Value(), rt::Value(), rt::Value(rt::ObjectRef(ex)), rt::Value());
    report->Close();
    *relay = ex;
    std::vector<std::string> files;
    if (type != "PNG") return {Read(Path(stem + ext))};
    for (int page = 1; fs::exists(Path(stem + "-" + std::to_string(page) + ext)); ++page)
      files.push_back(Read(Path(stem + "-" + std::to_string(page) + ext)));
    return files;
  }

  // Both roads over every type; the direct road must really have been taken.
  void ExpectSameBothWays(const std::string& rpt, const std::string& name) {
    for (const std::string type : {"PDF", "TXT", "PNG"}) {
      SCOPED_TRACE(name + " " + type);
      std::shared_ptr<Relay> replayed, direct;
      const auto viaReplay = Export(rpt, type, true, name + "-r", &replayed);
      const auto straight = Export(rpt, type, false, name + "-d", &direct);
      EXPECT_EQ(ErrorTexts(), "");
      ASSERT_FALSE(viaReplay.empty());
      ASSERT_FALSE(viaReplay.front().empty());
      EXPECT_EQ(straight.size(), viaReplay.size());
      for (size_t i = 0; i < std::min(straight.size(), viaReplay.size()); ++i)
        EXPECT_TRUE(straight[i] == viaReplay[i]) << "file " << i + 1 << " differs";
      EXPECT_GT(replayed->replayedTexts, 0);
      EXPECT_EQ(replayed->direct, 0);
      EXPECT_GT(direct->direct, 0) << "the pages went straight to the export";
      EXPECT_EQ(direct->replayedTexts, 0);
    }
  }
};

TEST_F(ExportDirectPages, TheSamplesComeOutTheSameBothWays) {
  const std::string folder = Path("s");
  const std::string command = std::string("'") + KW_SAMPLES + "' --customers 12 --orders 150 '" +
                              folder + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* sample :
       {"grouped", "labels", "masterdetail", "picture", "richtext", "crosstab"})
    ExpectSameBothWays(folder + "/" + sample + ".rpt", sample);
}

TEST_F(ExportDirectPages, TextsFramesLinesPicturesAndAPaperChangeComeOutTheSame) {
  std::vector<std::vector<rt::Value>> rows;
  for (int i = 1; i <= 45; ++i)
    rows.push_back({rt::Value("Item " + std::to_string(i)), rt::Value(3.75 * i - 40)});
  WriteTable("items.dbf", {{"NAME", 'C', 10, 0}, {"PRICE", 'N', 8, 2}}, rows);
  std::ofstream(Path("dots.bmp"), std::ios::binary) << Bitmap24(9, 7, [](int x, int y) {
    return Rgb{(x * 28) & 255, (y * 36) & 255, ((x + y) * 16) & 255};
  });
  FontSpec styled;
  styled.italic = styled.underline = true;
  styled.color = {170, 20, 40};
  FontSpec struck = BoldFont(17);
  struck.strikeout = true;
  struck.face = "Courier New";
  FrameSpec filled{.thickness = 2,
                   .penStyle = 0,
                   .penColor = {0, 0, 160},
                   .backStyle = -1,
                   .backColor = {230, 230, 120},
                   .shadowStyle = -1};
  FrameSpec hatched{.thickness = 1, .penStyle = 2, .backStyle = 3, .backColor = {40, 120, 40}};
  SectionSpec a = TableSection("items.dbf", "Items");
  a.fields = SectionFields(0.5, 0.5, 0.5, 0.5);
  a.bands = {MakeBand(kPageHeader, 60,
                      {TextObject("Left", {0, 0, 200, 20}, BoldFont()),
                       TextObject("Centred", {200, 0, 200, 20}, styled, kAlignCentre),
                       TextObject("Right", {400, 0, 200, 20}, struck, kAlignRight),
                       RectangleObject({0, 24, 600, 30}, filled), LineObject({0, 58, 600, 1}, 2),
                       PictureObject("dots.bmp", {610, 0, 45, 35})}),
             MakeBand(kDetail, 22,
                      {FieldObject("Items.NAME", "", {0, 0, 150, 20}, styled),
                       FieldObject("Items.PRICE", "@( 9,999.99", {160, 0, 120, 20}, {},
                                   Aligned(kAlignRight)),
                       FieldObject("Items.NAME + ' / ' + Str(Items.PRICE)", "", {300, 0, 220, 20},
                                   struck, {.alignment = kAlignCentre, .frame = hatched})}),
             MakeBand(kPageFooter, 30,
                      {FieldObject("'Page ' + LTrim(Str(PgNo()))", "", {0, 0, 300, 20}, {},
                                   Aligned(kAlignRight))})};
  // A second part on landscape paper of its own.
  SectionSpec b = TableSection("items.dbf", "Items");
  b.fields = SectionFields(0.75, 0.5, 0.5, 0.5);
  b.fields[7] = "Y";
  b.bands = {MakeBand(kPageHeader, 30, {TextObject("Turned", {0, 0, 300, 20}, BoldFont(20))}),
             MakeBand(kDetail, 20, {FieldObject("Items.NAME", "", {40, 0, 200, 18}, struck)})};
  const std::string rpt = WriteReport("styles.rpt", MakeReport({a, b}, true));
  ExpectSameBothWays(rpt, "styles");
}

}  // namespace
}  // namespace kw::e2e
