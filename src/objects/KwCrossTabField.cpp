/*
 * Prints the lines of a cross-tab by walking the columns, moving one column pitch per position and
 * closing the line with a total. For a row of values, the temporary table is placed on the row's
 * first record and the cells come from the source's aggregate function; for the totals line, the
 * field's own expression is printed once per column. Both walks set the source's current column
 * before a cell and reset it to 0 before the closing total. The cells must come before that total,
 * since the aggregates accumulate it as they go. Guard objects undo the temporary changes to the
 * block, position and work areas when printing ends or raises.
 */
#include "objects/KwCrossTabField.h"

#include "objects/CreateKwDrawObject.h"
#include "objects/CrossTabSource.h"
#include "platform/rdd/Db.h"
#include "platform/runtime/CodeBlock.h"

namespace kw {

namespace {

std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The casts are unchecked, so these accessors rely on being called only with an object of this
// class or one derived from it.
void DescribeCrossTabField(rt::ClassInfo& c) {
  c.Access("DATASOURCE", [](rt::Object& o) { return static_cast<KwCrossTabField&>(o).DATASOURCE; });
  c.Assign("DATASOURCE", [](rt::Object& o, const rt::Value& v) {
    static_cast<KwCrossTabField&>(o).DATASOURCE = v;
  });
}

// Only read accessors are given here, so the runtime can't assign these members by name.
// MacroExpression is worked out anew on each read.
void DescribeCTField(rt::ClassInfo& c) {
  c.Access("CABSNAME",
           [](rt::Object& o) { return rt::Value(static_cast<kwCTField&>(o).CABSNAME); });
  c.Access("DATASOURCE", [](rt::Object& o) { return static_cast<kwCTField&>(o).DATASOURCE; });
  c.Access("NFIELDID",
           [](rt::Object& o) { return rt::Value(static_cast<kwCTField&>(o).NFIELDID); });
  c.Access("MacroExpression",
           [](rt::Object& o) { return rt::Value(static_cast<kwCTField&>(o).MacroExpression()); });
}

// Puts back what a cross-tab print changes in the work areas and the field, on every path.
class RowRestore {
 public:
  RowRestore(KwCrossTabField& field, rt::Value& block, int32_t x0)
      : field_(field), block_(block), kept_(block), x0_(x0), area_(rdd::Select()) {}
  ~RowRestore() {
    // Zero means Table was never called, so there is no table position to put back. The order and
    // record calls act on the selected area, so the table must be selected first and the caller's
    // area last.
    if (tableArea_) {
      rdd::DbSelectArea(tableArea_);
      rdd::OrdSetFocus(rt::Value("MAIN"));
      rdd::DbGoto(record_);
    }
    block_ = kept_;
    rdd::DbSelectArea(area_);
    field_.SetLeft(x0_);
  }
  // Must be called before the seek, while the record number is still the one the caller left.
  void Table(int area, int64_t record) {
    tableArea_ = area;
    record_ = record;
  }

