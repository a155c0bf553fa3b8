// A report section with its layout: the bands it prints per page, per group and per record,
// its groups, paper and margins, column or label layout, print-when and trigger expressions.
// Every other section class derives from it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ReportContext.h"
#include "engine/kwBand.h"
#include "engine/kwBaseSection.h"
#include "engine/kwGroup.h"

namespace kw {

inline constexpr int32_t kSectionReadState = 4127;
inline constexpr int32_t kSectionCompileState = 4139;
inline constexpr int kSectionPrintWhenErrorText = 4028;
inline constexpr int kTriggerErrorText = 4036;

// Bands of a new section (kwSection band flags).
enum NewSectionBands : int32_t {
  kNewHeaderFooter = 1,  // page header and page footer
  kNewDetail = 2,
  kNewSummary = 4,
};

class PtrDevice;
class kwDataSource;

// The block that stands for a print-when or trigger expression a section does not have: it
// answers TRUE. One block serves every section, so that a page count can tell it from others.
const rt::Value& SectionTrueBlock();

class kwSection : public kwBaseSection {
  RT_DECLARE_CLASS()
 public:
  kwSection() = default;
  ~kwSection() override;

  // Makes a section from the by-name arguments (report, band flags, parent or a null object)
  // and runs Init. Answers null when the first argument is not a report.
  template <class T>
  static rt::ObjectRef Make(rt::Args args);

  // Base Init, then the page settings of the parent, else of the report's last top-level
  // section that is not embedded, else of the output device with 1-inch margins; no columns;
  // print-when always TRUE. With band flags, the bands of a new section.
  void Init(ReportContext* report, int32_t bandFlags, kwBaseSection* parent);

  // Reads the section block: section record, data source, background band, bands, groups,
  // variables and child sections. Damaged input raises to the reader's guarded region.
  bool ImportCfg(const SectionReadArgs& args) override;
  // Stacks the bands one below the other with an 18-pixel caption bar under each, moving their
  // objects along, and sizes the background band to the paper's print height.
  void CalcBandPosition() override;
  // Base part, then background band, bands, groups, child sections, print-when and trigger.
  bool InitExpressions() override;
  // Base part, then background band, bands and groups.
  bool ExecuteExpressions() override;
  // Destroys bands, groups and child sections, then the base part. Answers TRUE.
  bool Destroy() override;

  // The first foreground band of `type`, or null (the background band is never found).
  kwBand* GetForegroundBandFromType(int32_t type) const;
  bool HasForegroundBand(int32_t type) const { return GetForegroundBandFromType(type) != nullptr; }
  // TRUE when the print-when expression gives TRUE (a failing one counts as TRUE).
  bool PrintWhenTrue();

  // --- Page composition during a run (the report's page loop calls these) ---
  // Once per run: takes the page header, body and footer bands, resets the variables, prepares
  // the data for the run and attaches each group's header and footer band. Answers TRUE.
  virtual bool PrintStart(PtrDevice& device);
  // At every restart of the section stack: variables reset, data back to its first record.
  virtual bool PrintRestart();
  // Whether the section may print now: a resumed parent steps on to the record that started the
  // child; any other section goes to its first record and answers its print-when expression
  // (FALSE as well when it has no records).
  virtual bool Ok2Print();
  // The section becomes the current one: installs its page bands, paper and margins when it
  // has a page header of its own (or is the report's first section) and, unless it is being
  // resumed, starts its bands and groups. The area is used by embedded sections only. TRUE.
  virtual bool PrintInit(int32_t x, int32_t y, int32_t width, int32_t height);
  // Background band, page header band and repeated group headers at the top of the page. -1.
  virtual int32_t PrintPageHeader(bool print);
  // Prints records from the current position: -1 the page is full, -2 the section is finished
  // (or handed over to a triggered child section).
  virtual int32_t PrintPageBody(bool print);
  // The report's page footer band at the bottom of the print area. -1.
  virtual int32_t PrintPageFooter(bool print);
  // The summary band after the last record: -1 when it does not fit on this page, else -2.
  virtual int32_t PrintPostBody(bool print);
  // End of a run: forgets the bands taken at PrintStart. TRUE.
  virtual bool PrintEnd(PtrDevice& device);
  // TRUE when the band may print at the current position (a band on an empty page always may);
  // in a columns-down layout a band that does not fit moves the position to the next column.
  virtual bool BandWillFit(kwBand& band);
  // Prints the band at the report's position and moves the position below it (eject, column
  // and label steps included). Answers TRUE.
  virtual bool PrintBand(kwBand& band, bool print, bool column);
  // Moves to the next column: TRUE when it did; FALSE at the last column (back to column 1) or
  // when nothing was printed in this column yet.
  bool SetNextPrintColumn();
  // Writes the print state expressions read (page, page count, ends, groups, device). TRUE.
  bool SetReportVariables();
  // Repeated group headers of the enclosing sections, then this section's: FALSE when one did
  // not fit.
  bool PrintPageGroupHeaders(bool print);
  // Footers of the groups that ended, innermost first, each on the group's last record: FALSE
  // when one did not fit or continues on the next page.
  bool PrintPendingGroupFooters(bool print);
  // Headers of the groups that begin, outermost first: FALSE as for the footers.
  bool PrintPendingGroupHeaders(bool print);
  // Pushes the section and every child whose trigger value changed on the report's stack: TRUE
  // when a child was pushed.
  bool ProcessTriggers();
  // Marks the groups that break at the record reached: TRUE when none broke.
  bool ValidateGrouping();
  // Column pitch in the report's horizontal pixels, rounded.
  int32_t ColumnPitch() const;

