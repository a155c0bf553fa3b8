// The page loop of KwReport: the callbacks the output device makes during a run and the section
// stack behind them.
#include "engine/ReportPageLoop.h"

#include "core/ErrorReporting.h"
#include "core/KwEval.h"
#include "core/KwState.h"
#include "core/LanguageLibrary.h"
#include "core/Paths.h"
#include "data/ReportState.h"
#include "engine/PtrDevice.h"
#include "engine/kwSection.h"
#include "objects/GDIObjectCache.h"
#include "objects/RunErrors.h"
#include "platform/gui/Desktop.h"
#include "platform/runtime/ArrayCycles.h"
#include "platform/runtime/Error.h"
#include "report/KwReport.h"

namespace kw {

namespace {

constexpr int kNoProgressText = 4201;  // "The report is stopped: a page ended without ..."
constexpr int kSectionText = 4104;     // "Section"

kwSection* AsSection(const KwReport::SectionRef& s) {
  return dynamic_cast<kwSection*>(s.get());
}

bool IsEmbedded(const ReportSection& s) {
  return s.Class().IsA(kEmbeddedSectionClass) || s.Class().IsA(kEmbeddedCTSectionClass);
}

// Runs body as a guarded region: every runtime error below, and an explicit break, ends it. The
// answer is body's, or nullopt with the break value in `broken`.
template <class Body>
bool RunGuarded(Body&& body, rt::Value& broken) {
  rt::EvalDepthGuard depth;
  rt::ErrorBlockGuard trap(rt::TrapErrorBlock());
  bool ok = true;
  rt::Sequence([&] { body(); },
               [&](const rt::Value& v) {
                 broken = v;
                 ok = false;
               });
  return ok;
}

void ShowCaught(const rt::Value& broken) {
  ShowErrorDialog(rt::AsError(broken), false);
}

// The error of a page that ended without its section's data moving on; names the section by
// its place in the report.
rt::ErrorRef NoProgressError(const kwSection& section) {
  const ReportContext& report = *section.oKwReport;
  size_t number = 0;
  for (size_t i = 0; i < report.aSections.size(); ++i)
    if (report.aSections[i].get() == &section) number = i + 1;
  rt::ErrorRef error =
      NewErrorObject(kNoProgressText, kwLangString(kSectionText) + " " + std::to_string(number));
  error->genCode = rt::EG_LIMIT;
  return error;
}

void SelectCache(PtrDevice& device, const GDIObjectCache* cache) {
  if (gdi::DC* dc = device.DeviceContext()) SelectGDICache(*dc, cache);
}

}  // namespace

bool KwReport::Offers(OwnerCallback callback) const {
  switch (callback) {
    case OwnerCallback::PrintStart:
    case OwnerCallback::PrintSetPage:
    case OwnerCallback::PrintPageBody:
    case OwnerCallback::PrintEnd:
      return true;
    default:
      return false;
  }
}

bool KwReport::CreateSectionStack() {
  aSectionStack.clear();
  for (auto it = aSections.rbegin(); it != aSections.rend(); ++it) {
    if (!*it || (*it)->ParentSection() || IsEmbedded(**it)) continue;
    aSectionStack.push_back(*it);
  }
  for (const SectionRef& s : aSections)
    if (kwSection* section = AsSection(s)) section->PrintRestart();
  oCurSection = nullptr;
  oHeaderBand = oFooterBand = oBkgndBand = nullptr;
  nStacked = static_cast<uint32_t>(aSectionStack.size());
  lPopPending = false;
  return true;
}

bool KwReport::PushSection(SectionRef section) {
  aSectionStack.push_back(std::move(section));
  nStacked = static_cast<uint32_t>(aSectionStack.size());
  return true;
}

bool KwReport::PopSection(bool init) {
  while (!aSectionStack.empty()) {
    oCurSection = aSectionStack.back();
    aSectionStack.pop_back();
    nStacked = static_cast<uint32_t>(aSectionStack.size());
    kwSection* section = AsSection(oCurSection);
    if (section && section->Ok2Print()) {
      if (init) section->PrintInit(0, 0, 0, 0);
      lPopPending = false;
      return true;
    }
  }
  oCurSection = nullptr;
  lPopPending = true;
  lEOF = true;
  return false;
}

int32_t KwReport::PrintStart(PtrDevice& device) {
  SetKwertoState(0);
  SetKwertoErrorSuppression(false);
  rt::Value broken;
  bool unconnected = false;
  const bool ok = RunGuarded(
      [&] {
        BeginReportRun();
        BeginExpressionErrors();
        SetCurrentPageNo(1);
        // A cache left by a run that never ended is dropped with its objects.
        gdiCache_.reset(CreateGDICash().release(),
                        [](GDIObjectCache* c) { FreeGDICash(std::unique_ptr<GDIObjectCache>(c)); });
        if (!lConnected) {
          const std::string rptPath = ParseFilePath(cRptFile.value_or(std::string()));
          for (const SectionRef& s : aSections) {
            oCurSection = s;
            // A table that cannot be opened (its message shown) ends the run unconnected.
            if (!s->Connect2Source(oWindow, cDefaultDataPath, rptPath)) {
              unconnected = true;
              rt::Break();
            }
            s->PrepareData(true);
          }
          ValidateExpressions();
          lConnected = true;
        }
        ExecuteExpressions();
        for (const SectionRef& s : aSections)
          if (kwSection* section = AsSection(s)) section->PrintStart(device);
      },
      broken);
  if (ok) return kPageMore;
  if (!device.Quit() && !unconnected) ShowCaught(broken);
  return kPageAbort;
}

int32_t KwReport::PrintSetPage(PtrDevice&, int32_t page) {
  PtrDevice* device = dynamic_cast<PtrDevice*>(oPrinter.get());
  if (!device) return kPageAbort;
  const DrawDeviceOf<PtrDevice> drawDevice(*device);
  int32_t current = device->CurrentPageNumber();
  ResetGDICache(&drawDevice, gdiCache_.get());

  // Without a current section (a first call that skips page 1) there is nothing to continue:
  // the report starts again as for page 1.
  if (page <= 1 || page <= current || !oCurSection) {
    lEOF = false;
    lBodyDone = false;
    nPageNo = 1;
    current = 1;
    // Decided at every start from page 1, so that what a host changed since is taken into
    // account; only the pass that counts the pages for the page count may leave updates out.
    const bool quietCount = device->CountingAllPages() && CountingSeesNoVariable(*this);
    for (const SectionRef& s : aSections)
      if (kwSection* section = AsSection(s)) section->SetCountWithoutUpdates(quietCount);
    CreateSectionStack();
    if (!PopSection(true)) return kPageBodyDone;
  } else {
    if (lPopPending && !PopSection(true)) return kPageBodyDone;
    ++current;
  }
  if (current >= page) return page;

  const bool blindDrawn = device->InPreview() || device->InExport();
  int32_t last = kPageMore;
  int32_t counted = 0;
  while (current < page && !device->Quit() && last == kPageMore) {
    if (blindDrawn) {
      device->ClearDC();
      SelectCache(*device, gdiCache_.get());
    }
    last = PrintPageBody(*device, blindDrawn);
    if (last == kPageAbort) break;
    if (lPopPending && !PopSection(true)) {
      if (blindDrawn) {
        lBodyDone = true;
        return nYPosition > 0 ? current : current - 1;
      }
      return current - 1;
    }
    ++current;
    // The preview shows how far a page count has come.
    if (device->CountingPages()) device->SetCurrentPageNumber(current);
    if (blindDrawn && ++counted > nYieldAfter) {
      gui::ApplicationExec(1);
      counted = 0;
    }
  }
  if (last == kPageMore && blindDrawn) {
    device->ClearDC();
    SelectCache(*device, gdiCache_.get());
  } else if (last == kPageBodyDone) {
    if (blindDrawn) lBodyDone = true;
    return current - 1;
  }
  return last == kPageAbort ? kPageAbort : current;
}

int32_t KwReport::PrintPageBody(PtrDevice&, bool print) {
  if (lBodyDone) return kPageBodyDone;
  PtrDevice* device = dynamic_cast<PtrDevice*>(oPrinter.get());
  kwSection* current = AsSection(oCurSection);
  if (!device || !current) return kPageAbort;

  int32_t answer = kPageMore;
  rt::Value broken;
  const bool ok = RunGuarded(
      [&] {
        SelectCache(*device, gdiCache_.get());
        SetCurrentPageNo(nPageNo);
        if (current->PrintPageHeader(print) == kPageAbort) rt::Break();
        kwSection* const first = current;
        const kwSection::BodyMark start = current->CurrentBodyMark();
        bool popped = false;
        for (;;) {
          answer = current->PrintPageBody(print);
          if (answer != kPageBodyDone || nStacked == 0) break;
          popped = true;
          SectionRef previous = oCurSection;
          kwSection* prev = current;
          if (!PopSection(false)) {
            oCurSection = previous;
            current = prev;
            answer = kPageBodyDone;
            lPopPending = true;
            break;
          }
          current = AsSection(oCurSection);
          if (current->lHdrFtrBands && nYPosition > 0 && !current->lTriggeredSection) {
            // A section with a page header of its own starts on a new page.
            PushSection(oCurSection);
            lPopPending = true;
            oCurSection = previous;
            current = prev;
            answer = kPageMore;
            break;
          }
          if (!prev->lColPrintAcross && prev->nCol > 1) {
            // Columns down fill the page to its bottom: the new section finds no room and ends
            // the page.
            current->PrintInit(0, 0, 0, 0);
            const kwBand* footer = dynamic_cast<const kwBand*>(oFooterBand.get());
            nYPosition = current->nPaperHPixels - (footer ? footer->nCanvasHeight : 0);
            continue;
          }
          current->PrintInit(0, 0, 0, 0);
          if (current->lHdrFtrBands && nYPosition == 0 &&
              current->PrintPageHeader(print) == kPageAbort)
            rt::Break();
        }
        // A page that ends where its data began would be followed by the same page again and
        // again (an expression that moves the record pointer back): the run stops instead.
        if (answer == kPageMore && !popped && current == first && !current->MovedSince(start))
          rt::RaiseFatal(NoProgressError(*current));
        // A run of sections that ended with the report's data leaves the report at its end.
        if (answer == kPageBodyDone && nStacked == 0) lEOF = true;
        if (current->PrintPageFooter(print) == kPageAbort) answer = kPageAbort;
        ++nPageNo;
      },
      broken);
  if (ok) return answer;
  if (!device->Quit()) ShowCaught(broken);
  return kPageAbort;
}

int32_t KwReport::PrintEnd(PtrDevice& device) {
  rt::Value broken;
  const bool ok = RunGuarded(
      [&] {
        for (const SectionRef& s : aSections)
          if (kwSection* section = AsSection(s)) section->PrintEnd(device);
      },
      broken);
  // The cache goes even when a section failed to end, so no run leaks its objects.
  const DrawDeviceOf<PtrDevice> drawDevice(device);
  ResetGDICache(&drawDevice, gdiCache_.get());
  gdiCache_.reset();
  ptrGDIObjs = rt::Value();
  oCurSection = nullptr;
  oHeaderBand = oFooterBand = oBkgndBand = nullptr;
  aSectionStack.clear();
  nStacked = 0;
  // Arrays that the run's expressions left in cycles go with the run.
  rt::CollectArrayCycles();
  EndExpressionErrors();
  if (auto* listener = dynamic_cast<ReportEndListener*>(oWindow)) listener->KwReportEnded(*this);
  if (!ok) ShowCaught(broken);
  return kPageMore;
}

void DescribePageLoop(rt::ClassInfo& c) {
  auto self = [](rt::Object& o) -> KwReport& { return static_cast<KwReport&>(o); };
  auto device = [](rt::Args a) -> PtrDevice* {
    return a.empty() || !a[0].IsObject() ? nullptr
                                         : dynamic_cast<PtrDevice*>(a[0].AsObject().get());
  };
  auto flag = [](rt::Args a, size_t i) {
    return a.size() > i && a[i].IsLogical() && a[i].AsLogical();
  };
  c.Method("PrintStart",
           [=](rt::Object& o, rt::Args a) {
             PtrDevice* d = device(a);
             return rt::Value(d ? self(o).PrintStart(*d) : int32_t{kPageAbort});
           })
      .Method("PrintSetPage",
              [=](rt::Object& o, rt::Args a) {
                PtrDevice* d = device(a);
                const int32_t page = a.size() > 1 && a[1].IsNumber() ? a[1].AsLong() : 1;
                return rt::Value(d ? self(o).PrintSetPage(*d, page) : int32_t{kPageAbort});
              })
      .Method("PrintPageBody",
              [=](rt::Object& o, rt::Args a) {
                PtrDevice* d = device(a);
                return rt::Value(d ? self(o).PrintPageBody(*d, flag(a, 1)) : int32_t{kPageAbort});
              })
      .Method("PrintEnd",
              [=](rt::Object& o, rt::Args a) {
                PtrDevice* d = device(a);
                return rt::Value(d ? self(o).PrintEnd(*d) : int32_t{kPageMore});
              })
      .Method("CreateSectionStack",
              [=](rt::Object& o, rt::Args) { return rt::Value(self(o).CreateSectionStack()); })
      .Method("PushSection",
              [=](rt::Object& o, rt::Args a) {
                auto section = a.empty() || !a[0].IsObject()
                                   ? nullptr
                                   : std::dynamic_pointer_cast<ReportSection>(a[0].AsObject());
                return rt::Value(section ? self(o).PushSection(section) : false);
              })
      .Method("PopSection",
              [=](rt::Object& o, rt::Args a) { return rt::Value(self(o).PopSection(flag(a, 0))); });
}

}  // namespace kw
