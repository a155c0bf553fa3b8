#include "report/KwReport.h"

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>

#include "core/CfgRecord.h"
#include "core/ErrorReporting.h"
#include "core/KwEval.h"
#include "core/KwState.h"
#include "core/LanguageLibrary.h"
#include "core/Library.h"
#include "core/Paths.h"
#include "core/Pixels.h"
#include "core/ReportFile.h"
#include "core/ResourceLimits.h"
#include "core/RunErrors.h"
#include "core/kwIniFileSpec.h"
#include "engine/ReportPageLoop.h"
#include "platform/gui/Desktop.h"
#include "platform/rdd/FileSpec.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Settings.h"
#include "platform/runtime/Text.h"

namespace kw {

namespace {

constexpr size_t kHeaderBytes = 20;

KwReport::Version1Reader& V1Reader() {
  static KwReport::Version1Reader reader;
  return reader;
}

const rdd::FileSpec* AsFileSpec(const rt::Value& v) {
  if (!v.IsObject() || !v.AsObject()) return nullptr;
  return dynamic_cast<const rdd::FileSpec*>(v.AsObject().get());
}

bool IsEmbedded(const ReportSection& s) {
  const rt::ClassInfo& c = s.Class();
  return c.IsA(kEmbeddedSectionClass) || c.IsA(kEmbeddedCTSectionClass);
}

int32_t ToInt32(double v) {
  if (!(v == v)) return 0;
  if (v > 2147483647.0) return 2147483647;
  if (v < -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}

// A C++ failure below a guarded read (allocation, a library's own exception) becomes the same
// read error as damaged input; the modal-dialog failure of tests is not the file's fault and
// passes through.
rt::ErrorRef ErrorFromException(const std::exception& e) {
  auto error = std::make_shared<rt::Error>(rt::EG_READ, "ReadReport");
  error->description = kwLangString(4057) + " " + e.what();
  return error;
}

void Describe(rt::ClassInfo& c) {
  auto self = [](rt::Object& o) -> KwReport& { return static_cast<KwReport&>(o); };
  DescribePageLoop(c);
  DescribeHostOverrides(c);
  c.Access("IsValid", [self](rt::Object& o) { return rt::Value(self(o).IsValid()); })
      .Access("ReportTitle", [self](rt::Object& o) { return rt::Value(self(o).ReportTitle()); })
      .Access("ReportDescription",
              [self](rt::Object& o) { return rt::Value(self(o).ReportDescription()); })
      .Access("Section",
              [self](rt::Object& o) {
                ReportSection* s = self(o).Section();
                return s ? rt::Value(s->shared_from_this()) : rt::Value::NullObject();
              })
      .Access("Sections",
              [self](rt::Object& o) {
                rt::Array a = rt::Array::New();
                for (const auto& s : self(o).Sections()) a.Add(rt::Value(rt::ObjectRef(s)));
                return rt::Value(a);
              })
      .Access("PrinterDevice",
              [self](rt::Object& o) {
                return self(o).oPrinter ? rt::Value(rt::ObjectRef(self(o).oPrinter))
                                        : rt::Value::NullObject();
              })
      .Assign("YieldAfter",
              [self](rt::Object& o, const rt::Value& v) { self(o).SetYieldAfter(v.AsLong()); })
      .Method("Connect2Source",
              [self](rt::Object& o, rt::Args) { return rt::Value(self(o).Connect2Source()); })
      .Method("Close", [self](rt::Object& o, rt::Args) { return rt::Value(self(o).Close()); })
      .Method("ExecuteExpressions", [self](rt::Object& o, rt::Args) {
        self(o).ExecuteExpressions();
        return rt::Value(o.shared_from_this());
      });
  auto arg = [](rt::Args a, size_t i) { return i < a.size() ? a[i] : rt::Value(); };
  c.Method("Print",
           [self, arg](rt::Object& o, rt::Args a) {
             return self(o).Print(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3));
           })
      .Method("PrintPreview",
              [self, arg](rt::Object& o, rt::Args a) {
                return self(o).PrintPreview(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3), arg(a, 4),
                                            arg(a, 5), arg(a, 6), arg(a, 7));
              })
      .Method("PrintExport",
              [self, arg](rt::Object& o, rt::Args a) {
                return self(o).PrintExport(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3));
              })
      .Method("ShowPrintDlg",
              [self](rt::Object& o, rt::Args) { return rt::Value(self(o).ShowPrintDlg()); })
      .Method("ShowSetupDlg",
              [self](rt::Object& o, rt::Args) { return rt::Value(self(o).ShowSetupDlg()); })
      .Method("UpdateSectionPaperSize", [self](rt::Object& o, rt::Args) {
        return rt::Value(self(o).UpdateSectionPaperSize());
      });
}