  // Where the section's body stands: its data position (empty when the data cannot tell it),
  // the bands other than the detail band finished and the detail copies of the current record.
  struct BodyMark {
    std::vector<int64_t> position;
    uint64_t bandsDone = 0;
    int32_t detailCopies = 0;
    bool operator==(const BodyMark&) const = default;
  };
  BodyMark CurrentBodyMark() const;
  // TRUE when the body went on since the mark: its data moved, a band finished, or the detail
  // band holds a text that continues.
  bool MovedSince(const BodyMark& mark) const;

  // --- What a host may change before printing ---
  // Data-source settings, passed on by name to the data source when it offers them; without a
  // data source or the operation the access answers "" / 0 / FALSE and the assign FALSE.
  std::string FilterExpression() const;
  bool SetFilterExpression(const std::string& text);
  std::string SeekExpression() const;
  bool SetSeekExpression(const std::string& text);
  std::string WhileExpression() const;
  bool SetWhileExpression(const std::string& text);
  int32_t StartRecord() const;
  bool SetStartRecord(int32_t record);
  bool SetIndex(const std::string& indexFile, const std::string& tag);
  bool SetSortOrder(const std::string& sortOrder, bool unique);
  std::string SortOrderText() const;
  bool SortOrderUnique() const;
  // The background band alone while the report draws backgrounds only, else every other band.
  std::vector<kwBand*> Bands() const;
  // TRUE when a named label layout is chosen (neither the standard nor the user-defined one).
  bool FixedLabelSection() const;
  // Height of one label row in the report's vertical pixels, rounded.
  int32_t TotalLabelHeight() const;
  // The section's own variables, found by name (blanks around and case ignored); first wins.
  size_t VariableCount() const { return aVars.size(); }
  std::string GetVariableName(int32_t n) const;  // 1-based; "" outside the list
  kwVariable* FindVariable(const std::string& name) const;
  rt::Value GetVariableValue(const std::string& name) const;
  std::string GetVarInitExpression(const std::string& name) const;
  std::string GetVarUpdateExpression(const std::string& name) const;
  // The value becomes the variable's value and its reset value; its initial expression goes.
  bool SetVariableValue(const std::string& name, const rt::Value& value);
  // A text replaces the expression (compiled at once when the report is connected, else when it
  // connects); a block replaces the compiled expression and empties the text; other values
  // change nothing. FALSE only when no variable has the name.
  bool SetVarInitExpression(const std::string& name, const rt::Value& expression);
  bool SetVarUpdateExpression(const std::string& name, const rt::Value& expression);
  // Connects the report, then lets the user edit the expression in the expression builder
  // (class kwExpBuilderDlg, created by name). Answers the accepted text, or `expression`
  // unchanged when the dialog was cancelled or is not available.
  std::string ExpressionBuilder(const rt::Value& owner, const std::string& title,
                                const std::string& expression, bool allowEmpty = true,
                                bool logical = true, bool functions = true, bool variables = true,
                                bool validate = true);

  std::string cTriggerExp;
  rt::Value bTriggerBlk;
  rt::Value uTriggerValue;
  std::string cPrintWhen;
  rt::Value bPrintWhen;
  BandRef oBkgndBand;
  std::vector<BandRef> aBands;
  bool lHdrFtrBands = false;
  std::vector<GroupRef> aGroups;
  std::array<double, 4> aMargins{1, 1, 1, 1};  // top, left, bottom, right (inches)
  int32_t nPaperSize = 0;
  int32_t nPaperBin = 0;
  double nPaperLength = 0;  // with size 256 the upright sheet's, as the device holds it
  double nPaperWidth = 0;
  bool lLandscape = false;
  // The paper's length down the page in inches: the width of a size given by width and length
  // in landscape, nPaperLength otherwise.
  double PageLengthInches() const;
  std::string cColLabelName;
  uint32_t nColCount = 0;
  double nColHeight = 0;
  double nColWidth = 0;
  double nColHGap = 0;
  double nColVGap = 0;
  bool lColPrintAcross = false;
  int32_t nColsPerRec = 1;
  int32_t nPixels2Top = 0;
  int32_t nPixels2Left = 0;
  // Per-run state of the page composer.
  bool lSectionEOF = false;
  int32_t nPaperHPixels = 0;
  kwBand* oPageHeaderBand = nullptr;
  kwBand* oDetailBand = nullptr;
  kwBand* oPageFooterBand = nullptr;
  int32_t nChildSections = 0;
  bool lTriggeredSection = false;
  int32_t nGroupCount = 0;
  uint32_t nCol = 1;
  int32_t nColumnTop = 0;
  // Bands of the body, the detail band apart, finished since the run started.
  uint64_t nBodyBandsDone = 0;
  // While the pages are counted for the page count alone, the variables are updated only when
  // `on` is FALSE; set by the report when such a pass starts (see CountingSeesNoVariable).
  void SetCountWithoutUpdates(bool on) { countWithoutUpdates_ = on; }

