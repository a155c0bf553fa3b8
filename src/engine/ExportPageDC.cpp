#include "engine/ExportPageDC.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "engine/ExportReplay.h"
#include "platform/gdi/Dib.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/detail/Round.h"
#include "platform/runtime/Error.h"

namespace kw {

ExportPageDC::ExportPageDC(xp::ExportReceiver& receiver)
    : receiver_(receiver),
      textComments_(receiver.TakesTextComments()),
      everyMove_(receiver.TakesEveryMove()) {}

ExportPageDC::~ExportPageDC() {
  for (const auto& [original, copy] : fontCopies_) gdi::DeleteObject(copy);
}

void ExportPageDC::GoLive(const gdi::DC& model) {
  if (live_) return;
  const std::unique_ptr<gdi::EnhMetaFile> drawn = Close();
  live_ = true;
  // The replay reports an error that stops it itself.
  if (drawn && !ReplayPage(*drawn, model, receiver_)) intact_ = false;
}

bool ExportPageDC::Finish() {
  if (failed_) {
    failed_ = false;
    ReportReceiverError(std::move(error_));
    error_ = rt::Value();
  }
  return intact_;
}

template <class Call>
void ExportPageDC::Forward(Call&& call) {
  // A page whose receiver refused a call or failed gets nothing more, as its replay would stop.
  if (!intact_) return;
  try {
    if (!call()) {
      intact_ = false;
      return;
    }
  } catch (rt::BreakException& e) {
    error_ = std::move(e.value());
    failed_ = true;
    intact_ = false;
    return;
  } catch (const std::exception& e) {
    error_ = ReceiverFailure(e);
    failed_ = true;
    intact_ = false;
    return;
  }
  PumpExportMessages();
}

gdi::HGDIOBJ ExportPageDC::PlayedFont(gdi::HGDIOBJ h) {
  if (h.value & gdi::kStockHandleBit) return h;
  const auto font = std::static_pointer_cast<gdi::FontObject>(gdi::LookupObject(h));
  const size_t zero = font->font.lfFaceName.find('\0');
  if (zero == std::string::npos) return h;
  if (auto it = fontCopies_.find(h.value); it != fontCopies_.end()) return it->second;
  gdi::LOGFONT kept = font->font;
  kept.lfFaceName.resize(zero);
  const gdi::HGDIOBJ copy = gdi::CreateFontIndirect(kept);
  fontCopies_.emplace(h.value, copy);
  return copy;
}

gdi::HGDIOBJ ExportPageDC::SelectObject(gdi::HGDIOBJ h) {
  if (live_) {
    const std::shared_ptr<gdi::GdiObject> obj = gdi::LookupObject(h);
    if (!obj) return {};
    // Pens, brushes and fonts are recorded (stock ones by their number); a replay names each
    // of them to the receiver before it is selected.
    switch (obj->type()) {
      case gdi::OBJ_PEN:
        Forward([&] {
          receiver_.SetPen(h);
          return true;
        });
        break;
      case gdi::OBJ_BRUSH:
        Forward([&] {
          receiver_.SetBrush(h);
          return true;
        });
        break;
      case gdi::OBJ_FONT:
        // A font that playback could not make again is selected without a call, as a replay
        // finds no object for it.
        if (const gdi::HGDIOBJ played = PlayedFont(h))
          Forward([&] {
            receiver_.SetFont(played);
            return true;
          });
        break;
      default:
        break;
    }
  }
  return MetafileDC::SelectObject(h);
}

gdi::COLORREF ExportPageDC::SetTextColor(gdi::COLORREF c) {
  if (live_)
    Forward([&] {
      receiver_.SetTextColor(c & 0xFFFFFF);
      return true;
    });
  return MetafileDC::SetTextColor(c);
}

bool ExportPageDC::MoveToEx(int x, int y, gdi::POINT* old) {
  if (!live_) return MetafileDC::MoveToEx(x, y, old);
  // The most frequent call of a page (every text and frame moves first): the context's own
  // move, with nothing of the recording's between, and handed on only when a line follows if
  // that is all the receiver uses it for.
  if (everyMove_)
    Forward([&] {
      receiver_.MoveTo(x, y);
      return true;
    });
  else
    movePending_ = true, pendingMove_ = gdi::POINT{x, y};
  return DC::MoveToEx(x, y, old);
}

bool ExportPageDC::LineTo(int x, int y) {
  if (live_) {
    if (movePending_) {
      movePending_ = false;
      Forward([&] {
        receiver_.MoveTo(pendingMove_.x, pendingMove_.y);
        return true;
      });
    }
    Forward([&] {
      receiver_.LineTo(x, y);
      return true;
    });
  }
  return MetafileDC::LineTo(x, y);
}

bool ExportPageDC::Polygon(const gdi::POINT* pts, int n) {
  if (live_ && pts && n >= 2) {
    // The points as a polygon record holds them: pairs of 32-bit x, y.
    std::vector<int32_t> xy(2 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) xy[2 * i] = pts[i].x, xy[2 * i + 1] = pts[i].y;
    Forward([&] {
      return receiver_.Polygon(static_cast<uint32_t>(n),
                               reinterpret_cast<const uint8_t*>(xy.data()));
    });
  }
  return MetafileDC::Polygon(pts, n);
}

bool ExportPageDC::Rectangle(int l, int t, int r, int b) {
  if (live_) Forward([&] { return receiver_.Rectangle(l, t, r, b, false); });
  return MetafileDC::Rectangle(l, t, r, b);
}

bool ExportPageDC::RoundRect(int l, int t, int r, int b, int ew, int eh) {
  if (live_) Forward([&] { return receiver_.RoundRect(l, t, r, b, ew, eh); });
  return MetafileDC::RoundRect(l, t, r, b, ew, eh);
}

bool ExportPageDC::Ellipse(int l, int t, int r, int b) {
  if (live_) Forward([&] { return receiver_.Ellipse(l, t, r, b); });
  return MetafileDC::Ellipse(l, t, r, b);
}

bool ExportPageDC::ExtTextOut(int x, int y, std::uint32_t options, const gdi::RECT* rect,
                              const char* s, int n, const int* dx) {
  if (!live_) return MetafileDC::ExtTextOut(x, y, options, rect, s, n, dx);
  const gdi::FontInstance* font = currentFont();
  if (n < 0 || (!s && n > 0) || !font) return false;
  // The text's layout gives what a recording bounds it by, and moves the current position as
  // drawing it would; the receiver gets the top-left corner of those bounds.
  gdi::POINT corner;
  if (!LevelTextCorner(*font, x, y, s, n, dx, &corner)) {
    gdi::RECT bounds{};
    double advance = 0;
    gdi::TextCover cover;
    layoutText(x, y, options, rect, s, n, dx, &advance, &bounds, &cover);
    corner = gdi::POINT{bounds.left, bounds.top};
  }
  // One buffer for the texts of the page: most are longer than a string holds in itself.
  if (n > 0)
    text_.assign(s, static_cast<size_t>(n));
  else
    text_.clear();
  Forward([&] { return receiver_.ExtTextOut(*this, corner.y, corner.x, text_); });
  return true;
}

bool ExportPageDC::LevelTextCorner(const gdi::FontInstance& f, int x, int y, const char* s, int n,
                                   const int* dx, gdi::POINT* corner) {
  if (f.description().lfEscapement != 0) return false;
  if (justification_.count > 0 && justification_.extra != 0) return false;
  const std::uint32_t align = GetTextAlign();
  // A text drawn rightwards from its reference point with the font's own advances, which are
  // never negative, has its left edge there: its length moves neither the corner nor the
  // current position, and a length of 0 gives the same sums.
  double total = 0;
  if (dx || (align & (gdi::TA_RIGHT | gdi::TA_UPDATECP))) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(s);
    if (dx)
      for (int i = 0; i < n; ++i) total += dx[i];
    else
      for (int i = 0; i < n; ++i) total += f.advance(p[i]);
  }
  const gdi::TEXTMETRIC& tm = f.metrics();
  const gdi::POINT cp = GetCurrentPosition();
  const double rx = (align & gdi::TA_UPDATECP) ? cp.x : x;
  const double ry = (align & gdi::TA_UPDATECP) ? cp.y : y;
  double along, across;
  alignmentOffsets(align, total, tm, &along, &across);
  // The layout's sums for a level text, which runs along (1, -0) with "down" along (0, 1): the
  // steps by 0 and -0 it adds change no value but the sign of a zero, which no corner keeps, so
  // the reference point moves by the offsets alone and the cell's corners lie at the origin and
  // the text's end, over the ascent and down to the descent. The corner is the least of each.
  const double ox = rx + along, oy = ry + across;
  const double left = ox, right = ox + total;
  const double top = oy - tm.tmAscent, bottom = oy + tm.tmDescent;
  *corner = gdi::POINT{gdi::detail::FloorToInt(right < left ? right : left),
                       gdi::detail::FloorToInt(bottom < top ? bottom : top)};
  if (align & gdi::TA_UPDATECP) moveAlongText(total, 1.0, 0.0);
  return true;
}

