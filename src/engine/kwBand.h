// One horizontal strip of a section's layout (background, page header or footer, group header
// or footer, detail, summary) with its report objects and the expressions that decide whether
// it prints and whether a page break follows it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/EngineInterfaces.h"
#include "objects/CreateKwDrawObject.h"
#include "objects/ObjectInterfaces.h"
#include "objects/kwField.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Object.h"

namespace kw {

class kwSection;

// The role of a band within its section.
enum BandType : int32_t {
  kBandTitle = -100,  // also the background band, which the section holds apart
  kBandBackground = -100,
  kBandPageHeader = -1,
  kBandFirstGroupHeader = 0,  // header of group i: i - 1
  kBandDetail = 500,
  kBandLastGroupFooter = 501,  // footer of group i: 1001 - i
  kBandPageFooter = 1001,
  kBandSummary = 1002,
};

// Activity codes and language texts of the band.
inline constexpr int32_t kBandReadState = 4117;
inline constexpr int32_t kBandCompileState = 4131;
inline constexpr int kBandEjectWhenErrorText = 4024;
inline constexpr int kBandPrintWhenErrorText = 4028;
inline constexpr int kBadObjectTypeText = 4061;

// Band type of the header / footer of group i (counted from 1).
constexpr int32_t GroupHeaderType(int32_t i) {
  return i - 1;
}
constexpr int32_t GroupFooterType(int32_t i) {
  return 1001 - i;
}

// TRUE when the object is exactly a rectangle, line, ellipse or text, not a kind derived from one.
bool IsPlainShapeOrText(const kwRectangle& object);

class kwBand : public rt::Object {
  RT_DECLARE_CLASS()
 public:
  // A band of `owner` (may be null outside a section) with type, caption and canvas height;
  // canvas top and bottom 0, no objects, every flag FALSE, no expressions.
  kwBand(kwSection* owner = nullptr, int32_t bandType = 0, std::string caption = {},
         int32_t canvasHeight = 0);

  // Reads one band record and the band's objects at the file's position. sepOffset is the
  // height of the caption bars above the band in design space (18 per band above it); it is
  // kept out of the scaling. Fixed band types take their caption from the language library.
  // An object type no class answers to raises language text 4061; damaged framing raises the
  // read error. Objects whose own reader answers FALSE are left out. Answers TRUE.
  bool ImportCfg(const SectionReadArgs& args, int32_t sepOffset);
  // Compiles eject-when and print-when (a text that does not compile or gives no logical value
  // is shown, and the band behaves as if it had none), then every object's expressions.
  kwBand& InitExpressions(ExpressionCompiler& section);
  // Evaluates both blocks once (values dropped), then every object's expressions.
  kwBand& ExecuteExpressions();
  // The largest of the canvas top and every object's last row.
  int32_t MaxObjectPos() const;
  // TRUE without a print-when block; otherwise its value. A block that fails or gives no
  // logical value prints the band, so a broken condition never hides data silently.
  bool OK2Print();
  // TRUE when a page break follows the band: always with lForceEject, else when the eject-when
  // block gives TRUE.
  bool EjectAfter();
  // Clears the per-run state, measures nWhiteSpace and starts every object. Answers TRUE.
  bool PrintInit();
  // Found by PrintInit: every object always prints (no print-when, no hidden duplicates) and is
  // of a kind whose measure, outside a reprint, is the last row of its box, so a fit test may
  // take the boxes without asking the objects.
  bool MeasuresByBoxes() const { return measuresByBoxes_; }
  // TRUE when object i of aObjList, as it stands now, would answer Ok2Print TRUE without
  // evaluating anything (a plain shape, text or field with no print-when, the field showing
  // duplicates), so the page loop need not ask it. FALSE means: ask it.
  bool PrintsUnasked(size_t i) const;
  // While the pages are counted: TRUE, with *used, when object i would print and its Print would
  // only answer *used, evaluating and changing nothing (a plain shape or text, a field that
  // cannot grow, shows duplicates and has a value block that only computes). FALSE means: ask
  // it.
  bool CountsUnasked(size_t i, bool reprint, int32_t* used) const;
  // Ends every object. Answers TRUE.
  bool PrintEnd();
  // Inserts the object at 1-based position n (0 or beyond the end: appends). Answers TRUE.
  bool AddDrawObject(DrawObjectRef object, size_t n = 0);
  // Moves every object by (dx, dy). Answers TRUE.
  bool AdjustObjectPos(int32_t dx, int32_t dy);
  // Destroys every object and forgets them.
  void Destroy();
  // TRUE for the header of a group (0 <= type < 500).
  bool IsGroupHeaderType() const { return nBandType >= 0 && nBandType < 500; }

  kwSection* oOwner = nullptr;  // the owning section (it owns the band)
  std::string cCaption;
  std::vector<DrawObjectRef> aObjList;
  int32_t nBandType = 0;
  int32_t nPosition = 0;
  int32_t nCanvasTop = 0;
  int32_t nCanvasBottom = 0;
  int32_t nCanvasHeight = 0;
  bool lFixedSize = false;
  bool lForceEject = false;
  std::string cEjectWhen;
  rt::Value bEjectWhenBlk;
  std::string cPrintWhen;
  rt::Value bPrintWhenBlk;
  bool lSkipIfEmpty = false;
  bool lPrintEveryPage = false;
  // Per-run state of the page composer.
  bool lBackedUp = false;
  bool lPrintPending = false;
  int32_t nPrintedOnRec = 0;
  bool lReprint = false;
  int32_t nWhiteSpace = 0;

 private:
  bool measuresByBoxes_ = false;
  // What PrintInit found of each object of aObjList, by position: the entries of objects that
  // may print unasked. Each answer checks that the object at the position is still the one
  // found and that what the answer rests on still holds.
  struct ObjectProbe {
    const kwRectangle* object = nullptr;
    const kwField* field = nullptr;  // the object when it is exactly a field
    bool plain = false;              // exactly a rectangle, line, ellipse or text
    rt::BlockRef pureValue;          // a field's value block, when it only computes
  };
  std::vector<ObjectProbe> probes_;
};

// Inline: the page loop asks them for every object it prints.
inline bool kwBand::PrintsUnasked(size_t i) const {
  if (i >= probes_.size()) return false;
  const ObjectProbe& probe = probes_[i];
  const kwRectangle* o = aObjList[i].get();
  if (!o || o != probe.object || !o->PRINTWHENBLK.IsNil()) return false;
  return probe.plain || (probe.field && probe.field->PRINTDUPS);
}

inline bool kwBand::CountsUnasked(size_t i, bool reprint, int32_t* used) const {
  if (!PrintsUnasked(i)) return false;
  const ObjectProbe& probe = probes_[i];
  // Counting, a plain object keeps no drawing: it answers its box, or 0 in a reprint. So does a
  // field that cannot grow, has no text going on and no rich text, and whose value block is
  // still the one found to only compute: it takes no value.
  if (!probe.plain) {
    const kwField& f = *probe.field;
    if (f.VERTSHRINK || f.RTFSTREAM || f.LastPos() >= 0 || !probe.pureValue ||
        f.EXPBLK.AsBlock() != probe.pureValue)
      return false;
  }
  *used = reprint ? 0 : probe.object->AbsTop();
  return true;
}

using BandRef = std::shared_ptr<kwBand>;

// The caption language text of a fixed band type, 0 for the types that keep their own caption.
int BandCaptionText(int32_t bandType);

}  // namespace kw
