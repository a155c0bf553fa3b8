#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace gdi::detail {

// A TrueType font program read from a .ttf (or one face of a .ttc), as far as a PDF needs it:
// the tables to embed, and the figures of the font descriptor. Every offset in the file is
// checked; a damaged file is refused, never read past.
class PdfTrueType {
 public:
  // Loads face `faceIndex` of the file at `path`. Null with `error` set when the file cannot
  // be read or is no usable TrueType font (CFF outlines are refused: they cannot go in as a
  // TrueType font program).
  static std::shared_ptr<const PdfTrueType> Load(const std::string& path, int faceIndex,
                                                 std::string* error);
  // The same from bytes already in memory (tests, fuzzing).
  static std::shared_ptr<const PdfTrueType> FromBytes(std::vector<uint8_t> bytes, int faceIndex,
                                                      std::string* error);

  int unitsPerEm() const { return unitsPerEm_; }
  int numGlyphs() const { return numGlyphs_; }
  int ascent() const { return ascent_; }    // font units
  int descent() const { return descent_; }  // font units, negative below the baseline
  int capHeight() const { return capHeight_; }
  double italicAngle() const { return italicAngle_; }
  bool fixedPitch() const { return fixedPitch_; }
  bool bold() const { return weightClass_ >= 600; }
  int xMin() const { return bbox_[0]; }
  int yMin() const { return bbox_[1]; }
  int xMax() const { return bbox_[2]; }
  int yMax() const { return bbox_[3]; }
  const std::string& postScriptName() const { return psName_; }
  // Advance of a glyph in font units (0 for an id outside the font).
  int advance(uint32_t glyph) const;

  // A standalone font file holding only the glyphs marked in `used` (plus .notdef and the
  // parts of composite glyphs); glyph ids stay as they are, so the font's cmap still applies.
  std::vector<uint8_t> Subset(const std::vector<bool>& used) const;

 private:
  struct Table {
    uint32_t offset = 0;
    uint32_t length = 0;
    bool present = false;
  };
  bool parse(int faceIndex, std::string* error);
  std::span<const uint8_t> table(const Table& t) const;
  // Byte range of glyph `g` inside glyf, or empty.
  std::span<const uint8_t> glyph(uint32_t g) const;

  std::vector<uint8_t> data_;
  Table head_, hhea_, hmtx_, maxp_, loca_, glyf_, cmap_, cvt_, fpgm_, prep_, os2_, post_, name_;
  int unitsPerEm_ = 1000;
  int numGlyphs_ = 0;
  int numHMetrics_ = 0;
  bool longLoca_ = false;
  int ascent_ = 0, descent_ = 0, capHeight_ = 0;
  int weightClass_ = 400;
  double italicAngle_ = 0;
  bool fixedPitch_ = false;
  int bbox_[4] = {0, 0, 0, 0};
  std::string psName_;
};

}  // namespace gdi::detail
