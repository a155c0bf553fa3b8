// A live export page finds where a level text lies from its advances alone; a recording lays
// the text out. Over texts of every alignment, with the current position, with given advances,
// away from the origin, justified and turned, the export must get the top-left corner of the
// bounds the recording stores, and the current position must move the same way.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ExportPageDC.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/MeasureDC.h"

namespace kw {
namespace {

// Keeps the corner and text of every text call.
struct Corners : xp::ExportReceiver {
  std::vector<std::string> got;
  bool ExtTextOut(gdi::DC&, int32_t top, int32_t left, const std::string& text) override {
    got.push_back(text + " " + std::to_string(left) + "," + std::to_string(top));
    return true;
  }
};

struct TextCase {
  const char* name;
  int escapement;  // tenths of a degree
  std::function<void(gdi::DC&)> draw;
};

// Each output also notes the current position after it, as a text of its own.
void Note(gdi::DC& dc, std::vector<std::string>* positions) {
  const gdi::POINT p = dc.GetCurrentPosition();
  positions->push_back(std::to_string(p.x) + "," + std::to_string(p.y));
}

class LiveTextCorners : public ::testing::TestWithParam<TextCase> {};

TEST_P(LiveTextCorners, AreTheRecordedBoundsCorners) {
  const TextCase& c = GetParam();
  const gdi::HFONT font = gdi::CreateFont(-17, 0, c.escapement, c.escapement, gdi::FW_NORMAL, 0, 0,
                                          0, gdi::ANSI_CHARSET, 0, 0, 0, 0, "Liberation Sans");
  // The recording, read back.
  gdi::MetafileDC recording;
  recording.SelectObject(font);
  std::vector<std::string> recordedPositions, livePositions;
  c.draw(recording);
  Note(recording, &recordedPositions);
  const std::unique_ptr<gdi::EnhMetaFile> page = recording.Close();
  std::vector<std::string> recorded;
  for (size_t i = 0; i < page->recordCount(); ++i) {
    const gdi::MetaRecord r = page->record(i);
    if (r.type() != gdi::EMR_EXTTEXTOUTA) continue;
    const std::string text(reinterpret_cast<const char*>(r.data() + r.u32(48)), r.u32(44));
    recorded.push_back(text + " " + std::to_string(r.i32(8)) + "," + std::to_string(r.i32(12)));
  }
  // The live page.
  Corners receiver;
  ExportPageDC live(receiver);
  gdi::MeasureDC model{gdi::DeviceCaps{}};
  live.GoLive(model);
  live.SelectObject(font);
  c.draw(live);
  Note(live, &livePositions);
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(receiver.got, recorded);
  EXPECT_EQ(livePositions, recordedPositions);
  gdi::DeleteObject(font);
}

void Out(gdi::DC& dc, int x, int y, const std::string& s, const int* dx = nullptr) {
  dc.ExtTextOut(x, y, 0, nullptr, s.data(), static_cast<int>(s.size()), dx);
}

const TextCase kTexts[] = {
    {"everyAlignment", 0,
     [](gdi::DC& dc) {
       for (uint32_t h : {gdi::TA_LEFT, gdi::TA_CENTER, gdi::TA_RIGHT})
         for (uint32_t v : {gdi::TA_TOP, gdi::TA_BASELINE, gdi::TA_BOTTOM}) {
           dc.SetTextAlign(h | v);
           Out(dc, 101, 57, "Total 1,234.50");
           Out(dc, -33, -9, "iiW");
         }
     }},
    {"alongTheCurrentPosition", 0,
     [](gdi::DC& dc) {
       for (uint32_t h : {gdi::TA_LEFT, gdi::TA_CENTER, gdi::TA_RIGHT}) {
         dc.SetTextAlign(h | gdi::TA_BASELINE | gdi::TA_UPDATECP);
         dc.MoveToEx(-7, 40);
         Out(dc, 999, 999, "Page 3 of 17");
         Out(dc, 0, 0, " and on");
         Out(dc, 0, 0, "");
       }
     }},
    {"givenAdvances", 0,
     [](gdi::DC& dc) {
       const int dx[] = {9, -3, 14, 0, 7};
       dc.SetTextAlign(gdi::TA_RIGHT | gdi::TA_BOTTOM | gdi::TA_UPDATECP);
       dc.MoveToEx(300, 200);
       Out(dc, 0, 0, "abcde", dx);
       dc.SetTextAlign(gdi::TA_CENTER);
       Out(dc, 11, 12, "abcde", dx);
     }},
    {"justifiedThenPlain", 0,
     [](gdi::DC& dc) {
       dc.SetTextAlign(gdi::TA_LEFT | gdi::TA_UPDATECP);
       dc.MoveToEx(10, 10);
       dc.SetTextJustification(13, 3);
       Out(dc, 0, 0, "a b c d");
       dc.SaveDC();
       dc.SetTextJustification(0, 0);
       Out(dc, 0, 0, "a b c d");
       dc.RestoreDC(-1);
       Out(dc, 0, 0, "a b c d");
       dc.SaveDC();
       dc.SaveDC();
       dc.SetTextJustification(-5, 2);
       Out(dc, 0, 0, "x y z");
       dc.RestoreDC(1);
       Out(dc, 0, 0, "x y z");
     }},
    {"turned", 450,
     [](gdi::DC& dc) {
       dc.SetTextAlign(gdi::TA_CENTER | gdi::TA_BASELINE | gdi::TA_UPDATECP);
       dc.MoveToEx(50, 80);
       Out(dc, 0, 0, "Slanted");
       dc.SetTextAlign(gdi::TA_RIGHT);
       Out(dc, 50, 80, "Slanted");
     }},
};
INSTANTIATE_TEST_SUITE_P(Cases, LiveTextCorners, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kw
