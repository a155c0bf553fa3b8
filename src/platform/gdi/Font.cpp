/*
 * Resolves a logical font description to an installed font file and computes the metrics and
 * character widths for it. FontInstance::Create looks for an equal description already made and
 * otherwise calls Make, which asks FontFace::Match for a face and scales its design units to the
 * requested size. Match tries substitute families through fontconfig and loads the file found.
 * Faces are shared by name and by file, and instances by description, each cache behind its own
 * lock. Text is handled as single bytes, so a face keeps tables of 256 glyphs and advances.
 */
#include "platform/gdi/Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "platform/gdi/detail/Cp1252.h"

namespace gdi {
namespace {

// FreeType's library object is not thread-safe for face creation; one lock guards it.
struct FtLibrary {
  FT_Library lib = nullptr;
  std::mutex mu;
  // A failed start leaves lib null, which load checks, so each later attempt to load a face fails
  // cleanly with false.
  FtLibrary() {
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
  }
};

FtLibrary& ft() {
  static FtLibrary* l = new FtLibrary;  // faces may outlive static destruction order
  return *l;
}

std::string lower(std::string s) {
  // The cast matters: tolower is undefined for negative values, which bytes above 127 would be
  // where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Faces that report files name, mapped to installed families of the same metrics or look.
const char* substituteFamily(const std::string& lowerName) {
  static const std::map<std::string, const char*> kMap = {
      {"", "Liberation Sans"},
      {"arial", "Liberation Sans"},
      {"helvetica", "Liberation Sans"},
      {"ms sans serif", "Liberation Sans"},
      {"microsoft sans serif", "Liberation Sans"},
      {"ms shell dlg", "Liberation Sans"},
      {"ms shell dlg 2", "Liberation Sans"},
      {"verdana", "DejaVu Sans"},
      {"tahoma", "DejaVu Sans"},
      {"segoe ui", "Liberation Sans"},
      {"system", "Liberation Sans"},
      {"small fonts", "Liberation Sans"},
      {"arial narrow", "Liberation Sans Narrow"},
      {"times new roman", "Liberation Serif"},
      {"times", "Liberation Serif"},
      {"ms serif", "Liberation Serif"},
      {"georgia", "Liberation Serif"},
      {"garamond", "Liberation Serif"},
      {"book antiqua", "Liberation Serif"},
      {"courier new", "Liberation Mono"},
      {"courier", "Liberation Mono"},
      {"lucida console", "Liberation Mono"},
      {"consolas", "Liberation Mono"},
      {"fixedsys", "Liberation Mono"},
      {"terminal", "Liberation Mono"},
  };
  // The lookup is exact, so the keys above must be lower case, as Match lowers the name before
  // calling. Null means no substitute is known.
  auto it = kMap.find(lowerName);
  return it == kMap.end() ? nullptr : it->second;
}

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Asks fontconfig for the best installed file; answers false when nothing matches at all.
// With `exact`, only a face of that very family counts (fontconfig otherwise always answers
// its best guess).
bool fcMatch(const std::string& family, bool bold, bool italic, bool fallbackToSans, bool exact,
             std::string* path, int* index) {
  static std::mutex mu;  // fontconfig's default config is shared state
  std::lock_guard<std::mutex> lock(mu);
  FcInit();
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // Added as a second family, so it has lower priority than the requested name.
  if (fallbackToSans)
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  // Both substitution steps must run before FcFontMatch; they apply the configured aliases and
  // fill in properties the pattern leaves open.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* m = FcFontMatch(nullptr, pat, &res);
  bool ok = false;
  if (m) {
    FcChar8* file = nullptr;
    int idx = 0;
    bool familyOk = !exact;
    FcChar8* fam = nullptr;
    // A font can list several family names, so each is compared, ignoring case, before the match
    // is turned down.
    for (int i = 0; exact && FcPatternGetString(m, FC_FAMILY, i, &fam) == FcResultMatch; ++i)
      if (lower(reinterpret_cast<const char*>(fam)) == lower(family)) familyOk = true;
    // The file string belongs to the match pattern, so it is copied into path before that pattern
    // is destroyed.
    if (familyOk && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch && file) {
      FcPatternGetInteger(m, FC_INDEX, 0, &idx);
      *path = reinterpret_cast<const char*>(file);
      *index = idx;
      ok = true;
    }
    FcPatternDestroy(m);
  }
  FcPatternDestroy(pat);
  return ok;
}

int roundi(double v) {
  return static_cast<int>(std::lround(v));
}

}  // namespace

FontFace::~FontFace() {
  // The handle is null when load failed, since load releases a rejected face itself.
  if (ftFace_) {
    std::lock_guard<std::mutex> lock(ft().mu);
    FT_Done_Face(static_cast<FT_Face>(ftFace_));
  }
}

// A symbol font turns byte 0x41 into U+F041; other fonts go through code page 1252. The result
// depends on symbol_, so load settles that flag before filling the glyph table.
std::uint32_t FontFace::codePoint(std::uint8_t ch) const {
  return symbol_ ? 0xF000u + ch : detail::Cp1252ToUnicode(ch);
}

bool FontFace::load(const std::string& path, int index) {
  FtLibrary& l = ft();
  if (!l.lib) return false;
  FT_Face face = nullptr;
  {
    std::lock_guard<std::mutex> lock(l.mu);
    if (FT_New_Face(l.lib, path.c_str(), index, &face) != 0) return false;
  }
  // The metrics here are all in design units and later get divided by the units per em, so
  // bitmap-only faces and a zero em are refused.
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    std::lock_guard<std::mutex> lock(l.mu);
    FT_Done_Face(face);
    return false;
  }
  // From here on the destructor releases the face; the failure paths above had to do so
  // themselves.
  ftFace_ = face;
  path_ = path;
  index_ = index;
  family_ = face->family_name ? face->family_name : "";
  const char* ps = FT_Get_Postscript_Name(face);
  psName_ = ps ? ps : family_;
  bold_ = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  italic_ = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;

