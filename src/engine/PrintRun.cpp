// The print run of the output device: the print box, the printer context and its mapping, the
// spooler document, the copies and the page range, the page count for "page n of m".
#include <cmath>
#include <filesystem>

#include "core/ErrorReporting.h"
#include "core/LanguageLibrary.h"
#include "engine/PtrDevice.h"
#include "platform/export/ExportBox.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/FileDialog.h"

namespace kw {

namespace {

// Highest page a range may start at. It stays below kUnknownLastPage, which DetermineLastPage
// passes as a page number to have the whole report counted.
constexpr int32_t kLastRangeStart = kUnknownLastPage - 1;

// A box without a window of its own: it starts its run when shown and is never cancelled, but
// lets the waiting messages through whenever the run asks whether to stop.
class SilentBox final : public RunWindow {
 public:
  explicit SilentBox(std::function<void()> start) : start_(std::move(start)) {}
  void ForceStable() override {}
  bool Quit() override {
    if (gui::PumpDue(gui::kQuitPumpInterval)) gui::ApplicationExec(gui::EXECWHILEEVENT);
    return false;
  }
  void Show() override {
    if (!start_) return;
    // The callable is moved to a local and the member cleared before the call, so a second or
    // nested Show starts nothing. The explicit null is needed because a moved-from std::function
    // has no guaranteed state.
    auto start = std::move(start_);
    start_ = nullptr;
    start();
  }

 private:
  std::function<void()> start_;
};

// The export library's box as the run window of an export.
class ExportBoxWindow final : public RunWindow {
 public:
  // The box calls back into the device by reference to start the export, so the device must
  // outlive this window.
  ExportBoxWindow(PtrDevice& device, const PtrDevice::RunWindowRequest& request)
      : box_(request.owner, request.caption, request.message, [&device] { device.StartExport(); }) {
  }
  void ForceStable() override {}
  bool Quit() override { return box_.Quit(); }
  void Show() override { box_.Show(); }
  void SetPageNo(int32_t page) override {
    // Page -1 stands for the counting pass before the first page and shows a fixed text. Any other
    // number is shown as the page, followed by the range if one is set: page 3 of 12 ends in "3 /
    // 12".
    if (page == -1) {
      box_.SetProgress(kwLangString(4168));
    } else {
      std::string text = kwLangString(4099) + std::to_string(page);
      if (box_.Range() > 0) text += " / " + std::to_string(box_.Range());
      box_.SetProgress(text);
    }
  }
  void SetRange(int32_t pages) override { box_.SetRange(pages); }
  void Hide() override { box_.Hide(); }
  void EndDialog(int result) override { box_.EndDialog(result); }
  uintptr_t Handle() const override { return box_.GetHandle(); }
  xp::ExportBox& Box() { return box_; }

