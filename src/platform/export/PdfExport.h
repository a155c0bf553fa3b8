// The PDF export type: writes the exported pages into a PDF file through the drawing layer's
// PDF context, one PDF page per exported page, at the paper size the device reports.
#pragma once

#include <memory>
#include <string>

#include "platform/export/DrawingExport.h"
#include "platform/gdi/PdfDC.h"

namespace xp {

class PdfExport final : public DrawingExport {
 public:
  PdfExport() = default;
  ~PdfExport() override;

  std::string Pattern() const override { return "*.pdf"; }
  std::string PatternName() const override { return "PDF (*.pdf)"; }

  // Opens the file named by FileName; false (nothing written) when it cannot be opened.
  bool StartDoc(const ExportDocument& doc) override;
  void StartPage() override;
  bool EndPage() override;
  // The paper of the pages started from now on.
  void ResetDC(const ExportDocument& doc) override;
  void EndDoc() override;
  void AbortDoc() override;
  bool HasDestroy() const override { return true; }
  void Destroy() override;

  // The failure of the last document call ("" after success), and the pages written.
  std::string LastError() const override { return error_; }
  int PageCount() const { return dc_ ? dc_->pageCount() : 0; }

 private:
  gdi::DC* PageDC() override { return InPage() ? dc_.get() : nullptr; }
  // The page's context is dc_, which writes plain texts without laying them out in full.
  void PageText(gdi::DC&, int x, int y, const std::string& text) override {
    dc_->PlainTextOut(x, y, text.data(), static_cast<int>(text.size()));
  }

  // Sets the paper and the origin at the print area's corner for the next page.
  void Place(const ExportDocument& doc);
  bool InPage() const { return dc_ && inPage_; }

  std::unique_ptr<gdi::PdfDC> dc_;
  ExportDocument doc_;
  bool inPage_ = false;
  std::string error_;
};

}  // namespace xp
