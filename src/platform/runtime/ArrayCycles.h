// Arrays that refer to each other (a[2] := a) keep each other alive after every other reference
// has gone; the collector here frees them.
#pragma once

#include <cstddef>

namespace rt {

// Frees every array that only arrays no longer reachable from outside refer to. Arrays held by
// any value outside the arrays (a variable, an object's field, a codeblock, the C++ stack) stay,
// with everything they reach. Answers how many arrays were freed.
size_t CollectArrayCycles();
// Collects when many arrays or much memory were made since the last collection; the outermost
// evaluation calls this as it ends, so the cost is spread and stays small.
void MaybeCollectArrayCycles();
// Arrays alive now.
size_t LiveArrayCount();

}  // namespace rt
