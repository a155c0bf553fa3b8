// The field: the report object that prints the value of an expression once per record, formatted
// through a display picture, in one font, colour, alignment and rotation inside its box. It can
// suppress a value equal to the one printed before it, grow downward to the band's limit and carry
// the rest of its text over to the next page, and hold its value as rich text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "objects/kwDrawText.h"
#include "objects/kwRectangle.h"
#include "platform/runtime/Format.h"

namespace kw {

// Activity codes and language texts of the field.
inline constexpr int32_t kFieldReadState = 4120;
inline constexpr int32_t kFieldCompileState = 4134;
inline constexpr int kFieldNoValueText = 4018;  // printed in place of a value that cannot be had
inline constexpr int kFieldCompileErrorText = 4025;  // an expression that does not compile

// The rich-text model a field lays its value out through: a text buffer with 1-based positions
// and the four linked tables of the layout engine.
class RichTextModel {
 public:
  virtual ~RichTextModel() = default;
  // Parses an RTF document; FALSE when it is not one the reader accepts.
  virtual bool LoadRTFFromDynaString(const std::string& rtf) = 0;
  // The plain text and its length after a successful load.
  virtual const char* TextBuffer() const = 0;
  virtual int32_t TextBufferLength() const = 0;
  // The tables; null when the document gave none.
  virtual DrawTextFont* FontTable() = 0;
  virtual DrawTextColor* ColorTable() = 0;
  virtual DrawTextParagraph* ParaProp() = 0;
  virtual DrawTextRun* ChrProp() = 0;
};

// Where fields get their rich-text models; without a factory installed they use the system's own
// rich-text reader (RTF). Answers the previous factory.
using RichTextFactory = std::function<std::unique_ptr<RichTextModel>()>;
RichTextFactory SetRichTextFactory(RichTextFactory factory);

// Guarded evaluation of a block through a picture: NIL (nullopt) for a NIL block or when the
// evaluation raises an error; otherwise the formatted text.
std::optional<std::string> ExecuteTransformCodeBlock(const rt::Value& block,
                                                     const std::string& picture);
// The same into text: the formatted text and TRUE, or "" and FALSE when there is none. text is
// written once the evaluation has ended.
bool ExecuteTransformCodeBlock(const rt::Value& block, const std::string& picture,
                               std::string& text);

class kwField : public kwRectangle {
  RT_DECLARE_CLASS()

 public:
  // The rectangle's box with no borders (a plain rectangle has borders of 1).
  kwField(gui::Point origin = {}, gui::Dimension dimension = {});
  ~kwField() override;

  // The rectangle record (activity code 4120 whatever nState says), then the field record. TRUE.
  bool ImportCfg(const ObjectReadArgs& args, int32_t nState) override;
  // The print-when expression (activity 4134), then the value expression; one that does not
  // compile is shown (language text 4025 + the text) and the field later prints text 4018. TRUE.
  bool InitExpressions(ExpressionCompiler& compiler, int32_t nState) override;
  // FALSE when the print-when says so, or when duplicates are suppressed and the formatted value
  // equals the text printed last. A text that is going on always prints.
  bool Ok2Print() override;
  // Draws the frame and the value (text, or `text` when that is not NIL). In a reprint pass only a
  // growing field whose text is going on prints (its rest); others answer 0. Measuring answers
  // AbsTop and evaluates nothing. A growing field grows down to `bottom`; while text is left it
  // answers the negated AbsTop of the grown box and keeps its text for the next page.
  int32_t Print(const DrawDevice& device, int32_t x, int32_t y, bool print, int32_t bottom,
                bool reprint, GDIObjectCache* cache, const rt::Value& text) override;
  // The rectangle's, then forgets any text that was going on. TRUE.
  bool PrintInit() override;
  // The print-when block and the value block evaluated once each (guarded), values dropped.
  void ExecuteExpressions() override;
  int32_t ObjType() const override { return kObjField; }

  // The text of the current value (formatted value, raw rich text, or text 4018).
  const std::string& LastText() const { return cLastText; }
  // Position of the last character printed while the text goes on; -1 when the next print starts
  // from a new value.
  int32_t LastPos() const { return nLastPos; }

  std::string EXPRESSION;
  std::string FONTNAME;
  int32_t FONTHEIGHT = 0;  // logical pixels, already scaled
  bool FONTBOLD = false;
  bool FONTITALIC = false;
  bool FONTUNDERLINE = false;
  bool FONTSTRIKEOUT = false;
  ColorRef FONTCOLOR;        // null until the record is read (drawn black)
  int32_t FONTROTATION = 0;  // degrees: 0, 90, 180 or 270
  rt::Value EXPBLK;
  std::string PICTURE;
  uint32_t ALIGNMENT = 0;
  bool PRINTDUPS = true;
  bool VERTSHRINK = false;  // TRUE: grows to the band's limit and goes on on the next page
  bool RTFSTREAM = false;

 protected:
  // Drops the text that is going on, so that the next print starts from a new value.
  void ForgetContinuation();

  int32_t nLastPos = 0;
  std::unique_ptr<RichTextModel> ORTF;

 private:
  rt::BlockRef pureBlock_;  // the block pureValue_ was found for
  bool pureValue_ = false;
  rt::BlockRef readBlock_;   // the block the plain field read below was found for
  bool readsField_ = false;  // the block only reads field readPos_ of work area readArea_
  int32_t readArea_ = 0;
  int32_t readPos_ = 0;
  rt::PreparedPicture picture_;  // PICTURE taken apart, for the plain field read
  // The one-entry tables of a layout.
  struct Layout {
    DrawTextFont font;
    DrawTextColor color;
    DrawTextParagraph paragraph;
    DrawTextRun run;
  };
  // The plain text's tables. The layout only reads them, so they keep the defaults they were
  // made with and each print writes just what the field's properties give.
  Layout plain_;
  // A rich text's tables where its document gives none, written whole at each print.
  Layout rich_;
  // Takes the value to print when the text does not go on from the last print: the text given,
  // else the expression's (formatted, or loaded as rich text), else text 4018.
  void TakeValue(const rt::Value& text);
  // TakeValue for a text given, a rich text, a text that goes on, or no expression.
  void TakeOtherValue(const rt::Value& text);
  // True when the value's formatted text equals the text printed last.
  bool RepeatsLastText();
  // True when evaluating the value block can change nothing but its answer.
  bool ValueIsPure();
  // The value block's answer through the picture, guarded, into text: FALSE (text "") when it
  // cannot be had. A block that only reads one field has the field read straight from its work
  // area.
  bool ValueText(std::string& text);
  // Sets the layout state up for the current text: the plain text's tables are plain_, a rich
  // text's missing ones rich_.
  void FillLayout(const DrawDevice& device, int32_t left, int32_t top, int32_t bottom,
                  GDIObjectCache* cache, DrawTextState& state);
};

}  // namespace kw
