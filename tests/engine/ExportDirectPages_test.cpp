// An export object that draws the pages itself gets each page while it is drawn; one that may
// run host code gets it recorded and replayed. Over the same runs (plain pages, a pre-body page,
// pages composed and cleared while the owner is positioned, a paper change, a receiver that
// refuses a call or fails, an abort in the middle of a page) both must receive the same calls
// with the same arguments and end the same way.
#include <gtest/gtest.h>

#include <stdexcept>

#include "RunFixture.h"
#include "engine/ExportPageDC.h"
#include "platform/export/ExportObject.h"
#include "platform/gdi/Dib.h"
#include "platform/gui/Desktop.h"

namespace kw {
namespace {

using test::FakeOwner;
using test::RunDevice;
using test::WindowFactoryScope;
using test::WindowLog;

// Logs every document and receiver call with its arguments; objects by what they describe, as
// the two roads hand over different handles for the same object. `direct`: it draws the pages
// itself (no host code, reads nothing of the drawing).
class LoggingExport final : public xp::ExportObject, private xp::ExportReceiver {
 public:
  explicit LoggingExport(bool direct) : direct_(direct) {}
  std::vector<std::string> log;
  int refuseTextEndOnPage = 0;
  int failTextOnPage = 0;
  int page = 0;
  int directTexts = 0;

  std::string Pattern() const override { return "*.log"; }
  std::string PatternName() const override { return "Log"; }
  bool StartDoc(const xp::ExportDocument&) override { return Log("StartDoc"), true; }
  void StartPage() override {
    ++page;
    Log("StartPage");
  }
  xp::ExportReceiver& Receiver() override { return *this; }
  bool EndPage() override { return Log("EndPage"), true; }
  void ResetDC(const xp::ExportDocument&) override { Log("ResetDC"); }
  void EndDoc() override { Log("EndDoc"); }
  void AbortDoc() override { Log("AbortDoc"); }

 private:
  void Log(const std::string& s) { log.push_back(s); }
  static std::string N(int64_t v) { return " " + std::to_string(v); }
  bool RunsHostCode() const override { return !direct_; }
  bool ReadsDrawing() const override { return !direct_; }
  void MoveTo(int32_t x, int32_t y) override { Log("MoveTo" + N(x) + N(y)); }
  void LineTo(int32_t x, int32_t y) override { Log("LineTo" + N(x) + N(y)); }
  void SetPen(gdi::HGDIOBJ h) override {
    const auto& p = std::static_pointer_cast<gdi::PenObject>(gdi::LookupObject(h))->pen;
    Log("SetPen" + N(p.lopnStyle) + N(p.lopnWidth.x) + N(p.lopnColor));
  }
  void SetBrush(gdi::HGDIOBJ h) override {
    const auto& b = std::static_pointer_cast<gdi::BrushObject>(gdi::LookupObject(h))->brush;
    Log("SetBrush" + N(b.lbStyle) + N(b.lbColor) + N(b.lbHatch));
  }
  void SetFont(gdi::HGDIOBJ h) override {
    const auto& f = std::static_pointer_cast<gdi::FontObject>(gdi::LookupObject(h))->font;
    Log("SetFont " + f.lfFaceName + N(f.lfHeight) + N(f.lfEscapement) + N(f.lfWeight));
  }
  void SetTextColor(uint32_t c) override { Log("SetTextColor" + N(c)); }
  void SetAlignment(uint32_t a) override { Log("SetAlignment" + N(a)); }
  void TextStart(int32_t l, int32_t t, int32_t w, int32_t h) override {
    Log("TextStart" + N(l) + N(t) + N(w) + N(h));
  }
  bool TextEnd(gdi::DC&) override {
    Log("TextEnd");
    return page != refuseTextEndOnPage;
  }
  bool ExtTextOut(gdi::DC& dc, int32_t top, int32_t left, const std::string& text) override {
    if (page == failTextOnPage) throw std::runtime_error("no room for the text");
    directTexts += dynamic_cast<ExportPageDC*>(&dc) != nullptr;
    // What a text export measures on the context it is given.
    gdi::SIZE size{};
    dc.GetTextExtentPoint32(text.data(), static_cast<int>(text.size()), &size);
    Log("ExtTextOut" + N(top) + N(left) + " " + text + N(size.cx) + N(size.cy));
    return true;
  }
  bool Rectangle(int32_t l, int32_t t, int32_t r, int32_t b, bool rounded) override {
    return Log("Rectangle" + N(l) + N(t) + N(r) + N(b) + N(rounded)), true;
  }
  bool RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t w, int32_t h) override {
    return Log("RoundRect" + N(l) + N(t) + N(r) + N(b) + N(w) + N(h)), true;
  }
  bool Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) override {
    return Log("Ellipse" + N(l) + N(t) + N(r) + N(b)), true;
  }
  bool Polygon(uint32_t n, const uint8_t* p) override {
    std::string s = "Polygon" + N(n);
    for (uint32_t i = 0; i < 2 * n; ++i) {
      int32_t v;
      std::memcpy(&v, p + 4 * i, 4);
      s += N(v);
    }
    return Log(s), true;
  }
  bool StretchDIB(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sw, int32_t sh,
                  const uint8_t* bmi, uint32_t bytes) override {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < bytes; ++i) sum = sum * 31 + bmi[i];
    Log("StretchDIB" + N(x) + N(y) + N(w) + N(h) + N(sw) + N(sh) + N(bytes) + N(sum));
    return true;
  }

  bool direct_;
};

