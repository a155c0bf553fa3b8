// The comments around a text output are left out only on a context where they change nothing:
// a live export page whose receiver does nothing with them. Before the page goes live it records
// them (its replay hands them on), and a receiver that takes them gets every one, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ExportPageDC.h"
#include "objects/kwDrawText.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/gdi/MetafileDC.h"

namespace kw {
namespace {

// Notes the text calls it gets.
struct CommentLog : xp::ExportReceiver {
  explicit CommentLog(bool takes) : takes(takes) {}
  bool TakesTextComments() const override { return takes; }
  bool RunsHostCode() const override { return false; }
  bool ReadsDrawing() const override { return false; }
  void SetAlignment(uint32_t a) override { got.push_back("align " + std::to_string(a)); }
  void TextStart(int32_t l, int32_t t, int32_t w, int32_t h) override {
    got.push_back("start " + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(w) +
                  "," + std::to_string(h));
  }
  bool TextEnd(gdi::DC&) override {
    got.push_back("end");
    return true;
  }
  bool ExtTextOut(gdi::DC&, int32_t, int32_t, const std::string& text) override {
    got.push_back("text " + text);
    return true;
  }
  bool takes;
  std::vector<std::string> got;
};

void Bracketed(gdi::DC& dc) {
  TextStartComment(dc, 2, 10, -20, 300, 18);
  dc.ExtTextOut(5, 6, 0, nullptr, "Total", 5, nullptr);
  TextEndComment(dc, 2, 10, -20, 300, 18);
}

TEST(kwDrawTextComments, AreLeftOutOnlyWhereNothingTakesThem) {
  const std::vector<std::string> withComments = {"align 2", "start 10,-20,300,18", "text Total",
                                                 "end"};
  const std::vector<std::string> textOnly = {"text Total"};
  struct Case {
    const char* name;
    bool takes;
    bool drawnLive;  // drawn after the page went live; else recorded and replayed
    bool uses;
    std::vector<std::string> expected;
  };
  const Case kCases[] = {
      {"live, taken", true, true, true, withComments},
      {"live, not taken", false, true, false, textOnly},
      {"recorded, taken", true, false, true, withComments},
      // The replay of a recording hands on what the recording holds, comments and all.
      {"recorded, not taken", false, false, true, withComments},
  };
  const gdi::HFONT font = gdi::CreateFont(-17, 0, 0, 0, gdi::FW_NORMAL, 0, 0, 0, gdi::ANSI_CHARSET,
                                          0, 0, 0, 0, "Liberation Sans");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CommentLog receiver(c.takes);
    ExportPageDC page(receiver);
    gdi::MeasureDC model{gdi::DeviceCaps{}};
    page.SelectObject(font);
    if (c.drawnLive) page.GoLive(model);
    EXPECT_EQ(page.UsesTextComments(), c.uses);
    Bracketed(page);
    if (!c.drawnLive) page.GoLive(model);
    EXPECT_TRUE(page.Finish());
    EXPECT_EQ(receiver.got, c.expected);
  }
  // A page recording keeps them whoever reads it later.
  gdi::MetafileDC recording;
  EXPECT_TRUE(recording.UsesTextComments());
  recording.SelectObject(font);
  Bracketed(recording);
  const std::unique_ptr<gdi::EnhMetaFile> page = recording.Close();
  int comments = 0;
  for (size_t i = 0; i < page->recordCount(); ++i)
    if (page->record(i).type() == gdi::EMR_GDICOMMENT) ++comments;
  EXPECT_EQ(comments, 2);
  gdi::DeleteObject(font);
}

}  // namespace
}  // namespace kw
