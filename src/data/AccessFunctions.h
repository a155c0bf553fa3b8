// The functions that rewritten report expressions call with plain numbers (field reads by work
// area and position, variable values and data-source fields by registration number), the
// questions about the running report, and kwNum2Str. Each is also registered by name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/runtime/FunctionRegistry.h"
#include "platform/runtime/Value.h"

namespace kw {

// Field `pos` of the current record of work area `area`; NIL when the read fails (no table,
// bad position). The selected work area is unchanged.
rt::Value kwFieldGet(int32_t area, int32_t pos);

// Where a block reads its one field when its whole body is the registered kwFieldGet called with
// two numbers ("{ || kwFieldGet(1,4) }", a plain Alias.FIELD as the report compiler writes it).
struct PlainFieldRead {
  int32_t area = 0;
  int32_t pos = 0;
};
// The field such a block reads (kwFieldGet(area, pos) answers what evaluating it answers);
// nullopt for every other block or value.
std::optional<PlainFieldRead> PlainFieldReadOf(const rt::Value& block);
// The current value of variable `pos` of the section registered as `section`. An id outside the
// registry, a removed entry, an object that holds no variables or a position outside them raises
// a runtime error (NIL inside a guarded evaluation) and answers the error block's value.
rt::Value kwVarValue(int64_t section, int64_t pos);
// What the data source registered as `object` answers for pseudo-field `id` (its FieldGet).
// Bad ids raise as for kwVarValue.
rt::Value KWDSGetField(int64_t object, const rt::Value& id);

// Member count of group n (1-based) of the current group list; 0 outside the list.
rt::Value GroupMembers(const rt::Value& n);
// The current device's InExport / InPreview / InPrint; TRUE while no device has been set.
rt::Value InExport();
rt::Value InPreview();
rt::Value InPrint();
// The current page number and the page count of the run.
int32_t PgNo();
int32_t PgCount();
// The report-end and section-end values of the current section.
bool KwEOF();
bool KwSectionEOF();

// Text of width + 1 characters whose byte order is the numeric order of the values (for one
// width and decimal count): "1" and the zero-padded number for values >= 0; for negative values
// "0" and the nines' complement of the zero-padded magnitude (decimal separator kept).
std::string kwNum2Str(const rt::Value& value, const rt::Value& width, const rt::Value& decimals);

// Registers the functions above under their names (case-insensitive).
void RegisterAccessFunctions(rt::FunctionRegistry& registry);

}  // namespace kw
