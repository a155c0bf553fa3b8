// Arrays that refer to each other (a[2] := a) keep each other alive after every other reference
// has gone; the collector here frees them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/runtime/Limits.h"

namespace rt {

// Frees every array that only arrays no longer reachable from outside refer to. Arrays held by
// any value outside the arrays (a variable, an object's field, a codeblock, the C++ stack) stay,
// with everything they reach. Answers how many arrays were freed.
size_t CollectArrayCycles();
namespace detail {
// Arrays made since the process started; the count at the last collection; the count from which
// the next collection is due by arrays, and the evaluation memory from which it is due by bytes.
extern size_t gArraysMade;
extern size_t gArraysMadeAtCollection;
extern size_t gArraysDue;
extern uint64_t gEvalMemoryDue;
// Collects (the lists it needs not to be had: later).
void CollectArrayCyclesNow();
}  // namespace detail

// Collects when many arrays or much memory were made since the last collection; the outermost
// evaluation calls this as it ends, so the cost is spread and stays small. Inline: every
// evaluation ends here, and nearly every one finds nothing due.
inline void MaybeCollectArrayCycles() {
  using namespace detail;
  if (gArraysMade != gArraysMadeAtCollection &&
      (gArraysMade >= gArraysDue || gEvalMemoryChargedInAll >= gEvalMemoryDue))
    CollectArrayCyclesNow();
}
// Arrays alive now.
size_t LiveArrayCount();

}  // namespace rt
