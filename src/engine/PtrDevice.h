// The output device of one report: the chosen printer and its settings, the paper and margins,
// the logical resolution in which report coordinates are given, the device contexts and the
// state of the run under way, and the guarded calls back to the report owner.
//
// The printer comes from the drawing layer's catalogue (the CUPS queues plus the built-in PDF
// printer, which is always there). The settings are the typed DEVMODE and DEVNAMES of the
// drawing layer, held in the print dialog's block; an operation that needs a block that is not
// there answers the "none" value its contract names.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/EngineInterfaces.h"
#include "engine/DeviceBlock.h"
#include "engine/Paper.h"
#include "engine/ReportOwner.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/DevMode.h"
#include "platform/gdi/DevNames.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafileDC.h"
#include "platform/gdi/PdfDC.h"
#include "platform/gdi/PrinterCatalogue.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/PrintDialog.h"
#include "platform/gui/Window.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Value.h"

namespace xp {
class ExportObject;
}

namespace kw {

// One row of the printer list.
struct PrinterRow {
  std::string name;
  std::string driver;
  std::string port;
  bool operator==(const PrinterRow&) const = default;
};

// Language text of the error raised for a device block that cannot be taken over.
inline constexpr int32_t kDeviceBlockErrorText = 4097;
// Activity code while the device block is read.
inline constexpr int32_t kDeviceBlockState = 4124;
// Page number that stands for "last page not known yet"; also the dialog's highest page.
inline constexpr int32_t kUnknownLastPage = 32000;

class PtrDevice : public OutputDevice {
  RT_DECLARE_CLASS()

 public:
  // The print and print-setup dialogs (and the default-printer query, PD_RETURNDEFAULT).
  using DialogFn =
      std::function<gui::PrintDlgOutcome(gui::PrintDlgData&, const gdi::PrinterCatalogue&)>;

  // Where a device takes its printers and dialogs from.
  struct Services {
    const gdi::PrinterCatalogue* catalogue = nullptr;  // null: the system catalogue
    DialogFn dialog;                                   // empty: the window layer's PrintDlg
    // A device whose default printer cannot be had takes the built-in PDF printer instead of
    // staying without a printer.
    bool pdfFallback = true;
  };
  // The services of devices made without explicit ones (by class name); answers the previous.
  static Services SetDefaultServices(Services services);

  // A device for the owner window (may be null) and the report owner (may be null: the runs
  // then find no callbacks). Selects the default printer, margins of 1 inch, the screen's pixels
  // per inch, NoSelection.
  PtrDevice(gui::Window* windowOwner, ReportOwner* reportOwner);
  PtrDevice(gui::Window* windowOwner, ReportOwner* reportOwner, Services services);
  // By class name: {owner window as a pointer value or NIL, report owner object or NIL}. An
  // owner object that implements ReportOwner is called directly, any other by method name.
  explicit PtrDevice(rt::Args args);
  ~PtrDevice() override;
  PtrDevice(const PtrDevice&) = delete;
  PtrDevice& operator=(const PtrDevice&) = delete;

  // Registers the class "PtrDevice" (start-up, class registration step).
  static void RegisterClass();
  // Joins the device's start-up procedures to the library's start-up order: the class
  // registration (step 1) and the form query (step 10). Call before Library::Startup.
  static void AddStartupSteps();

  // --- Owners --------------------------------------------------------------------------------
  gui::Window* WindowOwner() const { return windowOwner_; }
  // Stores the window; answers it.
  gui::Window* SetWindowOwner(gui::Window* window);
  // The owner called back for every page, or null (also once a by-name owner is gone).
  kw::ReportOwner* ReportOwner() const;
  // Stores an owner that the caller keeps alive; answers true.
  bool SetReportOwner(kw::ReportOwner* owner);
  // Stores an owner object, not kept alive (see ObjectReportOwner); null clears it. An object
  // that implements ReportOwner is called directly, any other by method name. Answers true.
  bool SetReportOwner(const rt::ObjectRef& owner) override;
  RunWindow* PrintWindow() const { return printWindow_; }
  void SetPrintWindow(RunWindow* window) { printWindow_ = window; }

