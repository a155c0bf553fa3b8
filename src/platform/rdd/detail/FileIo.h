// Whole reads and writes at an offset, going on after interrupted and short transfers.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace rdd::detail {

// Reads up to length bytes at offset; answers how many it got (fewer at the end of the file or
// on an error).
inline size_t ReadAt(int fd, char* data, size_t length, uint64_t offset) {
  size_t got = 0;
  while (got < length) {
    const ssize_t r = ::pread(fd, data + got, length - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

// Writes all length bytes at offset; false (errno set) when it cannot.
inline bool WriteAt(int fd, const char* data, size_t length, uint64_t offset) {
  size_t done = 0;
  while (done < length) {
    const ssize_t r = ::pwrite(fd, data + done, length - done, static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(r);
  }
  return true;
}

}  // namespace rdd::detail
