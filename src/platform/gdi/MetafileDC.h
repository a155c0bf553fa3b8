#pragma once
// The page recorder: a DC that stores every call as enhanced-metafile records, with the display
// (or a given reference) for measuring, and bounds gathered automatically. Objects are written
// as creation records the first time they are selected (CREATEPEN, CREATEBRUSHINDIRECT,
// EXTCREATEFONTINDIRECTW), stock objects as selections with the stock bit, and a deletion of a
// recorded object writes DELETEOBJECT.

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/gdi/Metafile.h"

namespace gdi {

class MetafileDC : public DC, private ObjectDeleteObserver {
 public:
  // A recording with the screen as reference (CreateEnhMetaFile(NULL, ...)).
  MetafileDC();
  // A recording measured as on a given device.
  explicit MetafileDC(const DeviceCaps& reference);
  ~MetafileDC() override;

  // Ends the recording and answers the page; the DC records nothing more afterwards (calls
  // still answer as on a measuring DC). Answers null when called twice.
  std::unique_ptr<EnhMetaFile> Close();
  bool closed() const { return closed_; }
  bool KeepsDrawing() const override { return !closed_; }

  int SetMapMode(int mode) override;
  bool SetWindowOrgEx(int x, int y, POINT* old = nullptr) override;
  bool SetWindowExtEx(int cx, int cy, SIZE* old = nullptr) override;
  bool SetViewportOrgEx(int x, int y, POINT* old = nullptr) override;
  bool SetViewportExtEx(int cx, int cy, SIZE* old = nullptr) override;
  HGDIOBJ SelectObject(HGDIOBJ h) override;
  COLORREF SetTextColor(COLORREF c) override;
  COLORREF SetBkColor(COLORREF c) override;
  int SetBkMode(int mode) override;
  std::uint32_t SetTextAlign(std::uint32_t align) override;
  int SetROP2(int rop) override;
  int SetPolyFillMode(int mode) override;
  bool SetTextJustification(int extra, int breakCount) override;
  int SaveDC() override;
  bool RestoreDC(int level) override;
  int SelectClipRgn(HRGN rgn) override;
  int ExtSelectClipRgn(HRGN rgn, int mode) override;
  int IntersectClipRect(int l, int t, int r, int b) override;
  int ExcludeClipRect(int l, int t, int r, int b) override;
  int SetMetaRgn() override;
  bool MoveToEx(int x, int y, POINT* old = nullptr) override;
  bool LineTo(int x, int y) override;
  bool Polyline(const POINT* pts, int n) override;
  bool Polygon(const POINT* pts, int n) override;
  bool Rectangle(int l, int t, int r, int b) override;
  bool RoundRect(int l, int t, int r, int b, int ew, int eh) override;
  bool Ellipse(int l, int t, int r, int b) override;
  bool Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) override;
  bool Chord(int l, int t, int r, int b, int x1, int y1, int x2, int y2) override;
  bool FillRect(const RECT& r, HBRUSH brush) override;
  bool FrameRect(const RECT& r, HBRUSH brush) override;
  bool FillRgn(HRGN rgn, HBRUSH brush) override;
  bool PatBlt(int x, int y, int w, int h, std::uint32_t rop) override;
  bool ExtTextOut(int x, int y, std::uint32_t options, const RECT* rect, const char* s, int n,
                  const int* dx) override;
  bool DrawDib(const Dib& dib, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc,
               int wSrc, int hSrc, std::uint32_t rop = SRCCOPY) override;
  bool GdiComment(std::uint32_t size, const void* data) override;

 protected:
  // What a bitmap record keeps of a DrawDib: the source part packed as a DIB (its header, then
  // its bits, or a whole JPEG picture as its stream), the part's size, the destination (mirrored
  // sources made into mirrored destinations) and the box it covers.
  struct DibPart {
    std::vector<std::uint8_t> packed;
    std::size_t headerSize = 40;
    int width = 0, height = 0;
    int x = 0, y = 0, w = 0, h = 0;
    RECT bounds;
  };
  // The part of a DrawDib with arguments as ClampDibArgs left them; false when the source
  // rectangle holds no pixel of the bitmap (nothing is recorded, the call answers false).
  static bool PackDibPart(const Dib& dib, int xDest, int yDest, int wDest, int hDest, int xSrc,
                          int ySrc, int wSrc, int hSrc, DibPart* part);
  // Brings DrawDib's arguments into the range a recording keeps.
  static void ClampDibArgs(int* xDest, int* yDest, int* wDest, int* hDest, int* xSrc, int* ySrc,
                           int* wSrc, int* hSrc);

  // Nothing is drawn; the primitives only widen the bounds.
  void DeviceShape(const gdi::DeviceShape& shape, const DrawState& state) override;
  void DevicePolyline(const POINT* pts, int n, const DrawState& state) override;
  void DeviceFillRegion(const Region& rgn, const DeviceBrush& brush,
                        const DrawState& state) override;
  void DeviceText(const DeviceTextRun& run, const DrawState& state) override;
  void DeviceStretchDib(const Dib& dib, const RECT& src, const RECT& dest, std::uint32_t rop,
                        const DrawState& state) override;
  void DevicePatBlt(const RECT& r, std::uint32_t rop, const DrawState& state) override;

 private:
  void OnObjectDeleted(HGDIOBJ h) override;
  class Writer;
  bool recording() const { return !closed_; }
  // The metafile object index of a handle, writing its creation record when new; 0x80000000|n
  // for stock objects; -1 when it cannot be recorded.
  std::int64_t objectIndex(HGDIOBJ h);
  void widen(const RECT& deviceBox);  // inclusive-exclusive box in device pixels
  void widen(const TextCover& cover);
  void emitRegion(std::uint32_t type, const Region& rgn, std::uint32_t extra1, int mode);

  std::unique_ptr<Writer> w_;
  bool closed_ = false;
  std::unordered_map<std::uint32_t, std::uint32_t> indexOf_;  // handle value -> object index
  std::vector<bool> slotUsed_;                                // slot 0 is the metafile itself
  RECT bounds_{0, 0, -1, -1};
  bool anyBounds_ = false;
};

}  // namespace gdi
