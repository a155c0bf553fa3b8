/*
 * Runs a section whose records are a matrix worked out by its data source. ImportCfg fills the
 * three expression texts and the aggregate number, InitExpressions turns the texts into blocks
 * through ExpBlk, and HandOver copies blocks and number into the source before it builds its
 * orders or fills the matrix. The source reads only those copies, so a change made in the section
 * reaches it at the next HandOver. Where the data source is of another class, CrossTabSource gives
 * null and the cross-tab steps are left out.
 */
#include "engine/kwCrossTabSection.h"

#include "core/CfgRecord.h"
#include "core/ErrorReporting.h"
#include "core/KwEval.h"
#include "core/KwState.h"
#include "data/kwDataSourceCT.h"
#include "objects/CrossTabSource.h"
#include "objects/KwCrossTabField.h"
#include "objects/kwText.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/runtime/CodeBlock.h"

namespace kw {

namespace {

// Takes the place of a blank or failed expression, so that the source and ExecuteCodeBlock are
// given a block and not NIL.
rt::Value NilBlock() {
  return rt::Value(rt::ConstBlock(rt::Value()));
}

// By name the three texts can only be read. nSumFunction can be assigned too, but that changes the
// section's field alone; the source gets it when PrepareData hands over again.
void Describe(rt::ClassInfo& c) {
  auto self = [](rt::Object& o) -> kwCrossTabSection& {
    return static_cast<kwCrossTabSection&>(o);
  };
  c.Access("cRowExp", [=](rt::Object& o) { return rt::Value(self(o).cRowExp); })
      .Access("cColExp", [=](rt::Object& o) { return rt::Value(self(o).cColExp); })
      .Access("cSumExp", [=](rt::Object& o) { return rt::Value(self(o).cSumExp); })
      .Access("nSumFunction", [=](rt::Object& o) { return rt::Value(self(o).nSumFunction); })
      .Assign("nSumFunction",
              [=](rt::Object& o, const rt::Value& v) { self(o).nSumFunction = v.AsLong(); })
      .Method("kwGetSizeNeededForDefaultFont", [=](rt::Object& o, rt::Args) {
        return rt::Value(self(o).kwGetSizeNeededForDefaultFont());
      });
}

}  // namespace

const rt::ClassInfo& kwCrossTabSection::StaticClass() {
  static const rt::ClassInfo& info = rt::DefineClass<kwCrossTabSection, kwSection>(
      kCrossTabSectionClass, Describe, &kwCrossTabSection::Make);
  return info;
}

rt::ObjectRef kwCrossTabSection::Make(rt::Args args) {
  ReportContext* report = nullptr;
  if (!args.empty() && args[0].IsObject())
    report = dynamic_cast<ReportContext*>(args[0].AsObject().get());
  if (!report) return nullptr;
  const int32_t flags = args.size() > 1 ? args[1].AsLong() : 0;
  kwBaseSection* parent = nullptr;
  if (args.size() > 2 && args[2].IsObject())
    parent = dynamic_cast<kwBaseSection*>(args[2].AsObject().get());
  const bool size = args.size() > 3 && args[3].IsLogical() && args[3].AsLogical();
  // The shared_ptr must exist before Init, because Init registers the section.
  auto section = std::make_shared<kwCrossTabSection>();
  section->Init(report, flags, parent, size);
  return section;
}

void kwCrossTabSection::Init(ReportContext* report, int32_t bandFlags, kwBaseSection* parent,
                             bool sizeToFont) {
  kwSection::Init(report, bandFlags, parent);
  nSumFunction = 2;
  if ((bandFlags != 0 && !parent) || sizeToFont) {
    const int32_t h = kwGetSizeNeededForDefaultFont();
    // Index i is the band's place in aBands and i - 1 the height's: band 1 gets h, band 2 gets 0,
    // band 3 gets h, and band 0 is not touched. With only three bands the loop ends after band 2.
    const int32_t heights[] = {h, 0, h};
    for (size_t i = 1; i <= 3 && i < aBands.size(); ++i) aBands[i]->nCanvasHeight = heights[i - 1];
  }
}

kwDataSourceCT* kwCrossTabSection::CrossTabSource() const {
  return dynamic_cast<kwDataSourceCT*>(oDataSource.get());
}

int32_t kwCrossTabSection::kwGetSizeNeededForDefaultFont() {
  kwText text({1, 1}, {2, 2});
  text.TEXTVALUE = std::string(1, 'W');
  text.OWNER = oKwReport;
  std::unique_ptr<gdi::DC> dc = gdi::GetScreenDC();
  // Without a screen DC the text is not fitted, and the result is its constructed height plus 2.
  if (dc) text.AutoSize(*dc);
  return text.AbsHeight() + 2;
}

bool kwCrossTabSection::ImportCfg(const SectionReadArgs& args) {
  kwSection::ImportCfg(args);
  SetKwertoState(kSectionReadState);
  const CfgRecord record = ReadRecord(args.file, 10, true);
  CfgFields f = record.Fields();
  // Text and picture alternate in the record: row, column, then cell. The order of these reads is
  // the file format and must not change.
  cRowExp = f.Text();
  const std::string rowPicture = f.Text();
  cColExp = f.Text();
  const std::string columnPicture = f.Text();
  cSumExp = f.Text();
  const std::string sumPicture = f.Text();
  // A record that ends early gives 0 here, not the 2 that Init had set.
  nSumFunction = f.AtEnd() ? 0 : f.Whole();
  // The pictures are kept nowhere but in the source; with a source of another class they are read,
  // to keep the place in the record, and dropped.
  if (kwDataSourceCT* source = CrossTabSource()) {
    source->CROWPICTURE = rowPicture;
    source->CCOLUMNPICTURE = columnPicture;
    source->CSUMPICTURE = sumPicture;
  }
  return true;
}

rt::Value kwCrossTabSection::ExpBlk(const std::string& text) {
  // The flag makes Fields() add the pseudo-fields. The destructor lowers it even when compiling
  // throws; left up, the pseudo-fields would show in later calls of Fields().
  struct InExpBlk {
    bool& flag;
    explicit InExpBlk(bool& f) : flag(f) { flag = true; }
    ~InExpBlk() { flag = false; }
  } scope(lInExpBlk);
  return kwBaseSection::ExpBlk(text);
}

rt::Array kwCrossTabSection::Fields() const {
  // The fields are collected in a new array, so the arrays of the source and the parent stay as
  // they are.
  rt::Array out = rt::Array::New();
  if (DataSource()) {
    const rt::Array own = DataSource()->Fields();
    if (!own.IsNull())
      for (const rt::Value& v : own.Items()) out.Add(v);
  }
  if (lInExpBlk && oDataSource) {
    static const struct {
      int32_t id;
      const char* name;
    } kPseudo[] = {{kCTRow, "Row.Row"},
                   {kCTColumn, "Col.Col"},
                   {kCTValue, "Sum.Sum"},
                   {kCTTotal, "Sum.Total"},
                   {kCTTag, "Sum.Tag"}};
    // Each call makes new field objects, all tied to the present data source; that is why none are
    // added without one.
    for (const auto& p : kPseudo)
      out.Add(rt::Value(rt::ObjectRef(
          std::make_shared<kwCTField>(rt::Value(oDataSource), p.id, std::string(p.name)))));
  }
  if (oParSection) {
    const rt::Array parent = oParSection->Fields();
    if (!parent.IsNull())
      for (const rt::Value& v : parent.Items()) out.Add(v);
  }
  return out;
}

void kwCrossTabSection::HandOver() {
  kwDataSourceCT* source = CrossTabSource();
  if (!source) return;
  source->BCOLUMNBLK = bColBlk;
  source->BROWBLK = bRowBlk;
  source->BSUMBLK = bSumBlk;
  source->NSUMFUNCTION = nSumFunction;
}

bool kwCrossTabSection::InitExpressions() {
  kwSection::InitExpressions();
  SetKwertoState(kSectionCompileState);
  // The members are held by reference, so the loop below writes straight into bRowBlk, bColBlk and
  // bSumBlk.
  struct Expression {
    const std::string& text;
    rt::Value& block;
    int errorText;
  };
  const Expression expressions[] = {{cRowExp, bRowBlk, kCrossTabRowErrorText},
                                    {cColExp, bColBlk, kCrossTabColumnErrorText},
                                    {cSumExp, bSumBlk, kCrossTabCellErrorText}};
  for (const Expression& e : expressions) {
    e.block = rt::Value();
    // A blank text is no error: it gets the NIL block silently. Only a text that is there and
    // yields no block is reported.
    if (!IsBlankExpression(e.text)) {
      e.block = ExpBlk(e.text);
      if (e.block.IsNil()) ShowErrorDialog(NewErrorObject(e.errorText, e.text), true);
    }
    if (e.block.IsNil()) e.block = NilBlock();
  }
  // The source must hold the new blocks before _RefreshIndices works with them.
  HandOver();
  if (kwDataSourceCT* source = CrossTabSource()) source->_RefreshIndices();
  return true;
}

bool kwCrossTabSection::ExecuteExpressions() {
  kwSection::ExecuteExpressions();
  // InitExpressions must have run before: it leaves a block in each of the three, whatever the
  // texts were.
  ExecuteCodeBlock(bRowBlk);
  ExecuteCodeBlock(bColBlk);
  ExecuteCodeBlock(bSumBlk);
  return true;
}

bool kwCrossTabSection::PrepareData(bool connect) {
  // A section without a data source has nothing to prepare, which counts as success.
  if (!DataSource()) return true;
  SetKwertoState(kPrepareState);
  // Handing over again picks up an nSumFunction assigned by name since InitExpressions.
  HandOver();
  return DataSource()->PrepareData(connect);
}

bool kwCrossTabSection::BandWillFit(kwBand& band) {
  kwDataSourceCT* source = CrossTabSource();
  // LSUMMARY goes back to true on every way out, an exception included; left false, the printing
  // that follows would compute no cells. It is set to true, not to its earlier value.
  struct Measuring {
    kwDataSourceCT* source;
    explicit Measuring(kwDataSourceCT* s) : source(s) {
      if (source) source->LSUMMARY = false;
    }
    ~Measuring() {
      if (source) source->LSUMMARY = true;
    }
  } measuring(source);
  return kwSection::BandWillFit(band);
}

bool kwCrossTabSection::PrintEnd(PtrDevice& device) {
  kwSection::PrintEnd(device);
  if (oDataSource) {
    // The scratch field only carries the data source into Aggregate; it is never printed.
    auto scratch = std::make_shared<kwSumField>(gui::Point{1, 1}, gui::Dimension{1, 1},
                                                std::string(), rt::Value(oDataSource));
    kw::CrossTabSource::Aggregate(nSumFunction, rt::Value(rt::ObjectRef(scratch)), -2,
                                  std::string());
  }
  return true;
}

}  // namespace kw
