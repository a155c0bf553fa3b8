/*
 * Keeps the selected printer as a settings block and a names block inside one print dialog block,
 * dlg_, and answers questions about paper, margins and resolution from it. Construction fills that
 * block by asking the dialog for the default printer; choosing a printer, showing a dialog or
 * importing a stored configuration replaces its contents later. valid_ tells whether a printer is
 * held, and many members refuse or answer a neutral value while it is false. Contexts for printing
 * and measuring are built from the same block. During a run, the CallPrint functions pass each
 * stage to the report owner through Guarded, which turns a failure into kPageAbort.
 */
#include "engine/PtrDevice.h"

#include <algorithm>
#include <limits>

#include "core/KwState.h"
#include "core/LanguageLibrary.h"
#include "core/Library.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/gdi/PrintJob.h"
#include "platform/gui/Desktop.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Text.h"

namespace kw {

namespace {

// Indices for GetDeviceCaps: the horizontal and vertical pixels per inch of a context.
constexpr int kLogPixelsX = 88;
constexpr int kLogPixelsY = 90;
constexpr int kGwHwndNext = 2;  // GetWindow: the next sibling
constexpr int kGwChild = 5;     // GetWindow: the first child
// Bounds the walk over the dialog's child windows in KwPrintHook, so it ends whatever the sibling
// chain looks like.
constexpr int kMaxHookWindows = 99;
constexpr size_t kHookTextSize = 128;

// Makes the form in which printer and port names are compared: trimmed and in upper case, so "
// Office " and "OFFICE" count as the same printer. It is for comparing only; the selected names
// are stored in the spelling of the printer list.
std::string Key(const std::string& s) {
  return rt::Upper(rt::AllTrim(s));
}

// DEVMODE members are 16-bit; larger numbers are held at the nearest value they can take.
int16_t To16(int32_t n) {
  // 40000 becomes 32767 and -40000 becomes -32768; a plain cast would wrap 40000 round to -25536
  // and turn a large copy count negative.
  return static_cast<int16_t>(std::clamp<int32_t>(n, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

// A static inside the function is made at its first use, so a device or a SetDefaultServices call
// may come early in start-up without depending on the order in which globals are made. The result
// is a reference because SetDefaultServices assigns through it.
PtrDevice::Services& DefaultServices() {
  static PtrDevice::Services services;
  return services;
}

gui::PrintDlgOutcome SystemDialog(gui::PrintDlgData& data, const gdi::PrinterCatalogue& cat) {
  return gui::PrintDlg(data, cat);
}

}  // namespace

namespace {

// The cast is unchecked, so the object must really be a PtrDevice. The lambdas below meet this
// because they are registered on this class alone.
PtrDevice& Self(rt::Object& o) {
  return static_cast<PtrDevice&>(o);
}
// A missing argument and one of another type both read as an empty string, so the operations
// called by name never see a type error from here.
std::string Text(rt::Args a, size_t i) {
  return i < a.size() && a[i].IsString() ? a[i].AsString() : std::string();
}
// Keeps "not given" apart from "given but empty": SetPrinterByName and SetPrinterByPort take
// nullopt as "match any", while an empty string has to match an empty name or port.
std::optional<std::string> OptionalText(rt::Args a, size_t i) {
  if (i < a.size() && a[i].IsString()) return a[i].AsString();
  return std::nullopt;
}

}  // namespace

// The runs' part of the by-name face (PrintRun.cpp).
void DescribeRunsByName(rt::ClassInfo& c);

namespace {

// The device's face for callers that only hold it as a runtime object (hosts with dynamic
// objects, expressions): the properties and operations by name.
void DescribeByName(rt::ClassInfo& c) {
  DescribeRunsByName(c);
  using V = rt::Value;
  // A null get or set means that the property is not offered in that direction: IsValid can only
  // be read, HidePrint2File only assigned.
  struct Logical {
    const char* name;
    bool (PtrDevice::*get)() const;
    bool (PtrDevice::*set)(bool);
  };
  const Logical kLogicals[] = {
      {"IsValid", &PtrDevice::IsValid, nullptr},
      {"Landscape", &PtrDevice::Landscape, &PtrDevice::SetLandscape},
      {"Color", &PtrDevice::Color, &PtrDevice::SetColor},
      {"Print2File", &PtrDevice::Print2File, &PtrDevice::SetPrint2File},
      {"HidePrint2File", nullptr, &PtrDevice::SetHidePrint2File},
      {"DisablePrint2File", nullptr, &PtrDevice::SetDisablePrint2File},
      {"NoSelection", nullptr, &PtrDevice::SetNoSelection},
      {"PromptForFile", &PtrDevice::PromptForFile, &PtrDevice::SetPromptForFile},
      {"PromptForPrintDlg", &PtrDevice::PromptForPrintDlg, &PtrDevice::SetPromptForPrintDlg},
      {"Support1ofN", &PtrDevice::Support1ofN, &PtrDevice::SetSupport1ofN},
      {"InPrint", &PtrDevice::InPrint, nullptr},
      {"InPreview", &PtrDevice::InPreview, nullptr},
      {"InExport", &PtrDevice::InExport, nullptr},
      {"Quit", &PtrDevice::Quit, nullptr},
      {"AmInstalled", nullptr, nullptr},
  };
  for (const Logical& l : kLogicals) {
    // The member pointer is copied into the lambda. Capturing l by reference would leave the
    // accessor pointing into a local table that is gone once this function returns.
    if (l.get) c.Access(l.name, [g = l.get](rt::Object& o) { return V((Self(o).*g)()); });
    // The setter's result is dropped, so an assignment by name that the device refuses, for
    // example without a printer, passes silently; callers who must know read the property back.
    if (l.set)
      c.Assign(l.name, [s = l.set](rt::Object& o, const V& v) { (Self(o).*s)(v.AsLogical()); });
  }
  // AmInstalled is not const, so its pointer does not fit the table and its row there is empty.
  // Reading this property can select another printer.
  c.Access("AmInstalled", [](rt::Object& o) { return V(Self(o).AmInstalled()); });

  struct Whole {
    const char* name;
    int32_t (PtrDevice::*get)() const;
    bool (PtrDevice::*set)(int32_t);
  };
  const Whole kWholes[] = {
      {"Copies", &PtrDevice::Copies, &PtrDevice::SetCopies},
      {"Duplex", &PtrDevice::Duplex, &PtrDevice::SetDuplex},
      {"DefaultPaperSource", &PtrDevice::DefaultPaperSource, &PtrDevice::SetDefaultPaperSource},
      {"PrintQuality", &PtrDevice::PrintQuality, &PtrDevice::SetPrintQuality},
      {"XPrinterRes", &PtrDevice::XPrinterRes, &PtrDevice::SetXPrinterRes},
      {"YPrinterRes", &PtrDevice::YPrinterRes, &PtrDevice::SetYPrinterRes},
      {"PaperSize", &PtrDevice::PaperSize, &PtrDevice::SetPaperSize},
      {"PaperLength", &PtrDevice::PaperLength, &PtrDevice::SetPaperLength},
      {"PaperWidth", &PtrDevice::PaperWidth, &PtrDevice::SetPaperWidth},
      {"LogPixelsPerInchX", &PtrDevice::LogPixelsPerInchX, &PtrDevice::SetLogPixelsPerInchX},
      {"LogPixelsPerInchY", &PtrDevice::LogPixelsPerInchY, &PtrDevice::SetLogPixelsPerInchY},
      {"HPixelsPerInch", &PtrDevice::HPixelsPerInch, nullptr},
      {"VPixelsPerInch", &PtrDevice::VPixelsPerInch, nullptr},
      {"LogPaperWidth", &PtrDevice::LogPaperWidth, nullptr},
      {"LogPaperLength", &PtrDevice::LogPaperLength, nullptr},
      {"LogPrintAreaWidth", &PtrDevice::LogPrintAreaWidth, nullptr},
      {"LogPrintAreaLength", &PtrDevice::LogPrintAreaLength, nullptr},
      {"TotalPageCount", &PtrDevice::TotalPageCount, nullptr},
      {"CurrentPageNumber", &PtrDevice::CurrentPageNumber, nullptr},
      {"NextPageNumber", &PtrDevice::NextPageNumber, nullptr},
      {"LastPageNumber", &PtrDevice::LastPageNumber, nullptr},
  };
  // Each row of this table has a getter, so none is tested here; a write-only row would need the
  // test that the logicals have.
  for (const Whole& w : kWholes) {
    c.Access(w.name, [g = w.get](rt::Object& o) { return V((Self(o).*g)()); });
    if (w.set)
      c.Assign(w.name, [s = w.set](rt::Object& o, const V& v) { (Self(o).*s)(v.AsLong()); });
  }
  // These flag words are unsigned and do not fit the signed getter type of the table above, so
  // they are registered one by one.
  c.Access("DeviceModeFields", [](rt::Object& o) { return V(Self(o).DeviceModeFields()); });
  c.Access("PrintDlgFlags", [](rt::Object& o) { return V(Self(o).PrintDlgFlags()); });
  c.Assign("PrintDlgFlags", [](rt::Object& o, const V& v) {
    // The number is read as a double because a mask with its top bit set, such as 2147483648,
    // exceeds a signed 32-bit integer. The step through int64_t gives a negative number a defined
    // result: -1 becomes 4294967295, whereas converting a negative double straight to uint32_t is
    // undefined.
    Self(o).SetPrintDlgFlags(static_cast<uint32_t>(static_cast<int64_t>(v.AsDouble())));
  });
  c.Access("Error", [](rt::Object& o) { return V(Self(o).Error()); });

  struct Fraction {
    const char* name;
    double (PtrDevice::*get)() const;
    bool (PtrDevice::*set)(double);
  };
  const Fraction kFractions[] = {
      {"TopMargin", &PtrDevice::TopMargin, &PtrDevice::SetTopMargin},
      {"LeftMargin", &PtrDevice::LeftMargin, &PtrDevice::SetLeftMargin},
      {"BottomMargin", &PtrDevice::BottomMargin, &PtrDevice::SetBottomMargin},
      {"RightMargin", &PtrDevice::RightMargin, &PtrDevice::SetRightMargin},
      {"PaperLengthInches", &PtrDevice::PaperLengthInches, nullptr},
      {"PaperWidthInches", &PtrDevice::PaperWidthInches, nullptr},
      {"MaxPaperLengthInches", &PtrDevice::MaxPaperLengthInches, nullptr},
      {"MaxPaperWidthInches", &PtrDevice::MaxPaperWidthInches, nullptr},
      {"MinPaperLengthInches", &PtrDevice::MinPaperLengthInches, nullptr},
      {"MinPaperWidthInches", &PtrDevice::MinPaperWidthInches, nullptr},
  };
  for (const Fraction& f : kFractions) {
    c.Access(f.name, [g = f.get](rt::Object& o) { return V((Self(o).*g)()); });
    if (f.set)
      c.Assign(f.name, [s = f.set](rt::Object& o, const V& v) { (Self(o).*s)(v.AsDouble()); });
  }

  c.Access("PrinterName", [](rt::Object& o) { return V(Self(o).PrinterName()); });
  c.Access("PrinterDriver", [](rt::Object& o) { return V(Self(o).PrinterDriver()); });
  c.Access("PrinterPort", [](rt::Object& o) { return V(Self(o).PrinterPort()); });
  c.Assign("ReportOwner", [](rt::Object& o, const V& v) {
    // A value that is not an object clears the owner, so assigning nil detaches the report.
    Self(o).SetReportOwner(v.IsObject() ? v.AsObject() : rt::ObjectRef());
  });

  c.Method("GetPrinters", [](rt::Object& o, rt::Args) {
    rt::Array rows = rt::Array::New();
    // Callers by name rely on the order of the columns: name, driver, port.
    for (const PrinterRow& r : Self(o).GetPrinters())
      rows.Add(V(rt::Array::Of({V(r.name), V(r.driver), V(r.port)})));
    return V(rows);
  });
  c.Method("GetPaperSizes", [](rt::Object& o, rt::Args) {
    rt::Array rows = rt::Array::New();
    // The columns are name, code, width and length, in that order.
    for (const gdi::PaperInfo& p : Self(o).GetPaperSizes())
      rows.Add(V(rt::Array::Of({V(p.name), V(p.code), V(p.width), V(p.length)})));
    return V(rows);
  });
  c.Method("GetPaperBins", [](rt::Object& o, rt::Args) {
    rt::Array rows = rt::Array::New();
    for (const gdi::BinInfo& b : Self(o).GetPaperBins())
      rows.Add(V(rt::Array::Of({V(b.name), V(b.code)})));
    return V(rows);
  });
  c.Method("SetPrinterTo", [](rt::Object& o, rt::Args a) {
    return V(Self(o).SetPrinterTo(Text(a, 0), Text(a, 1), Text(a, 2)));
  });
  c.Method("SetPrinterByName", [](rt::Object& o, rt::Args a) {
    // The port is optional: left out, the first printer with the name is taken; given, the port
    // must match as well.
    return V(Self(o).SetPrinterByName(Text(a, 0), OptionalText(a, 1)));
  });
  c.Method("SetPrinterByPort", [](rt::Object& o, rt::Args a) {
    return V(Self(o).SetPrinterByPort(Text(a, 0), OptionalText(a, 1)));
  });
  c.Method("SetPrinterToDefault",
           [](rt::Object& o, rt::Args) { return V(Self(o).SetPrinterToDefault()); });
  c.Method("GetDefaultPrinter",
           [](rt::Object& o, rt::Args) { return V(Self(o).GetDefaultPrinter()); });
  c.Method("ShowPrintDlg", [](rt::Object& o, rt::Args) { return V(Self(o).ShowPrintDlg()); });
  c.Method("ShowSetupDlg", [](rt::Object& o, rt::Args) { return V(Self(o).ShowSetupDlg()); });
  c.Method("ResetDC", [](rt::Object& o, rt::Args) { return V(Self(o).ResetDC()); });
  c.Method("QuitPreview", [](rt::Object& o, rt::Args a) {
    // Anything but a logical true in the first place means an unforced request, including no
    // argument at all.
    return V(Self(o).QuitPreview(!a.empty() && a[0].IsLogical() && a[0].AsLogical()));
  });
  c.Method("ShowErrorMsg", [](rt::Object& o, rt::Args a) {
    // The error is taken from the second argument; the first is ignored. Without a second argument
    // the handler gets an empty value.
    Self(o).ShowErrorMsg(a.size() > 1 ? a[1] : V());
    // Hands back the device itself, as the C++ method does. This needs the object to be held by a
    // shared pointer, as runtime objects here are.
    return V(o.shared_from_this());
  });
  c.Method("GetPaperSize", [](rt::Object&, rt::Args a) {
    // A missing or non-logical argument counts as false.
    const auto arg = [&](size_t i) { return i < a.size() && a[i].IsLogical() && a[i].AsLogical(); };
    return V(GetPaperSize(a.empty() ? 0 : a[0].AsLong(), arg(1), arg(2)));
  });
}

}  // namespace

RT_DEFINE_CLASS(PtrDevice, OutputDevice, "PtrDevice", &DescribeByName)

void PtrDevice::RegisterClass() {
  (void)StaticClass();
}

// Only hands the library named steps; the work sits in the lambdas. The class registration and the
// export library check belong to one phase, the form query to another.
void PtrDevice::AddStartupSteps() {
  Library::AddStep(Library::kRegisterClasses, "PtrDevice", [] { RegisterClass(); });
  Library::AddStep(Library::kFormQuery, "_KWInitGetFormFunction", [] { KwInitGetFormFunction(); });
  // The language hand-over (SetKwExportLangDLL) loads the export library through the device.
  Library::AddStep(Library::kRegisterClasses, "SetExportLibraryCheck",
                   [] { SetExportLibraryCheck(&kwCheckExportDLL); });
}

// Returns the services that were in force so that a caller can put them back afterwards. Devices
// already made are not affected, because each takes its catalogue, dialog and fallback setting
// while it is constructed.
PtrDevice::Services PtrDevice::SetDefaultServices(Services services) {
  Services previous = DefaultServices();
  DefaultServices() = std::move(services);
  return previous;
}

PtrDevice::PtrDevice(gui::Window* windowOwner, kw::ReportOwner* reportOwner)
    : PtrDevice(windowOwner, reportOwner, DefaultServices()) {}

// Missing services are filled in one by one, so a caller may replace the dialog and still use the
// system catalogue. The catalogue is held by plain pointer and has to outlive the device.
PtrDevice::PtrDevice(gui::Window* windowOwner, kw::ReportOwner* reportOwner, Services services)
    : windowOwner_(windowOwner),
      reportOwner_(reportOwner),
      catalogue_(services.catalogue ? services.catalogue : &gdi::PrinterCatalogue::System()),
      dialog_(services.dialog ? std::move(services.dialog) : DialogFn(&SystemDialog)),
      pdfFallback_(services.pdfFallback) {
  Construct();
}

// The constructor for callers by name: a pointer to the owner window comes first, the report owner
// second. An argument that is missing or of another type is skipped and leaves that owner unset.
PtrDevice::PtrDevice(rt::Args args) {
  const Services& services = DefaultServices();
  catalogue_ = services.catalogue ? services.catalogue : &gdi::PrinterCatalogue::System();
  dialog_ = services.dialog ? services.dialog : DialogFn(&SystemDialog);
  pdfFallback_ = services.pdfFallback;
  // The window has to be known before Construct runs, because Construct copies it into the dialog
  // block and nothing here updates that copy later.
  if (!args.empty() && args[0].IsPointer())
    windowOwner_ = static_cast<gui::Window*>(args[0].AsPointer().ptr);
  if (args.size() > 1 && args[1].IsObject()) SetReportOwner(args[1].AsObject());
  Construct();
}

PtrDevice::~PtrDevice() = default;

// Shared last step of the constructors. The dialog block has to exist before GetDefaultPrinter,
// which fills it and decides valid_. SetNoSelection comes after that because it does nothing while
// valid_ is false.
void PtrDevice::Construct() {
  dlg_ = std::make_unique<gui::PrintDlgData>();
  dlg_->owner = windowOwner_;
  dlg_->flags = gui::PD_COLLATE | gui::PD_USEDEVMODECOPIESANDCOLLATE;
  dlg_->minPage = 1;
  dlg_->maxPage = kUnknownLastPage;
  valid_ = true;
  GetDefaultPrinter();
  // One inch on each side, in the order top, left, bottom, right, which is the order ImportCfg
  // fills.
  aMargins = {1, 1, 1, 1};
  // The screen's resolution, as the screen context answers it, without making one: a device is
  // made for every report and needs no fonts for this.
  logPpiX_ = gdi::ScreenPixelsPerInch();
  logPpiY_ = gdi::ScreenPixelsPerInch();
  SetNoSelection(true);
  previewZoom_ = 0;
}

// --- Owners ----------------------------------------------------------------------------------

gui::Window* PtrDevice::SetWindowOwner(gui::Window* window) {
  // The dialog block keeps the owner it was made with, as its window handle did.
  return windowOwner_ = window;
}

// A tracked owner that has been destroyed reads as null, so a late callback does not reach a dead
// object. An owner set by plain pointer is not tracked and is returned as it stands.
kw::ReportOwner* PtrDevice::ReportOwner() const {
  if (ownerTracked_ && ownerLife_.expired()) return nullptr;
  return reportOwner_;
}

// Drops whatever the previous owner left behind, both the by-name adapter and the weak link. The
// new pointer is not tracked, so the caller must keep the owner alive or clear it here before
// destroying it.
bool PtrDevice::SetReportOwner(kw::ReportOwner* owner) {
  byName_.reset();
  ownerLife_.reset();
  ownerTracked_ = false;
  reportOwner_ = owner;
  return true;
}

bool PtrDevice::SetReportOwner(const rt::ObjectRef& owner) {
  // The cast picks the plain pointer overload, which clears all the owner state first; a null
  // reference therefore ends up as "no owner".
  SetReportOwner(static_cast<kw::ReportOwner*>(nullptr));
  if (!owner) return true;
  // Only a weak link: the owner is normally the report, which owns this device.
  if (auto* direct = dynamic_cast<kw::ReportOwner*>(owner.get())) {
    reportOwner_ = direct;
    ownerLife_ = owner;
    ownerTracked_ = true;
  } else {
    // An object without the native interface is reached through an adapter. The device owns the
    // adapter, and reportOwner_ stays usable for as long as byName_ is not reset.
    byName_ = std::make_unique<ObjectReportOwner>(owner);
    reportOwner_ = byName_.get();
  }
  return true;
}

// --- Printer list and choice -----------------------------------------------------------------

std::vector<PrinterRow> PtrDevice::GetPrinters() const {
  std::vector<PrinterRow> rows;
  for (const gdi::PrinterInfo& p : catalogue_->Printers())
    rows.push_back({rt::AllTrim(p.name), rt::AllTrim(p.driver), rt::AllTrim(p.port)});
  return rows;
}

// Two passes, so that an exact match anywhere in the list wins over a partial one earlier in it.
// In the second pass a stored "Office" matches the listed "Office 2nd floor", which is then
// selected. The answer can therefore be false although a name matched, because SetPrinterTo may
// refuse, as it does during a run or preview.
bool PtrDevice::AmInstalled() {
  const std::string n = Key(PrinterName());
  const std::vector<PrinterRow> list = GetPrinters();
  for (const PrinterRow& row : list)
    if (Key(row.name) == n) return true;
  // A stored name that only begins a listed one (an empty name begins every one) selects that
  // printer with its own settings; the stored settings are then not applied.
  for (const PrinterRow& row : list) {
    const std::string k = Key(row.name);
    if (k.compare(0, n.size(), n) == 0) return SetPrinterByName(k);
  }
  return false;
}

bool PtrDevice::SetPrinterTo(const std::string& name, const std::string& driver,
                             const std::string& port) {
  if (inPrint_ || inPreview_ || !dlg_) return false;
  // Both the printer and its settings are had before anything is replaced, so a printer that
  // vanished, or a driver that cannot answer, leaves the previous printer selected.
  const std::optional<gdi::PrinterInfo> info = catalogue_->Find(name);
  if (!info) return false;
  auto settings = catalogue_->DefaultSettings(info->name);
  if (!settings) return false;
  dlg_->devNames = gdi::DevNames{driver, name, port, 0};
  dlg_->devMode = std::move(settings.value());
  // Choosing a printer explicitly brings a device back to use that had found none before.
  valid_ = true;
  return true;
}

// Compares through Key but passes the listed spelling on, so asking for "office" stores "Office".
// When one name is listed on several ports, the first row wins unless a port is given.
bool PtrDevice::SetPrinterByName(const std::string& name, const std::optional<std::string>& port) {
  const std::string n = Key(name);
  const std::optional<std::string> p = port ? std::optional(Key(*port)) : std::nullopt;
  for (const PrinterRow& row : GetPrinters()) {
    if (Key(row.name) == n && (!p || Key(row.port) == *p))
      return SetPrinterTo(row.name, row.driver, row.port);
  }
  return false;
}

// The mirror of SetPrinterByName: the port must match and the name narrows the choice. Here too
// the first matching row decides, and its failure is the result; later rows are not tried.
bool PtrDevice::SetPrinterByPort(const std::string& port, const std::optional<std::string>& name) {
  const std::string p = Key(port);
  const std::optional<std::string> n = name ? std::optional(Key(*name)) : std::nullopt;
  for (const PrinterRow& row : GetPrinters()) {
    if (Key(row.port) == p && (!n || Key(row.name) == *n))
      return SetPrinterTo(row.name, row.driver, row.port);
  }
  return false;
}

bool PtrDevice::SetPrinterToDefault() {
  if (!valid_ || !DevMode()) return false;
  // A copy, because GetDefaultPrinter replaces the block that DevMode points to. Copying the
  // critical members back afterwards carries the user's choices over to the default printer.
  const gdi::DevMode kept = *DevMode();
  if (!GetDefaultPrinter() || !DevMode()) return false;
  CopyCriticalDmMembers(kept, *DevMode());
  return true;
}

// Selects the built-in PDF printer without the checks of SetPrinterTo, as GetDefaultPrinter needs.
// The settings are obtained first, so a failure leaves the current blocks as they are.
bool PtrDevice::TakePdfPrinter() {
  auto settings = catalogue_->DefaultSettings(gdi::PrinterCatalogue::kPdfPrinterName);
  if (!settings) return false;
  dlg_->devNames = gdi::DevNames{gdi::PrinterCatalogue::kPdfPrinterDriver,
                                 gdi::PrinterCatalogue::kPdfPrinterName,
                                 gdi::PrinterCatalogue::kPdfPrinterPort, 0};
  dlg_->devMode = std::move(settings.value());
  return true;
}

// Asks the print dialog for the default printer without showing it, and answers whether the device
// holds a usable printer afterwards. With the PDF fallback on, true can mean the PDF printer
// rather than a default one.
bool PtrDevice::GetDefaultPrinter() {
  if (!dlg_) {
    valid_ = false;
    return false;
  }
  std::optional<gdi::DevMode> savedMode = std::move(dlg_->devMode);
  std::optional<gdi::DevNames> savedNames = std::move(dlg_->devNames);
  // Moving out of an optional leaves it engaged, so both must be reset. PrintDlg requires empty
  // printer blocks when it is asked for the default.
  dlg_->devMode.reset();
  dlg_->devNames.reset();
  const uint32_t savedFlags = dlg_->flags;
  // Replaces the whole mask for this one call; the flags the caller has set, such as printing to a
  // file, return right after it.
  dlg_->flags = gui::PD_RETURNDEFAULT;
  const gui::PrintDlgOutcome out = RunDialog();
  dlg_->flags = savedFlags;
  if (out.accepted && dlg_->devMode && dlg_->devNames) {
    valid_ = true;
    return true;
  }
  // An outcome that was accepted but lacks one of the blocks carries no error code of its own, so
  // the general failure code stands in.
  error_ = out.error ? out.error : gui::PDERR_RETDEFFAILURE;
  // The earlier settings return before the fallback is tried, so they remain in the block if that
  // fails too. The device then counts as invalid all the same.
  dlg_->devMode = std::move(savedMode);
  dlg_->devNames = std::move(savedNames);
  // Preview and export need no physical printer: rather than being left without any printer for
  // good, the device takes the built-in PDF printer, which every catalogue lists.
  valid_ = pdfFallback_ && TakePdfPrinter();
  return valid_;
}

// Both tests are needed: the names block can still hold an earlier printer while valid_ is false,
// and the name then reads as empty.
std::string PtrDevice::PrinterName() const {
  return valid_ && DevNames() ? DevNames()->device : std::string();
}
std::string PtrDevice::PrinterDriver() const {
  return valid_ && DevNames() ? DevNames()->driver : std::string();
}
std::string PtrDevice::PrinterPort() const {
  return valid_ && DevNames() ? DevNames()->output : std::string();
}

bool PtrDevice::CopyCriticalDmMembers(const gdi::DevMode& from, gdi::DevMode& to) {
  to.CopyCriticalMembers(from);
  return true;
}

// Needs a selected printer, since the settings block is used unchecked. storedBytes is the length
// of the block as it was stored; members beyond it are put back from the printer's own values.
void PtrDevice::CopyStoredCriticalMembers(const gdi::DevMode& stored, size_t storedBytes) {
  gdi::DevMode& to = *DevMode();
  const gdi::DevMode before = to;
  CopyCriticalDmMembers(stored, to);
  // A stored block cut short holds zeros where members are missing; those would give the
  // printer no copies or no paper, so the printer keeps its own values for them.
  struct Member {
    // The offset just past the member in the stored layout; the member is complete only if the
    // block reaches that far.
    size_t end;
    void (*keep)(gdi::DevMode& to, const gdi::DevMode& from);
  };
  // The ends follow the DEVMODE layout with one-byte characters: 32 bytes of device name, four
  // 16-bit words and the 32-bit fields come to 44, so orientation ends at 46. A block of 52 bytes
  // thus supplies orientation and paper, while copies, colour and duplex, ending at 56, 62 and 64,
  // keep the printer's values.
  static constexpr Member kMembers[] = {
      {46, [](gdi::DevMode& t, const gdi::DevMode& f) { t.orientation = f.orientation; }},
      {48, [](gdi::DevMode& t, const gdi::DevMode& f) { t.paperSize = f.paperSize; }},
      {50, [](gdi::DevMode& t, const gdi::DevMode& f) { t.paperLength = f.paperLength; }},
      {52, [](gdi::DevMode& t, const gdi::DevMode& f) { t.paperWidth = f.paperWidth; }},
      {56, [](gdi::DevMode& t, const gdi::DevMode& f) { t.copies = f.copies; }},
      {62, [](gdi::DevMode& t, const gdi::DevMode& f) { t.color = f.color; }},
      {64, [](gdi::DevMode& t, const gdi::DevMode& f) { t.duplex = f.duplex; }},
  };
  for (const Member& m : kMembers)
    if (m.end > storedBytes) m.keep(to, before);
  // Without a stored form name the paper takes the printer's name for it, as a paper assign does.
  if (storedBytes < 102) {
    // Cleared first, so a paper code that the printer does not list ends with no form name instead
    // of one belonging to another paper.
    to.formName.clear();
    for (const gdi::PaperInfo& p : GetPaperSizes())
      if (p.code == to.paperSize) {
        to.formName = FormNameOf(p.name);
        break;
      }
  }
}

// Looks only at whether a block is there, not at valid_. The pointer leads into the dialog block,
// so do not keep it across a change of printer or a dialog.
const gdi::DevMode* PtrDevice::DevMode() const {
  return dlg_ && dlg_->devMode ? &*dlg_->devMode : nullptr;
}
gdi::DevMode* PtrDevice::DevMode() {
  return dlg_ && dlg_->devMode ? &*dlg_->devMode : nullptr;
}
const gdi::DevNames* PtrDevice::DevNames() const {
  return dlg_ && dlg_->devNames ? &*dlg_->devNames : nullptr;
}

// Asks the catalogue anew on each call, so the answer fits the printer selected now. Callers must
// be ready for nullopt, both without a printer and when the catalogue cannot answer.
std::optional<gdi::PrinterCapabilities> PtrDevice::PrinterCaps() const {
  if (!valid_) return std::nullopt;
  auto caps = catalogue_->Capabilities(PrinterName());
  if (!caps) return std::nullopt;
  return std::move(caps.value());
}

std::vector<gdi::PaperInfo> PtrDevice::PrinterPapers() const {
  auto caps = PrinterCaps();
  return caps ? std::move(caps->papers) : std::vector<gdi::PaperInfo>{};
}

// --- Device contexts -------------------------------------------------------------------------

std::unique_ptr<gdi::PdfDC> PtrDevice::CreatePrinterDC() {
  if (!valid_ || !DevMode() || !DevNames()) return nullptr;
  // Works on a copy, so that forcing one copy below does not change the number the user chose.
  gdi::DevMode settings = *DevMode();
  // The run makes collated copies itself, so the printer is asked for one.
  if (CollateCopies()) settings.copies = 1;
  auto dc = gdi::PrintJob::CreatePrinterDC(*catalogue_, PrinterName(), settings,
                                           printFile_.empty() ? "PRINT.PRN" : printFile_);
  if (!dc) return nullptr;
  return std::move(dc.value());
}

std::unique_ptr<gdi::DC> PtrDevice::CreatePrinterIC() const {
  if (!valid_ || !DevMode() || !DevNames()) return nullptr;
  auto caps = PrinterCaps();
  if (!caps) return nullptr;
  // A printer that reports no resolution is measured at 600 dots per inch, which keeps the page
  // from coming out zero pixels wide.
  const int dpi = caps->dpi > 0 ? caps->dpi : 600;
  const gdi::PageSize page = gdi::ResolvePageSize(*DevMode(), caps->papers);
  const auto pixels = [dpi](int tenthsMm) {
    // There are 254 tenths of a millimetre to the inch: a width of 2159 is 8.5 inches and gives
    // 5100 pixels at 600 dots per inch.
    return static_cast<int>(rt::RoundHalfAway(tenthsMm / 254.0 * dpi, 0));
  };
  return gdi::CreateInfoDC(dpi, pixels(page.width), pixels(page.length));
}

// Swaps the new context in and returns the one held before, so ownership passes to the caller and
// ignoring the result destroys the old context. The screen context and the page metafile below are
// exchanged in the same way.
std::unique_ptr<gdi::DC> PtrDevice::SetPrinterDeviceContext(std::unique_ptr<gdi::DC> dc) {
  std::swap(printerDC_, dc);
  return dc;
}

std::unique_ptr<gdi::DC> PtrDevice::SetScreenDeviceContext(std::unique_ptr<gdi::DC> dc) {
  std::swap(screenDC_, dc);
  return dc;
}

std::unique_ptr<gdi::EnhMetaFile> PtrDevice::SetMetaHandle(std::unique_ptr<gdi::EnhMetaFile> page) {
  std::swap(metaHandle_, page);
  return page;
}

// Applies changed settings to a device that is already drawing; without a current context it
// refuses. A preview is only marked, an export goes through its hook, and a printer context takes
// the settings directly.
bool PtrDevice::ResetDC() {
  if (!valid_ || !deviceContext_ || !DevMode()) return false;
  // The page being recorded keeps what was drawn of it: the new paper takes effect at the next
  // page boundary, as the printer's context takes it at its next page.
  if (inPreview_) {
    // The window lays the pages out again after this one.
    paperChanged_ = true;
  } else if (inExport_) {
    if (hooks_.exportReset) hooks_.exportReset(*this);
  }
  if (printerDC_) {
    // Only a PDF context can take new settings; a printer context of another kind goes straight on
    // to the hook.
    if (auto* pdf = dynamic_cast<gdi::PdfDC*>(printerDC_.get())) {
      auto caps = PrinterCaps();
      gdi::PrintJob::ResetDC(*pdf, *DevMode(), caps ? *caps : gdi::PrinterCapabilities{});
    }
    // Runs after the reset, so that the set-up by the hook is applied to the context with its new
    // paper.
    if (hooks_.initPrinterContext) hooks_.initPrinterContext(*this, *printerDC_);
  }
  return true;
}

// --- Dialogs ---------------------------------------------------------------------------------

gui::PrintDlgOutcome PtrDevice::RunDialog() {
  return dialog_(*dlg_, *catalogue_);
}

// Shows the dialog again after two failures that can be mended. Any other failure, and a cancel
// that carries neither code, returns false at once with the code left in error_.
bool PtrDevice::DialogWithRetries() {
  gui::PrintDlgOutcome out = RunDialog();
  if (out.accepted) return true;
  error_ = out.error;
  if (error_ == gui::PDERR_DEFAULTDIFFERENT && dlg_->devNames) {
    // The stored names claim to be the default printer, but the default has changed since. With
    // the flag cleared, the dialog takes them as a printer chosen by name.
    dlg_->devNames->flags &= static_cast<uint16_t>(~gdi::DN_DEFAULTPRN);
    out = RunDialog();
    if (out.accepted) return true;
    error_ = out.error;
  }
  // error_ may come from the first attempt or from the repeat above, so one call can go through
  // both repairs.
  if (error_ == gui::PDERR_PRINTERNOTFOUND) {
    // Copied before GetDefaultPrinter replaces the block. That call also puts the dialog flags
    // back, so the repeat shows the same kind of dialog as the first attempt.
    const std::optional<gdi::DevMode> kept = dlg_->devMode;
    if (GetDefaultPrinter() && DevMode()) {
      if (kept) CopyCriticalDmMembers(*kept, *DevMode());
      out = RunDialog();
      if (out.accepted) return true;
      error_ = out.error;
    }
  }
  return false;
}

bool PtrDevice::ShowPrintDlg() {
  if (!valid_ || !dlg_) return false;
  dlg_->flags |= gui::PD_USEDEVMODECOPIESANDCOLLATE | gui::PD_ENABLEPRINTHOOK;
  // The range must start within the pages on offer, and the lowest is 1, so an unset range of 0 to
  // 0 is shown as 1 to 1.
  if (dlg_->fromPage == 0) dlg_->fromPage = 1;
  if (dlg_->toPage == 0) dlg_->toPage = 1;
  dlg_->hook = &PtrDevice::KwPrintHook;
  // Hosts call this directly: a break out of the modal dialog ends it as a cancel.
  return rt::Sequence([this] { return DialogWithRetries(); },
                      [](const rt::Value&) { return false; });
}

// Borrows the dialog block with the flags of the setup dialog alone. The printer and settings
// chosen there stay in the block; only the flags are put back.
bool PtrDevice::ShowSetupDlg() {
  if (!valid_ || !dlg_) return false;
  const uint32_t saved = dlg_->flags;
  dlg_->flags = gui::PD_PRINTSETUP;
  const bool ok =
      rt::Sequence([this] { return DialogWithRetries(); }, [](const rt::Value&) { return false; });
  // Also reached after a break out of the dialog, because Sequence has turned that into false by
  // then.
  dlg_->flags = saved;
  return ok;
}

// Acts once, when the dialog is about to appear, and returns 0 for each message so that the dialog
// goes on with its own handling.
std::intptr_t PtrDevice::KwPrintHook(gui::Message& m) {
  if (m.msg != gui::WM_INITDIALOG) return 0;
  gui::Desktop& desktop = gui::Desktop::Current();
  int seen = 0;
  for (gui::Handle h = desktop.GetWindow(m.hwnd, kGwChild); h && seen < kMaxHookWindows;
       h = desktop.GetWindow(h, kGwHwndNext), ++seen) {
    char buf[kHookTextSize] = {};
    const int n = desktop.GetWindowText(h, buf, static_cast<int>(sizeof buf));
    // GetWindowText can answer zero or less for a window without text; the lower bound keeps that
    // from becoming a huge length.
    std::string text(buf, static_cast<size_t>(std::max(0, n)));
    // Windows without the number are not written to. In the others the number goes only together
    // with the space after it, so "of 32000 pages" becomes "of pages".
    if (text.find("32000") == std::string::npos) continue;
    // The dialog would show its highest page (32000, "not known yet") in the range texts.
    for (size_t at; (at = text.find("32000 ")) != std::string::npos;) text.erase(at, 6);
    desktop.SetWindowText(h, text);
  }
  return 0;
}

// --- Settings block properties ---------------------------------------------------------------

bool PtrDevice::Landscape() const {
  return DevMode() && DevMode()->orientation == gdi::DMORIENT_LANDSCAPE;
}
bool PtrDevice::SetLandscape(bool on) {
  if (!valid_ || !DevMode()) return false;
  DevMode()->orientation = on ? gdi::DMORIENT_LANDSCAPE : gdi::DMORIENT_PORTRAIT;
  return true;
}

int32_t PtrDevice::Copies() const {
  const gdi::DevMode* dm = DevMode();
  // The fields mask tells which members count. Without the copies bit the answer is 1, whatever
  // the member holds; paper source, quality and resolution below fall back in the same way.
  return dm && dm->Has(gdi::DM_COPIES) ? dm->copies : 1;
}
bool PtrDevice::SetCopies(int32_t n) {
  if (!valid_ || !DevMode()) return false;
  DevMode()->copies = To16(n);
  return true;
}

bool PtrDevice::Color() const {
  return DevMode() && DevMode()->color == gdi::DMCOLOR_COLOR;
}
bool PtrDevice::SetColor(bool on) {
  if (!DevMode()) return false;
  DevMode()->color = on ? gdi::DMCOLOR_COLOR : gdi::DMCOLOR_MONOCHROME;
  return true;
}

int32_t PtrDevice::Duplex() const {
  // -1 stands for "no settings block", which no duplex mode uses.
  return DevMode() ? DevMode()->duplex : -1;
}
bool PtrDevice::SetDuplex(int32_t n) {
  if (!DevMode()) return false;
  DevMode()->duplex = To16(n);
  return true;
}

int32_t PtrDevice::DefaultPaperSource() const {
  const gdi::DevMode* dm = DevMode();
  return dm && dm->Has(gdi::DM_DEFAULTSOURCE) ? dm->defaultSource : gdi::DMBIN_AUTO;
}
bool PtrDevice::SetDefaultPaperSource(int32_t bin) {
  if (!DevMode()) return false;
  DevMode()->defaultSource = To16(bin);
  return true;
}

int32_t PtrDevice::PrintQuality() const {
  const gdi::DevMode* dm = DevMode();
  return dm && dm->Has(gdi::DM_PRINTQUALITY) ? dm->printQuality : 0;
}
bool PtrDevice::SetPrintQuality(int32_t n) {
  if (!DevMode()) return false;
  DevMode()->printQuality = To16(n);
  return true;
}

int32_t PtrDevice::XPrinterRes() const {
  const gdi::DevMode* dm = DevMode();
  // The quality member holds either a positive resolution or a negative grade. 600 is returned as
  // it is, while -4, the grade for high quality, gives 0 here although PrintQuality returns it.
  return dm && dm->Has(gdi::DM_PRINTQUALITY) && dm->printQuality > 0 ? dm->printQuality : 0;
}
bool PtrDevice::SetXPrinterRes(int32_t dpi) {
  // The horizontal resolution has no member of its own in DEVMODE, so this overwrites a quality
  // grade set earlier.
  return SetPrintQuality(dpi);
}

int32_t PtrDevice::YPrinterRes() const {
  const gdi::DevMode* dm = DevMode();
  return dm && dm->Has(gdi::DM_YRESOLUTION) ? dm->yResolution : 0;
}
bool PtrDevice::SetYPrinterRes(int32_t dpi) {
  if (!DevMode()) return false;
  DevMode()->yResolution = To16(dpi);
  return true;
}

uint32_t PtrDevice::DeviceModeFields() const {
  return DevMode() ? DevMode()->fields : 0;
}

// --- Dialog flags and run settings -----------------------------------------------------------

bool PtrDevice::Print2File() const {
  return valid_ && dlg_ && (dlg_->flags & gui::PD_PRINTTOFILE) != 0;
}

namespace {
// Always true, so that the setters below can end their chain of tests with it: their result tells
// whether the device could take the flag, not whether the flag is now on.
bool SetFlag(gui::PrintDlgData& d, uint32_t bit, bool on) {
  d.flags = on ? (d.flags | bit) : (d.flags & ~bit);
  return true;
}
}  // namespace

bool PtrDevice::SetPrint2File(bool on) {
  return valid_ && dlg_ && SetFlag(*dlg_, gui::PD_PRINTTOFILE, on);
}
bool PtrDevice::SetHidePrint2File(bool on) {
  return valid_ && dlg_ && SetFlag(*dlg_, gui::PD_HIDEPRINTTOFILE, on);
}
bool PtrDevice::SetDisablePrint2File(bool on) {
  return valid_ && dlg_ && SetFlag(*dlg_, gui::PD_DISABLEPRINTTOFILE, on);
}
bool PtrDevice::SetNoSelection(bool on) {
  return valid_ && dlg_ && SetFlag(*dlg_, gui::PD_NOSELECTION, on);
}

uint32_t PtrDevice::PrintDlgFlags() const {
  return valid_ && dlg_ ? dlg_->flags : 0;
}
// Replaces the whole mask, including the flags set one by one above, and works without a valid
// printer too.
bool PtrDevice::SetPrintDlgFlags(uint32_t flags) {
  if (!dlg_) return false;
  dlg_->flags = flags;
  return true;
}

int32_t PtrDevice::FromPage() const {
  return dlg_ ? dlg_->fromPage : 0;
}
int32_t PtrDevice::ToPage() const {
  return dlg_ ? dlg_->toPage : 0;
}

// Without a window there is nobody to ask, so only the mark is cleared. While a preview is running
// the window decides, and false means that it stays open.
bool PtrDevice::QuitPreview(bool force) {
  if (!printWindow_) {
    inPreview_ = false;
    return true;
  }
  if (!inPreview_) return true;
  return printWindow_->RequestEnd(force);
}

// --- Paper -----------------------------------------------------------------------------------

int32_t PtrDevice::PaperSize() const {
  const gdi::DevMode* dm = DevMode();
  return dm && dm->Has(gdi::DM_PAPERSIZE) ? dm->paperSize : 0;
}

bool PtrDevice::SetPaperSize(int32_t code) {
  if (!DevMode()) return false;
  const std::vector<gdi::PaperInfo> papers = GetPaperSizes();
  gdi::DevMode& dm = *DevMode();
  dm.paperSize = To16(code);
  // The bit makes PaperSize read the new code back; without it the getter would go on answering 0.
  dm.fields |= gdi::DM_PAPERSIZE;
  // GetForm looks papers up by this name, so the name of the previous paper must not survive when
  // the printer does not list the new code.
  dm.formName.clear();
  for (const gdi::PaperInfo& p : papers) {
    if (p.code != code) continue;
    // Printer paper names run to 64 characters; the form name member holds 31 and its NUL.
    dm.formName = FormNameOf(p.name);
    break;
  }
  return true;
}

int32_t PtrDevice::PaperLength() const {
  const gdi::DevMode* dm = DevMode();
  return dm && dm->Has(gdi::DM_PAPERLENGTH) ? dm->paperLength : 0;
}
int32_t PtrDevice::PaperWidth() const {
  const gdi::DevMode* dm = DevMode();
  return dm && dm->Has(gdi::DM_PAPERWIDTH) ? dm->paperWidth : 0;
}
// In tenths of a millimetre, so 2794 is 11 inches. The 16-bit member ends at 32767, a little under
// 3.28 metres, and longer paper is held there.
bool PtrDevice::SetPaperLength(int32_t tenthsMm) {
  if (!DevMode()) return false;
  DevMode()->paperLength = To16(tenthsMm);
  DevMode()->fields |= gdi::DM_PAPERLENGTH;
  return true;
}
bool PtrDevice::SetPaperWidth(int32_t tenthsMm) {
  if (!DevMode()) return false;
  DevMode()->paperWidth = To16(tenthsMm);
  DevMode()->fields |= gdi::DM_PAPERWIDTH;
  return true;
}

double PtrDevice::PaperLengthInches() const {
  const gdi::DevMode* dm = DevMode();
  if (!valid_ || !dm) return kDefaultPaperLengthInches;
  // Forms and the printer's list answer only for codes the built-in table leaves to them.
  const bool listed = dm->paperSize > 41 && dm->paperSize != gdi::DMPAPER_USER;
  const std::optional<gdi::SIZE> form = listed ? GetForm(*dm) : std::nullopt;
  // The printer's list is fetched only if a listed code has no form, which spares a query of the
  // printer. Code 9 needs neither; code 120 tries the form first and then the list.
  return PaperInches(*dm, true, form,
                     listed && !form ? PrinterPapers() : std::vector<gdi::PaperInfo>{});
}

double PtrDevice::PaperWidthInches() const {
  const gdi::DevMode* dm = DevMode();
  if (!valid_ || !dm) return kDefaultPaperWidthInches;
  // The same choice as for the length; the false passed to PaperInches below asks for the width.
  const bool listed = dm->paperSize > 41 && dm->paperSize != gdi::DMPAPER_USER;
  const std::optional<gdi::SIZE> form = listed ? GetForm(*dm) : std::nullopt;
  return PaperInches(*dm, false, form,
                     listed && !form ? PrinterPapers() : std::vector<gdi::PaperInfo>{});
}

std::vector<gdi::PaperInfo> PtrDevice::GetPaperSizes() const {
  return PrinterPapers();
}

std::vector<gdi::BinInfo> PtrDevice::GetPaperBins() const {
  auto caps = PrinterCaps();
  return caps ? std::move(caps->bins) : std::vector<gdi::BinInfo>{};
}

std::optional<gdi::SIZE> PtrDevice::GetForm(const gdi::DevMode& dm) const {
  // A form is looked up on the printer named in the settings block, not in the names block, so
  // that printer must still be in the catalogue.
  if (dm.formName.empty() || !catalogue_->Find(dm.deviceName)) return std::nullopt;
  gdi::SIZE size{0, 0};
  if (!GetFormQuery()(dm.deviceName, dm.formName, &size)) return std::nullopt;
  return size;
}

gui::Dimension PtrDevice::MinMaxPaperSize(bool max) const {
  // Letter paper in tenths of a millimetre, 8.5 by 11 inches, is the answer when the printer
  // cannot be asked.
  gui::Dimension d{2159, 2794};
  if (!valid_ || !DevMode()) return d;
  auto caps = PrinterCaps();
  if (!caps) return d;
  const gdi::SIZE& e = max ? caps->maxExtent : caps->minExtent;
  d.width = e.cx;
  d.height = e.cy;
  return d;
}

// --- Margins and logical geometry ------------------------------------------------------------

int32_t PtrDevice::HPixelsPerInch() const {
  auto ic = CreatePrinterIC();
  return ic ? ic->GetDeviceCaps(kLogPixelsX) : 0;
}
int32_t PtrDevice::VPixelsPerInch() const {
  auto ic = CreatePrinterIC();
  return ic ? ic->GetDeviceCaps(kLogPixelsY) : 0;
}

// Logical sizes use logPpiX_ and logPpiY_, which start at the screen's resolution, and not the
// printer's own resolution.
int32_t PtrDevice::LogPaperWidth() const {
  return LogicalUnits(PaperWidthInches(), logPpiX_);
}
int32_t PtrDevice::LogPaperLength() const {
  return LogicalUnits(PaperLengthInches(), logPpiY_);
}
int32_t PtrDevice::LogPrintAreaWidth() const {
  // Margins are taken off in inches before scaling: paper 8.5 inches wide with margins of 1 and 1
  // leaves 6.5 inches to convert.
  return LogicalUnits(PaperWidthInches() - LeftMargin() - RightMargin(), logPpiX_);
}
int32_t PtrDevice::LogPrintAreaLength() const {
  return LogicalUnits(PaperLengthInches() - TopMargin() - BottomMargin(), logPpiY_);
}

// --- Device block ----------------------------------------------------------------------------

bool PtrDevice::ImportCfg(const std::string&, std::istream& file) {
  return ImportCfg(file);
}

bool PtrDevice::ImportCfg(std::istream& file) {
  SetKwertoState(kDeviceBlockState);
  DeviceBlockRead read = ReadDeviceBlock(file);
  const DeviceBlock& b = read.block;
  // Margins are taken over before the result of the read is looked at, so they apply even when the
  // rest of the block turns out to be damaged.
  if (b.HasMargins()) {
    aMargins[0] = *b.top;
    aMargins[1] = *b.left;
    aMargins[2] = *b.bottom;
    aMargins[3] = *b.right;
  }
  // A sound block without a printer is complete as it is: the device keeps the printer it has.
  if (read.ok && !b.HasPrinter()) return true;
  if (read.ok && dlg_) {
    // The stored blocks go in first because AmInstalled takes the name it looks for from them.
    dlg_->devMode = *b.devMode;
    dlg_->devNames = *b.devNames;
    const gdi::DevMode stored = *b.devMode;
    // An exact name keeps the stored settings, a name that only begins a listed one brings that
    // printer's own, and no match leads to the default printer.
    if (!AmInstalled()) {
      // Designed on a printer this machine does not have: the default printer takes the stored
      // paper, orientation, copies, colour and duplex.
      if (GetDefaultPrinter() && DevMode()) CopyStoredCriticalMembers(stored, b.devModeBytes);
    }
    // The import counts as done even if no default printer was found; valid_ tells that case
    // apart.
    return true;
  }
  // Reached when the block could not be read or when there is no dialog block to fill. The false
  // below is returned only if the error handler lets the call go on.
  rt::ErrorRef error = std::make_shared<rt::Error>();
  error->genCode = rt::EG_CORRUPTION;
  error->description = kwLangString(kDeviceBlockErrorText);
  error->operation = "PtrDevice:ImportCfg";
  error->args = rt::Array::Of(
      {rt::Value(read.failure.empty() ? std::string("no dialog block") : read.failure)});
  rt::RaiseError(error);
  return false;
}

// --- Owner callbacks -------------------------------------------------------------------------

template <class Call>
int32_t PtrDevice::Guarded(OwnerCallback callback, int32_t missing, Call call) {
  kw::ReportOwner* owner = ReportOwner();
  if (callback != OwnerCallback::PrintPageBody && (!owner || !owner->Offers(callback)))
    return missing;
  // Taken before the trap goes in, because ErrorBlock would afterwards answer the trap and the
  // host's handler could no longer be reached.
  const rt::BlockRef previous = rt::ErrorBlock();
  rt::Value broken;
  {
    // Errors the owner does not catch itself break to this call, whatever handler the host had.
    rt::ErrorBlockGuard trap(rt::TrapErrorBlock());
    try {
      // Raised inside the trapped part, so that it reaches the host by the same route as an error
      // from the owner.
      if (!owner)
        rt::RaiseFatal(rt::MakeError(rt::EG_NOMETHOD, rt::Upper(OwnerCallbackName(callback))));
      return call(*owner);
    } catch (rt::BreakException& e) {
      broken = std::move(e.value());
    } catch (const std::exception& e) {
      // A C++ failure inside an owner ends the run like a runtime error rather than unwinding
      // through the run window's handlers.
      rt::ErrorRef error = rt::MakeError(rt::EG_UNSUPPORTED, OwnerCallbackName(callback), e.what());
      broken = rt::Value(rt::ObjectRef(error));
    }
  }
  if (printWindow_) printWindow_->ForceStable();
  // The guard has gone out of scope by now, so the host's handler runs with itself in force and
  // gets the error as its one argument. Whatever it answers, the run is aborted; without a
  // handler, kPageAbort is the only sign of the failure.
  if (previous) previous->Eval(rt::Args(&broken, 1));
  return kPageAbort;
}

// An owner without this callback answers kPageMore, so leaving out an optional stage does not stop
// the run.
int32_t PtrDevice::CallPrintStart() {
  return Guarded(OwnerCallback::PrintStart, kPageMore,
                 [this](kw::ReportOwner& o) { return o.PrintStart(*this); });
}
// Without the callback the page number stands as proposed: 7 comes back as 7.
int32_t PtrDevice::CallPrintSetPage(int32_t page) {
  return Guarded(OwnerCallback::PrintSetPage, page,
                 [this, page](kw::ReportOwner& o) { return o.PrintSetPage(*this, page); });
}
int32_t PtrDevice::CallPrintPreBody() {
  return Guarded(OwnerCallback::PrintPreBody, kPageMore,
                 [this](kw::ReportOwner& o) { return o.PrintPreBody(*this, true); });
}
int32_t PtrDevice::CallPrintPageHeader() {
  return Guarded(OwnerCallback::PrintPageHeader, kPageMore,
                 [this](kw::ReportOwner& o) { return o.PrintPageHeader(*this, true); });
}
// Guarded does not use the kPageMore given here, because it leaves the page body out of its test
// for missing callbacks.
int32_t PtrDevice::CallPrintPageBody() {
  return Guarded(OwnerCallback::PrintPageBody, kPageMore,
                 [this](kw::ReportOwner& o) { return o.PrintPageBody(*this, true); });
}
int32_t PtrDevice::CallPrintPostBody() {
  return Guarded(OwnerCallback::PrintPostBody, kPageMore,
                 [this](kw::ReportOwner& o) { return o.PrintPostBody(*this, true); });
}
int32_t PtrDevice::CallPrintPageFooter() {
  return Guarded(OwnerCallback::PrintPageFooter, kPageMore,
                 [this](kw::ReportOwner& o) { return o.PrintPageFooter(*this, true); });
}
int32_t PtrDevice::CallPrintEnd() {
  return Guarded(OwnerCallback::PrintEnd, kPageMore,
                 [this](kw::ReportOwner& o) { return o.PrintEnd(*this); });
}

// Passes the error to the handler now in force; with none installed the error goes no further. The
// device is returned so that calls can be chained.
PtrDevice& PtrDevice::ShowErrorMsg(const rt::Value& error) {
  if (printWindow_) printWindow_->ForceStable();
  if (const rt::BlockRef block = rt::ErrorBlock()) block->Eval(rt::Args(&error, 1));
  return *this;
}

}  // namespace kw
