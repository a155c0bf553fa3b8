// The context an export page is drawn on when the export object draws the page itself (the
// built-in types): instead of a recording that is replayed once the page is finished, each
// drawing call is handed straight to the export object's receiver as the one call its replayed
// record would have made, with the same arguments (text placed at the top-left corner of what
// the recording bounds it by, the same objects and colours, the text comments), in the same
// order.
//
// Until the page is started on the export object the context records as a page recording does,
// so that what the owner draws while it is positioned (object selections, or whole pages it runs
// through and clears) reaches the page only as the replay would bring it; GoLive replays that
// part and from then on hands every call on at once.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/export/ExportReceiver.h"
#include "platform/gdi/MetafileDC.h"
#include "platform/runtime/Value.h"

namespace kw {

class ExportPageDC final : public gdi::MetafileDC {
 public:
  // `receiver` must outlive the context.
  explicit ExportPageDC(xp::ExportReceiver& receiver);
  ~ExportPageDC() override;

  // Replays what was recorded so far into the receiver (through a measuring context like
  // `model`), then hands every call on. Nothing happens when the context is live already.
  void GoLive(const gdi::DC& model);
  bool live() const { return live_; }
  // The end of the page: true when the receiver took every call. A receiver's error that
  // stopped the page is handed to the error block in force now.
  bool Finish();

  bool KeepsDrawing() const override { return live_ || MetafileDC::KeepsDrawing(); }
  gdi::HGDIOBJ SelectObject(gdi::HGDIOBJ h) override;
  gdi::COLORREF SetTextColor(gdi::COLORREF c) override;
  bool MoveToEx(int x, int y, gdi::POINT* old = nullptr) override;
  bool LineTo(int x, int y) override;
  bool Polygon(const gdi::POINT* pts, int n) override;
  bool Rectangle(int l, int t, int r, int b) override;
  bool RoundRect(int l, int t, int r, int b, int ew, int eh) override;
  bool Ellipse(int l, int t, int r, int b) override;
  bool ExtTextOut(int x, int y, std::uint32_t options, const gdi::RECT* rect, const char* s, int n,
                  const int* dx) override;
  bool DrawDib(const gdi::Dib& dib, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc,
               int wSrc, int hSrc, std::uint32_t rop = gdi::SRCCOPY) override;
  bool GdiComment(std::uint32_t size, const void* data) override;
  bool UsesTextComments() const override { return !live_ || textComments_; }
  bool SetTextJustification(int extra, int breakCount) override;
  int SaveDC() override;
  bool RestoreDC(int level) override;

 private:
  // Where a level text without justification lies: the top-left corner of the bounds that the
  // text's layout gives it, found from its advances alone; the current position moves along it
  // as the layout moves it. False, with nothing done, for a turned or justified text, which is
  // laid out in full.
  bool LevelTextCorner(const gdi::FontInstance& f, int x, int y, const char* s, int n,
                       const int* dx, gdi::POINT* corner);
  // Hands one call on while the page goes through: `call` answers false to stop the page (a
  // "used" answer). A failure stops it too and is kept for Finish.
  template <class Call>
  void Forward(Call&& call);
  // The handle the receiver gets for a selected font: the font itself, or a copy of what a
  // recording keeps of its description when that is less (a face name cut at a zero byte).
  gdi::HGDIOBJ PlayedFont(gdi::HGDIOBJ h);

  xp::ExportReceiver& receiver_;
  const bool textComments_;  // whether the receiver does anything with the text comments
  const bool everyMove_;     // whether it takes moves that no line follows
  // A move not handed on yet: it goes to the receiver just before the next line.
  bool movePending_ = false;
  gdi::POINT pendingMove_;
  bool live_ = false;
  bool intact_ = true;
  bool failed_ = false;
  rt::Value error_;
  std::unordered_map<std::uint32_t, gdi::HGDIOBJ> fontCopies_;
  std::string text_;
  // The justification in force, saved and restored with the context's state.
  struct Justification {
    int extra = 0, count = 0;
  };
  Justification justification_;
  std::vector<Justification> savedJustification_;
};

}  // namespace kw
