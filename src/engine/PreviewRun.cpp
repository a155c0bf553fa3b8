// The preview run of the output device: one page at a time recorded into a page metafile that
// the preview window plays, pages before the current one produced again from page 1, and the
// end of a preview that may go on into a print or an export of the same run.
#include "core/ErrorReporting.h"
#include "core/LanguageLibrary.h"
#include "engine/PtrDevice.h"
#include "platform/export/ExportObject.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Text.h"

namespace kw {

// --- Page recordings -------------------------------------------------------------------------

namespace {

// The context of a page count: a recording closed from the start, so it keeps the whole drawing
// state and answers every question as a page recording does, but stores nothing. Text and
// bitmaps, which only the drawing would lay out, are not laid out at all; lines are fitted on
// the printer's context, so the pages break exactly as when they are recorded.
class CountingDC final : public gdi::MetafileDC {
 public:
  CountingDC() { (void)Close(); }
  bool ExtTextOut(int, int, std::uint32_t, const gdi::RECT*, const char* s, int n,
                  const int*) override {
    return n >= 0 && (s || n == 0) && currentFont();
  }
  bool DrawDib(const gdi::Dib&, int, int, int, int, int, int, int, int, std::uint32_t) override {
    return true;
  }
};

}  // namespace

void PtrDevice::NewRecording() {
  DropRecording();
  if (countingPages_)
    recording_ = std::make_unique<CountingDC>();
  else
    recording_ = MakeRecording();
  deviceContext_ = recording_.get();
}

void PtrDevice::DropRecording() {
  if (recording_ && deviceContext_ == recording_.get()) deviceContext_ = nullptr;
  if (recording_) recording_->Close();
  recording_.reset();
}

std::unique_ptr<gdi::EnhMetaFile> PtrDevice::CloseRecording() {
  std::unique_ptr<gdi::EnhMetaFile> page = recording_ ? recording_->Close() : nullptr;
  DropRecording();
  deviceContext_ = nullptr;
  return page;
}

void PtrDevice::RetireWindow() {
  // The window may still be running the handler that ended it; it is freed later.
  if (previewWindow_ && printWindow_ == previewWindow_.get()) {
    // Only the newest may still be on the stack; the older ones ended long ago.
    if (retired_.size() >= 4) retired_.erase(retired_.begin());
    retired_.push_back(std::move(previewWindow_));
  }
  printWindow_ = nullptr;
}

void PtrDevice::ReleaseRunContexts() {
  printerDC_.reset();
  screenDC_.reset();
  metaHandle_.reset();
  DropRecording();
  deviceContext_ = nullptr;
}

namespace {

// What ResetDC does in a preview page.
void InstallRunHooks(PtrDevice::RunHooks& hooks, const PtrDevice::RunHooks& runs) {
  if (!hooks.exportReset) hooks.exportReset = runs.exportReset;
  if (!hooks.initPrinterContext) hooks.initPrinterContext = runs.initPrinterContext;
}

}  // namespace

// --- Preview ---------------------------------------------------------------------------------

bool PtrDevice::PrintPreview(const PreviewArgs& args) {
  if (!valid_ || inPrint_ || inPreview_) return false;
  // An export under way keeps its own recording.
  if (!inExport_) deviceContext_ = nullptr;
  docName_ = args.docName;
  printFile_ = args.printFile.empty() ? "PRINT.PRN" : args.printFile;
  printCaption_ = args.caption;
  printMessage_ = args.message;
  preBody_ = args.preBody;
  postBody_ = args.postBody;

  RunWindowRequest request;
  request.kind = RunWindowKind::Preview;
  request.owner = windowOwner_;
  request.caption = printCaption_;
  request.modal = args.modal;
  request.placement = previewPlacement_;
  request.showCmd = args.showCmd;
  request.landscape = Landscape();
  request.zoom = args.zoom ? *args.zoom : previewZoom_;
  request.windowClass = args.windowClass.empty() ? kDefaultPreviewClass : args.windowClass;

  const auto fail = [&] {
    ShowErrorDialog(NewErrorObject(4144, rt::Upper(request.windowClass)), false);
    return true;
  };
  bool failed = false;
  {
    rt::ErrorBlockGuard trap(rt::TrapErrorBlock());
    try {
      std::unique_ptr<RunWindow> window = MakeRunWindow(request);
      if (!window) {
        failed = true;
      } else {
        previewWindow_ = std::move(window);
        printWindow_ = previewWindow_.get();
      }
    } catch (rt::BreakException&) {
      failed = true;
    } catch (const std::exception&) {
      failed = true;
    }
  }
  if (failed) return fail();
  try {
    printWindow_->Show();
  } catch (rt::BreakException& broken) {
    // A break while the preview was shown: the error is said, and the run is ended as the
    // window would have ended it, so that later runs are not refused as still under way.
    ShowErrorDialog(rt::AsError(broken.value()), false);
    if (inPreview_) EndPreviewRun(false, false);
    return false;
  }
  return true;
}

bool PtrDevice::StartPreview() {
  InstallRunHooks(hooks_, RunHooks{
                              {},
                              [](PtrDevice& d, gdi::DC& dc) { d.InitPrintDeviceContext(&dc); },
                          });
  inPreview_ = true;
  currentPage_ = 0;
  nextPage_ = 1;
  lastPage_ = kUnknownLastPage;
  totalPageCount_ = 0;
  printerDC_ = CreatePrinterDC();
  InitPrintDeviceContext(printerDC_.get());
  screenDC_ = gdi::GetScreenDC();
  NewRecording();
  metaHandle_.reset();
  if (CallPrintStart() != kPageMore) return false;
  if (Quit()) return false;
  if (support1ofN_) {
    if (printWindow_) printWindow_->SetPageNo(-1);
    if (!DetermineLastPage()) return false;
  }
  nextPage_ = 1;
  CollectPreviewPage();
  return true;
}

bool PtrDevice::CollectPreviewPage() {
  if (!deviceContext_) NewRecording();
  paperChanged_ = false;
  InitPreviewDeviceContext();
  const int32_t r = CallPrintSetPage(nextPage_);
  if (r < 1) {
    DropRecording();
    currentPage_ = nextPage_;
    lastPage_ = nextPage_;
    if (printWindow_) printWindow_->PaintNewPage();
    return false;
  }
  currentPage_ = r;
  nextPage_ = r;

  // Keeps the finished page, or drops it after an abort (the page shown before stays).
  const auto finish = [this](int32_t x) {
    if (x == kPageAbort) {
      DropRecording();
    } else if (std::unique_ptr<gdi::EnhMetaFile> page = CloseRecording()) {
      metaHandle_ = std::move(page);
    }
    deviceContext_ = nullptr;
  };

  if (preBody_ && currentPage_ == 1 && ReportOwner() &&
      ReportOwner()->Offers(OwnerCallback::PrintPreBody)) {
    const int32_t x = CallPrintPreBody();
    finish(x);
    if (paperChanged_ && printWindow_) {
      printWindow_->CalcFormSize();
      printWindow_->Repaint();
      printWindow_->ForcePaint();
    }
    if (printWindow_) printWindow_->PaintNewPage();
    return x != kPageAbort;
  }

  int32_t x = CallPrintPageHeader();
  if (x == kPageAbort) {
    DropRecording();
    if (printWindow_) printWindow_->PaintNewPage();
    return false;
  }
  x = CallPrintPageBody();
  if (x == kPageBodyDone) {
    if (postBody_ && ReportOwner() && ReportOwner()->Offers(OwnerCallback::PrintPostBody) &&
        CallPrintPostBody() == kPageMore)
      lastPage_ = currentPage_ + 1;
    else
      lastPage_ = currentPage_;
  }
  if (x != kPageAbort) x = CallPrintPageFooter();
  finish(x);
  if (paperChanged_ && printWindow_) {
    printWindow_->CalcFormSize();
    printWindow_->RepaintPageArea();
  }
  if (printWindow_) printWindow_->PaintNewPage();
  return x != kPageAbort;
}

bool PtrDevice::InitPreviewDeviceContext(gdi::DC* dc) {
  if (!valid_ || !dc) return false;
  dc->MoveToEx(0, 0);
  dc->SetBkMode(gdi::TRANSPARENT);
  return true;
}

bool PtrDevice::ClearDC() {
  if (!valid_ || !deviceContext_ || !(inPreview_ || inExport_)) return false;
  // In a print run the context is the printer's and is left alone.
  if (deviceContext_ != recording_.get()) return false;
  NewRecording();
  InitPreviewDeviceContext();
  return true;
}

void PtrDevice::RefreshPreview() {
  nextPage_ = currentPage_;
  CollectPreviewPage();
}

void PtrDevice::RestartPreview() {
  CallPrintEnd();
  currentPage_ = 0;
  nextPage_ = 1;
  lastPage_ = kUnknownLastPage;
  if (printWindow_) printWindow_->SetBusyPointer(true);
  if (CallPrintStart() == kPageMore) {
    CollectPreviewPage();
    if (printWindow_) printWindow_->SetBusyPointer(false);
    return;
  }
  CallPrintEnd();
  if (printWindow_) printWindow_->EndPreview();
  RetireWindow();
  // The run is over: its contexts and page go now rather than with the next run.
  ReleaseRunContexts();
  inPreview_ = false;
}

PtrDevice& PtrDevice::EndPreviewRun(bool print, bool exportIt) {
  metaHandle_.reset();
  DropRecording();
  deviceContext_ = nullptr;
  printerDC_.reset();
  screenDC_.reset();
  if (printWindow_) {
    if (auto placement = printWindow_->Placement()) previewPlacement_ = placement;
    previewZoom_ = printWindow_->Zoom();
    printWindow_->EndPreview();
  }
  RetireWindow();

  if (print) {
    if (promptForPrintDlg_ && !ShowPrintDlg()) {
      CallPrintEnd();
    } else {
      RunWindowRequest request;
      request.kind = RunWindowKind::PrintBox;
      request.owner = windowOwner_;
      request.caption = printCaption_;
      request.message = printMessage_;
      std::unique_ptr<RunWindow> box = MakeRunWindow(request);
      if (!box) {
        CallPrintEnd();
      } else {
        printWindow_ = box.get();
        box->Show();
        if (printWindow_ == box.get()) printWindow_ = nullptr;
      }
    }
  } else if (exportIt) {
    std::string file;
    if (!ShowExportDlg() || !ExportObject() ||
        (file = ExportObject()->GetFileName(windowOwner_)).empty()) {
      CallPrintEnd();
    } else {
      printFile_ = file;
      ExportObject()->SetFileName(file);
      RunWindowRequest request;
      request.kind = RunWindowKind::ExportBox;
      request.owner = windowOwner_;
      request.caption = ExportCaption;
      request.message = ExportMessage;
      std::unique_ptr<RunWindow> box = MakeRunWindow(request);
      if (!box) {
        CallPrintEnd();
      } else {
        printWindow_ = box.get();
        box->Show();
        if (printWindow_ == box.get()) printWindow_ = nullptr;
      }
    }
  } else {
    CallPrintEnd();
  }
  inPreview_ = false;
  return *this;
}

}  // namespace kw
