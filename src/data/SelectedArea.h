// A work area selected for a scope: the data classes select a table's area for their own work
// and must leave the caller's selection as they found it on every path out, errors included.
#pragma once

#include <algorithm>

#include "platform/rdd/Db.h"

namespace kw {

// Selects `area` for the guard's lifetime and the previous area again when it ends. Area 0 (and
// a negative number) selects the lowest free area, where every work-area call fails harmlessly,
// so an unconnected table never touches the caller's area.
class SelectedArea {
 public:
  explicit SelectedArea(int area) : previous_(rdd::DbSelectArea(std::max(area, 0))) {}
  ~SelectedArea() { rdd::DbSelectArea(previous_); }
  SelectedArea(const SelectedArea&) = delete;
  SelectedArea& operator=(const SelectedArea&) = delete;

 private:
  int previous_;
};

}  // namespace kw