rt::ObjectRef MakeFromArgs(rt::Args a) {
  auto arg = [&](size_t i) { return i < a.size() ? a[i] : rt::Value(); };
  auto* owner = static_cast<gui::Window*>(arg(0).AsPointer().ptr);
  return KwReport::Create(owner, arg(1), arg(2), arg(3));
}

}  // namespace

const rt::ClassInfo& KwReport::StaticClass() {
  static const rt::ClassInfo& info = rt::DefineClass<KwReport>("KwReport", Describe, &MakeFromArgs);
  return info;
}

void AddReportStartupSteps() {
  Library::AddStep(Library::kRegisterClasses, "KwReport", [] { KwReport::StaticClass(); });
}

KwReport::KwReport() = default;
KwReport::~KwReport() {
  // A report dropped without Close still closes its tables and leaves the registry, and no
  // section keeps a pointer to it.
  if (!aSections.empty()) DestroySections();
}

std::shared_ptr<KwReport> KwReport::Create(gui::Window* owner, const rt::Value& reportFile,
                                           const rt::Value& dataPath,
                                           const rt::Value& tableOverrides) {
  auto report = std::make_shared<KwReport>();
  try {
    report->Init(owner, reportFile, dataPath, tableOverrides);
  } catch (rt::BreakException&) {
    // A host entry point: a break that no region of the library caught (the host's own error
    // block broke) ends the construction; the report stays invalid.
    if (report->cRptFile) report->cRptFile = std::string();
  }
  return report;
}

KwReport& KwReport::Init(gui::Window* owner, const rt::Value& reportFile, const rt::Value& dataPath,
                         const rt::Value& tableOverrides) {
  std::string file;
  if (const rdd::FileSpec* spec = AsFileSpec(reportFile))
    file = spec->FullPath();
  else if (!reportFile.IsNil())
    file = reportFile.AsString();

  std::string path;
  if (const rdd::FileSpec* spec = AsFileSpec(dataPath))
    path = spec->Drive() + spec->Path();
  else if (!dataPath.IsNil())
    path = dataPath.AsString();
  if (!path.empty()) {
    std::string trimmed = rt::AllTrim(path);
    if (trimmed.empty() || (trimmed.back() != '\\' && trimmed.back() != '/')) path = trimmed + "/";
  }

  oWindow = owner;

  std::string yield =
      rt::Upper(rt::AllTrim(kwIniFileSpec::Engine().GetString("Engine", "Yield", std::string())));
  double n = rt::Val(yield).AsDouble();
  nYieldAfter = n > 0 ? std::max(1, ToInt32(n)) : kDefaultYield;
  ApplyResourceLimits();

  nHPixelsPerInch = CalcHPixelsPerInch();
  nVPixelsPerInch = CalcVPixelsPerInch();

  std::array<rt::Value, 2> args = {
      owner ? rt::Value(rt::Pointer{owner}) : rt::Value(),
      rt::Value(shared_from_this()),
  };
  rt::ObjectRef device =
      rt::Sequence([&] { return rt::ClassRegistry::Global().CreateInstance(kDeviceClass, args); },
                   [](const rt::Value&) { return rt::ObjectRef(); });
  oPrinter = std::dynamic_pointer_cast<OutputDevice>(device);

  if (oPrinter && oPrinter->IsValid()) {
    oPrinter->SetNoSelection(true);
    cRptFile = file;
    cDefaultDataPath = path;
    if (!ReadReport(tableOverrides)) cRptFile = std::string();
  }
  return *this;
}

bool KwReport::IsValid() const {
  return oPrinter && oPrinter->IsValid() && cRptFile && !cRptFile->empty();
}

bool KwReport::ConnectSections(const std::string& rptPath) {
  // A section whose tables could not be opened stops the connection: its fields would not
  // compile and its pages would print empty. Its message has been shown.
  for (const SectionRef& s : aSections)
    if (!s->Connect2Source(oWindow, cDefaultDataPath, rptPath)) return false;
  for (const SectionRef& s : aSections) s->PrepareData(true);
  ValidateExpressions();
  lConnected = true;
  return true;
}

bool KwReport::Connect2Source() {
  if (lConnected) return true;
  SetKwertoErrorSuppression(false);
  SetKwertoState(0);
  std::string rptPath = FolderOf(cRptFile.value_or(std::string()));
  try {
    // From here every runtime error breaks to this recover point (or an inner one), whatever
    // the depth of guarded regions says.
    rt::ErrorBlockGuard trap(rt::TrapErrorBlock());
    return rt::Sequence(
        [&] {
          const bool connected = ConnectSections(rptPath);
          return connected;
        },
        [&](const rt::Value& v) {
          rt::SetErrorBlock(trap.Previous());
          ShowErrorDialog(rt::AsError(v), true);
          return false;
        });
  } catch (rt::BreakException&) {
    return false;
  }
}

