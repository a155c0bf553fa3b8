/*
 * Spills sort entries that do not fit in memory to a scratch file, one run at a time, and reads
 * them back in blocks. WriteRun appends the collected entries, each followed by its number, and
 * records where the run starts and how many entries it has. A Reader then walks through a run by
 * calling Fill, which must be given the same entry size, number included.
 */
#include "platform/rdd/SortRuns.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/rdd/detail/FileIo.h"
#include "platform/runtime/PrivateFiles.h"

namespace rdd {

namespace {

// 0 selects the default. The value is read when a SortRuns is constructed, so a later change does
// not affect existing ones.
size_t gSortRunBytes = 0;
constexpr size_t kDefaultSortRunBytes = size_t{4} << 20;

}  // namespace

size_t SortRunBytes() {
  return gSortRunBytes ? gSortRunBytes : kDefaultSortRunBytes;
}

void SetSortRunBytes(size_t bytes) {
  gSortRunBytes = bytes;
}

SortRuns::SortRuns(std::string folder, size_t entryBytes)
    : folder_(std::move(folder)),
      entryBytes_(entryBytes),
      // The run's bytes, its numbers and its order.
      perRun_(std::max<size_t>(1, SortRunBytes() / (entryBytes + 2 * sizeof(uint32_t)))) {
  // Must come first, as back() needs a non-empty string.
  if (folder_.empty()) folder_ = "./";
  if (folder_.back() != '/') folder_ += '/';
}

SortRuns::~SortRuns() {
  if (fd_ >= 0) ::close(fd_);
}

Status SortRuns::Fail(const std::string& what, int error) const {
  return Status::Fail("sort", folder_, what + ": " + std::strerror(error), error);
}

Status SortRuns::WriteRun() {
  if (fd_ < 0) {
    // The name is unlinked right after creation, so the system frees the space when the descriptor
    // closes, even after a crash.
    rt::CreatedFile file = rt::CreateUniqueFile(folder_, ".kwsort", ".tmp");
    if (file.fd < 0) return Fail("no scratch file for sorting", file.error);
    ::unlink(file.name.c_str());
    fd_ = file.fd;
  }
  const size_t entry = entryBytes_ + sizeof(uint32_t);
  const size_t perWrite = std::max<size_t>(1, (size_t{256} << 10) / entry);
  std::string buffer;
  buffer.reserve(std::min(order_.size(), perWrite) * entry);
  const uint64_t start = end_;
  auto write = [&]() -> int {
    if (!detail::WriteAt(fd_, buffer.data(), buffer.size(), end_)) return errno;
    end_ += buffer.size();
    buffer.clear();
    return 0;
  };
  // Entries are written in the sequence order_ gives, so it must be final before the call; bytes_
  // and numbers_ are not rearranged.
  for (uint32_t i : order_) {
    buffer.append(bytes_, static_cast<size_t>(i) * entryBytes_, entryBytes_);
    const uint32_t number = numbers_[i];
    buffer.append(reinterpret_cast<const char*>(&number), sizeof number);
    if (buffer.size() >= perWrite * entry)
      if (const int e = write()) return Fail("cannot write the sort's scratch file", e);
  }
  if (const int e = write()) return Fail("cannot write the sort's scratch file", e);
  // Recorded only after all its bytes are written, so a failed run is not listed.
  runs_.push_back({start, order_.size()});
  bytes_.clear();
  numbers_.clear();
  order_.clear();
  return Status::Ok();
}

bool SortRuns::Reader::Fill(int fd, size_t entry) {
  // With 10 entries left and room for 4, successive calls load 4, 4 and 2. The buffer must hold at
  // least one entry, or nothing advances.
  const size_t want = static_cast<size_t>(std::min<uint64_t>(left, buffer.size() / entry));
  const size_t bytes = want * entry;
  // A short read returns before the position and counts change.
  if (detail::ReadAt(fd, buffer.data(), bytes, at) != bytes) return false;
  at += bytes;
  left -= want;
  held = want;
  pos = 0;
  return true;
}

}  // namespace rdd
