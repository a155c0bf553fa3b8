// Objects drawn into a page recording, as in preview and export: the records the export replay
// reads are there, text is bracketed by its comments, and playing the page back gives the same
// pixels as drawing straight onto an image.
#include <gtest/gtest.h>

#include "ObjectsTestSupport.h"
#include "objects/CreateKwDrawObject.h"
#include "objects/kwPicture.h"
#include "objects/kwText.h"
#include "platform/gdi/ImageDC.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafileDC.h"

namespace {

// Builds a BMP file in memory: the 14-byte file header, which is BM and three little-endian words,
// then the packed bitmap from EncodePacked. The words are the file size, 0 and 54, the offset of
// the pixels, which fits a 40-byte bitmap header with no palette: 14 + 40 = 54.
std::string Bmp(int w, int h) {
  gdi::Dib dib(w, h, 0xFF00FF00u);
  std::vector<uint8_t> packed = dib.EncodePacked();
  std::string out = "BM";
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put(static_cast<uint32_t>(14 + packed.size()));
  put(0);
  put(54);
  out.append(reinterpret_cast<const char*>(packed.data()), packed.size());
  return out;
}

// A band's worth of objects: a framed rectangle with a hatched fill and a shadow, a rounded
// one, an ellipse, a line, a text and a picture.
std::vector<kw::DrawObjectRef> Objects() {
  std::vector<kw::DrawObjectRef> v;
  auto r = kw::CreateKwDrawObject(5, {10, 10}, {80, 40});
  r->BACKSTYLE = 4;
  r->BACKCOLOR = kw::MakeColor(0, 0, 200);
  r->SHADOWBACKSTYLE = -1;
  v.push_back(r);
  auto rr = kw::CreateKwDrawObject(5, {110, 10}, {80, 40});
  rr->ROUNDED = true;
  rr->LEFTTHICKNESS = 0;
  rr->BACKSTYLE = -1;
  rr->BACKCOLOR = kw::MakeColor(250, 200, 0);
  v.push_back(rr);
  auto e = kw::CreateKwDrawObject(1, {10, 60}, {60, 30});
  e->BACKSTYLE = -1;
  e->BACKCOLOR = kw::MakeColor(0, 160, 0);
  v.push_back(e);
  auto l = kw::CreateKwDrawObject(3, {100, 90}, {90, -30});
  l->LEFTTHICKNESS = 3;
  v.push_back(l);
  auto t = std::make_shared<kw::kwText>(gui::Point{10, 100}, gui::Dimension{180, 40});
  t->TEXTVALUE = "Total of the month";
  t->FONTNAME = "Arial";
  t->FONTHEIGHT = 14;
  t->ALIGNMENT = 1;
  t->FONTCOLOR = kw::MakeColor(128, 0, 0);
  v.push_back(t);
  auto p = std::make_shared<kw::kwPicture>(gui::Point{150, 60}, gui::Dimension{30, 20});
  // The 6 by 4 bitmap has to grow five times each way to fill the 30 by 20 box, which is why the
  // page should hold a stretch record.
  p->Image().LoadFromDynaString(Bmp(6, 4));
  v.push_back(p);
  for (auto& o : v) o->PrintInit();
  return v;
}

// Builds a fresh set of objects per call, so nothing carries over from one target to the next.
// They share one cache, and it is reset before the function returns, while dc is still open; a
// recorded page is closed later by the caller.
void DrawAll(gdi::DC& dc, gdi::DC& printer) {
  kw::FixedDrawDevice device(&dc, &printer, nullptr);
  auto cache = kw::CreateGDICash();
  for (auto& o : Objects()) o->Print(device, 5, 5, true, 1000, false, cache.get(), {});
  kw::ResetGDICache(&device, cache.get());
}

TEST(PageRecording, HoldsWhatTheExportReplayReads) {
  gdi::MetafileDC page;
  auto printer = gdi::CreateInfoDC(96, 2000, 2000);
  DrawAll(page, *printer);
  auto mf = page.Close();
  ASSERT_TRUE(mf);
  std::vector<uint32_t> types;
  int start = -1, text = -1, end = -1;
  for (size_t i = 0; i < mf->recordCount(); ++i) {
    const gdi::MetaRecord rec = mf->record(i);
    types.push_back(rec.type());
    // The comment's byte count is at offset 8 and its data starts at 12; the text marks are 24
    // bytes long and are told apart by their first word.
    if (rec.type() == gdi::EMR_GDICOMMENT && rec.u32(8) == 24) {
      if (rec.u32(12) == gdi::kTextStartComment) start = static_cast<int>(i);
      if (rec.u32(12) == gdi::kTextEndComment) end = static_cast<int>(i);
    }
    if (rec.type() == gdi::EMR_EXTTEXTOUTA || rec.type() == gdi::EMR_EXTTEXTOUTW)
      text = static_cast<int>(i);
  }
  auto has = [&](uint32_t t) { return std::find(types.begin(), types.end(), t) != types.end(); };
  EXPECT_TRUE(has(gdi::EMR_RECTANGLE));
  EXPECT_TRUE(has(gdi::EMR_ROUNDRECT));
  EXPECT_TRUE(has(gdi::EMR_ELLIPSE));
  EXPECT_TRUE(has(gdi::EMR_MOVETOEX));
  EXPECT_TRUE(has(gdi::EMR_LINETO));
  EXPECT_TRUE(has(gdi::EMR_STRETCHDIBITS));
  EXPECT_TRUE(has(gdi::EMR_SELECTOBJECT));
  // The positions start at -1, so these three checks also fail if one of the records is missing.
  ASSERT_GE(start, 0);
  EXPECT_LT(start, text);
  EXPECT_LT(text, end);
}

TEST(PageRecording, PlaybackMatchesDirectDrawing) {
  auto printer = gdi::CreateInfoDC(96, 2000, 2000);
  // 220 by 160 holds the whole band: shifted by 5, the boxes of the objects reach to x 195 and y
  // 145.
  auto direct = gdi::ImageDC::Create(220, 160);
  DrawAll(*direct, *printer);
  gdi::MetafileDC page;
  DrawAll(page, *printer);
  auto mf = page.Close();
  ASSERT_TRUE(mf);
  auto played = gdi::ImageDC::Create(220, 160);
  ASSERT_TRUE(gdi::PlayEnhMetaFile(*played, *mf));
  int differ = 0, inked = 0;
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 220; ++x) {
      differ += direct->GetPixel(x, y) != played->GetPixel(x, y);
      inked += direct->GetPixel(x, y) != gdi::RGB(255, 255, 255);
    }
  // Without this, two blank images would also count as equal.
  EXPECT_GT(inked, 2000);
  EXPECT_EQ(differ, 0);
}

}  // namespace
