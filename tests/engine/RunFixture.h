// Shared pieces of the run tests: a report owner that draws known pages and logs every callback,
// a run window that logs what the device tells it, and a device on the built-in PDF printer.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "engine/PtrDevice.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/PrinterCatalogue.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Error.h"

namespace kw::test {

// Writes the two comments that bracket a text object, as text output does.
inline void TextComment(gdi::DC& dc, uint32_t marker, uint32_t align, int l, int t, int w, int h) {
  const uint32_t words[6] = {marker, align, uint32_t(l), uint32_t(t), uint32_t(w), uint32_t(h)};
  dc.GdiComment(sizeof words, words);
}

// An owner of `pages` pages (0: nothing to print). Like the report, it starts again when asked
// for page 1 or a page not after the one it stands at, composes the pages before the one asked
// for without showing them (each on a cleared recording), and answers its last page when asked
// for one beyond it.
class FakeOwner : public ReportOwner {
 public:
  explicit FakeOwner(int32_t pages) : pages_(pages) {}

  std::set<OwnerCallback> offers = {OwnerCallback::PrintStart, OwnerCallback::PrintSetPage,
                                    OwnerCallback::PrintPageHeader, OwnerCallback::PrintPageFooter,
                                    OwnerCallback::PrintEnd};
  int32_t startAnswer = kPageMore;
  int32_t postBodyAnswer = kPageMore;
  // Answers -3 from this callback on this page.
  std::map<std::pair<OwnerCallback, int32_t>, int32_t> answers;
  // Raises a runtime error in this callback on this page.
  std::set<std::pair<OwnerCallback, int32_t>> errors;
  std::function<void(PtrDevice&, int32_t page)> onBody;

  std::vector<std::string> log;
  std::vector<int32_t> bodies;      // pages whose body was drawn
  std::vector<int32_t> totalsSeen;  // TotalPageCount during each body
  std::vector<bool> previewSeen;    // InPreview during each PrintSetPage
  int blind = 0;                    // pages composed without output
  int starts = 0, ends = 0;

  bool Offers(OwnerCallback c) const override { return offers.count(c) > 0; }

  int32_t PrintStart(PtrDevice&) override {
    ++starts;
    at_ = 0;
    log.push_back("start");
    return startAnswer;
  }
  int32_t PrintSetPage(PtrDevice& d, int32_t page) override {
    previewSeen.push_back(d.InPreview());
    log.push_back("set " + std::to_string(page));
    Fail(OwnerCallback::PrintSetPage, page);
    if (pages_ == 0) return kPageBodyDone;
    if (page <= 1 || page <= at_) at_ = 0;
    // A post-body part takes one page after the last page of the body.
    const int32_t last = pages_ + (offers.count(OwnerCallback::PrintPostBody) ? 1 : 0);
    const int32_t target = std::min(page, last);
    while (at_ + 1 < target) {
      ++at_;
      ++blind;
      // Composed pages draw into the recording, which the next page clears.
      if (d.InPreview() || d.InExport()) Draw(d, "Blind " + std::to_string(at_));
      d.ClearDC();
    }
    at_ = target;
    return at_;
  }
  int32_t PrintPreBody(PtrDevice& d, bool) override {
    log.push_back("prebody");
    Draw(d, "Cover");
    return Answer(OwnerCallback::PrintPreBody, kPageMore);
  }
  int32_t PrintPageHeader(PtrDevice&, bool) override {
    log.push_back("header " + std::to_string(at_));
    Fail(OwnerCallback::PrintPageHeader, at_);
    return Answer(OwnerCallback::PrintPageHeader, kPageMore);
  }
  int32_t PrintPageBody(PtrDevice& d, bool) override {
    log.push_back("body " + std::to_string(at_));
    Fail(OwnerCallback::PrintPageBody, at_);
    bodies.push_back(at_);
    totalsSeen.push_back(d.TotalPageCount());
    Draw(d, "Page " + std::to_string(at_));
    if (onBody) onBody(d, at_);
    return Answer(OwnerCallback::PrintPageBody, at_ >= pages_ ? kPageBodyDone : kPageMore);
  }
  int32_t PrintPostBody(PtrDevice&, bool) override {
    log.push_back("postbody " + std::to_string(at_));
    // On its own page the post-body part is done.
    return at_ > pages_ ? kPageBodyDone : postBodyAnswer;
  }
  int32_t PrintPageFooter(PtrDevice&, bool) override {
    log.push_back("footer " + std::to_string(at_));
    return Answer(OwnerCallback::PrintPageFooter, kPageMore);
  }
  int32_t PrintEnd(PtrDevice&) override {
    ++ends;
    log.push_back("end");
    return kPageMore;
  }