  // --- Validity and errors -------------------------------------------------------------------
  // True while the device has its dialog block and a printer.
  bool IsValid() const override { return valid_; }
  // The last extended error of a dialog or default-printer query (0: none or cancelled).
  uint32_t Error() const { return error_; }

  // What the last print or export run did, for a host that needs the outcome (the entry points
  // answer NIL): the pages it wrote (every copy counted), where they went (the file written, as
  // an absolute path, or the printer's name), and the error reported while it ran. `completed`
  // is true only when the run wrote its pages and closed its document without an error.
  struct RunRecord {
    std::string kind;  // "print" or "export"; empty before the first run
    int32_t pages = 0;
    std::string output;
    bool toFile = false;
    bool completed = false;
    std::string error;
  };
  const RunRecord& LastRun() const { return lastRun_; }

  // --- Printer list and choice ---------------------------------------------------------------
  // One row per installed printer in the catalogue's order, names trimmed.
  std::vector<PrinterRow> GetPrinters() const;
  // True when the printer named by the names block is installed. When no listed name equals it
  // but one begins with it (every name begins with an empty one), selects the first such printer
  // with its own defaults and answers whether that worked.
  bool AmInstalled();
  // Selects the printer with its own default settings. False, with the previous printer kept,
  // during a print or preview run, when the printer is not there or its settings cannot be had.
  bool SetPrinterTo(const std::string& name, const std::string& driver, const std::string& port);
  // Look the printer up by name (and port when given) or by port (and name when given), case
  // and surrounding blanks ignored, and select it; false when no row matches.
  bool SetPrinterByName(const std::string& name,
                        const std::optional<std::string>& port = std::nullopt);
  bool SetPrinterByPort(const std::string& port,
                        const std::optional<std::string>& name = std::nullopt);
  // Selects the system's default printer, carrying the critical settings over; true on success.
  bool SetPrinterToDefault();
  // Puts the default printer's settings and names into the dialog block; answers IsValid. When
  // the query fails, Error holds its code and (with the PDF fallback) the PDF printer is taken.
  bool GetDefaultPrinter();
  // The device, driver and port names of the names block; "" without one.
  std::string PrinterName() const;
  std::string PrinterDriver() const;
  std::string PrinterPort() const;
  // Copies orientation, paper size, length and width, copies, colour, duplex and form name;
  // the field bits of `to` stay. Answers true.
  static bool CopyCriticalDmMembers(const gdi::DevMode& from, gdi::DevMode& to);

  // The settings and names blocks (null when missing). Edits through these go to the device.
  const gdi::DevMode* DevMode() const;
  gdi::DevMode* DevMode();
  const gdi::DevNames* DevNames() const;

  // --- Device contexts -----------------------------------------------------------------------
  // A new printer context for the selected printer with its settings (one copy when the device
  // collates copies itself); null when not valid, a block is missing or the printer is gone.
  std::unique_ptr<gdi::PdfDC> CreatePrinterDC();
  // A metrics-only context with the printer's resolution and sheet; null as CreatePrinterDC.
  std::unique_ptr<gdi::DC> CreatePrinterIC() const;
  // Applies changed settings to the running output from its next page on; what was drawn of the
  // page under way is kept. False when not valid, no run has a DeviceContext or the settings are
  // missing.
  bool ResetDC();
  gdi::DC* DeviceContext() const { return deviceContext_; }
  gdi::DC* SetDeviceContext(gdi::DC* dc) { return deviceContext_ = dc; }
  gdi::DC* PrinterDeviceContext() const { return printerDC_.get(); }
  gdi::DC* ScreenDeviceContext() const { return screenDC_.get(); }
  // The runs hand their contexts and finished page to the device, which releases them at the
  // latest when it is destroyed. Each answers the previous one.
  std::unique_ptr<gdi::DC> SetPrinterDeviceContext(std::unique_ptr<gdi::DC> dc);
  std::unique_ptr<gdi::DC> SetScreenDeviceContext(std::unique_ptr<gdi::DC> dc);
  // The last finished page recording. An export whose pages go straight into a built-in export
  // object records none, so during such a run there is no page here.
  const gdi::EnhMetaFile* MetaHandle() const { return metaHandle_.get(); }
  std::unique_ptr<gdi::EnhMetaFile> SetMetaHandle(std::unique_ptr<gdi::EnhMetaFile> page);

