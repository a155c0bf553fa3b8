/*
 * Prints a section inside an owner rectangle instead of on a page of its own. PrintInit sets the
 * box's limits and puts the data on its first record; PrintPageBody then loops over the records,
 * asking BandWillFit before PrintBand draws a detail band. They share a print position, nLocalX
 * and nLocalY, which NextColumn moves between columns, with nColumnTop as the top and
 * nPaperHPixels as the last row. A return of kPageMore leaves the current record and pending
 * groups in place for the next call. One template serves the plain and the cross-tab section.
 */
#include "engine/kwEmbeddedSection.h"

#include <algorithm>
#include <type_traits>

#include "core/LanguageLibrary.h"
#include "core/Tokenizer.h"
#include "data/LabelList.h"
#include "data/kwDataSourceCT.h"
#include "engine/PtrDevice.h"
#include "objects/GDIObjectCache.h"
#include "objects/kwEmbeddedSectionObj.h"
#include "objects/kwRectangle.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Error.h"

namespace kw {

namespace {

// Below any box: after an eject no further band fits.
constexpr int32_t kEjectedPosition = 9999999;

// Null without a report or when its printer is no PtrDevice; the callers then skip drawing and
// measuring but still do their bookkeeping.
PtrDevice* DeviceOf(const kwSection& s) {
  return s.oKwReport ? dynamic_cast<PtrDevice*>(s.oKwReport->oPrinter.get()) : nullptr;
}

// The section's records: the standard data source, or one that offers the cursor role.
bool DataGoTop(const kwSection& s) {
  if (auto* standard = dynamic_cast<kwDataSource*>(s.oDataSource.get())) return standard->GoTop();
  auto* cursor = dynamic_cast<RecordCursor*>(s.oDataSource.get());
  return cursor && cursor->GoTop();
}

bool DataSkipNext(const kwSection& s) {
  if (auto* standard = dynamic_cast<kwDataSource*>(s.oDataSource.get()))
    return standard->SkipNext();
  auto* cursor = dynamic_cast<RecordCursor*>(s.oDataSource.get());
  return cursor && cursor->SkipNext();
}

// With no source, or one of neither kind, this answers TRUE while the two functions above answer
// FALSE, so such a section goes straight to PrintPostBody.
bool DataAtEnd(const kwSection& s) {
  if (auto* standard = dynamic_cast<kwDataSource*>(s.oDataSource.get())) return standard->lEOF;
  auto* cursor = dynamic_cast<RecordCursor*>(s.oDataSource.get());
  return !cursor || cursor->AtEnd();
}

// A work table built from the data (a foreign sort's rows, a cross-tab's matrix) holds what
// passed the filter for the outer record it was built on: a box for another outer record
// builds it again. Records read straight from their tables are only positioned.
void RebuildWorkTable(const kwSection& s) {
  auto* standard = dynamic_cast<kwDataSource*>(s.oDataSource.get());
  if (!standard) return;
  // The call goes to the source itself and not through the section's PrepareData, so a cross-tab
  // is filled with the blocks and aggregate last handed over.
  if (dynamic_cast<kwDataSourceCT*>(standard) || standard->ForeignSortTable())
    standard->PrepareData(false);
}

int32_t WholePixels(double v) {
  // Only NaN differs from itself, and it becomes 0. The clamp must come before the cast, since
  // casting a double outside the int32 range is undefined. Fractions are cut: 100.7 gives 100.
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace

// Restarts the data at its first record between two section-level resets of the variables.
// The cross-tab variant takes its bands' and groups' starting values first, before the data is
// positioned; the plain one after.
template <class Base>
bool EmbeddedSectionOf<Base>::PrintInit(int32_t x, int32_t y, int32_t, int32_t height) {
  nLocalX = nBoxLeft = x;
  nLocalY = y;
  // The last row that belongs to the box: y 100 and height 50 give 149. The sum is made in 64 bits
  // and clamped, so a large box cannot overflow it.
  this->nPaperHPixels = static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{y} + height - 1, -2147483647 - 1, 2147483647));
  this->nCol = 1;
  auto startBands = [this] {
    for (const BandRef& b : this->aBands) b->PrintInit();
    for (const GroupRef& g : this->aGroups) g->PrintInit();
  };
  constexpr bool kCrossTab = std::is_base_of_v<kwCrossTabSection, Base>;
  if constexpr (kCrossTab) {
    startBands();
    this->lSectionEOF = false;
    this->SetReportVariables();
  }
  VariablesSectionReset(this->aVars);
  // The rebuild has to precede DataGoTop, which positions on the rows it produced.
  RebuildWorkTable(*this);
  DataGoTop(*this);
  this->lSectionEOF = DataAtEnd(*this);
  if constexpr (kCrossTab) this->SetReportVariables();
  VariablesSectionReset(this->aVars);
  if constexpr (!kCrossTab) startBands();
  return true;
}

template <class Base>
int32_t EmbeddedSectionOf<Base>::PrintPageBody(bool print) {
  // Wherever nLocalY stands on entry becomes the top of every column in this call.
  this->nColumnTop = nLocalY;
  this->nCol = 1;
  nLocalX = nBoxLeft;
  VariablesPageReset(this->aVars);
  // The background is printed with `column` false, so it does not use up a label column.
  if (this->oBkgndBand && this->oBkgndBand->OK2Print()) PrintBand(*this->oBkgndBand, print, false);
  // The background lies under the box's content.
  nLocalY = this->nColumnTop;

  kwBand* detail = this->oDetailBand;
  int32_t count = 0;
  for (;;) {
    // The end is tested here, after the footers at the bottom of the loop, so the last group is
    // closed before PrintPostBody runs.
    if (this->lSectionEOF) return this->PrintPostBody(print);
    if (detail && detail->OK2Print()) {
      // One record is printed nColsPerRec times; PrintBand counts the copies in nPrintedOnRec. The
      // count is cleared only after the loop, so when the box fills after copy 1 of 3, the next
      // call goes on with copy 2.
      do {
        if (this->nGroupCount > 0 && !this->PrintPendingGroupHeaders(print)) return kPageMore;
        // The fit is tested before VariablesUpdate: a copy that must wait for the next call has
        // not been added to the variables yet. The other way round it would be added twice.
        if (!BandWillFit(*detail)) return kPageMore;
        VariablesUpdate(this->aVars);
        PrintBand(*detail, print, true);
      } while (detail->nPrintedOnRec < this->nColsPerRec);
    }
    if (detail) detail->nPrintedOnRec = 0;
    // The data moves on before the groups are checked, because a change of group shows only on the
    // next record. Footers are therefore printed with the data already past their group.
    this->lSectionEOF = !DataSkipNext(*this);
    if (this->nGroupCount > 0) {
      this->ValidateGrouping();
      if (!this->PrintPendingGroupFooters(print)) return kPageMore;
    }
    // With nYieldAfter 100 the cancel flag is asked for at the 101st record, and counting starts
    // again from 0.
    if (!this->lSectionEOF && ++count > (this->oKwReport ? this->oKwReport->nYieldAfter : 100)) {
      PtrDevice* device = DeviceOf(*this);
      if (device && device->Quit()) rt::Break();
      count = 0;
    }
  }
}

// Prints the objects with `print` false and no offset, so the results are bottom edges in the
// band's own canvas coordinates. With nCanvasTop 40, a lowest edge of 100 and white space 5, the
// height is 65. Nothing to print leaves just the white space.
template <class Base>
int32_t EmbeddedSectionOf<Base>::MeasuredHeight(kwBand& band) {
  if (band.lFixedSize) return band.nCanvasHeight;
  int32_t largest = 0;
  if (PtrDevice* device = DeviceOf(*this)) {
    const DrawDeviceOf<PtrDevice> drawDevice(*device);
    GDIObjectCache* cache = this->oKwReport ? this->oKwReport->GDICache() : nullptr;
    for (const DrawObjectRef& o : band.aObjList) {
      if (!o->Ok2Print()) continue;
      largest = std::max(largest, o->Print(drawDevice, 0, 0, false, this->nPaperHPixels, false,
                                           cache, rt::Value()));
    }
  }
  return std::max(0, largest - band.nCanvasTop) + band.nWhiteSpace;
}

template <class Base>
bool EmbeddedSectionOf<Base>::BandWillFit(kwBand& band) {
  int32_t height = 0;
  if constexpr (std::is_base_of_v<kwCrossTabSection, Base>) {
    // Measuring a cross-tab's cells must not add them up: only printing does.
    kwDataSourceCT* source = this->CrossTabSource();
    if (source) source->LSUMMARY = false;
    height = MeasuredHeight(band);
    if (source) source->LSUMMARY = true;
  } else {
    height = MeasuredHeight(band);
  }
  // With the last row at 149 and nLocalY at 120, a height of 29 fits and 30 does not. A band at
  // the top of a column is accepted whatever its height; otherwise one taller than the box would
  // be put off again and again.
  const bool fits = !(int64_t{nLocalY} + height > this->nPaperHPixels &&
                      nLocalY > this->nColumnTop && height > 0);
  if (fits) return true;
  // Columns filled downwards change here, when one is full, and the band is then accepted at the
  // new top without another test. Columns filled across change in PrintBand.
  if (this->nColCount != 0 && !this->lColPrintAcross) return NextColumn();
  return false;
}

template <class Base>
bool EmbeddedSectionOf<Base>::PrintBand(kwBand& band, bool print, bool column) {
  const int32_t row = nLocalY;
  // Shifts canvas coordinates to the print position: for row 200 and nCanvasTop 40 the offset is
  // 160, so an object at 50 lands at 210.
  const int32_t yOffset = row - band.nCanvasTop;
  this->SetReportVariables();
  int32_t largest = 0;
  if (PtrDevice* device = DeviceOf(*this)) {
    const DrawDeviceOf<PtrDevice> drawDevice(*device);
    GDIObjectCache* cache = this->oKwReport ? this->oKwReport->GDICache() : nullptr;
    for (const DrawObjectRef& o : band.aObjList) {
      if (!o->Ok2Print()) continue;
      // A text that does not fit is cut at the box's bottom; it has nowhere to continue.
      largest = std::max(largest, o->Print(drawDevice, nLocalX, yOffset, print, this->nPaperHPixels,
                                           false, cache, rt::Value()));
    }
  }
  // An empty band with lSkipIfEmpty takes no room and does not eject. Otherwise a fixed band takes
  // its full height even when nothing printed, and a variable one only when something did.
  if (!(largest == 0 && band.lSkipIfEmpty)) {
    if (band.lFixedSize)
      nLocalY += band.nCanvasHeight;
    else if (largest > 0)
      nLocalY += (largest - band.nCanvasTop) + band.nWhiteSpace;
    if (band.EjectAfter()) nLocalY = kEjectedPosition;
  }
  ++band.nPrintedOnRec;
  band.lPrintPending = false;
  // With three columns across and row 200, the first two labels put nLocalY back to 200, undoing
  // the column top NextColumn set. After the third, NextColumn returns to the left edge and
  // answers FALSE, so standard labels go on at 200 + TotalLabelHeight(), while user-defined ones
  // stay where the band ended.
  if (column && this->nColCount > 0) {
    if (this->lColPrintAcross && NextColumn())
      nLocalY = row;
    else if (this->cColLabelName != USERDEFINED_REPORT())
      nLocalY = row + this->TotalLabelHeight();
  }
  return true;
}

template <class Base>
bool EmbeddedSectionOf<Base>::NextColumn() {
  // Past the last column the position returns to the first. FALSE tells BandWillFit that the box
  // is full and PrintBand that a new row of labels starts.
  if (this->nCol >= this->nColCount) {
    this->nCol = 1;
    nLocalX = nBoxLeft;
    return false;
  }
  // A column in which nothing took room is not left, so a skipped empty band does not waste a
  // label place.
  if (nLocalY == this->nColumnTop) return false;
  ++this->nCol;
  nLocalX += this->ColumnPitch();
  nLocalY = this->nColumnTop;
  return true;
}

template <class Base>
void EmbeddedSectionOf<Base>::TakeOwnerBox(kwRectangle* owner) {
  oOwnerObj = owner;
  const ReportContext* report = this->oKwReport;
  // Falls back to 96 pixels per inch, which also keeps the divisions below from dividing by zero.
  // An owner 480 pixels high at 96 gives a paper length of 5.0 inches; without an owner the paper
  // is 0 by 0.
  const int32_t vppi = report && report->nVPixelsPerInch > 0 ? report->nVPixelsPerInch : 96;
  const int32_t hppi = report && report->nHPixelsPerInch > 0 ? report->nHPixelsPerInch : 96;
  this->nPaperLength = owner ? static_cast<double>(owner->AbsHeight()) / vppi : 0;
  this->nPaperWidth = owner ? static_cast<double>(owner->AbsWidth()) / hppi : 0;
  this->aMargins = {0, 0, 0, 0};
}

// The member templates are defined in this source file, so each base used elsewhere has to be
// instantiated here; a further base needs its own line.
template class EmbeddedSectionOf<kwSection>;
template class EmbeddedSectionOf<kwCrossTabSection>;

namespace {

// The by-name arguments {report, nNew, owner, parent}; null without a report.
template <class T>
rt::ObjectRef MakeEmbedded(rt::Args args) {
  ReportContext* report = nullptr;
  if (!args.empty() && args[0].IsObject())
    report = dynamic_cast<ReportContext*>(args[0].AsObject().get());
  if (!report) return nullptr;
  const int32_t nNew = args.size() > 1 && args[1].IsNumber() ? args[1].AsLong() : 0;
  kwRectangle* owner = nullptr;
  if (args.size() > 2 && args[2].IsObject())
    owner = dynamic_cast<kwRectangle*>(args[2].AsObject().get());
  kwBaseSection* parent = nullptr;
  if (args.size() > 3 && args[3].IsObject())
    parent = dynamic_cast<kwBaseSection*>(args[3].AsObject().get());
  // Init registers the section and needs it owned by a shared_ptr already.
  auto section = std::make_shared<T>();
  section->Init(report, nNew, owner, parent);
  return section;
}

}  // namespace

const rt::ClassInfo& kwEmbeddedSection::StaticClass() {
  static const rt::ClassInfo& info = rt::DefineClass<kwEmbeddedSection, kwSection>(
      kEmbeddedSectionClass, {}, &kwEmbeddedSection::Make);
  return info;
}

rt::ObjectRef kwEmbeddedSection::Make(rt::Args args) {
  return MakeEmbedded<kwEmbeddedSection>(args);
}

void kwEmbeddedSection::Init(ReportContext* report, int32_t nNew, kwRectangle* owner,
                             kwBaseSection* parent) {
  // This calls kwBaseSection's Init and passes over kwSection's, so the label, column and
  // print-condition fields are set here, and the bands are made here too.
  kwBaseSection::Init(report, parent);
  TakeOwnerBox(owner);
  cColLabelName = STANDARD_REPORT();
  nColCount = 0;
  nColHeight = nColWidth = nColHGap = nColVGap = 0;
  lColPrintAcross = false;
  nColsPerRec = 1;
  // A block answering TRUE: the section prints unless another condition replaces it.
  bPrintWhen = rt::Value(rt::ConstBlock(rt::Value(true)));
  if (nNew > 0) {
    const int32_t vppi = report && report->nVPixelsPerInch > 0 ? report->nVPixelsPerInch : 96;
    // The background is as high as the box, which needs the paper length from TakeOwnerBox: 96 *
    // 5.0 gives 480. It stays out of aBands because PrintPageBody prints it separately.
    oBkgndBand = std::make_shared<kwBand>(this, kBandBackground, kwLangString(4501),
                                          WholePixels(vppi * nPaperLength));
    // The detail band starts half an inch high (48 pixels at 96 per inch), the summary band at 0.
    aBands.push_back(std::make_shared<kwBand>(this, kBandDetail, kwLangString(4714), vppi / 2));
    aBands.push_back(std::make_shared<kwBand>(this, kBandSummary, kwLangString(4502), 0));
  }
}

const rt::ClassInfo& kwEmbeddedCTSection::StaticClass() {
  static const rt::ClassInfo& info = rt::DefineClass<kwEmbeddedCTSection, kwCrossTabSection>(
      kEmbeddedCTSectionClass, {}, &kwEmbeddedCTSection::Make);
  return info;
}

rt::ObjectRef kwEmbeddedCTSection::Make(rt::Args args) {
  return MakeEmbedded<kwEmbeddedCTSection>(args);
}

void kwEmbeddedCTSection::Init(ReportContext* report, int32_t nNew, kwRectangle* owner,
                               kwBaseSection* parent) {
  // nNew goes on as the band flags. The size flag is set only for an owner that is a
  // kwEmbeddedSectionObj; with any other, the bands are sized only if nNew is not 0 and there is
  // no parent.
  kwCrossTabSection::Init(report, nNew, parent,
                          dynamic_cast<kwEmbeddedSectionObj*>(owner) != nullptr);
  // Comes after the base Init so that the box's size and zero margins are the ones that remain.
  TakeOwnerBox(owner);
}

}  // namespace kw