bool ExportPageDC::SetTextJustification(int extra, int breakCount) {
  // Live, nothing is recorded any more: the context's own state alone takes it.
  const bool ok = live_ ? DC::SetTextJustification(extra, breakCount)
                        : MetafileDC::SetTextJustification(extra, breakCount);
  if (ok) justification_ = Justification{breakCount == 0 ? 0 : extra, breakCount};
  return ok;
}

int ExportPageDC::SaveDC() {
  savedJustification_.push_back(justification_);
  return MetafileDC::SaveDC();
}

bool ExportPageDC::RestoreDC(int level) {
  const bool ok = MetafileDC::RestoreDC(level);
  if (ok) {
    // The level the state went back to, counted as the context counts it.
    const size_t target = level < 0 ? savedJustification_.size() - static_cast<size_t>(-level)
                                    : static_cast<size_t>(level - 1);
    justification_ = savedJustification_[target];
    savedJustification_.resize(target);
  }
  return ok;
}

bool ExportPageDC::DrawDib(const gdi::Dib& dib, int xDest, int yDest, int wDest, int hDest,
                           int xSrc, int ySrc, int wSrc, int hSrc, std::uint32_t rop) {
  if (!live_)
    return MetafileDC::DrawDib(dib, xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc, rop);
  if (dib.empty() || wSrc == 0 || hSrc == 0 || wDest == 0 || hDest == 0) return false;
  ClampDibArgs(&xDest, &yDest, &wDest, &hDest, &xSrc, &ySrc, &wSrc, &hSrc);
  DibPart part;
  if (!PackDibPart(dib, xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc, &part)) return false;
  // A bitmap's answer does not stop the page.
  Forward([&] {
    receiver_.StretchDIB(part.bounds.left, part.bounds.top, part.bounds.right - part.bounds.left,
                         part.bounds.bottom - part.bounds.top, part.width, part.height,
                         part.packed.data(), static_cast<uint32_t>(part.packed.size()));
    return true;
  });
  return DC::DrawDib(dib, xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc, rop);
}

bool ExportPageDC::GdiComment(std::uint32_t size, const void* data) {
  if (!live_) return MetafileDC::GdiComment(size, data);
  if (size > 0 && !data) return false;
  if (size > (1u << 26)) return false;
  if (size < 4 || !textComments_) return true;
  // The text comments: six 32-bit words; a start comment too short for its box does not come
  // from text output, and other comments mean nothing to an export.
  uint32_t words[6];
  std::memcpy(words, data, 4);
  if (words[0] == gdi::kTextStartComment && size >= sizeof words) {
    std::memcpy(words, data, sizeof words);
    Forward([&] {
      receiver_.SetAlignment(words[1]);
      receiver_.TextStart(static_cast<int32_t>(words[2]), static_cast<int32_t>(words[3]),
                          static_cast<int32_t>(words[4]), static_cast<int32_t>(words[5]));
      return true;
    });
  } else if (words[0] == gdi::kTextEndComment) {
    Forward([&] { return receiver_.TextEnd(*this); });
  }
  return true;
}

}  // namespace kw
