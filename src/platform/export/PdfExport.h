// The PDF export type: writes the exported pages into a PDF file through the drawing layer's
// PDF context, one PDF page per exported page, at the paper size the device reports.
#pragma once

#include <memory>
#include <string>

#include "platform/export/ExportObject.h"
#include "platform/gdi/PdfDC.h"

namespace xp {

class PdfExport final : public ExportObject, private ExportReceiver {
 public:
  PdfExport() = default;
  ~PdfExport() override;

  std::string Pattern() const override { return "*.pdf"; }
  std::string PatternName() const override { return "PDF (*.pdf)"; }

  // Opens the file named by FileName; false (nothing written) when it cannot be opened.
  bool StartDoc(const ExportDocument& doc) override;
  void StartPage() override;
  ExportReceiver& Receiver() override { return *this; }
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
  void MoveTo(int32_t x, int32_t y) override;
  void LineTo(int32_t x, int32_t y) override;
  void SetPen(gdi::HGDIOBJ pen) override;
  void SetBrush(gdi::HGDIOBJ brush) override;
  void SetFont(gdi::HGDIOBJ font) override;
  void SetTextColor(uint32_t color) override;
  bool ExtTextOut(gdi::DC& dc, int32_t top, int32_t left, const std::string& text) override;
  bool Rectangle(int32_t l, int32_t t, int32_t r, int32_t b, bool rounded) override;
  bool RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t w, int32_t h) override;
  bool Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) override;
  bool Polygon(uint32_t count, const uint8_t* points) override;
  bool Polygon16(uint32_t count, const uint8_t* points) override;
  bool StretchDIB(int32_t x, int32_t y, int32_t w, int32_t h, int32_t srcW, int32_t srcH,
                  const uint8_t* bmi, uint32_t bytes) override;

  // Sets the paper and the origin at the print area's corner for the next page.
  void Place(const ExportDocument& doc);
  bool InPage() const { return dc_ && inPage_; }

  std::unique_ptr<gdi::PdfDC> dc_;
  ExportDocument doc_;
  bool inPage_ = false;
  std::string error_;
};

}  // namespace xp
