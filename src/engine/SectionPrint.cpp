// What a section does on each page of a run: its page header and footer, its records and bands
// one below the other, the fit test, columns and labels, group breaks and triggered children.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>
#include <typeinfo>

#include "core/KwEval.h"
#include "core/KwState.h"
#include "core/Tokenizer.h"
#include "data/LabelList.h"
#include "data/ReportState.h"
#include "data/kwDataSource.h"
#include "data/kwRDDTable.h"
#include "data/kwVariable.h"
#include "engine/PtrDevice.h"
#include "engine/kwSection.h"
#include "engine/kwSummarySection.h"
#include "engine/kwTitleSection.h"
#include "objects/GDIObjectCache.h"
#include "objects/PureExpression.h"
#include "objects/kwField.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Error.h"

namespace kw {

namespace {

// Far below any page: after an eject no band fits on the page any more.
constexpr int32_t kEjectedPosition = 9999999;

// Counts the writes sections make to the print state, so that a section can tell that the
// state still holds what it wrote.
uint64_t gPrintStateWrites = 0;

// The section's records as the page loop steps through them: the standard data source, or any
// source that offers the cursor role.
class Records {
 public:
  // The cursor role is asked for only when the source is not the standard one.
  explicit Records(const kwSection& s)
      : standard_(s.StandardSource()), cursor_(standard_ ? nullptr : s.SourceCursor()) {}
  explicit operator bool() const { return standard_ || cursor_; }
  bool GoTop() { return standard_ ? standard_->GoTop() : cursor_ && cursor_->GoTop(); }
  bool SkipNext() { return standard_ ? standard_->SkipNext() : cursor_ && cursor_->SkipNext(); }
  bool SkipPrior() { return standard_ ? standard_->SkipPrior() : cursor_ && cursor_->SkipPrior(); }
  bool AtEnd() const { return standard_ ? standard_->lEOF : !cursor_ || cursor_->AtEnd(); }

