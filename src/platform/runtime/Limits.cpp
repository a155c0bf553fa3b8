/*
 * Holds the ceilings on string length, evaluation memory and run memory, and does the counting
 * behind them. Code that builds values calls ChargeEvalMemory, which tests the running count
 * against the evaluation ceiling before adding to it. HeldMemory instead measures values that
 * already exist, and leaves comparing the result with a ceiling to its caller.
 */
#include "platform/runtime/Limits.h"

#include <algorithm>
#include <unordered_set>

#include "platform/runtime/Error.h"
#include "platform/runtime/Value.h"

namespace rt {

namespace {
// Evaluation runs on one thread (the engine's), so plain values serve.
size_t gMaxStringLength = kDefaultMaxStringLength;
uint64_t gMaxEvalMemory = kDefaultMaxEvalMemory;
uint64_t gMaxRunMemory = kDefaultMaxRunMemory;
}  // namespace

uint64_t detail::gEvalMemoryCharged = 0;
uint64_t detail::gEvalMemoryChargedInAll = 0;

size_t MaxStringLength() {
  return gMaxStringLength;
}

// The stored ceiling is never 0, so passing the answered value back later restores it exactly.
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

uint64_t MaxRunMemory() {
  return gMaxRunMemory;
}

uint64_t SetMaxRunMemory(uint64_t bytes) {
  const uint64_t previous = gMaxRunMemory;
  gMaxRunMemory = bytes ? bytes : kDefaultMaxRunMemory;
  return previous;
}

// An answer above stopAt is only a lower bound, since the walk ends there; a count equal to stopAt
// goes on.
uint64_t HeldMemory(const std::vector<const Value*>& values, uint64_t stopAt) {
  // A walk with its own stack: values nest as deep as a report builds them (an array holding the
  // previous value at every record), far deeper than recursion could go.
  std::vector<const Value*> pending(values.rbegin(), values.rend());
  std::unordered_set<const void*> seen;
  uint64_t total = 0;
  while (!pending.empty() && total <= stopAt) {
    const Value* v = pending.back();
    pending.pop_back();
    if (!v) continue;
    if (v->IsString()) {
      total += v->AsString().size();
    } else if (v->IsArray()) {
      const Array a = v->AsArray();
      // The address of the element vector identifies an array, so one that contains itself is
      // walked once and the loop ends.
      if (a.IsNull() || !seen.insert(&a.Items()).second) continue;
      const std::vector<Value>& items = a.Items();
      total += items.size() * sizeof(Value);
      for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->IsString() || it->IsArray()) pending.push_back(&*it);
    }
  }
  return total;
}

void ChargeEvalMemory(uint64_t bytes, std::string_view op) {
  // Comparing with what is left avoids overflow in a sum, and min keeps the subtraction from
  // wrapping when the ceiling was lowered below the count. With ceiling 100 and 70 charged, 30
  // passes and 31 raises, leaving both counts unchanged.
  if (bytes > gMaxEvalMemory - std::min(detail::gEvalMemoryCharged, gMaxEvalMemory))
    RaiseFatal(
        MakeError(EG_MEM, op, "The expression needs more memory than one evaluation may take"));
  detail::gEvalMemoryCharged += bytes;
  detail::gEvalMemoryChargedInAll += bytes;
}

uint64_t EvalMemoryCharged() {
  return detail::gEvalMemoryCharged;
}

uint64_t EvalMemoryChargedInAll() {
  return detail::gEvalMemoryChargedInAll;
}

}  // namespace rt
