/*
 * Supplies the fake output device and fake sections that the report core creates by class name,
 * and keeps one config, one call log and one section counter shared by them. RegisterFakeEngine
 * has to run before a fake is asked for its class, and ResetFakeEngine gives a test default
 * answers, an empty log and numbering from 1. A section's ImportCfg walks its records in a fixed
 * order and recurses into child sections, so the log shows a parent before its children.
 */
#include "FakeEngine.h"

#include "core/CfgRecord.h"
#include "core/ErrorReporting.h"
#include "core/KwState.h"
#include "core/ReportFile.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Format.h"
#include "report/KwReport.h"

namespace kwtest {

namespace {

int& SectionCounter() {
  static int n = 0;
  return n;
}

const char* const kSectionClasses[] = {"kwSection", "kwTitleSection", "kwSummarySection",
                                       "kwCrossTabSection", "kwEmbeddedSection"};

// A short read raises error 4097: asking for 40 bytes when 12 are left does not pass as a shorter
// string.
std::string ReadExactly(std::istream& in, size_t n) {
  std::string s(n, '\0');
  in.read(s.data(), static_cast<std::streamsize>(n));
  if (static_cast<size_t>(in.gcount()) != n) rt::RaiseFatal(kw::NewErrorObject(4097, ""));
  return s;
}

size_t ReadSize(std::istream& in, size_t width) {
  double v = rt::Val(ReadExactly(in, width)).AsDouble();
  // The comparison is negated so that a NaN is rejected along with negative sizes. The limit of
  // 1048576 keeps a corrupt length from causing a huge allocation.
  if (!(v >= 0) || v > 1 << 20) rt::RaiseFatal(kw::NewErrorObject(4097, ""));
  return static_cast<size_t>(v);
}

}  // namespace

FakeEngineConfig& FakeConfig() {
  static FakeEngineConfig config;
  return config;
}

std::vector<std::string>& FakeLog() {
  static std::vector<std::string> log;
  return log;
}

void ResetFakeEngine() {
  FakeConfig() = FakeEngineConfig{};
  FakeLog().clear();
  SectionCounter() = 0;
}

void RegisterFakeEngine() {
  rt::DefineClass<FakeDevice>(
      "PtrDevice", {}, [](rt::Args) -> rt::ObjectRef { return std::make_shared<FakeDevice>(); });
  for (const char* name : kSectionClasses) {
    std::string n = name;
    // One C++ class serves all five names, so each creator captures its own copy of the name and
    // hands it to the constructor. Class() later finds the registry entry by that name.
    rt::DefineClass<FakeSection>(
        name, {}, [n](rt::Args a) -> rt::ObjectRef { return std::make_shared<FakeSection>(n, a); });
  }
}

// ---- FakeDevice -------------------------------------------------------------------------------

const rt::ClassInfo& FakeDevice::Class() const {
  return *rt::ClassRegistry::Global().Find("PtrDevice");
}

bool FakeDevice::IsValid() const {
  return FakeConfig().deviceValid;
}

bool FakeDevice::SetNoSelection(bool on) {
  noSelection = on;
  return IsValid();
}

bool FakeDevice::SetReportOwner(const rt::ObjectRef& o) {
  owner = o;
  return true;
}

bool FakeDevice::ImportCfg(const std::string& h, std::istream& in) {
  kw::SetKwertoState(4124);
  header = h;
  FakeLog().push_back("Device ImportCfg");
  ReadExactly(in, 2);
  size_t devMode = ReadSize(in, 5);
  // A zero length ends the block here, and nothing further is read. With "00220" the reads go on
  // with 220 bytes, a second five-character length, that many bytes, then 40 more.
  if (devMode == 0) return true;
  ReadExactly(in, devMode);
  ReadExactly(in, ReadSize(in, 5));
  ReadExactly(in, 40);
  return true;
}

bool FakeDevice::InPreview() const {
  return FakeConfig().previewShown;
}

bool FakeDevice::QuitPreview(bool) {
  FakeLog().push_back("Device QuitPreview");
  return !FakeConfig().previewRefuses;
}

// ---- FakeSection ------------------------------------------------------------------------------

FakeSection::FakeSection(std::string className, rt::Args args)
    : className_(std::move(className)), ordinal_(++SectionCounter()) {
  // The ordinal was taken in the initializer list, so a section whose constructor raises below
  // still uses up a number. The tag is built from className_ because the parameter has been moved
  // from.
  tag_ = className_ + "#" + std::to_string(ordinal_);
  // parent_ stays null when the third argument is absent, is not an object, or is an object that
  // is not a section.
  if (args.size() > 2 && args[2].IsObject() && args[2].AsObject())
    parent_ = dynamic_cast<kw::ReportSection*>(args[2].AsObject().get());
  if (FakeConfig().failConstructOf == ordinal_)
    rt::RaiseFatal(rt::MakeError(rt::EG_CREATE, "FakeSection", "constructor failed"));
}

const rt::ClassInfo& FakeSection::Class() const {
  return *rt::ClassRegistry::Global().Find(className_);
}

// Reads one band: its record, an object count, then for each object a type number from 1 to 14 and
// a record. A band with two objects therefore takes three records.
void FakeSection::ReadBand(kw::ReportFile& file) {
  kw::SetKwertoState(4117);
  kw::ReadRecord(file, 5, true);
  ++bands;
  size_t count = kw::ReadCount(file, 5, 5);
  for (size_t i = 0; i < count; ++i) {
    double type = kw::ReadNumber(file, 5);
    if (type < 1 || type > 14) rt::RaiseFatal(kw::NewErrorObject(4061, ""));
    kw::ReadRecord(file, 5, true);
    ++objects;
  }
}

bool FakeSection::ImportCfg(const kw::SectionReadArgs& args) {
  FakeLog().push_back("ImportCfg " + tag_);
  kw::ReportFile& file = args.file;
  kw::CfgRecord record = kw::ReadRecord(file, 10, true);
  fields = kw::SplitFields(record.payload);
  if (kw::ReadUnit(file, 1) == "Y") {
    kw::SetKwertoState(4118);
    kw::ReadClassName(file);
    kw::ReadRecord(file, 10, true);
  }
  // The first band is not included in the count that follows it: a count of 3 means four ReadBand
  // calls and leaves bands at 4.
  ReadBand(file);
  size_t bandCount = kw::ReadCount(file, 10, 7);
  for (size_t i = 0; i < bandCount; ++i) ReadBand(file);
  kw::SetKwertoState(4121);
  size_t groupCount = kw::ReadCount(file, 10, 12);
  for (size_t i = 0; i < groupCount; ++i, ++groups) kw::ReadRecord(file, 10, true);
  kw::SetKwertoState(4130);
  size_t varCount = kw::ReadCount(file, 10, 12);
  for (size_t i = 0; i < varCount; ++i) {
    kw::CfgFields f = kw::ReadRecord(file, 10, true).Fields();
    std::string name = f.Text();
    // The record of an unnamed variable has been consumed, which keeps the file position right,
    // but it is not counted, so variables stays equal to the size of variableNames.
    if (name.empty()) continue;
    variableNames.push_back(name);
    ++variables;
  }
  size_t children = kw::ReadCount(file, 10, 5);
  for (size_t i = 0; i < children; ++i) {
    // Checked before the child is created, so a section beyond the limit takes no ordinal and
    // leaves no log entry.
    if (args.depth + 1 > kw::kMaxSectionDepth) kw::RaiseReadError(file, "sections nest too deep");
    kw::SetKwertoState(4127);
    std::string name = kw::ReadClassName(file);
    auto child = args.report.CreateSection(name, this);
    // The child is added before it reads its own data, so the report is handed sections depth
    // first: a child, then that child's children, then the next child.
    args.report.AddSection(child);
    kw::SectionReadArgs inner = args;
    inner.depth = args.depth + 1;
    child->ImportCfg(inner);
  }
  // The extra cross-tab record lies behind the nested sections, so it can be read only after the
  // child loop.
  if (Class().IsA("kwCrossTabSection")) kw::ReadRecord(file, 10, true);
  return true;
}

void FakeSection::CalcBandPosition() {
  FakeLog().push_back("CalcBandPosition " + tag_);
}

bool FakeSection::InitExpressions() {
  FakeLog().push_back("InitExpressions " + tag_);
  return true;
}

bool FakeSection::Connect2Source(gui::Window*, const std::string& dataPath,
                                 const std::string& rptPath) {
  FakeLog().push_back("Connect2Source " + tag_ + " " + dataPath + " " + rptPath);
  // The call is already logged when this raises, so a test can still see which section failed to
  // connect.
  if (FakeConfig().failConnectOf == ordinal_)
    rt::RaiseError(rt::MakeError(rt::EG_OPEN, "Connect2Source", "table missing"));
  return true;
}

bool FakeSection::PrepareData(bool connect) {
  FakeLog().push_back(std::string("PrepareData ") + tag_ + (connect ? " T" : " F"));
  return true;
}

bool FakeSection::ExecuteExpressions() {
  FakeLog().push_back("ExecuteExpressions " + tag_);
  return true;
}

bool FakeSection::Destroy() {
  FakeLog().push_back("Destroy " + tag_);
  return true;
}

}  // namespace kwtest