 private:
  kwDataSource* standard_;
  RecordCursor* cursor_;
};

PtrDevice* DeviceOf(const kwSection& s) {
  return s.RunDevice();
}

kwBand* BandOf(const rt::ObjectRef& ref) {
  return dynamic_cast<kwBand*>(ref.get());
}

rt::ObjectRef RefOf(kwBand* band) {
  return band ? band->shared_from_this() : nullptr;
}

// The numbers and flags of a bookmark, in order.
void Flatten(const rt::Value& v, std::vector<int64_t>& out) {
  if (v.IsArray()) {
    const rt::Array a = v.AsArray();
    for (size_t i = 1; i <= a.Len(); ++i) Flatten(a.At(i), out);
  } else if (v.IsLogical()) {
    out.push_back(v.AsLogical());
  } else if (v.IsNumber()) {
    out.push_back(static_cast<int64_t>(v.AsDouble()));
  }
}

bool GroupListHolds(const std::vector<GroupRef>& groups) {
  const rt::Array& list = GroupList();
  if (list.IsNull() || list.Len() != groups.size()) return false;
  const std::vector<rt::Value>& items = list.Items();
  for (size_t i = 0; i < groups.size(); ++i)
    if (!items[i].IsObject() || items[i].AsObject() != groups[i]) return false;
  return true;
}

// --- What a pass that counts pages evaluates ---

// TRUE when the block's text names a report variable (compiled references read them through
// kwVarValue).
bool NamesVariable(const std::string& text) {
  static constexpr std::string_view kReader = "KWVARVALUE";
  const auto same = [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
  };
  return std::search(text.begin(), text.end(), kReader.begin(), kReader.end(), same) != text.end();
}

// TRUE when running the value can change nothing but its answer: no block, or a block compiled
// from a text that only computes (a block made elsewhere has no text to tell).
bool OnlyComputes(const rt::Value& value) {
  if (!value.IsBlock() || !value.AsBlock()) return true;
  if (value.AsBlock() == SectionTrueBlock().AsBlock()) return true;
  const std::string& text = value.AsBlock()->Text();
  return !text.empty() && IsPureExpression(text);
}

// OnlyComputes, and it reads no report variable either.
bool SeesNoVariable(const rt::Value& value) {
  if (!value.IsBlock() || !value.AsBlock()) return true;
  return OnlyComputes(value) && !NamesVariable(value.AsBlock()->Text());
}

bool ObjectSeesNoVariable(const kwRectangle& object) {
  if (!SeesNoVariable(object.PRINTWHENBLK)) return false;
  if (IsPlainShapeOrText(object)) return true;
  if (typeid(object) != typeid(kwField)) return false;
  const auto& field = static_cast<const kwField&>(object);
  if (!OnlyComputes(field.EXPBLK)) return false;
  // Counting pages, a field that cannot grow and prints duplicates takes no value at all.
  return SeesNoVariable(field.EXPBLK) || (!field.VERTSHRINK && field.PRINTDUPS);
}

bool BandSeesNoVariable(const kwBand& band) {
  if (!SeesNoVariable(band.bPrintWhenBlk) || !SeesNoVariable(band.bEjectWhenBlk)) return false;
  return std::all_of(band.aObjList.begin(), band.aObjList.end(),
                     [](const DrawObjectRef& o) { return o && ObjectSeesNoVariable(*o); });
}

bool SourceSeesNoVariable(const rt::ObjectRef& ref) {
  if (!ref) return true;
  if (typeid(*ref) != typeid(kwDataSource)) return false;
  const auto& source = static_cast<const kwDataSource&>(*ref);
  if (!SeesNoVariable(source.bFilterBlk)) return false;
  // Relations between tables run expressions of their own: one table only.
  if (source.Tables().size() > 1) return false;
  for (const kwRDDTable* t : source.Tables())
    if (!t || !t->ChildTables().empty() || !SeesNoVariable(t->bSeekBlk) ||
        !SeesNoVariable(t->bWhileBlk))
      return false;
  return true;
}

bool SectionSeesNoVariable(const ReportSection& s) {
  const std::type_info& type = typeid(s);
  if (type != typeid(kwSection) && type != typeid(kwTitleSection) &&
      type != typeid(kwSummarySection))
    return false;
  const auto& section = static_cast<const kwSection&>(s);
  if (!SeesNoVariable(section.bPrintWhen) || !SeesNoVariable(section.bTriggerBlk)) return false;
  if (section.oBkgndBand && !BandSeesNoVariable(*section.oBkgndBand)) return false;
  for (const BandRef& b : section.aBands)
    if (!b || !BandSeesNoVariable(*b)) return false;
  for (const GroupRef& g : section.aGroups)
    if (!g || !SeesNoVariable(g->bBlk)) return false;
  // The initial values are still taken at every reset; the updates themselves may read any
  // variable, since none of them runs.
  for (const auto& v : section.aVars)
    if (!v || !SeesNoVariable(v->bIniBlk) || !OnlyComputes(v->bUpdateBlk)) return false;
  return SourceSeesNoVariable(section.oDataSource);
}

}  // namespace

bool CountingSeesNoVariable(const ReportContext& report) {
  return std::all_of(
      report.aSections.begin(), report.aSections.end(),
      [](const ReportContext::SectionRef& s) { return s && SectionSeesNoVariable(*s); });
}

PtrDevice* kwSection::RunDevice() const {
  return oKwReport ? deviceCast_.Of(oKwReport->oPrinter) : nullptr;
}

kwDataSource* kwSection::StandardSource() const {
  return standardCast_.Of(oDataSource);
}

RecordCursor* kwSection::SourceCursor() const {
  return cursorCast_.Of(oDataSource);
}

int32_t kwSection::ColumnPitch() const {
  const int32_t ppi = oKwReport ? oKwReport->nHPixelsPerInch : 96;
  return WinInt((nColWidth + nColHGap) * ppi);
}

kwBand* kwSection::ReportFooterBand() const {
  return oKwReport ? footerCast_.Of(oKwReport->oFooterBand) : nullptr;
}

int32_t kwSection::ReportFooterHeight() const {
  const kwBand* footer = ReportFooterBand();
  return footer ? footer->nCanvasHeight : 0;
}

bool kwSection::SetReportVariables() {
  if (!oKwReport) return true;
  // Within one record the state is asked for several times: while the record loop holds it and
  // no section has written it since, it still is what this section wrote. The test is all that
  // most asks do, so it stays here, where the page loop's calls take it without a call.
  if (held_.valid && held_.writes == gPrintStateWrites && held_.page == oKwReport->nPageNo &&
      held_.reportEnd == oKwReport->lEOF && held_.sectionEnd == lSectionEOF)
    return true;
  return WriteReportVariables();
}

bool kwSection::WriteReportVariables() {
  // Each value is written only when it differs from what the state holds.
  const ReportStateValues& state = ReportState();
  const PtrDevice* device = DeviceOf(*this);
  const int32_t pageCount = device ? device->TotalPageCount() : 0;
  if (state.pageNo != oKwReport->nPageNo) {
    SetCurrentPageNo(oKwReport->nPageNo);
    ++gPrintStateWrites;
  }
  if (state.pageCount != pageCount) {
    SetCurrentPageCount(pageCount);
    ++gPrintStateWrites;
  }
  if (state.reportEnd != oKwReport->lEOF) {
    SetReportEnd(oKwReport->lEOF);
    ++gPrintStateWrites;
  }
  if (state.sectionEnd != lSectionEOF) {
    SetSectionEnd(lSectionEOF);
    ++gPrintStateWrites;
  }
  // The group list is made again only when it no longer holds exactly this section's groups,
  // and the device set only when it is another.
  if (!GroupListHolds(aGroups)) {
    rt::Array groups = rt::Array::New();
    for (const GroupRef& g : aGroups) groups.Add(rt::Value(rt::ObjectRef(g)));
    SetCurrentGroups(groups);
    ++gPrintStateWrites;
  }
  if (oKwReport->oPrinter) {
    const rt::Value& current = state.device;
    if (!current.IsObject() || current.AsObject() != oKwReport->oPrinter) {
      SetCurrentDevice(rt::Value(rt::ObjectRef(oKwReport->oPrinter)));
      ++gPrintStateWrites;
    }
  }
  return true;
}

void kwSection::HoldReportVariables() {
  held_ = HeldState{true, gPrintStateWrites, oKwReport->nPageNo, oKwReport->lEOF, lSectionEOF};
}

bool kwSection::PrintStart(PtrDevice&) {
  oPageHeaderBand = GetForegroundBandFromType(kBandPageHeader);
  oDetailBand = GetForegroundBandFromType(kBandDetail);
  oPageFooterBand = GetForegroundBandFromType(kBandPageFooter);
  SetReportVariables();
  VariablesReportReset(aVars);
  if (DataSource()) {
    DataSource()->PrepareData(false);
    VariablesReportReset(aVars);
  }
  nChildSections = static_cast<int32_t>(aSections.size());
  lTriggeredSection = false;
  nGroupCount = static_cast<int32_t>(aGroups.size());
  for (int32_t i = 1; i <= nGroupCount; ++i) {
    kwGroup& g = *aGroups[static_cast<size_t>(i - 1)];
    g.oHeader = GetForegroundBandFromType(GroupHeaderType(i));
    g.oFooter = GetForegroundBandFromType(GroupFooterType(i));
  }
  return true;
}

bool kwSection::PrintRestart() {
  SetReportVariables();
  VariablesReportReset(aVars);
  if (Records source(*this); source) {
    source.GoTop();
    VariablesReportReset(aVars);
  }
  lTriggeredSection = false;
  return true;
}

bool kwSection::Ok2Print() {
  lSectionEOF = false;
  Records source(*this);
  if (lTriggeredSection) {
    if (source) {
      source.SkipNext();
      lSectionEOF = source.AtEnd();
    }
    for (const auto& child : aSections)
      if (auto* c = dynamic_cast<kwSection*>(child.get()))
        c->uTriggerValue = ExecuteCodeBlock(c->bTriggerBlk);
    return true;
  }
  SetReportVariables();
  VariablesSectionReset(aVars);
  if (source) {
    source.GoTop();
    lSectionEOF = source.AtEnd();
    SetReportVariables();
    VariablesSectionReset(aVars);
  }
  for (const auto& child : aSections)
    if (auto* c = dynamic_cast<kwSection*>(child.get()))
      c->uTriggerValue = ExecuteCodeBlock(c->bTriggerBlk);
  return PrintWhenTrue() && !lSectionEOF;
}

bool kwSection::PrintInit(int32_t, int32_t, int32_t, int32_t) {
  PtrDevice* device = DeviceOf(*this);
  const bool first =
      oKwReport && !oKwReport->aSections.empty() && oKwReport->aSections.front().get() == this;
  if (oKwReport && (lHdrFtrBands || first)) {
    oKwReport->oBkgndBand = oBkgndBand;
    oKwReport->oHeaderBand = RefOf(oPageHeaderBand);
    oKwReport->oFooterBand = RefOf(oPageFooterBand);
    if (device) {
      const int32_t width = WinInt(nPaperWidth * 254);
      const int32_t length = WinInt(nPaperLength * 254);
      bool same = device->PaperSize() == nPaperSize && device->Landscape() == lLandscape &&
                  device->DefaultPaperSource() == nPaperBin;
      if (same && nPaperSize == 256)
        same = device->PaperWidth() == width && device->PaperLength() == length;
      if (!same) {
        device->SetPaperSize(nPaperSize);
        device->SetLandscape(lLandscape);
        if (nPaperSize == 256) {
          device->SetPaperWidth(width);
          device->SetPaperLength(length);
        }
        device->SetDefaultPaperSource(nPaperBin);
        device->ResetDC();
        if (gdi::DC* dc = device->DeviceContext()) SelectGDICache(*dc, oKwReport->GDICache());
      }
      device->SetTopMargin(aMargins[0]);
      device->SetLeftMargin(aMargins[1]);
      device->SetBottomMargin(aMargins[2]);
      device->SetRightMargin(aMargins[3]);
    }
  }
  nPaperHPixels = device ? device->LogPrintAreaLength() : 0;
  if (!lTriggeredSection) {
    for (const BandRef& b : aBands) b->PrintInit();
    for (const GroupRef& g : aGroups) g->PrintInit();
  }
  return true;
}

int32_t kwSection::PrintPageHeader(bool print) {
  SetReportVariables();
  VariablesPageReset(aVars);
  ReportContext& r = *oKwReport;
  r.nXPosition = r.nYPosition = 0;
  r.nPageBodyTop = -1;
  if (kwBand* bkgnd = BandOf(r.oBkgndBand); bkgnd && bkgnd->OK2Print())
    PrintBand(*bkgnd, print, false);
  // The background lies under the page: the header starts at the top again.
  r.nXPosition = r.nYPosition = 0;
  if (kwBand* header = BandOf(r.oHeaderBand); header && header->OK2Print())
    PrintBand(*header, print, false);
  r.nXPosition = 0;
  PrintPageGroupHeaders(print);
  r.nPageBodyTop = r.nYPosition;
  return kPageMore;
}

int32_t kwSection::PrintPageFooter(bool print) {
  ReportContext& r = *oKwReport;
  kwBand* footer = ReportFooterBand();
  SetReportVariables();
  if (footer && footer->OK2Print()) {
    r.nYPosition = nPaperHPixels - footer->nCanvasHeight;
    r.nXPosition = 0;
    PrintBand(*footer, print, false);
  }
  return kPageMore;
}

bool kwSection::BandWillFit(kwBand& band) {
  ReportContext& r = *oKwReport;
  const int32_t bottom = nPaperHPixels - ReportFooterHeight();
  int32_t height = band.nCanvasHeight;
  if (!band.lFixedSize) {
    SetReportVariables();
    int32_t largest = 0;
    PtrDevice* device = DeviceOf(*this);
    if (device && band.MeasuresByBoxes() && !band.lReprint) {
      // Every object would answer the last row of its box.
      for (const DrawObjectRef& o : band.aObjList) largest = std::max(largest, o->AbsTop());
    } else if (device) {
      const DrawDeviceOf<PtrDevice> drawDevice(*device);
      GDIObjectCache* const cache = r.GDICache();
      const rt::Value none;
      for (const DrawObjectRef& o : band.aObjList) {
        if (!o->Ok2Print()) continue;
        largest = std::max(largest,
                           o->Print(drawDevice, 0, 0, false, bottom, band.lReprint, cache, none));
      }
    }
    height = std::max(0, largest - band.nCanvasTop) + band.nWhiteSpace;
  }
  const bool fits = !(r.nYPosition + height > bottom && r.nYPosition > 0 && height > 0);
  if (fits) return true;
  // Below nothing but the page-level bands the band would be refused on every page, and the
  // run would print pages of headers without end: it prints here, cut at the bottom limit.
  if (r.nYPosition == r.nPageBodyTop) return true;
  if (nColCount != 0 && !lColPrintAcross) return SetNextPrintColumn();
  return false;
}

bool kwSection::PrintBand(kwBand& band, bool print, bool column) {
  ReportContext& r = *oKwReport;
  const int32_t row = r.nYPosition;
  const int32_t yOffset = row - band.nCanvasTop;
  int32_t bottom = 0;
  if (band.lFixedSize) {
    bottom = row + band.nCanvasHeight - 1;
  } else {
    const kwBand* footer = ReportFooterBand();
    bottom = nPaperHPixels - (footer && footer != &band ? footer->nCanvasHeight : 0);
  }
  SetReportVariables();
  int32_t largest = 0;
  bool continued = false;
  if (PtrDevice* device = DeviceOf(*this)) {
    const DrawDeviceOf<PtrDevice> drawDevice(*device);
    GDIObjectCache* const cache = r.GDICache();
    const rt::Value none;
    const bool counting = device->CountingPages();
    for (size_t i = 0; i < band.aObjList.size(); ++i) {
      // What the band knows of an object answers for it where asking would evaluate nothing.
      int32_t used;
      if (!counting || !band.CountsUnasked(i, band.lReprint, &used)) {
        kwRectangle& o = *band.aObjList[i];
        if (!band.PrintsUnasked(i) && !o.Ok2Print()) continue;
        used =
            o.Print(drawDevice, r.nXPosition, yOffset, print, bottom, band.lReprint, cache, none);
      }
      if (used < 0) {
        if (band.lFixedSize) {
          used = 0;
        } else {
          continued = true;
          used = -used;
        }
      }
      largest = std::max(largest, used);
    }
  }
  if (!(largest == 0 && band.lSkipIfEmpty)) {
    if (band.lFixedSize)
      r.nYPosition += band.nCanvasHeight;
    else if (largest > 0)
      r.nYPosition += (largest - band.nCanvasTop) + band.nWhiteSpace + 1;
    if (band.EjectAfter()) r.nYPosition = kEjectedPosition;
  }
  if (continued) {
    band.lReprint = true;
  } else {
    if (&band != oDetailBand) ++nBodyBandsDone;
    ++band.nPrintedOnRec;
    band.lPrintPending = false;
    band.lReprint = false;
  }
  if (column && nColCount > 0) {
    if (lColPrintAcross) {
      if (largest == 0) {
        r.nYPosition = row;
      } else if (SetNextPrintColumn()) {
        r.nYPosition = row;
      } else if (band.nBandType == GroupHeaderType(1) || band.nBandType == GroupFooterType(1)) {
        r.nYPosition = row + TotalLabelHeight();
      }
    } else if (cColLabelName != USERDEFINED_REPORT()) {
      r.nYPosition = row + TotalLabelHeight();
    }
  }
  return true;
}

bool kwSection::SetNextPrintColumn() {
  ReportContext& r = *oKwReport;
  if (nCol >= nColCount) {
    nCol = 1;
    r.nXPosition = 0;
    return false;
  }
  if (r.nYPosition == nColumnTop) return false;
  ++nCol;
  r.nXPosition += ColumnPitch();
  r.nYPosition = nColumnTop;
  return true;
}

kwSection::BodyMark kwSection::CurrentBodyMark() const {
  BodyMark mark;
  mark.bandsDone = nBodyBandsDone;
  mark.detailCopies = oDetailBand ? oDetailBand->nPrintedOnRec : 0;
  if (kwDataSource* source = StandardSource()) {
    // The bookmark holds every table's record (children and a foreign sort included); taking
    // it must not change the activity an error would name.
    const int32_t state = KwertoState();
    Flatten(rt::Value(source->GetBookMark()), mark.position);
    SetKwertoState(state);
  }
  return mark;
}

bool kwSection::MovedSince(const BodyMark& mark) const {
  if (mark.position.empty()) return true;  // the data cannot tell: assume it went on
  if (oDetailBand && oDetailBand->lReprint) return true;
  // A band finished or a detail copy printed since tells it without asking the data where it
  // stands.
  if (nBodyBandsDone != mark.bandsDone ||
      (oDetailBand ? oDetailBand->nPrintedOnRec : 0) != mark.detailCopies)
    return true;
  return !(CurrentBodyMark() == mark);
}

int32_t kwSection::PrintPageBody(bool print) {
  ReportContext& r = *oKwReport;
  nColumnTop = r.nYPosition;
  nCol = 1;
  lTriggeredSection = false;
  r.nXPosition = 0;
  // A pass that only counts the pages, in a report whose page breaks no variable decides,
  // leaves the updates out: the printing pass starts from page 1 again and makes them.
  const PtrDevice* const device = DeviceOf(*this);
  const bool updates = !(countWithoutUpdates_ && device && device->CountingAllPages());
  // The print state is held for a record only inside this loop.
  struct Release {
    HeldState& held;
    ~Release() { held.valid = false; }
  } release{held_};
  // The report's body ends with this section's data when nothing else is waiting that could
  // print: an empty stack, or one section left that has no data of its own.
  auto markReportEnd = [&] {
    if (!lSectionEOF) return;
    if (r.nStacked == 0) {
      r.lEOF = true;
    } else if (r.nStacked == 1) {
      const auto* last = dynamic_cast<const kwBaseSection*>(r.aSectionStack.back().get());
      if (last && !last->oDataSource) r.lEOF = true;
    }
  };
  markReportEnd();
  if (nGroupCount > 0 && !PrintPendingGroupFooters(print)) return kPageMore;

  int32_t count = 0;
  for (;;) {
    if (lSectionEOF) {
      if (nColCount > 0 && lColPrintAcross) r.nYPosition += TotalLabelHeight();
      return PrintPostBody(print);
    }
    SetReportVariables();
    HoldReportVariables();
    if (oDetailBand && oDetailBand->OK2Print()) {
      do {
        if (nGroupCount > 0 && !PrintPendingGroupHeaders(print)) return kPageMore;
        if (!BandWillFit(*oDetailBand)) return kPageMore;
        if (updates && oDetailBand->nPrintedOnRec == 0 && !oDetailBand->lReprint)
          VariablesUpdate(aVars);
        PrintBand(*oDetailBand, print, true);
      } while (oDetailBand->nPrintedOnRec < nColsPerRec);
    }
    if (oDetailBand) oDetailBand->nPrintedOnRec = 0;
    // A section without data stands on one empty record.
    Records source(*this);
    lSectionEOF = !(source && source.SkipNext());
    if (nGroupCount > 0) ValidateGrouping();
    if (nChildSections > 0 && ProcessTriggers()) return kPageBodyDone;
    markReportEnd();
    if (nGroupCount > 0 && !PrintPendingGroupFooters(print)) return kPageMore;
    if (!lSectionEOF && ++count > r.nYieldAfter) {
      if (PtrDevice* run = DeviceOf(*this); run && run->Quit()) rt::Break();
      count = 0;
    }
  }
}

int32_t kwSection::PrintPostBody(bool print) {
  SetReportVariables();
  if (!aBands.empty()) {
    kwBand& last = *aBands.back();
    if (last.nBandType == kBandSummary && last.OK2Print()) {
      if (!BandWillFit(last)) return kPageMore;
      PrintBand(last, print, false);
    }
  }
  return kPageBodyDone;
}

bool kwSection::PrintEnd(PtrDevice&) {
  oPageHeaderBand = oDetailBand = oPageFooterBand = nullptr;
  for (const GroupRef& g : aGroups) g->oHeader = g->oFooter = nullptr;
  return true;
}

bool kwSection::ValidateGrouping() {
  bool unchanged = true;
  if (nGroupCount <= 0) return true;
  aGroups[static_cast<size_t>(nGroupCount - 1)]->nMembers++;
  bool outerBroke = false;
  for (int32_t i = 0; i < nGroupCount; ++i) {
    kwGroup& g = *aGroups[static_cast<size_t>(i)];
    const bool breaks = outerBroke || lSectionEOF || !g.CurrentValue().ExactlyEquals(g.xValue);
    if (!breaks) continue;
    g.lBroken = true;
    if (!g.oHeader || !g.oHeader->lPrintPending) {
      if (g.oHeader) g.oHeader->lPrintPending = true;
      if (g.oFooter) g.oFooter->lPrintPending = true;
      if (i > 0) aGroups[static_cast<size_t>(i - 1)]->nMembers++;
    }
    outerBroke = true;
    unchanged = false;
  }
  return unchanged;
}

bool kwSection::PrintPendingGroupFooters(bool print) {
  SetReportVariables();
  Records source(*this);
  for (int32_t i = nGroupCount - 1; i >= 0; --i) {
    kwGroup& g = *aGroups[static_cast<size_t>(i)];
    kwBand* footer = g.oFooter;
    if (footer) {
      if (!footer->lPrintPending) continue;
      if (!footer->lBackedUp) {
        // The footer sees the group's last record.
        if (source) source.SkipPrior();
        footer->lBackedUp = true;
      }
      if (footer->OK2Print()) {
        if (!BandWillFit(*footer)) return false;
        PrintBand(*footer, print, true);
        if (footer->lReprint) return false;
      }
      if (source) source.SkipNext();
      footer->lBackedUp = false;
      footer->lPrintPending = false;
    } else if (!g.lBroken) {
      // A group without a footer band starts again as soon as it has broken.
      continue;
    }
    g.PrintInit();
    VariablesGroupReset(aVars, g.cName);
  }
  return true;
}

bool kwSection::PrintPendingGroupHeaders(bool print) {
  SetReportVariables();
  for (const GroupRef& g : aGroups) {
    kwBand* header = g->oHeader;
    if (!header || !header->lPrintPending) continue;
    if (header->OK2Print()) {
      if (!BandWillFit(*header)) return false;
      PrintBand(*header, print, true);
      if (header->lReprint) return false;
    }
    header->lPrintPending = false;
  }
  return true;
}

bool kwSection::PrintPageGroupHeaders(bool print) {
  SetReportVariables();
  std::vector<kwBand*> repeated;
  for (kwBaseSection* p = oParSection; p; p = p->oParSection) {
    auto* parent = dynamic_cast<kwSection*>(p);
    if (!parent) continue;
    std::vector<kwBand*> own;
    for (const GroupRef& g : parent->aGroups)
      if (g->oHeader && g->oHeader->lPrintEveryPage && g->oHeader->OK2Print())
        own.push_back(g->oHeader);
    repeated.insert(repeated.begin(), own.begin(), own.end());
  }
  for (kwBand* band : repeated) {
    if (!BandWillFit(*band)) return false;
    PrintBand(*band, print, true);
  }
  for (const GroupRef& g : aGroups) {
    kwBand* header = g->oHeader;
    if (!header || !header->lPrintEveryPage || !header->OK2Print()) continue;
    if (!BandWillFit(*header)) return false;
    PrintBand(*header, print, true);
  }
  return true;
}

bool kwSection::ProcessTriggers() {
  for (auto it = aSections.rbegin(); it != aSections.rend(); ++it) {
    auto* child = dynamic_cast<kwSection*>(it->get());
    if (!child) continue;
    const rt::Value now = ExecuteCodeBlock(child->bTriggerBlk);
    if (now.ExactlyEquals(child->uTriggerValue)) continue;
    if (!lTriggeredSection)
      oKwReport->PushSection(std::dynamic_pointer_cast<ReportSection>(shared_from_this()));
    oKwReport->PushSection(*it);
    lTriggeredSection = true;
  }
  if (lTriggeredSection)
    if (Records source(*this); source) source.SkipPrior();
  return lTriggeredSection;
}

int32_t kwTitleSection::PrintPageBody(bool print) {
  SetReportVariables();
  if (oDetailBand && oDetailBand->OK2Print()) PrintBand(*oDetailBand, print, false);
  oKwReport->nYPosition = nPaperHPixels;
  return kPageBodyDone;
}

int32_t kwSummarySection::PrintPageBody(bool print) {
  SetReportVariables();
  if (!oDetailBand || !oDetailBand->OK2Print()) return kPageBodyDone;
  // A band taller than a fresh page would be refused on every page: after one refusal it
  // prints anyway, cut at the page's bottom, so the run ends.
  if (!refused_ && !BandWillFit(*oDetailBand)) {
    refused_ = true;
    return kPageMore;
  }
  refused_ = false;
  PrintBand(*oDetailBand, print, false);
  return kPageBodyDone;
}

namespace {

bool Flag(rt::Args a, size_t i) {
  return a.size() > i && a[i].IsLogical() && a[i].AsLogical();
}

int32_t Whole(rt::Args a, size_t i) {
  return a.size() > i && a[i].IsNumber() ? a[i].AsLong() : 0;
}

kwBand* BandArg(rt::Args a) {
  return a.empty() || !a[0].IsObject() ? nullptr : dynamic_cast<kwBand*>(a[0].AsObject().get());
}

}  // namespace

void DescribePageComposition(rt::ClassInfo& c) {
  auto self = [](rt::Object& o) -> kwSection& { return static_cast<kwSection&>(o); };
  c.Method("BandWillFit",
           [=](rt::Object& o, rt::Args a) {
             kwBand* band = BandArg(a);
             return rt::Value(band ? self(o).BandWillFit(*band) : false);
           })
      .Method("PrintBand",
              [=](rt::Object& o, rt::Args a) {
                if (kwBand* band = BandArg(a)) self(o).PrintBand(*band, Flag(a, 1), Flag(a, 2));
                return rt::Value(true);
              })
      .Method(
          "PrintInit",
          [=](rt::Object& o, rt::Args a) {
            return rt::Value(self(o).PrintInit(Whole(a, 0), Whole(a, 1), Whole(a, 2), Whole(a, 3)));
          })
      .Method(
          "PrintPageHeader",
          [=](rt::Object& o, rt::Args a) { return rt::Value(self(o).PrintPageHeader(Flag(a, 0))); })
      .Method(
          "PrintPageBody",
          [=](rt::Object& o, rt::Args a) { return rt::Value(self(o).PrintPageBody(Flag(a, 0))); })
      .Method(
          "PrintPageFooter",
          [=](rt::Object& o, rt::Args a) { return rt::Value(self(o).PrintPageFooter(Flag(a, 0))); })
      .Method(
          "PrintPostBody",
          [=](rt::Object& o, rt::Args a) { return rt::Value(self(o).PrintPostBody(Flag(a, 0))); })
      .Method("PrintRestart",
              [=](rt::Object& o, rt::Args) { return rt::Value(self(o).PrintRestart()); })
      .Method("SetNextPrintColumn",
              [=](rt::Object& o, rt::Args) { return rt::Value(self(o).SetNextPrintColumn()); })
      .Method("SetReportVariables",
              [=](rt::Object& o, rt::Args) { return rt::Value(self(o).SetReportVariables()); })
      .Method("PrintPageGroupHeaders",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).PrintPageGroupHeaders(Flag(a, 0)));
              })
      .Method("PrintPendingGroupFooters",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).PrintPendingGroupFooters(Flag(a, 0)));
              })
      .Method("PrintPendingGroupHeaders",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).PrintPendingGroupHeaders(Flag(a, 0)));
              })
      .Method("ProcessTriggers",
              [=](rt::Object& o, rt::Args) { return rt::Value(self(o).ProcessTriggers()); })
      .Method("ValidateGrouping",
              [=](rt::Object& o, rt::Args) { return rt::Value(self(o).ValidateGrouping()); });
}

}  // namespace kw