  // What the runs plug into ResetDC.
  struct RunHooks {
    // Export: tell the export object that the paper changed.
    std::function<void(PtrDevice&)> exportReset;
    // Every run: prepare the printer context again after its settings changed.
    std::function<void(PtrDevice&, gdi::DC&)> initPrinterContext;
  };
  void SetRunHooks(RunHooks hooks) { hooks_ = std::move(hooks); }

  // --- Dialogs -------------------------------------------------------------------------------
  // The print dialog over the device's settings: true when confirmed (the chosen printer, paper,
  // copies and range are then in the device), false when cancelled, failed or not valid. Retries
  // once for a default printer that differs from the stored one and once, on the default printer
  // with the critical settings, for a stored printer that no longer exists.
  bool ShowPrintDlg();
  // The print-setup dialog, with the same retries; the dialog flags are restored afterwards.
  bool ShowSetupDlg();
  // The print dialog's hook: on WM_INITDIALOG removes "32000 " (the dialog's highest page) from
  // the texts of the dialog's first 99 child windows. Always answers 0.
  static std::intptr_t KwPrintHook(gui::Message& m);

  // --- Settings block properties -------------------------------------------------------------
  // Accesses answer the value in parentheses without a settings block; assigns write the member,
  // leave the field bits alone and answer false without a block ("valid only": also when not
  // valid).
  bool Landscape() const;      // (false)
  bool SetLandscape(bool on);  // valid only
  int32_t Copies() const;      // with DM_COPIES, else 1 (1)
  bool SetCopies(int32_t n);   // valid only
  bool Color() const;          // member is DMCOLOR_COLOR (false)
  bool SetColor(bool on);
  int32_t Duplex() const;  // the member (-1)
  bool SetDuplex(int32_t n);
  int32_t DefaultPaperSource() const;  // with DM_DEFAULTSOURCE, else 7 (7)
  bool SetDefaultPaperSource(int32_t bin);
  int32_t PrintQuality() const;  // with DM_PRINTQUALITY, else 0 (0)
  bool SetPrintQuality(int32_t n);
  int32_t XPrinterRes() const;  // print quality when a positive dpi with its bit, else 0 (0)
  bool SetXPrinterRes(int32_t dpi);
  int32_t YPrinterRes() const;  // with DM_YRESOLUTION, else 0 (0)
  bool SetYPrinterRes(int32_t dpi);
  uint32_t DeviceModeFields() const;  // the field bits (0)

  // --- Dialog flags and run settings ---------------------------------------------------------
  bool Print2File() const;                // valid and PD_PRINTTOFILE
  bool SetPrint2File(bool on);            // valid only
  bool SetHidePrint2File(bool on);        // valid only
  bool SetDisablePrint2File(bool on);     // valid only
  bool SetNoSelection(bool on) override;  // valid only: PD_NOSELECTION
  uint32_t PrintDlgFlags() const;         // 0 when not valid
  bool SetPrintDlgFlags(uint32_t flags);  // whenever the dialog block exists
  bool PromptForFile() const { return promptForFile_; }
  bool SetPromptForFile(bool on) {
    promptForFile_ = on;
    return true;
  }
  bool PromptForPrintDlg() const { return promptForPrintDlg_; }
  bool SetPromptForPrintDlg(bool on) {
    promptForPrintDlg_ = on;
    return true;
  }
  bool Support1ofN() const { return support1ofN_; }
  bool SetSupport1ofN(bool on) { return support1ofN_ = on; }
  // The print runs make collated copies themselves; the printer context then gets one copy.
  // The print dialog's Collate box (PD_COLLATE): the run prints each copy complete itself.
  bool CollateCopies() const;
  // Sets or clears PD_COLLATE; false without a valid device.
  bool SetCollateCopies(bool on);
  // The dialog's page range (the range properties of the print run build on these).
  int32_t FromPage() const;
  int32_t ToPage() const;

