#pragma once
// Page metafiles: a page's drawing calls stored as enhanced-metafile records (binary, little
// endian, the record layouts of the EMF format), played back onto any DC or enumerated record
// by record. Records are validated on load; playback reads no field outside its record.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Types.h"

namespace gdi {

class DC;

// Record types.
enum : std::uint32_t {
  EMR_HEADER = 1,
  EMR_POLYGON = 3,
  EMR_POLYLINE = 4,
  EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11,
  EMR_SETVIEWPORTORGEX = 12,
  EMR_EOF = 14,
  EMR_SETMAPMODE = 17,
  EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19,
  EMR_SETROP2 = 20,
  EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24,
  EMR_SETBKCOLOR = 25,
  EMR_MOVETOEX = 27,
  EMR_SETMETARGN = 28,
  EMR_EXCLUDECLIPRECT = 29,
  EMR_INTERSECTCLIPRECT = 30,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_ROUNDRECT = 44,
  EMR_CHORD = 46,
  EMR_PIE = 47,
  EMR_LINETO = 54,
  EMR_GDICOMMENT = 70,
  EMR_FILLRGN = 71,
  EMR_FRAMERGN = 72,
  EMR_EXTSELECTCLIPRGN = 75,
  EMR_BITBLT = 76,
  EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTA = 83,
  EMR_EXTTEXTOUTW = 84,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
  EMR_EXTCREATEPEN = 95,
  EMR_SETTEXTJUSTIFICATION = 120,
};

constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr std::size_t kEmfHeaderSize = 108;
// The text comments of text output: first word of the 24-byte comment data.
constexpr std::uint32_t kTextStartComment = 0xFFFE;
constexpr std::uint32_t kTextEndComment = 0xFFFF;

// A view of one record: iType at 0, nSize at 4, parameters after. Fields are read bounds-checked:
// a field beyond the record reads as 0 and `fits` says whether it was there.
class MetaRecord {
 public:
  MetaRecord() = default;
  MetaRecord(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}
  std::uint32_t type() const { return u32(0); }
  std::size_t size() const { return n_; }
  const std::uint8_t* data() const { return p_; }
  bool fits(std::size_t offset, std::size_t bytes) const {
    return offset <= n_ && bytes <= n_ - offset;
  }
  std::uint32_t u32(std::size_t off) const {
    if (!fits(off, 4)) return 0;
    std::uint32_t v;
    std::memcpy(&v, p_ + off, 4);
    return v;
  }
  std::int32_t i32(std::size_t off) const { return static_cast<std::int32_t>(u32(off)); }
  std::int16_t i16(std::size_t off) const {
    if (!fits(off, 2)) return 0;
    std::int16_t v;
    std::memcpy(&v, p_ + off, 2);
    return v;
  }
  RECT rect(std::size_t off) const {
    return RECT{i32(off), i32(off + 4), i32(off + 8), i32(off + 12)};
  }
  // A copy to modify and play with PlayEnhMetaFileRecord.
  std::vector<std::uint8_t> copy() const { return std::vector<std::uint8_t>(p_, p_ + n_); }

 private:
  const std::uint8_t* p_ = nullptr;
  std::size_t n_ = 0;
};

// The part of the header that callers read.
struct ENHMETAHEADER {
  RECT rclBounds;  // inclusive bounds of what was drawn, device (reference) pixels; empty page:
                   // (0, 0, -1, -1)
  RECT rclFrame;   // the same in 0.01 mm
  std::uint32_t nBytes = 0;
  std::uint32_t nRecords = 0;
  std::uint16_t nHandles = 0;
  SIZE szlDevice;       // reference device in pixels
  SIZE szlMillimeters;  // reference device in millimetres
};

// An immutable recorded page.
class EnhMetaFile {
 public:
  // Takes the bytes of a whole metafile and validates them: a header record first, every record
  // 8 bytes or more, a multiple of 4, within the data, an EOF record last. Null on failure.
  static std::unique_ptr<EnhMetaFile> FromBytes(std::vector<std::uint8_t> bytes,
                                                std::string* error = nullptr);

