#include "engine/kwEmbeddedSection.h"

#include <algorithm>

#include "core/LanguageLibrary.h"
#include "core/Tokenizer.h"
#include "data/LabelList.h"
#include "engine/PtrDevice.h"
#include "objects/GDIObjectCache.h"
#include "objects/kwRectangle.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Error.h"

namespace kw {

namespace {

// Below any box: after an eject no further band fits.
constexpr int32_t kEjectedPosition = 9999999;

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

bool DataAtEnd(const kwSection& s) {
  if (auto* standard = dynamic_cast<kwDataSource*>(s.oDataSource.get())) return standard->lEOF;
  auto* cursor = dynamic_cast<RecordCursor*>(s.oDataSource.get());
  return !cursor || cursor->AtEnd();
}

int32_t WholePixels(double v) {
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace

const rt::ClassInfo& kwEmbeddedSection::StaticClass() {
  static const rt::ClassInfo& info = rt::DefineClass<kwEmbeddedSection, kwSection>(
      kEmbeddedSectionClass, {}, &kwEmbeddedSection::Make);
  return info;
}

rt::ObjectRef kwEmbeddedSection::Make(rt::Args args) {
  KwReport* report = nullptr;
  if (!args.empty() && args[0].IsObject())
    report = dynamic_cast<KwReport*>(args[0].AsObject().get());
  if (!report) return nullptr;
  const int32_t nNew = args.size() > 1 && args[1].IsNumber() ? args[1].AsLong() : 0;
  kwRectangle* owner = nullptr;
  if (args.size() > 2 && args[2].IsObject())
    owner = dynamic_cast<kwRectangle*>(args[2].AsObject().get());
  kwBaseSection* parent = nullptr;
  if (args.size() > 3 && args[3].IsObject())
    parent = dynamic_cast<kwBaseSection*>(args[3].AsObject().get());
  auto section = std::make_shared<kwEmbeddedSection>();
  section->Init(report, nNew, owner, parent);
  return section;
}

void kwEmbeddedSection::Init(KwReport* report, int32_t nNew, kwRectangle* owner,
                             kwBaseSection* parent) {
  kwBaseSection::Init(report, parent);
  oOwnerObj = owner;
  const int32_t vppi = report && report->nVPixelsPerInch > 0 ? report->nVPixelsPerInch : 96;
  const int32_t hppi = report && report->nHPixelsPerInch > 0 ? report->nHPixelsPerInch : 96;
  nPaperLength = owner ? static_cast<double>(owner->AbsHeight()) / vppi : 0;
  nPaperWidth = owner ? static_cast<double>(owner->AbsWidth()) / hppi : 0;
  aMargins = {0, 0, 0, 0};
  cColLabelName = STANDARD_REPORT();
  nColCount = 0;
  nColHeight = nColWidth = nColHGap = nColVGap = 0;
  lColPrintAcross = false;
  nColsPerRec = 1;
  bPrintWhen = rt::Value(rt::ConstBlock(rt::Value(true)));
  if (nNew > 0) {
    oBkgndBand = std::make_shared<kwBand>(this, kBandBackground, kwLangString(4501),
                                          WholePixels(vppi * nPaperLength));
    aBands.push_back(std::make_shared<kwBand>(this, kBandDetail, kwLangString(4714), vppi / 2));
    aBands.push_back(std::make_shared<kwBand>(this, kBandSummary, kwLangString(4502), 0));
  }
}

bool kwEmbeddedSection::PrintInit(int32_t x, int32_t y, int32_t, int32_t height) {
  nLocalX = nBoxLeft = x;
  nLocalY = y;
  nPaperHPixels = static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{y} + height - 1, -2147483647 - 1, 2147483647));
  nCol = 1;
  VariablesSectionReset(aVars);
  DataGoTop(*this);
  lSectionEOF = DataAtEnd(*this);
  VariablesSectionReset(aVars);
  for (const BandRef& b : aBands) b->PrintInit();
  for (const GroupRef& g : aGroups) g->PrintInit();
  return true;
}

int32_t kwEmbeddedSection::PrintPageBody(bool print) {
  nColumnTop = nLocalY;
  nCol = 1;
  nLocalX = nBoxLeft;
  VariablesPageReset(aVars);
  if (oBkgndBand && oBkgndBand->OK2Print()) PrintBand(*oBkgndBand, print, false);
  // The background lies under the box's content.
  nLocalY = nColumnTop;

  int32_t count = 0;
  for (;;) {
    if (lSectionEOF) return PrintPostBody(print);
    if (oDetailBand && oDetailBand->OK2Print()) {
      do {
        if (nGroupCount > 0 && !PrintPendingGroupHeaders(print)) return kPageMore;
        if (!BandWillFit(*oDetailBand)) return kPageMore;
        VariablesUpdate(aVars);
        PrintBand(*oDetailBand, print, true);
      } while (oDetailBand->nPrintedOnRec < nColsPerRec);
    }
    if (oDetailBand) oDetailBand->nPrintedOnRec = 0;
    lSectionEOF = !DataSkipNext(*this);
    if (nGroupCount > 0) {
      ValidateGrouping();
      if (!PrintPendingGroupFooters(print)) return kPageMore;
    }
    if (!lSectionEOF && ++count > (oKwReport ? oKwReport->nYieldAfter : 100)) {
      PtrDevice* device = DeviceOf(*this);
      if (device && device->Quit()) rt::Break();
      count = 0;
    }
  }
}

bool kwEmbeddedSection::BandWillFit(kwBand& band) {
  int32_t height = band.nCanvasHeight;
  if (!band.lFixedSize) {
    int32_t largest = 0;
    if (PtrDevice* device = DeviceOf(*this)) {
      const DrawDeviceOf<PtrDevice> drawDevice(*device);
      GDIObjectCache* cache = oKwReport ? oKwReport->GDICache() : nullptr;
      for (const DrawObjectRef& o : band.aObjList) {
        if (!o->Ok2Print()) continue;
        largest = std::max(
            largest, o->Print(drawDevice, 0, 0, false, nPaperHPixels, false, cache, rt::Value()));
      }
    }
    height = std::max(0, largest - band.nCanvasTop) + band.nWhiteSpace;
  }
  const bool fits =
      !(int64_t{nLocalY} + height > nPaperHPixels && nLocalY > nColumnTop && height > 0);
  if (fits) return true;
  if (nColCount != 0 && !lColPrintAcross) return NextColumn();
  return false;
}

bool kwEmbeddedSection::PrintBand(kwBand& band, bool print, bool column) {
  const int32_t row = nLocalY;
  const int32_t yOffset = row - band.nCanvasTop;
  SetReportVariables();
  int32_t largest = 0;
  if (PtrDevice* device = DeviceOf(*this)) {
    const DrawDeviceOf<PtrDevice> drawDevice(*device);
    GDIObjectCache* cache = oKwReport ? oKwReport->GDICache() : nullptr;
    for (const DrawObjectRef& o : band.aObjList) {
      if (!o->Ok2Print()) continue;
      // A text that does not fit is cut at the box's bottom; it has nowhere to continue.
      const int32_t used =
          o->Print(drawDevice, nLocalX, yOffset, print, nPaperHPixels, false, cache, rt::Value());
      largest = std::max(largest, used);
    }
  }
  if (!(largest == 0 && band.lSkipIfEmpty)) {
    if (band.lFixedSize)
      nLocalY += band.nCanvasHeight;
    else if (largest > 0)
      nLocalY += (largest - band.nCanvasTop) + band.nWhiteSpace;
    if (band.EjectAfter()) nLocalY = kEjectedPosition;
  }
  ++band.nPrintedOnRec;
  band.lPrintPending = false;
  if (column && nColCount > 0) {
    if (lColPrintAcross && NextColumn())
      nLocalY = row;
    else if (cColLabelName != USERDEFINED_REPORT())
      nLocalY = row + TotalLabelHeight();
  }
  return true;
}

bool kwEmbeddedSection::NextColumn() {
  if (nCol >= nColCount) {
    nCol = 1;
    nLocalX = nBoxLeft;
    return false;
  }
  if (nLocalY == nColumnTop) return false;
  ++nCol;
  nLocalX += ColumnPitch();
  nLocalY = nColumnTop;
  return true;
}

}  // namespace kw
