/*
 * Builds a report section, either new with default bands or from a report file, and keeps the
 * bands, groups, variables and child sections it owns. Init sets paper, columns and bands;
 * ImportCfg fills the same fields from the file, where each reader starts at the point the one
 * before it stopped. CalcBandPosition then stacks the bands, InitExpressions compiles the texts
 * into blocks, and printing asks those blocks. Filter, seek, index and sort settings are not held
 * here but passed by name to the data source. The functions at the top publish all this to the
 * runtime, so hosts can reach a section by member name.
 */
#include "engine/kwSection.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/CfgRecord.h"
#include "core/ErrorReporting.h"
#include "core/KwEval.h"
#include "core/KwState.h"
#include "core/LanguageLibrary.h"
#include "core/Library.h"
#include "core/Tokenizer.h"
#include "data/LabelList.h"
#include "engine/PtrDevice.h"
#include "engine/kwCrossTabSection.h"
#include "engine/kwEmbeddedSection.h"
#include "engine/kwSummarySection.h"
#include "engine/kwTitleSection.h"
#include "objects/kwGraph.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Text.h"

namespace kw {

// Built on the first call and shared from then on, so a section without a condition of its own
// needs no new block.
const rt::Value& SectionTrueBlock() {
  static const rt::Value block(rt::ConstBlock(rt::Value(true)));
  return block;
}

namespace {

// Limits instead of wrapping: 3,000,000,000 becomes 2147483647. Band positions are summed in 64
// bits and pass through here, so very tall bands cannot turn into negative coordinates.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Pixels of a length in inches at ppi, fraction dropped, bounded to the 32-bit range.
int32_t WholePixels(double inches, int32_t ppi) {
  const double v = inches * ppi;
  // Only a NaN differs from itself. It has to be caught here because std::clamp lets it through
  // and converting it to an integer is undefined.
  if (!(v == v)) return 0;
  // The limits are applied while the value is still a double, since converting an out-of-range
  // double is undefined too. 0.33 inches at 96 ppi is 31.68 and gives 31.
  return Clamp32(static_cast<int64_t>(std::clamp(v, -2147483648.0, 2147483647.0)));
}

rt::Value TrueBlock() {
  return SectionTrueBlock();
}

// Goes by the runtime class, not the C++ type. Init uses it to pass over sections whose paper is
// the box of an owner object and so says nothing about a real page.
bool IsEmbeddedSection(const ReportSection& s) {
  const rt::ClassInfo& c = s.Class();
  return c.IsA(kEmbeddedSectionClass) || c.IsA(kEmbeddedCTSectionClass);
}

// This and the next three helpers let a by-name call leave out trailing arguments. A missing one
// reads as NIL, empty text, the given default or 0, and the typed helpers treat an argument of the
// wrong type in the same way.
rt::Value ArgAt(rt::Args a, size_t i) {
  return i < a.size() ? a[i] : rt::Value();
}

std::string TextAt(rt::Args a, size_t i) {
  return i < a.size() && a[i].IsString() ? a[i].AsString() : std::string();
}

bool FlagAt(rt::Args a, size_t i, bool dflt) {
  return i < a.size() && a[i].IsLogical() ? a[i].AsLogical() : dflt;
}

int32_t WholeAt(rt::Args a, size_t i) {
  return i < a.size() && a[i].IsNumber() ? a[i].AsLong() : 0;
}

// The band must be held by a shared_ptr, as those made in Init and ImportCfg are, or
// shared_from_this would throw. No band becomes a null object, not NIL, so the caller still gets
// an object-typed value.
rt::Value BandValue(kwBand* band) {
  return band ? rt::Value(band->shared_from_this()) : rt::Value::NullObject();
}

// The host interface of a section, reachable by name: the forwarding methods of the report call
// these, as may a host. The Set... methods answer the section's logical where the assign form
// can only answer the value assigned.
void DescribeHostInterface(rt::ClassInfo& c) {
  // The cast is unchecked. It holds because these members are registered for kwSection, so the
  // runtime object behind them is one.
  auto self = [](rt::Object& o) -> kwSection& { return static_cast<kwSection&>(o); };
  c.Access("DataSource", [=](rt::Object& o) { return self(o).DataSourceValue(); })
      .Assign("DataSource",
              [=](rt::Object& o, const rt::Value& v) {
                // No data source is refused; a new one must be connected and compiled before
                // the next run prints from it.
                if (!v.IsObject() || !v.AsObject()) return;
                self(o).SetDataSource(v.AsObject());
                if (self(o).oKwReport) self(o).oKwReport->lConnected = false;
              })
      .Access("Bands",
              [=](rt::Object& o) {
                rt::Array a = rt::Array::New();
                for (kwBand* b : self(o).Bands()) a.Add(BandValue(b));
                return rt::Value(a);
              })
      .Method("ExpressionBuilder",
              [=](rt::Object& o, rt::Args a) {
                // The five switches count as TRUE when they are left out or not logical.
                return rt::Value(self(o).ExpressionBuilder(
                    ArgAt(a, 0), TextAt(a, 1), TextAt(a, 2), FlagAt(a, 3, true), FlagAt(a, 4, true),
                    FlagAt(a, 5, true), FlagAt(a, 6, true), FlagAt(a, 7, true)));
              })
      .Access("FilterExpression",
              [=](rt::Object& o) { return rt::Value(self(o).FilterExpression()); })
      .Assign("FilterExpression",
              [=](rt::Object& o, const rt::Value& v) { self(o).SetFilterExpression(v.AsString()); })
      .Method("SetFilterExpression",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).SetFilterExpression(TextAt(a, 0)));
              })
      .Access("SeekExpression", [=](rt::Object& o) { return rt::Value(self(o).SeekExpression()); })
      .Assign("SeekExpression",
              [=](rt::Object& o, const rt::Value& v) { self(o).SetSeekExpression(v.AsString()); })
      .Method("SetSeekExpression",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).SetSeekExpression(TextAt(a, 0)));
              })
      .Access("WhileExpression",
              [=](rt::Object& o) { return rt::Value(self(o).WhileExpression()); })
      .Assign("WhileExpression",
              [=](rt::Object& o, const rt::Value& v) { self(o).SetWhileExpression(v.AsString()); })
      .Method("SetWhileExpression",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).SetWhileExpression(TextAt(a, 0)));
              })
      .Access("StartRecord", [=](rt::Object& o) { return rt::Value(self(o).StartRecord()); })
      .Assign("StartRecord",
              [=](rt::Object& o, const rt::Value& v) { self(o).SetStartRecord(v.AsLong()); })
      .Method("SetStartRecord",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).SetStartRecord(WholeAt(a, 0)));
              })
      .Method("SetIndex",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).SetIndex(TextAt(a, 0), TextAt(a, 1)));
              })
      .Method("SetSortOrder",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).SetSortOrder(TextAt(a, 0), FlagAt(a, 1, false)));
              })
      .Access("SortOrderText", [=](rt::Object& o) { return rt::Value(self(o).SortOrderText()); })
      .Access("SortOrderUnique",
              [=](rt::Object& o) { return rt::Value(self(o).SortOrderUnique()); })
      .Access("FixedLabelSection",
              [=](rt::Object& o) { return rt::Value(self(o).FixedLabelSection()); })
      .Access("TotalLabelHeight",
              [=](rt::Object& o) { return rt::Value(self(o).TotalLabelHeight()); })
      .Method("GetForegroundBandFromType",
              [=](rt::Object& o, rt::Args a) {
                return BandValue(self(o).GetForegroundBandFromType(WholeAt(a, 0)));
              })
      .Access(
          "VariableCount",
          [=](rt::Object& o) { return rt::Value(static_cast<int32_t>(self(o).VariableCount())); })
      .Method("GetVariableName",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).GetVariableName(WholeAt(a, 0)));
              })
      .Method("GetVariableValue",
              [=](rt::Object& o, rt::Args a) { return self(o).GetVariableValue(TextAt(a, 0)); })
      .Method("GetVarInitExpression",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).GetVarInitExpression(TextAt(a, 0)));
              })
      .Method("GetVarUpdateExpression",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).GetVarUpdateExpression(TextAt(a, 0)));
              })
      .Method("SetVariableValue",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).SetVariableValue(TextAt(a, 0), ArgAt(a, 1)));
              })
      .Method("SetVarInitExpression",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).SetVarInitExpression(TextAt(a, 0), ArgAt(a, 1)));
              })
      .Method("SetVarUpdateExpression",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).SetVarUpdateExpression(TextAt(a, 0), ArgAt(a, 1)));
              })
      .Method("SetTableAttributes",
              [=](rt::Object& o, rt::Args a) {
                // The first argument names the table and the rest are its attributes, passed on
                // without the name. The size test matters because subspan(1) on an empty span is
                // undefined.
                const std::string name = TextAt(a, 0);
                return rt::Value(
                    self(o).SetTableAttributes(name, a.size() > 1 ? a.subspan(1) : rt::Args()));
              })
      .Assign("aMargins", [=](rt::Object& o, const rt::Value& v) {
        // The runtime array counts from 1 and aMargins from 0. Short arrays and non-numeric
        // elements leave the old margin in place: {2, NIL, 1} sets margins 0 and 2 and keeps 1 and
        // 3.
        if (!v.IsArray()) return;
        const rt::Array m = v.AsArray();
        for (size_t i = 0; i < 4 && i < m.Len(); ++i)
          if (m.At(i + 1).IsNumber()) self(o).aMargins[i] = m.At(i + 1).AsDouble();
      });
}

