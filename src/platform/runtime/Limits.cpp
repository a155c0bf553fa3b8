#include "platform/runtime/Limits.h"

#include <algorithm>

#include "platform/runtime/Error.h"

namespace rt {

namespace {
// Evaluation runs on one thread (the engine's), so plain values serve.
size_t gMaxStringLength = kDefaultMaxStringLength;
uint64_t gMaxEvalMemory = kDefaultMaxEvalMemory;
uint64_t gCharged = 0;
uint64_t gChargedInAll = 0;
}  // namespace

size_t MaxStringLength() {
  return gMaxStringLength;
}

size_t SetMaxStringLength(size_t length) {
  const size_t previous = gMaxStringLength;
  gMaxStringLength = length ? length : kDefaultMaxStringLength;
  return previous;
}

uint64_t MaxEvalMemory() {
  return gMaxEvalMemory;
}

uint64_t SetMaxEvalMemory(uint64_t bytes) {
  const uint64_t previous = gMaxEvalMemory;
  gMaxEvalMemory = bytes ? bytes : kDefaultMaxEvalMemory;
  return previous;
}

void ChargeEvalMemory(uint64_t bytes, std::string_view op) {
  if (bytes > gMaxEvalMemory - std::min(gCharged, gMaxEvalMemory))
    RaiseFatal(
        MakeError(EG_MEM, op, "The expression needs more memory than one evaluation may take"));
  gCharged += bytes;
  gChargedInAll += bytes;
}

uint64_t ResetEvalMemory() {
  const uint64_t previous = gCharged;
  gCharged = 0;
  return previous;
}

uint64_t EvalMemoryCharged() {
  return gCharged;
}

uint64_t EvalMemoryChargedInAll() {
  return gChargedInAll;
}

}  // namespace rt
