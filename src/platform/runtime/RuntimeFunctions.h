// The runtime's function library: the string, memo, number, date and miscellaneous functions
// that compiled expressions call by name (Upper, SubStr, Str, Round, DToS, MemoLine, Empty, ...).
//
// Conventions shared by all of them: positions are 1-based; a missing argument is NIL and takes
// the function's default; an argument of the wrong type raises an EG_ARG error whose operation is
// the function's name in capitals, and when the error block substitutes a value the function
// answers it. Results longer than kMaxTextLength (Format.h) raise EG_STROVERFLOW. Numbers keep
// the LONG / float distinction: integer results are LONG when they fit.
#pragma once

#include "platform/runtime/FunctionRegistry.h"

namespace rt {

// Registers every function of the library in the registry (case-insensitive names). Registering
// again replaces the same entries, so calling it more than once is harmless.
void RegisterRuntimeFunctions(FunctionRegistry& registry);

}  // namespace rt
