// The cross-tab aggregates: average, count, maximum, minimum and sum of one cell of a cross-tab
// (aggregate numbers 1 to 5 of kwDataSourceCT). A cell call reads the cell's records of the
// temporary table from its current record on ("COL" order: by row text, then column id) and
// leaves it on the first record after the cell; it adds the cell to the row, grand and column
// totals of the data source. Column -1 answers and clears the row total, -2 the grand total.
// The values come from the records' raw values, never from their display texts.
#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/FunctionRegistry.h"
#include "platform/runtime/Value.h"

namespace kw {

// `field` is a cross-tab field whose DATASOURCE is the kwDataSourceCT; anything else answers NIL.
// `column` is the column id of the cell (its position in ACOLUMN is the source's NCOLREC), -1
// or -2; `row` the cell's row text, trimmed at the end.
// The average of the cell's records (0 for none); the row and grand averages divide the sum of
// all values by the number of cells, empty cells included.
rt::Value _CTAverage(const rt::Value& field, int32_t column, const std::string& row);
// The number of the cell's records (a long integer).
rt::Value _CTCount(const rt::Value& field, int32_t column, const std::string& row);
// The largest / smallest value of the cell; "" for a cell without values (nothing changes then).
// The row and grand values are NIL when no cell had a value.
rt::Value _CTMaximum(const rt::Value& field, int32_t column, const std::string& row);
rt::Value _CTMinimum(const rt::Value& field, int32_t column, const std::string& row);
// The sum of the cell's values (a float).
rt::Value _CTSum(const rt::Value& field, int32_t column, const std::string& row);

// Registers the five functions under their names.
void RegisterCrossTabAggregates(rt::FunctionRegistry& registry);

}  // namespace kw
