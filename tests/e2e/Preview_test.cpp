// The preview window over a written report and a real DBF: page 1 shows as the window opens,
// the page buttons page through the report, the page drawn in the window is the page the device
// recorded, and Print from the preview prints every page of the same run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "E2eFixture.h"
#include "PreviewListing.h"
#include "RecordedTexts.h"
#include "core/Tokenizer.h"
#include "engine/PtrDevice.h"
#include "platform/gdi/ImageDC.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/PrinterCatalogue.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/Paint.h"
#include "platform/gui/ShellWindow.h"
#include "ui/kwPrintPreviewDlg.h"
#include "ui/kwPrintPreviewMDI.h"

namespace kw::e2e {
namespace {

class Preview : public E2eTest {
 protected:
  std::string WriteListing(int n) {
    WriteTable("items.dbf", ListingFields(), ListingRows(n));
    return WriteReport("listing.rpt", ListingSpec());
  }
  // Runs `steps` one per idle turn of the preview dialog.
  void Steps(std::vector<std::function<void(kwPrintPreviewDlg&, gui::ModalDriver&)>> steps) {
    auto at = std::make_shared<size_t>(0);
    desktop_->AddResponder(kPreviewDialogName, [steps, at](gui::ModalDriver& d) {
      auto& w = dynamic_cast<kwPrintPreviewDlg&>(d.Modal());
      if (*at >= steps.size()) {
        ADD_FAILURE() << "the preview stayed open";
        d.End(0);
        return true;
      }
      steps[(*at)++](w, d);
      return true;
    });
  }
};

// The texts recorded on the page on show.
std::vector<std::string> Texts(const gdi::EnhMetaFile* page) {
  return RecordedTextsOnly(page);
}

bool Has(const std::vector<std::string>& texts, const std::string& t) {
  return std::find(texts.begin(), texts.end(), t) != texts.end();
}

TEST_F(Preview, PagesThroughTheReportAndPrintsItFromThePreview) {
  auto report = Open(WriteListing(120));
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  auto* device = dynamic_cast<PtrDevice*>(report->PrinterDevice());
  ASSERT_NE(device, nullptr);
  device->SetPromptForPrintDlg(false);
  int last = 0;
  Steps({
      [&](kwPrintPreviewDlg& w, gui::ModalDriver& d) {
        // The report counts its pages: the text names the total.
        EXPECT_EQ(w.PageNoCaption(), "Page 1 of " + std::to_string(device->TotalPageCount()));
        const auto texts = Texts(device->MetaHandle());
        EXPECT_TRUE(Has(texts, "Listing"));
        EXPECT_TRUE(Has(texts, "Row1"));
        EXPECT_TRUE(Has(texts, "Footer 1"));
        d.Click(kPreviewNext);
      },
      [&](kwPrintPreviewDlg& w, gui::ModalDriver& d) {
        EXPECT_EQ(w.PageNoCaption(), "Page 2 of " + std::to_string(device->TotalPageCount()));
        EXPECT_TRUE(Has(Texts(device->MetaHandle()), "Footer 2"));
        d.Click(kPreviewLast);
      },
      [&](kwPrintPreviewDlg& w, gui::ModalDriver&) {
        last = device->CurrentPageNumber();
        EXPECT_GT(last, 2);
        EXPECT_EQ(device->LastPageNumber(), last);
        EXPECT_TRUE(Has(Texts(device->MetaHandle()), "Row120"));
        EXPECT_FALSE(w.CommandEnabled(PreviewCommand::Next));
        w.SetZoom(2);
      },
      [&](kwPrintPreviewDlg& w, gui::ModalDriver& d) {
        // The page area shows the recorded page at 1:1, placed by the margins.
        w.ForcePaint();
        const gui::Rect b = *w.PageBox();
        const int lx = WinInt(device->LeftMargin() * device->LogPixelsPerInchX());
        const int ty = WinInt(device->TopMargin() * device->LogPixelsPerInchY());
        auto alone = gdi::ImageDC::Create(b.Width(), b.Height());
        alone->SetWindowOrgEx(-lx, -ty);
        alone->SetViewportOrgEx(-w.HOffset(), 1 - w.VOffset());
        gdi::PlayEnhMetaFile(*alone, *device->MetaHandle());
        int dark = 0, differ = 0;
        for (int y = 0; y < b.Height() - 1; ++y)
          for (int x = 0; x < b.Width(); ++x) {
            const gdi::COLORREF want = alone->GetPixel(x, y);
            dark += want != gdi::RGB(255, 255, 255);
            differ += gui::PixelAt(w, {b.left + x, b.top + y}) != want;
          }
        EXPECT_GT(dark, 100);
        EXPECT_EQ(differ, 0);
        d.Click(kPreviewPrint);
      },
  });
  const std::string pdf = Path("printed.pdf");
  report->PrintPreview(rt::Value("e2e"), rt::Value(pdf), rt::Value("Preview"), {}, {}, {}, {}, {});
  EXPECT_FALSE(device->InPreview());
  ASSERT_GT(last, 2);
  EXPECT_EQ(PdfPages(pdf), last);
  const std::vector<PdfLine> lines = PdfLines(pdf);
  ASSERT_NE(FindLine(lines, "Row120"), nullptr);
  EXPECT_EQ(FindLine(lines, "Row120")->page, last);
  EXPECT_NE(FindLine(lines, "Footer " + std::to_string(last)), nullptr);
}

// Export from the preview: the type and the file are asked for, then every page is exported in
// the same run of the report (one start, one end).
TEST_F(Preview, ExportFromThePreviewExportsEveryPage) {
  auto report = Open(WriteListing(120));
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  auto* device = dynamic_cast<PtrDevice*>(report->PrinterDevice());
  ASSERT_NE(device, nullptr);
  const std::string pdf = Path("exported.pdf");
  desktop_->AddResponder("kwExportTypeDlg", [](gui::ModalDriver& d) { return d.Click(gui::IDOK); });
  desktop_->AddResponder("SaveAsDialog", [pdf](gui::ModalDriver& d) {
    return d.SetText(gui::kFileNameEdit, pdf) && d.Click(gui::IDOK);
  });
  int last = 0;
  Steps({[&](kwPrintPreviewDlg&, gui::ModalDriver& d) { d.Click(kPreviewLast); },
         [&](kwPrintPreviewDlg&, gui::ModalDriver& d) {
           last = device->CurrentPageNumber();
           d.Click(kPreviewExport);
         }});
  report->PrintPreview(rt::Value("e2e"), {}, rt::Value("Preview"), {}, {}, {}, {}, {});
  EXPECT_FALSE(device->InPreview());
  EXPECT_FALSE(device->InExport());
  ASSERT_GT(last, 2);
  EXPECT_EQ(PdfPages(pdf), last);
  EXPECT_EQ(device->LastRun().kind, "export");
  EXPECT_TRUE(device->LastRun().completed);
  EXPECT_EQ(PdfPageLines(pdf, 1).front(), "Listing");
}

// A host with an MDI frame names the MDI preview: it opens among the frame's children and returns
// at once; Page Down and the toolbar's Print button drive it.
TEST_F(Preview, MdiPreviewInTheHostsFrame) {
  gui::ShellWindow frame(nullptr, gui::Rect::FromXYWH(0, 0, 1000, 800));
  frame.Show();
  const std::string rpt = WriteListing(120);
  auto report = KwReport::Create(&frame, rt::Value(rpt), rt::Value(Path("")), rt::Value());
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  auto* device = dynamic_cast<PtrDevice*>(report->PrinterDevice());
  ASSERT_NE(device, nullptr);
  device->SetPrinterByName(gdi::PrinterCatalogue::kPdfPrinterName);
  device->SetPromptForPrintDlg(false);
  const std::string pdf = Path("mdi.pdf");
  report->PrintPreview(rt::Value("e2e"), rt::Value(pdf), rt::Value("Preview"), {}, {}, {}, {},
                       rt::Value(rt::Symbol("kwPrintPreviewMDI")));
  desktop_->ProcessPending();
  ASSERT_EQ(frame.MdiChildren().size(), 1u);
  auto* w = dynamic_cast<kwPrintPreviewMDI*>(frame.MdiChildren().front());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(device->CurrentPageNumber(), 1);
  desktop_->SetFocus(w);
  desktop_->QueueKey(gui::VK_NEXT);
  desktop_->ProcessPending();
  EXPECT_EQ(device->CurrentPageNumber(), 2);
  EXPECT_TRUE(Has(Texts(device->MetaHandle()), "Footer 2"));
  const gui::Rect print = w->PreviewToolBar()->ButtonRect(kMenuPrint);
  desktop_->QueueClick(*w->PreviewToolBar(),
                       {(print.left + print.right) / 2, (print.top + print.bottom) / 2});
  desktop_->ProcessPending();
  EXPECT_FALSE(device->InPreview());
  EXPECT_TRUE(frame.MdiChildren().empty());
  EXPECT_GT(PdfPages(pdf), 2);
  report->Close();
}

TEST_F(Preview, HeadlessHostWithoutAnswersClosesThePreviewAfterPageOne) {
  auto report = Open(WriteListing(60));
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  auto* device = dynamic_cast<PtrDevice*>(report->PrinterDevice());
  ASSERT_NE(device, nullptr);
  report->PrintPreview(rt::Value("e2e"), {}, rt::Value("Preview"), {}, {}, {}, {}, {});
  EXPECT_FALSE(device->InPreview());
  ASSERT_FALSE(desktop_->Records().empty());
  const gui::ModalRecord& r = desktop_->Records().front();
  EXPECT_EQ(r.className, "kwPrintPreviewDlg");
  EXPECT_EQ(r.caption, "Preview");
  EXPECT_TRUE(r.byPolicy);
}

}  // namespace
}  // namespace kw::e2e
