// The chart library: charts, columns, axes, legends, fonts, definitions and error objects
// reached through 32-bit handles and numbered properties (ChartProperties.h), and the drawing of
// a chart into a gdi::DC. While drawing, the library asks its host for data through callbacks
// stored in properties: navigation on the chart, values on each column, texts on the axes, and
// errors on any object. Single-threaded: all calls come from the thread that runs reports.
#pragma once

#include <cstdint>
#include <string_view>

namespace chart {

using Handle = uint32_t;     // 0: none
using PropValue = intptr_t;  // numbers, handles, addresses and callbacks

// Callbacks, stored in properties as PropValue (see ToProp).
using ErrorCallback = int32_t (*)(Handle errorObject);
using NavCallback = int32_t (*)(Handle chartObject);
using SkipCallback = int16_t (*)(Handle chartObject, int16_t n);
using ValueCallback = const double* (*)(Handle column);  // four values, value 1 first
using LabelCallback = const char* (*)(Handle axis);
using FormatCallback = const char* (*)(Handle axis, double value);

template <class F>
PropValue ToProp(F* f) {
  return reinterpret_cast<PropValue>(f);
}

// A new object of `kind` under `parent` (a chart under a root, a column under a chart; roots,
// definitions and fonts take parent 0 or a root). n, p and text are the creation arguments:
// a root takes its application name as text. Answers 0 for an unknown kind or a parent of the
// wrong kind (reported to the parent's error callback).
Handle oNew(int32_t kind, Handle parent, int32_t n, PropValue p, const char* text);
// Deletes the object and everything it created (a chart's axes, legend, columns, fonts).
// Answers 1, 0 for an unknown handle.
int32_t oDel(Handle h);
// With n = 11: a new chart under `parent` made from definition object `source` (chart type,
// title and legend from its "key=value" strings: type=bar|line, title=<text>, legend=0|1).
// Answers 0 otherwise.
Handle oCopy(Handle parent, Handle source, int32_t n, PropValue a, PropValue b, PropValue c);
// Reads property `prop` at `index`. Text properties answer the address of a NUL-terminated copy
// held by the object; double properties the address of the stored double. 0 for an unknown
// handle or a property never set.
PropValue oAccess(Handle h, int32_t prop, int32_t index);
// Writes property `prop` at `index`: text properties copy the NUL-terminated text at `value`
// (0: empty), double properties the double at address `value`. Read-only properties (the
// objects a chart holds, the kind) are refused. Answers 1, 0 when refused.
int32_t oAssign(Handle h, int32_t prop, PropValue value, int32_t index);
// Visits the children of `h`; no object kind of this library has walkable children, so it
// answers 0.
int32_t oWalk(Handle h, int32_t a, PropValue b, PropValue c, PropValue d, PropValue e);

// Turns "YYYYMMDDhhmmss" into the chart's date value (days since 1 January 4713 BC, the time as
// a fraction) at *slot. Answers 1, or 0 for a malformed text (slot unchanged).
int32_t bDateTime2Value(double* slot, const char* text);
// Forgets what the chart gathered in its last drawing. Answers 1, 0 for no chart.
int32_t bMove(Handle chartObject, int32_t a, int32_t b);
// Draws the chart into its device context (kPropDC) within its rectangle, fetching rows
// through its callbacks. Answers 1; 0 when there is no chart, device context or rectangle
// (reported to the chart's error callback).
int32_t bStabilize(Handle chartObject, int32_t a);

// Number of live objects (diagnostics and tests).
size_t ObjectCount();

// --- Modules ---
// The library comes as two modules: the graphics module (bDateTime2Value, bMove, bStabilize)
// that a host loads by name, and the object module (oNew ... oWalk), which is present once the
// graphics module is loaded.
inline constexpr std::string_view kGraphicsModule = "LLB32.DLL";
inline constexpr std::string_view kObjectModule = "LLO32.DLL";
using ModuleHandle = int32_t;  // 0: none

// Loads a module by name; 0 when no such module is available. Loads count.
ModuleHandle LoadModule(std::string_view name);
// The module when it is already loaded (the object module once the graphics module is); 0
// otherwise. Does not load.
ModuleHandle FindLoadedModule(std::string_view name);
// Gives back one load.
void ReleaseModule(ModuleHandle module);
// The address of an entry point by name; null when the module has none.
void* ModuleProc(ModuleHandle module, std::string_view name);
// Hosts and tests can make a module unavailable (as if missing from the installation).
void SetModuleAvailable(std::string_view name, bool available);

}  // namespace chart