  units_.unitsPerEm = face->units_per_EM;
  // These tables are owned by the face and may be absent, so each use below has a fallback from
  // the general face fields.
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  units_.hheaAscender = hhea ? hhea->Ascender : face->ascender;
  units_.hheaDescender = hhea ? hhea->Descender : face->descender;
  units_.hheaLineGap = hhea ? hhea->Line_Gap : 0;
  units_.maxAdvance = hhea ? hhea->advance_Width_Max : face->max_advance_width;
  // FreeType marks a missing OS/2 table with version 0xFFFF. A table whose two heights are both
  // zero is treated as missing as well.
  if (os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent)) {
    units_.winAscent = os2->usWinAscent;
    units_.winDescent = os2->usWinDescent;
    units_.avgCharWidth = os2->xAvgCharWidth;
    units_.strikeoutPosition = os2->yStrikeoutPosition;
    units_.strikeoutSize = os2->yStrikeoutSize;
  } else {
    units_.winAscent = std::max<int>(units_.hheaAscender, 0);
    // The descender is negative below the baseline, while winDescent is a positive distance: -434
    // becomes 434.
    units_.winDescent = std::max<int>(-units_.hheaDescender, 0);
  }
  // Make divides by ascent plus descent, so their sum must not be zero.
  if (units_.winAscent + units_.winDescent <= 0) units_.winAscent = units_.unitsPerEm;
  units_.underlinePosition = post ? post->underlinePosition : face->underline_position;
  units_.underlineThickness = post ? post->underlineThickness : face->underline_thickness;
  // Order matters: the strikeout thickness falls back on the underline's, so that one is repaired
  // first. With 2048 units per em the substitute is 2048 / 20 = 102.
  if (units_.underlineThickness <= 0) units_.underlineThickness = units_.unitsPerEm / 20;
  if (units_.strikeoutSize <= 0) units_.strikeoutSize = units_.underlineThickness;
  if (units_.strikeoutPosition <= 0) units_.strikeoutPosition = units_.winAscent * 3 / 10;

