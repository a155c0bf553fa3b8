// Errors of report expressions while a run is under way. A failing expression prints its blank
// value, as guarded evaluation answers; its first failure in a run also reaches the error dialog,
// so the host and the user learn that the pages are not what was asked. Later failures of the
// same expression in that run (the next record, a page visited again, another copy) are quiet.
#pragma once

#include "platform/runtime/Value.h"

namespace kw {

// A new run begins: every expression may report once again. Outside a run (between
// EndExpressionErrors and the next begin) failures are not reported here.
void BeginExpressionErrors();
void EndExpressionErrors();
// During a run and outside every QuietExpressionErrors scope: true the first time `key` asks in
// this run, false after that.
bool FirstErrorInRun(const void* key);
// During a run, shows `error` (an error object, or any value raised) unless the expression `key`
// has reported in this run already.
void ReportExpressionError(const void* key, const rt::Value& error);

// While one is alive, failures are not reported and not remembered: the compile pass evaluates
// every expression once before the run's records and variables are set, where a failure says
// nothing of the pages.
class QuietExpressionErrors {
 public:
  QuietExpressionErrors();
  ~QuietExpressionErrors();
  QuietExpressionErrors(const QuietExpressionErrors&) = delete;
  QuietExpressionErrors& operator=(const QuietExpressionErrors&) = delete;
};

}  // namespace kw