void Describe(rt::ClassInfo& c) {
  auto self = [](rt::Object& o) -> kwSection& { return static_cast<kwSection&>(o); };
  c.Access("cPrintWhen", [=](rt::Object& o) { return rt::Value(self(o).cPrintWhen); })
      .Access("cTriggerExp", [=](rt::Object& o) { return rt::Value(self(o).cTriggerExp); })
      .Access("lHdrFtrBands", [=](rt::Object& o) { return rt::Value(self(o).lHdrFtrBands); })
      .Access("oBkgndBand",
              [=](rt::Object& o) {
                // No background band is answered as NIL here, while BandValue answers a null
                // object.
                return self(o).oBkgndBand ? rt::Value(rt::ObjectRef(self(o).oBkgndBand))
                                          : rt::Value();
              })
      .Access("nPaperLength", [=](rt::Object& o) { return rt::Value(self(o).nPaperLength); })
      .Access("nPaperWidth", [=](rt::Object& o) { return rt::Value(self(o).nPaperWidth); })
      .Access("nPaperSize", [=](rt::Object& o) { return rt::Value(self(o).nPaperSize); })
      .Access("nPaperBin", [=](rt::Object& o) { return rt::Value(self(o).nPaperBin); })
      .Access("lLandscape", [=](rt::Object& o) { return rt::Value(self(o).lLandscape); })
      .Access("cColLabelName", [=](rt::Object& o) { return rt::Value(self(o).cColLabelName); })
      .Access("aMargins",
              [=](rt::Object& o) {
                // A fresh array of copies: changing an element does not change the section, so a
                // host has to assign the whole array back.
                const auto& m = self(o).aMargins;
                return rt::Value(rt::Array::Of(
                    {rt::Value(m[0]), rt::Value(m[1]), rt::Value(m[2]), rt::Value(m[3])}));
              })
      .Assign("nPaperSize",
              [=](rt::Object& o, const rt::Value& v) { self(o).nPaperSize = v.AsLong(); })
      .Assign("nPaperBin",
              [=](rt::Object& o, const rt::Value& v) { self(o).nPaperBin = v.AsLong(); })
      .Assign("nPaperWidth",
              [=](rt::Object& o, const rt::Value& v) { self(o).nPaperWidth = v.AsDouble(); })
      .Assign("nPaperLength",
              [=](rt::Object& o, const rt::Value& v) { self(o).nPaperLength = v.AsDouble(); })
      .Assign("lLandscape",
              [=](rt::Object& o, const rt::Value& v) { self(o).lLandscape = v.AsLogical(); })
      .Method("CalcBandPosition",
              [=](rt::Object& o, rt::Args) {
                // Answers the section itself, so that by-name calls can be chained.
                self(o).CalcBandPosition();
                return rt::Value(o.shared_from_this());
              })
      .Method("Ok2Print", [=](rt::Object& o, rt::Args) { return rt::Value(self(o).Ok2Print()); })
      .Method("HasForegroundBand", [=](rt::Object& o, rt::Args a) {
        return rt::Value(self(o).HasForegroundBand(a.empty() ? 0 : a[0].AsLong()));
      });
  DescribeHostInterface(c);
  DescribePageComposition(c);
}

}  // namespace