  // Reads and validates a metafile file; null with a message naming the file on failure.
  static std::unique_ptr<EnhMetaFile> Load(const std::string& path, std::string* error = nullptr);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  const ENHMETAHEADER& header() const { return header_; }
  std::size_t recordCount() const { return offsets_.size(); }
  MetaRecord record(std::size_t i) const;
  // Writes the metafile to a file (complete or not at all).
  Status Save(const std::string& path) const;

 private:
  EnhMetaFile() = default;
  std::vector<std::uint8_t> bytes_;
  std::vector<std::size_t> offsets_;
  ENHMETAHEADER header_;
};

// Objects created by played records, by their index in the metafile's object table. Owns them:
// they are deleted with the table.
class HandleTable {
 public:
  explicit HandleTable(std::size_t n) : h_(n) {}
  ~HandleTable();
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;
  std::size_t size() const { return h_.size(); }
  // The handle at an index; null for an empty slot or an index out of range.
  HGDIOBJ get(std::uint32_t index) const { return index < h_.size() ? h_[index] : HGDIOBJ{}; }
  // Stores a handle (deleting what was there). False for an index out of range.
  bool set(std::uint32_t index, HGDIOBJ h);
  // Deletes the object at an index and empties the slot.
  void erase(std::uint32_t index);

 private:
  std::vector<HGDIOBJ> h_;
};

// Plays one record onto dc: object records fill the table, the others call the DC. Header and
// EOF do nothing. A record too short for its fields is skipped and answers false.
bool PlayEnhMetaFileRecord(DC& dc, HandleTable& table, const MetaRecord& record);

// Plays a whole page onto dc. `dest` (logical coordinates of dc) receives the header's bounds;
// null or a rectangle equal to the bounds plays unscaled. The DC's clip at the time of the call
// stays in force under every clip the page sets; the DC's state is restored afterwards.
bool PlayEnhMetaFile(DC& dc, const EnhMetaFile& mf, const RECT* dest = nullptr);

// Calls `proc` with each record in order. The procedure may call PlayEnhMetaFileRecord with the
// record (or a modified copy) on dc and the table; answering false stops the enumeration, and
// then EnumEnhMetaFile answers false. `dc` may be null (enumeration without playing). With a dc,
// the same clip and scaling as PlayEnhMetaFile apply.
using EnhMetaFileProc =
    std::function<bool(DC* dc, HandleTable& table, const MetaRecord& record, int nHandles)>;
bool EnumEnhMetaFile(DC* dc, const EnhMetaFile& mf, const EnhMetaFileProc& proc,
                     const RECT* dest = nullptr);

namespace detail {
// The set-up and the end of an enumeration onto dc (null: nothing); BeginEnum answers the level
// EndEnum restores.
int BeginEnum(DC* dc, const EnhMetaFile& mf, const RECT* dest);
void EndEnum(DC* dc, int level);
}  // namespace detail

// EnumEnhMetaFile with any callable of the same signature, called directly: for replays that
// run a page's records by the thousand, where a call through std::function per record shows.
template <class Proc>
bool EnumEnhMetaFileWith(DC* dc, const EnhMetaFile& mf, Proc&& proc, const RECT* dest = nullptr) {
  HandleTable table(mf.header().nHandles > 0 ? mf.header().nHandles : 1);
  const int level = detail::BeginEnum(dc, mf, dest);
  bool ok = true;
  const int nHandles = static_cast<int>(table.size());
  for (std::size_t i = 0; i < mf.recordCount(); ++i) {
    if (!proc(dc, table, mf.record(i), nHandles)) {
      ok = false;
      break;
    }
  }
  detail::EndEnum(dc, level);
  return ok;
}

}  // namespace gdi
