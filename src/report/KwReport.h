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
#include "core/ReportContext.h"
#include "engine/ReportOwner.h"
#include "platform/runtime/Object.h"

namespace kw {

class ReportFile;
struct GDIObjectCache;

class KwReport : public ReportContext, public ReportOwner {
  RT_DECLARE_CLASS()

 public:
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
  // once when already connected. An error shows one error dialog and answers FALSE; a table that
  // cannot be opened (its message shown) answers FALSE too. Either leaves the report
  // unconnected, so a later call tries again.
  bool Connect2Source() override;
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
  SectionRef CreateSection(const std::string& className, ReportSection* parent) override;
  // Appends a section read inside another one (child and embedded sections).
  void AddSection(SectionRef section) override;

  // Makes the device this report's and points its callbacks here; answers TRUE.
  bool SetPrinterDevice(std::shared_ptr<OutputDevice> device);
  // Stores n as nYieldAfter; a value below 1 stores the default 100. Answers n.
  int32_t SetYieldAfter(int32_t n);
  const std::vector<SectionRef>& Sections() const { return aSections; }
  // The section nSection, or null when there is none (a report without sections).
  ReportSection* Section() const override;
  const std::string& ReportTitle() const { return cReportTitle; }
  const std::string& ReportDescription() const { return cReportComments; }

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

  // --- Host overrides, forwarded to one section ---
  // Every method below picks its section with GetSection (by name "_GetSection"): nSection NIL or
  // 0 is the first body section (the second section when the first is a title section), 1..n
  // that element of aSections (title, summary, child and embedded sections included, in reading
  // order), anything else (negative, beyond the last, not a number) no section. With no section,
  // or a section that lacks the operation, a method changes nothing and answers its default:
  // "" for texts, 0 for numbers, FALSE for logicals and the page setters, NIL for a value.
  // Otherwise it answers what the section's operation of the same name answers; the section
  // passes the data settings on to its data source and the variable settings to its variables.
  // The forms without a section number (by name also as accesses and assigns: FilterExpression,
  // SeekExpression, WhileExpression, StartRec) work on the default section.
  ReportSection* GetSection(const rt::Value& nSection = {}) const;
  // The filter text; setting one compiles it at once when the report is connected (a text that
  // does not compile is shown and every record passes), else when it connects.
  std::string GetFilterExpression(const rt::Value& nSection = {}) const;
  bool SetFilterExpression(const std::string& filter, const rt::Value& nSection = {});
  // The seek value's expression: the root table starts at the first record whose index key is
  // at or after its value (the table needs an index).
  std::string GetSeekExpression(const rt::Value& nSection = {}) const;
  bool SetSeekExpression(const std::string& seek, const rt::Value& nSection = {});
  // The while condition: the records end at the first one for which it is not TRUE.
  std::string GetWhileExpression(const rt::Value& nSection = {}) const;
  bool SetWhileExpression(const std::string& cond, const rt::Value& nSection = {});
  // The record number the root table starts at (0: none); `record` is taken as a 32-bit integer.
  int32_t GetStartRec(const rt::Value& nSection = {}) const;
  bool SetStartRec(const rt::Value& record, const rt::Value& nSection = {});
  // Index file and tag of the root table (an empty tag: natural order).
  bool SetIndex(const std::string& indexFile, const std::string& tag,
                const rt::Value& nSection = {});
  // Sort keys "NAME [ASC|DESC], ..." (full field names, a child table's fields too), applied at
  // the next run; `unique` (NIL: FALSE) is passed on and the file's unique flag is kept.
  bool SetSortOrder(const std::string& sortOrder, const rt::Value& unique = {},
                    const rt::Value& nSection = {});
  std::string GetSortOrderText(const rt::Value& nSection = {}) const;
  bool GetSortOrderUnique(const rt::Value& nSection = {}) const;
  // The section's own report variables: their count, the name of the nIndex-th (from 1; note
  // the section number comes first), and by name (blanks around and case ignored) the value
  // and the initial and update expressions. A value set survives every reset (the initial
  // expression is dropped); an expression may be a text (compiled at once when connected) or a
  // codeblock.
  int32_t GetVariableCount(const rt::Value& nSection = {}) const;
  std::string GetVariableName(const rt::Value& nSection, const rt::Value& nIndex) const;
  rt::Value GetVariableValue(const std::string& name, const rt::Value& nSection = {}) const;
  bool SetVariableValue(const std::string& name, const rt::Value& value,
                        const rt::Value& nSection = {});
  std::string GetVarInitExpression(const std::string& name, const rt::Value& nSection = {}) const;
  bool SetVarInitExpression(const std::string& name, const rt::Value& expression,
                            const rt::Value& nSection = {});
  std::string GetVarUpdateExpression(const std::string& name, const rt::Value& nSection = {}) const;
  bool SetVarUpdateExpression(const std::string& name, const rt::Value& expression,
                              const rt::Value& nSection = {});
  // Page setters: write one paper field of the section and answer the value written (FALSE with
  // no section). Sizes and margins are inches; the paper size is a Windows paper code (256: by
  // width and length). Neither the bands nor the device change until the next run copies the
  // first section to the device.
  rt::Value SetLandscape(const rt::Value& landscape, const rt::Value& nSection = {});
  rt::Value SetPaperSize(const rt::Value& size, const rt::Value& nSection = {});
  rt::Value SetPaperBin(const rt::Value& bin, const rt::Value& nSection = {});
  rt::Value SetPaperLength(const rt::Value& inches, const rt::Value& nSection = {});
  rt::Value SetPaperWidth(const rt::Value& inches, const rt::Value& nSection = {});
  rt::Value SetTopMargin(const rt::Value& inches, const rt::Value& nSection = {});
  rt::Value SetLeftMargin(const rt::Value& inches, const rt::Value& nSection = {});
  rt::Value SetBottomMargin(const rt::Value& inches, const rt::Value& nSection = {});
  rt::Value SetRightMargin(const rt::Value& inches, const rt::Value& nSection = {});
  // Offers driver, file, index file and tag (NIL leaves one as it is) to the table named
  // tableName (compared with the table's name in upper case) in every section, first to last;
  // TRUE at the first section whose tables took them, FALSE when none did. Takes effect when the
  // tables are connected.
  bool SetTableAttributes(const std::string& tableName, const rt::Value& driver,
                          const rt::Value& table, const rt::Value& indexFile,
                          const rt::Value& indexTag);
  // Connects the report and lets the user edit `expression` in the expression builder over
  // owner, with the section's tables, fields and variables. The five options (NIL: TRUE) are
  // allow-empty, must-be-logical, offer functions, offer variables, validate. Answers the
  // accepted text, or `expression` unchanged (cancelled, no section, no dialog).
  rt::Value ExpressionBuilder(const rt::Value& owner, const rt::Value& title,
                              const rt::Value& expression, const rt::Value& allowEmpty = {},
                              const rt::Value& logical = {}, const rt::Value& functions = {},
                              const rt::Value& variables = {}, const rt::Value& validate = {},
                              const rt::Value& nSection = {});
  // TRUE makes every run count its pages first, so "page N of M" can print M.
  bool Support1ofN() const { return lSupport1OfN; }
  bool SetSupport1ofN(bool on) {
    lSupport1OfN = on;
    return true;
  }