 private:
  xp::ExportBox box_;
};

// Default window for each kind of run. There is none for a preview: the null answer makes
// PrintPreview show its error unless an installed factory supplies a window.
std::unique_ptr<RunWindow> BuiltInWindow(PtrDevice& device,
                                         const PtrDevice::RunWindowRequest& request) {
  switch (request.kind) {
    case PtrDevice::RunWindowKind::PrintBox:
      return std::make_unique<SilentBox>([&device] { device.StartPrint(); });
    case PtrDevice::RunWindowKind::ExportBox:
      return std::make_unique<ExportBoxWindow>(device, request);
    case PtrDevice::RunWindowKind::Preview:
      break;
  }
  return nullptr;
}

// One factory shared by all devices, empty until one is installed. As a function-local static it
// is ready at its first use, whatever the order of static initialization.
PtrDevice::RunWindowFactory& Factory() {
  static PtrDevice::RunWindowFactory factory;
  return factory;
}

// Asks for the output file with the system's save dialog. An empty answer means cancelled, and
// StartPrint ends the run on it.
std::string SystemFilePrompt(gui::Window* owner, const std::string& title,
                             const std::string& initialName,
                             const std::vector<std::string>& patterns,
                             const std::vector<std::string>& names) {
  gui::FileDialog dlg(owner, initialName, true);
  dlg.SetCaption(title);
  dlg.SetFilter(patterns, names, 1);
  dlg.SetStyle(gui::OFN_OVERWRITEPROMPT | gui::OFN_HIDEREADONLY | gui::OFN_PATHMUSTEXIST |
               gui::OFN_NOREADONLYRETURN | gui::OFN_EXPLORER | gui::OFN_ENABLESIZING);
  if (!dlg.Show()) return {};
  return dlg.FileName();
}

PtrDevice::FilePromptFn& Prompt() {
  static PtrDevice::FilePromptFn prompt;
  return prompt;
}

gui::Window* WindowOf(RunWindow* w) {
  return w ? gui::Desktop::Current().FromHandle(static_cast<gui::Handle>(w->Handle())) : nullptr;
}

}  // namespace

// Installs a factory for the whole process and hands back the previous one, so that a caller can
// put it back. An empty factory returns to the built-in windows.
PtrDevice::RunWindowFactory PtrDevice::SetRunWindowFactory(RunWindowFactory factory) {
  RunWindowFactory previous = std::move(Factory());
  Factory() = std::move(factory);
  return previous;
}

std::unique_ptr<RunWindow> PtrDevice::MakeRunWindow(const RunWindowRequest& request) {
  // An installed factory may decline a request by answering null; the built-in window is then
  // used.
  if (Factory()) {
    if (auto w = Factory()(*this, request)) return w;
  }
  return BuiltInWindow(*this, request);
}

// Goes straight to the built-in window without asking the factory. A factory that wants to wrap
// that window can call this, where MakeRunWindow would lead back into the factory itself.
std::unique_ptr<RunWindow> PtrDevice::BuiltInRunWindow(PtrDevice& device,
                                                       const RunWindowRequest& request) {
  return BuiltInWindow(device, request);
}

PtrDevice::FilePromptFn PtrDevice::SetFilePrompt(FilePromptFn prompt) {
  FilePromptFn previous = std::move(Prompt());
  Prompt() = std::move(prompt);
  return previous;
}

// --- Print -----------------------------------------------------------------------------------

bool PtrDevice::Print(const std::string& docName, const std::string& printFile,
                      const std::string& caption, const std::string& message, bool preBody,
                      bool postBody) {
  // One run at a time: a device that is already printing or previewing refuses, before any of the
  // running job's names or flags are overwritten.
  if (!valid_ || inPrint_ || inPreview_) return false;
  docName_ = docName;
  printFile_ = printFile.empty() ? "PRINT.PRN" : printFile;
  preBody_ = preBody;
  postBody_ = postBody;
  RunWindowRequest request;
  request.kind = RunWindowKind::PrintBox;
  request.owner = windowOwner_;
  request.caption = caption;
  request.message = message;
  std::unique_ptr<RunWindow> box = MakeRunWindow(request);
  if (!box) return false;
  // The box is owned here and printWindow_ only borrows it. The built-in box carries out the whole
  // run inside Show, so the pointer has to be set before that call and must not remain once the
  // box is destroyed.
  printWindow_ = box.get();
  box->Show();
  // The box normally closed the run itself; a box that never started it leaves nothing behind.
  if (printWindow_ == box.get()) printWindow_ = nullptr;
  return true;
}

// Carries out a print from the file prompt to the end of the document. Each way out goes through
// QuitPrint, which releases the context, tells the owner that printing ended and closes the box.
PtrDevice& PtrDevice::StartPrint() {
  const auto printer = catalogue_ ? catalogue_->Find(PrinterName()) : std::nullopt;
  // A PDF printer counts as writing to a file in the run record even without Print2File; StartDoc,
  // however, is given a file name only with Print2File.
  const bool toFile = Print2File() || (printer && printer->isPdf);
  BeginRunRecord("print", printFile_, toFile);
  if (Print2File() && PromptForFile()) {
    const FilePromptFn& prompt = Prompt() ? Prompt() : FilePromptFn(&SystemFilePrompt);
    std::string chosen =
        prompt(WindowOf(printWindow_), kwLangString(4095), printFile_, {kwLangString(4000), "*.*"},
               {kwLangString(4096), kwLangString(4053)});
    // inPrint_ is not set yet, so after a cancelled prompt QuitPrint makes the closing owner call
    // only if a preview had already started the report.
    if (chosen.empty()) return QuitPrint();
    printFile_ = std::move(chosen);
    // The record is begun again because its output path was taken from the name before the prompt.
    BeginRunRecord("print", printFile_, toFile);
  }
  // Remembered before the flag is cleared: a print that goes on from a preview has had its
  // CallPrintStart in StartPreview and must not start the report a second time.
  const bool fromPreview = inPreview_;
  inPreview_ = false;
  inPrint_ = true;
  currentPage_ = 0;
  nextPage_ = 1;
  lastPage_ = kUnknownLastPage;
  totalPageCount_ = 0;
  gui::ApplicationExec(gui::EXECWHILEEVENT);

  std::unique_ptr<gdi::PdfDC> dc = CreatePrinterDC();
  if (!dc) return QuitPrint();
  // The spooler's abort procedure only lets the messages through, as often as a run that asks
  // whether to stop does (at every page they would repaint the progress each time); a cancel
  // reaches the run through Quit.
  dc->SetAbortProc([] {
    if (gui::PumpDue(gui::kQuitPumpInterval)) gui::ApplicationExec(gui::EXECWHILEEVENT);
    return true;
  });
  // The member takes ownership before deviceContext_ borrows the pointer; the document and page
  // calls below all go through deviceContext_.
  printerDC_ = std::move(dc);
  deviceContext_ = printerDC_.get();
  InitPrintDeviceContext();

  if (!fromPreview && CallPrintStart() != kPageMore) return QuitPrint();
  if (Quit()) return QuitPrint();
  if (!StartDoc()) {
    // The document could not be opened (a file that cannot be written): said, not hidden.
    ReportSpoolerFailure();
    return QuitPrint();
  }
  // The page count is taken with the document already open. Counting puts the printer's context
  // aside meanwhile, so the counted pages do not reach the document.
  if (support1ofN_) {
    if (printWindow_) printWindow_->SetPageNo(-1);
    DetermineLastPage();
  }
  // The document is ended only after every copy and page succeeded; any false answer discards it.
  // Both calls need deviceContext_, so they come before QuitPrint.
  if (CollectPrintPage()) {
    if (EndDoc())
      EndRunRecord(true);
    else
      ReportSpoolerFailure();
  } else {
    AbortDoc();
  }
  return QuitPrint();
}

void PtrDevice::ReportSpoolerFailure() {
  // The detailed message exists only on a PDF context; without one the document name is shown.
  // This has to run before QuitPrint, which clears the context.
  const auto* pdf = dynamic_cast<const gdi::PdfDC*>(deviceContext_);
  const std::string detail = pdf ? pdf->lastError() : std::string();
  if (printWindow_) printWindow_->Hide();
  ErrorMsg(windowOwner_, "Kwerto", detail.empty() ? docName_ : detail);
}

// Prints all pages of all copies into the open document. True means that everything was printed;
// false, whether from a cancel, an owner's abort or a refused page, makes StartPrint abort the
// document.
bool PtrDevice::CollectPrintPage() {
  // Copies are repeated here only when collated. Otherwise the report is run through once,
  // whatever Copies() answers.
  const int32_t copies = CollateCopies() ? Copies() : 1;
  const auto setPage = [this](int32_t page) { return CallPrintSetPage(page); };
  // A page the spooler refused to start or end is missing from the document: the run stops,
  // says so, and the document is aborted.
  const auto refused = [this] {
    ReportSpoolerFailure();
    return false;
  };
  for (int32_t copy = 0; copy < copies; ++copy) {
    int32_t n = setPage(nextPage_);
    if (n < kPageMore || Quit()) return false;
    if (PageNums()) {
      // A start below 1 becomes 1. A ToPage of 0 sets no upper end and leaves lastPage_ unknown
      // until the body reports that it is done.
      nextPage_ = std::clamp(FromPage(), 1, kLastRangeStart);
      if (ToPage() != 0) lastPage_ = ToPage();
      if (nextPage_ > (preBody_ ? 2 : 1)) {
        // The pre-body takes a page of its own that the report does not number, so the page asked
        // for is one lower: a range from 5 asks for 4 with a pre-body and for 5 without.
        const int32_t asked = preBody_ ? nextPage_ - 1 : nextPage_;
        // The pages before the range are run through on a counting context, so the report advances
        // without printing them.
        n = SetPageUnprinted(asked);
        // Tested before the general failure check, so that a range past the end gets its own
        // message instead of ending silently.
        if (RangeBeyondEnd(n, asked)) return false;
        if (n < kPageMore || Quit()) return false;
      }
    }
    currentPage_ = n;
    if (printWindow_) printWindow_->SetPageNo(n);

    // The pre-body is printed as a complete page without header or footer. Afterwards both page
    // numbers move on by one and the owner is asked for the first page of the report proper.
    if (preBody_ && currentPage_ == 1 && ReportOwner() &&
        ReportOwner()->Offers(OwnerCallback::PrintPreBody)) {
      if (!StartPage()) return refused();
      InitPrintDeviceContext();
      const int32_t r = CallPrintPreBody();
      if (r == kPageAbort || Quit()) return false;
      if (!EndPage()) return refused();
      ++currentPage_;
      ++nextPage_;
      n = setPage(nextPage_);
      if (n < kPageMore || Quit()) return false;
    }

    while (currentPage_ <= lastPage_) {
      if (!StartPage()) return refused();
      // The mapping is set anew on each page, after StartPage has succeeded, and before the owner
      // draws anything.
      InitPrintDeviceContext();
      if (printWindow_) printWindow_->SetPageNo(currentPage_);
      int32_t r = CallPrintPageHeader();
      if (r == kPageAbort || Quit()) return false;
      r = CallPrintPageBody();
      if (r == kPageAbort || Quit()) return false;
      if (r == kPageBodyDone) {
        // The page just printed becomes the last, which ends the loop after its footer. A
        // post-body that wants more adds one page if the range allows it: with the body done on
        // page 7, a range to 9 makes page 8 the last, while a range to 7 stops at 7.
        lastPage_ = currentPage_;
        if (postBody_ && ReportOwner() && ReportOwner()->Offers(OwnerCallback::PrintPostBody)) {
          const int32_t p = CallPrintPostBody();
          if (p == kPageAbort || Quit()) return false;
          if (p == kPageMore && (!PageNums() || ToPage() > currentPage_))
            lastPage_ = currentPage_ + 1;
        }
      }
      r = CallPrintPageFooter();
      if (r == kPageAbort || Quit()) return false;
      if (!EndPage()) return refused();
      // Leaves before GotoNextPage, since asking the owner for a page past the last one would fail
      // and abort a finished document.
      if (currentPage_ == lastPage_) break;
      if (!GotoNextPage() || Quit()) return false;
    }
    // The next copy starts over from page 1 with its end unknown; a page range is then applied
    // again from the dialog data.
    nextPage_ = 1;
    lastPage_ = kUnknownLastPage;
  }
  return true;
}

// Tells a report that ended early from other answers. Asked for page 5, an answer of 3 or
// kPageBodyDone means the range lies past the end; 5 or more is a page in reach. Other answers
// below 1 are failures left to the caller.
bool PtrDevice::RangeBeyondEnd(int32_t answer, int32_t asked) {
  // The report ended before the page the range starts at: a page there would be made up.
  if (answer != kPageBodyDone && (answer < 1 || answer >= asked)) return false;
  if (printWindow_) printWindow_->Hide();
  ErrorMsg(windowOwner_, "Kwerto", kwLangString(4146));
  return true;
}

bool PtrDevice::GotoNextPage() {
  // The owner may answer a later page than the one asked for, and the run goes on from that one.
  // On failure currentPage_ keeps its value.
  nextPage_ = currentPage_ + 1;
  const int32_t n = CallPrintSetPage(nextPage_);
  if (n < kPageMore) return false;
  // An owner that does not move on would keep the run on one page for ever.
  if (n <= currentPage_) return false;
  currentPage_ = n;
  return true;
}

// Runs `body` with the device posing as a preview on a context that stores nothing, then puts the
// real context, recording, page and run flags back. The page numbers are not saved, so a body that
// changes them has to reset them.
template <class Body>
auto PtrDevice::Counting(Body&& body) {
  gdi::DC* const savedDC = deviceContext_;
  // The recording and the finished page are moved out first, because NewRecording drops whatever
  // recording_ still holds.
  std::unique_ptr<gdi::MetafileDC> savedRecording = std::move(recording_);
  std::unique_ptr<gdi::EnhMetaFile> savedMeta = std::move(metaHandle_);
  const bool savedPreview = inPreview_, savedPrint = inPrint_, savedExport = inExport_;

  // Must be set before NewRecording, which chooses the counting context by this flag.
  countingPages_ = true;
  NewRecording();
  inPreview_ = true;
  inExport_ = false;
  inPrint_ = false;
  auto answer = body();
  metaHandle_.reset();
  DropRecording();
  countingPages_ = false;

  deviceContext_ = savedDC;
  recording_ = std::move(savedRecording);
  metaHandle_ = std::move(savedMeta);
  inPreview_ = savedPreview;
  inPrint_ = savedPrint;
  inExport_ = savedExport;
  return answer;
}

// Finds the total for "page n of m" by asking the owner for page kUnknownLastPage and taking the
// page it reaches as the count. The answer is true even if no count was found; totalPageCount_ is
// then 0.
bool PtrDevice::DetermineLastPage() {
  return Counting([this] {
    countingAllPages_ = true;
    // Clears the flag when the body is left, by an exception as well, so that later page requests
    // are not taken for a count.
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{countingAllPages_};
    totalPageCount_ = 0;
    if (CallPrintSetPage(1) > 0) {
      currentPage_ = 0;
      nextPage_ = 1;
      lastPage_ = kUnknownLastPage;
      // An owner that failed on the way has no page count to give.
      totalPageCount_ = std::max(CallPrintSetPage(kUnknownLastPage), 0);
      // The count has moved the page numbers, so they are set back for the real run, which starts
      // at page 1.
      currentPage_ = 0;
      nextPage_ = 1;
      lastPage_ = kUnknownLastPage;
    }
    return true;
  });
}

// Advances the report to `page` without output and answers what the owner answered, which may be a
// lower page if the report ended first.
int32_t PtrDevice::SetPageUnprinted(int32_t page) {
  return Counting([&] { return CallPrintSetPage(page); });
}

// --- Spooler ---------------------------------------------------------------------------------

bool PtrDevice::StartDoc() {
  if (!valid_ || !deviceContext_ || !inPrint_) return false;
  // Without Print2File the file name stays empty.
  gdi::DocInfo doc{docName_, Print2File() ? printFile_ : std::string()};
  return deviceContext_->StartDoc(doc) > 0;
}
bool PtrDevice::StartPage() {
  if (!valid_ || !deviceContext_ || !inPrint_) return false;
  // Starting a document or page succeeds only with a positive answer, while ending one fails only
  // with a negative answer.
  return deviceContext_->StartPage() > 0;
}
bool PtrDevice::EndPage() {
  if (!valid_ || !deviceContext_ || !inPrint_) return false;
  const bool ended = deviceContext_->EndPage() >= 0;
  // Counts only pages that were ended successfully on the printer's own context, so a refused page
  // does not appear in the run record.
  if (ended && deviceContext_ == printerDC_.get()) ++lastRun_.pages;
  return ended;
}
bool PtrDevice::EndDoc() {
  if (!valid_ || !deviceContext_ || !inPrint_) return false;
  return deviceContext_->EndDoc() >= 0;
}
bool PtrDevice::AbortDoc() {
  if (!valid_ || !deviceContext_ || !inPrint_) return false;
  return deviceContext_->AbortDoc() >= 0;
}

// Maps logical units to device pixels with the origin at the corner inside the margins. With 96
// logical units and 600 pixels per inch, 96 units cover 600 pixels; a left margin of 0.5 inch puts
// the window origin at -48, so that x = 0 lies 300 pixels in from the paper's edge.
bool PtrDevice::InitPrintDeviceContext(gdi::DC* dc) {
  if (!valid_ || !dc) return false;
  int ox = 0, oy = 0;
  gdi::POINT offset;
  if (dc->Escape(gdi::GETPRINTINGOFFSET, 0, nullptr, &offset) > 0) {
    // Device coordinates begin at the printable area. The negative offset moves the origin back to
    // the corner of the paper, from which the margins are measured.
    ox = -offset.x;
    oy = -offset.y;
  } else {
    // Without the printing offset the printable area is taken as centred on the paper.
    ox = static_cast<int>(
        (dc->GetDeviceCaps(gdi::HORZRES) - std::lround(PaperWidthInches() * HPixelsPerInch())) / 2);
    // Half the difference is the unprintable strip on one side: 6300 printable pixels on an 11
    // inch sheet at 600 per inch give (6300 - 6600) / 2 = -150.
    oy = static_cast<int>(
        (dc->GetDeviceCaps(gdi::VERTRES) - std::lround(PaperLengthInches() * VPixelsPerInch())) /
        2);
  }
  // Set before the extents, which have no effect in the fixed mapping modes.
  dc->SetMapMode(gdi::MM_ANISOTROPIC);
  dc->SetWindowOrgEx(-static_cast<int>(LeftMargin() * logPpiX_),
                     -static_cast<int>(TopMargin() * logPpiY_));
  dc->SetWindowExtEx(logPpiX_, logPpiY_);
  dc->SetViewportOrgEx(ox, oy);
  dc->SetViewportExtEx(dc->GetDeviceCaps(gdi::LOGPIXELSX), dc->GetDeviceCaps(gdi::LOGPIXELSY));
  dc->MoveToEx(0, 0);
  dc->SetBkMode(gdi::TRANSPARENT);
  return true;
}

// Starts a fresh record, so nothing of the previous run remains. The output is the absolute,
// normalized path for a file, the name as given if that path cannot be formed, and the printer's
// name otherwise.
void PtrDevice::BeginRunRecord(const char* kind, const std::string& file, bool toFile) {
  lastRun_ = RunRecord{};
  lastRun_.kind = kind;
  lastRun_.toFile = toFile;
  if (toFile) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(file, ec);
    lastRun_.output = ec ? file : full.lexically_normal().string();
  } else {
    lastRun_.output = PrinterName();
  }
  // Kept so that EndRunRecord can tell errors reported during this run from earlier ones.
  errorsBeforeRun_ = ErrorsReported();
}