KwReport& KwReport::ExecuteExpressions() {
  SetKwertoState(4114);
  // A compile pass: its values are dropped, and its records and variables are not yet the
  // run's, so its failures say nothing of the pages.
  const QuietExpressionErrors quiet;
  try {
    for (const SectionRef& s : aSections) s->ExecuteExpressions();
  } catch (rt::BreakException&) {
    // An error outside every guarded region that the host's error block turned into a break:
    // it ends this call, not the host.
  }
  return *this;
}

void KwReport::DestroySections() {
  // Child and embedded sections belong to their owners, which destroy them.
  for (auto it = aSections.rbegin(); it != aSections.rend(); ++it) {
    ReportSection& s = **it;
    if (s.ParentSection() || IsEmbedded(s)) continue;
    try {
      s.Destroy();
    } catch (rt::BreakException&) {
    }
  }
  aSections.clear();
}

bool KwReport::Close() {
  try {
    if (oPrinter && oPrinter->InPreview() && !oPrinter->QuitPreview(false)) return false;
  } catch (rt::BreakException&) {
    return false;
  }
  aNames.Clear();
  DestroySections();
  oWindow = nullptr;
  return true;
}

bool KwReport::ReadReport(const rt::Value& tableOverrides) {
  SetScrambledFile(false);
  SetKwertoErrorSuppression(false);
  SetKwertoState(0);

  std::unique_ptr<ReportFile> file = OpenReportFile(cRptFile.value_or(std::string()), 64);
  if (!file) return false;

  const std::string rptPath = FolderOf(*cRptFile);
  bool result = false;
  rt::ErrorRef failure;
  bool failed = false;
  {
    char previousSep = rt::SetDecimalSep('.');
    bool previousAnsi = rt::SetAnsi(true);
    rt::EvalDepthGuard depth;
    try {
      rt::Sequence(
          [&] {
            std::string header = file->ReadRaw(kHeaderBytes);
            if (header.size() != kHeaderBytes) RaiseReadError(*file, "the header is incomplete");
            const bool plain = IsPlainHeader(header);
            const std::string key = odbc_key2();
            std::string signature = plain ? header : Decrypt(header, key);
            if (!plain && !IsKnownSignature(signature))
              RaiseReadError(*file, "the header is not a report signature");
            const double version = rt::Val(signature.substr(5, 6)).AsDouble();

            if (version > 2.0) {
              // The scramble state is still off: these are plain reads, descrambled here.
              std::string field = Decrypt(ReadUnit(*file, 10), key);
              if (!plain) field = Decrypt(field, key);
              double length = rt::Val(field).AsDouble() - 5;
              if (!(length >= 0) || length > static_cast<double>(file->Remaining()))
                RaiseReadError(*file, "the extra block's length is out of range");
              std::string block = ReadUnit(*file, static_cast<size_t>(length));
              cExtraBlock = plain ? block : Decrypt(block, key);
              if (length > 0) SetScrambledFile(true);
            }

            double hDesign = ReadNumber(*file, 5);
            double vDesign = ReadNumber(*file, 5);
            if (!(hDesign > 0) || !(vDesign > 0))
              RaiseReadError(*file, "the design resolution is not a positive number");
            const double hScale = nHPixelsPerInch / hDesign;
            const double vScale = nVPixelsPerInch / vDesign;

            oPrinter->ImportCfg(header, file->Stream());

            if (version <= 1.9999)
              ReadVersion1ReportFile(*file, version, hScale, vScale, cDefaultDataPath, rptPath,
                                     tableOverrides);
            else
              ReadVersion2ReportFile(*file, version, hScale, vScale, cDefaultDataPath, rptPath,
                                     tableOverrides);
            file->Close();
            result = true;
            if (lInitWindow) ConnectSections(rptPath);
          },
          [&](const rt::Value& v) {
            failed = true;
            failure = rt::AsError(v);
          });
    } catch (const gui::ModalError&) {
      rt::SetDecimalSep(previousSep);
      rt::SetAnsi(previousAnsi);
      SetScrambledFile(false);
      throw;
    } catch (const std::exception& e) {
      failed = true;
      failure = ErrorFromException(e);
    }
    rt::SetDecimalSep(previousSep);
    rt::SetAnsi(previousAnsi);
  }
  // The scramble state belongs to this read only: a later kwFileRead must not descramble.
  SetScrambledFile(false);
  if (failed) {
    file->Close();
    ShowErrorDialog(failure, true);
    // A read that failed leaves no half-built report behind.
    if (!result) DestroySections();
  }
  SetKwertoErrorSuppression(false);
  SetKwertoState(0);
  return result;
}

