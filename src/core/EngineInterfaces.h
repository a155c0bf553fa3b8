// What the report core calls on the parts the print engine supplies: the output device and the
// sections. The core creates both by class name through the runtime's class registry: the
// device as the class "PtrDevice", each section by the class name its file entry holds. A class
// registered under such a name must derive from the matching role below.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "platform/runtime/Object.h"

namespace gui {
class Window;
}

namespace kw {

class ReportContext;
class ReportFile;

// What a section's reader gets: the open file positioned at the section's records and the
// values of the report read.
struct SectionReadArgs {
  ReportFile& file;
  ReportContext& report;
  double hScale = 1;  // design to screen pixels, horizontally
  double vScale = 1;
  std::string dataPath;  // the report's default data folder
  std::string rptPath;   // the report file's folder
  rt::Value tableOverrides;
  // Sections nested in sections being read (a child section's reader passes depth + 1); readers
  // refuse to go deeper than kMaxSectionDepth, so a damaged file cannot exhaust the stack.
  int depth = 0;
};

inline constexpr int kMaxSectionDepth = 32;

// The section role. Sections are created with the arguments (the report, 0, the parent section
// or a null object); 0 asks for no bands of their own.
class ReportSection : public rt::Object {
 public:
  // Reads the section's records (section record, data source, bands, groups, variables, child
  // sections) from the file; errors are raised to the reader's guarded region.
  virtual bool ImportCfg(const SectionReadArgs& args) = 0;
  // Stacks the section's bands one below the other in design space.
  virtual void CalcBandPosition() = 0;
  // Compiles the section's expressions; failures are shown, not raised.
  virtual bool InitExpressions() = 0;
  // Connects the data source (TRUE without one).
  virtual bool Connect2Source(gui::Window* owner, const std::string& dataPath,
                              const std::string& rptPath) = 0;
  // Prepares the data (TRUE without a data source).
  virtual bool PrepareData(bool connect) = 0;
  // Evaluates the section's expressions once.
  virtual bool ExecuteExpressions() = 0;
  // Destroys bands, groups, child sections and the data source.
  virtual bool Destroy() = 0;
  // The parent section, or null for a top-level section.
  virtual ReportSection* ParentSection() const = 0;
};

// The output device role: the class "PtrDevice", created with (owner window as a pointer value
// or NIL, the report). It keeps the report weakly, as SetReportOwner does.
class OutputDevice : public rt::Object {
 public:
  // FALSE when the device could not be set up; every other operation then declines.
  virtual bool IsValid() const = 0;
  // TRUE makes the print dialog offer no choice to print only a selection.
  virtual bool SetNoSelection(bool on) = 0;
  // The object whose print callbacks the device calls. The report owns its device, so the
  // device keeps its owner weakly (a strong reference would keep both alive for ever).
  virtual bool SetReportOwner(const rt::ObjectRef& owner) = 0;
  // Reads the device block from the stream's current position with plain reads (never
  // descrambled) and leaves the stream after it; raises an error (language text 4097) when the
  // stored settings cannot be taken over. `header` is the file's first 20 bytes as stored.
  virtual bool ImportCfg(const std::string& header, std::istream& file) = 0;
  // TRUE while a preview is shown.
  virtual bool InPreview() const = 0;
  // Asks the preview to end; FALSE while it is busy.
  virtual bool QuitPreview(bool force) = 0;
};

// Class names the core refers to.
inline constexpr const char* kDeviceClass = "PtrDevice";
inline constexpr const char* kSummarySectionClass = "kwSummarySection";
inline constexpr const char* kEmbeddedSectionClass = "kwEmbeddedSection";
inline constexpr const char* kEmbeddedCTSectionClass = "kwEmbeddedCTSection";

}  // namespace kw
