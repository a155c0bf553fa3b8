// The report as its sections, bands and objects see it: the settings they read, the state of a
// run that the page composition keeps in the report, and the few operations they ask of it. The
// report object derives from it; everything below the report sees only this face, so the layers
// under the report never include it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/EngineInterfaces.h"
#include "platform/runtime/Object.h"

namespace gui {
class Window;
}

namespace kw {

struct GDIObjectCache;

class ReportContext : public rt::Object {
 public:
  using SectionRef = std::shared_ptr<ReportSection>;

  static constexpr int32_t kDefaultYield = 100;

  // The output device, null before the report made one.
  OutputDevice* PrinterDevice() const { return oPrinter.get(); }
  // The section nSection, or null when there is none (a report without sections).
  virtual ReportSection* Section() const = 0;
  // Connects every section to its data once (see the report); FALSE after a failure, shown.
  virtual bool Connect2Source() = 0;
  // Creates a section of the named class with (this report, 0, parent); a class that does not
  // exist or is no section raises the error 4033 + name.
  virtual SectionRef CreateSection(const std::string& className, ReportSection* parent) = 0;
  // Appends a section read inside another one (child and embedded sections).
  virtual void AddSection(SectionRef section) = 0;
  // Puts the section on top of the run's section stack. Answers TRUE.
  virtual bool PushSection(SectionRef section) = 0;
  // The run's cache of pens, brushes and fonts; null outside a run.
  virtual GDIObjectCache* GDICache() const = 0;

  // Settings of the report, read by its sections.
  bool lConnected = false;
  gui::Window* oWindow = nullptr;
  bool lBkgndMode = false;
  int32_t nHPixelsPerInch = 96, nVPixelsPerInch = 96;
  std::shared_ptr<OutputDevice> oPrinter;
  std::vector<SectionRef> aSections;
  uint32_t nSection = 0;
  int32_t nYieldAfter = kDefaultYield;

  // The state of a print run, kept by the print engine.
  std::vector<SectionRef> aSectionStack;
  uint32_t nStacked = 0;
  bool lEOF = false;
  int32_t nXPosition = 0, nYPosition = 0;
  // The position below the page-level bands of the current page (background, page header,
  // repeated group headers); -1 while they print. A band that does not fit there fits on no page.
  int32_t nPageBodyTop = -1;
  rt::ObjectRef oBkgndBand, oHeaderBand, oFooterBand;
  int32_t nPageNo = 0;
};

}  // namespace kw