bool KwReport::ReadVersion2ReportFile(ReportFile& file, double version, double hScale,
                                      double vScale, const std::string& dataPath,
                                      const std::string& rptPath, const rt::Value& tableOverrides) {
  SetKwertoState(4126);
  CfgRecord record{0, ReadUnit(file, ReadLength(file, 10))};
  CfgFields f = record.Fields();
  cReportTitle = f.Text();
  cReportComments = f.Text();
  cPrintFile = f.Text();
  lGridInches = f.Flag();
  nHGrid = f.Number();
  nVGrid = f.Number();
  lGridOn = f.Flag();
  lSnapOn = f.Flag();
  lProofOn = f.Flag();
  if (version > 2.0) lSupport1OfN = f.Flag();

  // Each entry holds at least its 5-byte class-name length.
  size_t count = ReadCount(file, 10, 5);
  for (size_t i = 0; i < count; ++i) {
    SetKwertoState(4127);
    std::string name = ReadClassName(file);
    SectionRef section = CreateSection(name, nullptr);
    aSections.push_back(section);
    nSection = static_cast<uint32_t>(aSections.size());
    section->ImportCfg(
        SectionReadArgs{file, *this, hScale, vScale, dataPath, rptPath, tableOverrides, 0});
    nSection = 0;
    section->CalcBandPosition();
  }
  nSection = 1;
  return true;
}

bool KwReport::ReadVersion1ReportFile(ReportFile& file, double version, double hScale,
                                      double vScale, const std::string& dataPath,
                                      const std::string& rptPath, const rt::Value& tableOverrides) {
  if (!V1Reader()) RaiseReadError(file, "version-1 report files cannot be read");
  return V1Reader()(*this, file, version, hScale, vScale, dataPath, rptPath, tableOverrides);
}

void KwReport::SetVersion1Reader(Version1Reader reader) {
  V1Reader() = std::move(reader);
}

KwReport& KwReport::ValidateExpressions() {
  // The trial values of compiling (a variable's first value, a filter tried on the first record)
  // are taken again when the run starts; a failure here is not yet one of the run's.
  const QuietExpressionErrors quiet;
  // Child sections are compiled by their parents, so each expression is compiled, and
  // reported, once.
  std::vector<ReportSection*> top;
  // An embedded section stands in no parent's list of child sections: it is compiled here.
  for (const SectionRef& s : aSections)
    if (!s->ParentSection() || IsEmbedded(*s)) top.push_back(s.get());
  if (top.empty()) return *this;
  ReportSection* heldBack = nullptr;
  // The summary section is the last section read, apart from sections embedded in its bands.
  auto last =
      std::find_if(top.rbegin(), top.rend(), [](ReportSection* s) { return !IsEmbedded(*s); });
  if (last != top.rend() && (*last)->Class().IsA(kSummarySectionClass)) {
    heldBack = *last;
    top.erase(std::next(last).base());
  }
  for (auto it = top.rbegin(); it != top.rend(); ++it) (*it)->InitExpressions();
  if (heldBack) heldBack->InitExpressions();
  return *this;
}

KwReport::SectionRef KwReport::CreateSection(const std::string& className, ReportSection* parent) {
  std::array<rt::Value, 3> args = {
      rt::Value(shared_from_this()),
      rt::Value(0),
      parent ? rt::Value(parent->shared_from_this()) : rt::Value::NullObject(),
  };
  rt::ObjectRef object;
  try {
    // Any failure of the constructor is replaced by the one error naming the class.
    object =
        rt::Sequence([&] { return rt::ClassRegistry::Global().CreateInstance(className, args); },
                     [](const rt::Value&) { return rt::ObjectRef(); });
  } catch (const gui::ModalError&) {
    throw;
  } catch (const std::exception&) {
    object.reset();
  }
  SectionRef section = std::dynamic_pointer_cast<ReportSection>(object);
  if (!section) rt::RaiseFatal(NewErrorObject(4033, className));
  return section;
}

void KwReport::AddSection(SectionRef section) {
  if (section) aSections.push_back(std::move(section));
}

bool KwReport::SetPrinterDevice(std::shared_ptr<OutputDevice> device) {
  oPrinter = std::move(device);
  if (oPrinter) oPrinter->SetReportOwner(shared_from_this());
  return true;
}

int32_t KwReport::SetYieldAfter(int32_t n) {
  nYieldAfter = n < 1 ? kDefaultYield : n;
  return n;
}

ReportSection* KwReport::Section() const {
  if (nSection < 1 || nSection > aSections.size()) return nullptr;
  return aSections[nSection - 1].get();
}

}  // namespace kw
