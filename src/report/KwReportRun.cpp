// The report's entry points for a run: each copies the paper of the first section to the output
// device and hands over to the device's own Print, PrintPreview or PrintExport. The device and
// the sections are reached by name only, so the core does not depend on the engine's classes.
#include <array>
#include <cmath>

#include "core/LanguageLibrary.h"
#include "core/TempFiles.h"
#include "report/KwReport.h"

namespace kw {

namespace {

constexpr int32_t kCustomPaperSize = 256;
constexpr const char* kDefaultJobName = "Kwerto Report";

rt::Value Get(const rt::Value& o, const char* name) {
  return rt::IVarGet(o, rt::Symbol(name));
}

void Put(const rt::Value& o, const char* name, const rt::Value& v) {
  rt::IVarPut(o, rt::Symbol(name), v);
}

// Inches to the device's tenths of a millimetre, rounded half away from zero and kept within
// the 32-bit range the device takes.
rt::Value TenthsMm(const rt::Value& inches) {
  double v = std::round(inches.AsDouble() * 254.0);
  if (!(v == v)) v = 0;
  if (v > 2147483647.0) v = 2147483647.0;
  if (v < -2147483648.0) v = -2147483648.0;
  return rt::Value(static_cast<int32_t>(v));
}

bool IsCustomSize(const rt::Value& section) {
  return Get(section, "nPaperSize").AsLong() == kCustomPaperSize;
}

}  // namespace

rt::Value KwReport::DeviceValue() const {
  return oPrinter ? rt::Value(rt::ObjectRef(oPrinter)) : rt::Value::NullObject();
}

void KwReport::CopyPaperToDevice(PaperCopy what) {
  if (aSections.empty() || !oPrinter) return;
  const rt::Value section{rt::ObjectRef(aSections.front())};
  const rt::Value device = DeviceValue();
  Put(device, "PaperSize", Get(section, "nPaperSize"));
  Put(device, "Landscape", Get(section, "lLandscape"));
  Put(device, "DefaultPaperSource", Get(section, "nPaperBin"));
  if (what != PaperCopy::kNoMargins) {
    rt::Value margins = Get(section, "aMargins");
    static constexpr std::array<const char*, 4> kMargins = {"TopMargin", "LeftMargin",
                                                            "BottomMargin", "RightMargin"};
    if (margins.IsArray()) {
      const rt::Array a = margins.AsArray();
      for (size_t i = 0; i < kMargins.size() && i < a.Len(); ++i)
        Put(device, kMargins[i], a.At(i + 1));
    }
  }
  if (what == PaperCopy::kForRun) Put(device, "Support1ofN", rt::Value(lSupport1OfN));
  if (IsCustomSize(section)) {
    Put(device, "PaperWidth", TenthsMm(Get(section, "nPaperWidth")));
    Put(device, "PaperLength", TenthsMm(Get(section, "nPaperLength")));
  }
}

void KwReport::FillRunDefaults(rt::Value& jobName, rt::Value& printFile, rt::Value& caption,
                               rt::Value& message) const {
  if (jobName.IsNil()) jobName = rt::Value(std::string(kDefaultJobName));
  if (printFile.IsNil()) printFile = rt::Value(ReportPrintFile(cPrintFile, cRptFile.value_or("")));
  if (caption.IsNil()) caption = rt::Value(kwLangString(4746) + cRptFile.value_or(std::string()));
  if (message.IsNil()) message = rt::Value(kwLangString(4739));
}

rt::Value KwReport::Print(rt::Value jobName, rt::Value printFile, rt::Value caption,
                          rt::Value message) {
  // The print box tells what is under way: printing, not the export text of the other runs.
  if (message.IsNil()) message = rt::Value(kwLangString(4747));
  FillRunDefaults(jobName, printFile, caption, message);
  if (!oPrinter) return {};
  CopyPaperToDevice(PaperCopy::kForRun);
  std::array<rt::Value, 6> args = {jobName, printFile,        caption,
                                   message, rt::Value(false), rt::Value(false)};
  rt::Send(DeviceValue(), rt::Symbol("Print"), args);
  return {};
}

rt::Value KwReport::PrintPreview(rt::Value jobName, rt::Value printFile, rt::Value caption,
                                 rt::Value message, const rt::Value& modal,
                                 const rt::Value& showCmd, const rt::Value& zoom,
                                 const rt::Value& previewClass) {
  FillRunDefaults(jobName, printFile, caption, message);
  if (!oPrinter) return {};
  CopyPaperToDevice(PaperCopy::kForRun);
  std::array<rt::Value, 10> args = {jobName, printFile,        caption,          message,
                                    modal,   rt::Value(false), rt::Value(false), showCmd,
                                    zoom,    previewClass};
  rt::Send(DeviceValue(), rt::Symbol("PrintPreview"), args);
  return {};
}

rt::Value KwReport::PrintExport(const rt::Value& caption, const rt::Value& message,
                                rt::Value exportWith, rt::Value printFile) {
  if (printFile.IsNil()) printFile = rt::Value(ReportPrintFile(cPrintFile, cRptFile.value_or("")));
  if (!oPrinter) return {};
  const rt::Value device = DeviceValue();
  if (exportWith.IsNil()) {
    // The dialog leaves its choice in the device; a cancelled dialog ends the call before
    // anything reaches the device.
    if (!rt::Send(device, rt::Symbol("ShowExportDlg")).AsLogical()) return {};
    exportWith = Get(device, "oExport");
  }
  CopyPaperToDevice(PaperCopy::kForRun);
  std::array<rt::Value, 4> args = {exportWith, printFile, caption, message};
  rt::Send(device, rt::Symbol("PrintExport"), args);
  return {};
}

bool KwReport::DeviceChangedPaper() const {
  if (aSections.empty()) return false;
  const rt::Value section{rt::ObjectRef(aSections.front())};
  const rt::Value device = DeviceValue();
  if (Get(device, "PaperSize").AsLong() != Get(section, "nPaperSize").AsLong()) return true;
  if (Get(device, "Landscape").AsLogical() != Get(section, "lLandscape").AsLogical()) return true;
  if (Get(device, "DefaultPaperSource").AsLong() != Get(section, "nPaperBin").AsLong()) return true;
  if (IsCustomSize(section)) {
    if (Get(device, "PaperWidth").AsLong() != TenthsMm(Get(section, "nPaperWidth")).AsLong())
      return true;
    if (Get(device, "PaperLength").AsLong() != TenthsMm(Get(section, "nPaperLength")).AsLong())
      return true;
  }
  return false;
}

bool KwReport::RunPaperDialog(const char* dialog, PaperCopy what) {
  if (!oPrinter) return false;
  CopyPaperToDevice(what);
  if (!rt::Send(DeviceValue(), rt::Symbol(dialog)).AsLogical()) return false;
  if (DeviceChangedPaper()) UpdateSectionPaperSize();
  return true;
}

bool KwReport::ShowPrintDlg() {
  return RunPaperDialog("ShowPrintDlg", PaperCopy::kForDialog);
}

bool KwReport::ShowSetupDlg() {
  return RunPaperDialog("ShowSetupDlg", PaperCopy::kNoMargins);
}

bool KwReport::UpdateSectionPaperSize() {
  if (!oPrinter) return true;
  const rt::Value device = DeviceValue();
  for (const SectionRef& s : aSections) {
    const rt::Value section{rt::ObjectRef(s)};
    Put(section, "nPaperSize", Get(device, "PaperSize"));
    Put(section, "lLandscape", Get(device, "Landscape"));
    if (Get(device, "PaperSize").AsLong() == kCustomPaperSize) {
      // A size given by width and length is kept upright, as the device holds it: the turned
      // inches would be turned again by landscape at the next copy to the device.
      Put(section, "nPaperWidth", rt::Value(Get(device, "PaperWidth").AsDouble() / 254.0));
      Put(section, "nPaperLength", rt::Value(Get(device, "PaperLength").AsDouble() / 254.0));
    } else {
      Put(section, "nPaperWidth", Get(device, "PaperWidthInches"));
      Put(section, "nPaperLength", Get(device, "PaperLengthInches"));
    }
    Put(section, "nPaperBin", Get(device, "DefaultPaperSource"));
    rt::Send(section, rt::Symbol("CalcBandPosition"));
  }
  return true;
}

}  // namespace kw
