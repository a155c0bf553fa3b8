#include "platform/export/PdfExport.h"

#include <cmath>

namespace xp {

namespace {

int Round(double v) {
  return static_cast<int>(std::lround(v));
}

gdi::PageSize PaperOf(const ExportDocument& doc) {
  return gdi::PageSize{Round(doc.paperWidthInches * 254), Round(doc.paperLengthInches * 254)};
}

}  // namespace

PdfExport::~PdfExport() {
  Destroy();
}

bool PdfExport::StartDoc(const ExportDocument& doc) {
  error_.clear();
  doc_ = doc;
  if (FileName().empty()) {
    error_ = "no file name";
    return false;
  }
  gdi::PdfSetup setup;
  setup.path = FileName();
  setup.page = PaperOf(doc);
  // The page's logical pixels are the context's device pixels, so what the replay passes
  // needs no scaling.
  setup.dpi = doc.hPixelsPerInch > 0 ? doc.hPixelsPerInch : 96;
  setup.pdf.title = doc.docName;
  dc_ = std::make_unique<gdi::PdfDC>(setup);
  if (dc_->StartDoc(gdi::DocInfo{doc.docName, FileName()}) <= 0) {
    error_ = dc_->lastError();
    dc_.reset();
    return false;
  }
  return true;
}

void PdfExport::Place(const ExportDocument& doc) {
  DrawingExport::Place(*dc_, doc, doc.hPixelsPerInch, doc.vPixelsPerInch);
}

void PdfExport::StartPage() {
  if (!dc_) return;
  inPage_ = dc_->StartPage() > 0;
  if (inPage_) Place(doc_);
}

bool PdfExport::EndPage() {
  if (!InPage()) return false;
  ReleaseObjects(*dc_);
  inPage_ = false;
  return dc_->EndPage() >= 0;
}

void PdfExport::ResetDC(const ExportDocument& doc) {
  doc_ = doc;
  if (dc_) dc_->SetPageSize(PaperOf(doc));
}

void PdfExport::EndDoc() {
  if (!dc_) return;
  if (inPage_) EndPage();
  if (dc_->EndDoc() < 0) error_ = dc_->lastError();
  dc_.reset();
}

void PdfExport::AbortDoc() {
  if (!dc_) return;
  inPage_ = false;
  dc_->AbortDoc();
  dc_.reset();
}

void PdfExport::Destroy() {
  if (dc_) AbortDoc();
}

}  // namespace xp
