// The object store shared by the library's API and its drawing code.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/chart/ChartLibrary.h"

namespace chart::detail {

struct Prop {
  PropValue value = 0;
  std::string text;
  double number = 0;
};

struct Obj {
  int32_t kind = 0;
  Handle self = 0;
  Handle parent = 0;
  std::map<std::pair<int32_t, int32_t>, Prop> props;
  std::vector<Handle> owned;    // deleted with this object
  std::vector<Handle> columns;  // charts: columns in order
  Handle axisX = 0, axisYLeft = 0, axisYRight = 0, legend = 0, titleFont = 0;
  PropValue ownerRef = 0;  // the value of kPropOwner; kPropOwnerAddress answers its address
};

Obj* Find(Handle h);
// The property's stored value, 0 when never set.
PropValue Get(const Obj& o, int32_t prop, int32_t index = 0);
// A double property's value, or `fallback` when never set.
double GetNumber(const Obj& o, int32_t prop, double fallback);
bool HasProp(const Obj& o, int32_t prop, int32_t index = 0);
std::string GetText(const Obj& o, int32_t prop, int32_t index = 0);
// Reports an error with `text` from `source` to the first error callback found on it, its
// parents, or the root. Answers what the callback answers (0 without a callback).
int32_t ReportError(Handle source, const std::string& text);

// Draws the chart; answers false with an error text in *why when it cannot.
bool DrawChart(Obj& chartObj, std::string* why);

}  // namespace chart::detail