 private:
  int32_t Answer(OwnerCallback c, int32_t normal) const {
    auto it = answers.find({c, at_});
    return it == answers.end() ? normal : it->second;
  }
  void Fail(OwnerCallback c, int32_t page) const {
    if (errors.count({c, page}))
      rt::RaiseFatal(rt::MakeError(rt::EG_UNSUPPORTED, "FakeOwner", "callback failed"));
  }
  // A text object: its comments around one line of text in Liberation Sans.
  static void Draw(PtrDevice& d, const std::string& text) {
    gdi::DC* dc = d.DeviceContext();
    if (!dc) return;
    gdi::HFONT font = gdi::CreateFont(-16, 0, 0, 0, gdi::FW_NORMAL, 0, 0, 0, gdi::ANSI_CHARSET, 0,
                                      0, 0, 0, "Liberation Sans");
    const gdi::HGDIOBJ old = dc->SelectObject(font);
    TextComment(*dc, gdi::kTextStartComment, 1, 10, 20, 200, 24);
    dc->ExtTextOut(10, 20, 0, nullptr, text.data(), static_cast<int>(text.size()), nullptr);
    TextComment(*dc, gdi::kTextEndComment, 1, 10, 20, 200, 24);
    dc->MoveToEx(0, 50);
    dc->LineTo(300, 50);
    dc->SelectObject(old);
    gdi::DeleteObject(font);
  }

  int32_t pages_;
  int32_t at_ = 0;
};

// A run window that logs what the device tells it; Show runs `onShow`.
class LogWindow : public RunWindow {
 public:
  std::function<void()> onShow;
  std::function<bool()> quit;  // answers Quit; none: never
  std::vector<std::string> log;
  std::vector<int32_t> pageNos;
  int16_t zoom = 0;
  std::optional<gui::WindowPlacement> placement;

  void ForceStable() override { log.push_back("stable"); }
  bool Quit() override { return quit && quit(); }
  bool RequestEnd(bool) override {
    log.push_back("requestend");
    return true;
  }
  void Show() override {
    log.push_back("show");
    if (onShow) onShow();
  }
  void SetPageNo(int32_t page) override { pageNos.push_back(page); }
  void SetRange(int32_t pages) override { log.push_back("range " + std::to_string(pages)); }
  void Hide() override { log.push_back("hide"); }
  void EndDialog(int) override { log.push_back("enddialog"); }
  void PaintNewPage() override { log.push_back("paint"); }
  void CalcFormSize() override { log.push_back("calcform"); }
  int16_t Zoom() const override { return zoom; }
  void EndPreview() override { log.push_back("endpreview"); }
  std::optional<gui::WindowPlacement> Placement() const override { return placement; }
};

// The run windows made during a test, kept for inspection after the runs freed them.
struct WindowLog {
  std::vector<PtrDevice::RunWindowRequest> requests;
  std::vector<std::vector<std::string>> logs;
};

// A run window wrapper that copies its log out when it is freed.
class KeptWindow final : public LogWindow {
 public:
  KeptWindow(WindowLog& out, size_t index) : out_(out), index_(index) {}
  ~KeptWindow() override { out_.logs[index_] = log; }