  // Symbol fonts map their bytes into the private range U+F000..U+F0FF.
  for (int i = 0; i < face->num_charmaps; ++i) {
    if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) {
      symbol_ = true;
      FT_Set_Charmap(face, face->charmaps[i]);
      break;
    }
  }
  if (!symbol_) FT_Select_Charmap(face, FT_ENCODING_UNICODE);

  long sum = 0;
  int count = 0;
  for (int c = 0; c < 256; ++c) {
    std::uint32_t cp = codePoint(static_cast<std::uint8_t>(c));
    FT_UInt g = FT_Get_Char_Index(face, cp);
    // Some symbol fonts map the plain byte value instead of the private range, so that is tried
    // second.
    if (symbol_ && g == 0) g = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
    glyph_[c] = g;
    FT_Fixed adv = 0;
    // Unscaled loading gives advances in design units, so no size has to be set and one face can
    // serve instances of every size. A failed query counts as width 0.
    if (FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &adv) != 0) adv = 0;
    advance_[c] = static_cast<std::uint16_t>(std::clamp<FT_Fixed>(adv, 0, 65535));
    if (c >= 'a' && c <= 'z') {
      sum += advance_[c];
      ++count;
    }
  }
  // Windows reports the average of the lower-case letters and the space weighted by their
  // frequency in English text (the original definition of the OS/2 field). Newer fonts store
  // the plain mean of all glyphs there instead, which would move every default tab stop.
  static constexpr int kWeights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6,  35, 20, 56,
                                       56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2,  166};
  bool complete = glyph_[0x20] != 0;
  long weighted = static_cast<long>(advance_[0x20]) * kWeights[26];
  for (int c = 'a'; c <= 'z'; ++c) {
    complete = complete && glyph_[c] != 0;
    weighted += static_cast<long>(advance_[c]) * kWeights[c - 'a'];
  }
  // The weights add up to 1000, hence the division. The weighted mean is used only if the space
  // and all 26 letters exist, because a missing one would bring in the width of glyph 0.
  if (complete && !symbol_)
    units_.avgCharWidth = static_cast<int>(weighted / 1000);
  else if (units_.avgCharWidth <= 0)
    units_.avgCharWidth = count ? static_cast<int>(sum / count) : advance_[0x20];
  if (units_.maxAdvance <= 0) units_.maxAdvance = *std::max_element(advance_, advance_ + 256);
  return true;
}

// The face is filled through a mutable pointer and handed out as const, since many font instances
// may share it.
std::shared_ptr<const FontFace> FontFace::Load(const std::string& path, int index) {
  std::shared_ptr<FontFace> f(new FontFace());
  if (!f->load(path, index)) return nullptr;
  return f;
}

namespace {
// One loaded face per file, however many names lead to it.
std::shared_ptr<const FontFace> loadShared(const std::string& path, int index) {
  static std::mutex mu;
  static auto* files = new std::map<std::pair<std::string, int>, std::shared_ptr<const FontFace>>;
  // The lock is held while loading, so two threads asking for the same file cannot load it twice.
  // Failures are not stored and are tried again next time.
  std::lock_guard<std::mutex> lock(mu);
  auto key = std::make_pair(path, index);
  auto it = files->find(key);
  if (it != files->end()) return it->second;
  auto face = FontFace::Load(path, index);
  if (face) (*files)[key] = face;
  return face;
}
}  // namespace

