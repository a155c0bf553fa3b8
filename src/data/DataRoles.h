// What the expression functions and report variables need of the objects the print engine and
// the data sources supply. Sections and data sources are registered in the object registry as
// runtime objects; the functions that compiled expressions call find them there by number and
// reach them through these roles. A class that plays a role derives from it next to its runtime
// base class (rt::Object).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Value.h"

namespace kw {

class kwVariable;

// A section as the report variables see it: it owns an ordered list of variables (position 1 is
// the first) and compiles expression texts.
class VariableScope {
 public:
  virtual ~VariableScope() = default;
  // The section's variables in their order; a variable's position is its reference number.
  virtual const std::vector<std::shared_ptr<kwVariable>>& Variables() const = 0;
};

// The section's expression compiler: rewrites and compiles text into a block. Answers NIL when
// the text is empty, does not compile or fails its trial evaluation (the caller reports).
class ExpressionCompiler {
 public:
  virtual ~ExpressionCompiler() = default;
  virtual rt::Value ExpBlk(const std::string& text) = 0;
  // As ExpBlk, without the trial evaluation: NIL only when the text is empty or does not
  // compile. A block that fails on the current record may hold on others.
  virtual rt::Value CompileBlk(const std::string& text) { return ExpBlk(text); }
};

// A data source whose pseudo-fields expressions read by id (the cross-tab source).
class FieldSource {
 public:
  virtual ~FieldSource() = default;
  // The value of pseudo-field `id` at the current position.
  virtual rt::Value FieldGet(const rt::Value& id) = 0;
};

}  // namespace kw
