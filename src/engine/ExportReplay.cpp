#include "engine/ExportReplay.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <string>

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/gui/Desktop.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Text.h"

namespace kw {

namespace {

// The text comments' data is six 32-bit words behind iType, nSize and cbData.
constexpr size_t kCommentData = 12;
constexpr uint32_t kCommentBytes = 24;

std::string Utf8Of(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string WideText(const gdi::MetaRecord& r) {
  const uint32_t n = r.u32(44);
  const uint32_t off = r.u32(48);
  if (n > (1u << 20) || !r.fits(off, size_t{n} * 2)) return {};
  std::u16string text(n, u'\0');
  for (uint32_t i = 0; i < n; ++i) text[i] = static_cast<char16_t>(r.i16(off + 2 * i));
  return NarrowText(text);
}

std::string ByteText(const gdi::MetaRecord& r) {
  const uint32_t n = r.u32(44);
  const uint32_t off = r.u32(48);
  if (!r.fits(off, n)) return {};
  return std::string(reinterpret_cast<const char*>(r.data() + off), n);
}

// The receiver call of one record; answers the flag that decides whether the record is played.
bool Dispatch(gdi::DC& dc, gdi::HandleTable& table, const gdi::MetaRecord& r,
              xp::ExportReceiver& receiver) {
  switch (r.type()) {
    case gdi::EMR_MOVETOEX:
      receiver.MoveTo(r.i32(8), r.i32(12));
      return true;
    case gdi::EMR_LINETO:
      receiver.LineTo(r.i32(8), r.i32(12));
      return true;
    case gdi::EMR_SELECTOBJECT: {
      const uint32_t index = r.u32(8);
      const gdi::HGDIOBJ h =
          (index & gdi::kStockHandleBit)
              ? gdi::GetStockObject(static_cast<int>(index & ~gdi::kStockHandleBit))
              : table.get(index);
      switch (gdi::GetObjectType(h)) {
        case gdi::OBJ_PEN:
          receiver.SetPen(h);
          break;
        case gdi::OBJ_BRUSH:
          receiver.SetBrush(h);
          break;
        case gdi::OBJ_FONT:
          receiver.SetFont(h);
          break;
        default:
          break;
      }
      return true;
    }
    case gdi::EMR_SETTEXTCOLOR:
      receiver.SetTextColor(r.u32(8));
      return true;
    case gdi::EMR_GDICOMMENT: {
      const uint32_t cb = r.u32(8);
      if (!r.fits(kCommentData, cb) || cb < 4) return true;
      const uint32_t marker = r.u32(kCommentData);
      if (marker == gdi::kTextStartComment) {
        // A start comment too short for its box does not come from text output.
        if (cb < kCommentBytes) return true;
        receiver.SetAlignment(r.u32(kCommentData + 4));
        receiver.TextStart(r.i32(kCommentData + 8), r.i32(kCommentData + 12),
                           r.i32(kCommentData + 16), r.i32(kCommentData + 20));
        return true;
      }
      if (marker == gdi::kTextEndComment) return receiver.TextEnd(dc);
      return true;
    }
    case gdi::EMR_EXTTEXTOUTA:
      return receiver.ExtTextOut(dc, r.i32(12), r.i32(8), ByteText(r));
    case gdi::EMR_EXTTEXTOUTW:
      return receiver.ExtTextOut(dc, r.i32(12), r.i32(8), WideText(r));
    case gdi::EMR_RECTANGLE:
      return receiver.Rectangle(r.i32(8), r.i32(12), r.i32(16), r.i32(20), false);
    case gdi::EMR_ROUNDRECT:
      return receiver.RoundRect(r.i32(8), r.i32(12), r.i32(16), r.i32(20), r.i32(24), r.i32(28));
    case gdi::EMR_ELLIPSE:
      return receiver.Ellipse(r.i32(8), r.i32(12), r.i32(16), r.i32(20));
    case gdi::EMR_POLYGON: {
      const uint32_t n = r.u32(24);
      // The points must lie inside the record: a count that claims more is damage.
      if (!r.fits(28, size_t{n} * 8)) return false;
      return receiver.Polygon(n, r.data() + 28);
    }
    case gdi::EMR_POLYGON16: {
      const uint32_t n = r.u32(24);
      if (!r.fits(28, size_t{n} * 4)) return false;
      return receiver.Polygon16(n, r.data() + 28);
    }
    default:
      return true;
  }
}

// The host's waiting window messages are handled on a time budget rather than after every
// record: a page holds thousands of records, and one pass over the window tree costs far more
// than a record. 50 ms keeps the export box painted and its Cancel button as quick to answer.
constexpr std::chrono::milliseconds kPumpInterval{50};

// `hostBlock`, when given, is the error block the host's handlers run under (the replay has
// its own installed meanwhile).
void PumpOnBudget(const rt::BlockRef* hostBlock) {
  // Even reading the clock costs more than a record; it is read every 64 records.
  static unsigned records = 0;
  if (++records % 64 != 0 || !gui::PumpDue(kPumpInterval)) return;
  if (hostBlock) {
    rt::ErrorBlockGuard host(*hostBlock);
    gui::ApplicationExec(gui::EXECWHILEEVENT);
  } else {
    gui::ApplicationExec(gui::EXECWHILEEVENT);
  }
}

void ReportToPrevious(const rt::BlockRef& previous, rt::Value error) {
  if (previous) previous->Eval(rt::Args(&error, 1));
}

// Records that only draw: played into the measuring context they change nothing a receiver
// that reads only the context's objects, colours and mapping could see.
bool DrawsOnly(uint32_t type) {
  switch (type) {
    case gdi::EMR_EXTTEXTOUTA:
    case gdi::EMR_EXTTEXTOUTW:
    case gdi::EMR_LINETO:
    case gdi::EMR_POLYLINE:
    case gdi::EMR_POLYLINE16:
    case gdi::EMR_POLYGON:
    case gdi::EMR_POLYGON16:
    case gdi::EMR_RECTANGLE:
    case gdi::EMR_ROUNDRECT:
    case gdi::EMR_ELLIPSE:
    case gdi::EMR_CHORD:
    case gdi::EMR_PIE:
    case gdi::EMR_FILLRGN:
    case gdi::EMR_FRAMERGN:
    case gdi::EMR_BITBLT:
      return true;
    default:
      return false;
  }
}

enum class Step { kGo, kStop, kFailed };

// One record's receiver call, with the trapping error block installed by the caller: a runtime
// error (or an exception) lands in `broken`. kGo also when the record is to be played.
Step Handle(gdi::DC& dc, gdi::HandleTable& table, const gdi::MetaRecord& record,
            xp::ExportReceiver& receiver, rt::Value& broken, bool* bitmap) {
  *bitmap = false;
  try {
    if (record.type() == gdi::EMR_STRETCHDIBITS) {
      *bitmap = true;
      const gdi::RECT b = record.rect(8);
      const uint32_t offBmi = record.u32(48);
      const uint64_t bytes = uint64_t{record.u32(52)} + record.u32(60);
      // The box's extent is taken in 64 bits: a damaged record may hold edges whose difference
      // leaves the 32-bit range, and such a bitmap is skipped.
      const int64_t w = int64_t{b.right} - b.left;
      const int64_t h = int64_t{b.bottom} - b.top;
      const bool sized = w >= INT32_MIN && w <= INT32_MAX && h >= INT32_MIN && h <= INT32_MAX;
      if (sized && bytes <= record.size() && record.fits(offBmi, static_cast<size_t>(bytes)))
        receiver.StretchDIB(b.left, b.top, static_cast<int32_t>(w), static_cast<int32_t>(h),
                            record.i32(40), record.i32(44), record.data() + offBmi,
                            static_cast<uint32_t>(bytes));
      return Step::kGo;
    }
    return Dispatch(dc, table, record, receiver) ? Step::kGo : Step::kStop;
  } catch (rt::BreakException& e) {
    broken = std::move(e.value());
  } catch (const std::exception& e) {
    broken = ReceiverFailure(e);
  }
  return Step::kFailed;
}

}  // namespace

void PumpExportMessages() {
  PumpOnBudget(nullptr);
}

rt::Value ReceiverFailure(const std::exception& failure) {
  return rt::Value(
      rt::ObjectRef(rt::MakeError(rt::EG_UNSUPPORTED, "kwMFExportCallback", failure.what())));
}

void ReportReceiverError(rt::Value error) {
  ReportToPrevious(rt::ErrorBlock(), std::move(error));
}

std::string NarrowText(const std::u16string& text) {
  if (text.empty()) return {};
  if (text[0] >= 0xF020 && text[0] <= 0xF0FF) {
    // Symbol fonts keep their glyphs in the private range; the code page takes the low byte.
    std::string out;
    for (char16_t c : text) {
      if (c >= 0xF020 && c <= 0xF0FF)
        out += static_cast<char>(c & 0xFF);
      else if (c < 0x100)
        out += static_cast<char>(c);
      else
        out += '?';
    }
    return out;
  }
  return rt::FromUtf8(Utf8Of(text));
}

int kwMFExportCallback(gdi::DC* dc, gdi::HandleTable& table, const gdi::MetaRecord& record,
                       int nHandles, xp::ExportReceiver& receiver) {
  (void)nHandles;
  if (!dc) return 0;
  const rt::BlockRef previous = rt::ErrorBlock();
  rt::Value broken;
  bool bitmap = false;
  Step step;
  {
    rt::ErrorBlockGuard trap(rt::TrapErrorBlock());
    step = Handle(*dc, table, record, receiver, broken, &bitmap);
  }
  if (step == Step::kFailed) {
    ReportToPrevious(previous, std::move(broken));
    return 0;
  }
  // Bitmaps are not played into the measuring context, and their answer is not read.
  if (bitmap) return 1;
  if (step == Step::kStop) return 0;
  gdi::PlayEnhMetaFileRecord(*dc, table, record);
  PumpOnBudget(nullptr);
  return 1;
}

bool ReplayPage(const gdi::EnhMetaFile& page, const gdi::DC& printer,
                xp::ExportReceiver& receiver) {
  std::unique_ptr<gdi::DC> measure = gdi::CreateCompatibleDC(printer);
  if (!measure) return false;
  const int saved = measure->SaveDC();
  const gdi::HBITMAP bitmap = gdi::CreateCompatibleBitmap(100, 100);
  const gdi::HGDIOBJ oldBitmap = bitmap ? measure->SelectObject(bitmap) : gdi::HGDIOBJ{};
  // The steps of kwMFExportCallback, with the page's error block read once: between records the
  // block in force is always the one of the page's start. The trapping block is put back before
  // every record when the receiver runs host code, which may have installed another one and
  // left it.
  const rt::BlockRef previous = rt::ErrorBlock();
  const rt::BlockRef trap = rt::TrapErrorBlock();
  const bool hostCode = receiver.RunsHostCode();
  const bool readsDrawing = receiver.ReadsDrawing();
  rt::Value broken;
  bool failed = false;
  bool ok;
  {
    rt::ErrorBlockGuard restore(trap);
    ok = gdi::EnumEnhMetaFileWith(
        measure.get(), page,
        [&](gdi::DC* dc, gdi::HandleTable& table, const gdi::MetaRecord& record, int) {
          if (hostCode) rt::SetErrorBlock(trap);
          bool isBitmap = false;
          const Step step = Handle(*dc, table, record, receiver, broken, &isBitmap);
          if (step == Step::kFailed) {
            failed = true;
            return false;
          }
          if (isBitmap) return true;
          if (step == Step::kStop) return false;
          if (readsDrawing || !DrawsOnly(record.type()))
            gdi::PlayEnhMetaFileRecord(*dc, table, record);
          PumpOnBudget(&previous);
          return true;
        });
  }
  if (oldBitmap) measure->SelectObject(oldBitmap);
  if (saved > 0) measure->RestoreDC(-1);
  if (bitmap) gdi::DeleteObject(bitmap);
  if (failed) ReportToPrevious(previous, std::move(broken));
  return ok;
}

}  // namespace kw