std::shared_ptr<const FontFace> FontFace::Match(const std::string& faceName, bool bold,
                                                bool italic) {
  std::string name = trim(faceName);
  std::string key = lower(name);
  // "Verdana Bold" and the like name a style in the face name.
  for (;;) {
    if (endsWith(key, " bold")) {
      bold = true;
      key.resize(key.size() - 5);
    } else if (endsWith(key, " italic")) {
      italic = true;
      key.resize(key.size() - 7);
    } else {
      break;
    }
    // Lowering changes bytes in place, so key and name have equal lengths and can be cut together.
    // "Verdana Bold Italic" loses " italic", then " bold", and is looked up as "verdana" with both
    // styles set.
    name.resize(key.size());
  }
  static std::mutex mu;
  static std::map<std::tuple<std::string, bool, bool>, std::shared_ptr<const FontFace>>* cache =
      new std::map<std::tuple<std::string, bool, bool>, std::shared_ptr<const FontFace>>;
  // Built after the style words are stripped, so "Arial Bold" and "Arial" with bold set share one
  // entry.
  auto cacheKey = std::make_tuple(key, bold, italic);
  {
    // The lock is dropped while matching, so two threads may resolve the same name at once;
    // loadShared still gives both the same face.
    std::lock_guard<std::mutex> lock(mu);
    auto it = cache->find(cacheKey);
    if (it != cache->end()) return it->second;
  }
  const char* sub = substituteFamily(key);
  std::shared_ptr<const FontFace> face;
  std::string path;
  int index = 0;
  // The exact match makes sure the substitute is really installed; otherwise fontconfig would
  // offer an arbitrary best guess and the next step would never run.
  if (sub && fcMatch(sub, bold, italic, false, true, &path, &index)) face = loadShared(path, index);
  // DejaVu stands in for Verdana where installed; otherwise the metric-compatible sans.
  if (!face && sub && fcMatch("Liberation Sans", bold, italic, false, true, &path, &index))
    face = loadShared(path, index);
  // The last resort takes whatever fontconfig offers. A name without a substitute comes straight
  // here and is tried under its own name before the generic sans.
  if (!face &&
      fcMatch(sub ? std::string("sans-serif") : name, bold, italic, true, false, &path, &index))
    face = loadShared(path, index);
  std::lock_guard<std::mutex> lock(mu);
  // Names come from report files; past a generous bound they are matched again each time rather
  // than remembered, so that odd files cannot grow the cache without end.
  if (face && cache->size() < 4096) (*cache)[cacheKey] = face;
  return face;
}

std::shared_ptr<const FontInstance> FontInstance::Create(const LOGFONT& lf) {
  // A report makes the same few fonts over and over (on every page, at every change of font).
  // A sized face never changes, so each description is matched and sized once and then shared;
  // past a bound further descriptions are made afresh each time, so odd files cannot grow it.
  static std::mutex mu;
  static auto* made = new std::vector<std::shared_ptr<const FontInstance>>;
  constexpr std::size_t kKept = 64;
  {
    std::lock_guard<std::mutex> lock(mu);
    // A plain scan is enough for at most 64 entries. The whole description must be equal,
    // including members that do not affect the choice of face.
    for (const auto& f : *made)
      if (f->lf_ == lf) return f;
  }
  std::shared_ptr<const FontInstance> fi = Make(lf);
  std::lock_guard<std::mutex> lock(mu);
  // Making happens outside the lock, so two threads can both store an equal instance; later scans
  // return the first. Failures are not kept.
  if (fi && made->size() < kKept) made->push_back(fi);
  return fi;
}

