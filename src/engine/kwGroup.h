// One grouping level of a section: an expression whose value changes between records marks a
// group break, at which the section prints the group's footer and then its header band.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "objects/ObjectInterfaces.h"
#include "platform/runtime/Object.h"

namespace kw {

class kwBand;
class ReportFile;

inline constexpr int32_t kGroupReadState = 4121;
inline constexpr int32_t kGroupCompileState = 4135;
inline constexpr int kGroupExpressionErrorText = 4026;

class kwGroup : public rt::Object {
  RT_DECLARE_CLASS()
 public:
  kwGroup() = default;

  // Reads one group record (version, 10-digit length, name and expression) at the file's
  // position; damaged framing raises the read error. Answers TRUE.
  bool ImportCfg(ReportFile& file);
  // Compiles cExp with the section. One that does not compile (an empty text included) is
  // shown and replaced by a block that always answers TRUE, so the group never breaks; FALSE.
  bool InitExpressions(ExpressionCompiler& section);
  // Evaluates the block once (guarded), dropping the value. Answers TRUE.
  bool ExecuteExpressions();
  // Starts a new group at the current record: takes the expression's value, zeroes the member
  // count, marks the header pending and the footer not. Answers TRUE.
  bool PrintInit();
  // The group expression's value at the current record, evaluated guarded. A group on a plain
  // field of a table (the block only reads that field) has the field read straight from its
  // work area, which answers what the block would.
  rt::Value CurrentValue();

  std::string cName;
  std::string cOldName;
  std::string cExp;
  rt::Value bBlk;
  kwBand* oHeader = nullptr;  // bands of the section, set before a run
  kwBand* oFooter = nullptr;
  rt::Value xValue;
  int32_t nMembers = 0;
  // The group has ended at the record reached; cleared when the group starts again.
  bool lBroken = false;

 private:
  rt::BlockRef readBlock_;   // the block the plain field read below was found for (held)
  bool readsField_ = false;  // the block only reads field readPos_ of work area readArea_
  int32_t readArea_ = 0;
  int32_t readPos_ = 0;
};

using GroupRef = std::shared_ptr<kwGroup>;

}  // namespace kw
