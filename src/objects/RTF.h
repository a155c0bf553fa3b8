// A rich-text document turned into the text model the layout engine draws: a text buffer of
// 8-bit characters (1-based positions), character runs, paragraphs, a font table and a colour
// table. The reader keeps text, bold, italic, underline, font, size, colour, indents, alignment
// and tab stops and drops every other formatting; the text stays as the document's bytes.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objects/kwDrawText.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Value.h"

namespace kw {

class DrawDevice;
struct GDIObjectCache;

// Result codes of a parse (RTF::Error).
enum : int32_t {
  kRtfOk = 0,
  kRtfUnmatchedClose = 1,  // "}" with no open group
  kRtfNoMemory = 2,        // also: groups nested deeper than the reader keeps
  kRtfOpenGroups = 3,      // groups still open when the input ended or the parse stopped
  kRtfBadHex = 4,          // a non-hexadecimal byte where a digit of \' is expected
  kRtfBadRow = 5,          // a table row of a kind or target with no action
  kRtfBadMode = 6,
  kRtfEndInKeyword = 7,  // the input ends inside a keyword
  kRtfNoState = 8,
};

// Arguments of RTF::DrawText; an empty one takes its default.
struct RtfDrawArgs {
  std::optional<int32_t> top;       // default 0
  std::optional<int32_t> left;      // default 0
  std::optional<int32_t> height;    // default: the device's printable length minus top
  std::optional<int32_t> width;     // default: the device's printable width minus left
  std::optional<int32_t> start;     // 1-based first character; default 1
  bool output = true;               // false only measures
  GDIObjectCache* cache = nullptr;  // null: a scratch cache for this call
};

// One entry of the group stack: the formatting in force inside one pair of braces.
struct RtfGroupState {
  DrawTextRun chr{};
  DrawTextParagraph par{};
  std::array<int32_t, 5> spareA{};
  std::array<int32_t, 9> spareB{};
  int32_t dest = 1;  // 1 text, 3 skip, 4 font table, 5 colour table
  int32_t mode = 1;  // 1 normal, 2 data, 3 hex
};

// Builds the reader's keyword table, then its property table, and registers the runtime class
// "RTF" (its loaders and accesses reachable by name). Start-up calls it once; calling it again
// changes nothing.
void InitRTFTables();

// Reached from C++ directly, or by name through the runtime class "RTF".
class RTF : public rt::Object {
  RT_DECLARE_CLASS()

 public:
  // Not valid, no model.
  RTF();
  ~RTF() override;
  RTF(const RTF&) = delete;
  RTF& operator=(const RTF&) = delete;

  // Needs text beginning exactly with "{\rtf"; otherwise answers false and keeps the previous
  // model and flag. Else the previous model is freed and the text parsed; true when the parse
  // ended with code 0. A failed parse keeps what was built up to the stop.
  bool LoadRTFFromDynaString(std::string_view text);
  // The value of a field (position or name) of a work area (number, alias, data server; NIL:
  // the selected one) loaded as above. False when area or field do not resolve; the selected
  // area is left unchanged.
  bool LoadRTFFromField(const rt::Value& field, const rt::Value& area = rt::Value());
  // The whole file parsed (no "{\rtf" test); false when it cannot be read, is empty or the
  // parse fails.
  bool LoadRTFFromFile(const std::string& path);

  bool IsValid() const { return valid_; }
  int32_t Error() const { return error_; }
  // The next byte of the input being parsed (0-255), advancing; outside a parse or at the end
  // of the input -1, and the error code becomes 7.
  int32_t NextChar();

  // The text of a valid model (TextBufferLength bytes); null when not valid or without text.
  const char* TextBufferHandle() const;
  // Characters in the text; -1 when not valid.
  int32_t TextBufferLength() const;
  // The first entry of each list (linked by `next`), null when the list is empty; answered
  // whether the object is valid or not.
  DrawTextFont* FontTable();
  DrawTextColor* ColorTable();
  DrawTextParagraph* ParaProp();
  DrawTextRun* ChrProp();
  // Where the last DrawText stopped: the last character laid out (0 without text) and the bottom
  // of the last line (the top without text); -1 when not valid.
  int32_t LastPrintedChar() const;
  int32_t LastPrintedRow() const;

  // Lays the text out from args.start into the rectangle of the device (and draws it unless
  // args.output is false), keeping where it stopped. False, changing nothing, when not valid.
  bool DrawText(const DrawDevice& device, const RtfDrawArgs& args = {});

  // Frees the model; afterwards not valid and every list empty.
  void Destroy();
  // Frees group states, text and lists (collection and Destroy).
  void Axit();

 private:
  int32_t Parse();
  int32_t ParseBegin();
  int32_t ParseEnd();
  int32_t ParseKeyword();
  int32_t TranslateKeyword(std::string_view keyword, int32_t number, bool hasNumber);
  int32_t ApplyPropChange(int32_t row, int32_t number);
  int32_t ParseSpecialProperty(int32_t row, int32_t number);
  int32_t ParseSpecialKeyword(int32_t code, int32_t number);
  int32_t ChangeDest(int32_t dest);
  int32_t DispatchChar(int32_t ch);
  int32_t AddTextChar(int32_t ch);
  int32_t PushState();
  int32_t PopState();
  int32_t EndGroupAction(int32_t dest);
  DrawTextFont* GetCurrentFontTable();
  DrawTextFont& CurrentFontOrNew();
  DrawTextColor& AppendColor();
  RtfGroupState& Top() { return stack_.back(); }
  bool RunParse(std::string_view input);

  bool valid_ = false;
  int32_t error_ = kRtfOk;
  std::string_view input_;
  size_t pos_ = 0;  // 0-based index of the byte being read
  bool parsing_ = false;
  int32_t depth_ = 0;
  bool skipUnlisted_ = false;
  int64_t dataLeft_ = 0;
  int32_t hexValue_ = 0;
  int32_t hexDigits_ = 0;
  std::vector<RtfGroupState> stack_;
  std::string text_;
  std::deque<DrawTextFont> fonts_;
  std::deque<DrawTextColor> colors_;
  std::deque<DrawTextParagraph> paragraphs_;
  std::deque<DrawTextRun> runs_;
  int32_t defaultTab_ = 720;
  int32_t defaultFont_ = 0;
  int32_t plainSize_ = 22;
  int32_t plainColor_ = 0;
  int32_t lastChar_ = 0;
  int32_t lastRow_ = 0;
};

}  // namespace kw
