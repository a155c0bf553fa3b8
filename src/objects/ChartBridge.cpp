/*
 * Holds one process-wide record of module handles, resolved entry points and the root object, and
 * sends calls to the chart library and callbacks from it through that record. ConnectChartLibrary
 * loads the graphics module and then has LLoRegister find the object module, resolve its functions
 * and create the root. Callbacks go the other way: a library handle is turned into its ChartOwner
 * through the owner property, and the owner does the work. LLUnregister empties the record, after
 * which the forwarders answer 0 again.
 */
#include "objects/ChartBridge.h"

#include "core/ErrorReporting.h"
#include "core/KwState.h"
#include "platform/chart/ChartProperties.h"
#include "platform/runtime/ExitProcedures.h"

namespace kw {

namespace {

struct Bridge {
  chart::ModuleHandle graphics = 0;
  chart::ModuleHandle objects = 0;
  decltype(&chart::oNew) fNew = nullptr;
  decltype(&chart::oDel) fDel = nullptr;
  decltype(&chart::oCopy) fCopy = nullptr;
  decltype(&chart::oAccess) fAccess = nullptr;
  decltype(&chart::oAssign) fAssign = nullptr;
  decltype(&chart::oWalk) fWalk = nullptr;
  decltype(&chart::bDateTime2Value) fDate = nullptr;
  decltype(&chart::bMove) fMove = nullptr;
  decltype(&chart::bStabilize) fStabilize = nullptr;
  chart::Handle root = 0;
};

// The record is built on the first call, so code running during static initialisation also finds
// it constructed.
Bridge& B() {
  static Bridge b;
  return b;
}

// LLBGetColumnValue answers this address for whichever column asks, so the values must be used
// before the next column's call overwrites them.
double gValueBuffer[4] = {0, 0, 0, 0};

// F is deduced from the record's member, so the cast follows the signature declared in the library
// header and cannot drift from it.
template <class F>
void Resolve(chart::ModuleHandle m, const char* name, F& out) {
  out = reinterpret_cast<F>(chart::ModuleProc(m, name));
}

void ShowMissing(std::string_view module) {
  ShowErrorDialog(NewErrorObject(kChartModuleMissingText, std::string(module)), false);
}

}  // namespace

bool LLoRegister() {
  Bridge& b = B();
  if (b.objects) return true;
  const chart::ModuleHandle m = chart::FindLoadedModule(chart::kObjectModule);
  if (!m) {
    ShowMissing(chart::kObjectModule);
    return false;
  }
  // This handle alone marks the object module as connected; later calls return at the test above
  // without creating a second root.
  b.objects = m;
  rt::RegisterExit("LLUnregister", &LLUnregister);
  Resolve(m, "oNew", b.fNew);
  Resolve(m, "oDel", b.fDel);
  Resolve(m, "oCopy", b.fCopy);
  Resolve(m, "oAccess", b.fAccess);
  Resolve(m, "oAssign", b.fAssign);
  Resolve(m, "oWalk", b.fWalk);
  // oNew and oAssign are the forwarders below and do nothing until fNew and fAssign are set, so
  // the root can only be made after the Resolve calls.
  b.root = oNew(chart::kKindRoot, 0, 2, 0, "Kwerto 2.37");
  oAssign(b.root, chart::kPropErrorCallback, chart::ToProp(&LLoCallBackError));
  return true;
}

bool LLiRegister() {
  SetKwertoState(kChartConnectState);
  return LLoRegister();
}

// The root goes first, while fDel is still set and the graphics module is still held. The object
// module was only looked up, not loaded here, so just the graphics handle is released.
void LLUnregister() {
  Bridge& b = B();
  if (b.root) oDel(b.root);
  if (b.graphics) chart::ReleaseModule(b.graphics);
  b = Bridge{};
}

bool ConnectChartLibrary() {
  Bridge& b = B();
  if (b.graphics) return true;
  SetKwertoState(kChartConnectState);
  const chart::ModuleHandle m = chart::LoadModule(chart::kGraphicsModule);
  if (!m) {
    ShowMissing(chart::kGraphicsModule);
    return false;
  }
  b.graphics = m;
  // On failure the graphics handle is given back and cleared; if it stayed set, the next call
  // would answer true at the first test without an object module.
  if (!LLoRegister()) {
    chart::ReleaseModule(m);
    b.graphics = 0;
    return false;
  }
  Resolve(m, "bDateTime2Value", b.fDate);
  Resolve(m, "bMove", b.fMove);
  Resolve(m, "bStabilize", b.fStabilize);
  return true;
}

bool ChartLibraryConnected() {
  // LLiRegister connects the object module alone, so one handle being set is not enough.
  return B().graphics != 0 && B().objects != 0;
}

chart::Handle ChartRoot() {
  return B().root;
}

chart::Handle oNew(int32_t kind, chart::Handle parent, int32_t n, chart::PropValue p,
                   const char* text) {
  return B().fNew ? B().fNew(kind, parent, n, p, text) : 0;
}
int32_t oDel(chart::Handle h) {
  return B().fDel ? B().fDel(h) : 0;
}
chart::Handle oCopy(chart::Handle parent, chart::Handle source, int32_t n, chart::PropValue a,
                    chart::PropValue b, chart::PropValue c) {
  return B().fCopy ? B().fCopy(parent, source, n, a, b, c) : 0;
}
chart::PropValue oAccess(chart::Handle h, int32_t prop, int32_t index) {
  return B().fAccess ? B().fAccess(h, prop, index) : 0;
}
int32_t oAssign(chart::Handle h, int32_t prop, chart::PropValue value, int32_t index) {
  return B().fAssign ? B().fAssign(h, prop, value, index) : 0;
}
int32_t oWalk(chart::Handle h, int32_t a, chart::PropValue b, chart::PropValue c,
              chart::PropValue d, chart::PropValue e) {
  return B().fWalk ? B().fWalk(h, a, b, c, d, e) : 0;
}
int32_t bMove(chart::Handle chartObject, int32_t a, int32_t b) {
  return B().fMove ? B().fMove(chartObject, a, b) : 0;
}
int32_t bStabilize(chart::Handle chartObject, int32_t a) {
  return B().fStabilize ? B().fStabilize(chartObject, a) : 0;
}
int32_t bDateTime2Value(double* slot, const char* text) {
  return B().fDate ? B().fDate(slot, text) : 0;
}

void LinkChartObject(chart::Handle h, ChartOwner* owner) {
  if (!h) return;
  // The property holds a bare address and does not keep the owner alive; an owner has to unlink
  // before it is destroyed.
  oAssign(h, chart::kPropOwner, reinterpret_cast<chart::PropValue>(owner));
}

void UnlinkChartObject(chart::Handle h) {
  if (!h) return;
  oAssign(h, chart::kPropOwner, 0);
}

// The cast back is valid because LinkChartObject stores a ChartOwner pointer: a derived owner is
// converted at that call, before its address becomes a number.
ChartOwner* LLB_GetVOObject(chart::Handle h) {
  return reinterpret_cast<ChartOwner*>(oAccess(h, chart::kPropOwner, 0));
}

int32_t LLBCallBackGoTop(chart::Handle chartObject) {
  if (ChartOwner* o = LLB_GetVOObject(chartObject)) o->GoTop();
  return 0;
}

int32_t LLBCallBackGoBottom(chart::Handle chartObject) {
  if (ChartOwner* o = LLB_GetVOObject(chartObject)) o->GoBottom();
  return 0;
}

int16_t LLBCallBackSkipper(chart::Handle chartObject, int16_t n) {
  ChartOwner* o = LLB_GetVOObject(chartObject);
  return o ? static_cast<int16_t>(o->Skip(n)) : 0;
}

const double* LLBGetColumnValue(chart::Handle column) {
  if (ChartOwner* o = LLB_GetVOObject(column)) o->SetQuadValue(gValueBuffer);
  return gValueBuffer;
}

const char* LLBCallBackXAxisLabel(chart::Handle axis) {
  ChartOwner* o = LLB_GetVOObject(axis);
  return o ? o->HandOutLabel() : "";
}

const char* LLBCallBackYAxisFormat(chart::Handle axis, double value) {
  ChartOwner* o = LLB_GetVOObject(axis);
  return o ? o->HandOutValue(value) : "";
}

// The error object names its source, and the source's owner picks the activity code: a chart
// outside a designer gives 4154, a column or an object without owner 4153. The designer test comes
// before SetKwertoState, so an ignored error leaves the activity code alone.
int32_t LLoCallBackError(chart::Handle errorObject) {
  const auto source = static_cast<chart::Handle>(oAccess(errorObject, chart::kPropErrorSource));
  ChartOwner* owner = LLB_GetVOObject(source);
  if (owner && owner->IsChart() && owner->InDesign()) return 1;
  SetKwertoState(owner && owner->IsChart() ? kChartErrorState : kChartPartErrorState);
  rt::ErrorRef error = NewErrorObject();
  // A zero property means there is no text, and the description stays as NewErrorObject made it.
  if (const auto text = oAccess(errorObject, chart::kPropErrorText))
    error->description = reinterpret_cast<const char*>(text);
  ShowErrorDialog(error, true);
  return 1;
}

double* ChartValueBuffer() {
  return gValueBuffer;
}

}  // namespace kw