// The class is defined on the first call and the same description is answered afterwards. Make is
// the constructor used when a section is created by name.
const rt::ClassInfo& kwSection::StaticClass() {
  static const rt::ClassInfo& info =
      rt::DefineClass<kwSection, kwBaseSection>("kwSection", Describe, &kwSection::Make<kwSection>);
  return info;
}

kwSection::~kwSection() = default;

// Asking kwSection for its StaticClass is what defines it, so these calls make the section classes
// known at startup and not at some later first use. ImportCfg depends on that, because it creates
// child sections from class names in the file.
void RegisterSectionClasses() {
  kwBand::StaticClass();
  kwGroup::StaticClass();
  kwBaseSection::StaticClass();
  kwSection::StaticClass();
  kwTitleSection::StaticClass();
  kwSummarySection::StaticClass();
  kwCrossTabSection::StaticClass();
  kwEmbeddedSection::StaticClass();
  kwEmbeddedCTSection::StaticClass();
  // A chart's own section is a plain section: data source and variables, no bands.
  SetChartSectionFactory([](ReportContext& report, ReportSection* parent) {
    // A parent that is not a kwBaseSection casts to null, and the chart's section then starts
    // without a parent.
    auto section = std::make_shared<kwBaseSection>();
    section->Init(&report, dynamic_cast<kwBaseSection*>(parent));
    return std::shared_ptr<ReportSection>(section);
  });
}

// Only queues the registration; it runs when the library reaches its class registration stage.
void AddSectionStartupSteps() {
  Library::AddStep(Library::kRegisterClasses, "Sections", [] { RegisterSectionClasses(); });
}