  // Fields, as the host and the engine see them (those its sections read are ReportContext's).
  bool lIsValid = false;
  bool lInitWindow = false;
  bool lMetric = false, lCoords = false;
  int32_t nHPixelsPerUnit = 0, nVPixelsPerUnit = 0;
  uint32_t nWorkTool = 0;
  bool FieldWizard = false;
  std::optional<std::string> cRptFile;  // unset when no valid device was made
  std::string cDefaultDataPath;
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
  // The pages run through without being kept are cleared only in PrintSetPage.
  bool ClearsOnlyWhilePositioned() const override { return true; }
  // Rebuilds the stack from the top-level sections (the first on top) and restarts every
  // section. Answers TRUE.
  bool CreateSectionStack();
  // Puts the section on top of the stack. Answers TRUE.
  bool PushSection(SectionRef section) override;
  // Takes sections off the stack until one may print; it becomes the current section (started
  // when `init`). FALSE, with the body marked ended, when the stack runs out.
  bool PopSection(bool init);
  // The run's cache of pens, brushes and fonts; null outside a run.
  GDIObjectCache* GDICache() const override { return gdiCache_.get(); }

  // The rest of a print run's state, kept by the print engine.
  SectionRef oCurSection;
  bool lPopPending = false;
  rt::Value ptrGDIObjs;  // the run's cache of pens, brushes and fonts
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
  // Connect2Source, PrepareData(TRUE) for every section, then ValidateExpressions; sets
  // lConnected. FALSE, unconnected, at the first section whose Connect2Source answers FALSE.
  bool ConnectSections(const std::string& rptPath);
  // Destroys the top-level sections that are not embedded, last to first, and forgets all.
  void DestroySections();
  // The by-name call of a section operation: NIL when there is no section or it lacks the
  // method.
  rt::Value SectionCall(const rt::Value& nSection, const char* method, rt::Args args) const;
  rt::Value SectionGet(const rt::Value& nSection, const char* access) const;
  rt::Value SetPaperField(const rt::Value& nSection, const char* field, const rt::Value& value);
  rt::Value SetMargin(const rt::Value& nSection, size_t which, const rt::Value& inches);
};

// Adds the host overrides above to the report's by-name table (the class's start-up).
void DescribeHostOverrides(rt::ClassInfo& c);

// Joins the registration of the class KwReport by name to the class-registration step of the
// library's start-up. Call before Library::Startup.
void AddReportStartupSteps();

}  // namespace kw
