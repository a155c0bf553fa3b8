/*
 * Reads a band and its objects from a report file, compiles and evaluates the conditions that
 * decide printing and page breaks, and prepares the band for a run. ImportCfg fills the texts and
 * aObjList, InitExpressions turns the texts into blocks through the section's compiler, and
 * OK2Print and EjectAfter evaluate those blocks. PrintInit resets the run state, starts the
 * objects and notes in probes_ which of them can be answered for without a call. probes_ runs
 * parallel to aObjList by position, so the methods here that add or remove objects also empty it.
 */
#include "engine/kwBand.h"

#include <algorithm>
#include <limits>
#include <typeinfo>

#include "core/CfgRecord.h"
#include "core/ErrorReporting.h"
#include "core/KwEval.h"
#include "core/KwState.h"
#include "core/LanguageLibrary.h"
#include "core/Tokenizer.h"
#include "engine/ExpressionRewriter.h"
#include "engine/kwSection.h"
#include "objects/PureExpression.h"
#include "objects/kwEllipse.h"
#include "objects/kwField.h"
#include "objects/kwLine.h"
#include "objects/kwText.h"

namespace kw {

namespace {

// Saturates instead of wrapping: 3000000000 becomes 2147483647, so an extreme coordinate keeps its
// sign.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Round half away from zero, in 64 bits so the caption-bar offset added later cannot overflow.
int64_t Round64(double v) {
  return WinInt(v);
}

void Describe(rt::ClassInfo& c) {
  // The lambda captures nothing and is copied into the accessors by [=], so they stay usable after
  // Describe returns.
  auto self = [](rt::Object& o) -> kwBand& { return static_cast<kwBand&>(o); };
  c.Access("nBandType", [=](rt::Object& o) { return rt::Value(self(o).nBandType); })
      .Access("cCaption", [=](rt::Object& o) { return rt::Value(self(o).cCaption); })
      .Access("nCanvasTop", [=](rt::Object& o) { return rt::Value(self(o).nCanvasTop); })
      .Access("nCanvasBottom", [=](rt::Object& o) { return rt::Value(self(o).nCanvasBottom); })
      .Access("nCanvasHeight", [=](rt::Object& o) { return rt::Value(self(o).nCanvasHeight); })
      .Access("nPosition", [=](rt::Object& o) { return rt::Value(self(o).nPosition); })
      .Access("lPrintPending", [=](rt::Object& o) { return rt::Value(self(o).lPrintPending); })
      .Access("IsGroupHeaderType",
              [=](rt::Object& o) { return rt::Value(self(o).IsGroupHeaderType()); })
      .Method("OK2Print", [=](rt::Object& o, rt::Args) { return rt::Value(self(o).OK2Print()); })
      .Method("PrintInit", [=](rt::Object& o, rt::Args) { return rt::Value(self(o).PrintInit()); })
      .Method("PrintEnd", [=](rt::Object& o, rt::Args) { return rt::Value(self(o).PrintEnd()); })
      .Method("MaxObjectPos",
              [=](rt::Object& o, rt::Args) { return rt::Value(self(o).MaxObjectPos()); });
}

// Compiles one condition of the band; a text that does not compile or whose trial value is not
// logical is reported and leaves no block.
rt::Value CompileCondition(ExpressionCompiler& section, const std::string& text, int errorText) {
  if (IsBlankExpression(text)) return {};
  rt::Value block = section.ExpBlk(text);
  // The block is run once here as a trial, so a condition must bear being evaluated at compile
  // time. The Nil test comes first and keeps a missing block from being run.
  if (block.IsNil() || !ExecuteCodeBlock(block).IsLogical()) {
    ShowErrorDialog(NewErrorObject(errorText, text), true);
    return {};
  }
  return block;
}

// TRUE when the object always prints and, measured outside a reprint, answers its box's last
// row: the plain rectangle, line, ellipse and text, and a field showing duplicates (a field's
// measure never lays out its text). Any other kind may measure otherwise.
bool MeasuresAsItsBox(const kwRectangle& object) {
  if (!object.PRINTWHENBLK.IsNil()) return false;
  if (IsPlainShapeOrText(object)) return true;
  // The exact type is tested first, which makes the static_cast valid and turns away kinds derived
  // from kwField.
  return typeid(object) == typeid(kwField) && static_cast<const kwField&>(object).PRINTDUPS;
}

}  // namespace

bool IsPlainShapeOrText(const kwRectangle& object) {
  // Applied to a reference, typeid gives the dynamic type, so an object derived from kwText
  // matches none of the four.
  const std::type_info& type = typeid(object);
  return type == typeid(kwRectangle) || type == typeid(kwLine) || type == typeid(kwEllipse) ||
         type == typeid(kwText);
}

RT_DEFINE_CLASS(kwBand, rt::Object, "kwBand", Describe)

int BandCaptionText(int32_t bandType) {
  switch (bandType) {
    case kBandPageHeader:
      return 4716;
    case kBandDetail:
      return 4714;
    case kBandPageFooter:
      return 4715;
    case kBandSummary:
      return 4502;
    // The title type has the same value, -100, and so gets this text too.
    case kBandBackground:
      return 4501;
    default:
      return 0;
  }
}

kwBand::kwBand(kwSection* owner, int32_t bandType, std::string caption, int32_t canvasHeight)
    : oOwner(owner),
      cCaption(std::move(caption)),
      nBandType(bandType),
      nCanvasHeight(canvasHeight) {}

bool kwBand::ImportCfg(const SectionReadArgs& args, int32_t sepOffset) {
  SetKwertoState(kBandReadState);
  const CfgRecord record = ReadRecord(args.file, 5, true);
  CfgFields f = record.Fields();
  const double s = args.vScale;
  const int64_t k = sepOffset;

  nBandType = f.Whole();
  const double h = f.Number();
  const double p = f.Number();
  const double t = f.Number();
  // Records before version 2 stored the height with the caption bar and the offset included.
  const int64_t height = record.version >= 2 ? Round64(h * s) : Round64((h - 18 - k) * s) + k;
  // An old record with h = 154, k = 36 and s = 2 gives (154 - 18 - 36) * 2 + 36 = 236; a negative
  // height becomes 0.
  nCanvasHeight = Clamp32(std::max<int64_t>(0, height));
  // The 18 + k rows of caption bars are taken off before scaling and put back unscaled: p = 154, k
  // = 36, s = 2 gives 100 * 2 + 54 = 254.
  nPosition = Clamp32(Round64((p - 18 - k) * s) + 18 + k);
  nCanvasTop = Clamp32(Round64((t - k) * s) + k);
  lFixedSize = f.Flag();
  cCaption = f.Text();
  // Fields are taken in record order, so newer ones can only follow older ones. A record without
  // them leaves the members as they were.
  if (record.version >= 1) {
    lForceEject = f.Flag();
    cEjectWhen = f.Text();
    lSkipIfEmpty = f.Flag();
    cPrintWhen = f.Text();
    if (record.version >= 3) lPrintEveryPage = f.Flag();
  }
  // Must follow the reading of cCaption: a fixed type's language text replaces the one from the
  // file, and 0 keeps it.
  if (int text = BandCaptionText(nBandType)) cCaption = kwLangString(text);

  // Each object holds at least its 5-byte type code.
  const size_t count = ReadCount(args.file, 5, 5);
  // The objects read below are appended to aObjList, so findings from an earlier PrintInit no
  // longer cover the list.
  probes_.clear();
  const rt::Value dataSource = oOwner ? oOwner->DataSourceValue() : rt::Value();
  const ObjectReadArgs objectArgs = ObjectArgsOf(args, sepOffset);
  for (size_t i = 0; i < count; ++i) {
    const double type = ReadNumber(args.file, 5);
    DrawObjectRef object;
    // The range is tested before the cast, since converting a double that int32_t cannot hold is
    // undefined. NaN fails both comparisons, and a fraction is cut off.
    if (type >= 1 && type <= 14)
      object = CreateKwDrawObject(static_cast<int32_t>(type), gui::Point{0, 0},
                                  gui::Dimension{0, 0}, {}, dataSource);
    if (!object) rt::RaiseFatal(NewErrorObject(kBadObjectTypeText, ""));
    if (object->ImportCfg(objectArgs, 0)) aObjList.push_back(std::move(object));
    SetKwertoState(kBandReadState);
  }
  return true;
}

kwBand& kwBand::InitExpressions(ExpressionCompiler& section) {
  SetKwertoState(kBandCompileState);
  bEjectWhenBlk = CompileCondition(section, cEjectWhen, kBandEjectWhenErrorText);
  bPrintWhenBlk = CompileCondition(section, cPrintWhen, kBandPrintWhenErrorText);
  for (const DrawObjectRef& o : aObjList) o->InitExpressions(section, 0);
  return *this;
}

// Evaluates eject-when even with lForceEject set, where EjectAfter returns before reaching the
// block.
kwBand& kwBand::ExecuteExpressions() {
  if (!bEjectWhenBlk.IsNil()) ExecuteCodeBlock(bEjectWhenBlk);
  if (!bPrintWhenBlk.IsNil()) ExecuteCodeBlock(bPrintWhenBlk);
  for (const DrawObjectRef& o : aObjList) o->ExecuteExpressions();
  return *this;
}

int32_t kwBand::MaxObjectPos() const {
  // Starting from the canvas top gives an empty band its answer. With top 100 and last rows 140
  // and 120 the result is 140.
  int32_t pos = nCanvasTop;
  for (const DrawObjectRef& o : aObjList) pos = std::max(pos, o->AbsTop());
  return pos;
}

bool kwBand::OK2Print() {
  if (bPrintWhenBlk.IsNil()) return true;
  const rt::Value v = ExecuteCodeBlock(bPrintWhenBlk);
  return v.IsLogical() ? v.AsLogical() : true;
}

bool kwBand::EjectAfter() {
  if (lForceEject) return true;
  if (bEjectWhenBlk.IsNil()) return false;
  const rt::Value v = ExecuteCodeBlock(bEjectWhenBlk);
  // A value that is not logical means no page break, the opposite default to OK2Print, where it
  // means print.
  return v.IsLogical() && v.AsLogical();
}

bool kwBand::PrintInit() {
  lBackedUp = lPrintPending = lReprint = false;
  nPrintedOnRec = 0;
  // Subtracted in 64 bits so that extreme positions cannot overflow. Bottom 300 with a last row of
  // 240 leaves 60; objects reaching below the bottom leave 0.
  nWhiteSpace = Clamp32(std::max<int64_t>(0, int64_t{nCanvasBottom} - MaxObjectPos()));
  for (const DrawObjectRef& o : aObjList) o->PrintInit();
  // An empty list gives TRUE, as there is no object to ask.
  measuresByBoxes_ = std::all_of(aObjList.begin(), aObjList.end(),
                                 [](const DrawObjectRef& o) { return o && MeasuresAsItsBox(*o); });
  // One entry per object, null ones included, because PrintsUnasked checks an index against
  // probes_ and then uses it on aObjList.
  probes_.assign(aObjList.size(), ObjectProbe{});
  for (size_t i = 0; i < aObjList.size(); ++i) {
    const kwRectangle* o = aObjList[i].get();
    if (!o) continue;
    ObjectProbe& probe = probes_[i];
    probe.object = o;
    probe.plain = IsPlainShapeOrText(*o);
    if (typeid(*o) == typeid(kwField)) {
      probe.field = static_cast<const kwField*>(o);
      // The test the field makes of its own value block before a page count leaves it out.
      const rt::Value& value = probe.field->EXPBLK;
      // The block is remembered by identity: CountsUnasked compares it with the field's current
      // one, so a block replaced later is not taken for the one examined here.
      if (value.IsBlock() && value.AsBlock() && !value.AsBlock()->Text().empty() &&
          IsPureExpression(value.AsBlock()->Text()))
        probe.pureValue = value.AsBlock();
    }
  }
  return true;
}

bool kwBand::PrintEnd() {
  for (const DrawObjectRef& o : aObjList) o->PrintEnd();
  return true;
}

bool kwBand::AddDrawObject(DrawObjectRef object, size_t n) {
  // A null object is dropped though the answer is TRUE; the loops over aObjList call through its
  // entries without a test.
  if (!object) return true;
  // The new object is asked when measured until the band starts again.
  measuresByBoxes_ = false;
  probes_.clear();
  // With three objects, n = 2 inserts before the second, while n = 0 or n = 4 appends.
  if (n == 0 || n > aObjList.size())
    aObjList.push_back(std::move(object));
  else
    aObjList.insert(aObjList.begin() + static_cast<std::ptrdiff_t>(n - 1), std::move(object));
  return true;
}

bool kwBand::AdjustObjectPos(int32_t dx, int32_t dy) {
  for (const DrawObjectRef& o : aObjList) {
    const gui::Point at = o->Origin();
    // Positions may become negative: x = 10 moved by -15 gives -5. nWhiteSpace is not measured
    // again until the next PrintInit.
    o->SetOrigin(gui::Point{Clamp32(int64_t{at.x} + dx), Clamp32(int64_t{at.y} + dy)});
  }
  return true;
}

void kwBand::Destroy() {
  for (const DrawObjectRef& o : aObjList) o->Destroy();
  aObjList.clear();
  // The probes hold plain pointers to the objects, so they must go together with the list.
  probes_.clear();
}

}  // namespace kw