  // The report's output device, and the data source as the standard one and as a record cursor;
  // null when it is none. Each cast is kept for the object it was made for: the page loop asks
  // several times per record.
  PtrDevice* RunDevice() const;
  kwDataSource* StandardSource() const;
  RecordCursor* SourceCursor() const;
  // The page footer band the report holds for the page (null when none), and its height.
  kwBand* ReportFooterBand() const;
  int32_t ReportFooterHeight() const;

 protected:
  // Reads the section record into the layout fields.
  void ReadSectionRecord(ReportFile& file);
  // Copies the page settings of another section.
  void CopyPageSettings(const kwSection& from);
  // By-name access, assign and method of the data source, when it offers them.
  rt::Value DataSourceGet(const char* name) const;
  bool DataSourcePut(const char* name, const rt::Value& value);
  bool DataSourceCall(const char* name, rt::Args args);

 private:
  // A cast and the object it was made from (held weakly, so that no other object can take its
  // place unnoticed).
  template <class T>
  struct KeptCast {
    std::weak_ptr<void> owner;
    const void* raw = nullptr;
    T* cast = nullptr;
    template <class From>
    T* Of(const std::shared_ptr<From>& ref) {
      if (ref.get() != raw || owner.owner_before(ref) || ref.owner_before(owner)) {
        owner = ref;
        raw = ref.get();
        cast = dynamic_cast<T*>(ref.get());
      }
      return cast;
    }
  };
  mutable KeptCast<PtrDevice> deviceCast_;
  mutable KeptCast<kwDataSource> standardCast_;
  mutable KeptCast<RecordCursor> cursorCast_;
  mutable KeptCast<kwBand> footerCast_;
  bool countWithoutUpdates_ = false;
  // What SetReportVariables wrote for the record the loop stands on, and the count of the
  // state's writes then; valid only inside the record loop of PrintPageBody.
  struct HeldState {
    bool valid = false;
    uint64_t writes = 0;
    int32_t page = 0;
    bool reportEnd = false;
    bool sectionEnd = false;
  };
  HeldState held_;
  // Marks the state as this section just wrote it.
  void HoldReportVariables();
  // SetReportVariables past its test of the held state: writes what differs.
  [[gnu::noinline]] bool WriteReportVariables();
};

// TRUE when a pass that only counts the report's pages can leave the variables' updates out:
// every section, band, group, variable, data source and object of the report is of a kind whose
// expressions are known, none of the expressions that pass evaluates reads a report variable or
// can change anything (a user function, an assignment, a block made outside the compiler), and
// every update only computes its value. Anything else answers FALSE.
bool CountingSeesNoVariable(const ReportContext& report);

// Adds the page-composition operations of a section class by name (PrintBand, BandWillFit,
// PrintPageBody, ...), each with the arguments of its member function.
void DescribePageComposition(rt::ClassInfo& c);

// Registers the band, group and section classes by name (kwBand, kwGroup, kwBaseSection,
// kwSection, kwTitleSection, kwSummarySection, kwEmbeddedSection), so report files can name
// them, and installs the factory of the sections charts read. Idempotent; belongs to start-up.
void RegisterSectionClasses();
// Joins RegisterSectionClasses to the class-registration step of the library's start-up.
void AddSectionStartupSteps();

template <class T>
rt::ObjectRef kwSection::Make(rt::Args args) {
  ReportContext* report = nullptr;
  if (!args.empty() && args[0].IsObject())
    report = dynamic_cast<ReportContext*>(args[0].AsObject().get());
  if (!report) return nullptr;
  const int32_t flags = args.size() > 1 ? args[1].AsLong() : 0;
  kwBaseSection* parent = nullptr;
  if (args.size() > 2 && args[2].IsObject())
    parent = dynamic_cast<kwBaseSection*>(args[2].AsObject().get());
  auto section = std::make_shared<T>();
  section->Init(report, flags, parent);
  return section;
}

}  // namespace kw
