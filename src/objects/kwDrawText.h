// The text layout engine every report text goes through: it breaks a text into lines that fit a
// rectangle's width, places each line by its paragraph's alignment, indents and the text's
// rotation, selects fonts and colours run by run and draws the lines. Lines are always fitted on
// the printer's context, so a page breaks its lines the same way in print, preview and export.
//
// Units are logical pixels; character positions are 1-based. Indents and tab stops are twips
// when positive (x ppiX / 1440), a run height is half-points when positive (x ppiY / 144).
#pragma once

#include <array>
#include <cstdint>

#include "platform/gdi/DC.h"

namespace kw {

struct GDIObjectCache;

// One font of the text. A run takes the first entry with its font number.
struct DrawTextFont {
  int32_t number = 0;
  int32_t family = 0;   // low byte OR-ed into the pitch and family
  int32_t charSet = 1;  // low byte is the character set
  int32_t pitch = 0;
  std::array<char, 32> face{};  // zero-terminated
  DrawTextFont* next = nullptr;
};

// One colour of the text; a run's colour index counts entries from the first (0).
struct DrawTextColor {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  DrawTextColor* next = nullptr;
};

// Paragraph alignment codes; any other value is laid out as justified.
enum : int32_t { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2, kAlignJustify = 4 };

struct DrawTextParagraph {
  int32_t leftIndent = 0;   // twips
  int32_t rightIndent = 0;  // twips when positive; else its negation counts device units
  int32_t firstIndent = 0;  // twips, added on the line that starts the paragraph
  int32_t alignment = kAlignLeft;
  int32_t reserved1 = 0;
  int32_t reserved2 = 0;
  // Twips when the first stop is positive; otherwise every stop is a negated device count.
  std::array<int32_t, 20> tabs{};
  int32_t tabCount = 0;  // 0 to 20
  DrawTextParagraph* next = nullptr;
  int32_t first = 1;
  int32_t last = 99999;
};

// A stretch of text in one font and colour, reaching to the character before the next run.
struct DrawTextRun {
  int32_t font = 0;
  int32_t bold = 0;
  int32_t italic = 0;
  int32_t underline = 0;
  int32_t strikeout = 0;
  int32_t height = 0;  // half-points when positive, else the font height itself
  int32_t color = 0;   // index into the colour table
  DrawTextRun* next = nullptr;
  int32_t first = 1;
  int32_t escapement = 0;   // tenths of a degree
  int32_t orientation = 0;  // tenths of a degree; the current run's gives the call's rotation
};

// The state of one layout. The caller sets the fields up to fallbackFont; the engine owns the
// rest.
struct DrawTextState {
  const char* text = nullptr;
  int32_t length = 0;   // position of the last character to lay out
  int32_t current = 1;  // first character still to lay out; afterwards where the text goes on
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // left/right: first and last columns
  gdi::DC* target = nullptr;
  gdi::DC* printer = nullptr;
  gdi::DC* screen = nullptr;
  int32_t output = 0;  // non-zero draws; zero only fits and measures
  int32_t clip = 0;    // non-zero: no in-word breaks, no bottom stop, output clipped
  DrawTextFont* fonts = nullptr;
  DrawTextColor* colors = nullptr;
  DrawTextParagraph* paragraph = nullptr;  // advanced through the text
  DrawTextRun* run = nullptr;              // advanced through the text
  GDIObjectCache* cache = nullptr;         // null: no font or colour is ever selected
  int32_t ppiY = 0;
  int32_t ppiX = 0;
  // The font of a run whose font number is not in the table (the object's own); null: such a
  // run keeps the font the contexts hold.
  const DrawTextFont* fallbackFont = nullptr;
  // Engine fields.
  int32_t lineWidth = 0;
  int32_t reserved = 0;
  int32_t linePos = 0;  // afterwards: the bottom of the last line laid out
  int32_t penPos = 0;
  int32_t lineFirst = 0;
  int32_t lineLast = 0;
  int32_t lineUsed = 0;
  int32_t lineHeight = 0;
  int32_t breakCount = 0;
  int32_t hardEnd = 0;
  int32_t breakGuess = 4;
  std::array<int32_t, 20> tabPos{};
  int32_t aveCharWidth = 0;
  int32_t maxDescent = 0;
};

// The one layout state that text objects and fields fill for each print. The engine carries the
// maximum descent and the average character width over from call to call: an object whose font
// the cache already holds (so no metrics are read) places its baseline with the descent of the
// object before it, as the object that selected the font did.
DrawTextState& SharedDrawTextState();
// Clears the state for a new layout, keeping what the engine carries over between calls.
void ClearDrawTextState(DrawTextState& state);

// Lays out (and with the output flag draws) the text from its current position until it is used
// up or the next line would pass the rectangle's bottom (the first line always goes). Afterwards
// `current` tells where the text goes on, `linePos` the bottom of the last line, and `run` and
// `paragraph` those of the current position. Needs the text to stay in place for the call.
void kwDrawText(DrawTextState& state);

// Fits the next line into state.lineWidth; false when it no longer fits vertically.
bool FitTextLine(DrawTextState& state);

// Width and greatest height of characters first..last measured on dc run by run.
struct TextExtent {
  int32_t width = 0;
  int32_t height = 0;
};
TextExtent MeasureTextSpan(DrawTextState& state, gdi::DC& dc, int32_t first, int32_t last);

// The two comments that bracket every text output in a page, so that the export replay can tell
// text from other drawing: six little-endian 32-bit words {0xFFFE or 0xFFFF, alignment, left,
// top, width, height}. A context that does not use them (gdi::DC::UsesTextComments) gets none.
inline constexpr uint32_t kTextStartMark = 0xFFFE;
inline constexpr uint32_t kTextEndMark = 0xFFFF;
// Writes one comment: `mark` and the five words after it.
void WriteTextComment(gdi::DC& dc, uint32_t mark, uint32_t alignment, int32_t left, int32_t top,
                      int32_t width, int32_t height);
// Inline: two go with every field drawn, and most contexts take none.
inline void TextStartComment(gdi::DC& dc, uint32_t alignment, int32_t left, int32_t top,
                             int32_t width, int32_t height) {
  if (dc.UsesTextComments())
    WriteTextComment(dc, kTextStartMark, alignment, left, top, width, height);
}
inline void TextEndComment(gdi::DC& dc, uint32_t alignment, int32_t left, int32_t top,
                           int32_t width, int32_t height) {
  if (dc.UsesTextComments())
    WriteTextComment(dc, kTextEndMark, alignment, left, top, width, height);
}

}  // namespace kw