  // --- Paper ---------------------------------------------------------------------------------
  // The paper code when DM_PAPERSIZE is set, else 0 (0 without a block).
  int32_t PaperSize() const;
  // Sets the code and DM_PAPERSIZE, and the printer's name for it as form name (cut to 31
  // characters), or no form name when the printer does not list the code. False without a block.
  bool SetPaperSize(int32_t code);
  // Tenths of a millimetre, with their bits (0 otherwise); the assigns add the bit.
  int32_t PaperLength() const;
  int32_t PaperWidth() const;
  bool SetPaperLength(int32_t tenthsMm);
  bool SetPaperWidth(int32_t tenthsMm);
  // The paper as it lies, in inches; 11 x 8.5 when not valid or without a block.
  double PaperLengthInches() const;
  double PaperWidthInches() const;
  // The printer's papers (portrait sizes in tenths of a millimetre) and paper sources; empty when
  // not valid or the printer is gone.
  std::vector<gdi::PaperInfo> GetPaperSizes() const;
  std::vector<gdi::BinInfo> GetPaperBins() const;
  // The size of the form named by the settings, in thousandths of a millimetre, through the form
  // query; nullopt when there is none.
  std::optional<gdi::SIZE> GetForm(const gdi::DevMode& dm) const;
  // The printer's largest or smallest paper in tenths of a millimetre; Letter when unknown.
  gui::Dimension MinMaxPaperSize(bool max) const;
  double MaxPaperLengthInches() const { return MinMaxPaperSize(true).height / 254.0; }
  double MaxPaperWidthInches() const { return MinMaxPaperSize(true).width / 254.0; }
  double MinPaperLengthInches() const { return MinMaxPaperSize(false).height / 254.0; }
  double MinPaperWidthInches() const { return MinMaxPaperSize(false).width / 254.0; }

  // --- Margins and logical geometry ----------------------------------------------------------
  // Inches: [0] top, [1] left, [2] bottom, [3] right. Stored unchecked.
  std::array<double, 4> aMargins{1, 1, 1, 1};
  double TopMargin() const { return aMargins[0]; }
  double LeftMargin() const { return aMargins[1]; }
  double BottomMargin() const { return aMargins[2]; }
  double RightMargin() const { return aMargins[3]; }
  bool SetTopMargin(double in) {
    aMargins[0] = in;
    return true;
  }
  bool SetLeftMargin(double in) {
    aMargins[1] = in;
    return true;
  }
  bool SetBottomMargin(double in) {
    aMargins[2] = in;
    return true;
  }
  bool SetRightMargin(double in) {
    aMargins[3] = in;
    return true;
  }
  // Logical units per inch of report coordinates.
  int32_t LogPixelsPerInchX() const { return logPpiX_; }
  int32_t LogPixelsPerInchY() const { return logPpiY_; }
  bool SetLogPixelsPerInchX(int32_t n) {
    logPpiX_ = n;
    return true;
  }
  bool SetLogPixelsPerInchY(int32_t n) {
    logPpiY_ = n;
    return true;
  }
  // The printer's own resolution (of a new information context); 0 when none can be had.
  int32_t HPixelsPerInch() const;
  int32_t VPixelsPerInch() const;
  // Paper and print area (paper less margins) in logical units, rounded.
  int32_t LogPaperWidth() const;
  int32_t LogPaperLength() const;
  int32_t LogPrintAreaWidth() const;
  int32_t LogPrintAreaLength() const;

  // --- Device block of the report file -------------------------------------------------------
  // Reads the block at the stream's position (leaving the stream behind it) under activity 4124
  // and takes it over: the four margins whenever they were read; the stored printer settings
  // when the block holds any, falling back to the default printer with the stored paper,
  // orientation, copies, colour and duplex when the stored printer is not installed. A damaged
  // block raises an error with language text 4097 through the error block in force and answers
  // false when that block returns; otherwise answers true.
  bool ImportCfg(std::istream& file);
  // The same for the report reader; the file's header is not used.
  bool ImportCfg(const std::string& header, std::istream& file) override;