// Copies paper and margins only. Column settings stay as they are, and Init resets them after this
// call.
void kwSection::CopyPageSettings(const kwSection& from) {
  aMargins = from.aMargins;
  nPaperSize = from.nPaperSize;
  nPaperBin = from.nPaperBin;
  nPaperLength = from.nPaperLength;
  nPaperWidth = from.nPaperWidth;
  lLandscape = from.lLandscape;
}

// Page settings come from the parent section, else from the last suitable section of the report,
// else from the printer device, else from fixed defaults. Bands are made only when bandFlags is
// above 0.
void kwSection::Init(ReportContext* report, int32_t bandFlags, kwBaseSection* parent) {
  kwBaseSection::Init(report, parent);

  // Null also when the parent exists but has no page settings, being a plain kwBaseSection. The
  // report's list is not searched in that case and the device decides.
  const kwSection* source = dynamic_cast<const kwSection*>(parent);
  if (!parent && report) {
    const auto& list = report->aSections;
    // Runs from the newest section back, so a new section takes the paper of the one added last.
    for (auto it = list.rbegin(); it != list.rend() && !source; ++it) {
      // This section may already be in the list and must not copy from itself. Child and embedded
      // sections are passed over as well.
      if (!*it || it->get() == this || (*it)->ParentSection() || IsEmbeddedSection(**it)) continue;
      // Stays null for a section without page settings, such as a chart's own, and the search goes
      // on.
      source = dynamic_cast<const kwSection*>(it->get());
    }
  }
  if (source) {
    CopyPageSettings(*source);
  } else {
    aMargins = {1, 1, 1, 1};
    // Letter portrait from the default bin when the device cannot say.
    nPaperSize = 1;
    nPaperBin = 7;
    nPaperLength = 11;
    nPaperWidth = 8.5;
    lLandscape = false;
    if (const auto* device =
            report ? dynamic_cast<const PtrDevice*>(report->PrinterDevice()) : nullptr) {
      // Replaces the defaults set above, which remain in force when there is no report or its
      // printer device is not a PtrDevice.
      nPaperSize = device->PaperSize();
      nPaperBin = device->DefaultPaperSource();
      lLandscape = device->Landscape();
      nPaperLength = device->PaperLengthInches();
      nPaperWidth = device->PaperWidthInches();
      // A size given by width and length is kept upright; landscape turns it on the page.
      if (nPaperSize == gdi::DMPAPER_USER && lLandscape) std::swap(nPaperLength, nPaperWidth);
    }
  }

  cColLabelName = STANDARD_REPORT();
  nColCount = 0;
  nColHeight = nColWidth = nColHGap = nColVGap = 0;
  lColPrintAcross = false;
  nColsPerRec = 1;
  // Gives PrintWhenTrue a block to run even before InitExpressions has compiled cPrintWhen.
  bPrintWhen = TrueBlock();

  if (bandFlags > 0) {
    // Without a report 96 pixels per inch are assumed. The header, detail and footer bands start
    // half an inch high, 48 pixels at 96.
    const int32_t v = report ? report->nVPixelsPerInch : 96;
    const int32_t half = v / 2;
    // Starts at the full page length, 1056 pixels for 11 inches at 96 ppi. CalcBandPosition later
    // takes the margins off.
    oBkgndBand = std::make_shared<kwBand>(this, kBandBackground, kwLangString(4501),
                                          WholePixels(PageLengthInches(), v));
    // The order in which bands are pushed is the order in which CalcBandPosition stacks them: page
    // header, detail, page footer, summary. That is why the header and footer flag is tested
    // twice, once on each side of the detail band.
    if (bandFlags & kNewHeaderFooter) {
      lHdrFtrBands = true;
      aBands.push_back(std::make_shared<kwBand>(this, kBandPageHeader, kwLangString(4716), half));
    }
    if (bandFlags & kNewDetail)
      aBands.push_back(std::make_shared<kwBand>(this, kBandDetail, kwLangString(4714), half));
    if (bandFlags & kNewHeaderFooter)
      aBands.push_back(std::make_shared<kwBand>(this, kBandPageFooter, kwLangString(4715), half));
    if (bandFlags & kNewSummary)
      aBands.push_back(std::make_shared<kwBand>(this, kBandSummary, kwLangString(4502), 0));
  }
}

// The page length as the paper lies. A user-defined size is stored upright, so in landscape its
// width runs down the page: if the device answers length 5 and width 8, Init stores 8 and 5, and
// this gives 5 again. Other sizes are used as stored.
double kwSection::PageLengthInches() const {
  return nPaperSize == gdi::DMPAPER_USER && lLandscape ? nPaperWidth : nPaperLength;
}

