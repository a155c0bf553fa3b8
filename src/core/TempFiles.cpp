#include "core/TempFiles.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/Paths.h"
#include "core/kwIniFileSpec.h"
#include "platform/runtime/Environment.h"
#include "platform/runtime/ExitProcedures.h"

namespace kw {

namespace {

std::vector<std::string>& TempList() {
  static std::vector<std::string> list;
  return list;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

// mkstemps with a fixed suffix: the name is chosen and the file created in one step.
std::string CreateUnique(const std::string& folder, const std::string& prefix,
                         const std::string& suffix) {
  std::string pattern = WithSeparator(folder) + prefix + "XXXXXX" + suffix;
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = mkstemps(buffer.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return {};
  close(fd);
  return std::string(buffer.data());
}

std::string EngineTempFolder() {
  std::string folder = WithSeparator(KwGetTempPath()) + "Kw2";
  // Private to the user: other users cannot plant or read the engine's temporary tables.
  mkdir(folder.c_str(), 0700);
  return folder;
}

}  // namespace

std::string KwGetTempPath() {
  std::string configured = Trim(kwIniFileSpec::Engine().GetString("Environment", "TempPath"));
  return configured.empty() ? rt::SystemTempDir() : WithSeparator(configured);
}

std::string KwGetTempFileName(const std::string& path, const std::string& prefix) {
  std::string folder = path.empty() ? EngineTempFolder() : path;
  std::string pre = prefix.empty() ? std::string("cm_") : prefix.substr(0, 3);
  return CreateUnique(folder, pre, ".tmp");
}

bool kwDeleteFile(const std::string& file) {
  return !file.empty() && std::remove(file.c_str()) == 0;
}

std::string TempFile(const std::string& ext) {
  std::string suffix = ext.find('.') == std::string::npos ? "." + ext : ext;
  std::string name = CreateUnique(EngineTempFolder(), "KW", suffix);
  if (!name.empty()) TempList().push_back(name);
  return name;
}

void EraseTempFiles() {
  for (const std::string& name : TempList()) std::remove(name.c_str());
  TempList().clear();
}

void TempInit() {
  rt::RegisterExit("TempFiles", [] { EraseTempFiles(); });
}

namespace {
std::string DefaultFolder(const char* key) {
  std::string p = Trim(kwIniFileSpec::Engine().GetString("Environment", key, rt::CurDir()));
  return p.empty() ? rt::CurDir() : p;
}
}  // namespace

std::string DefaultDataPath() {
  return DefaultFolder("DataPath");
}
std::string DefaultReportPath() {
  return DefaultFolder("RptPath");
}

}  // namespace kw
