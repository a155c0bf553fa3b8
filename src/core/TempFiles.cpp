#include "core/TempFiles.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/Paths.h"
#include "core/kwIniFileSpec.h"
#include "platform/runtime/Environment.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/ExitProcedures.h"
#include "platform/runtime/PrivateFiles.h"
#include "platform/runtime/Text.h"

namespace kw {

namespace {

std::vector<std::string>& TempList() {
  static std::vector<std::string> list;
  return list;
}

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

// Closes the new file and answers its name ("" when none was made).
std::string Keep(const rt::CreatedFile& file) {
  if (file.fd < 0) return {};
  close(file.fd);
  return file.name;
}

}  // namespace

std::string KwGetTempPath() {
  std::string configured = rt::AllTrim(kwIniFileSpec::Engine().GetString("Environment", "TempPath"));
  return configured.empty() ? rt::SystemTempDir() : WithSeparator(configured);
}

std::string KwGetTempFileName(const std::string& path, const std::string& prefix) {
  std::string pre = prefix.empty() ? std::string("cm_") : prefix.substr(0, 3);
  if (!path.empty()) return Keep(rt::CreateUniqueFile(path, pre, ".tmp"));
  // The engine's own folder is private to the user: other users can neither plant files or
  // links in it nor read the temporary tables and indexes.
  return Keep(rt::CreatePrivateFile(KwGetTempPath(), "Kw2", pre, ".tmp"));
}

bool kwDeleteFile(const std::string& file) {
  return !file.empty() && std::remove(file.c_str()) == 0;
}

namespace {
rt::CreatedFile NewTempFile(const std::string& ext) {
  std::string suffix = ext.find('.') == std::string::npos ? "." + ext : ext;
  rt::CreatedFile file = rt::CreatePrivateFile(KwGetTempPath(), "Kw2", "KW", suffix);
  if (file.fd >= 0) TempList().push_back(file.name);
  return file;
}
}  // namespace

std::string TempFile(const std::string& ext) {
  return Keep(NewTempFile(ext));
}

std::string RequireTempFile(const std::string& ext) {
  const rt::CreatedFile file = NewTempFile(ext);
  if (file.fd >= 0) return Keep(file);
  const std::string folder = WithSeparator(KwGetTempPath()) + "Kw2";
  rt::ErrorRef error = rt::MakeError(
      rt::EG_CREATE, "TEMPFILE",
      "no temporary file can be made in " + folder + ": " + std::strerror(file.error));
  error->fileName = folder;
  error->osCode = file.error;
  rt::RaiseFatal(error);
}

void EraseTempFiles() {
  for (const std::string& name : TempList()) std::remove(name.c_str());
  TempList().clear();
  rt::RemovePrivateFolders();
}

void TempInit() {
  rt::RegisterExit("TempFiles", [] { EraseTempFiles(); });
}

namespace {
std::string DefaultFolder(const char* key) {
  std::string p = rt::AllTrim(kwIniFileSpec::Engine().GetString("Environment", key, rt::CurDir()));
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