// Each call on f takes the next field, so the order of these lines is the file format and must not
// change.
void kwSection::ReadSectionRecord(ReportFile& file) {
  const CfgRecord record = ReadRecord(file, 10, true);
  CfgFields f = record.Fields();
  // The record holds the margins in the order 1, 0, 3, 2. Elements 0 and 2 are the ones
  // CalcBandPosition takes off the page length.
  aMargins[1] = f.Number();
  aMargins[0] = f.Number();
  aMargins[3] = f.Number();
  aMargins[2] = f.Number();
  nPaperSize = f.Whole();
  nPaperLength = f.Number();
  nPaperWidth = f.Number();
  lLandscape = f.Flag();
  cColLabelName = f.Text();
  // The file may carry these two names in English. They are turned into the current language's
  // texts because FixedLabelSection compares with those and would otherwise take the section for a
  // label format.
  if (cColLabelName == "Standard Report (No Columns)")
    cColLabelName = STANDARD_REPORT();
  else if (cColLabelName == "User Defined Format")
    cColLabelName = USERDEFINED_REPORT();
  // Limited before the cast, since a negative count would become a huge unsigned one.
  nColCount = static_cast<uint32_t>(std::clamp(f.Whole(), 0, 65535));
  nColHeight = f.Number();
  nColWidth = f.Number();
  nColHGap = f.Number();
  nColVGap = f.Number();
  lColPrintAcross = f.Flag();
  nColsPerRec = f.Whole();
  nPixels2Top = f.Whole();
  nPixels2Left = f.Whole();
  cTriggerExp = f.Text();
  cPrintWhen = f.Text();
  // Records of version 0 have no such field, so the bin keeps the value it had before reading.
  if (record.version >= 1) nPaperBin = f.Whole();
}

// Reads in file order: section record, base section data, background band, bands, groups,
// variables, child sections. The lists are appended to, not cleared, so the section should have no
// bands, groups or variables of its own yet.
bool kwSection::ImportCfg(const SectionReadArgs& args) {
  // Each level of child sections is one more recursive call. The limit stops a damaged file from
  // exhausting the stack.
  if (args.depth > kMaxSectionDepth) RaiseReadError(args.file, "sections nested too deeply");
  SetKwertoState(kSectionReadState);
  ReadSectionRecord(args.file);
  kwBaseSection::ImportCfg(args);

  SetKwertoState(kBandReadState);
  oBkgndBand = std::make_shared<kwBand>(this, 0, std::string(), 0);
  oBkgndBand->ImportCfg(args, 0);
  SetKwertoState(kBandReadState);

  // A band record holds at least its version, its length and its object count.
  const size_t bands = ReadCount(args.file, 10, 12);
  for (size_t i = 0; i < bands; ++i) {
    auto band = std::make_shared<kwBand>(this, 0, std::string(), 0);
    // Band i is read with an offset of 18 * i, for example 36 for the third band. This is the same
    // 18 pixels that CalcBandPosition leaves after each band.
    band->ImportCfg(args, Clamp32(int64_t{18} * static_cast<int64_t>(i)));
    aBands.push_back(std::move(band));
  }
  // Every section the designer writes has bands; none read means the counts were damaged.
  if (aBands.empty()) {
    SetKwertoState(kSectionReadState);
    WarnDamaged(args, "the report file is damaged here; the section has no bands");
  }
  // Worked out from the bands read, as the section record has no field for it. A page header
  // decides; a page footer alone does not set it.
  lHdrFtrBands = std::any_of(aBands.begin(), aBands.end(),
                             [](const BandRef& b) { return b->nBandType == kBandPageHeader; });

  const size_t groups = ReadCount(args.file, 10, 12);
  for (size_t i = 0; i < groups; ++i) {
    auto group = std::make_shared<kwGroup>();
    group->ImportCfg(args.file);
    aGroups.push_back(std::move(group));
  }

  const size_t variables = ReadCount(args.file, 10, 12);
  for (size_t i = 0; i < variables; ++i) {
    auto variable = std::make_shared<kwVariable>(nId);
    variable->ImportCfg(args.file);
    // Dropped only after its record has been read, so the file stands at the next one. With
    // variables A, nameless and C, the last gets position 2 although it was third in the file.
    if (variable->cName.empty()) continue;
    // The reference reads the variable by its place in the list; the stored position no longer
    // says it once a nameless variable was dropped (or when the file numbers them otherwise).
    variable->nIniPos = static_cast<uint32_t>(aVars.size() + 1);
    aVars.push_back(std::move(variable));
  }
  IndexVariables(aVars.size());

  const size_t children = ReadCount(args.file, 10, 5);
  for (size_t i = 0; i < children; ++i) {
    SetKwertoState(kSectionReadState);
    const std::string name = ReadClassName(args.file);
    auto child = std::dynamic_pointer_cast<kwBaseSection>(args.report.CreateSection(name, this));
    // Reading cannot go on past an unknown class, because nothing here tells where that child's
    // data ends.
    if (!child) rt::RaiseFatal(NewErrorObject(4033, name));
    // The child is held twice: in this section's list, which forms the tree, and in the report's
    // list of all sections. It joins the report before its own ImportCfg runs, so it is added
    // ahead of its children.
    aSections.push_back(child);
    args.report.AddSection(child);
    args.report.nSection = static_cast<uint32_t>(args.report.aSections.size());
    // Passes on the same file, scales, paths and table overrides; only the depth grows, for the
    // limit tested at the top of ImportCfg.
    SectionReadArgs nested{args.file,     args.report,  args.hScale,         args.vScale,
                           args.dataPath, args.rptPath, args.tableOverrides, args.depth + 1};
    child->ImportCfg(nested);
    // Stacked at once, as the report stacks its own sections: the bands then stand where they
    // will stand after any later paper update (a print dialog), so every run prints them alike.
    child->CalcBandPosition();
  }
  return true;
}

