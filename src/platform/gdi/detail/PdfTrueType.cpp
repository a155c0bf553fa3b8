/*
 * Reads a TrueType font held wholly in memory and builds a smaller font file from a chosen set of
 * its glyphs. Loading ends in parse, which checks the table directory and table sizes once and
 * stores the figures; no font is handed out unless it succeeds, so advance, glyph and Subset build
 * on those checks. They all read through bounded spans over the one byte buffer the font owns.
 * Subset follows composite glyphs to their parts, rewrites the glyph data and its offsets, and
 * lays out a new file with fresh checksums.
 */
#include "platform/gdi/detail/PdfTrueType.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace gdi::detail {

namespace {

// Gives 0 past the end, so an absent table, whose span is empty, reads as zeros. Testing `at`
// first keeps the unsigned subtraction from wrapping.
uint16_t U16(std::span<const uint8_t> b, size_t at) {
  if (at > b.size() || b.size() - at < 2) return 0;
  return uint16_t((b[at] << 8) | b[at + 1]);
}
int16_t S16(std::span<const uint8_t> b, size_t at) {
  return int16_t(U16(b, at));
}
uint32_t U32(std::span<const uint8_t> b, size_t at) {
  if (at > b.size() || b.size() - at < 4) return 0;
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) |
         uint32_t(b[at + 3]);
}
void Put16(std::vector<uint8_t>& o, uint16_t v) {
  o.push_back(uint8_t(v >> 8));
  o.push_back(uint8_t(v));
}
void Put32(std::vector<uint8_t>& o, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) o.push_back(uint8_t(v >> s));
}
// Overwrites in place without a bounds check: the four bytes at `at` must already exist.
void Set32(std::vector<uint8_t>& o, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) o[at + i] = uint8_t(v >> (24 - 8 * i));
}
// Sums big-endian words modulo 2^32, taking bytes missing from the last word as zero, so a table
// sums the same before and after padding. Bytes 01 02 03 04 05 give 0x01020304 + 0x05000000 =
// 0x06020304.
uint32_t Checksum(const uint8_t* p, size_t n) {
  uint32_t sum = 0;
  for (size_t i = 0; i < n; i += 4) {
    uint32_t w = 0;
    for (size_t k = 0; k < 4; ++k) w = (w << 8) | (i + k < n ? p[i + k] : 0);
    sum += w;
  }
  return sum;
}
constexpr uint32_t Tag(const char* t) {
  return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) |
         (uint32_t(uint8_t(t[2])) << 8) | uint32_t(uint8_t(t[3]));
}

// Keeps only characters that may stand in a PDF name without escaping.
std::string CleanName(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c > 0x20 && c < 0x7F && !std::strchr("()<>[]{}/%#", c)) out.push_back(char(c));
  }
  return out.substr(0, 63);
}

}  // namespace

std::shared_ptr<const PdfTrueType> PdfTrueType::Load(const std::string& path, int faceIndex,
                                                     std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = "cannot open font file " + path;
    return nullptr;
  }
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  size_t n;
  // Font files of more than 64 MB are not fonts a report uses; refuse rather than allocate.
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    bytes.insert(bytes.end(), buf, buf + n);
    if (bytes.size() > (64u << 20)) {
      std::fclose(f);
      if (error) *error = "font file " + path + " is too large";
      return nullptr;
    }
  }
  std::fclose(f);
  auto font = FromBytes(std::move(bytes), faceIndex, error);
  // A null font means FromBytes has already stored its reason, which is prefixed with the path
  // here.
  if (!font && error) *error = "font file " + path + ": " + *error;
  return font;
}

std::shared_ptr<const PdfTrueType> PdfTrueType::FromBytes(std::vector<uint8_t> bytes, int faceIndex,
                                                          std::string* error) {
  std::shared_ptr<PdfTrueType> font(new PdfTrueType);
  font->data_ = std::move(bytes);
  // parse writes its message unconditionally, so it gets a local string even when the caller
  // passed no `error`.
  std::string err;
  if (!font->parse(faceIndex, &err)) {
    if (error) *error = err;
    return nullptr;
  }
  return font;
}

std::span<const uint8_t> PdfTrueType::table(const Table& t) const {
  if (!t.present) return {};
  // subspan does not check its range; parse has compared every offset and length with the file
  // size. The span points into data_ and lives no longer than the font.
  return std::span<const uint8_t>(data_).subspan(t.offset, t.length);
}

