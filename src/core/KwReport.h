// The report object a host creates to run one report. Construction reads the whole definition
// file (report record, sections with their bands, groups, variables and data sources); the
// report then owns its sections and one output device, through which every print, preview and
// export runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/EngineInterfaces.h"
#include "engine/ReportOwner.h"
#include "platform/runtime/Object.h"

namespace kw {

class ReportFile;
class GDIObjectCache;

class KwReport : public rt::Object, public ReportOwner {
  RT_DECLARE_CLASS()

 public:
  using SectionRef = std::shared_ptr<ReportSection>;

  // Fields at their values before Init; use Create.
  KwReport();
  ~KwReport() override;

  // Makes a report and runs Init. reportFile: a file name, a FileSpec (its full path) or NIL;
  // dataPath: a folder, a FileSpec (drive and path) or NIL; tableOverrides: the host's rows or
  // NIL. The answer is never null; IsValid tells whether the file was read.
  static std::shared_ptr<KwReport> Create(gui::Window* owner, const rt::Value& reportFile,
                                          const rt::Value& dataPath = {},
                                          const rt::Value& tableOverrides = {});

  // Normalises the file name and data path, reads Yield from KWWIN.INI, takes the screen
  // resolution, makes the output device (class PtrDevice) and, when the device is valid, reads
  // the file (ReadReport). A failed read leaves cRptFile empty; no valid device leaves it unset.
  KwReport& Init(gui::Window* owner, const rt::Value& reportFile, const rt::Value& dataPath,
                 const rt::Value& tableOverrides);

  // True when the device is valid and a file was read (cRptFile not empty).
  bool IsValid() const;
  // Connects every section to its data, prepares it and compiles the expressions, once; TRUE at
  // once when already connected. A failure shows one error dialog and answers FALSE, leaving the
  // report unconnected so a later call tries again.
  bool Connect2Source();
  // Activity 4114; every section evaluates its expressions.
  KwReport& ExecuteExpressions();
  // Ends a running preview (FALSE, nothing changed, when the preview refuses), then destroys the
  // top-level sections that are not embedded, last to first, and empties the lists.
  bool Close();

  // Reads the file named by cRptFile (see the source for the steps). FALSE when it cannot be
  // opened (the open message was shown) or a read fails (one error dialog; the sections read
  // so far are destroyed). A failure while connecting (lInitWindow) answers TRUE with the report
  // unconnected.
  bool ReadReport(const rt::Value& tableOverrides);
  // The version-2 body: report record and section list. Raises on damaged input.
  bool ReadVersion2ReportFile(ReportFile& file, double version, double hScale, double vScale,
                              const std::string& dataPath, const std::string& rptPath,
                              const rt::Value& tableOverrides);
  // The version-1 body, read by the reader installed with SetVersion1Reader; without one a
  // version-1 file is a read failure.
  bool ReadVersion1ReportFile(ReportFile& file, double version, double hScale, double vScale,
                              const std::string& dataPath, const std::string& rptPath,
                              const rt::Value& tableOverrides);
  using Version1Reader = std::function<bool(
      KwReport& report, ReportFile& file, double version, double hScale, double vScale,
      const std::string& dataPath, const std::string& rptPath, const rt::Value& tableOverrides)>;
  static void SetVersion1Reader(Version1Reader reader);

  // Compiles the sections' expressions, last to first, a summary section standing last after
  // all others. Only top-level sections are sent: each compiles its own child sections.
  KwReport& ValidateExpressions();

  // Creates a section of the named class (case-insensitive) with (this report, 0, parent).
  // A class that does not exist, fails to construct or is no section raises the error
  // 4033 + name.
  SectionRef CreateSection(const std::string& className, ReportSection* parent);
  // Appends a section read inside another one (child and embedded sections).
  void AddSection(SectionRef section);

  OutputDevice* PrinterDevice() const { return oPrinter.get(); }
  // Makes the device this report's and points its callbacks here; answers TRUE.
  bool SetPrinterDevice(std::shared_ptr<OutputDevice> device);
  // Stores n as nYieldAfter; a value below 1 stores the default 100. Answers n.
  int32_t SetYieldAfter(int32_t n);
  const std::vector<SectionRef>& Sections() const { return aSections; }
  // The section nSection, or null when there is none (a report without sections).
  ReportSection* Section() const;
  const std::string& ReportTitle() const { return cReportTitle; }
  const std::string& ReportDescription() const { return cReportComments; }

  static constexpr int32_t kDefaultYield = 100;

  // --- Entry points of a run: the first section's paper is copied to the device first ---
  // Sends the report to the printer. NIL arguments take the defaults: job "Kwerto Report", the
  // report's cPrintFile, caption language text 4746 + cRptFile, message text 4747 ("Printing the
  // report..."). Answers NIL; the device's LastRun tells what the run wrote.
  rt::Value Print(rt::Value jobName = {}, rt::Value printFile = {}, rt::Value caption = {},
                  rt::Value message = {});
  // As Print, in a preview window; modal, showCmd, zoom and previewClass pass on unchanged.
  rt::Value PrintPreview(rt::Value jobName = {}, rt::Value printFile = {}, rt::Value caption = {},
                         rt::Value message = {}, const rt::Value& modal = {},
                         const rt::Value& showCmd = {}, const rt::Value& zoom = {},
                         const rt::Value& previewClass = {});
  // Exports through exportWith (an export object or type); NIL shows the device's export dialog
  // first, and a cancelled dialog does nothing. printFile NIL takes cPrintFile. Answers NIL.
  rt::Value PrintExport(const rt::Value& caption = {}, const rt::Value& message = {},
                        rt::Value exportWith = {}, rt::Value printFile = {});
  // Shows the device's print (setup) dialog with the first section's paper (the setup dialog
  // without margins); a changed paper is copied back into every section. FALSE when cancelled.
  bool ShowPrintDlg();
  bool ShowSetupDlg();
  // Copies the device's paper size, orientation, width, length and bin into every section and
  // lays out their bands again. Answers TRUE.
  bool UpdateSectionPaperSize();