std::shared_ptr<const FontInstance> FontInstance::Make(const LOGFONT& lf) {
  bool bold = lf.lfWeight >= 600;
  bool italic = lf.lfItalic != 0;
  auto face = FontFace::Match(lf.lfFaceName, bold, italic);
  if (!face) return nullptr;
  std::shared_ptr<FontInstance> fi(new FontInstance());
  fi->lf_ = lf;
  fi->face_ = face;
  const FontFace::Units& u = face->units();
  double upem = u.unitsPerEm;
  double cell = u.winAscent + u.winDescent;
  int h = lf.lfHeight;
  if (h == 0) h = 16;  // the default cell height
  // A negative height gives the em size, a positive one the whole cell. With 2048 units per em and
  // a cell of 1854 + 434 = 2288, height 16 gives an em of 16 * 2048 / 2288 = 14.3, and height -16
  // an em of 16.
  fi->em_ = h < 0 ? -static_cast<double>(h) : h * upem / cell;
  double scale = fi->em_ / upem;
  int w = lf.lfWidth < 0 ? -lf.lfWidth : lf.lfWidth;
  // A requested width stretches the face horizontally: 10 against a natural average of 8 gives a
  // factor of 1.25. Width 0 keeps the natural proportions.
  if (w > 0 && u.avgCharWidth > 0) fi->widthFactor_ = w / (u.avgCharWidth * scale);
  double sx = scale * fi->widthFactor_;
  // Set when the style was asked for but the matched face does not have it.
  fi->synthBold_ = bold && !face->isBold();
  fi->synthItalic_ = italic && !face->isItalic();

  TEXTMETRIC& tm = fi->tm_;
  tm.tmAscent = roundi(u.winAscent * scale);
  tm.tmDescent = roundi(u.winDescent * scale);
  // Summing the rounded parts keeps height equal to ascent plus descent, even if that differs
  // slightly from the requested height.
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - roundi(fi->em_));
  // The line gap counts only as far as the cell has not already used it: a gap of 67 with a cell
  // 112 units taller than the hhea height gives -45, which is clamped to 0.
  double gap = u.hheaLineGap - (cell - (u.hheaAscender - u.hheaDescender));
  tm.tmExternalLeading = std::max(0, roundi(gap * scale));
  tm.tmAveCharWidth = std::max(1, roundi(u.avgCharWidth * sx));
  tm.tmMaxCharWidth = std::max(1, roundi(u.maxAdvance * sx));
  tm.tmWeight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
  tm.tmItalic = lf.lfItalic ? 255 : 0;
  tm.tmUnderlined = lf.lfUnderline ? 255 : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 255 : 0;
  tm.tmFirstChar = 30;
  tm.tmLastChar = 255;
  tm.tmDefaultChar = 31;
  tm.tmBreakChar = 32;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  // The default charset is reported as ANSI, but a symbol face overrides whatever was requested.
  int charset = lf.lfCharSet == DEFAULT_CHARSET ? static_cast<int>(ANSI_CHARSET) : lf.lfCharSet;
  if (face->isSymbol()) charset = SYMBOL_CHARSET;
  tm.tmCharSet = static_cast<std::uint8_t>(charset);
  // A variable-pitch face with requested family 0x20 reports 0x27; a fixed-pitch face reports 0x36
  // whatever family was asked for.
  bool fixed = FT_IS_FIXED_WIDTH(static_cast<FT_Face>(face->ftFace()));
  // TMPF_FIXED_PITCH set means variable pitch; TrueType and vector bits; family nibble.
  tm.tmPitchAndFamily = static_cast<std::uint8_t>((fixed ? 0 : 1) | 2 | 4 |
                                                  (fixed ? 0x30 : (lf.lfPitchAndFamily & 0xF0)));
  // The advances stay unrounded here so that rounding errors do not add up over a line of text.
  for (int c = 0; c < 256; ++c) fi->adv_[c] = face->advanceUnits(static_cast<std::uint8_t>(c)) * sx;
  // Fonts give the underline as a negative height below the baseline, so the sign is flipped to a
  // distance downwards; the strikeout position keeps its sign, measured upwards.
  fi->ulPos_ = -u.underlinePosition * scale;
  fi->ulThick_ = u.underlineThickness * scale;
  fi->soPos_ = u.strikeoutPosition * scale;
  fi->soThick_ = u.strikeoutSize * scale;
  return fi;
}

int FontInstance::charWidth(std::uint8_t ch) const {
  return roundi(adv_[ch]);
}

// Rounds once, after summing: three characters of 5.4 give 16, whereas adding up charWidth would
// give 15. The text must hold at least n bytes; for n = 0 the width is 0 but the height is still
// the font's.
SIZE FontInstance::extent(const char* text, int n) const {
  double sum = 0;
  const auto* p = reinterpret_cast<const std::uint8_t*>(text);
  for (int i = 0; i < n; ++i) sum += adv_[p[i]];
  return SIZE{roundi(sum), tm_.tmHeight};
}

}  // namespace gdi
