#include "engine/ExportPageDC.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "engine/ExportReplay.h"
#include "platform/gdi/Dib.h"
#include "platform/runtime/Error.h"

namespace kw {

ExportPageDC::ExportPageDC(xp::ExportReceiver& receiver) : receiver_(receiver) {}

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
        Forward([&] {
          receiver_.SetFont(PlayedFont(h));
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
  if (live_)
    Forward([&] {
      receiver_.MoveTo(x, y);
      return true;
    });
  return MetafileDC::MoveToEx(x, y, old);
}

bool ExportPageDC::LineTo(int x, int y) {
  if (live_)
    Forward([&] {
      receiver_.LineTo(x, y);
      return true;
    });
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
  if (n < 0 || (!s && n > 0) || !currentFont()) return false;
  // The text's layout gives what a recording bounds it by, and moves the current position as
  // drawing it would; the receiver gets the top-left corner of those bounds.
  gdi::RECT bounds{};
  double advance = 0;
  gdi::TextCover cover;
  layoutText(x, y, options, rect, s, n, dx, &advance, &bounds, &cover);
  Forward([&] {
    return receiver_.ExtTextOut(*this, bounds.top, bounds.left,
                                n > 0 ? std::string(s, static_cast<size_t>(n)) : std::string());
  });
  return true;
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
  if (size < 4) return true;
  // The text comments: six 32-bit words; a start comment too short for its box does not come
  // from text output, and other comments mean nothing to an export.
  uint32_t words[6] = {};
  std::memcpy(words, data, std::min<size_t>(size, sizeof words));
  if (words[0] == gdi::kTextStartComment && size >= sizeof words) {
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
