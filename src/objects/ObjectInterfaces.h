// What the report objects need of the parts that drive them: the output device's three device
// contexts, the section's expression compiler, the reading position in the definition file and,
// for the embedded-section frame, the section it holds. The print engine implements these roles;
// the objects never reach up into it otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "core/EngineInterfaces.h"
#include "data/DataRoles.h"
#include "platform/runtime/Value.h"

namespace gdi {
class DC;
}

namespace kw {

class ReportContext;
class ReportFile;

// The output device as the objects see it during a run.
class DrawDevice {
 public:
  virtual ~DrawDevice() = default;
  // The context drawn into: the printer's in a print run, the page recording otherwise; null
  // when none is set.
  virtual gdi::DC* DeviceContext() const = 0;
  // The context every text line is fitted and measured on; null when none is set.
  virtual gdi::DC* PrinterDeviceContext() const = 0;
  // The screen context on which lines are measured again for placing in preview and export;
  // null in a print run.
  virtual gdi::DC* ScreenDeviceContext() const = 0;
  // The printable width in logical pixels.
  virtual int32_t LogPrintAreaWidth() const = 0;
  // True while the pages are only counted: nothing drawn is kept, only the room objects take.
  virtual bool CountingPages() const { return false; }
  // Logical pixels to the inch of the report's coordinates, in which fonts sized in points and
  // indents in twips are set (96 unless the device says otherwise).
  virtual int32_t LogPixelsPerInchX() const { return 96; }
  virtual int32_t LogPixelsPerInchY() const { return 96; }
};

// A device made of contexts someone else owns (tests, measuring callers, adapters).
class FixedDrawDevice : public DrawDevice {
 public:
  FixedDrawDevice(gdi::DC* target, gdi::DC* printer, gdi::DC* screen, int32_t printAreaWidth = 0)
      : target_(target), printer_(printer), screen_(screen), width_(printAreaWidth) {}
  gdi::DC* DeviceContext() const override { return target_; }
  gdi::DC* PrinterDeviceContext() const override { return printer_; }
  gdi::DC* ScreenDeviceContext() const override { return screen_; }
  int32_t LogPrintAreaWidth() const override { return width_; }

 private:
  gdi::DC* target_;
  gdi::DC* printer_;
  gdi::DC* screen_;
  int32_t width_;
};

// Adapts any device class that offers the four accessors by those names (the engine's output
// device does, and the optional ones too) without this folder depending on it.
template <class Device>
class DrawDeviceOf : public DrawDevice {
 public:
  explicit DrawDeviceOf(const Device& device) : device_(device) {}
  gdi::DC* DeviceContext() const override { return device_.DeviceContext(); }
  gdi::DC* PrinterDeviceContext() const override { return device_.PrinterDeviceContext(); }
  gdi::DC* ScreenDeviceContext() const override { return device_.ScreenDeviceContext(); }
  int32_t LogPrintAreaWidth() const override { return device_.LogPrintAreaWidth(); }
  bool CountingPages() const override {
    if constexpr (requires { device_.CountingPages(); })
      return device_.CountingPages();
    else
      return false;
  }
  int32_t LogPixelsPerInchX() const override {
    if constexpr (requires { device_.LogPixelsPerInchX(); })
      return device_.LogPixelsPerInchX();
    else
      return DrawDevice::LogPixelsPerInchX();
  }
  int32_t LogPixelsPerInchY() const override {
    if constexpr (requires { device_.LogPixelsPerInchY(); })
      return device_.LogPixelsPerInchY();
    else
      return DrawDevice::LogPixelsPerInchY();
  }

 private:
  const Device& device_;
};

// The section's expression compiler (ExpressionCompiler: ExpBlk answers the block of a text, or
// NIL when the text is empty, does not compile or fails its trial) is the one role the data
// layer declares, so that a section implements a single compiler for objects and variables.

// What an embedded section offers the frame that holds it. Section classes that can be embedded
// derive from this role as well as from ReportSection.
class EmbeddedSectionRole {
 public:
  virtual ~EmbeddedSectionRole() = default;
  // Takes the area (DC coordinates) as its page area and restarts its data from the first
  // record. Answers TRUE.
  virtual bool PrintInit(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  // Prints the background band and as many records as fit into the area; -1 when the area is
  // full, -2 when the data has ended.
  virtual int32_t PrintPageBody(bool print) = 0;
};

// Where an object's records are read from and how design pixels become logical pixels.
struct ObjectReadArgs {
  ReportFile& file;
  ReportContext* report = nullptr;  // may be null for objects read outside a report
  double hScale = 1;
  double vScale = 1;
  // Vertical design offset of the band in the stacked design layout; kept out of the scaling.
  int32_t yOffset = 0;
  std::string dataPath;  // joined directly in front of file names
  std::string rptPath;
  rt::Value overrides;  // the host's table overrides
  // Nesting depth of the section being read; an embedded section reads at depth + 1.
  int depth = 0;
};

// The object arguments of a band being read by a section: its file, report, scales, folders and
// overrides, with the band's vertical design offset.
inline ObjectReadArgs ObjectArgsOf(const SectionReadArgs& a, int32_t yOffset) {
  return ObjectReadArgs{a.file,     &a.report, a.hScale,         a.vScale, yOffset,
                        a.dataPath, a.rptPath, a.tableOverrides, a.depth};
}

}  // namespace kw