// Stacks the bands from 0 with 18 pixels from one band's end to the next one's top. Two bands of
// 48 give top 0, bottom 47, position 65, then top 66, bottom 113, position 131. Calling it again
// without a change of height moves nothing.
void kwSection::CalcBandPosition() {
  int64_t y = 0;
  for (const BandRef& band : aBands) {
    const int32_t top = Clamp32(y);
    // Objects move by the distance their band moves. This has to come before nCanvasTop is
    // overwritten, since the old top is needed for the difference.
    if (top != band->nCanvasTop) band->AdjustObjectPos(0, Clamp32(int64_t{top} - band->nCanvasTop));
    band->nCanvasTop = top;
    band->nCanvasBottom = Clamp32(y + band->nCanvasHeight - 1);
    band->nPosition = Clamp32(y + band->nCanvasHeight + 17);
    y += int64_t{band->nCanvasHeight} + 18;
  }
  if (oBkgndBand) {
    const int32_t ppi = oKwReport ? oKwReport->nVPixelsPerInch : 96;
    // The background band covers the page between margins 0 and 2: 11 inches with margins of 1 and
    // 1 at 96 ppi give 864 pixels. It stands outside the stack, with its top at 0.
    const int32_t h = WinInt((PageLengthInches() - aMargins[0] - aMargins[2]) * ppi);
    oBkgndBand->nCanvasTop = 0;
    oBkgndBand->nCanvasHeight = h;
    oBkgndBand->nCanvasBottom = Clamp32(int64_t{h} - 1);
    oBkgndBand->nPosition = Clamp32(int64_t{h} + 17);
  }
}

// Compiles the base section first, then bands, groups and children, and last this section's own
// conditions. The base part has to precede the children because their triggers are compiled with
// this section. A text that fails is reported without stopping the rest, and the answer is TRUE
// either way.
bool kwSection::InitExpressions() {
  kwBaseSection::InitExpressions();
  if (oBkgndBand) oBkgndBand->InitExpressions(*this);
  for (const BandRef& b : aBands) b->InitExpressions(*this);
  for (const GroupRef& g : aGroups) g->InitExpressions(*this);
  for (const auto& child : aSections)
    if (child) child->InitExpressions();

  SetKwertoState(kSectionCompileState);
  if (IsBlankExpression(cPrintWhen)) {
    bPrintWhen = TrueBlock();
  } else {
    bPrintWhen = ExpBlk(cPrintWhen);
    // Runs the block once as a test, because an expression may compile and still not give a
    // logical. Such a condition is reported and replaced, so the section prints.
    if (bPrintWhen.IsNil() || !ExecuteCodeBlock(bPrintWhen).IsLogical()) {
      ShowErrorDialog(NewErrorObject(kSectionPrintWhenErrorText, cPrintWhen), true);
      bPrintWhen = TrueBlock();
    }
  }

  // Only a section with a parent has a trigger. A blank one becomes the block that answers TRUE.
  if (oParSection) {
    if (IsBlankExpression(cTriggerExp)) {
      bTriggerBlk = TrueBlock();
    } else {
      // The trigger is the parent's expression: it names the parent's fields.
      bTriggerBlk = oParSection->ExpBlk(cTriggerExp);
      if (bTriggerBlk.IsNil())
        ShowErrorDialog(NewErrorObject(kTriggerErrorText, cTriggerExp), true);
    }
  }
  return true;
}

// Evaluates the base part first, then the bands and groups, each once at the current record. The
// results are not looked at and the answer is TRUE.
bool kwSection::ExecuteExpressions() {
  kwBaseSection::ExecuteExpressions();
  if (oBkgndBand) oBkgndBand->ExecuteExpressions();
  for (const BandRef& b : aBands) b->ExecuteExpressions();
  for (const GroupRef& g : aGroups) g->ExecuteExpressions();
  return true;
}

// Bands are told to let go before the lists drop them, and children are destroyed before the base
// section. The lists end up empty, so a second call finds no band or child to destroy.
bool kwSection::Destroy() {
  if (oBkgndBand) oBkgndBand->Destroy();
  for (const BandRef& b : aBands) b->Destroy();
  oBkgndBand.reset();
  aBands.clear();
  aGroups.clear();
  // These are plain pointers into the bands just released and would dangle if they were kept.
  oPageHeaderBand = oDetailBand = oPageFooterBand = nullptr;
  for (const auto& child : aSections)
    if (child) child->Destroy();
  aSections.clear();
  kwBaseSection::Destroy();
  return true;
}

