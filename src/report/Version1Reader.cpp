#include "report/Version1Reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/CfgRecord.h"
#include "core/ErrorReporting.h"
#include "core/KwState.h"
#include "core/LanguageLibrary.h"
#include "core/Paths.h"
#include "core/ReportFile.h"
#include "data/kwDataSource.h"
#include "data/kwRDDTable.h"
#include "data/kwSortOrder.h"
#include "data/kwVariable.h"
#include "engine/kwBand.h"
#include "engine/kwGroup.h"
#include "engine/kwSection.h"
#include "objects/kwPicture.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Text.h"
#include "report/KwReport.h"

namespace kw {

namespace {

constexpr const char* kDataSourceClass = "kwDataSource";
constexpr const char* kTitleSectionClass = "kwTitleSection";
constexpr size_t kSettingsCount = 22;
// Smallest stored sizes, so a count cannot promise more items than the file holds: a record is
// at least its 10-byte length; a band its 2-byte version, 5-byte length and 5-byte object count.
constexpr size_t kMinRecordBytes = 10;
constexpr size_t kMinBandBytes = 12;
constexpr int32_t kTitleBandOffsetStep = 18;

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

int32_t Clamp32(double v) {
  if (!std::isfinite(v)) return 0;
  v = std::round(v);
  if (v > 2147483647.0) return 2147483647;
  if (v < -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}

double Finite(double v) {
  return std::isfinite(v) ? v : 0.0;
}

// A number that the old designer may have written with the user's decimal comma.
double CommaNumber(const std::string& text) {
  std::string t = text;
  std::replace(t.begin(), t.end(), ',', '.');
  return Finite(rt::Val(t).AsDouble());
}

// The file's minor version in thousandths (1.002 gives 2), so the layout tests compare whole
// numbers rather than decimal fractions.
int MinorOf(double version) {
  if (!std::isfinite(version)) return 0;
  const double thousandths = std::round((version - 1.0) * 1000.0);
  return static_cast<int>(std::clamp(thousandths, 0.0, 999.0));
}

CfgRecord ReadV1Record(ReportFile& file) {
  return ReadRecord(file, 10, false);
}

// A by-name value of the output device, or `fallback` when it offers none.
rt::Value DeviceValue(const KwReport& report, const char* name, rt::Value fallback) {
  if (!report.oPrinter) return fallback;
  const rt::Value device(rt::ObjectRef(report.oPrinter));
  const rt::Symbol sym(name);
  if (!rt::IsAccess(device, sym)) return fallback;
  return rt::IVarGet(device, sym);
}

std::shared_ptr<kwSection> NewSection(KwReport& report, const char* className) {
  auto section = std::dynamic_pointer_cast<kwSection>(report.CreateSection(className, nullptr));
  // A class registered under the name that is no kwSection cannot take a version-1 layout.
  if (!section) rt::RaiseFatal(NewErrorObject(4033, className));
  return section;
}

// The data-source settings list of the report record, numbered from 1 as the data source reads
// it.
struct V1Settings {
  std::array<rt::Value, kSettingsCount + 1> at;

  V1Settings() {
    for (int i : {1, 7, 10, 12, 13, 18, 20}) at[i] = rt::Value(false);
    for (size_t i = 2; i <= kSettingsCount; ++i)
      if (at[i].IsNil()) at[i] = rt::Value(std::string());
    at[2] = rt::Value(0);
  }
  rt::Array ToArray() const {
    rt::Array a = rt::Array::New();
    for (size_t i = 1; i <= kSettingsCount; ++i) a.Add(at[i]);
    return a;
  }
  std::string Text(size_t i) const { return at[i].IsString() ? at[i].AsString() : std::string(); }
};

struct V1Reader {
  KwReport& report;
  ReportFile& file;
  int minor;
  double hScale, vScale;
  const std::string& dataPath;
  const std::string& rptPath;
  const rt::Value& overrides;

  std::shared_ptr<kwSection> section;
  rt::ObjectRef dataSource;
  V1Settings settings;

  void Run();
  void ReadReportRecord();
  void ReadLayoutRecord();
  void ReadTables();
  void ReadBands();
  void FitBands();
  void ReadVariables();
  void ReadSortOrders();
  void ReadGroups();
  void ReadBackgroundPicture();
};

void V1Reader::Run() {
  section = NewSection(report, "kwSection");
  // In the report's list at once, so a failure below still has it destroyed with the rest.
  report.aSections.push_back(section);
  report.nSection = 1;
  const rt::Value sectionArg[] = {rt::Value(rt::ObjectRef(section))};
  rt::ObjectRef source = rt::Sequence(
      [&] { return rt::ClassRegistry::Global().CreateInstance(kDataSourceClass, sectionArg); },
      [](const rt::Value&) { return rt::ObjectRef(); });
  // The section takes only an object that plays its data-source role.
  if (source) section->SetDataSource(source);
  if (!source || section->oDataSource != source)
    rt::RaiseFatal(NewErrorObject(kDataSourceClassErrorText, kDataSourceClass));
  dataSource = source;

  SetKwertoState(kV1ReportState);
  ReadReportRecord();
  if (minor > 1)
    ReadLayoutRecord();
  else
    section->cColLabelName = kwLangString(4007);

  SetKwertoState(kV1TableState);
  ReadTables();

  // The background band covers the whole paper; the objects of block 10 go into it.
  section->oBkgndBand = std::make_shared<kwBand>(
      section.get(), kBandBackground, kwLangString(4501),
      std::max(0, Clamp32(section->nPaperLength * static_cast<double>(report.nVPixelsPerInch))));
  ReadBands();
  FitBands();
  section->lHdrFtrBands = true;
  if (!section->HasForegroundBand(kBandSummary))
    section->aBands.push_back(
        std::make_shared<kwBand>(section.get(), kBandSummary, kwLangString(4502), 0));

  SetKwertoState(kV1VariableState);
  ReadVariables();
  SetKwertoState(kV1SortState);
  ReadSortOrders();
  SetKwertoState(kV1GroupState);
  ReadGroups();
  if (!settings.Text(6).empty()) ReadBackgroundPicture();
}

void V1Reader::ReadReportRecord() {
  const CfgRecord record = ReadV1Record(file);
  CfgFields f = record.Fields();
  report.cPrintFile = f.Text();
  settings.at[1] = rt::Value(f.Flag());
  // Margins are stored left, top, right, bottom; the section keeps top, left, bottom, right.
  section->aMargins[1] = CommaNumber(f.Text());
  section->aMargins[0] = CommaNumber(f.Text());
  section->aMargins[3] = CommaNumber(f.Text());
  section->aMargins[2] = CommaNumber(f.Text());
  settings.at[2] = rt::Value(Finite(f.Number()));
  settings.at[3] = rt::Value(f.Text());
  settings.at[4] = rt::Value(f.Text());
  settings.at[5] = rt::Value(f.Text());
  settings.at[6] = rt::Value(f.Text());
  report.lGridOn = f.Flag();
  report.nHGrid = CommaNumber(f.Text());
  report.nVGrid = CommaNumber(f.Text());
  report.lGridInches = f.Flag();
  report.lSnapOn = f.Flag();
  if (minor > 1) {
    section->nPaperWidth = CommaNumber(f.Text());
    section->nPaperLength = CommaNumber(f.Text());
    const bool userPaper = f.Flag();
    section->nPaperSize =
        userPaper
            ? 256
            : Clamp32(DeviceValue(report, "PaperSize", rt::Value(section->nPaperSize)).AsDouble());
  }
  section->lLandscape =
      DeviceValue(report, "Landscape", rt::Value(section->lLandscape)).AsLogical();
  if (minor > 2) {
    // Report fields 20 to 33 are settings 7 to 20; their kinds alternate as the old designer
    // stored them.
    static constexpr bool kLogical[] = {true,  false, false, true,  false, true,  true,
                                        false, false, false, false, true,  false, true};
    for (size_t i = 0; i < std::size(kLogical); ++i)
      settings.at[7 + i] = kLogical[i] ? rt::Value(f.Flag()) : rt::Value(f.Text());
    settings.at[21] = rt::Value(ReadUnit(file, ReadLength(file, 10)));
    settings.at[22] = rt::Value(ReadUnit(file, ReadLength(file, 10)));
  }
}

void V1Reader::ReadLayoutRecord() {
  const CfgRecord record = ReadV1Record(file);
  CfgFields f = record.Fields();
  section->nColCount = static_cast<uint32_t>(std::clamp(f.Whole(), 0, 65535));
  std::string name = f.Text();
  if (name == "Standard Report (No Columns)")
    name = kwLangString(4007);
  else if (name == "User Defined Format")
    name = kwLangString(4008);
  section->cColLabelName = name;
  section->lColPrintAcross = f.Flag();
  section->nColWidth = CommaNumber(f.Text());
  section->nColHeight = CommaNumber(f.Text());
  section->nColHGap = CommaNumber(f.Text());
  section->nColVGap = CommaNumber(f.Text());
  section->nColsPerRec = f.Whole();
}

void V1Reader::ReadTables() {
  const size_t count = ReadCount(file, 10, kMinRecordBytes);
  // The data source makes the first table its primary one; a report without one cannot run.
  if (count == 0) RaiseReadError(file, "the report names no table");
  std::vector<std::shared_ptr<kwRDDTable>> tables;
  tables.reserve(count);
  for (size_t i = 0; i < count; ++i)
    tables.push_back(READTABLEDEF(file, 1.0 + minor / 1000.0, overrides));
  if (auto* own = dynamic_cast<kwDataSource*>(dataSource.get())) {
    own->AssignRDDTables(tables, settings.ToArray());
    return;
  }
  rt::Array list = rt::Array::New();
  for (const auto& t : tables) list.Add(rt::Value(rt::ObjectRef(t)));
  const rt::Value args[] = {rt::Value(list), rt::Value(settings.ToArray())};
  rt::Send(rt::Value(dataSource), rt::Symbol("AssignRDDTables"), args);
}

void V1Reader::ReadBands() {
  ReadUnit(file, 2);  // the band list's version: one layout only
  const size_t count = ReadCount(file, 10, kMinBandBytes);
  int64_t offset = 0;
  for (size_t i = 0; i < count; ++i) {
    auto band = std::make_shared<kwBand>(section.get(), 0, std::string(), 0);
    SectionReadArgs args{file, report, hScale, vScale, dataPath, rptPath, overrides, 0};
    band->ImportCfg(args, static_cast<int32_t>(std::min<int64_t>(offset, INT32_MAX)));
    band->cCaption = Trim(band->cCaption);
    if (band->nBandType != kV1TitleBandType) {
      offset += kTitleBandOffsetStep;
      section->aBands.push_back(std::move(band));
      continue;
    }
    // The old format held the title page as a band; it becomes a title section of its own with
    // the main section's page settings, printed before it.
    auto title = NewSection(report, kTitleSectionClass);
    band->oOwner = title.get();
    title->aBands.push_back(std::move(band));
    title->aMargins = section->aMargins;
    title->nPaperSize = section->nPaperSize;
    title->nPaperWidth = section->nPaperWidth;
    title->nPaperLength = section->nPaperLength;
    title->lLandscape = section->lLandscape;
    report.aSections.insert(report.aSections.begin(), title);
  }
}

void V1Reader::FitBands() {
  // The old designer stored no band heights worth keeping: a band that is not fixed ends below
  // its lowest object. Laying out again after each band moves the following bands along.
  for (size_t i = 0; i < section->aBands.size(); ++i) {
    kwBand& band = *section->aBands[i];
    if (band.lFixedSize) continue;
    band.nCanvasBottom = band.MaxObjectPos();
    band.nCanvasHeight = Clamp32(static_cast<double>(band.nCanvasBottom) - band.nCanvasTop);
    section->CalcBandPosition();
  }
}

void V1Reader::ReadVariables() {
  const size_t count = ReadCount(file, 10, kMinRecordBytes);
  for (size_t i = 0; i < count; ++i) {
    const CfgRecord record = ReadV1Record(file);
    CfgFields f = record.Fields();
    auto variable = std::make_shared<kwVariable>(section->nId);
    variable->cName = f.Text();
    const std::string reset = f.Text();
    // The level is fixed from the stored word, not from language texts that may be missing.
    if (reset == "Page") {
      variable->cReset = RESET_AT_PAGE();
      variable->nReset = kwVariable::kPage;
    } else if (reset == "Report") {
      variable->cReset = RESET_AT_SECTION();  // one section: its reset is the report's
      variable->nReset = kwVariable::kSection;
    } else {
      variable->cReset = reset;
      variable->nReset = kwVariable::kGroup;
    }
    variable->cIniExp = f.Text();
    variable->cUpdateExp = f.Text();
    // Appending directly and indexing once with the last keeps a long list linear;
    // AddVariable numbers the variable and rebuilds the reference table.
    if (i + 1 < count) {
      variable->nIniPos = static_cast<uint32_t>(section->aVars.size() + 1);
      section->aVars.push_back(std::move(variable));
    } else {
      section->AddVariable(std::move(variable));
    }
  }
}

void V1Reader::ReadSortOrders() {
  const size_t count = ReadCount(file, 10, kMinRecordBytes);
  std::vector<kwSortOrder> keys;
  keys.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const CfgRecord record = ReadV1Record(file);
    CfgFields f = record.Fields();
    std::string name = f.Text();
    const bool descending = f.Text() == "N";
    keys.emplace_back(std::move(name), descending);
  }

  if (auto* own = dynamic_cast<kwDataSource*>(dataSource.get())) {
    own->aSortOrder = std::move(keys);
    own->lUniqueSort = settings.at[7].AsLogical();
    return;
  }
  const rt::Value source(dataSource);
  rt::Array list = rt::Array::New();
  for (const kwSortOrder& k : keys) {
    rt::Array pair = rt::Array::New();
    pair.Add(rt::Value(k.cName));
    pair.Add(rt::Value(k.lDescending));
    list.Add(rt::Value(pair));
  }
  if (rt::IsAssign(source, rt::Symbol("aSortOrder"))) {
    rt::IVarPut(source, rt::Symbol("aSortOrder"), rt::Value(list));
  } else {
    std::string text;
    for (const kwSortOrder& k : keys)
      text += (text.empty() ? "" : ", ") + k.cName + (k.lDescending ? " DESC" : " ASC");
    const rt::Value args[] = {rt::Value(text), rt::Value(false)};
    rt::Send(source, rt::Symbol("SetSortOrder"), args);
  }
  rt::IVarPut(source, rt::Symbol("lUniqueSort"), settings.at[7]);
}

void V1Reader::ReadGroups() {
  const bool withExpression = minor > 3;
  if (withExpression) ReadUnit(file, 2);  // the group list's version: one layout only
  const size_t count = ReadCount(file, 10, kMinRecordBytes);
  for (size_t i = 0; i < count; ++i) {
    const CfgRecord record = ReadV1Record(file);
    CfgFields f = record.Fields();
    auto group = std::make_shared<kwGroup>();
    group->cName = Trim(f.Text());
    group->cExp = withExpression ? f.Text() : group->cName;
    section->aGroups.push_back(std::move(group));
  }
}

void V1Reader::ReadBackgroundPicture() {
  auto picture = std::make_shared<kwPicture>(gui::Point{0, 0}, gui::Dimension{0, 0});
  // The report's folder in its own case: the file system here tells cases apart.
  ObjectReadArgs args{file,    &report,   hScale, vScale, 0, report.cDefaultDataPath,
                      rptPath, overrides, 0};
  // A picture whose embedded image does not load is left out, as a band leaves out such an
  // object.
  if (picture->ImportCfg(args, 0)) section->oBkgndBand->AddDrawObject(std::move(picture));
}

}  // namespace

std::shared_ptr<kwRDDTable> READTABLEDEF(ReportFile& file, double version,
                                         const rt::Value& tableOverrides) {
  const int minor = MinorOf(version);
  const CfgRecord record = ReadV1Record(file);
  CfgFields f = record.Fields();
  const std::string driver = f.Text();
  const std::string upperDriver = rt::Upper(Trim(driver));
  if (upperDriver.empty() || upperDriver == "ODBC")
    rt::RaiseFatal(NewErrorObject(kV1BadDriverText, ""));
  auto table = std::make_shared<kwRDDTable>(nullptr, driver, f.Text(), nullptr);
  table->cAbsName = minor >= 1 ? f.Text() : ParseWoExt(table->cTable);
  table->cNtx = f.Text();
  table->cNtxTag = f.Text();
  table->cRelationExp = f.Text();
  table->cParentName = minor >= 1 ? f.Text() : ParseWoExt(f.Text());
  table->cParentExp = f.Text();
  if (minor > 2) table->cJoinType = f.Text();
  table->ApplyOverrides(tableOverrides);
  return table;
}

bool ReadVersion1ReportFile(KwReport& report, ReportFile& file, double version, double hScale,
                            double vScale, const std::string& dataPath, const std::string& rptPath,
                            const rt::Value& tableOverrides) {
  V1Reader reader{report,   file,    MinorOf(version), hScale, vScale,
                  dataPath, rptPath, tableOverrides,   {},     {},
                  {}};
  reader.Run();
  return true;
}

void InstallVersion1Reader() {
  KwReport::SetVersion1Reader(&ReadVersion1ReportFile);
}

}  // namespace kw
