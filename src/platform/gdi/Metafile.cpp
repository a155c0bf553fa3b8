/*
 * Turns the bytes of a page metafile into an indexed list of records and plays them onto a DC.
 * FromBytes walks the record sizes once and keeps each offset, so record() can hand out views
 * without validating sizes again. Playback runs BeginEnum, then the records in file order, then
 * EndEnum. The records work through shared state, the DC and one HandleTable, so an object has to
 * be created by an earlier record before a later one can select it by index. Field offsets count
 * from the start of the record, with parameters from byte 8.
 */
#include "platform/gdi/Metafile.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "platform/gdi/DC.h"
#include "platform/gdi/Dib.h"
#include "platform/gdi/Region.h"
#include "platform/gdi/detail/Cp1252.h"
#include "platform/runtime/PrivateFiles.h"

namespace gdi {
namespace {

// UTF-16 code unit back to a cp1252 byte; symbol-font private-range characters map to their
// low byte; anything else becomes '?'.
std::uint8_t toCp1252(std::uint16_t u) {
  // Symbol fonts place their 8-bit codes at 0xF000 and up, so 0xF0B7 gives back 0xB7.
  if (u >= 0xF020 && u <= 0xF0FF) return static_cast<std::uint8_t>(u & 0xFF);
  // Outside 0x80..0x9F cp1252 has the same values as Unicode. Only those 32 bytes need the search
  // below, which for example turns 0x20AC (the euro sign) into 0x80.
  if (u < 0x80 || (u >= 0xA0 && u < 0x100)) return static_cast<std::uint8_t>(u);
  for (int b = 0x80; b < 0xA0; ++b)
    if (detail::Cp1252ToUnicode(static_cast<std::uint8_t>(b)) == u)
      return static_cast<std::uint8_t>(b);
  return '?';
}

// Reads RGNDATA (32-byte header, then rectangles) into a region of logical rectangles mapped to
// the device of dc. Answers false when the data is damaged.
bool readRegion(const MetaRecord& r, std::size_t off, std::uint32_t cb, const DC& dc, Region* out) {
  if (cb < 32 || !r.fits(off, cb)) return false;
  std::uint32_t count = r.u32(off + 8);
  // Dividing the space instead of multiplying the count keeps a huge count from overflowing. With
  // cb = 64 there is room for (64 - 32) / 16 = 2 rectangles.
  if (count > (cb - 32) / 16) return false;
  Region reg;
  for (std::uint32_t i = 0; i < count; ++i) {
    RECT rc = r.rect(off + 32 + 16 * i);
    POINT p[2] = {{rc.left, rc.top}, {rc.right, rc.bottom}};
    // A mapping may flip an axis, so left and right or top and bottom can change places here; the
    // min and max below put the corners in order again before the union.
    dc.LPtoDP(p, 2);
    reg.unite(Region(RECT{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y),
                          std::max(p[0].x, p[1].x), std::max(p[0].y, p[1].y)}));
  }
  *out = reg;
  return true;
}

// Same rectangles, unmapped, for calls that take logical regions.
bool readLogicalRegion(const MetaRecord& r, std::size_t off, std::uint32_t cb, Region* out) {
  // The same size checks as in readRegion: the header must be there, the data must lie inside the
  // record and the count must fit the data. On failure *out is left untouched.
  if (cb < 32 || !r.fits(off, cb)) return false;
  std::uint32_t count = r.u32(off + 8);
  if (count > (cb - 32) / 16) return false;
  Region reg;
  for (std::uint32_t i = 0; i < count; ++i) reg.unite(Region(r.rect(off + 32 + 16 * i)));
  *out = reg;
  return true;
}

// Creates an empty region object and overwrites its contents with r. The caller owns the handle
// and has to delete it once the DC call is done.
HRGN regionHandle(const Region& r) {
  HRGN h = CreateRectRgn(0, 0, 0, 0);
  if (auto o = std::dynamic_pointer_cast<RegionObject>(LookupObject(h))) *o->region = r;
  return h;
}

// An index with the stock bit set names a stock object and bypasses the table. Any other index is
// looked up there, and an empty slot or one out of range gives a null handle.
HGDIOBJ objectFor(const HandleTable& t, std::uint32_t ih) {
  if (ih & kStockHandleBit) return GetStockObject(static_cast<int>(ih & ~kStockHandleBit));
  return t.get(ih);
}

}  // namespace

