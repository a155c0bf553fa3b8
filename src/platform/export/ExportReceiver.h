// What receives the drawing of an exported page: the replay of a page recording turns each
// record that matters into one call here. Coordinates are the page's logical pixels (the
// resolution given to StartDoc), with (0, 0) at the top-left corner of the print area.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

namespace xp {

class ExportReceiver {
 public:
  virtual ~ExportReceiver() = default;

  // True when the calls may run the host's code, which may install an error block of its own
  // and leave it in force; the replay then puts its trapping block back before every record.
  virtual bool RunsHostCode() const { return true; }
  // True when the calls read more of the `dc` they are given than its objects, colours and
  // mapping (its current position, or what was drawn on it); only then does the replay draw the
  // page's text and shapes into that context as well.
  virtual bool ReadsDrawing() const { return true; }
  // A receiver that answers false to both may get each page while it is drawn instead of by a
  // replay of its recording: the same calls with the same arguments, `dc` then being the page's
  // own context. Its failures must then be exceptions, never runtime errors.
  // False when SetAlignment, TextStart and TextEnd do nothing and TextEnd answers true: a page
  // handed on while it is drawn then leaves those calls out.
  virtual bool TakesTextComments() const { return true; }
  // False when MoveTo does nothing but set where the next LineTo starts: a page handed on while
  // it is drawn then gets the last MoveTo before each LineTo, just before it, and no other.
  virtual bool TakesEveryMove() const { return true; }

  // Answers of the calls marked "used" decide whether the page's replay goes on (true) or stops;
  // the others are not read. A receiver may raise a runtime error: it stops the page's replay and
  // goes to the error handler that was in force.
  virtual void MoveTo(int32_t x, int32_t y) { (void)x, (void)y; }
  virtual void LineTo(int32_t x, int32_t y) { (void)x, (void)y; }
  // The handles stay valid while the page is replayed.
  virtual void SetPen(gdi::HGDIOBJ pen) { (void)pen; }
  virtual void SetBrush(gdi::HGDIOBJ brush) { (void)brush; }
  virtual void SetFont(gdi::HGDIOBJ font) { (void)font; }
  virtual void SetTextColor(uint32_t color) { (void)color; }
  // Before the texts of one text object: its alignment code and box.
  virtual void SetAlignment(uint32_t alignment) { (void)alignment; }
  virtual void TextStart(int32_t left, int32_t top, int32_t width, int32_t height) {
    (void)left, (void)top, (void)width, (void)height;
  }
  // After them (used). `dc` holds the page's current pen, brush, font and colours.
  virtual bool TextEnd(gdi::DC& dc) {
    (void)dc;
    return true;
  }
  // One text record (used): the top and left of what it drew, and its 8-bit text.
  virtual bool ExtTextOut(gdi::DC& dc, int32_t top, int32_t left, const std::string& text) {
    (void)dc, (void)top, (void)left, (void)text;
    return true;
  }
  // Shapes (used).
  virtual bool Rectangle(int32_t l, int32_t t, int32_t r, int32_t b, bool rounded) {
    (void)l, (void)t, (void)r, (void)b, (void)rounded;
    return true;
  }
  virtual bool RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t w, int32_t h) {
    (void)l, (void)t, (void)r, (void)b, (void)w, (void)h;
    return true;
  }
  virtual bool Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) {
    (void)l, (void)t, (void)r, (void)b;
    return true;
  }
  // `points`: `count` pairs of 32-bit (Polygon) or 16-bit (Polygon16) little-endian x, y; valid
  // only during the call.
  virtual bool Polygon(uint32_t count, const uint8_t* points) {
    (void)count, (void)points;
    return true;
  }
  virtual bool Polygon16(uint32_t count, const uint8_t* points) {
    (void)count, (void)points;
    return true;
  }
  // A bitmap into the box; `bmi` is the bitmap's header followed by its bits, `bytes` long. The
  // answer is not read.
  virtual bool StretchDIB(int32_t x, int32_t y, int32_t w, int32_t h, int32_t srcW, int32_t srcH,
                          const uint8_t* bmi, uint32_t bytes) {
    (void)x, (void)y, (void)w, (void)h, (void)srcW, (void)srcH, (void)bmi, (void)bytes;
    return true;
  }
};

}  // namespace xp
