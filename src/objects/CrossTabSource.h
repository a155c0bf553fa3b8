// The cross-tab data source as the cross-tab fields see it. The fields hold the source as a
// runtime object and reach its fields and operations by name, so that they depend on no data
// class; a value that is no object, or an object without the member, answers the empty default.
#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/Value.h"

namespace kw {

class CrossTabSource {
 public:
  explicit CrossTabSource(const rt::Value& source) : source_(source) {}

  // The position in the column list of the column with id `id`; 0 when there is none.
  int32_t TranslateColumnRecord(int32_t id) const;
  // NCOLREC := position (the column the next pseudo-field reads; 0 = the total column).
  void SetColumnRecord(int32_t position) const;
  // The aggregate's name (_GetSumText).
  std::string SumText() const;
  // NSUMFUNCTION: 1 average, 2 count, 3 maximum, 4 minimum, 5 sum.
  int32_t SumFunction() const;
  // CSUMPICTURE: the picture of the cell values.
  std::string SumPicture() const;
  // CROWALIAS: the alias of the temporary table's work area.
  std::string RowAlias() const;
  // LSUMMARY: FALSE while the section only measures a band.
  bool Summary() const;
  // The registry number of the source (the number expressions reach it by); 0 when unregistered.
  uint32_t RegistryNumber() const;

  // The aggregate function of aggregate number `function` (_CTAverage ... _CTSum) called with
  // (field, column, row); NIL for a number outside 1 to 5 or when no such function is
  // registered. `called` tells whether a function ran.
  static rt::Value Aggregate(int32_t function, const rt::Value& field, int32_t column,
                             const std::string& row, bool* called = nullptr);

  const rt::Value& Value() const { return source_; }

 private:
  rt::Value Get(const char* name) const;
  rt::Value Call(const char* name, rt::Args args) const;

  rt::Value source_;
};

}  // namespace kw