// --- EnhMetaFile ---

std::unique_ptr<EnhMetaFile> EnhMetaFile::FromBytes(std::vector<std::uint8_t> bytes,
                                                    std::string* error) {
  auto fail = [&](const char* m) -> std::unique_ptr<EnhMetaFile> {
    if (error) *error = m;
    return nullptr;
  };
  MetaRecord all(bytes.data(), bytes.size());
  // 88 bytes reach to the end of the last header field read below, the millimetre size at 80..87.
  if (bytes.size() < 88 || all.u32(0) != EMR_HEADER) return fail("not a page metafile");
  if (all.u32(40) != kEmfSignature) return fail("page metafile signature missing");
  std::unique_ptr<EnhMetaFile> mf(new EnhMetaFile());
  // The header's count sizes the index; a damaged count can claim no more than the bytes hold.
  mf->offsets_.reserve(std::min<std::size_t>(all.u32(52), bytes.size() / 8));
  std::size_t off = 0;
  bool eof = false;
  while (off < bytes.size()) {
    if (bytes.size() - off < 8) return fail("page metafile record truncated");
    std::uint32_t size = all.u32(off + 4);
    // The minimum of 8 covers type and size and guarantees that the walk moves forward; a size of
    // 0 would otherwise loop for ever. Comparing with the remaining bytes keeps off + size within
    // the data.
    if (size < 8 || size % 4 != 0 || size > bytes.size() - off)
      return fail("page metafile record has a bad size");
    mf->offsets_.push_back(off);
    std::uint32_t type = all.u32(off);
    off += size;
    if (type == EMR_EOF) {
      eof = true;
      break;
    }
  }
  if (!eof) return fail("page metafile has no end record");
  // This view ends with the header record itself, so a header shorter than 88 bytes reads its last
  // fields as 0 and not as bytes of the next record.
  MetaRecord h(bytes.data(), all.u32(4));
  mf->header_.rclBounds = h.rect(8);
  mf->header_.rclFrame = h.rect(24);
  mf->header_.nBytes = h.u32(48);
  mf->header_.nRecords = h.u32(52);
  mf->header_.nHandles = static_cast<std::uint16_t>(h.u32(56) & 0xFFFF);
  mf->header_.szlDevice = SIZE{h.i32(72), h.i32(76)};
  mf->header_.szlMillimeters = SIZE{h.i32(80), h.i32(84)};
  // Whatever follows the end record is cut off, so bytes() and Save() hold just the indexed
  // records.
  bytes.resize(off);
  mf->bytes_ = std::move(bytes);
  return mf;
}

std::unique_ptr<EnhMetaFile> EnhMetaFile::Load(const std::string& path, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = "cannot read " + path;
    return nullptr;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t buf[65536];
  std::size_t n;
  bool tooBig = false;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    // A page is far smaller than this; a bigger file is not one of ours.
    if (bytes.size() + n > (std::size_t{1} << 30)) {
      tooBig = true;
      break;
    }
    bytes.insert(bytes.end(), buf, buf + n);
  }
  // fread answers 0 both at the end of the file and on an error. The stream has to be asked which
  // it was before it is closed.
  bool readError = std::ferror(f) != 0;
  std::fclose(f);
  if (tooBig || readError) {
    if (error) *error = (tooBig ? "page metafile too large: " : "cannot read ") + path;
    return nullptr;
  }
  std::string why;
  auto mf = FromBytes(std::move(bytes), &why);
  if (!mf && error) *error = path + ": " + why;
  return mf;
}