 private:
  WindowLog& out_;
  size_t index_;
};

// Installs a factory for the test's lifetime: print and export boxes start their run when shown;
// previews run `preview` when shown (after StartPreview). `setup` may adjust each window.
class WindowFactoryScope {
 public:
  using Preview = std::function<void(PtrDevice&, LogWindow&)>;
  WindowFactoryScope(
      WindowLog& out, Preview preview = {},
      std::function<void(LogWindow&, const PtrDevice::RunWindowRequest&)> setup = {}) {
    previous_ = PtrDevice::SetRunWindowFactory(
        [&out, preview, setup](PtrDevice& d,
                               const PtrDevice::RunWindowRequest& r) -> std::unique_ptr<RunWindow> {
          out.requests.push_back(r);
          out.logs.emplace_back();
          auto w = std::make_unique<KeptWindow>(out, out.logs.size() - 1);
          LogWindow* raw = w.get();
          switch (r.kind) {
            case PtrDevice::RunWindowKind::PrintBox:
              w->onShow = [&d] { d.StartPrint(); };
              break;
            case PtrDevice::RunWindowKind::ExportBox:
              w->onShow = [&d] { d.StartExport(); };
              break;
            case PtrDevice::RunWindowKind::Preview:
              if (r.windowClass != PtrDevice::kDefaultPreviewClass) return nullptr;
              w->onShow = [&d, raw, preview] {
                if (d.StartPreview() && preview) preview(d, *raw);
              };
              break;
          }
          if (setup) setup(*w, r);
          return w;
        });
  }
  ~WindowFactoryScope() { PtrDevice::SetRunWindowFactory(std::move(previous_)); }

 private:
  PtrDevice::RunWindowFactory previous_;
};

// A device on the built-in PDF printer of a test catalogue, printing into a file of the test.
struct RunDevice {
  Printers printers = MakePrinters();
  ScriptedDialog dialog;
  std::unique_ptr<PtrDevice> device;
  std::string pdf;

  explicit RunDevice(ReportOwner* owner, const std::string& name) {
    PtrDevice::Services s;
    s.catalogue = printers.catalogue.get();
    s.dialog = dialog.Fn();
    device = std::make_unique<PtrDevice>(nullptr, owner, std::move(s));
    device->SetPrinterByName(gdi::PrinterCatalogue::kPdfPrinterName);
    static int counter = 0;
    pdf =
        (std::filesystem::temp_directory_path() / ("kw_runs_" + std::to_string(getpid()) + "_" +
                                                   std::to_string(++counter) + "_" + name + ".pdf"))
            .string();
    std::remove(pdf.c_str());
  }
  ~RunDevice() { std::remove(pdf.c_str()); }
};

// An error block that records the errors it gets.
struct SpyHandler {
  std::vector<rt::Value> got;
  rt::BlockRef block;
  rt::BlockRef previous;

  SpyHandler() {
    block = rt::MakeBlock([this](rt::Args a) {
      got.push_back(a.empty() ? rt::Value() : a[0]);
      return rt::Value();
    });
    previous = rt::SetErrorBlock(block);
  }
  ~SpyHandler() { rt::SetErrorBlock(previous); }
};

// The texts of a page recording's text records, in their order.
inline std::vector<std::string> PageTexts(const gdi::EnhMetaFile* page) {
  std::vector<std::string> out;
  if (!page) return out;
  for (size_t i = 0; i < page->recordCount(); ++i) {
    const gdi::MetaRecord r = page->record(i);
    if (r.type() != gdi::EMR_EXTTEXTOUTW && r.type() != gdi::EMR_EXTTEXTOUTA) continue;
    const bool wide = r.type() == gdi::EMR_EXTTEXTOUTW;
    std::string text;
    for (uint32_t k = 0; k < r.u32(44); ++k)
      text += wide ? char(r.i16(r.u32(48) + 2 * k)) : char(r.data()[r.u32(48) + k]);
    out.push_back(text);
  }
  return out;
}

// What a shell command prints.
inline std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Where `word` first stands on page 1 of a PDF (points from the paper's top-left corner);
// (-1, -1) when it is not there.
inline std::pair<double, double> WordPosition(const std::string& pdf, const std::string& word) {
  const std::string boxes = Capture("pdftotext -bbox -f 1 -l 1 '" + pdf + "' - 2>/dev/null");
  const size_t at = boxes.find(">" + word + "<");
  if (at == std::string::npos) return {-1, -1};
  const size_t start = boxes.rfind("<word", at);
  double x = -1, y = -1;
  if (start == std::string::npos ||
      sscanf(boxes.c_str() + start, "<word xMin=\"%lf\" yMin=\"%lf\"", &x, &y) != 2)
    return {-1, -1};
  return {x, y};
}

inline int PdfPages(const std::string& pdf) {
  const std::string info = Capture("pdfinfo '" + pdf + "' 2>/dev/null");
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

}  // namespace kw::test