 private:
  KwCrossTabField& field_;
  rt::Value& block_;
  rt::Value kept_;
  int32_t x0_;
  int area_;
  int tableArea_ = 0;
  int64_t record_ = 0;
};

}  // namespace

RT_DEFINE_CLASS(KwCrossTabField, kwFixedField, "KwCrossTabField", DescribeCrossTabField)
RT_DEFINE_CLASS(kwSumField, KwCrossTabField, "kwSumField", nullptr)
RT_DEFINE_CLASS(kwTotalField, KwCrossTabField, "kwTotalField", nullptr)
RT_DEFINE_CLASS(kwCTField, rt::Object, "kwCTField", DescribeCTField)

KwCrossTabField::KwCrossTabField(gui::Point origin, gui::Dimension dimension, std::string text)
    : kwFixedField(origin, dimension, std::move(text)) {}

rt::Value KwCrossTabField::Self() {
  // A field not owned by a shared_ptr gives an empty lock here, where shared_from_this would
  // throw.
  if (std::shared_ptr<rt::Object> self = weak_from_this().lock()) return rt::Value(self);
  return {};
}

int32_t KwCrossTabField::PrintValueCell(const rt::Value& value, const DrawDevice& device, int32_t x,
                                        int32_t y, bool print, int32_t bottom, bool reprint,
                                        GDIObjectCache* cache) {
  // Holds references to the two members beside copies of their values, taken before either is
  // changed. The picture needs this too: one empty cell clears it, and the cells after it would
  // otherwise print unformatted.
  struct Back {
    rt::Value& block;
    rt::Value keptBlock;
    std::string& picture;
    std::string keptPicture;
    ~Back() {
      block = keptBlock;
      picture = keptPicture;
    }
  } back{EXPBLK, EXPBLK, PICTURE, PICTURE};
  EXPBLK = rt::Value(rt::ConstBlock(value));
  // A cell without a value (the empty text of a maximum or minimum over no records) stays
  // empty: through a numeric picture it would show the picture's literals.
  if (value.IsString() && value.AsString().empty()) PICTURE.clear();
  // Every cell is a value of its own.
  ForgetContinuation();
  return kwFixedField::Print(device, x, y, print, bottom, reprint, cache, rt::Value());
}

kwSumField::kwSumField(gui::Point origin, gui::Dimension dimension, std::string text,
                       rt::Value dataSource)
    : KwCrossTabField(origin, dimension, std::move(text)) {
  DATASOURCE = std::move(dataSource);
  LEFTTHICKNESS = TOPTHICKNESS = RIGHTTHICKNESS = BOTTOMTHICKNESS = 1;
}

int32_t kwSumField::Print(const DrawDevice& device, int32_t x, int32_t y, bool print,
                          int32_t bottom, bool reprint, GDIObjectCache* cache, const rt::Value&) {
  const CrossTabSource source(DATASOURCE);
  // A source with a summary goes on even when only measuring, so the aggregates still run and
  // accumulate.
  if (!print && !source.Summary()) return AbsTop();
  const int32_t x0 = AbsLeft();
  const int32_t pitch = ColumnPitch();
  RowRestore restore(*this, EXPBLK, x0);

  // Without its temporary table the row has no records: no cells, an empty total.
  const std::string alias = source.RowAlias();
  const int tableArea = alias.empty() ? 0 : rdd::Select(alias);
  const bool haveTable = tableArea > 0;
  if (haveTable) rdd::DbSelectArea(tableArea);
  std::string row;
  if (haveTable) {
    rdd::OrdSetFocus(rt::Value("COL"));
    restore.Table(rdd::Select(), rdd::RecNo());
    // The key is read before the seek moves the record. The seek takes it with its padding, while
    // the aggregates get it without trailing blanks.
    const rt::Value rowValue = rdd::FieldGet(1);
    row = RightTrimmed(rowValue.AsString());
    // The first record of this row in column-id order.
    rdd::DbSeek(rowValue, false);
  }
  // Stays on the field after printing; the guard above doesn't put it back.
  PICTURE = source.SumPicture();
  const int32_t function = source.SumFunction();
  const rt::Value self = Self();

  // Stays 1 when there is no table or the function is outside 1 to 5; the total then takes the
  // place of the first cell.
  int32_t n = 1;
  if (haveTable && function >= 1 && function <= 5) {
    for (; n <= kMaxCrossTabColumns; ++n) {
      // Turns the running number into the column's position, with 0 ending the walk. If 1, 2, 3
      // give 3, 1, 2, the cells are shifted by 2, 0 and 1 pitches; n stops at 4 and the total is
      // shifted by 3.
      const int32_t k = source.TranslateColumnRecord(n);
      source.SetColumnRecord(k);
      if (k == 0) break;
      const rt::Value v = CrossTabSource::Aggregate(function, self, n, row);
      // The box itself is moved and x is passed on unchanged, unlike in the totals line, which
      // shifts x.
      SetLeft(ShiftedX(x0, k - 1, pitch));
      PrintValueCell(v, device, x, y, print, bottom, reprint, cache);
    }
    // Needed when the walk stops at the column limit, because the last column would otherwise stay
    // current.
    source.SetColumnRecord(0);
  }
  SetLeft(ShiftedX(x0, n - 1, pitch));
  // Column number -1 asks for the row total and needs no row text.
  const rt::Value total = CrossTabSource::Aggregate(function, self, -1, std::string());
  return PrintValueCell(total, device, x, y, print, bottom, reprint, cache);
}

kwTotalField::kwTotalField(gui::Point origin, gui::Dimension dimension, std::string text,
                           rt::Value dataSource)
    : KwCrossTabField(origin, dimension, std::move(text)) {
  DATASOURCE = std::move(dataSource);
  LEFTTHICKNESS = TOPTHICKNESS = RIGHTTHICKNESS = BOTTOMTHICKNESS = 1;
}

int32_t kwTotalField::Print(const DrawDevice& device, int32_t x, int32_t y, bool print,
                            int32_t bottom, bool reprint, GDIObjectCache* cache, const rt::Value&) {
  // Leaves before the source is touched, so measuring never clears the grand total.
  if (!print) return AbsTop();
  const CrossTabSource source(DATASOURCE);
  PICTURE = source.SumPicture();
  const int32_t pitch = ColumnPitch();
  int32_t n = 1;
  for (; n <= kMaxCrossTabColumns; ++n) {
    const int32_t k = source.TranslateColumnRecord(n);
    // Set before printing, so that the field's expression is evaluated for this column.
    source.SetColumnRecord(k);
    if (k == 0) break;
    ForgetContinuation();
    kwFixedField::Print(device, ShiftedX(x, k - 1, pitch), y, print, bottom, reprint, cache,
                        rt::Value());
  }
  source.SetColumnRecord(0);
  // Column number -2 asks for the grand total.
  const rt::Value total =
      CrossTabSource::Aggregate(source.SumFunction(), Self(), -2, std::string());
  return PrintValueCell(total, device, ShiftedX(x, n - 1, pitch), y, print, bottom, reprint, cache);
}

kwCTField::kwCTField(rt::Value dataSource, int32_t fieldId, std::string absName)
    : CABSNAME(std::move(absName)), DATASOURCE(std::move(dataSource)), NFIELDID(fieldId) {}

std::string kwCTField::MacroExpression() const {
  // Looked up on each call, so the text follows a data source assigned later. Registry number 3
  // and field id 5 give KWDSGetField(3,5).
  const uint32_t d = CrossTabSource(DATASOURCE).RegistryNumber();
  return "KWDSGetField(" + std::to_string(d) + "," + std::to_string(NFIELDID) + ")";
}

void RegisterFieldClasses() {
  // The initialiser of a local static runs once, on the first call, even with several threads.
  static const bool done = [] {
    kwField::StaticClass();
    kwFixedField::StaticClass();
    kwRowField::StaticClass();
    kwColField::StaticClass();
    kwTagField::StaticClass();
    KwCrossTabField::StaticClass();
    kwSumField::StaticClass();
    kwTotalField::StaticClass();
    kwCTField::StaticClass();
    return true;
  }();
  (void)done;
  // The creators are registered on every call, so a start-up run again puts back a table that
  // someone changed.
  RegisterDrawObjectCreator(
      kObjField, [](gui::Point o, gui::Dimension d, const std::string&, const rt::Value&) {
        // Text and data source are ignored here; the creators below pass on only what their class
        // takes.
        return std::make_shared<kwField>(o, d);
      });
  RegisterDrawObjectCreator(
      kObjFixedField, [](gui::Point o, gui::Dimension d, const std::string& t, const rt::Value&) {
        return std::make_shared<kwFixedField>(o, d, t);
      });
  RegisterDrawObjectCreator(
      kObjColField, [](gui::Point o, gui::Dimension d, const std::string& t, const rt::Value& ds) {
        return std::make_shared<kwColField>(o, d, t, ds);
      });
  RegisterDrawObjectCreator(
      kObjSumField, [](gui::Point o, gui::Dimension d, const std::string& t, const rt::Value& ds) {
        return std::make_shared<kwSumField>(o, d, t, ds);
      });
  RegisterDrawObjectCreator(
      kObjRowField, [](gui::Point o, gui::Dimension d, const std::string& t, const rt::Value&) {
        return std::make_shared<kwRowField>(o, d, t);
      });
  RegisterDrawObjectCreator(kObjTotalField, [](gui::Point o, gui::Dimension d, const std::string& t,
                                               const rt::Value& ds) {
    return std::make_shared<kwTotalField>(o, d, t, ds);
  });
  RegisterDrawObjectCreator(
      kObjTagField, [](gui::Point o, gui::Dimension d, const std::string&, const rt::Value& ds) {
        return std::make_shared<kwTagField>(o, d, ds);
      });
}

}  // namespace kw
