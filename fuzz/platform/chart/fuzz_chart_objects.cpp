// Drives the chart library with arbitrary sequences of object calls and drawings: creating and
// deleting objects of any kind, writing any property at any index, and drawing with whatever
// rectangle, counts, range and data callbacks the bytes choose.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "platform/chart/ChartLibrary.h"
#include "platform/chart/ChartProperties.h"
#include "platform/gdi/ImageDC.h"

namespace {

using namespace chart;

// Value hands out this array's address whatever handle asks, so every column shows the same
// numbers until the next drawing step refills it.
double gValues[4];
int16_t gRow = 0;
const double* Value(Handle) {
  return gValues;
}
int32_t Top(Handle) {
  gRow = 0;
  return 0;
}
// Claims the full move each time, so this callback never reports an end of the data.
int16_t Skip(Handle, int16_t n) {
  gRow = static_cast<int16_t>(gRow + n);
  return n;
}
const char* Label(Handle) {
  return "label";
}
const char* Format(Handle, double) {
  return "1.0";
}
int32_t Error(Handle) {
  return 1;
}

// Case 2 can write raw integers to these, so the device context and callback properties are left
// out: such a number would stand where a pointer belongs.
const int32_t kProps[] = {kPropLeft,          kPropTop,         kPropRight,     kPropBottom,
                          kPropColumnCount,   kPropRowCount,    kPropChartType, kPropTitle,
                          kPropLegendVisible, kPropColumnTitle, kPropDepth,     kPropMin,
                          kPropMax,           kPropStepMajor,   kPropAxisTitle, kPropFontHeight,
                          kPropColumnColor,   kPropColumn,      kPropAxisX,     kPropOwner,
                          kPropDefStrings};
const int32_t kKinds[] = {kKindRoot, kKindDefinition, kKindChart, kKindColumn,
                          kKindFont, kKindAxisX,      0};

}  // namespace

// Each of at most 64 steps picks a listed handle and one of six actions. Handles made on the way
// join the list, so later steps can build on them; handle 0 is listed too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzinput::Reader in{data, size};
  auto dc = gdi::ImageDC::Create(64, 64);
  std::vector<Handle> handles{0};
  const Handle root = oNew(kKindRoot, 0, 2, 0, "fuzz");
  oAssign(root, kPropErrorCallback, ToProp(&Error), 0);
  handles.push_back(root);
  for (int step = 0; step < 64 && in.n; ++step) {
    const Handle h = handles[in.Byte() % handles.size()];
    switch (in.Byte() % 6) {
      case 0:
        if (Handle made = oNew(kKinds[in.Byte() % std::size(kKinds)], h, 1, 0, nullptr))
          handles.push_back(made);
        break;
      case 1:
        // The handle stays listed, so later steps may use it after deletion and the closing loop
        // deletes it again; the library has to bear both.
        oDel(h);
        break;
      case 2: {
        const int32_t prop = kProps[in.Byte() % std::size(kProps)];
        const int32_t index = in.Int() % 4;
        double d = static_cast<double>(in.Int()) / 7;
        const char* text = "text";
        PropValue v = in.Int();
        // These take the address of a double instead of a number; d lives only until this case
        // ends.
        if (prop == kPropMin || prop == kPropMax || prop == kPropStepMajor)
          v = reinterpret_cast<PropValue>(&d);
        if (prop == kPropTitle || prop == kPropColumnTitle || prop == kPropAxisTitle ||
            prop == kPropDefStrings)
          v = reinterpret_cast<PropValue>(text);
        if (prop == kPropOwner) v = 0;
        oAssign(h, prop, v, index);
        break;
      }
      case 3:
        oAccess(h, kProps[in.Byte() % std::size(kProps)], in.Int() % 4);
        break;
      case 4:
        if (Handle made = oCopy(root, h, 11, 0, 0, 0)) handles.push_back(made);
        break;
      case 5: {
        for (double& v : gValues) v = static_cast<double>(in.Int()) / 3;
        // The context and callbacks go in before bStabilize draws. The handle can be of any kind,
        // 0 or already deleted, so the lookups below may find no object, and their results are
        // passed on unchecked.
        oAssign(h, kPropDC, reinterpret_cast<PropValue>(dc.get()), 0);
        oAssign(h, kPropGoTop, ToProp(&Top), 0);
        oAssign(h, kPropSkipper, ToProp(&Skip), 0);
        for (int k = 0; k < 3; ++k) {
          const Handle col = static_cast<Handle>(oAccess(h, kPropColumn, k));
          oAssign(col, kPropValueCallback, ToProp(&Value), 0);
        }
        oAssign(static_cast<Handle>(oAccess(h, kPropAxisX, 0)), kPropLabelCallback, ToProp(&Label),
                0);
        oAssign(static_cast<Handle>(oAccess(h, kPropAxisYLeft, 0)), kPropFormatCallback,
                ToProp(&Format), 0);
        bStabilize(h, 1);
        break;
      }
    }
  }
  // Runs while dc is still alive, since objects were given its raw address. The root goes before
  // the handles made in the steps.
  for (Handle h : handles) oDel(h);
  return 0;
}