  // --- Owner callbacks -----------------------------------------------------------------------
  // Guarded calls to the report owner. Each but CallPrintPageBody answers its default at once
  // when the owner lacks the callback (-1; the page itself for CallPrintSetPage). A runtime error
  // or break that escapes the owner makes the run window stable, goes to the error block that was
  // in force before the call, and the call answers -3. The error block in force afterwards is
  // always the one before the call.
  int32_t CallPrintStart();
  int32_t CallPrintSetPage(int32_t page);
  int32_t CallPrintPreBody();
  int32_t CallPrintPageHeader();
  int32_t CallPrintPageBody();
  int32_t CallPrintPostBody();
  int32_t CallPrintPageFooter();
  int32_t CallPrintEnd();
  // For an owner that caught an error itself: makes the run window stable and hands the error to
  // the error block in force. Answers the device.
  PtrDevice& ShowErrorMsg(const rt::Value& error);

  // --- Run state (set by the print, preview and export runs) ---------------------------------
  int32_t CurrentPageNumber() const { return currentPage_; }
  int32_t NextPageNumber() const { return nextPage_; }
  int32_t LastPageNumber() const { return lastPage_; }
  void SetCurrentPageNumber(int32_t n) { currentPage_ = n; }
  void SetNextPageNumber(int32_t n) { nextPage_ = n; }
  void SetLastPageNumber(int32_t n) { lastPage_ = n; }
  int32_t TotalPageCount() const { return totalPageCount_; }
  // True while DetermineLastPage runs the report through to count its pages.
  bool CountingPages() const { return countingPages_; }
  // True only while DetermineLastPage itself runs (not while a page range's first pages are
  // passed over): nothing of that pass is kept, and the run starts from page 1 again after it.
  bool CountingAllPages() const { return countingAllPages_; }
  void SetTotalPageCount(int32_t n) { totalPageCount_ = n; }
  bool InPrint() const { return inPrint_; }
  bool InPreview() const override { return inPreview_; }
  bool InExport() const { return inExport_; }
  void SetInPrint(bool on) { inPrint_ = on; }
  void SetInPreview(bool on) { inPreview_ = on; }
  void SetInExport(bool on) { inExport_ = on; }
  bool PreBody() const { return preBody_; }
  bool PostBody() const { return postBody_; }
  void SetPreBody(bool on) { preBody_ = on; }
  void SetPostBody(bool on) { postBody_ = on; }
  // When a preview runs, asks its window to end and answers whether it agreed (false while it is
  // busy); true when no preview runs.
  bool QuitPreview(bool force) override;
  // The run window's Quit; false when no run window is set.
  bool Quit() const { return printWindow_ && printWindow_->Quit(); }
  const std::string& DocName() const { return docName_; }
  void SetDocName(std::string name) { docName_ = std::move(name); }
  const std::string& PrintFile() const { return printFile_; }
  void SetPrintFile(std::string file) { printFile_ = std::move(file); }
  const std::string& PrintCaption() const { return printCaption_; }
  const std::string& PrintMessage() const { return printMessage_; }
  void SetPrintCaption(std::string s) { printCaption_ = std::move(s); }
  void SetPrintMessage(std::string s) { printMessage_ = std::move(s); }
  bool PaperChanged() const { return paperChanged_; }
  void SetPaperChanged(bool on) { paperChanged_ = on; }
  int16_t PreviewZoom() const { return previewZoom_; }
  void SetPreviewZoom(int16_t zoom) { previewZoom_ = zoom; }
  const std::optional<gui::WindowPlacement>& PreviewPlacement() const { return previewPlacement_; }
  void SetPreviewPlacement(std::optional<gui::WindowPlacement> p) { previewPlacement_ = p; }