void PtrDevice::EndRunRecord(bool wrote) {
  if (ErrorsReported() != errorsBeforeRun_) lastRun_.error = LastErrorReported();
  // A document that was written still counts as not completed if an error was reported on the way.
  lastRun_.completed = wrote && lastRun_.error.empty();
}

// Common end of a print, whether it finished, failed or was cancelled. The flags are read before
// they are cleared at the bottom, so a second call makes no further owner call.
PtrDevice& PtrDevice::QuitPrint() {
  // A run that already completed keeps its record; the others are closed here as not completed.
  if (inPrint_ && !lastRun_.completed) EndRunRecord(false);
  if (deviceContext_ && deviceContext_ == recording_.get()) DropRecording();
  // The borrowed pointer is cleared before the context it may point to is destroyed.
  deviceContext_ = nullptr;
  printerDC_.reset();
  if (inPrint_ || inPreview_) CallPrintEnd();
  if (printWindow_) printWindow_->EndDialog(0);
  // Only the pointer is dropped. The box belongs to the function that showed it, which may still
  // be inside Show at this point.
  printWindow_ = nullptr;
  inPrint_ = false;
  inPreview_ = false;
  return *this;
}

// --- Page range ------------------------------------------------------------------------------

bool PtrDevice::SetFromPage(int32_t page) {
  if (!dlg_) return false;
  // The dialog holds pages as 16-bit numbers, so only the low 16 bits are kept: 65537 becomes 1
  // and -1 becomes 65535.
  dlg_->fromPage = page & 0xFFFF;
  return true;
}
bool PtrDevice::SetToPage(int32_t page) {
  if (!dlg_) return false;
  dlg_->toPage = page & 0xFFFF;
  return true;
}
bool PtrDevice::SetMinPage(int32_t page) {
  if (!dlg_) return false;
  dlg_->minPage = page & 0xFFFF;
  return true;
}
bool PtrDevice::SetMaxPage(int32_t page) {
  if (!dlg_) return false;
  dlg_->maxPage = page & 0xFFFF;
  return true;
}

