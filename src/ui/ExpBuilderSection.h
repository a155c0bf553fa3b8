// What the expression builder needs of a report section: its tables, fields and variables, its
// compiler, and where a table's data lies. kwSectionExpSource answers it for a report section.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime/Value.h"

namespace kw {

class kwBaseSection;

struct ExpBuilderField {
  std::string absName;   // table name within the report, ".", field name
  std::string name;      // the field's own name
  std::string sqlTable;  // the SQL table's name for a field of an SQL table; "" otherwise
};

class ExpBuilderSection {
 public:
  virtual ~ExpBuilderSection() = default;
  // Names (cAbsName) of the tables expressions of the section may use, in order.
  virtual std::vector<std::string> TableNames() const = 0;
  // The fields expressions may name, in order.
  virtual std::vector<ExpBuilderField> Fields() const = 0;
  // The fields of table `table` alone (a table set as the builder's only field source).
  virtual std::vector<ExpBuilderField> FieldsOf(const std::string& table) const = 0;
  // The names of the variables expressions may name, in order.
  virtual std::vector<std::string> VariableNames() const = 0;
  // The compiled block of `text` (NIL when it is blank or does not compile).
  virtual rt::Value ExpBlk(const std::string& text) = 0;
  // {table file, driver} or {table name, connection} of table `name`; NIL when unknown.
  virtual rt::Value TableType(const std::string& name) const = 0;
};

// The builder's view of a report section.
class kwSectionExpSource : public ExpBuilderSection {
 public:
  explicit kwSectionExpSource(kwBaseSection& section) : section_(section) {}
  std::vector<std::string> TableNames() const override;
  std::vector<ExpBuilderField> Fields() const override;
  std::vector<ExpBuilderField> FieldsOf(const std::string& table) const override;
  std::vector<std::string> VariableNames() const override;
  rt::Value ExpBlk(const std::string& text) override;
  rt::Value TableType(const std::string& name) const override;

 private:
  kwBaseSection& section_;
};

}  // namespace kw