  // --- Run windows ---------------------------------------------------------------------------
  enum class RunWindowKind { PrintBox, Preview, ExportBox };
  // What a run window is made with.
  struct RunWindowRequest {
    RunWindowKind kind = RunWindowKind::PrintBox;
    gui::Window* owner = nullptr;
    std::string caption;
    std::string message;
    // Previews only.
    bool modal = true;
    std::optional<gui::WindowPlacement> placement;
    int showCmd = 1;
    bool landscape = false;
    int16_t zoom = 0;
    std::string windowClass;
  };
  // Makes the window of a run; null when the kind (or the preview class asked for) is not there.
  using RunWindowFactory =
      std::function<std::unique_ptr<RunWindow>(PtrDevice&, const RunWindowRequest&)>;
  // The factory of every device (process-wide); answers the previous one. The built-in one makes
  // the export library's export box, a windowless print box that prints when shown (the print
  // box of the dialogs replaces it once installed) and no preview windows.
  static RunWindowFactory SetRunWindowFactory(RunWindowFactory factory);
  // The window the device makes of itself when no factory gives one (a wrapping factory falls
  // back on it): the windowless print box, the export box, no preview.
  static std::unique_ptr<RunWindow> BuiltInRunWindow(PtrDevice& device,
                                                     const RunWindowRequest& request);
  // The class that PrintPreview uses when none is named.
  static constexpr const char* kDefaultPreviewClass = "kwPrintPreviewDlg";

  // --- Print run -----------------------------------------------------------------------------
  // Records the job and shows the print box, which calls StartPrint once; answers true after the
  // box has closed, false (nothing shown) when not valid or a print or preview runs. An empty
  // print file becomes "PRINT.PRN".
  bool Print(const std::string& docName, const std::string& printFile, const std::string& caption,
             const std::string& message, bool preBody = false, bool postBody = false);
  // The whole print run: file prompt, printer context, owner start, document, optional page
  // count, pages, end or abort, QuitPrint. Answers the device.
  PtrDevice& StartPrint();
  // Prints the copies and pages; false when the run stopped (the page under way is not ended).
  bool CollectPrintPage();
  // Counts the pages by a run of the owner into a scratch recording (the owner sees a preview);
  // the contexts, page and run flags are the same afterwards. Answers true.
  bool DetermineLastPage();
  // Positions the owner at `page` of a print run with nothing printed: the pages before it are
  // laid out on a counting recording exactly as they are drawn (growing fields take the room
  // they take on paper), then the printer's context is back. Answers what the owner answers.
  int32_t SetPageUnprinted(int32_t page);
  // True, with language text 4146 shown, when the owner's answer to positioning at page `asked`
  // says the report ends before it.
  bool RangeBeyondEnd(int32_t answer, int32_t asked);
  // Positions the owner at the page after the current one; false (page kept) when it cannot.
  bool GotoNextPage();
  // Spooler calls on DeviceContext; false without a valid device, a context or a print run.
  bool StartDoc();
  bool StartPage();
  bool EndPage();
  bool EndDoc();
  bool AbortDoc();
  // Maps report coordinates (LogPixelsPerInch to the inch, origin at the top-left margin) onto
  // the printer's pixels. False when not valid or without a context.
  bool InitPrintDeviceContext(gdi::DC* dc);
  bool InitPrintDeviceContext() { return InitPrintDeviceContext(deviceContext_); }
  // Ends a print run: releases the printer context, calls the owner's PrintEnd when a print or
  // preview was under way, closes the box. Answers the device.
  PtrDevice& QuitPrint();
  // The save-file prompt of printing to a file; "" when cancelled. Replaceable for hosts/tests.
  using FilePromptFn = std::function<std::string(
      gui::Window* owner, const std::string& title, const std::string& initialName,
      const std::vector<std::string>& patterns, const std::vector<std::string>& names)>;
  static FilePromptFn SetFilePrompt(FilePromptFn prompt);
  // Page range of the dialog block. Accesses answer 0 and assigns false without the block; the
  // flag assigns are valid only.
  bool SetFromPage(int32_t page);
  bool SetToPage(int32_t page);
  bool SetMinPage(int32_t page);
  bool SetMaxPage(int32_t page);
  bool PageNums() const;
  bool SetPageNums(bool on);
  bool Selection() const;
  bool SetSelection(bool on);
  bool SetNoPageNums(bool on);

