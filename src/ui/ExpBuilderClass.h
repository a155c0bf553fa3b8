// The expression builder as a runtime class: "kwExpBuilderDlg" created by name runs the
// builder for a report section and then answers RESULT and EXPRESSION by name, as the
// section's ExpressionBuilder and hosts that hold only the class name use it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/Object.h"

namespace kw {

class kwExpBuilderRun : public rt::Object {
  RT_DECLARE_CLASS()
 public:
  // {owner, title, section, expression, validate, allowEmpty, typeMask, allowInvalid,
  //  functions, variables[, fieldSource]}: the owner a Pointer to a window (or NIL), the section
  // a report section object, the field source a table object answering cAbsName (or NIL).
  // Runs the dialog modally. Without a section the builder cannot run: RESULT answers 0 and
  // EXPRESSION the text given.
  explicit kwExpBuilderRun(rt::Args args);

  std::int32_t result = 0;
  std::string expression;
};

// Registers the dialog classes reached by name (start-up).
void RegisterDialogClasses();

}  // namespace kw
