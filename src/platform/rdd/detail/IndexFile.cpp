/*
 * Reads index files at given offsets through a cache of 4096-byte blocks, and builds new ones in a
 * side file that a rename puts in place. A cached read walks the blocks its range touches, refills
 * a slot that holds another block or too little of this one, and copies the wanted part out. On
 * the write side Append gathers bytes and Flush moves them to the side file, so a position lies
 * either below written_ in the file or still in buffer_. The first error is kept, and later
 * appends and patches do nothing until Commit reports it.
 */
#include "platform/rdd/detail/IndexFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/rdd/detail/FileIo.h"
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
    // errno is saved first because the close inside Close may overwrite it.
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
  return ReadAt(fd_, out, length, offset) == length;
}

bool IndexFile::Read(uint64_t offset, size_t length, std::string& out, bool fresh) const {
  if (fd_ < 0) return false;
  // Comparing length with size_ - offset avoids the sum offset + length, which could wrap around.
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
    // need counts from the start of the block, not from at. Offset 4000 with length 200 takes two
    // passes: need 4096 copies 96 bytes of block 0, then need 104 copies 104 bytes of block 1.
    const size_t need = static_cast<size_t>(std::min<uint64_t>(end, start + kBlock) - start);
    Slot& slot = slots_[static_cast<size_t>(b % kSlots)];
    if (slot.block != b || slot.bytes < need) {
      // The block, as far as the file holds it (a file that grew reads its new end).
      if (!slot.data) slot.data.reset(new char[kBlock]);
      const size_t want = static_cast<size_t>(std::min<uint64_t>(kBlock, size_ - start));
      slot.block = b;
      // Zeroed before the read, so that after a failure the slot cannot pass for a filled one:
      // need is at least 1.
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

namespace {
// Pieces gathered before they go to the file.
constexpr size_t kWriteBytes = size_t{1} << 20;

}  // namespace

IndexWriter::IndexWriter(std::string path) : path_(std::move(path)) {}

IndexWriter::~IndexWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!side_.empty()) ::unlink(side_.c_str());
}

void IndexWriter::Failed(int error) {
  // A zero error becomes EIO, since a nonzero error_ is what marks the writer as failed.
  if (!error_) error_ = error ? error : EIO;
}

bool IndexWriter::Flush() {
  if (error_) return false;
  // The side file is made at the first flush, even with an empty buffer, so Commit has a file to
  // rename when nothing was appended. It lies in the folder of path_, which keeps the rename
  // within one directory.
  if (fd_ < 0) {
    const size_t slash = path_.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "./" : path_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    rt::CreatedFile side = rt::CreateUniqueFile(folder, base + ".kwtmp", "");
    if (side.fd < 0) {
      Failed(side.error);
      return false;
    }
    fd_ = side.fd;
    side_ = side.name;
  }
  if (!WriteAt(fd_, buffer_.data(), buffer_.size(), written_)) {
    Failed(errno);
    return false;
  }
  written_ += buffer_.size();
  buffer_.clear();
  return true;
}

void IndexWriter::Append(std::string_view bytes) {
  if (error_) return;
  buffer_.append(bytes);
  if (buffer_.size() >= kWriteBytes) Flush();
}

void IndexWriter::Patch(uint64_t at, std::string_view bytes) {
  if (error_) return;
  if (at + bytes.size() > Size()) {
    Failed(EINVAL);
    return;
  }
  // The part already in the file, then the part still gathered.
  if (at < written_) {
    // With written_ 1000, four bytes at 998 split in two: head is 2 and goes to the file, the
    // other two replace the start of buffer_.
    const size_t head = static_cast<size_t>(std::min<uint64_t>(bytes.size(), written_ - at));
    if (!WriteAt(fd_, bytes.data(), head, at)) {
      Failed(errno);
      return;
    }
    bytes.remove_prefix(head);
    at += head;
  }
  if (!bytes.empty()) buffer_.replace(static_cast<size_t>(at - written_), bytes.size(), bytes);
}

void IndexWriter::PatchLe(uint64_t at, uint64_t v, int bytes) {
  char b[8];
  for (int i = 0; i < bytes && i < 8; ++i) {
    b[i] = static_cast<char>(v & 0xFF);
    v >>= 8;
  }
  Patch(at, std::string_view(b, static_cast<size_t>(std::min(bytes, 8))));
}

Status IndexWriter::Commit() {
  Flush();
  if (!error_) {
    struct stat st {};
    mode_t mode;
    if (::stat(path_.c_str(), &st) == 0) {
      mode = st.st_mode & 07777;
    } else {
      // umask tells the current mask only by setting another, so it is put back at once.
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    if (::fchmod(fd_, mode) != 0) Failed(errno);
  }
  // Closed even after an earlier error, and before the rename, so that an error reported by close
  // still keeps the old file in place.
  if (fd_ >= 0 && ::close(fd_) != 0) Failed(errno);
  fd_ = -1;
  if (!error_ && ::rename(side_.c_str(), path_.c_str()) != 0) Failed(errno);
  if (error_) return Status::Fail("write", path_, std::strerror(error_), error_);
  // The side name no longer exists after the rename; clearing it leaves the destructor nothing to
  // unlink. The error return above keeps it, so the side file is removed then.
  side_.clear();
  return Status::Ok();
}

Status ReplaceFile(const std::string& path, std::string_view data) {
  // The side file gets a fresh unique name: a link planted at a fixed name is never followed.
  const int e = rt::ReplaceFileContents(path, data);
  if (e != 0) return Status::Fail("write", path, std::strerror(e), e);
  return Status::Ok();
}

}  // namespace rdd::detail