  // --- Preview run ---------------------------------------------------------------------------
  struct PreviewArgs {
    std::string docName = "Kwerto Report";
    std::string printFile = "PRINT.PRN";
    std::string caption = "Kwerto";
    std::string message = "Please Wait...";
    bool modal = true;
    bool preBody = false;
    bool postBody = false;
    int showCmd = 1;
    std::optional<int16_t> zoom;  // none: the last preview's zoom
    std::string windowClass = kDefaultPreviewClass;
  };
  // Opens the preview window; false (nothing changed) when not valid or a print or preview runs.
  // A window that cannot be made is reported (text 4144 and the class) and answers true.
  bool PrintPreview(const PreviewArgs& args);
  // The window's first showing: the contexts, the owner start, the optional count, page 1.
  // False when the preview is to end at once.
  bool StartPreview();
  // Produces page NextPageNumber into a fresh recording; false when the preview is to end.
  bool CollectPreviewPage();
  // Current position 0,0 and transparent background; false when not valid or without a context.
  bool InitPreviewDeviceContext(gdi::DC* dc);
  bool InitPreviewDeviceContext() { return InitPreviewDeviceContext(deviceContext_); }
  // Replaces the recording under way by an empty one (preview and export only).
  bool ClearDC();
  // Produces the page on show again.
  void RefreshPreview();
  // Ends the owner's run and starts it again at page 1; closes the window when that fails.
  void RestartPreview();
  // The window's end of the preview: releases the contexts and the page, keeps the placement and
  // zoom, then prints, exports or ends the owner's run. Answers the device.
  PtrDevice& EndPreviewRun(bool print, bool exportIt = false);

  // --- Export run ----------------------------------------------------------------------------
  // Starts an export into `exportObject` (null: the export-type dialog chooses one). False when
  // nothing was started.
  bool PrintExport(const rt::Value& exportObject, const std::string& file,
                   const std::string& caption, const std::string& message, bool preBody = false,
                   bool postBody = false);
  // The export-type dialog; true when an export object was chosen into oExport.
  bool ShowExportDlg();
  // The whole export run, called by the export box once. Answers the device.
  PtrDevice& StartExport();
  // Starts the page on the export object; a page that goes to the export object while it is
  // drawn gets what was drawn before it now, and the rest as it comes.
  void StartExportPage();
  // Every page from NextPageNumber to the end; false when the run stopped.
  bool CollectExportPage();
  // The same, honouring the page range.
  bool kwCollectExportPage();
  // Ends the page: closes its recording and replays it into the export object, or, for a page
  // that went to the export object while it was drawn, hands on the end of it; true when the
  // export object accepted the page. Leaves a new recording in DeviceContext.
  bool EndExportPage();
  // Ends an export run; every context, page, the export object and the box are released.
  PtrDevice& QuitExport();
  // oExport as an export object of the export library; null when it is none.
  xp::ExportObject* ExportObject() const;

  // The export object of an export run, and the texts of its progress box.
  rt::Value oExport;
  std::string ExportMessage;
  std::string ExportCaption;

  const gdi::PrinterCatalogue& Catalogue() const { return *catalogue_; }

 private:
  void Construct();
  gui::PrintDlgOutcome RunDialog();
  // The dialog with its two retries; answers whether the last try was accepted.
  bool DialogWithRetries();
  // The paper list of the selected printer (empty when it is not there).
  std::vector<gdi::PaperInfo> PrinterPapers() const;
  std::optional<gdi::PrinterCapabilities> PrinterCaps() const;
  // The critical members of a stored settings block into the current one, except those that lay
  // beyond the `storedBytes` the file really held.
  void CopyStoredCriticalMembers(const gdi::DevMode& stored, size_t storedBytes);
  // Selects the built-in PDF printer; false when even that cannot be had.
  bool TakePdfPrinter();
  template <class Call>
  int32_t Guarded(OwnerCallback callback, int32_t missing, Call call);

