// Reading and replacing index files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rdd/Status.h"

namespace rdd::detail {

// An index file opened for reading pieces at given offsets. Up to 4 MiB of the blocks read are
// kept, whatever the file's size, so that seeks and walks seldom read a part of the file twice.
// Shared readers take no lock, so another program may change the file meanwhile: an order keeps the
// nodes and blocks it has read until a walk from the first or last key (or damage found) makes it
// read them again, so keys added since show up only where their nodes are read afresh, and a node
// that no longer fits the tree around it is reported as damage, never trusted. Files this layer
// writes are replaced whole (written beside, then renamed), so its own readers keep a consistent
// old copy until they reopen.
class IndexFile {
 public:
  IndexFile() = default;
  ~IndexFile();
  IndexFile(const IndexFile&) = delete;
  IndexFile& operator=(const IndexFile&) = delete;

  // Opens path for reading; fails naming the file.
  Status Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // The size when opened, or when a read past it last looked again.
  uint64_t Size() const { return size_; }
  const std::string& Path() const { return path_; }
  // Reads exactly length bytes at offset into out; false past the end or on a read error.
  // fresh reads the file itself rather than a block kept from an earlier read.
  bool Read(uint64_t offset, size_t length, std::string& out, bool fresh = false) const;
  // Forgets the blocks kept, so that the next reads see the file as it is now.
  void ForgetBlocks() const;

 private:
  bool ReadFile(uint64_t offset, size_t length, char* out) const;

  int fd_ = -1;
  mutable uint64_t size_ = 0;
  std::string path_;
  struct Slot {
    uint64_t block = ~uint64_t{0};
    uint32_t bytes = 0;  // of the block held (0: none)
    std::unique_ptr<char[]> data;
  };
  mutable std::vector<Slot> slots_;
};

// A new index file written piece by piece: into a side file beside path (made exclusively,
// never through a link), renamed over path by Commit, so a failed write leaves the old file as it
// was and memory holds only the last pieces, not the file. The side file goes when the writer is
// destroyed uncommitted.
class IndexWriter {
 public:
  explicit IndexWriter(std::string path);
  ~IndexWriter();
  IndexWriter(const IndexWriter&) = delete;
  IndexWriter& operator=(const IndexWriter&) = delete;

  // The bytes appended so far.
  uint64_t Size() const { return written_ + buffer_.size(); }
  void Append(std::string_view bytes);
  // Overwrites bytes already appended (at + bytes.size() <= Size()).
  void Patch(uint64_t at, std::string_view bytes);
  // The little-endian integer v in `bytes` bytes at at.
  void PatchLe(uint64_t at, uint64_t v, int bytes);
  // Writes what is left, gives the file the mode of the one it replaces (0666 less the umask for
  // a new one) and renames it over path. A write that failed on the way fails here.
  Status Commit();

 private:
  bool Flush();
  void Failed(int error);

  std::string path_;
  std::string side_;
  int fd_ = -1;
  int error_ = 0;
  uint64_t written_ = 0;
  std::string buffer_;
};

// Writes data as the new contents of path: into a temporary file beside it, then renamed over
// it, so that a failed write leaves the old file as it was.
Status ReplaceFile(const std::string& path, std::string_view data);

}  // namespace rdd::detail