namespace {
// Answers true in either case, so that the setters below report whether there was dialog data to
// change, not the flag's new state.
bool SetFlag(gui::PrintDlgData& d, uint32_t bit, bool on) {
  d.flags = on ? (d.flags | bit) : (d.flags & ~bit);
  return true;
}
}  // namespace

bool PtrDevice::PageNums() const {
  // Without dialog data there is no range, and CollectPrintPage prints the whole report.
  return valid_ && dlg_ && (dlg_->flags & gui::PD_PAGENUMS);
}
bool PtrDevice::SetPageNums(bool on) {
  return valid_ && dlg_ && SetFlag(*dlg_, gui::PD_PAGENUMS, on);
}
bool PtrDevice::Selection() const {
  return valid_ && dlg_ && (dlg_->flags & gui::PD_SELECTION);
}
bool PtrDevice::SetSelection(bool on) {
  return valid_ && dlg_ && SetFlag(*dlg_, gui::PD_SELECTION, on);
}
bool PtrDevice::CollateCopies() const {
  return valid_ && dlg_ && (dlg_->flags & gui::PD_COLLATE);
}
bool PtrDevice::SetCollateCopies(bool on) {
  return valid_ && dlg_ && SetFlag(*dlg_, gui::PD_COLLATE, on);
}
bool PtrDevice::SetNoPageNums(bool on) {
  return valid_ && dlg_ && SetFlag(*dlg_, gui::PD_NOPAGENUMS, on);
}