bool PdfTrueType::parse(int faceIndex, std::string* error) {
  std::span<const uint8_t> d(data_);
  size_t dir = 0;
  // A collection holds its face count at byte 8 and one directory offset per face from byte 12, so
  // face 2's is at byte 20. For a single font `dir` stays 0 and faceIndex is ignored.
  if (U32(d, 0) == Tag("ttcf")) {
    const uint32_t count = U32(d, 8);
    if (faceIndex < 0 || uint32_t(faceIndex) >= count ||
        12 + 4 * size_t(faceIndex) + 4 > d.size()) {
      *error = "no face " + std::to_string(faceIndex) + " in the collection";
      return false;
    }
    dir = U32(d, 12 + 4 * size_t(faceIndex));
  }
  const uint32_t version = U32(d, dir);
  if (version == Tag("OTTO")) {
    *error = "CFF outlines cannot be embedded as TrueType";
    return false;
  }
  if (version != 0x00010000 && version != Tag("true")) {
    *error = "not a TrueType font";
    return false;
  }
  const uint16_t numTables = U16(d, dir + 4);
  if (dir + 12 + size_t(numTables) * 16 > d.size()) {
    *error = "table directory runs past the end of the file";
    return false;
  }
  struct Want {
    uint32_t tag;
    Table* t;
  } wants[] = {{Tag("head"), &head_}, {Tag("hhea"), &hhea_}, {Tag("hmtx"), &hmtx_},
               {Tag("maxp"), &maxp_}, {Tag("loca"), &loca_}, {Tag("glyf"), &glyf_},
               {Tag("cmap"), &cmap_}, {Tag("cvt "), &cvt_},  {Tag("fpgm"), &fpgm_},
               {Tag("prep"), &prep_}, {Tag("OS/2"), &os2_},  {Tag("post"), &post_},
               {Tag("name"), &name_}};
  for (uint16_t i = 0; i < numTables; ++i) {
    const size_t rec = dir + 12 + size_t(i) * 16;
    const uint32_t tag = U32(d, rec), off = U32(d, rec + 8), len = U32(d, rec + 12);
    // Comparing with d.size() - off avoids the 32-bit overflow that off + len could have. Unwanted
    // tables are tested too, so one bad record refuses the font.
    if (off > d.size() || len > d.size() - off) {
      *error = "a table lies outside the file";
      return false;
    }
    for (Want& w : wants) {
      if (w.tag == tag) *w.t = Table{off, len, true};
    }
  }
  for (const Table* t : {&head_, &hhea_, &hmtx_, &maxp_, &loca_, &glyf_, &cmap_}) {
    if (!t->present) {
      *error = "a required table is missing";
      return false;
    }
  }
  auto head = table(head_), hhea = table(hhea_), maxp = table(maxp_);
  // These lengths cover the fixed fields read below, such as hhea's metric count in bytes 34 and
  // 35, so a zero read there is the font's own value.
  if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6) {
    *error = "a required table is too short";
    return false;
  }
  unitsPerEm_ = U16(head, 18);
  if (unitsPerEm_ < 16 || unitsPerEm_ > 16384) {
    *error = "implausible units per em";
    return false;
  }
  for (int i = 0; i < 4; ++i) bbox_[i] = S16(head, 36 + 2 * i);
  longLoca_ = S16(head, 50) != 0;
  numGlyphs_ = U16(maxp, 4);
  numHMetrics_ = U16(hhea, 34);
  // At least one metric lets advance subtract 1 from the count. loca needs one entry more than
  // there are glyphs, because glyph reads entry g + 1: 100 glyphs with short offsets need 202
  // bytes.
  if (numGlyphs_ == 0 || numHMetrics_ == 0 || numHMetrics_ > numGlyphs_ ||
      table(hmtx_).size() < size_t(numHMetrics_) * 4 ||
      table(loca_).size() < size_t(numGlyphs_ + 1) * (longLoca_ ? 4 : 2)) {
    *error = "glyph tables disagree with the glyph count";
    return false;
  }
  ascent_ = S16(hhea, 4);
  descent_ = S16(hhea, 6);
  // An estimate, 1330 for an ascent of 2000 * 0.95 = 1900, kept unless an OS/2 table of version 2
  // or later gives the real height.
  capHeight_ = ascent_ * 7 / 10;
  auto os2 = table(os2_);
  if (os2.size() >= 6) weightClass_ = U16(os2, 4);
  if (os2.size() >= 90 && U16(os2, 0) >= 2) capHeight_ = S16(os2, 88);
  auto post = table(post_);
  if (post.size() >= 16) {
    // The angle is signed 16.16 fixed point: 0xFFF40000 is -786432, which gives -12 degrees.
    italicAngle_ = int32_t(U32(post, 4)) / 65536.0;
    fixedPitch_ = U32(post, 12) != 0;
  }
  // The PostScript name (id 6), Windows Unicode or Macintosh Roman.
  auto name = table(name_);
  const uint16_t count = U16(name, 2), strings = U16(name, 4);
  for (uint16_t i = 0; i < count && psName_.empty(); ++i) {
    const size_t rec = 6 + size_t(i) * 12;
    if (rec + 12 > name.size()) break;
    const uint16_t platform = U16(name, rec), nameId = U16(name, rec + 6);
    const uint16_t len = U16(name, rec + 8), off = U16(name, rec + 10);
    if (nameId != 6 || size_t(strings) + off + len > name.size()) continue;
    std::string s;
    if (platform == 3) {
      // Windows names are big-endian UTF-16; only the low byte of each unit is kept, so 00 41 00
      // 62 becomes "Ab".
      for (size_t k = 0; k + 1 < len; k += 2) s.push_back(char(name[strings + off + k + 1]));
    } else if (platform == 1) {
      s.assign(name.begin() + strings + off, name.begin() + strings + off + len);
    }
    psName_ = CleanName(s);
  }
  if (psName_.empty()) psName_ = "Font";
  return true;
}

