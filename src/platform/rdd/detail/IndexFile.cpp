#include "platform/rdd/detail/IndexFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/runtime/PrivateFiles.h"

namespace rdd::detail {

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
}

bool IndexFile::Read(uint64_t offset, size_t length, std::string& out) const {
  if (fd_ < 0) return false;
  if (offset > size_ || length > size_ - offset) {
    // Another program may have grown the file since it was opened.
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return false;
    size_ = static_cast<uint64_t>(st.st_size);
    if (offset > size_ || length > size_ - offset) return false;
  }
  out.resize(length);
  size_t done = 0;
  while (done < length) {
    ssize_t n = ::pread(fd_, out.data() + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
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
