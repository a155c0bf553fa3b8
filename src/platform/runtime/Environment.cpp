/*
 * Answers folder paths ending in "/", using the error-code forms of the filesystem calls so that a
 * failed lookup falls back instead of throwing. WorkDir takes the override first, then the folder
 * of the running executable, then CurDir.
 */
#include "platform/runtime/Environment.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace rt {

namespace {
std::string gWorkDirOverride;

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}
}  // namespace

std::string WorkDir() {
  if (!gWorkDirOverride.empty()) return gWorkDirOverride;
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return CurDir();
  return WithSlash(exe.parent_path().string());
}

std::string SetWorkDir(const std::string& folder) {
  std::string previous = gWorkDirOverride;
  // An empty text must not go through WithSlash: it would become "/" and count as an override.
  gWorkDirOverride = folder.empty() ? std::string() : WithSlash(folder);
  return previous;
}

std::string CurDir() {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  return ec ? std::string("./") : WithSlash(cwd.string());
}

std::string CurDrive() {
  return {};
}

std::string SystemTempDir() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return WithSlash(tmp && *tmp ? tmp : "/tmp");
}

}  // namespace rt
