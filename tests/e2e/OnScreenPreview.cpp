// The preview on a real X server: Xvfb is started here and the library's screen start-up opens
// it; a preview of a written report over a DBF comes on screen, its pixels are read back from the
// server (the page frame and shadow, and the page area against the same page rendered on its
// own at that zoom), and it is driven by mouse and key events sent through the server: next
// page, last page, zoom, print (the PDF holds the same pages), and in a second preview Escape.
#include <gtest/gtest.h>

#include "core/Tokenizer.h"
#include "engine/PtrDevice.h"
#include "platform/gdi/Metafile.h"
#include "platform/gui/Paint.h"

// Xlib last: its macros must not meet our headers.
#include "OnScreenFixture.h"

namespace kw::e2e {
namespace {

TEST_F(OnScreenPreview, ShowsThePageAndFollowsClicksAndKeysThroughTheServer) {
  auto report = Listing(120);
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  auto* device = dynamic_cast<PtrDevice*>(report->PrinterDevice());
  ASSERT_NE(device, nullptr);
  device->SetPromptForPrintDlg(false);
  const gdi::COLORREF black = gdi::RGB(0, 0, 0);
  int last = 0;
  // The page as the server shows it, against the recorded page drawn alone at the same scale.
  const auto pageMatches = [&](kwPrintPreviewDlg& w) {
    const gui::Rect b = *w.PageBox();
    const int lx = WinInt(device->LeftMargin() * device->LogPixelsPerInchX());
    const int ty = WinInt(device->TopMargin() * device->LogPixelsPerInchY());
    auto alone = gdi::ImageDC::Create(b.Width(), b.Height());
    alone->SetMapMode(gdi::MM_ANISOTROPIC);
    alone->SetWindowExtEx(device->LogPaperWidth(), device->LogPaperLength());
    alone->SetViewportExtEx(b.Width(), b.Height());
    alone->SetViewportOrgEx(0, 1);
    alone->SetWindowOrgEx(-lx, -ty);
    gdi::PlayEnhMetaFile(*alone, *device->MetaHandle());
    Shot shot(peer_, XWindow(w), b);
    if (!shot.ok()) return false;
    int dark = 0, differ = 0;
    for (int y = 0; y < b.Height() - 1; ++y)
      for (int x = 0; x < b.Width(); ++x) {
        const gdi::COLORREF want = alone->GetPixel(x, y);
        dark += want != gdi::RGB(255, 255, 255);
        differ += shot.At(b.left + x, b.top + y) != want;
      }
    return dark > 50 && differ == 0;
  };
  Drive({
      {// Page 1 on the server: frame, shadow, and the page itself.
       [&](kwPrintPreviewDlg& w) {
         if (device->CurrentPageNumber() != 1 || !w.Stable()) return false;
         const gui::Rect b = *w.PageBox();
         Shot shot(peer_, XWindow(w), gui::Rect{0, 0, w.CanvasArea().width, w.CanvasArea().height});
         return shot.ok() && shot.At(b.left - 1, b.top + 10) == black &&
                shot.At(b.right + 1, b.top + 10) == black &&
                shot.At(b.left + 10, b.bottom + 1) == black && pageMatches(w);
       },
       [&](kwPrintPreviewDlg& w) { ClickControl(w, kPreviewNext); }},
      {[&](kwPrintPreviewDlg& w) { return device->CurrentPageNumber() == 2 && pageMatches(w); },
       [&](kwPrintPreviewDlg& w) { ClickControl(w, kPreviewLast); }},
      {[&](kwPrintPreviewDlg& w) {
         return device->CurrentPageNumber() > 2 &&
                device->CurrentPageNumber() == device->LastPageNumber() && w.Stable();
       },
       [&](kwPrintPreviewDlg& w) {
         last = device->CurrentPageNumber();
         const gui::Rect b = *w.PageBox();
         Click(w, {b.left + b.Width() / 2, b.top + b.Height() / 3});
       }},
      {[&](kwPrintPreviewDlg& w) { return w.Zoom() == 1; },
       [&](kwPrintPreviewDlg& w) {
         // Page width: no shadow at the page's right edge any more.
         ClickControl(w, kPreviewPrint);
       }},
  });
  const std::string pdf = Path("printed.pdf");
  report->PrintPreview(rt::Value("e2e"), rt::Value(pdf), rt::Value("On screen"), {}, {}, {}, {},
                       {});
  EXPECT_FALSE(device->InPreview());
  ASSERT_GT(last, 2);
  EXPECT_EQ(PdfPages(pdf), last);
  const std::vector<PdfLine> lines = PdfLines(pdf);
  ASSERT_NE(FindLine(lines, "Row120"), nullptr);
  EXPECT_EQ(FindLine(lines, "Row120")->page, last);

  // A second preview closed by Escape sent through the server.
  bool closed = false;
  Drive({{[&](kwPrintPreviewDlg& w) { return device->CurrentPageNumber() == 1 && w.Stable(); },
          [&](kwPrintPreviewDlg& w) {
            closed = true;
            Key(w, XK_Escape);
          }}});
  report->PrintPreview(rt::Value("e2e"), {}, rt::Value("On screen"), {}, {}, {}, {}, {});
  EXPECT_TRUE(closed);
  EXPECT_FALSE(device->InPreview());
}

}  // namespace
}  // namespace kw::e2e