// Answers the first band of that type, or null. The section still owns it, so the pointer must not
// be used after Destroy.
kwBand* kwSection::GetForegroundBandFromType(int32_t type) const {
  for (const BandRef& b : aBands)
    if (b->nBandType == type) return b.get();
  return nullptr;
}

bool kwSection::PrintWhenTrue() {
  const rt::Value v = ExecuteCodeBlock(bPrintWhen);
  // InitExpressions tested the result at one record only. If the expression gives something other
  // than a logical later on, the section prints.
  return v.IsLogical() ? v.AsLogical() : true;
}

namespace {

// Brings a name into the form used for comparing: outer spaces cut, upper case. "  total " becomes
// "TOTAL", and a name of spaces only becomes empty.
std::string Prepared(const std::string& name) {
  size_t b = name.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return rt::Upper(name.substr(b, name.find_last_not_of(' ') - b + 1));
}

}  // namespace

// Answers NIL when there is no data source or it does not offer the name, so a section without a
// source can still be asked.
rt::Value kwSection::DataSourceGet(const char* name) const {
  const rt::Symbol sym(name);
  if (!oDataSource || !rt::IsAccess(rt::Value(oDataSource), sym)) return {};
  return rt::IVarGet(rt::Value(oDataSource), sym);
}

bool kwSection::DataSourcePut(const char* name, const rt::Value& value) {
  // A data source with a setter of its own says whether it took the value (one without a root
  // table does not); an assign cannot answer.
  const rt::Symbol setter(std::string("Set") + name);
  // For "FilterExpression" the method SetFilterExpression is tried before the assign of that name.
  // An answer that is not logical counts as a refusal.
  if (oDataSource && rt::IsMethod(rt::Value(oDataSource), setter)) {
    const rt::Value args[] = {value};
    const rt::Value answer = rt::Send(rt::Value(oDataSource), setter, args);
    return answer.IsLogical() && answer.AsLogical();
  }
  const rt::Symbol sym(name);
  if (!oDataSource || !rt::IsAssign(rt::Value(oDataSource), sym)) return false;
  rt::IVarPut(rt::Value(oDataSource), sym, value);
  // TRUE here means only that the assign was carried out, not that the data source accepted the
  // value.
  return true;
}

// FALSE covers several cases: no data source, no such method, a refusal, or an answer that is not
// logical.
bool kwSection::DataSourceCall(const char* name, rt::Args args) {
  const rt::Symbol sym(name);
  if (!oDataSource || !rt::IsMethod(rt::Value(oDataSource), sym)) return false;
  const rt::Value answer = rt::Send(rt::Value(oDataSource), sym, args);
  return answer.IsLogical() && answer.AsLogical();
}

// The section keeps no copy of this or the settings below. They belong to the data source, so
// replacing the source replaces them too.
std::string kwSection::FilterExpression() const {
  return DataSourceGet("FilterExpression").AsString();
}
bool kwSection::SetFilterExpression(const std::string& text) {
  return DataSourcePut("FilterExpression", rt::Value(text));
}
std::string kwSection::SeekExpression() const {
  return DataSourceGet("SeekExpression").AsString();
}
bool kwSection::SetSeekExpression(const std::string& text) {
  return DataSourcePut("SeekExpression", rt::Value(text));
}
std::string kwSection::WhileExpression() const {
  return DataSourceGet("WhileExpression").AsString();
}
bool kwSection::SetWhileExpression(const std::string& text) {
  return DataSourcePut("WhileExpression", rt::Value(text));
}
int32_t kwSection::StartRecord() const {
  return DataSourceGet("StartRecord").AsLong();
}
bool kwSection::SetStartRecord(int32_t record) {
  return DataSourcePut("StartRecord", rt::Value(record));
}
bool kwSection::SetIndex(const std::string& indexFile, const std::string& tag) {
  const rt::Value args[] = {rt::Value(indexFile), rt::Value(tag)};
  return DataSourceCall("SetIndex", args);
}
bool kwSection::SetSortOrder(const std::string& sortOrder, bool unique) {
  const rt::Value args[] = {rt::Value(sortOrder), rt::Value(unique)};
  return DataSourceCall("SetSortOrder", args);
}
std::string kwSection::SortOrderText() const {
  return DataSourceGet("SortOrderText").AsString();
}
bool kwSection::SortOrderUnique() const {
  return DataSourceGet("SortOrderUnique").AsLogical();
}

// In background mode the list has exactly one entry, which is null when the section has no
// background band, so callers must test it. Otherwise it holds the foreground bands in stacking
// order.
std::vector<kwBand*> kwSection::Bands() const {
  std::vector<kwBand*> out;
  if (oKwReport && oKwReport->lBkgndMode) {
    out.push_back(oBkgndBand.get());
    return out;
  }
  for (const BandRef& b : aBands) out.push_back(b.get());
  return out;
}