// --- By name ---------------------------------------------------------------------------------

namespace {
PtrDevice& Self(rt::Object& o) {
  // The cast is unchecked: these entries may be called only on objects that are a PtrDevice.
  return static_cast<PtrDevice&>(o);
}
// A missing argument or one of another type gives the default instead of an error; LogicalArg does
// the same.
std::string TextArg(rt::Args a, size_t i, const std::string& otherwise = {}) {
  return i < a.size() && a[i].IsString() ? a[i].AsString() : otherwise;
}
bool LogicalArg(rt::Args a, size_t i, bool otherwise = false) {
  return i < a.size() && a[i].IsLogical() ? a[i].AsLogical() : otherwise;
}
}  // namespace

// Registers the run methods and page-range properties under the names that callers use at run
// time. The argument positions are part of that interface, so moving one changes the meaning of
// existing calls.
void DescribeRunsByName(rt::ClassInfo& c) {
  using V = rt::Value;
  c.Method("Print", [](rt::Object& o, rt::Args a) {
    return V(Self(o).Print(TextArg(a, 0), TextArg(a, 1), TextArg(a, 2), TextArg(a, 3),
                           LogicalArg(a, 4), LogicalArg(a, 5)));
  });
  c.Method("PrintPreview", [](rt::Object& o, rt::Args a) {
    PtrDevice::PreviewArgs p;
    p.docName = TextArg(a, 0, p.docName);
    p.printFile = TextArg(a, 1, p.printFile);
    p.caption = TextArg(a, 2, p.caption);
    p.message = TextArg(a, 3, p.message);
    // Left out, the preview is modal, whereas the other logical arguments default to false.
    p.modal = LogicalArg(a, 4, true);
    p.preBody = LogicalArg(a, 5);
    p.postBody = LogicalArg(a, 6);
    if (a.size() > 7 && a[7].IsNumber()) p.showCmd = static_cast<int>(a[7].AsLong());
    // Zoom may be a logical, with true as 2 and false as 0, or a number, which is narrowed to 16
    // bits. Anything else leaves it unset, and PrintPreview takes the zoom kept from the last
    // preview.
    if (a.size() > 8 && a[8].IsLogical()) p.zoom = a[8].AsLogical() ? 2 : 0;
    if (a.size() > 8 && a[8].IsNumber()) p.zoom = static_cast<int16_t>(a[8].AsLong());
    // Only a symbol names a window class; a string in this place is ignored.
    if (a.size() > 9 && a[9].IsSymbol()) p.windowClass = a[9].AsSymbol().Name();
    return V(Self(o).PrintPreview(p));
  });
  c.Method("PrintExport", [](rt::Object& o, rt::Args a) {
    return V(Self(o).PrintExport(a.empty() ? V() : a[0], TextArg(a, 1), TextArg(a, 2),
                                 TextArg(a, 3), LogicalArg(a, 4), LogicalArg(a, 5)));
  });
  c.Method("ShowExportDlg", [](rt::Object& o, rt::Args) { return V(Self(o).ShowExportDlg()); });
  c.Method("StartPrint", [](rt::Object& o, rt::Args) {
    Self(o).StartPrint();
    // Answers the device itself, so calls can be chained. This requires the object to be owned by
    // a shared_ptr.
    return V(o.shared_from_this());
  });
  c.Method("StartExport", [](rt::Object& o, rt::Args) {
    Self(o).StartExport();
    return V(o.shared_from_this());
  });
  c.Method("StartPreview", [](rt::Object& o, rt::Args) { return V(Self(o).StartPreview()); });
  c.Method("CollectPreviewPage",
           [](rt::Object& o, rt::Args) { return V(Self(o).CollectPreviewPage()); });
  c.Method("ClearDC", [](rt::Object& o, rt::Args) { return V(Self(o).ClearDC()); });
  c.Method("RefreshPreview", [](rt::Object& o, rt::Args) {
    Self(o).RefreshPreview();
    return V();
  });
  c.Method("RestartPreview", [](rt::Object& o, rt::Args) {
    Self(o).RestartPreview();
    return V();
  });
  c.Method("_QuitPreview", [](rt::Object& o, rt::Args a) {
    // The first argument asks for a print, the second for an export. If both are true the print
    // wins.
    Self(o).EndPreviewRun(LogicalArg(a, 0), LogicalArg(a, 1));
    return V(o.shared_from_this());
  });
  c.Assign("NextPageNumber",
           [](rt::Object& o, const V& v) { Self(o).SetNextPageNumber(v.AsLong()); });
  c.Access("FromPage", [](rt::Object& o) { return V(Self(o).FromPage()); });
  // The setter's answer is dropped, so assigning a page without dialog data has no effect and
  // raises no error.
  c.Assign("FromPage", [](rt::Object& o, const V& v) { Self(o).SetFromPage(v.AsLong()); });
  c.Access("ToPage", [](rt::Object& o) { return V(Self(o).ToPage()); });
  c.Assign("ToPage", [](rt::Object& o, const V& v) { Self(o).SetToPage(v.AsLong()); });
  c.Access("PageNums", [](rt::Object& o) { return V(Self(o).PageNums()); });
  c.Assign("PageNums", [](rt::Object& o, const V& v) { Self(o).SetPageNums(v.AsLogical()); });
  c.Access("CollateCopies", [](rt::Object& o) { return V(Self(o).CollateCopies()); });
  c.Assign("CollateCopies",
           [](rt::Object& o, const V& v) { Self(o).SetCollateCopies(v.AsLogical()); });
  c.Access("Selection", [](rt::Object& o) { return V(Self(o).Selection()); });
  c.Assign("Selection", [](rt::Object& o, const V& v) { Self(o).SetSelection(v.AsLogical()); });
  c.Access("ExportObject", [](rt::Object& o) { return Self(o).oExport; });
  // The report reads the export chosen in the device's dialog by this name.
  c.Access("oExport", [](rt::Object& o) { return Self(o).oExport; });
}

}  // namespace kw
