// Telling an expression that only computes a value from one that may change something, so that
// a run that needs no value (the page count, for an object whose room does not depend on its
// text) can leave the first kind unevaluated without changing what the run does.
#pragma once

#include <string_view>

namespace kw {

// True when evaluating the expression text (or a block "{|| ...}" without parameters) can change
// nothing but its own answer: it holds only literals, names that are read (fields, variables),
// operators that assign nothing, and calls of the runtime's and the engine's functions that only
// compute or read a value. Assignments, increments, message sends, macros, references, nested
// blocks and arrays, and any other function (a user function, one that runs a block, opens,
// moves or writes anything) make it false, as does any text it cannot read.
bool IsPureExpression(std::string_view text);

}  // namespace kw
