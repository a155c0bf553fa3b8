#include "core/TempFiles.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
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
  std::string configured =
      rt::AllTrim(kwIniFileSpec::Engine().GetString("Environment", "TempPath"));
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
// "KW" and the process id: the start-up sweep of a later run tells by it whose file it is.
std::string TempPrefix() {
  return "KW" + std::to_string(::getpid()) + "-";
}

rt::CreatedFile NewTempFile(const std::string& ext) {
  std::string suffix = ext.find('.') == std::string::npos ? "." + ext : ext;
  rt::CreatedFile file = rt::CreatePrivateFile(KwGetTempPath(), "Kw2", TempPrefix(), suffix, true);
  if (file.fd >= 0) TempList().push_back(file.name);
  return file;
}

// The process id a temporary file's name carries ("KW<pid>-..." or "kwprint-<pid>-..."), 0 for
// names of other kinds.
pid_t OwnerOf(const std::string& name) {
  size_t at = 0;
  if (name.rfind("KW", 0) == 0)
    at = 2;
  else if (name.rfind("kwprint-", 0) == 0)
    at = 8;
  else
    return 0;
  size_t end = at;
  while (end < name.size() && end - at < 10 && std::isdigit(static_cast<unsigned char>(name[end])))
    ++end;
  if (end == at || end >= name.size() || name[end] != '-') return 0;
  return static_cast<pid_t>(std::strtol(name.substr(at, end - at).c_str(), nullptr, 10));
}

bool ProcessGone(pid_t pid) {
  return pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}
}  // namespace

void SweepTempFiles() {
  // Only the private folder is swept: everything in it is the user's own, so no file of another
  // user, nor one a link points at, is ever touched (unlink removes a link, not its target).
  const std::string folder = rt::PrivateFolder(KwGetTempPath(), "Kw2");
  if (folder.empty()) return;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (ProcessGone(OwnerOf(name))) ::unlink(it->path().c_str());
  }
}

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
  for (const std::string& name : TempList()) {
    std::remove(name.c_str());
    rt::UntrackTempFile(name);
  }
  TempList().clear();
  rt::RemovePrivateFolders();
}

void TempInit() {
  SweepTempFiles();
  rt::RegisterExit("TempFiles", [] { EraseTempFiles(); });
}

std::string ReportPrintFile(const std::string& printFile, const std::string& reportFile) {
  const std::string name = rt::AllTrim(printFile);
  const size_t cut = name.find_last_of("/\\:");
  std::string bare = cut == std::string::npos ? name : name.substr(cut + 1);
  if (bare == "." || bare == "..") bare.clear();
  if (bare.empty()) return {};
  const size_t slash = reportFile.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : reportFile.substr(0, slash + 1);
  if (cut != std::string::npos)
    std::fprintf(stderr, "kwreport library: the report's print file \"%s\" is used as %s%s\n",
                 name.c_str(), folder.c_str(), bare.c_str());
  return folder + bare;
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
