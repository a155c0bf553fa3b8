// Bounds on the memory that expressions may take: the longest string the runtime builds and the
// memory one evaluation may build in all. Past either the runtime raises an error and the
// evaluation fails as any other, instead of growing until the process runs out of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace rt {

class Value;

inline constexpr size_t kDefaultMaxStringLength = size_t{16} << 20;     // 16 MiB
inline constexpr uint64_t kDefaultMaxEvalMemory = uint64_t{256} << 20;  // 256 MiB
inline constexpr uint64_t kDefaultMaxRunMemory = uint64_t{512} << 20;   // 512 MiB

// The longest string the operators and functions build; longer results raise EG_STROVERFLOW.
size_t MaxStringLength();
// Sets it (0 restores the default); answers the previous value.
size_t SetMaxStringLength(size_t length);

// The most memory one evaluation may build (strings and arrays, counted as they are made).
uint64_t MaxEvalMemory();
// Sets it (0 restores the default); answers the previous value.
uint64_t SetMaxEvalMemory(uint64_t bytes);

// The most memory the values a run keeps across evaluations (its report variables) may hold.
uint64_t MaxRunMemory();
// Sets it (0 restores the default); answers the previous value.
uint64_t SetMaxRunMemory(uint64_t bytes);
// The bytes the values hold (strings, arrays with their elements; an array reached twice counts
// once), counted until the count passes stopAt, which is then answered as soon as known.
uint64_t HeldMemory(const std::vector<const Value*>& values, uint64_t stopAt);

// Counts bytes that the running evaluation builds; past the ceiling raises the memory error
// (EG_MEM) for op and does not return.
void ChargeEvalMemory(uint64_t bytes, std::string_view op);
namespace detail {
// Bytes counted since the outermost evaluation began, and by every evaluation.
extern uint64_t gEvalMemoryCharged;
extern uint64_t gEvalMemoryChargedInAll;
}  // namespace detail

// Starts the count of a new evaluation (the outermost block does this), and answers the count
// of the one before. Inline: every evaluation starts here.
inline uint64_t ResetEvalMemory() {
  const uint64_t previous = detail::gEvalMemoryCharged;
  detail::gEvalMemoryCharged = 0;
  return previous;
}
// Bytes counted since the outermost evaluation began.
uint64_t EvalMemoryCharged();
// Bytes counted by every evaluation since the process started.
uint64_t EvalMemoryChargedInAll();

}  // namespace rt