  // Fields, as the host and the engine see them.
  bool lIsValid = false;
  bool lInitWindow = false;
  bool lConnected = false;
  gui::Window* oWindow = nullptr;
  bool lBkgndMode = false, lMetric = false, lCoords = false;
  int32_t nHPixelsPerInch = 96, nVPixelsPerInch = 96;
  int32_t nHPixelsPerUnit = 0, nVPixelsPerUnit = 0;
  uint32_t nWorkTool = 0;
  bool FieldWizard = false;
  std::shared_ptr<OutputDevice> oPrinter;
  std::optional<std::string> cRptFile;  // unset when no valid device was made
  std::string cDefaultDataPath;
  std::vector<SectionRef> aSections;
  uint32_t nSection = 0;
  rt::Array aNames = rt::Array::New();
  std::string cReportTitle, cReportComments, cPrintFile;
  bool lGridInches = false;
  double nHGrid = 0.0, nVGrid = 0.0;
  bool lGridOn = false, lSnapOn = false, lProofOn = false;
  rt::Value oEdit;  // kept for the designer, not used by the engine
  // --- The page loop: the device's callbacks during a print, preview or export run ---
  // PrintStart, PrintSetPage, PrintPageBody and PrintEnd; the other callbacks are not offered.
  bool Offers(OwnerCallback callback) const override;
  // Connects the data on first use, evaluates the expressions and starts every section. -1, or
  // -3 after an error (shown unless the device is quitting).
  int32_t PrintStart(PtrDevice& device) override;
  // Positions the report at the start of `page`: page 1 or a page not after the current one
  // restarts the sections; the pages before `page` are composed without being kept. Answers the
  // page reached (the last page when the body ends before), -2 for no page at all, -3 abort.
  int32_t PrintSetPage(PtrDevice& device, int32_t page) override;
  // Composes one page: page header, the sections' bodies as far as they fit, page footer.
  // -1 more pages follow, -2 the body ended on this page, -3 abort (error or quit).
  int32_t PrintPageBody(PtrDevice& device, bool print) override;
  // Ends every section, frees the run's cache and tells the owner window. Always -1.
  int32_t PrintEnd(PtrDevice& device) override;
  // Rebuilds the stack from the top-level sections (the first on top) and restarts every
  // section. Answers TRUE.
  bool CreateSectionStack();
  // Puts the section on top of the stack. Answers TRUE.
  bool PushSection(SectionRef section);
  // Takes sections off the stack until one may print; it becomes the current section (started
  // when `init`). FALSE, with the body marked ended, when the stack runs out.
  bool PopSection(bool init);
  // The run's cache of pens, brushes and fonts; null outside a run.
  GDIObjectCache* GDICache() const { return gdiCache_.get(); }

  // The state of a print run, kept by the print engine.
  SectionRef oCurSection;
  std::vector<SectionRef> aSectionStack;
  uint32_t nStacked = 0;
  bool lPopPending = false;
  bool lEOF = false;
  rt::Value ptrGDIObjs;  // the run's cache of pens, brushes and fonts
  int32_t nYieldAfter = kDefaultYield;
  int32_t nXPosition = 0, nYPosition = 0;
  // The position below the page-level bands of the current page (background, page header,
  // repeated group headers); -1 while they print. A band that does not fit there fits on no page.
  int32_t nPageBodyTop = -1;
  rt::ObjectRef oBkgndBand, oHeaderBand, oFooterBand;
  int32_t nPageNo = 0;
  bool lBodyDone = false;
  bool lSupport1OfN = false;
  rt::Array aSQLConnections = rt::Array::New();
  // The extra block of a version-2.001 file, as read (the engine does not interpret it).
  std::string cExtraBlock;

 private:
  std::shared_ptr<GDIObjectCache> gdiCache_;
  enum class PaperCopy { kForRun, kForDialog, kNoMargins };
  rt::Value DeviceValue() const;
  // Copies the first section's paper to the device; kForRun adds Support1ofN, kNoMargins
  // leaves out the margins.
  void CopyPaperToDevice(PaperCopy what);
  void FillRunDefaults(rt::Value& jobName, rt::Value& printFile, rt::Value& caption,
                       rt::Value& message) const;
  // True when the device's paper differs from the first section's.
  bool DeviceChangedPaper() const;
  bool RunPaperDialog(const char* dialog, PaperCopy what);
  // Connect2Source, PrepareData(TRUE) for every section, then ValidateExpressions.
  void ConnectSections(const std::string& rptPath);
  // Destroys the top-level sections that are not embedded, last to first, and forgets all.
  void DestroySections();
};

}  // namespace kw
