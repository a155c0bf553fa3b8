// The runtime's column description class: name, type letter, length and decimals of a field.
#pragma once

#include <string>

#include "platform/rdd/DbfField.h"
#include "platform/runtime/Object.h"

namespace rdd {

class FieldSpec : public rt::Object {
  RT_DECLARE_CLASS()

 public:
  FieldSpec() = default;
  // The runtime's constructor: {cName, cType, nLength, nDecimals}.
  explicit FieldSpec(rt::Args args);
  explicit FieldSpec(const DbfField& field);

  std::string name;
  char type = 'C';
  int length = 0;
  int decimals = 0;
};

}  // namespace rdd