int PdfTrueType::advance(uint32_t g) const {
  if (g >= uint32_t(numGlyphs_)) return 0;
  auto hmtx = table(hmtx_);
  // Glyphs past the last full metric share its advance: with 3 metrics, glyph 7 reads entry 2, at
  // byte 8.
  const uint32_t i = std::min<uint32_t>(g, uint32_t(numHMetrics_ - 1));
  return U16(hmtx, size_t(i) * 4);
}

std::span<const uint8_t> PdfTrueType::glyph(uint32_t g) const {
  if (g >= uint32_t(numGlyphs_)) return {};
  auto loca = table(loca_), glyf = table(glyf_);
  size_t a, b;
  if (longLoca_) {
    a = U32(loca, size_t(g) * 4);
    b = U32(loca, size_t(g) * 4 + 4);
  } else {
    // Short entries hold half the offset, so 150 means byte 300.
    a = size_t(U16(loca, size_t(g) * 2)) * 2;
    b = size_t(U16(loca, size_t(g) * 2 + 2)) * 2;
  }
  // Equal offsets mean a glyph without an outline, such as a blank. parse does not check loca's
  // values, so reversed or overlong ranges also come out empty here.
  if (a >= b || b > glyf.size()) return {};
  return glyf.subspan(a, b - a);
}

