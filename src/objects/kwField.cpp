#include "objects/kwField.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/CfgRecord.h"
#include "core/ErrorReporting.h"
#include "core/KwEval.h"
#include "core/KwState.h"
#include "core/LanguageLibrary.h"
#include "core/Tokenizer.h"
#include "data/AccessFunctions.h"
#include "objects/PureExpression.h"
#include "objects/RTF.h"
#include "objects/RunErrors.h"
#include "platform/gdi/DC.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Format.h"

namespace kw {

namespace {

RichTextFactory& Factory() {
  static RichTextFactory factory;
  return factory;
}

// The system's own rich-text reader behind the field's model role.
class RtfModel : public RichTextModel {
 public:
  RtfModel() : rtf_(std::make_shared<RTF>()) {}
  bool LoadRTFFromDynaString(const std::string& text) override {
    InitRTFTables();
    return rtf_->LoadRTFFromDynaString(text);
  }
  const char* TextBuffer() const override { return rtf_->TextBufferHandle(); }
  int32_t TextBufferLength() const override { return std::max(0, rtf_->TextBufferLength()); }
  DrawTextFont* FontTable() override { return rtf_->FontTable(); }
  DrawTextColor* ColorTable() override { return rtf_->ColorTable(); }
  DrawTextParagraph* ParaProp() override { return rtf_->ParaProp(); }
  DrawTextRun* ChrProp() override { return rtf_->ChrProp(); }

