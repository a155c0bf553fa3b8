// The base of export types that draw each page on a device context of the drawing layer (PDF,
// PNG): the replayed drawing calls go straight to the page's context.
#pragma once

#include <string>

#include "platform/export/ExportObject.h"

namespace xp {

class DrawingExport : public ExportObject, protected ExportReceiver {
 public:
  ExportReceiver& Receiver() override { return *this; }

 protected:
  // The context of the page under way; null between pages (the calls then draw nothing and
  // the used answers are false).
  virtual gdi::DC* PageDC() = 0;
  // Draws one replayed text at (x, y) on the page's context `dc` with its alignment and font, as
  // ExtTextOut without options or spacing; a type whose context has a quicker way to the same
  // drawing uses it.
  virtual void PageText(gdi::DC& dc, int x, int y, const std::string& text) {
    dc.ExtTextOut(x, y, 0, nullptr, text.data(), static_cast<int>(text.size()), nullptr);
  }

  // Places the page's origin at the print area's corner of `doc`, in the context's own units
  // at `unitsPerInch`, and sets transparent text backgrounds.
  static void Place(gdi::DC& dc, const ExportDocument& doc, double unitsPerInchX,
                    double unitsPerInchY);
  // Lets go of the replay's objects (they go with the page).
  static void ReleaseObjects(gdi::DC& dc);

  bool RunsHostCode() const override { return false; }
  bool ReadsDrawing() const override { return false; }
  bool TakesTextComments() const override { return false; }
  bool TakesEveryMove() const override { return false; }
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
};

}  // namespace xp
