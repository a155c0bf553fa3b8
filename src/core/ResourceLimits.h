// The memory bounds of section Engine of KWWIN.INI, handed to the runtime and the bitmap decoder.
#pragma once

namespace kw {

// Reads MaxStringLength (bytes of the longest string an expression builds, default 16 MiB),
// MaxEvalMemory (bytes one evaluation may build, default 256 MiB), MaxRunMemory (bytes a run's
// report variables may hold across records, default 512 MiB) and MaxImagePixels (width x height
// of the largest bitmap decoded, default 64 Mi) from section Engine and applies them; a missing,
// empty or non-positive entry gives the default.
void ApplyResourceLimits();

}  // namespace kw
