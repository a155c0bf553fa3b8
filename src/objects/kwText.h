// The text object: a fixed text (a label) in one font, colour, alignment and rotation inside its
// box, drawn over the box's fill, shadow and borders by the text layout engine.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "objects/kwDrawText.h"
#include "objects/kwRectangle.h"

namespace kw {

class kwText : public kwRectangle {
  RT_DECLARE_CLASS()

 public:
  // The rectangle's box; a text has no frame unless its record says so.
  kwText(gui::Point origin = {}, gui::Dimension dimension = {});

  // The rectangle record and the text record, activity code 4129. TRUE.
  bool ImportCfg(const ObjectReadArgs& args, int32_t nState) override;
  // The rectangle's, activity code 4140.
  bool InitExpressions(ExpressionCompiler& compiler, int32_t nState) override;
  // The box, then the text laid out in the box less the borders and 3 pixels, bracketed by the
  // text comments. The text stops at the box's bottom; it never continues on another page.
  int32_t Print(const DrawDevice& device, int32_t x, int32_t y, bool print, int32_t bottom,
                bool reprint, GDIObjectCache* cache, const rt::Value& text) override;
  int32_t ObjType() const override { return kObjText; }

  // Sizes the box to the text (ten spaces when empty) measured on dc, word-wrapped within the
  // owner report's printable width less the box's left and 12 pixels; the origin stays. TRUE.
  bool AutoSize(gdi::DC& dc);

  // The layout state Print hands to the layout engine for the given band offset (fonts, colours,
  // paragraph and run point into `tables`, which must outlive the state's use).
  struct LayoutTables {
    DrawTextFont font;
    DrawTextColor color;
    DrawTextParagraph paragraph;
    DrawTextRun run;
  };
  void FillLayout(const DrawDevice& device, int32_t x, int32_t y, GDIObjectCache* cache,
                  LayoutTables& tables, DrawTextState& state) const;

  std::string TEXTVALUE;
  std::string FONTNAME;
  int32_t FONTHEIGHT = 0;  // logical pixels, already scaled
  bool FONTBOLD = false;
  bool FONTITALIC = false;
  bool FONTUNDERLINE = false;
  bool FONTSTRIKEOUT = false;
  ColorRef FONTCOLOR;        // null until the record is read (drawn black)
  int32_t FONTROTATION = 0;  // degrees
  uint32_t ALIGNMENT = 0;
};

// How the printable width of a report's output device is found for AutoSize when the device is
// not itself a DrawDevice: the engine installs a function that answers it, or nothing for a
// device it does not know. Answers the previous function.
using PrintAreaWidthFn = std::function<std::optional<int32_t>(const OutputDevice& device)>;
PrintAreaWidthFn SetPrintAreaWidthSource(PrintAreaWidthFn fn);

}  // namespace kw
