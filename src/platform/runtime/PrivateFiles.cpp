#include "platform/runtime/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace rt {

namespace {

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Folders made by this process, removed at exit when empty; fallback folders by primary name.
struct Made {
  std::set<std::string> folders;
  std::map<std::string, std::string> fallbacks;
  ~Made() { RemoveEmpty(); }
  void RemoveEmpty() {
    for (const std::string& f : folders) ::rmdir(f.c_str());
  }
};

Made& MadeFolders() {
  static Made made;
  return made;
}

// A real folder, not a link, that only the user can enter.
bool IsPrivateFolder(const std::string& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700) {
    errno = EACCES;
    return false;
  }
  return true;
}

// The passing files; the lock is held from a passing file's creation to its registration, so a
// clean-up never misses one that already exists.
struct Tracked {
  std::mutex lock;
  std::set<std::string> names;
};

Tracked& TrackedFiles() {
  // Never destroyed: a signal's clean-up may run while static objects are being torn down.
  static Tracked* tracked = new Tracked;
  return *tracked;
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string PrivateFolder(const std::string& base, const std::string& name) {
  Made& made = MadeFolders();
  const std::string primary = WithSlash(base) + name;
  if (::mkdir(primary.c_str(), 0700) == 0) made.folders.insert(primary);
  if (IsPrivateFolder(primary)) return primary + "/";
  // The name is someone else's (or a link, or open to others): a folder of our own beside it.
  std::string& fallback = made.fallbacks[primary];
  if (!fallback.empty() && IsPrivateFolder(fallback)) return fallback + "/";
  std::string pattern = primary + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) {
    fallback.clear();
    return {};
  }
  fallback = buffer.data();
  made.folders.insert(fallback);
  return fallback + "/";
}

CreatedFile CreateUniqueFile(const std::string& folder, const std::string& prefix,
                             const std::string& suffix, bool passing) {
  CreatedFile out;
  std::string pattern = WithSlash(folder) + prefix + "XXXXXX" + suffix;
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  std::unique_lock<std::mutex> hold;
  if (passing) hold = std::unique_lock<std::mutex>(TrackedFiles().lock);
  // mkostemps opens with O_CREAT|O_EXCL, mode 0600: an existing name or a link is never used.
  const int fd = ::mkostemps(buffer.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) {
    out.error = errno;
    return out;
  }
  out.fd = fd;
  out.name = buffer.data();
  if (passing) TrackedFiles().names.insert(out.name);
  return out;
}

CreatedFile CreatePrivateFile(const std::string& base, const std::string& name,
                              const std::string& prefix, const std::string& suffix, bool passing) {
  CreatedFile out;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::string folder = PrivateFolder(base, name);
    if (folder.empty()) {
      out.error = errno ? errno : EACCES;
      return out;
    }
    out = CreateUniqueFile(folder, prefix, suffix, passing);
    if (out.fd >= 0 || out.error != ENOENT) return out;
  }
  return out;
}

int ReplaceFileContents(const std::string& path, std::string_view data) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  CreatedFile side = CreateUniqueFile(folder, base + ".kwtmp", "", true);
  if (side.fd < 0) return side.error;
  int error = 0;
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(side.fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  struct stat st {};
  const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
  if (!error && ::fchmod(side.fd, mode) != 0) error = errno;
  if (::close(side.fd) != 0 && !error) error = errno;
  if (!error && ::rename(side.name.c_str(), path.c_str()) != 0) error = errno;
  if (error) ::unlink(side.name.c_str());
  UntrackTempFile(side.name);
  return error;
}

void TrackTempFile(const std::string& name) {
  Tracked& t = TrackedFiles();
  const std::lock_guard<std::mutex> hold(t.lock);
  t.names.insert(name);
}

void UntrackTempFile(const std::string& name) {
  Tracked& t = TrackedFiles();
  const std::lock_guard<std::mutex> hold(t.lock);
  t.names.erase(name);
}

void RemoveTrackedTempFiles(bool ending) noexcept {
  Tracked& t = TrackedFiles();
  t.lock.lock();
  for (const std::string& name : t.names) ::unlink(name.c_str());
  t.names.clear();
  // Held for good when ending: a file the engine's thread created after this point would be
  // left behind, so its creation waits until the process is gone.
  if (!ending) t.lock.unlock();
}

void RemovePrivateFolders() {
  MadeFolders().RemoveEmpty();
}

}  // namespace rt
