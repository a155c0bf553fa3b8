// The report engine's side of the chart library: connecting to the library's two modules on
// first use, forwarders through which the engine (and a host) calls it, the link from a
// library object back to the report object that owns it, and the callbacks the library calls
// while it draws (navigation, column values, axis texts, errors).
#pragma once

#include <cstdint>

#include "platform/chart/ChartLibrary.h"

namespace kw {

// Activity codes and language texts of the bridge.
inline constexpr int32_t kChartConnectState = 4152;
inline constexpr int32_t kChartPartErrorState = 4153;
inline constexpr int32_t kChartErrorState = 4154;
inline constexpr int kChartModuleMissingText = 4155;

// What a library object's owner offers the callbacks. The chart, its columns and axes derive
// from it; each callback only uses the operations of its own kind of owner.
class ChartOwner {
 public:
  virtual ~ChartOwner() = default;
  // Chart: navigation over the gathered rows.
  virtual void GoTop() {}
  virtual void GoBottom() {}
  virtual int32_t Skip(int32_t /*n*/) { return 0; }
  // Chart: TRUE while shown in a designer (library errors are then ignored).
  virtual bool InDesign() const { return false; }
  virtual bool IsChart() const { return false; }
  // Column: fills the four-value buffer from the current row.
  virtual void SetQuadValue(double* /*buffer*/) {}
  // X axis: the label of the current row. Y axis: a value as text. The answer must stay valid
  // until the owner's next Zap or Destroy (the library may hold the address meanwhile).
  virtual const char* HandOutLabel() { return ""; }
  virtual const char* HandOutValue(double /*value*/) { return ""; }
};

// Connects the library once per process (activity 4152). A missing module shows the error
// dialog (language text 4155 + the module name) and answers false; later calls after a success
// answer true at once.
bool ConnectChartLibrary();
bool ChartLibraryConnected();
// Connects the object module and creates the root object; true when it is (or was) connected.
bool LLoRegister();
// Host entry: activity 4152, LLoRegister; true when it succeeded.
bool LLiRegister();
// Exit procedure: deletes the root, releases the graphics module, forgets every entry point.
void LLUnregister();
// The root object, 0 when not connected.
chart::Handle ChartRoot();

// Forwarders: the library's functions, or 0 (doing nothing) before the connection has
// resolved them.
chart::Handle oNew(int32_t kind, chart::Handle parent, int32_t n, chart::PropValue p,
                   const char* text);
int32_t oDel(chart::Handle h);
chart::Handle oCopy(chart::Handle parent, chart::Handle source, int32_t n, chart::PropValue a,
                    chart::PropValue b, chart::PropValue c);
chart::PropValue oAccess(chart::Handle h, int32_t prop, int32_t index = 0);
int32_t oAssign(chart::Handle h, int32_t prop, chart::PropValue value, int32_t index = 0);
int32_t oWalk(chart::Handle h, int32_t a, chart::PropValue b, chart::PropValue c,
              chart::PropValue d, chart::PropValue e);
int32_t bMove(chart::Handle chartObject, int32_t a, int32_t b);
int32_t bStabilize(chart::Handle chartObject, int32_t a);
// Converts "YYYYMMDDhhmmss" into the chart's date value at *slot.
int32_t bDateTime2Value(double* slot, const char* text);

// Writes the owner into the object's owner property; Unlink clears it so that a callback
// arriving after the owner has gone finds no owner.
void LinkChartObject(chart::Handle h, ChartOwner* owner);
void UnlinkChartObject(chart::Handle h);
// The owner of a library object, null when none is linked.
ChartOwner* LLB_GetVOObject(chart::Handle h);

// The callbacks handed to the library.
int32_t LLBCallBackGoTop(chart::Handle chartObject);
int32_t LLBCallBackGoBottom(chart::Handle chartObject);
int16_t LLBCallBackSkipper(chart::Handle chartObject, int16_t n);
const double* LLBGetColumnValue(chart::Handle column);
const char* LLBCallBackXAxisLabel(chart::Handle axis);
const char* LLBCallBackYAxisFormat(chart::Handle axis, double value);
// Ignores the error (answers 1) when the owner is a chart in a designer; otherwise activity
// 4154 (chart) or 4153 (other owners), and the library's error text in the error dialog with
// the suppression box. Answers nonzero.
int32_t LLoCallBackError(chart::Handle errorObject);

// The shared four-value buffer the column callback answers.
double* ChartValueBuffer();

}  // namespace kw
