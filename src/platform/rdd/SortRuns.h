// Sorting more entries than memory should hold: entries of one fixed length, each with a number,
// gathered in runs of bounded size; a run that fills is sorted and written to an unnamed scratch
// file (removed from its folder when made, gone when the sorter is), and the finished runs are
// merged. Index builds sort their keys with it, the cross-tab its records.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/rdd/Status.h"

namespace rdd {

// The bytes of entries a sorter holds in memory at a time. 0 restores the default (4 MiB).
size_t SortRunBytes();
void SetSortRunBytes(size_t bytes);

class SortRuns {
 public:
  // Entries of entryBytes each; scratch files go into folder (with or without a trailing "/").
  SortRuns(std::string folder, size_t entryBytes);
  ~SortRuns();
  SortRuns(const SortRuns&) = delete;
  SortRuns& operator=(const SortRuns&) = delete;

  // Adds an entry (entryBytes long) with its number. Numbers must come in ascending order: they
  // order entries that compare equal. A failure to write the scratch file is answered.
  template <class Compare>
  Status Add(std::string_view entry, uint32_t number, Compare compare) {
    bytes_.append(entry.data(), entryBytes_);
    numbers_.push_back(number);
    if (numbers_.size() < perRun_) return Status::Ok();
    return Spill(compare);
  }
  // Hands every entry to emit(entry, number) in the order of compare(a, b) (< 0, 0, > 0 like
  // memcmp), equal entries by number; the sorter is empty afterwards.
  template <class Compare, class Emit>
  Status Finish(Compare compare, Emit emit);
  // Runs written to the scratch file so far.
  size_t Spilled() const { return runs_.size(); }

 private:
  struct Run {
    uint64_t at;
    size_t count;
  };
  struct Reader {
    uint64_t at = 0;
    uint64_t left = 0;  // entries not yet read into the buffer
    std::vector<char> buffer;
    size_t held = 0;  // entries in the buffer
    size_t pos = 0;
    bool Fill(int fd, size_t entry);
  };

  template <class Compare>
  void SortRun(Compare compare) {
    const char* base = bytes_.data();
    const size_t n = entryBytes_;
    auto entry = [&](uint32_t i) { return std::string_view(base + i * n, n); };
    order_.resize(numbers_.size());
    if (SortByGroups(compare, entry)) return;
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<uint32_t>(i);
    std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
      const int c = compare(entry(a), entry(b));
      return c != 0 ? c < 0 : numbers_[a] < numbers_[b];
    });
  }
  // A run of few distinct entries (a cross-tab's rows, the parent keys of a relation) sorts its
  // distinct entries only and places every entry after those of lower groups, in the order it
  // came: one hash an entry rather than many comparisons of equal ones. False (nothing done)
  // when the run has many distinct entries.
  template <class Compare, class Entry>
  bool SortByGroups(Compare compare, Entry entry) {
    const size_t count = numbers_.size();
    if (count < 64) return false;
    std::unordered_map<std::string_view, uint32_t> groups;
    std::vector<uint32_t> groupOf(count);
    std::vector<uint32_t> firsts;
    for (size_t i = 0; i < count; ++i) {
      const auto [at, fresh] =
          groups.try_emplace(entry(static_cast<uint32_t>(i)), static_cast<uint32_t>(firsts.size()));
      if (fresh) {
        firsts.push_back(static_cast<uint32_t>(i));
        if (firsts.size() > count / 8) return false;
      }
      groupOf[i] = at->second;
    }
    std::vector<uint32_t> byEntry(firsts.size());
    for (size_t g = 0; g < byEntry.size(); ++g) byEntry[g] = static_cast<uint32_t>(g);
    std::sort(byEntry.begin(), byEntry.end(), [&](uint32_t a, uint32_t b) {
      const int c = compare(entry(firsts[a]), entry(firsts[b]));
      return c != 0 ? c < 0 : a < b;
    });
    // Groups the comparison finds equal share a rank: their entries keep their own order.
    std::vector<uint32_t> rank(firsts.size());
    uint32_t ranks = 0;
    for (size_t k = 0; k < byEntry.size(); ++k) {
      if (k > 0 && compare(entry(firsts[byEntry[k - 1]]), entry(firsts[byEntry[k]])) != 0) ++ranks;
      rank[byEntry[k]] = ranks;
    }
    std::vector<uint32_t> start(static_cast<size_t>(ranks) + 2, 0);
    for (size_t i = 0; i < count; ++i) ++start[rank[groupOf[i]] + 1];
    for (size_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
    for (size_t i = 0; i < count; ++i) order_[start[rank[groupOf[i]]]++] = static_cast<uint32_t>(i);
    return true;
  }
  template <class Compare>
  Status Spill(Compare compare) {
    SortRun(compare);
    return WriteRun();
  }
  // Writes the current run in order_ and empties it.
  Status WriteRun();
  Status Fail(const std::string& what, int error) const;

  std::string folder_;
  size_t entryBytes_;
  size_t perRun_;
  std::string bytes_;
  std::vector<uint32_t> numbers_;
  std::vector<uint32_t> order_;
  int fd_ = -1;
  uint64_t end_ = 0;
  std::vector<Run> runs_;
};

template <class Compare, class Emit>
Status SortRuns::Finish(Compare compare, Emit emit) {
  const size_t entry = entryBytes_ + sizeof(uint32_t);
  if (runs_.empty()) {
    SortRun(compare);
    for (uint32_t i : order_)
      emit(std::string_view(bytes_.data() + static_cast<size_t>(i) * entryBytes_, entryBytes_),
           numbers_[i]);
    bytes_.clear();
    numbers_.clear();
    order_.clear();
    return Status::Ok();
  }
  if (!numbers_.empty())
    if (Status s = Spill(compare); !s) return s;
  std::string().swap(bytes_);
  std::vector<uint32_t>().swap(numbers_);
  std::vector<uint32_t>().swap(order_);

  const size_t perBuffer = std::max<size_t>(1, (size_t{64} << 10) / entry);
  std::vector<Reader> readers(runs_.size());
  std::vector<size_t> heap;
  auto bytes = [&](size_t r) {
    const Reader& x = readers[r];
    return std::string_view(x.buffer.data() + x.pos * entry, entryBytes_);
  };
  auto number = [&](size_t r) {
    uint32_t v;
    std::memcpy(&v, readers[r].buffer.data() + readers[r].pos * entry + entryBytes_, sizeof v);
    return v;
  };
  // The heap's top is the smallest entry.
  auto later = [&](size_t a, size_t b) {
    const int c = compare(bytes(a), bytes(b));
    return c != 0 ? c > 0 : number(a) > number(b);
  };
  for (size_t r = 0; r < runs_.size(); ++r) {
    readers[r].at = runs_[r].at;
    readers[r].left = runs_[r].count;
    readers[r].buffer.resize(std::min<uint64_t>(perBuffer, runs_[r].count) * entry);
    if (runs_[r].count == 0) continue;
    if (!readers[r].Fill(fd_, entry)) return Fail("cannot read the sort's scratch file", EIO);
    heap.push_back(r);
  }
  std::make_heap(heap.begin(), heap.end(), later);
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    const size_t r = heap.back();
    emit(bytes(r), number(r));
    Reader& x = readers[r];
    if (++x.pos == x.held) {
      if (x.left == 0) {
        heap.pop_back();
        continue;
      }
      if (!x.Fill(fd_, entry)) return Fail("cannot read the sort's scratch file", EIO);
    }
    std::push_heap(heap.begin(), heap.end(), later);
  }
  runs_.clear();
  end_ = 0;
  return Status::Ok();
}

}  // namespace rdd