// A name other than the two general layouts is taken as a label format with fixed measurements.
bool kwSection::FixedLabelSection() const {
  return cColLabelName != STANDARD_REPORT() && cColLabelName != USERDEFINED_REPORT();
}

// The distance from one label's top to the next, gap included: 1 inch plus 0.5 at 96 ppi gives 144
// pixels.
int32_t kwSection::TotalLabelHeight() const {
  const int32_t ppi = oKwReport ? oKwReport->nVPixelsPerInch : 96;
  return WinInt((nColHeight + nColVGap) * ppi);
}

std::string kwSection::GetVariableName(int32_t n) const {
  // Positions count from 1. Values below 1 are turned away before the cast, which would make a
  // negative number a huge one.
  if (n < 1 || static_cast<size_t>(n) > aVars.size()) return {};
  return aVars[static_cast<size_t>(n) - 1]->cName;
}

// Upper and lower case and outer spaces do not matter. If two variables share a name, the first in
// the list is found.
kwVariable* kwSection::FindVariable(const std::string& name) const {
  const std::string wanted = Prepared(name);
  for (const auto& v : aVars)
    if (v && Prepared(v->cName) == wanted) return v.get();
  return nullptr;
}

rt::Value kwSection::GetVariableValue(const std::string& name) const {
  const kwVariable* v = FindVariable(name);
  // NIL may mean an unknown name as well as a variable whose value is NIL.
  return v ? v->uValue : rt::Value();
}

std::string kwSection::GetVarInitExpression(const std::string& name) const {
  const kwVariable* v = FindVariable(name);
  return v ? v->cIniExp.AsString() : std::string();
}

std::string kwSection::GetVarUpdateExpression(const std::string& name) const {
  const kwVariable* v = FindVariable(name);
  return v ? v->cUpdateExp : std::string();
}

bool kwSection::SetVariableValue(const std::string& name, const rt::Value& value) {
  kwVariable* v = FindVariable(name);
  if (!v) return false;
  v->uValue = value;
  v->uSetValue = value;
  // The initial expression and its block are cleared along with the change, so neither is left to
  // compute a different starting value.
  v->cIniExp = rt::Value(std::string());
  v->bIniBlk = rt::Value();
  return true;
}

bool kwSection::SetVarInitExpression(const std::string& name, const rt::Value& expression) {
  kwVariable* v = FindVariable(name);
  // The section is handed over as compiler only while the report is connected to its data.
  // Otherwise null is passed, since the expression may name fields that cannot be looked up yet.
  return v && v->SetInitExpression(expression, oKwReport && oKwReport->lConnected ? this : nullptr);
}

bool kwSection::SetVarUpdateExpression(const std::string& name, const rt::Value& expression) {
  kwVariable* v = FindVariable(name);
  return v &&
         v->SetUpdateExpression(expression, oKwReport && oKwReport->lConnected ? this : nullptr);
}

std::string kwSection::ExpressionBuilder(const rt::Value& owner, const std::string& title,
                                         const std::string& expression, bool allowEmpty,
                                         bool logical, bool functions, bool variables,
                                         bool validate) {
  // Connects first, so that the dialog can work with the fields of the open tables.
  if (oKwReport) oKwReport->Connect2Source();
  // The dialog takes its arguments by position, in an order of its own: validate comes before
  // allowEmpty, and logical goes over as 1 or 0.
  const rt::Value args[] = {owner,
                            rt::Value(title),
                            rt::Value(shared_from_this()),
                            rt::Value(expression),
                            rt::Value(validate),
                            rt::Value(allowEmpty),
                            rt::Value(int32_t{logical ? 1 : 0}),
                            rt::Value(false),
                            rt::Value(functions),
                            rt::Value(variables)};
  const rt::ObjectRef dialog = rt::ClassRegistry::Global().CreateInstance("kwExpBuilderDlg", args);
  if (!dialog) return expression;
  const rt::Value self(dialog);
  const rt::Symbol result("RESULT"), text("EXPRESSION");
  // Only a RESULT of 1 accepts the new text. With another result, or without a dialog, the caller
  // gets the expression it passed in.
  if (!rt::IsAccess(self, result) || rt::IVarGet(self, result).AsLong() != 1) return expression;
  if (!rt::IsAccess(self, text)) return expression;
  const std::string accepted = rt::IVarGet(self, text).AsString();
  const size_t b = accepted.find_first_not_of(' ');
  // An accepted text of spaces only comes back empty, which tells it apart from a cancelled dialog
  // unless the old expression was empty too.
  if (b == std::string::npos) return {};
  return accepted.substr(b, accepted.find_last_not_of(' ') - b + 1);
}

}  // namespace kw
