#pragma once
// Fonts: a Windows font description matched through fontconfig to an installed face, and the
// face sized for a description. Measuring works in logical units from the face's own tables
// (unhinted advances, Windows' rules for ascent, descent and leading), so every target - printer,
// recorded page, PDF, PNG - measures and places text identically.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/gdi/Types.h"

namespace gdi {

// The installed font file a description was matched to, with its raw tables in font units.
// Shared and immutable after loading; the FreeType face inside needs ftMutex() when used.
class FontFace {
 public:
  struct Units {
    int unitsPerEm = 2048;
    int winAscent = 0;
    int winDescent = 0;
    int hheaAscender = 0;
    int hheaDescender = 0;  // negative below the baseline
    int hheaLineGap = 0;
    int avgCharWidth = 0;
    int maxAdvance = 0;
    int underlinePosition = 0;  // negative below the baseline
    int underlineThickness = 0;
    int strikeoutPosition = 0;
    int strikeoutSize = 0;
  };

  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // Matches a face name with weight and italic to an installed face. Metric-compatible families
  // come first (Arial -> Liberation Sans, Times New Roman -> Liberation Serif, Courier New ->
  // Liberation Mono; sans-serif UI faces -> a sans). Answers null only when no font at all is
  // installed. Results are cached per (name, bold, italic).
  static std::shared_ptr<const FontFace> Match(const std::string& faceName, bool bold, bool italic);
  // Loads a face from a file directly (tests, embedded fonts). Null when the file is no font.
  static std::shared_ptr<const FontFace> Load(const std::string& path, int index = 0);

  const std::string& filePath() const { return path_; }
  int faceIndex() const { return index_; }
  const std::string& familyName() const { return family_; }
  const std::string& postScriptName() const { return psName_; }
  bool isBold() const { return bold_; }      // the file's own style
  bool isItalic() const { return italic_; }  // the file's own style
  bool isSymbol() const { return symbol_; }  // byte b is looked up as U+F000+b
  const Units& units() const { return units_; }

  // Glyph id and advance (font units) of a cp1252 byte; glyph 0 for bytes the face lacks.
  std::uint32_t glyphIndex(std::uint8_t ch) const { return glyph_[ch]; }
  const std::uint32_t* glyphIndices() const { return glyph_; }  // all 256, by byte
  int advanceUnits(std::uint8_t ch) const { return advance_[ch]; }
  // Unicode scalar the byte stands for in this face's encoding.
  std::uint32_t codePoint(std::uint8_t ch) const;

  // The FreeType face (FT_Face) for renderers and PDF embedding; lock ftMutex() around use.
  void* ftFace() const { return ftFace_; }
  std::mutex& ftMutex() const { return ftMutex_; }

 private:
  FontFace() = default;
  bool load(const std::string& path, int index);

  std::string path_;
  int index_ = 0;
  std::string family_;
  std::string psName_;
  bool bold_ = false;
  bool italic_ = false;
  bool symbol_ = false;
  Units units_;
  std::uint32_t glyph_[256] = {};
  std::uint16_t advance_[256] = {};
  void* ftFace_ = nullptr;
  mutable std::mutex ftMutex_;
};

// A face at the size and style of one font description, in logical units.
class FontInstance {
 public:
  // Never null for a sane description (see CreateFontIndirect); null when no font is installed.
  // Equal descriptions may answer the same (immutable) instance.
  static std::shared_ptr<const FontInstance> Create(const LOGFONT& lf);

  const LOGFONT& description() const { return lf_; }
  const FontFace& face() const { return *face_; }
  std::shared_ptr<const FontFace> sharedFace() const { return face_; }
  // Em height (pixels per em) and horizontal scale, both in logical units.
  double emHeight() const { return em_; }
  double widthFactor() const { return widthFactor_; }  // 1 unless lfWidth asks otherwise
  // True when the face's file lacks the weight or slant asked for, so renderers embolden/slant.
  bool syntheticBold() const { return synthBold_; }
  bool syntheticItalic() const { return synthItalic_; }
  // Metrics as Windows answers them, integer logical units.
  const TEXTMETRIC& metrics() const { return tm_; }
  // Advance of a byte in logical units (fractional); what drawing places glyphs by.
  double advance(std::uint8_t ch) const { return adv_[ch]; }
  const double* advances() const { return adv_; }  // all 256, by byte
  // Width of a byte rounded to logical units (GetCharWidth).
  int charWidth(std::uint8_t ch) const;
  // Width of a string: the sum of its advances rounded once; height is tmHeight.
  SIZE extent(const char* text, int n) const;
  // Underline and strike-out bars: offset below (underline) / above (strike-out) the baseline and
  // thickness, logical units.
  double underlineOffset() const { return ulPos_; }
  double underlineThickness() const { return ulThick_; }
  double strikeoutOffset() const { return soPos_; }
  double strikeoutThickness() const { return soThick_; }

 private:
  FontInstance() = default;
  static std::shared_ptr<const FontInstance> Make(const LOGFONT& lf);
  LOGFONT lf_;
  std::shared_ptr<const FontFace> face_;
  double em_ = 0;
  double widthFactor_ = 1;
  bool synthBold_ = false;
  bool synthItalic_ = false;
  TEXTMETRIC tm_;
  double adv_[256] = {};
  double ulPos_ = 0, ulThick_ = 0, soPos_ = 0, soThick_ = 0;
};

}  // namespace gdi
