#include "platform/rdd/detail/IndexFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/runtime/PrivateFiles.h"

namespace rdd::detail {

namespace {
constexpr size_t kBlock = 4096;
// Blocks kept, each in the slot its number falls on (a later block takes the slot over): 4 MiB
// whatever the file's size.
constexpr size_t kSlots = 1024;
}  // namespace

IndexFile::~IndexFile() {
  Close();
}

Status IndexFile::Open(const std::string& path) {
  Close();
  path_ = path;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return Status::Fail("open", path, std::strerror(errno), errno);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    int e = errno;
    Close();
    return Status::Fail("open", path, std::strerror(e), e);
  }
  size_ = static_cast<uint64_t>(st.st_size);
  return Status::Ok();
}

void IndexFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
  ForgetBlocks();
}

void IndexFile::ForgetBlocks() const {
  slots_.clear();
}

bool IndexFile::ReadFile(uint64_t offset, size_t length, char* out) const {
  size_t done = 0;
  while (done < length) {
    ssize_t n = ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool IndexFile::Read(uint64_t offset, size_t length, std::string& out, bool fresh) const {
  if (fd_ < 0) return false;
  if (offset > size_ || length > size_ - offset) {
    // Another program may have grown the file since it was opened.
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return false;
    size_ = static_cast<uint64_t>(st.st_size);
    if (offset > size_ || length > size_ - offset) return false;
  }
  out.resize(length);
  if (fresh) return ReadFile(offset, length, out.data());
  if (slots_.empty()) slots_.resize(kSlots);
  const uint64_t end = offset + length;
  for (uint64_t at = offset; at < end;) {
    const uint64_t b = at / kBlock;
    const uint64_t start = b * kBlock;
    const size_t need = static_cast<size_t>(std::min<uint64_t>(end, start + kBlock) - start);
    Slot& slot = slots_[static_cast<size_t>(b % kSlots)];
    if (slot.block != b || slot.bytes < need) {
      // The block, as far as the file holds it (a file that grew reads its new end).
      if (!slot.data) slot.data.reset(new char[kBlock]);
      const size_t want = static_cast<size_t>(std::min<uint64_t>(kBlock, size_ - start));
      slot.block = b;
      slot.bytes = 0;
      if (want < need || !ReadFile(start, want, slot.data.get())) return false;
      slot.bytes = static_cast<uint32_t>(want);
    }
    const size_t from = static_cast<size_t>(at - start);
    std::memcpy(out.data() + (at - offset), slot.data.get() + from, need - from);
    at = start + need;
  }
  return true;
}

Status ReplaceFile(const std::string& path, std::string_view data) {
  // The side file gets a fresh unique name: a link planted at a fixed name is never followed.
  const int e = rt::ReplaceFileContents(path, data);
  if (e != 0) return Status::Fail("write", path, std::strerror(e), e);
  return Status::Ok();
}

}  // namespace rdd::detail