 private:
  std::shared_ptr<RTF> rtf_;
};

std::unique_ptr<RichTextModel> NewRichTextModel() {
  if (Factory()) return Factory()();
  return std::make_unique<RtfModel>();
}

// A true half rounded away from zero, as the text inset takes border thicknesses.
int32_t HalfRounded(int32_t v) {
  // In whole numbers: every field of every record takes four of these.
  const int64_t w = v;
  return static_cast<int32_t>(w >= 0 ? (w + 1) / 2 : -((-w + 1) / 2));
}

int32_t TrimmedLength(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return static_cast<int32_t>(n);
}

void DescribeField(rt::ClassInfo& c) {
  auto text = [&c](const char* name, std::string kwField::*m) {
    c.Access(name, [m](rt::Object& o) { return rt::Value(static_cast<kwField&>(o).*m); });
    c.Assign(name, [m](rt::Object& o, const rt::Value& v) {
      static_cast<kwField&>(o).*m = v.IsString() ? v.AsString() : std::string();
    });
  };
  auto flag = [&c](const char* name, bool kwField::*m) {
    c.Access(name, [m](rt::Object& o) { return rt::Value(static_cast<kwField&>(o).*m); });
    c.Assign(name, [m](rt::Object& o, const rt::Value& v) {
      static_cast<kwField&>(o).*m = v.AsLogical();
    });
  };
  auto whole = [&c](const char* name, int32_t kwField::*m) {
    c.Access(name, [m](rt::Object& o) { return rt::Value(static_cast<kwField&>(o).*m); });
    c.Assign(name,
             [m](rt::Object& o, const rt::Value& v) { static_cast<kwField&>(o).*m = v.AsLong(); });
  };
  text("EXPRESSION", &kwField::EXPRESSION);
  text("FONTNAME", &kwField::FONTNAME);
  text("PICTURE", &kwField::PICTURE);
  whole("FONTHEIGHT", &kwField::FONTHEIGHT);
  whole("FONTROTATION", &kwField::FONTROTATION);
  flag("FONTBOLD", &kwField::FONTBOLD);
  flag("FONTITALIC", &kwField::FONTITALIC);
  flag("FONTUNDERLINE", &kwField::FONTUNDERLINE);
  flag("FONTSTRIKEOUT", &kwField::FONTSTRIKEOUT);
  flag("PRINTDUPS", &kwField::PRINTDUPS);
  flag("VERTSHRINK", &kwField::VERTSHRINK);
  flag("RTFSTREAM", &kwField::RTFSTREAM);
  c.Access("ALIGNMENT",
           [](rt::Object& o) { return rt::Value(static_cast<kwField&>(o).ALIGNMENT); });
  c.Assign("ALIGNMENT", [](rt::Object& o, const rt::Value& v) {
    static_cast<kwField&>(o).ALIGNMENT = static_cast<uint32_t>(v.AsLong());
  });
  c.Access("EXPBLK", [](rt::Object& o) { return static_cast<kwField&>(o).EXPBLK; });
  c.Assign("EXPBLK",
           [](rt::Object& o, const rt::Value& v) { static_cast<kwField&>(o).EXPBLK = v; });
}

}  // namespace

RT_DEFINE_CLASS(kwField, kwRectangle, "kwField", DescribeField)

RichTextFactory SetRichTextFactory(RichTextFactory factory) {
  std::swap(Factory(), factory);
  return factory;
}

std::optional<std::string> ExecuteTransformCodeBlock(const rt::Value& block,
                                                     const std::string& picture) {
  std::string text;
  if (!ExecuteTransformCodeBlock(block, picture, text)) return std::nullopt;
  return text;
}

bool ExecuteTransformCodeBlock(const rt::Value& block, const std::string& picture,
                               std::string& text) {
  if (block.IsNil()) {
    text.clear();
    return false;
  }
  KwEval& evaluator = EvalObject();
  rt::EvalDepthGuard depth;
  return rt::Sequence(
      [&] {
        text = evaluator.EvalTransform(block, picture);
        return true;
      },
      [&](const rt::Value& error) {
        text.clear();
        ReportExpressionError(block.IsBlock() ? block.AsBlock().get() : nullptr, error);
        return false;
      });
}

kwField::kwField(gui::Point origin, gui::Dimension dimension) : kwRectangle(origin, dimension) {
  LEFTTHICKNESS = TOPTHICKNESS = RIGHTTHICKNESS = BOTTOMTHICKNESS = 0;
}

kwField::~kwField() = default;

bool kwField::ImportCfg(const ObjectReadArgs& args, int32_t) {
  kwRectangle::ImportCfg(args, kFieldReadState);
  CfgRecord rec = ReadRecord(args.file, 5, true);
  CfgFields f = rec.Fields();
  EXPRESSION = f.Text();
  PICTURE = f.Text();
  FONTNAME = f.Text();
  FONTHEIGHT = Bounded(WinInt(f.Number() * args.vScale), kMaxAttribute);
  FONTBOLD = f.Flag();
  FONTITALIC = f.Flag();
  FONTUNDERLINE = f.Flag();
  const int32_t r = f.Whole(), g = f.Whole(), b = f.Whole();
  FONTCOLOR = MakeColor(r, g, b);
  ALIGNMENT = static_cast<uint32_t>(f.Whole());
  PRINTDUPS = f.Flag();
  VERTSHRINK = f.Flag();
  if (rec.version >= 1) RTFSTREAM = f.Flag();
  if (rec.version >= 2) FONTSTRIKEOUT = f.Flag();
  if (rec.version >= 3) FONTROTATION = Bounded(f.Whole(), kMaxAttribute);
  return true;
}

bool kwField::InitExpressions(ExpressionCompiler& compiler, int32_t) {
  kwRectangle::InitExpressions(compiler, kFieldCompileState);
  if (!EXPRESSION.empty()) {
    EXPBLK = compiler.ExpBlk(EXPRESSION);
    if (EXPBLK.IsNil()) ShowErrorDialog(NewErrorObject(kFieldCompileErrorText, EXPRESSION), true);
  }
  return true;
}

void kwField::ExecuteExpressions() {
  kwRectangle::ExecuteExpressions();
  if (!EXPBLK.IsNil()) ExecuteCodeBlock(EXPBLK);
}

bool kwField::Ok2Print() {
  // Twice per field and record (page count and print): the rectangle's test only when it has a
  // print-when block to evaluate.
  if (!PRINTWHENBLK.IsNil() && !kwRectangle::Ok2Print()) return false;
  if (PRINTDUPS || nLastPos >= 0 || EXPBLK.IsNil()) return true;
  return !RepeatsLastText();
}

bool kwField::RepeatsLastText() {
  // A value that cannot be had is never equal to a text, so it prints.
  std::string value;
  return ValueText(value) && value == cLastText;
}

bool kwField::PrintInit() {
  kwRectangle::PrintInit();
  ForgetContinuation();
  return true;
}

void kwField::ForgetContinuation() {
  nLastPos = -1;
  ORTF.reset();
}

namespace {

// The field's font name as a table entry: zero-terminated within the entry's 32 characters.
void SetFace(DrawTextFont& font, const std::string& name) {
  font.face = {};
  std::memcpy(font.face.data(), name.data(), std::min<size_t>(name.size(), 31));
}

}  // namespace

void kwField::FillLayout(const DrawDevice& device, int32_t left, int32_t top, int32_t bottom,
                         GDIObjectCache* cache, DrawTextState& s) {
  ClearDrawTextState(s);
  s.target = device.DeviceContext();
  s.printer = device.PrinterDeviceContext();
  s.screen = device.ScreenDeviceContext();
  s.output = 1;
  s.clip = 0;
  s.cache = cache;
  s.left = left + HalfRounded(LEFTTHICKNESS) + 3;
  s.top = top + HalfRounded(TOPTHICKNESS) + 3;
  s.right = left + AbsWidth() - HalfRounded(RIGHTTHICKNESS) - 3;
  s.bottom = VERTSHRINK ? bottom - HalfRounded(BOTTOMTHICKNESS)
                        : top + AbsHeight() - HalfRounded(BOTTOMTHICKNESS) - 3;
  s.current = nLastPos + 1;
  if (ORTF) {
    Layout& t = rich_;
    // The field's own font: a rich text's for runs whose font the document's table does not
    // hold (a table entry without a family keyword is not kept).
    t.font = DrawTextFont{};
    SetFace(t.font, FONTNAME);
    s.fallbackFont = &t.font;
    s.text = ORTF->TextBuffer();
    s.length = ORTF->TextBufferLength();
    // Point sizes and twips count in the report's logical pixels, not the printer's.
    s.ppiX = device.LogPixelsPerInchX();
    s.ppiY = device.LogPixelsPerInchY();
    s.fonts = ORTF->FontTable();
    t.color = DrawTextColor{};
    s.colors = ORTF->ColorTable() ? ORTF->ColorTable() : &t.color;
    t.paragraph = DrawTextParagraph{};
    t.paragraph.last = s.length;
    s.paragraph = ORTF->ParaProp() ? ORTF->ParaProp() : &t.paragraph;
    t.run = DrawTextRun{};
    s.run = ORTF->ChrProp() ? ORTF->ChrProp() : &t.run;
    return;
  }
  // Every property is written again at each print, as a host or an expression may have changed
  // any of them since the last: there is nothing to keep in step.
  Layout& p = plain_;
  SetFace(p.font, FONTNAME);
  s.fallbackFont = &p.font;
  s.text = cLastText.data();
  s.length = TrimmedLength(cLastText);
  if (FONTCOLOR) {
    p.color.red = static_cast<uint8_t>(FONTCOLOR->red & 0xFF);
    p.color.green = static_cast<uint8_t>(FONTCOLOR->green & 0xFF);
    p.color.blue = static_cast<uint8_t>(FONTCOLOR->blue & 0xFF);
  } else {
    p.color.red = p.color.green = p.color.blue = 0;
  }
  p.paragraph.alignment = static_cast<int32_t>(ALIGNMENT);
  p.run.bold = FONTBOLD;
  p.run.italic = FONTITALIC;
  p.run.underline = FONTUNDERLINE;
  p.run.strikeout = FONTSTRIKEOUT;
  p.run.height = -FONTHEIGHT;
  p.run.escapement = p.run.orientation = FONTROTATION * 10;
  s.fonts = &p.font;
  s.colors = &p.color;
  s.paragraph = &p.paragraph;
  s.run = &p.run;
}

void kwField::TakeValue(const rt::Value& text) {
  // Nearly every print of every record: a new value of a plain text's expression, straight into
  // the field's text (written once the value has been had, "" when it cannot be).
  if (nLastPos < 0 && text.IsNil() && !RTFSTREAM && !EXPBLK.IsNil()) {
    nLastPos = 0;
    ValueText(cLastText);
    return;
  }
  TakeOtherValue(text);
}

void kwField::TakeOtherValue(const rt::Value& text) {
  if (EXPBLK.IsNil()) {
    cLastText = kwLangString(kFieldNoValueText);
    nLastPos = 0;
    ORTF.reset();
    return;
  }
  if (nLastPos >= 0) return;
  nLastPos = 0;
  bool plain = false;
  if (!text.IsNil()) {
    cLastText = text.IsString() ? text.AsString() : rt::AsText(text);
  } else if (RTFSTREAM) {
    const rt::Value v = ExecuteCodeBlock(EXPBLK);
    // A value that is no text (a number, a date) is no document: it prints as its plain text.
    plain = !v.IsString() && !v.IsNil();
    cLastText = v.IsString() ? v.AsString() : plain ? rt::AsText(v) : std::string();
  } else {
    // Straight into the field's text: written once the value has been had, "" when it cannot be.
    ValueText(cLastText);
  }
  if (RTFSTREAM && !plain && !cLastText.empty() && !ORTF) {
    ORTF = NewRichTextModel();
    if (!ORTF || !ORTF->LoadRTFFromDynaString(cLastText)) {
      cLastText = kwLangString(kFieldNoValueText);
      ORTF.reset();
    }
  }
}

bool kwField::ValueText(std::string& text) {
  static const rt::BlockRef none;
  const rt::BlockRef& block = EXPBLK.IsBlock() ? EXPBLK.AsBlock() : none;
  // Kept with the block it was found for, as the purity answer is.
  if (block != readBlock_) {
    readBlock_ = block;
    const std::optional<PlainFieldRead> read = PlainFieldReadOf(EXPBLK);
    readsField_ = read.has_value();
    readArea_ = read ? read->area : 0;
    readPos_ = read ? read->pos : 0;
  }
  if (!readsField_) return ExecuteTransformCodeBlock(EXPBLK, PICTURE, text);
  // Every plain field of every record: the read without the block's evaluation around it. It
  // answers what the block would, and a failed read is NIL as there; only an exception of the
  // library (no memory) takes the block's way, which turns it into the block's error.
  // The value is made where it is kept, not moved into it (a text field's text is not moved
  // twice).
  bool failed = false;
  rt::Value value = [&]() -> rt::Value {
    try {
      return kwFieldGet(readArea_, readPos_);
    } catch (const std::exception&) {
      failed = true;
      return rt::Value();
    }
  }();
  if (failed) return ExecuteTransformCodeBlock(EXPBLK, PICTURE, text);
  // The picture is taken apart again only when it was changed (by name, at any time).
  if (picture_.Text() != PICTURE) picture_ = rt::PreparedPicture(PICTURE);
  rt::EvalDepthGuard depth;
  return rt::Sequence(
      [&] {
        text = TransformedText(std::move(value), picture_);
        return true;
      },
      [&](const rt::Value& error) {
        text.clear();
        ReportExpressionError(block.get(), error);
        return false;
      });
}

bool kwField::ValueIsPure() {
  // The block may be replaced by name at any time: the answer is kept with the block it was
  // found for (held, so that no other block can take its place in memory).
  if (EXPBLK.AsBlock().get() != pureBlock_.get()) {
    const rt::BlockRef& block = EXPBLK.AsBlock();
    pureBlock_ = block;
    pureValue_ = block && !block->Text().empty() && IsPureExpression(block->Text());
  }
  return pureValue_;
}

int32_t kwField::Print(const DrawDevice& device, int32_t x, int32_t y, bool print, int32_t bottom,
                       bool reprint, GDIObjectCache* cache, const rt::Value& text) {
  // A reprint pass exists to finish texts left over from the previous page; a field with nothing
  // left claims no room there.
  if (reprint && (!VERTSHRINK || nLastPos < 0)) return 0;
  if (!print) return AbsTop();

  const bool counting = device.CountingPages();
  if (counting && !VERTSHRINK) {
    // Counting pages: a field that cannot grow takes its own box whatever its text says, so
    // nothing is laid out or drawn. Its value is still taken when taking it may change
    // something, or when the next duplicate test compares with it.
    if (!PRINTDUPS || !text.IsNil() || !ValueIsPure()) TakeValue(text);
    nLastPos = -1;
    ORTF.reset();
    return AbsTop();
  }

  const gui::BoundingBox kept = box_;
  const int32_t left = x + WinLeft(), top = y + WinTop();

  TakeValue(text);
  const bool rich = ORTF != nullptr;
  const int32_t startPos = nLastPos;

  ScratchCache scratch(cache);
  DrawTextState& state = SharedDrawTextState();
  FillLayout(device, left, top, bottom, scratch.get(), state);
  gdi::DC* const target = state.target;
  // Without contexts to fit and draw on the text cannot be laid out: the frame alone is drawn and
  // the value counts as printed, so that it can never be carried over forever.
  const bool canLayout = state.target && state.printer;

  if (VERTSHRINK && canLayout) {
    state.output = 0;
    kwDrawText(state);
    const int32_t lineBottom = state.linePos;
    FillLayout(device, left, top, bottom, scratch.get(), state);
    state.bottom = lineBottom;
    // The grown box ends at the last line that fitted: its height counts from the text
    // rectangle's top back over the inset and half the top border.
    const int32_t height = std::max(0, lineBottom - state.top + 3 + HalfRounded(TOPTHICKNESS));
    box_ = gui::BoundingBox(gui::Point{WinLeft(), WinTop()}, gui::Dimension{AbsWidth(), height});
  }

  // The rectangle's own print, without asking the device again what this print already knows:
  // not a reprint, printing, and whether it counts pages.
  if (!counting && target) DrawBox(*target, x, y, scratch.get());
  const int32_t result = AbsTop();
  if (canLayout && counting) {
    // Laid out within the grown box as the drawing would be, for where the text goes on.
    state.output = 0;
    kwDrawText(state);
  } else if (canLayout) {
    gdi::DC& dc = *state.target;
    // Both comments give the box drawn in (the grown one of a growing field).
    const uint32_t alignment = ALIGNMENT;
    const int32_t boxLeft = x + AbsLeft(), boxTop = y + WinTop();
    const int32_t width = AbsWidth(), height = AbsHeight();
    TextStartComment(dc, alignment, boxLeft, boxTop, width, height);
    kwDrawText(state);
    TextEndComment(dc, alignment, boxLeft, boxTop, width, height);
  }
  box_ = kept;

  // A page that printed nothing of the rest would repeat forever; such a rest is dropped.
  const bool progressed = state.current - 1 > startPos;
  if (VERTSHRINK && canLayout && state.current <= state.length && progressed) {
    nLastPos = state.current - 1;
    return -result;
  }
  if (rich) ORTF.reset();
  nLastPos = -1;
  return result;
}

}  // namespace kw