// An owner that restarts pages only while it is positioned, as the report does, and draws more
// than texts on each page.
class DrawingOwner : public FakeOwner {
 public:
  using FakeOwner::FakeOwner;
  bool ClearsOnlyWhilePositioned() const override { return true; }
};

void DrawShapes(PtrDevice& d, int32_t page) {
  gdi::DC* dc = d.DeviceContext();
  gdi::HPEN pen = gdi::CreatePen(gdi::PS_DASH, 2, gdi::RGB(10, 20, 30));
  gdi::HBRUSH brush = gdi::CreateHatchBrush(gdi::HS_CROSS, gdi::RGB(200, 0, 0));
  const gdi::HGDIOBJ oldPen = dc->SelectObject(pen);
  const gdi::HGDIOBJ oldBrush = dc->SelectObject(brush);
  dc->Rectangle(5, 60, 90 + page, 120);
  dc->RoundRect(100, 60, 180, 120, 12, 8);
  dc->Ellipse(190, 60, 260, 130);
  const gdi::POINT tri[3] = {{10, 200}, {60, 150}, {110, 200 + page}};
  dc->Polygon(tri, 3);
  dc->SelectObject(gdi::GetStockObject(gdi::NULL_BRUSH));
  gdi::Dib dib(5, 3);
  for (int i = 0; i < 15; ++i) dib.pixels()[i] = 0xFF000000u | uint32_t(i * 0x10203);
  dc->DrawDib(dib, 300, 60, 50, 30, 1, 0, 4, 3);
  // Rotated, right-aligned and justified texts in colour, in a font whose name a recording
  // keeps only up to its zero byte.
  gdi::HFONT turned = gdi::CreateFont(-20, 0, 900, 900, gdi::FW_BOLD, 0, 1, 0, gdi::ANSI_CHARSET, 0,
                                      0, 0, 0, std::string("Liberation Serif\0x", 18));
  const gdi::HGDIOBJ oldFont = dc->SelectObject(turned);
  dc->SetTextColor(gdi::RGB(0, 128, 255));
  test::TextComment(*dc, gdi::kTextStartComment, 2, 400, 60, 100, 40);
  dc->SetTextAlign(gdi::TA_RIGHT | gdi::TA_BASELINE);
  dc->ExtTextOut(450, 160, 0, nullptr, "Up", 2, nullptr);
  dc->SetTextJustification(7, 2);
  dc->SetTextAlign(gdi::TA_CENTER | gdi::TA_UPDATECP);
  dc->MoveToEx(420, 200);
  dc->ExtTextOut(0, 0, 0, nullptr, "a b c", 5, nullptr);
  dc->SetTextJustification(0, 0);
  test::TextComment(*dc, gdi::kTextEndComment, 0, 0, 0, 0, 0);
  dc->SetTextAlign(gdi::TA_LEFT | gdi::TA_TOP);
  dc->SelectObject(oldFont);
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
  gdi::DeleteObject(turned);
  gdi::DeleteObject(brush);
  gdi::DeleteObject(pen);
}

struct RoadCase {
  const char* name;
  std::function<void(DrawingOwner&, LoggingExport&)> arrange;
  bool preBody = false;
  // Composes pages before this one (drawn, then cleared) before the export starts.
  int32_t firstPage = 0;
  // The run stops in the middle of a page: what the export gets of that page may differ (it is
  // never ended, and the document is aborted).
  bool abortsAPage = false;
  // Errors handed to the error block in force.
  size_t errors = 0;
};

