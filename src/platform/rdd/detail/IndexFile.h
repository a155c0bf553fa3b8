// Reading and replacing index files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rdd/Status.h"

namespace rdd::detail {

// An index file opened for reading pieces at given offsets. Shared readers take no lock, so
// another program may change the file meanwhile: an order keeps the nodes it has read (a few
// thousand per order), so keys added since show up only where their nodes are read afresh, and
// a node that no longer fits the tree around it is reported as damage, never trusted. Files this
// layer writes are replaced whole (written beside, then renamed), so its own readers keep a
// consistent old copy until they reopen.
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
  bool Read(uint64_t offset, size_t length, std::string& out) const;

 private:
  int fd_ = -1;
  mutable uint64_t size_ = 0;
  std::string path_;
};

// Writes data as the new contents of path: into a temporary file beside it, then renamed over
// it, so that a failed write leaves the old file as it was.
Status ReplaceFile(const std::string& path, std::string_view data);

}  // namespace rdd::detail
