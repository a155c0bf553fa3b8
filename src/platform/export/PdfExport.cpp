#include "platform/export/PdfExport.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/Dib.h"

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
  dc_->SetViewportOrgEx(Round(doc.leftMargin * doc.hPixelsPerInch),
                        Round(doc.topMargin * doc.vPixelsPerInch));
  dc_->SetBkMode(gdi::TRANSPARENT);
}

void PdfExport::StartPage() {
  if (!dc_) return;
  inPage_ = dc_->StartPage() > 0;
  if (inPage_) Place(doc_);
}

bool PdfExport::EndPage() {
  if (!InPage()) return false;
  // The replay's objects go with its page; the context lets go of them here.
  dc_->SelectObject(gdi::GetStockObject(gdi::BLACK_PEN));
  dc_->SelectObject(gdi::GetStockObject(gdi::WHITE_BRUSH));
  dc_->SelectObject(gdi::GetStockObject(gdi::SYSTEM_FONT));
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

void PdfExport::MoveTo(int32_t x, int32_t y) {
  if (InPage()) dc_->MoveToEx(x, y);
}
void PdfExport::LineTo(int32_t x, int32_t y) {
  if (InPage()) dc_->LineTo(x, y);
}
void PdfExport::SetPen(gdi::HGDIOBJ pen) {
  if (InPage()) dc_->SelectObject(pen);
}
void PdfExport::SetBrush(gdi::HGDIOBJ brush) {
  if (InPage()) dc_->SelectObject(brush);
}
void PdfExport::SetFont(gdi::HGDIOBJ font) {
  if (InPage()) dc_->SelectObject(font);
}
void PdfExport::SetTextColor(uint32_t color) {
  if (InPage()) dc_->SetTextColor(color);
}

bool PdfExport::ExtTextOut(gdi::DC&, int32_t top, int32_t left, const std::string& text) {
  if (!InPage()) return false;
  dc_->ExtTextOut(left, top, 0, nullptr, text.data(), static_cast<int>(text.size()), nullptr);
  return true;
}

bool PdfExport::Rectangle(int32_t l, int32_t t, int32_t r, int32_t b, bool) {
  return InPage() && dc_->Rectangle(l, t, r, b);
}
bool PdfExport::RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t w, int32_t h) {
  return InPage() && dc_->RoundRect(l, t, r, b, w, h);
}
bool PdfExport::Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) {
  return InPage() && dc_->Ellipse(l, t, r, b);
}

bool PdfExport::Polygon(uint32_t count, const uint8_t* points) {
  if (!InPage()) return false;
  std::vector<gdi::POINT> pts(count);
  for (uint32_t i = 0; i < count; ++i) {
    int32_t xy[2];
    std::memcpy(xy, points + 8 * size_t{i}, 8);
    pts[i] = gdi::POINT{xy[0], xy[1]};
  }
  return dc_->Polygon(pts.data(), static_cast<int>(count));
}

bool PdfExport::Polygon16(uint32_t count, const uint8_t* points) {
  if (!InPage()) return false;
  std::vector<gdi::POINT> pts(count);
  for (uint32_t i = 0; i < count; ++i) {
    int16_t xy[2];
    std::memcpy(xy, points + 4 * size_t{i}, 4);
    pts[i] = gdi::POINT{xy[0], xy[1]};
  }
  return dc_->Polygon(pts.data(), static_cast<int>(count));
}

bool PdfExport::StretchDIB(int32_t x, int32_t y, int32_t w, int32_t h, int32_t srcW, int32_t srcH,
                           const uint8_t* bmi, uint32_t bytes) {
  if (!InPage()) return false;
  gdi::Dib dib;
  std::string error;
  if (!gdi::Dib::DecodePacked(bmi, bytes, &dib, &error)) return false;
  return dc_->DrawDib(dib, x, y, w, h, 0, 0, srcW, srcH);
}

}  // namespace xp