// The view points into bytes_, so it must not outlive the metafile. An index out of range gives an
// empty record, whose fields all read as 0.
MetaRecord EnhMetaFile::record(std::size_t i) const {
  if (i >= offsets_.size()) return {};
  std::size_t off = offsets_[i];
  std::uint32_t size;
  std::memcpy(&size, bytes_.data() + off + 4, 4);
  return MetaRecord(bytes_.data() + off, size);
}

Status EnhMetaFile::Save(const std::string& path) const {
  const std::string_view data(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
  if (rt::ReplaceFileContents(path, data) != 0) return Status::Fail("cannot write " + path);
  return Status::Ok();
}

// --- HandleTable ---

HandleTable::~HandleTable() {
  for (HGDIOBJ h : h_)
    if (h) DeleteObject(h);
}

// The table takes the handle over in either case: with a bad index it is deleted at once, so a
// create record with a damaged index leaks no object.
bool HandleTable::set(std::uint32_t index, HGDIOBJ h) {
  if (index >= h_.size()) {
    if (h) DeleteObject(h);
    return false;
  }
  if (h_[index]) DeleteObject(h_[index]);
  h_[index] = h;
  return true;
}

void HandleTable::erase(std::uint32_t index) {
  if (index < h_.size() && h_[index]) {
    DeleteObject(h_[index]);
    // Clearing the slot keeps a later set() or the destructor from deleting the same handle a
    // second time.
    h_[index] = HGDIOBJ{};
  }
}

// --- Playing one record ---

bool PlayEnhMetaFileRecord(DC& dc, HandleTable& t, const MetaRecord& r) {
  // Each case that reads fields asks first for the size that covers them, because a missing field
  // would silently read as 0. A rectangle at offset 8, for example, ends at byte 24.
  auto need = [&](std::size_t n) { return r.size() >= n; };
  switch (r.type()) {
    case EMR_HEADER:
    case EMR_EOF:
      return true;
    case EMR_CREATEPEN:
      if (!need(28)) return false;
      t.set(r.u32(8), CreatePenIndirect(LOGPEN{r.u32(12), {r.i32(16), 0}, r.u32(24)}));
      return true;
    case EMR_EXTCREATEPEN:
      if (!need(48)) return false;
      // Only the line style is kept from the style word, along with width and colour.
      t.set(r.u32(8), CreatePen(static_cast<int>(r.u32(28) & PS_STYLE_MASK), r.i32(32), r.u32(40)));
      return true;
    case EMR_CREATEBRUSHINDIRECT:
      if (!need(24)) return false;
      t.set(r.u32(8), CreateBrushIndirect(LOGBRUSH{r.u32(12), r.u32(16), r.i32(20)}));
      return true;
    case EMR_EXTCREATEFONTINDIRECTW: {
      if (!need(104)) return false;
      LOGFONT lf;
      lf.lfHeight = r.i32(12);
      lf.lfWidth = r.i32(16);
      lf.lfEscapement = r.i32(20);
      lf.lfOrientation = r.i32(24);
      lf.lfWeight = r.i32(28);
      const std::uint8_t* b = r.data() + 32;
      lf.lfItalic = b[0], lf.lfUnderline = b[1], lf.lfStrikeOut = b[2], lf.lfCharSet = b[3];
      lf.lfOutPrecision = b[4], lf.lfClipPrecision = b[5], lf.lfQuality = b[6];
      lf.lfPitchAndFamily = b[7];
      // The name field holds 32 code units from offset 40 to 104, the size checked above. A name
      // that fills it has no terminator, so the loop bound ends it.
      for (int i = 0; i < 32; ++i) {
        std::uint16_t u = static_cast<std::uint16_t>(r.i16(40 + 2 * i));
        if (u == 0) break;
        lf.lfFaceName += static_cast<char>(toCp1252(u));
      }
      t.set(r.u32(8), CreateFontIndirect(lf));
      return true;
    }
    case EMR_DELETEOBJECT:
      if (!need(12)) return false;
      t.erase(r.u32(8));
      return true;
    case EMR_SELECTOBJECT: {
      if (!need(12)) return false;
      HGDIOBJ h = objectFor(t, r.u32(8));
      // A null handle leaves the object selected so far in place, and the record still counts as
      // played.
      if (h) dc.SelectObject(h);
      return true;
    }
    case EMR_SETTEXTCOLOR:
      if (!need(12)) return false;
      dc.SetTextColor(r.u32(8));
      return true;
    case EMR_SETBKCOLOR:
      if (!need(12)) return false;
      dc.SetBkColor(r.u32(8));
      return true;
    case EMR_SETBKMODE:
      if (!need(12)) return false;
      dc.SetBkMode(r.i32(8));
      return true;
    case EMR_SETTEXTALIGN:
      if (!need(12)) return false;
      dc.SetTextAlign(r.u32(8));
      return true;
    case EMR_SETROP2:
      if (!need(12)) return false;
      dc.SetROP2(r.i32(8));
      return true;
    case EMR_SETPOLYFILLMODE:
      if (!need(12)) return false;
      dc.SetPolyFillMode(r.i32(8));
      return true;
    case EMR_SETMAPMODE:
      if (!need(12)) return false;
      dc.SetMapMode(r.i32(8));
      return true;
    case EMR_SETWINDOWORGEX:
      if (!need(16)) return false;
      dc.SetWindowOrgEx(r.i32(8), r.i32(12));
      return true;
    case EMR_SETWINDOWEXTEX:
      if (!need(16)) return false;
      dc.SetWindowExtEx(r.i32(8), r.i32(12));
      return true;
    case EMR_SETVIEWPORTORGEX:
      if (!need(16)) return false;
      dc.SetViewportOrgEx(r.i32(8), r.i32(12));
      return true;
    case EMR_SETVIEWPORTEXTEX:
      if (!need(16)) return false;
      dc.SetViewportExtEx(r.i32(8), r.i32(12));
      return true;
    case EMR_SETTEXTJUSTIFICATION:
      if (!need(16)) return false;
      dc.SetTextJustification(r.i32(8), r.i32(12));
      return true;
    case EMR_SAVEDC:
      dc.SaveDC();
      return true;
    case EMR_RESTOREDC:
      if (!need(12)) return false;
      dc.RestoreDC(r.i32(8));
      return true;
    case EMR_MOVETOEX:
      if (!need(16)) return false;
      dc.MoveToEx(r.i32(8), r.i32(12));
      return true;
    case EMR_LINETO:
      if (!need(16)) return false;
      dc.LineTo(r.i32(8), r.i32(12));
      return true;
    case EMR_EXTSELECTCLIPRGN: {
      if (!need(16)) return false;
      std::uint32_t cb = r.u32(8);
      int mode = r.i32(12);
      // No region data with RGN_COPY removes the clip region; with any other mode the record does
      // nothing.
      if (cb == 0) {
        if (mode == RGN_COPY) dc.SelectClipRgn(HRGN{});
        return true;
      }
      Region reg;
      // Clip regions are given to the DC in device units, so the rectangles are mapped with the
      // mapping in force at this record. The fill below passes logical ones.
      if (!readRegion(r, 16, cb, dc, &reg)) return false;
      HRGN h = regionHandle(reg);
      dc.ExtSelectClipRgn(h, mode);
      DeleteObject(h);
      return true;
    }
    case EMR_INTERSECTCLIPRECT: {
      if (!need(24)) return false;
      RECT c = r.rect(8);
      dc.IntersectClipRect(c.left, c.top, c.right, c.bottom);
      return true;
    }
    case EMR_EXCLUDECLIPRECT: {
      if (!need(24)) return false;
      RECT c = r.rect(8);
      dc.ExcludeClipRect(c.left, c.top, c.right, c.bottom);
      return true;
    }
    case EMR_SETMETARGN:
      dc.SetMetaRgn();
      return true;
    case EMR_RECTANGLE:
    case EMR_ELLIPSE: {
      if (!need(24)) return false;
      RECT b = r.rect(8);
      if (r.type() == EMR_RECTANGLE)
        dc.Rectangle(b.left, b.top, b.right, b.bottom);
      else
        dc.Ellipse(b.left, b.top, b.right, b.bottom);
      return true;
    }
    case EMR_ROUNDRECT: {
      if (!need(32)) return false;
      RECT b = r.rect(8);
      dc.RoundRect(b.left, b.top, b.right, b.bottom, r.i32(24), r.i32(28));
      return true;
    }
    case EMR_PIE:
    case EMR_CHORD: {
      if (!need(40)) return false;
      RECT b = r.rect(8);
      if (r.type() == EMR_PIE)
        dc.Pie(b.left, b.top, b.right, b.bottom, r.i32(24), r.i32(28), r.i32(32), r.i32(36));
      else
        dc.Chord(b.left, b.top, b.right, b.bottom, r.i32(24), r.i32(28), r.i32(32), r.i32(36));
      return true;
    }
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYGON16:
    case EMR_POLYLINE16: {
      if (!need(28)) return false;
      bool small = r.type() == EMR_POLYGON16 || r.type() == EMR_POLYLINE16;
      std::uint64_t n = r.u32(24);
      std::uint64_t bytes = n * (small ? 4 : 8);
      // The count is held in 64 bits, so the byte total cannot wrap, and it is checked before the
      // vector is allocated. Three 16-bit points need 28 + 3 * 4 = 40 bytes. The limit of 1 << 24
      // also keeps the later cast to int in range.
      if (n > (1u << 24) || 28 + bytes > r.size()) return false;
      std::vector<POINT> pts(static_cast<std::size_t>(n));
      for (std::size_t i = 0; i < pts.size(); ++i) {
        if (small)
          pts[i] = POINT{r.i16(28 + 4 * i), r.i16(30 + 4 * i)};
        else
          pts[i] = POINT{r.i32(28 + 8 * i), r.i32(32 + 8 * i)};
      }
      int cnt = static_cast<int>(pts.size());
      if (r.type() == EMR_POLYGON || r.type() == EMR_POLYGON16)
        dc.Polygon(pts.data(), cnt);
      else
        dc.Polyline(pts.data(), cnt);
      return true;
    }
    case EMR_GDICOMMENT: {
      if (!need(12)) return false;
      std::uint32_t cb = r.u32(8);
      if (!r.fits(12, cb)) return false;
      dc.GdiComment(cb, r.data() + 12);
      return true;
    }
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW: {
      if (!need(76)) return false;
      bool wide = r.type() == EMR_EXTTEXTOUTW;
      std::uint32_t n = r.u32(44), offStr = r.u32(48), opts = r.u32(52), offDx = r.u32(72);
      std::uint64_t strBytes = std::uint64_t{n} * (wide ? 2 : 1);
      // The text offset counts from the start of the record, like the spacing offset. The limit on
      // n bounds the allocations below and the cast to int.
      if (n > (1u << 20) || !r.fits(offStr, strBytes)) return false;
      // 8-bit text is passed from the record as it lies; wide text is converted.
      std::string text;
      const char* chars = reinterpret_cast<const char*>(r.data() + offStr);
      if (wide) {
        // Each code unit becomes exactly one byte, so the n spacing values still line up with the
        // characters.
        text.resize(n);
        for (std::uint32_t i = 0; i < n; ++i)
          text[i] = static_cast<char>(toCp1252(static_cast<std::uint16_t>(r.i16(offStr + 2 * i))));
        chars = text.data();
      }
      std::vector<int> dx;
      // Offset 0 means that the record has no spacing array, and the DC then gets a null pointer
      // for it. With an offset, there must be one 32-bit value per character.
      if (offDx != 0) {
        if (!r.fits(offDx, std::uint64_t{n} * 4)) return false;
        dx.resize(n);
        for (std::uint32_t i = 0; i < n; ++i) dx[i] = r.i32(offDx + 4 * i);
      }
      RECT rc = r.rect(56);
      // The rectangle matters only for filling the background or clipping, so without either flag
      // it is not passed on. Other option bits are dropped.
      bool useRect = (opts & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
      dc.ExtTextOut(r.i32(36), r.i32(40), opts & (ETO_OPAQUE | ETO_CLIPPED),
                    useRect ? &rc : nullptr, chars, static_cast<int>(n),
                    dx.empty() ? nullptr : dx.data());
      return true;
    }
    case EMR_STRETCHDIBITS: {
      if (!need(80)) return false;
      std::uint32_t offBmi = r.u32(48), cbBmi = r.u32(52), offBits = r.u32(56), cbBits = r.u32(60);
      if (!r.fits(offBmi, cbBmi) || !r.fits(offBits, cbBits) || cbBmi == 0) return false;
      // The destination size sits at 72 and 76, apart from its position at 24 and 28; the source
      // position and size are at 32 to 47. A result of 0 or less is answered as false.
      return dc.StretchDIBits(r.i32(24), r.i32(28), r.i32(72), r.i32(76), r.i32(32), r.i32(36),
                              r.i32(40), r.i32(44), r.data() + offBits, cbBits, r.data() + offBmi,
                              cbBmi, r.u32(64), r.u32(68)) > 0;
    }
    case EMR_BITBLT: {
      if (!need(100)) return false;
      std::uint32_t cbBmi = r.u32(88);
      // Without a bitmap the record is a pure pattern operation, so it goes to PatBlt with the
      // raster operation from offset 40.
      if (cbBmi == 0) return dc.PatBlt(r.i32(24), r.i32(28), r.i32(32), r.i32(36), r.u32(40));
      std::uint32_t offBmi = r.u32(84), offBits = r.u32(92), cbBits = r.u32(96);
      if (!r.fits(offBmi, cbBmi) || !r.fits(offBits, cbBits)) return false;
      // This record stores a single size, at 32 and 36. It serves as destination and source size
      // alike, so the bitmap is copied without scaling.
      return dc.StretchDIBits(r.i32(24), r.i32(28), r.i32(32), r.i32(36), r.i32(44), r.i32(48),
                              r.i32(32), r.i32(36), r.data() + offBits, cbBits, r.data() + offBmi,
                              cbBmi, r.u32(80), r.u32(40)) > 0;
    }
    case EMR_FILLRGN: {
      if (!need(32)) return false;
      Region reg;
      // The brush index sits between the data size at 24 and the region data at 32. The rectangles
      // stay logical, since FillRgn is given a logical region.
      if (!readLogicalRegion(r, 32, r.u32(24), &reg)) return false;
      HGDIOBJ br = objectFor(t, r.u32(28));
      HRGN h = regionHandle(reg);
      dc.FillRgn(h, br);
      DeleteObject(h);
      return true;
    }
    case EMR_FRAMERGN: {
      if (!need(40)) return false;
      Region reg;
      if (!readLogicalRegion(r, 40, r.u32(24), &reg)) return false;
      HGDIOBJ br = objectFor(t, r.u32(28));
      dc.FrameRect(reg.box(), br);
      return true;
    }
    default:
      return true;  // records this layer does not draw are skipped
  }
}

// --- Whole pages ---

namespace {

// Maps the page's bounds onto dest by composing with the DC's own mapping.
void mapBoundsOnto(DC& dc, const ENHMETAHEADER& h, const RECT* dest) {
  if (!dest) return;
  const RECT& b = h.rclBounds;
  // The bounds of an empty page, (0, 0, -1, -1), have right < left and leave the mapping alone,
  // which also keeps the divisions below away from a zero size.
  if (*dest == b || b.right < b.left || b.bottom < b.top) return;
  // The bounds are inclusive and dest is not, hence the + 1 on one side only: bounds 0..599 are
  // 600 wide, and a dest from 0 to 1200 doubles them. The 64-bit arithmetic keeps extreme
  // coordinates from overflowing.
  std::int64_t bw = std::int64_t{b.right} - b.left + 1, bh = std::int64_t{b.bottom} - b.top + 1;
  std::int64_t dw = std::int64_t{dest->right} - dest->left,
               dh = std::int64_t{dest->bottom} - dest->top;
  if (dw == bw && dh == bh && dest->left == b.left && dest->top == b.top) return;
  if (dw == 0 || dh == 0) return;
  // Device point of dest's corner under the current mapping, then a fresh anisotropic mapping
  // from page units straight to device pixels.
  POINT corner{dest->left, dest->top};
  // The corner and the scale factors have to be taken before SetMapMode below, as they describe
  // the mapping that is about to be replaced.
  dc.LPtoDP(&corner, 1);
  double sx = dc.scaleX() * static_cast<double>(dw) / bw;
  double sy = dc.scaleY() * static_cast<double>(dh) / bh;
  // Rational approximation with a fixed denominator keeps the extents integral.
  constexpr int kDen = 1 << 16;
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowOrgEx(b.left, b.top);
  dc.SetViewportOrgEx(corner.x, corner.y);
  // The window extent is the denominator and the viewport extent the numerator. A scale of 2 gives
  // 131072 over 65536.
  dc.SetWindowExtEx(kDen, kDen);
  // Clamping to 2e9 keeps the rounded value inside an int. An extent that rounds to 0 becomes 1 or
  // -1, so the mapping keeps its direction and never gets a zero extent.
  auto clampExt = [](double v) {
    v = std::clamp(v, -2e9, 2e9);
    int i = static_cast<int>(std::lround(v));
    return i == 0 ? (v < 0 ? -1 : 1) : i;
  };
  dc.SetViewportExtEx(clampExt(sx * kDen), clampExt(sy * kDen));
}

}  // namespace

bool PlayEnhMetaFile(DC& dc, const EnhMetaFile& mf, const RECT* dest) {
  return EnumEnhMetaFileWith(
      &dc, mf,
      [](DC* d, HandleTable& t, const MetaRecord& r, int) {
        // The answer is ignored on purpose of the loop: a record that cannot be played is passed
        // over and the rest of the page still plays.
        PlayEnhMetaFileRecord(*d, t, r);
        return true;
      },
      dest);
}

namespace detail {

int BeginEnum(DC* dc, const EnhMetaFile& mf, const RECT* dest) {
  if (!dc) return 0;
  // The save has to come first, so that the restore in EndEnum also undoes the meta region and the
  // mapping set below.
  const int level = dc->SaveDC();
  // The clip in force now stays under whatever clipping the page does.
  dc->SetMetaRgn();
  mapBoundsOnto(*dc, mf.header(), dest);
  return level;
}

// Takes the level that BeginEnum answered for the same DC; with a null DC both do nothing.
void EndEnum(DC* dc, int level) {
  if (dc) dc->RestoreDC(level);
}

}  // namespace detail

// Passes the std::function to the shared template, so set-up, stopping and restoring are the same
// on both routes.
bool EnumEnhMetaFile(DC* dc, const EnhMetaFile& mf, const EnhMetaFileProc& proc, const RECT* dest) {
  return EnumEnhMetaFileWith(dc, mf, proc, dest);
}

}  // namespace gdi
