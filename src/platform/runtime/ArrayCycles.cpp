#include "platform/runtime/ArrayCycles.h"

#include <vector>

#include "platform/runtime/Limits.h"
#include "platform/runtime/detail/ArrayStore.h"

namespace rt {

namespace detail {

namespace {
// Collect after this many new arrays, or half as many again as survived the last collection.
constexpr size_t kArraysBetween = 10000;
// Collect after this much memory built by evaluations.
constexpr uint64_t kBytesBetween = uint64_t{64} << 20;
}  // namespace

size_t gArraysMade = 0;
size_t gArraysMadeAtCollection = 0;
size_t gArraysDue = kArraysBetween;
uint64_t gEvalMemoryDue = kBytesBetween;

namespace {
// One thread evaluates (the engine's), so a plain list serves.
ArrayStore* gFirst = nullptr;
size_t gLive = 0;
}  // namespace

ArrayStore::ArrayStore(size_t size) : std::vector<Value>(size) {
  Link();
}

ArrayStore::ArrayStore(std::initializer_list<Value> items) : std::vector<Value>(items) {
  Link();
}

void ArrayStore::Link() {
  next_ = gFirst;
  if (gFirst) gFirst->prev_ = this;
  gFirst = this;
  ++gArraysMade;
  ++gLive;
}

ArrayStore::~ArrayStore() {
  if (prev_)
    prev_->next_ = next_;
  else
    gFirst = next_;
  if (next_) next_->prev_ = prev_;
  --gLive;
}

ArrayStore* ArrayStore::First() {
  return gFirst;
}

size_t ArrayStore::Made() {
  return gArraysMade;
}

}  // namespace detail

namespace {

using detail::ArrayStore;

// The store of an array element, or null.
ArrayStore* StoreOf(const Value& v) {
  if (!v.IsArray()) return nullptr;
  const Array a = v.AsArray();
  return a.IsNull() ? nullptr : static_cast<ArrayStore*>(&a.Items());
}

}  // namespace

size_t CollectArrayCycles() {
  std::vector<ArrayStore*> all;
  all.reserve(detail::gLive);
  for (ArrayStore* s = ArrayStore::First(); s; s = s->Next()) {
    s->outside = s->weak_from_this().use_count();
    s->reachable = false;
    all.push_back(s);
  }
  // References held by arrays are not from outside.
  for (ArrayStore* s : all)
    for (const Value& v : *s)
      if (ArrayStore* t = StoreOf(v)) --t->outside;
  // Whatever an outside reference reaches stays.
  std::vector<ArrayStore*> work;
  for (ArrayStore* s : all)
    if (s->outside > 0) {
      s->reachable = true;
      work.push_back(s);
    }
  while (!work.empty()) {
    ArrayStore* s = work.back();
    work.pop_back();
    for (const Value& v : *s)
      if (ArrayStore* t = StoreOf(v); t && !t->reachable) {
        t->reachable = true;
        work.push_back(t);
      }
  }
  // The rest is held only by itself: empty it. Its elements are kept until every such store is
  // emptied, since dropping one may free the others.
  std::vector<Value> dropped;
  size_t freed = 0;
  for (ArrayStore* s : all) {
    if (s->reachable) continue;
    ++freed;
    for (Value& v : *s) dropped.push_back(std::move(v));
    s->clear();
  }
  dropped.clear();
  detail::gArraysMadeAtCollection = ArrayStore::Made();
  detail::gArraysDue = detail::gArraysMadeAtCollection + detail::kArraysBetween + detail::gLive / 2;
  detail::gEvalMemoryDue = EvalMemoryChargedInAll() + detail::kBytesBetween;
  return freed;
}

void detail::CollectArrayCyclesNow() {
  try {
    CollectArrayCycles();
  } catch (...) {
    // Out of memory for the collector's lists: the arrays wait for the next collection.
  }
}

size_t LiveArrayCount() {
  return detail::gLive;
}

}  // namespace rt
