// The fields that print the cells and totals of a cross-tab line, and the pseudo-field objects
// through which expressions read the cross-tab's values. The cells are computed by the cross-tab
// aggregate functions, which also accumulate the row, grand and column totals in the data source.
#pragma once

#include <string>

#include "objects/kwFixedField.h"
#include "platform/runtime/Object.h"

namespace kw {

// A fixed field that holds its cross-tab data source.
class KwCrossTabField : public kwFixedField {
  RT_DECLARE_CLASS()

 public:
  KwCrossTabField(gui::Point origin = {}, gui::Dimension dimension = {}, std::string text = {});

  rt::Value DATASOURCE;  // the cross-tab data source

 protected:
  // Prints one cell at (x, y) whose value is `value`, formatted with the field's picture; the
  // field's own expression block is back afterwards, also when the print raises.
  int32_t PrintValueCell(const rt::Value& value, const DrawDevice& device, int32_t x, int32_t y,
                         bool print, int32_t bottom, bool reprint, GDIObjectCache* cache);
  // The field itself as a value handed to the aggregate functions (NIL when it is not shared).
  rt::Value Self();
};

// Prints a whole row of cells for the current row of the cross-tab's temporary table, then the
// row's total.
class kwSumField : public KwCrossTabField {
  RT_DECLARE_CLASS()

 public:
  // Borders of 1, over the data source.
  kwSumField(gui::Point origin = {}, gui::Dimension dimension = {}, std::string text = {},
             rt::Value dataSource = {});

  // Measuring a band (print FALSE and the source's LSUMMARY FALSE) answers AbsTop and computes
  // nothing. Otherwise each column's cell is computed by the aggregate and printed at its column's
  // position, then the row total one pitch right of the last column; answers the total cell's
  // result. Leaves the temporary table on the record it found, in its "MAIN" order, the work area
  // that was selected selected again and the box at its own position.
  int32_t Print(const DrawDevice& device, int32_t x, int32_t y, bool print, int32_t bottom,
                bool reprint, GDIObjectCache* cache, const rt::Value& text) override;
  int32_t ObjType() const override { return kObjSumField; }
};

// Prints one cell per column from its own expression (such as the column totals), then the grand
// total, which the aggregate clears as it answers it.
class kwTotalField : public KwCrossTabField {
  RT_DECLARE_CLASS()

 public:
  kwTotalField(gui::Point origin = {}, gui::Dimension dimension = {}, std::string text = {},
               rt::Value dataSource = {});

  // Measuring answers AbsTop. Otherwise the cells and the grand total cell; answers the latter's
  // result.
  int32_t Print(const DrawDevice& device, int32_t x, int32_t y, bool print, int32_t bottom,
                bool reprint, GDIObjectCache* cache, const rt::Value& text) override;
  int32_t ObjType() const override { return kObjTotalField; }
};

// One pseudo-field of a cross-tab (row text, column text, value, column total, aggregate name).
class kwCTField : public rt::Object {
  RT_DECLARE_CLASS()

 public:
  kwCTField(rt::Value dataSource = {}, int32_t fieldId = 0, std::string absName = {});

  // The call text the expression compiler puts in place of a reference to CABSNAME:
  // KWDSGetField(<data source's registry number>,<field id>), without blanks.
  std::string MacroExpression() const;

  std::string CABSNAME;
  rt::Value DATASOURCE;
  int32_t NFIELDID = 0;
};

// Registers the field family in the runtime's class registry (once) and its creators with the
// object factory (codes 2 and 8 to 13; every call registers them again). A start-up step.
void RegisterFieldClasses();

}  // namespace kw
