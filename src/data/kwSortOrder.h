// One key of a data source's sort order: the full name of the field and the direction.
#pragma once

#include <string>
#include <utility>

namespace kw {

class kwSortOrder {
 public:
  explicit kwSortOrder(std::string name = {}, bool descending = false)
      : cName(std::move(name)), lDescending(descending) {}

  std::string cName;  // full name of the key field (table name "." field name)
  bool lDescending = false;
};

}  // namespace kw