  gui::Window* windowOwner_ = nullptr;
  kw::ReportOwner* reportOwner_ = nullptr;
  std::unique_ptr<ObjectReportOwner> byName_;  // set when the owner is reached by name
  std::weak_ptr<rt::Object> ownerLife_;        // an owner object that is a ReportOwner itself
  bool ownerTracked_ = false;
  RunWindow* printWindow_ = nullptr;

  const gdi::PrinterCatalogue* catalogue_ = nullptr;
  DialogFn dialog_;
  bool pdfFallback_ = true;

  std::unique_ptr<gui::PrintDlgData> dlg_;  // the dialog block with settings and names
  bool valid_ = false;
  uint32_t error_ = 0;
  RunRecord lastRun_;
  uint64_t errorsBeforeRun_ = 0;
  void BeginRunRecord(const char* kind, const std::string& file, bool toFile);
  void EndRunRecord(bool wrote);
  int32_t logPpiX_ = 96;
  int32_t logPpiY_ = 96;

  int32_t currentPage_ = 0;
  int32_t nextPage_ = 0;
  int32_t lastPage_ = 0;
  int32_t totalPageCount_ = 0;
  bool inPrint_ = false;
  bool inPreview_ = false;
  bool inExport_ = false;
  bool preBody_ = false;
  bool postBody_ = false;
  bool promptForFile_ = true;
  bool promptForPrintDlg_ = true;
  bool support1ofN_ = false;
  bool paperChanged_ = false;
  int16_t previewZoom_ = 0;
  std::optional<gui::WindowPlacement> previewPlacement_;
  std::string docName_;
  std::string printFile_;
  std::string printCaption_;
  std::string printMessage_;

  gdi::DC* deviceContext_ = nullptr;
  std::unique_ptr<gdi::DC> printerDC_;
  std::unique_ptr<gdi::DC> screenDC_;
  std::unique_ptr<gdi::EnhMetaFile> metaHandle_;
  RunHooks hooks_;

  // Run internals.
  // Tells the user that the printer's document could not be started or finished.
  void ReportSpoolerFailure();
  // Tells the user that the export stopped at `what` (with the export's own error when it has
  // one).
  void ReportExportFailure(const std::string& what);
  void NewRecording();
  // The context of a new page recording: in an export run that draws its pages straight into
  // the export object, a context that hands them on; else a page recording.
  std::unique_ptr<gdi::MetafileDC> MakeRecording();
  // The measuring context a replay of an export page is made like.
  const gdi::DC& ReplayModel();
  void DropRecording();
  std::unique_ptr<gdi::EnhMetaFile> CloseRecording();
  std::unique_ptr<RunWindow> MakeRunWindow(const RunWindowRequest& request);
  void ReleaseRunContexts();
  // Runs `body` with the owner seeing a page count into a scratch recording; the contexts,
  // page and run flags are put back afterwards.
  template <class Body>
  auto Counting(Body&& body);
  // Moves an ended preview window aside: it may still be running the handler that ended it.
  void RetireWindow();
  std::unique_ptr<gdi::MetafileDC> recording_;
  // While DetermineLastPage counts: recordings store nothing.
  bool countingPages_ = false;
  // While CollectExportPage exports into an export object that draws the pages itself: the
  // pages are handed on while they are drawn instead of being recorded and replayed.
  bool directPages_ = false;
  std::unique_ptr<gdi::DC> replayModel_;  // a screen context when the run has no other
  // While DetermineLastPage counts every page from the first (not the skip to a range's start).
  bool countingAllPages_ = false;
  std::unique_ptr<RunWindow> previewWindow_;
  std::vector<std::unique_ptr<RunWindow>> retired_;
};

// The export library's checks: loaded (or linked) and of the accepted version; shows the
// messages of a missing or wrong library and answers false.
bool kwCheckExportDLL();
// Forgets the loaded export library; the next check loads and checks it again.
void kwAxitExportLibrary();

}  // namespace kw
