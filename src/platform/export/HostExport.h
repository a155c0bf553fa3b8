// A host's own export object: an object of any class that offers the export calls by name
// (FileName, GetFileName, StartDoc, StartPage, MFStructure, EndPage, ResetDC, EndDoc, AbortDoc
// and optionally Destroy) is driven through this adapter like the library's export types. The
// replayed drawing goes by name to the object that MFStructure answers (the host object itself
// when it answers no object): MoveTo, LineTo, SetPen, SetBrush, SetFont, SetTextColor,
// SetAlignment, TextStart, TextEnd, ExtTextOut, Rectangle, RoundRect, Ellipse, Polygon,
// Polygon16, StretchDIB. GDI handles go as numbers, device contexts and memory as pointers.
// A call the object lacks raises the runtime's no-method error, as any call by name does.
#pragma once

#include <string>

#include "platform/export/ExportObject.h"

namespace xp {

class HostExport final : public ExportObject, private ExportReceiver {
 public:
  explicit HostExport(rt::ObjectRef host) : host_(std::move(host)) {}

  // True when the object offers StartDoc by name (what makes it an export object).
  static bool Offers(const rt::ObjectRef& object);
  const rt::ObjectRef& Host() const { return host_; }

  const std::string& FileName() const override;
  void SetFileName(std::string name) override;
  std::string GetFileName(gui::Window* owner) override;
  std::string Pattern() const override { return "*.*"; }
  std::string PatternName() const override { return "*.*"; }

  bool StartDoc(const ExportDocument& doc) override;
  void StartPage() override;
  // Asks MFStructure for the receiver of the page's drawing.
  ExportReceiver& Receiver() override;
  bool EndPage() override;
  void ResetDC(const ExportDocument& doc) override;
  void EndDoc() override;
  void AbortDoc() override;
  bool HasDestroy() const override;
  void Destroy() override;

  // The device handed to StartDoc (an object or NIL).
  void SetDevice(rt::Value device) { device_ = std::move(device); }

 private:
  rt::Value Call(const rt::Value& to, const char* name, std::initializer_list<rt::Value> args);
  bool Used(const char* name, std::initializer_list<rt::Value> args);

  void MoveTo(int32_t x, int32_t y) override;
  void LineTo(int32_t x, int32_t y) override;
  void SetPen(gdi::HGDIOBJ pen) override;
  void SetBrush(gdi::HGDIOBJ brush) override;
  void SetFont(gdi::HGDIOBJ font) override;
  void SetTextColor(uint32_t color) override;
  void SetAlignment(uint32_t alignment) override;
  void TextStart(int32_t left, int32_t top, int32_t width, int32_t height) override;
  bool TextEnd(gdi::DC& dc) override;
  bool ExtTextOut(gdi::DC& dc, int32_t top, int32_t left, const std::string& text) override;
  bool Rectangle(int32_t l, int32_t t, int32_t r, int32_t b, bool rounded) override;
  bool RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t w, int32_t h) override;
  bool Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) override;
  bool Polygon(uint32_t count, const uint8_t* points) override;
  bool Polygon16(uint32_t count, const uint8_t* points) override;
  bool StretchDIB(int32_t x, int32_t y, int32_t w, int32_t h, int32_t srcW, int32_t srcH,
                  const uint8_t* bmi, uint32_t bytes) override;

  rt::ObjectRef host_;
  rt::Value receiver_;
  rt::Value device_;
  mutable std::string fileName_;
};

// The export object behind an object value: the object itself when it is one of the library's;
// for a host's object that offers the calls by name an adapter, the same one for as long as it is
// asked about the same object; null otherwise.
ExportObject* AsExportObject(const rt::ObjectRef& object);

}  // namespace xp
