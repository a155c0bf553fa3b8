/*
 * Lets each expression show at most one error dialog per run. Begin and End bracket the run;
 * outside it, or while a QuietExpressionErrors object lives, nothing is shown.
 */
#include "core/RunErrors.h"

#include <unordered_set>

#include "core/ErrorReporting.h"
#include "platform/runtime/Error.h"

namespace kw {

namespace {

// The expressions (and pictures) that have reported in the run under way.
std::unordered_set<const void*>& Reported() {
  static std::unordered_set<const void*> reported;
  return reported;
}

bool& InRun() {
  static bool inRun = false;
  return inRun;
}

int& QuietDepth() {
  // A count, not a flag, so quiet scopes can nest.
  static int depth = 0;
  return depth;
}

}  // namespace

void BeginExpressionErrors() {
  Reported().clear();
  InRun() = true;
}

void EndExpressionErrors() {
  Reported().clear();
  InRun() = false;
}

bool FirstErrorInRun(const void* key) {
  // The insert comes last, so a silenced error does not use up its key's one report.
  return InRun() && QuietDepth() == 0 && Reported().insert(key).second;
}

void ReportExpressionError(const void* key, const rt::Value& error) {
  if (!FirstErrorInRun(key)) return;
  ShowErrorDialog(rt::AsError(error), true);
}

QuietExpressionErrors::QuietExpressionErrors() {
  ++QuietDepth();
}

QuietExpressionErrors::~QuietExpressionErrors() {
  --QuietDepth();
}

}  // namespace kw