std::vector<uint8_t> PdfTrueType::Subset(const std::vector<bool>& usedIn) const {
  std::vector<bool> used(size_t(numGlyphs_), false);
  for (size_t i = 0; i < usedIn.size() && i < used.size(); ++i) used[i] = usedIn[i];
  used[0] = true;
  // Composite glyphs draw other glyphs; take those in too, as deep as they go. Each pass can
  // only add glyphs, so this ends after at most numGlyphs passes.
  std::vector<uint32_t> work;
  for (size_t i = 0; i < used.size(); ++i)
    if (used[i]) work.push_back(uint32_t(i));
  while (!work.empty()) {
    const uint32_t g = work.back();
    work.pop_back();
    auto gl = glyph(g);
    // A negative contour count marks a composite; its component records start after the 10-byte
    // glyph header.
    if (gl.size() < 10 || S16(gl, 0) >= 0) continue;
    size_t p = 10;
    for (int guard = 0; guard < 1024; ++guard) {
      if (p + 4 > gl.size()) break;
      const uint16_t flags = U16(gl, p), comp = U16(gl, p + 2);
      // Marking before pushing puts each glyph on the list once, so composites that refer to each
      // other still end.
      if (comp < used.size() && !used[comp]) {
        used[comp] = true;
        work.push_back(comp);
      }
      // Flags and glyph id take 4 bytes and the arguments 4 or 2, then comes an optional scale of
      // 2, 4 or 8. Flags 0x29 (word arguments, one scale, more to follow) advance by 4 + 4 + 2 =
      // 10.
      p += 4 + ((flags & 0x1) ? 4 : 2);
      if (flags & 0x8)
        p += 2;
      else if (flags & 0x40)
        p += 4;
      else if (flags & 0x80)
        p += 8;
      if (!(flags & 0x20)) break;
    }
  }

  std::vector<uint8_t> glyf, loca;
  loca.reserve(size_t(numGlyphs_ + 1) * (longLoca_ ? 4 : 2));
  auto putLoca = [&](size_t off) {
    if (longLoca_)
      Put32(loca, uint32_t(off));
    else
      Put16(loca, uint16_t(off / 2));
  };
  for (int g = 0; g < numGlyphs_; ++g) {
    // Dropped glyphs get an entry too: their start equals the next one's, which reads as empty and
    // keeps the ids unchanged.
    putLoca(glyf.size());
    if (!used[size_t(g)]) continue;
    auto gl = glyph(uint32_t(g));
    glyf.insert(glyf.end(), gl.begin(), gl.end());
    while (glyf.size() % 4) glyf.push_back(0);
  }
  putLoca(glyf.size());
  // A short loca cannot address more than 128 KiB; a subset is never larger than the font it
  // came from, whose own loca was short, so this only guards a damaged table.
  if (!longLoca_ && glyf.size() > 0x1FFFE) return {};

  struct Out {
    uint32_t tag;
    std::vector<uint8_t> bytes;
  };
  std::vector<Out> out;
  auto copy = [&](const char* tag, const Table& t) {
    if (t.present) {
      auto s = table(t);
      out.push_back({Tag(tag), std::vector<uint8_t>(s.begin(), s.end())});
    }
  };
  // Tables indexed by glyph id are copied whole, as ids do not move. head's offset format also
  // still holds, since loca is rewritten in the same format.
  copy("OS/2", os2_);
  copy("cmap", cmap_);
  copy("cvt ", cvt_);
  copy("fpgm", fpgm_);
  out.push_back({Tag("glyf"), std::move(glyf)});
  copy("head", head_);
  copy("hhea", hhea_);
  copy("hmtx", hmtx_);
  out.push_back({Tag("loca"), std::move(loca)});
  copy("maxp", maxp_);
  if (post_.present && post_.length >= 32) {
    // Glyph names are not needed to draw; a format 3 table keeps the figures only.
    auto s = table(post_).first(32);
    std::vector<uint8_t> p(s.begin(), s.end());
    Set32(p, 0, 0x00030000);
    out.push_back({Tag("post"), std::move(p)});
  }
  copy("prep", prep_);
  // The directory must be in ascending tag order, as readers may search it by halves.
  std::sort(out.begin(), out.end(), [](const Out& a, const Out& b) { return a.tag < b.tag; });

  std::vector<uint8_t> file;
  const uint16_t n = uint16_t(out.size());
  uint16_t entrySelector = 0;
  while ((1u << (entrySelector + 1)) <= n) ++entrySelector;
  // With 12 tables entrySelector is 3, searchRange 128 and the remainder written below 12 * 16 -
  // 128 = 64.
  const uint16_t searchRange = uint16_t((1u << entrySelector) * 16);
  Put32(file, 0x00010000);
  Put16(file, n);
  Put16(file, searchRange);
  Put16(file, entrySelector);
  Put16(file, uint16_t(n * 16 - searchRange));
  size_t offset = 12 + size_t(n) * 16;
  size_t headAt = 0;
  for (Out& t : out) {
    // The whole-file adjustment must be zero while head and then the file are summed.
    if (t.tag == Tag("head") && t.bytes.size() >= 12) Set32(t.bytes, 8, 0);
    Put32(file, t.tag);
    Put32(file, Checksum(t.bytes.data(), t.bytes.size()));
    Put32(file, uint32_t(offset));
    Put32(file, uint32_t(t.bytes.size()));
    if (t.tag == Tag("head")) headAt = offset;
    // The directory records the unpadded length, but offsets step in fours (54 becomes 56); the
    // padding in the next loop must match.
    offset += (t.bytes.size() + 3) & ~size_t(3);
  }
  for (const Out& t : out) {
    file.insert(file.end(), t.bytes.begin(), t.bytes.end());
    while (file.size() % 4) file.push_back(0);
  }
  // Comes last, since it covers every byte; afterwards the file sums to 0xB1B0AFBA.
  if (headAt) Set32(file, headAt + 8, 0xB1B0AFBAu - Checksum(file.data(), file.size()));
  return file;
}

}  // namespace gdi::detail
