/*
 * Works directly on the item storage that an Array handle refers to, so a change made through a
 * const handle is a change to the array itself. Positions are 1-based outside and 0-based inside:
 * CheckPos rejects a bad single position with a bound error, while Range quietly clamps a start
 * and count. AScan and AEval take their bounds from Range once and then test the current length at
 * each step.
 */
#include "platform/runtime/ArrayFunctions.h"

#include <unordered_map>

#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Limits.h"
#include "platform/runtime/Operators.h"

namespace rt {

namespace {

void CheckPos(const Array& a, size_t pos) {
  if (a.IsNull() || pos < 1 || pos > a.Len()) RaiseArrayBoundError(pos, a.Len());
}

// The 0-based half-open range [first, last) that start/count select; empty when start is past
// the end.
void Range(const Array& a, size_t start, size_t count, size_t& first, size_t& last) {
  size_t len = a.Len();
  first = start < 1 ? 0 : start - 1;
  if (first > len) first = len;
  // Comparing count with len - first avoids the overflow that first + count could have. With 5
  // elements, start 2 and count 3 give [1, 4), and count 9 gives [1, 5).
  last = (count == 0 || count > len - first) ? len : first + count;
}

Array CloneInto(const Array& a, std::unordered_map<const void*, Array>& done) {
  if (a.IsNull()) return Array{};
  // The storage address identifies the array, so two handles to one array find the same copy.
  const void* key = &a.Items();
  auto it = done.find(key);
  if (it != done.end()) return it->second;
  Array copy = Array::New(a.Len());
  // Entered before the elements are copied: an array that contains itself then finds its copy here
  // instead of recursing without end.
  done.emplace(key, copy);
  auto& src = a.Items();
  auto& dst = copy.Items();
  // Indexed, because cloning a nested array never changes the source's size.
  for (size_t i = 0; i < src.size(); ++i)
    dst[i] = src[i].IsArray() ? Value(CloneInto(src[i].AsArray(), done)) : src[i];
  return copy;
}

}  // namespace

Value AAdd(const Array& a, Value v) {
  return a.Add(std::move(v));
}

void AIns(const Array& a, size_t pos) {
  CheckPos(a, pos);
  auto& items = a.Items();
  // Runs from the end so each element is moved before its place is overwritten: {1,2,3} with pos 2
  // becomes {1,NIL,2}. CheckPos has ensured pos >= 1, so i cannot wrap below zero.
  for (size_t i = items.size() - 1; i >= pos; --i) items[i] = std::move(items[i - 1]);
  items[pos - 1] = Value();
}

void ADel(const Array& a, size_t pos) {
  CheckPos(a, pos);
  auto& items = a.Items();
  // Runs forward for the same reason: {1,2,3} with pos 1 becomes {2,3,NIL}.
  for (size_t i = pos - 1; i + 1 < items.size(); ++i) items[i] = std::move(items[i + 1]);
  items.back() = Value();
}

void ASize(const Array& a, size_t n) {
  if (n > kMaxArrayLength) {
    const Value args[] = {Value(a), Value(static_cast<double>(n))};
    // The error block may answer instead of breaking, so the return is what keeps the array
    // unchanged.
    RaiseError(MakeError(EG_LIMIT, "ASize", {}, args));
    return;
  }
  // Only growth is charged: going from 3 to 10 elements charges 7 Values.
  if (n > a.Len()) ChargeEvalMemory((n - a.Len()) * sizeof(Value), "ASize");
  a.Resize(n);
}

size_t ALen(const Array& a) {
  return a.Len();
}

Value ATail(const Array& a) {
  if (a.Len() == 0) return Value();
  return a.Items().back();
}

void AFill(const Array& a, const Value& v, size_t start, size_t count) {
  size_t first, last;
  Range(a, start, count, first, last);
  for (size_t i = first; i < last; ++i) a.Items()[i] = v;
}

Array AClone(const Array& a) {
  std::unordered_map<const void*, Array> done;
  return CloneInto(a, done);
}

size_t AScan(const Array& a, const Value& v, size_t start, size_t count) {
  size_t first, last;
  Range(a, start, count, first, last);
  for (size_t i = first; i < last && i < a.Len(); ++i)
    if (EqualNoError(a.Items()[i], v)) return i + 1;
  return 0;
}

size_t AScan(const Array& a, const BlockRef& block, size_t start, size_t count) {
  if (!block) return 0;
  size_t first, last;
  Range(a, start, count, first, last);
  // The block may change the array, so the bounds are checked on every step.
  for (size_t i = first; i < last && i < a.Len(); ++i) {
    // A copy, because the block may resize the array while it still uses its argument.
    Value element = a.Items()[i];
    if (block->Eval(Args(&element, 1)).AsLogical()) return i + 1;
  }
  return 0;
}

void AEval(const Array& a, const BlockRef& block, size_t start, size_t count) {
  if (!block) return;
  size_t first, last;
  Range(a, start, count, first, last);
  for (size_t i = first; i < last && i < a.Len(); ++i) {
    const Value args[] = {a.Items()[i], Value(static_cast<int64_t>(i + 1))};
    block->Eval(args);
  }
}

}  // namespace rt
