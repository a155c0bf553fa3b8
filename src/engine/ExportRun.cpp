// The export run of the output device: pages recorded as for a preview and, at the end of each
// page, replayed into the export object of the export library.
#include "core/ErrorReporting.h"
#include "core/LanguageLibrary.h"
#include "engine/ExportPageDC.h"
#include "engine/ExportReplay.h"
#include "engine/PtrDevice.h"
#include "platform/export/ExportLibrary.h"
#include "platform/export/ExportObject.h"
#include "platform/export/ExportTypes.h"
#include "platform/export/HostExport.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/gui/Desktop.h"

namespace kw {

namespace {

bool& LibraryLoaded() {
  static bool loaded = false;
  return loaded;
}

constexpr int32_t kLastRangeStart = kUnknownLastPage - 1;

}  // namespace

bool kwCheckExportDLL() {
  if (LibraryLoaded()) return true;
  const xp::LibraryModule module = xp::FindLibrary();
  if (!module.found) {
    ErrorMsg(nullptr, kwLangString(4169), kwLangString(4170));
    return false;
  }
  // A library without its entry point is not kept as loaded: its classes were never made known,
  // so a later check must not answer true for it.
  if (!module.version || !xp::VersionAccepted(*module.version) || !module.entry) {
    ErrorMsg(nullptr, kwLangString(4169), kwLangString(4171) + ": " + module.path);
    return false;
  }
  module.entry();
  LibraryLoaded() = true;
  return true;
}

void kwAxitExportLibrary() {
  LibraryLoaded() = false;
}

xp::ExportObject* PtrDevice::ExportObject() const {
  if (!oExport.IsObject()) return nullptr;
  // A host's own export object is driven by name through the export layer's adapter.
  return xp::AsExportObject(oExport.AsObject());
}

namespace {

xp::ExportDocument DocumentOf(const PtrDevice& d) {
  xp::ExportDocument doc;
  // The page recordings are in the device's logical units, so these are the page's pixels.
  doc.hPixelsPerInch = d.LogPixelsPerInchX();
  doc.vPixelsPerInch = d.LogPixelsPerInchY();
  doc.paperWidthInches = d.PaperWidthInches();
  doc.paperLengthInches = d.PaperLengthInches();
  doc.leftMargin = d.LeftMargin();
  doc.topMargin = d.TopMargin();
  doc.docName = d.DocName();
  return doc;
}

}  // namespace

bool PtrDevice::PrintExport(const rt::Value& exportObject, const std::string& file,
                            const std::string& caption, const std::string& message, bool preBody,
                            bool postBody) {
  if (!valid_ || inPrint_ || inPreview_ || inExport_) return false;
  if (!kwCheckExportDLL()) return false;
  ExportMessage = message.empty() ? kwLangString(4739) : message;
  ExportCaption = caption;
  if (exportObject.IsObject() && !exportObject.IsNullObject()) {
    oExport = exportObject;
  } else if (exportObject.IsSymbol() || exportObject.IsString()) {
    const std::string type =
        exportObject.IsSymbol() ? exportObject.AsSymbol().Name() : exportObject.AsString();
    rt::ObjectRef made = xp::CreateExportFromType(type);
    if (!made) return false;
    oExport = rt::Value(made);
    if (ExportObject()) ExportObject()->SetFileName(file);
  } else if (!ShowExportDlg()) {
    return false;
  }
  xp::ExportObject* ex = ExportObject();
  // Only an export object (of the library, or a host's that offers the calls) takes the pages.
  if (!ex) return false;
  printFile_ = ex->FileName();
  if (printFile_.empty() && promptForFile_) {
    printFile_ = ex->GetFileName(windowOwner_);
    if (printFile_.empty()) return false;
    ex->SetFileName(printFile_);
  }
  preBody_ = preBody;
  postBody_ = postBody;
  RunWindowRequest request;
  request.kind = RunWindowKind::ExportBox;
  request.owner = windowOwner_;
  request.caption = caption;
  request.message = ExportMessage;
  std::unique_ptr<RunWindow> box = MakeRunWindow(request);
  if (!box) return false;
  printWindow_ = box.get();
  box->Show();
  if (printWindow_ == box.get()) printWindow_ = nullptr;
  return true;
}

bool PtrDevice::ShowExportDlg() {
  if (!kwCheckExportDLL()) return false;
  xp::ExportTypeChoice choice = xp::ShowExportTypeDlg(windowOwner_);
  if (choice.result != 1 || !choice.exportObject) return false;
  oExport = rt::Value(choice.exportObject);
  return true;
}

PtrDevice& PtrDevice::StartExport() {
  BeginRunRecord("export", ExportObject() ? ExportObject()->FileName() : printFile_, true);
  const bool wasPreview = inPreview_;
  inPreview_ = false;
  inPrint_ = false;
  inExport_ = true;
  currentPage_ = 0;
  nextPage_ = 1;
  lastPage_ = kUnknownLastPage;
  totalPageCount_ = 0;
  if (!hooks_.exportReset)
    hooks_.exportReset = [](PtrDevice& d) {
      if (xp::ExportObject* ex = d.ExportObject()) ex->ResetDC(DocumentOf(d));
    };
  if (!hooks_.initPrinterContext)
    hooks_.initPrinterContext = [](PtrDevice& d, gdi::DC& dc) { d.InitPrintDeviceContext(&dc); };
  printerDC_ = CreatePrinterDC();
  InitPrintDeviceContext(printerDC_.get());
  screenDC_ = gdi::GetScreenDC();
  gui::ApplicationExec(gui::EXECWHILEEVENT);

  if (!ExportObject()) return QuitExport();
  if (!wasPreview && CallPrintStart() != kPageMore) return QuitExport();
  if (Quit()) return QuitExport();
  if (auto* host = dynamic_cast<xp::HostExport*>(ExportObject())) {
    // The host reads paper, margins and page counters from the device it is given.
    rt::ObjectRef self = weak_from_this().lock();
    host->SetDevice(self ? rt::Value(self) : rt::Value());
  }
  if (!(ExportObject() && ExportObject()->StartDoc(DocumentOf(*this)))) {
    // A document that could not be started (a file that cannot be written) gets no pages.
    ReportExportFailure(kwLangString(4169));
    if (ExportObject()) ExportObject()->AbortDoc();
    return QuitExport();
  }
  if (support1ofN_) {
    if (printWindow_) printWindow_->SetPageNo(-1);
    if (!DetermineLastPage()) {
      if (ExportObject()) ExportObject()->AbortDoc();
      return QuitExport();
    }
    if (printWindow_) printWindow_->SetRange(totalPageCount_);
  }
  const bool collected = CollectExportPage();
  if (xp::ExportObject* ex = ExportObject()) {
    if (collected) {
      ex->EndDoc();
      // A file that could not be written is said, not passed off as exported.
      const std::string failure = ex->LastError();
      if (!failure.empty()) ReportExportFailure(failure);
      EndRunRecord(failure.empty());
    } else {
      ex->AbortDoc();
    }
  }
  return QuitExport();
}

void PtrDevice::ReportExportFailure(const std::string& what) {
  const xp::ExportObject* ex = ExportObject();
  const std::string detail = ex ? ex->LastError() : std::string();
  if (printWindow_) printWindow_->Hide();
  ErrorMsg(windowOwner_, "Kwerto", detail.empty() || detail == what ? what : what + ": " + detail);
}

std::unique_ptr<gdi::MetafileDC> PtrDevice::MakeRecording() {
  xp::ExportObject* ex = directPages_ ? ExportObject() : nullptr;
  if (ex) return std::make_unique<ExportPageDC>(ex->Receiver());
  return std::make_unique<gdi::MetafileDC>();
}

const gdi::DC& PtrDevice::ReplayModel() {
  if (printerDC_) return *printerDC_;
  if (screenDC_) return *screenDC_;
  if (!replayModel_) replayModel_ = gdi::GetScreenDC();
  return *replayModel_;
}

void PtrDevice::StartExportPage() {
  if (xp::ExportObject* ex = ExportObject()) ex->StartPage();
  // From here the page's drawing goes straight into the export object.
  if (auto* page = dynamic_cast<ExportPageDC*>(recording_.get());
      page && directPages_ && deviceContext_ == page)
    page->GoLive(ReplayModel());
}

bool PtrDevice::CollectExportPage() {
  // An export object that draws the pages itself, and an owner that starts a page again only
  // while it is positioned, let each page go to the export object while it is drawn: nothing
  // the export object gets can be taken back by a later ClearDC. Other exports get each page
  // recorded and replayed once it is finished.
  struct DirectPages {
    bool& on;
    ~DirectPages() { on = false; }
  } directPages{directPages_};
  if (xp::ExportObject* ex = ExportObject()) {
    xp::ExportReceiver& receiver = ex->Receiver();
    directPages_ = !receiver.RunsHostCode() && !receiver.ReadsDrawing() && ReportOwner() &&
                   ReportOwner()->ClearsOnlyWhilePositioned();
  }
  const auto stop = [this] {
    DropRecording();
    deviceContext_ = nullptr;
    return false;
  };
  // A page that the replay lost or the export refused leaves a document without it: the run
  // stops and says so.
  const auto lost = [this, &stop] {
    ReportExportFailure(kwLangString(4099) + std::to_string(currentPage_));
    return stop();
  };
  const auto setPageNo = [this](int32_t n) {
    if (printWindow_) printWindow_->SetPageNo(n);
  };
  if (!deviceContext_) NewRecording();
  paperChanged_ = false;
  InitPreviewDeviceContext();
  int32_t r = CallPrintSetPage(nextPage_);
  if (r < kPageMore || Quit()) return stop();
  currentPage_ = r;
  setPageNo(r);

  if (preBody_ && currentPage_ == 1 && ReportOwner() &&
      ReportOwner()->Offers(OwnerCallback::PrintPreBody)) {
    StartExportPage();
    InitPreviewDeviceContext();
    if (CallPrintPreBody() == kPageAbort || Quit()) return stop();
    if (!EndExportPage()) return lost();
    ++currentPage_;
    ++nextPage_;
    r = CallPrintSetPage(nextPage_);
    if (r < kPageMore || Quit()) return stop();
  }

  while (currentPage_ <= lastPage_) {
    StartExportPage();
    InitPreviewDeviceContext();
    setPageNo(currentPage_);
    if (CallPrintPageHeader() == kPageAbort || Quit()) return stop();
    const int32_t b = CallPrintPageBody();
    if (b == kPageAbort || Quit()) return stop();
    if (b == kPageBodyDone) {
      lastPage_ = currentPage_;
      if (postBody_ && ReportOwner() && ReportOwner()->Offers(OwnerCallback::PrintPostBody)) {
        const int32_t p = CallPrintPostBody();
        if (p == kPageAbort || Quit()) return stop();
        if (p == kPageMore && (!PageNums() || ToPage() > currentPage_))
          lastPage_ = currentPage_ + 1;
      }
    }
    if (CallPrintPageFooter() == kPageAbort || Quit()) return stop();
    if (!EndExportPage()) return lost();
    if (currentPage_ == lastPage_) break;
    if (!GotoNextPage() || Quit()) return stop();
  }
  return true;
}

bool PtrDevice::kwCollectExportPage() {
  int32_t status = kPageMore;
  const auto track = [&status](int32_t answer) {
    status = answer;
    return answer;
  };
  const auto run = [&]() -> bool {
    const auto setPageNo = [this](int32_t n) {
      if (printWindow_) printWindow_->SetPageNo(n);
    };
    if (!deviceContext_) NewRecording();
    paperChanged_ = false;
    InitPreviewDeviceContext();
    int32_t r = CallPrintSetPage(nextPage_);
    if (r < kPageMore || Quit()) {
      status = kPageAbort;
      return false;
    }
    if (PageNums()) {
      nextPage_ = std::clamp(FromPage(), 1, kLastRangeStart);
      if (ToPage() != 0) lastPage_ = ToPage();
      if (nextPage_ > (preBody_ ? 2 : 1)) {
        const int32_t asked = preBody_ ? nextPage_ - 1 : nextPage_;
        r = CallPrintSetPage(asked);
        if (RangeBeyondEnd(r, asked)) {
          status = kPageAbort;
          return false;
        }
        if (r < kPageMore || Quit()) {
          status = kPageAbort;
          return false;
        }
      }
    }
    currentPage_ = r;
    setPageNo(r);

    if (preBody_ && currentPage_ == 1 && ReportOwner() &&
        ReportOwner()->Offers(OwnerCallback::PrintPreBody)) {
      StartExportPage();
      InitPreviewDeviceContext();
      if (track(CallPrintPreBody()) == kPageAbort || Quit()) return false;
      if (!EndExportPage()) {
        ReportExportFailure(kwLangString(4099) + std::to_string(currentPage_));
        status = kPageAbort;
        return false;
      }
      ++currentPage_;
      ++nextPage_;
      r = CallPrintSetPage(nextPage_);
      if (r < kPageMore || Quit()) return false;
    }

    while (currentPage_ <= lastPage_) {
      StartExportPage();
      InitPreviewDeviceContext();
      setPageNo(currentPage_);
      if (track(CallPrintPageHeader()) == kPageAbort || Quit()) return false;
      const int32_t b = track(CallPrintPageBody());
      if (b == kPageAbort || Quit()) return false;
      if (b == kPageBodyDone) {
        lastPage_ = currentPage_;
        if (postBody_ && ReportOwner() && ReportOwner()->Offers(OwnerCallback::PrintPostBody)) {
          const int32_t p = track(CallPrintPostBody());
          if (p == kPageAbort || Quit()) return false;
          if (p == kPageMore && (!PageNums() || ToPage() > currentPage_))
            lastPage_ = currentPage_ + 1;
        }
      }
      if (track(CallPrintPageFooter()) == kPageAbort || Quit()) return false;
      if (!EndExportPage()) {
        ReportExportFailure(kwLangString(4099) + std::to_string(currentPage_));
        status = kPageAbort;
        return false;
      }
      if (currentPage_ == lastPage_) break;
      if (!GotoNextPage() || Quit()) return false;
    }
    return true;
  };
  const bool normal = run();
  if (status == kPageAbort) {
    DropRecording();
  } else if (std::unique_ptr<gdi::EnhMetaFile> page = CloseRecording()) {
    metaHandle_ = std::move(page);
  }
  deviceContext_ = nullptr;
  return normal;
}

bool PtrDevice::EndExportPage() {
  metaHandle_.reset();
  if (deviceContext_) {
    // No object of the report stays selected in the finished page.
    deviceContext_->SelectObject(gdi::GetStockObject(gdi::WHITE_BRUSH));
    deviceContext_->SelectObject(gdi::GetStockObject(gdi::BLACK_PEN));
    deviceContext_->SelectObject(gdi::GetStockObject(gdi::SYSTEM_FONT));
  }
  bool ok = false;
  auto* page = dynamic_cast<ExportPageDC*>(recording_.get());
  if (page && page->live() && deviceContext_ == page) {
    // The page went to the export object while it was drawn; no recording of it is kept.
    ok = page->Finish() && ExportObject() && ExportObject()->EndPage();
    DropRecording();
  } else {
    metaHandle_ = CloseRecording();
    if (metaHandle_ && ExportObject()) {
      ok = ReplayPage(*metaHandle_, ReplayModel(), ExportObject()->Receiver());
      if (ok) ok = ExportObject() && ExportObject()->EndPage();
    }
  }
  if (ok) ++lastRun_.pages;
  NewRecording();
  return ok;
}

PtrDevice& PtrDevice::QuitExport() {
  if (inExport_ && !lastRun_.completed) EndRunRecord(false);
  if (inPrint_ || inPreview_ || inExport_) CallPrintEnd();
  ReleaseRunContexts();
  replayModel_.reset();
  if (xp::ExportObject* ex = ExportObject(); ex && ex->HasDestroy()) ex->Destroy();
  oExport = rt::Value(rt::ObjectRef());
  if (printWindow_) printWindow_->EndDialog(0);
  printWindow_ = nullptr;
  inPrint_ = false;
  inPreview_ = false;
  inExport_ = false;
  return *this;
}

}  // namespace kw