struct Outcome {
  std::vector<std::string> log;
  size_t errors = 0;
  int directTexts = 0;
};

class ExportRoads : public ::testing::TestWithParam<RoadCase> {
 protected:
  Outcome Run(bool direct) {
    const RoadCase& c = GetParam();
    DrawingOwner owner(4);
    owner.offers.insert(OwnerCallback::PrintPreBody);
    owner.onBody = DrawShapes;
    RunDevice rd(&owner, std::string("roads_") + c.name);
    PtrDevice& d = *rd.device;
    auto ex = std::make_shared<LoggingExport>(direct);
    ex->SetFileName("x.log");
    c.arrange(owner, *ex);
    test::SpyHandler spy;
    if (c.firstPage) {
      d.oExport = rt::Value(rt::ObjectRef(ex));
      d.SetInExport(true);
      d.SetNextPageNumber(c.firstPage);
      d.SetLastPageNumber(kUnknownLastPage);
      EXPECT_TRUE(d.CollectExportPage());
      d.QuitExport();
    } else {
      EXPECT_TRUE(d.PrintExport(rt::Value(rt::ObjectRef(ex)), "", "", "", c.preBody));
    }
    return Outcome{ex->log, spy.got.size(), ex->directTexts};
  }

  gui::ScopedDesktop desktop{gui::ModalPolicy::AnswerCancel};
  WindowLog windows;
  WindowFactoryScope scope{windows};
};

// The log without the paper changes, which reach the export object while the page is drawn: on
// the replay's road before the page's calls, on the direct road among them. Either way they
// take effect from the next page on.
std::vector<std::string> WithoutPaperChanges(std::vector<std::string> log) {
  std::erase(log, "ResetDC");
  return log;
}

// The log up to the last page that was ended, then the document's end.
std::vector<std::string> EndedPages(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  const auto lastEnd = std::find(log.rbegin(), log.rend(), "EndPage");
  out.assign(log.begin(), lastEnd == log.rend() ? log.begin() : lastEnd.base());
  out.push_back(log.back());
  return out;
}

TEST_P(ExportRoads, BothRoadsGiveTheExportTheSameCalls) {
  const Outcome replayed = Run(false);
  const Outcome direct = Run(true);
  EXPECT_EQ(replayed.directTexts, 0);
  EXPECT_GT(direct.directTexts, 0) << "the pages went straight to the export";
  EXPECT_EQ(replayed.errors, GetParam().errors);
  EXPECT_EQ(direct.errors, GetParam().errors);
  EXPECT_EQ(std::count(direct.log.begin(), direct.log.end(), "ResetDC"),
            std::count(replayed.log.begin(), replayed.log.end(), "ResetDC"));
  if (GetParam().abortsAPage)
    EXPECT_EQ(EndedPages(direct.log), EndedPages(replayed.log));
  else
    EXPECT_EQ(WithoutPaperChanges(direct.log), WithoutPaperChanges(replayed.log));
  EXPECT_GT(std::count(replayed.log.begin(), replayed.log.end(), "EndPage"), 0);
}

const RoadCase kRoads[] = {
    {"plainPages", [](DrawingOwner&, LoggingExport&) {}},
    {"preBodyPage", [](DrawingOwner&, LoggingExport&) {}, true},
    {"pagesClearedWhilePositioned", [](DrawingOwner&, LoggingExport&) {}, false, 3},
    {"paperChangeInAPage",
     [](DrawingOwner& o, LoggingExport&) {
       o.onBody = [](PtrDevice& d, int32_t page) {
         DrawShapes(d, page);
         if (page == 2) {
           d.SetLandscape(true);
           d.ResetDC();
         }
         DrawShapes(d, page + 10);
       };
     }},
    {"receiverRefusesAPage", [](DrawingOwner&, LoggingExport& e) { e.refuseTextEndOnPage = 2; }},
    {"receiverFails", [](DrawingOwner&, LoggingExport& e) { e.failTextOnPage = 3; }, false, 0,
     false, 1},
    {"abortInAPage",
     [](DrawingOwner& o, LoggingExport&) {
       o.answers[{OwnerCallback::PrintPageBody, 3}] = kPageAbort;
     },
     false, 0, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, ExportRoads, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kw
