// One field of a table as report expressions name it: by its full name (the table's name within
// the report, a point, the field name in proper case). The section's expression compiler puts the
// field's reference text in place of the full name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Object.h"

namespace kw {

class kwRDDField : public rt::Object {
  RT_DECLARE_CLASS()

 public:
  kwRDDField() = default;
  kwRDDField(uint32_t area, uint32_t position, std::string name, std::string absName)
      : nArea(area), nPosition(position), cName(std::move(name)), cAbsName(std::move(absName)) {}

  // "kwFieldGet(" area "," position ")", both numbers in decimal without blanks.
  virtual std::string MacroExpression() const;

  uint32_t nArea = 0;
  uint32_t nPosition = 0;
  std::string cName;     // as the driver reports it
  std::string cAbsName;  // table name "." field name in proper case
};

using FieldList = std::vector<std::shared_ptr<kwRDDField>>;

// Proper case: the first letter of each word upper case, the rest lower case (a word starts at a
// letter that follows anything but a letter, digit or apostrophe).
std::string ProperName(const std::string& text);

}  // namespace kw
