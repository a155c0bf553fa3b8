/*
 * Prints fields that carry a text record of their own and lays out the cells of a cross-tab line.
 * Import takes the text first and then hands the same file to kwField, so the read order is fixed.
 * The column field walks its cross-tab source and prints each cell through the base class. The
 * source's column record is shared state, set before each cell prints and put back to 0 before the
 * closing heading.
 */
#include "objects/kwFixedField.h"

#include <algorithm>

#include "core/CfgRecord.h"
#include "core/KwState.h"
#include "objects/CrossTabSource.h"

namespace kw {

RT_DEFINE_CLASS(kwFixedField, kwField, "kwFixedField", nullptr)
RT_DEFINE_CLASS(kwRowField, kwFixedField, "kwRowField", nullptr)
RT_DEFINE_CLASS(kwColField, kwFixedField, "kwColField", nullptr)
RT_DEFINE_CLASS(kwTagField, kwFixedField, "kwTagField", nullptr)

int32_t ShiftedX(int32_t x, int32_t steps, int32_t pitch) {
  // The sum is formed in 64 bits, so a large step count times a wide pitch cannot overflow before
  // the clamp brings it into range.
  const int64_t v = static_cast<int64_t>(x) + static_cast<int64_t>(steps) * pitch;
  return static_cast<int32_t>(std::clamp<int64_t>(v, -kMaxCoordinate, kMaxCoordinate));
}

kwFixedField::kwFixedField(gui::Point origin, gui::Dimension dimension, std::string text)
    : kwField(origin, dimension), cFixedText(std::move(text)) {}

bool kwFixedField::ImportCfg(const ObjectReadArgs& args, int32_t nState) {
  SetKwertoState(nState);
  CfgRecord rec = ReadRecord(args.file, 5, true);
  cFixedText = rec.Fields().Text();
  return kwField::ImportCfg(args, nState);
}

int32_t kwFixedField::ColumnPitch() const {
  // A width of 100 with borders of 1 gives a pitch of 99, so neighbours overlap by one unit where
  // their borders meet; borders of 3 give 100 + 2 + 2 - 1 = 103.
  return AbsWidth() + std::max(LEFTTHICKNESS - 1, 0) + std::max(RIGHTTHICKNESS - 1, 0) - 1;
}

kwRowField::kwRowField(gui::Point origin, gui::Dimension dimension, std::string text)
    : kwFixedField(origin, dimension, std::move(text)) {
  LEFTTHICKNESS = TOPTHICKNESS = RIGHTTHICKNESS = BOTTOMTHICKNESS = 1;
}

kwColField::kwColField(gui::Point origin, gui::Dimension dimension, std::string text,
                       rt::Value dataSource)
    : kwFixedField(origin, dimension, std::move(text)), oCrossTabSource(std::move(dataSource)) {
  LEFTTHICKNESS = TOPTHICKNESS = RIGHTTHICKNESS = BOTTOMTHICKNESS = 1;
}

int32_t kwColField::Print(const DrawDevice& device, int32_t x, int32_t y, bool print,
                          int32_t bottom, bool reprint, GDIObjectCache* cache, const rt::Value&) {
  if (!print) return AbsTop();
  const kw::CrossTabSource source(oCrossTabSource);
  const int32_t pitch = ColumnPitch();
  int32_t n = 1;
  for (; n <= kMaxCrossTabColumns; ++n) {
    // A translated position of 0 ends the walk. If positions 1 to 3 answer non-zero, the loop
    // stops with n = 4 and the heading lands n - 1 = 3 pitches right of x.
    const int32_t k = source.TranslateColumnRecord(n);
    source.SetColumnRecord(k);
    if (k == 0) break;
    // Each cell is a value of its own: a text left over from the cell before is not continued.
    ForgetContinuation();
    kwFixedField::Print(device, ShiftedX(x, k - 1, pitch), y, print, bottom, reprint, cache,
                        rt::Value());
  }
  source.SetColumnRecord(0);
  ForgetContinuation();
  return kwFixedField::Print(device, ShiftedX(x, n - 1, pitch), y, print, bottom, reprint, cache,
                             rt::Value(source.SumText()));
}

kwTagField::kwTagField(gui::Point origin, gui::Dimension dimension, rt::Value dataSource)
    : kwFixedField(origin, dimension, std::string()), oCrossTabSource(std::move(dataSource)) {
  LEFTTHICKNESS = TOPTHICKNESS = RIGHTTHICKNESS = BOTTOMTHICKNESS = 1;
}

}  // namespace kw
