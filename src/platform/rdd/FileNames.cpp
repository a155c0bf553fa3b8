/*
 * Maps Windows-style names onto existing directory entries. ResolveFileName first normalizes
 * separators and drive, then adds a default extension, and finally walks the path from left to
 * right, letting MatchEntry correct the case of each component. FileExists tests the name so
 * resolved, while ReplaceExtension works on the text alone and never touches the disk.
 */
#include "platform/rdd/FileNames.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <vector>

namespace rdd {

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Finds the entry of dir that matches name; exact spelling first, then any case. Answers name
// unchanged when nothing matches (or the directory cannot be read).
std::string MatchEntry(const std::string& dir, const std::string& name) {
  if (name == "." || name == "..") return name;
  std::string probe = dir.empty() ? name : (dir == "/" ? "/" + name : dir + "/" + name);
  struct stat st;
  // lstat does not follow links, so a symbolic link whose target is gone still counts as an exact
  // match.
  if (::lstat(probe.c_str(), &st) == 0) return name;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return name;
  std::string found = name;
  while (dirent* e = ::readdir(d)) {
    // Among entries that differ only in case, the first one readdir delivers wins, and that order
    // is not sorted.
    if (EqualNoCase(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

std::string ToPosixName(std::string_view name) {
  std::string s(name);
  if (s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]))) s.erase(0, 2);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

bool HasExtension(std::string_view name) {
  size_t slash = name.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  size_t dot = last.rfind('.');
  // A leading dot is part of the name and a trailing dot brings no extension, so ".profile" and
  // "a." both answer false.
  return dot != std::string_view::npos && dot > 0 && dot + 1 < last.size();
}

std::string ResolveFileName(std::string_view name, std::string_view defaultExt) {
  if (name.empty()) return {};
  std::string path = ToPosixName(name);
  if (!defaultExt.empty() && !HasExtension(path)) path += defaultExt;

  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    // Empty components are dropped, so "/a//b/" yields "a" and "b".
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  // A bare "C:" without a default extension leaves path empty; path[0] then reads the terminating
  // null and the result stays "".
  std::string result = path[0] == '/' ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    // Each lookup uses the directory as already corrected, so the order matters: "/DATA/X.DBF"
    // finds "data" in "/", then "x.dbf" in "/data".
    std::string entry = MatchEntry(result, parts[i]);
    if (result.empty() || result == "/")
      result += entry;
    else
      result += "/" + entry;
  }
  return result;
}

bool FileExists(std::string_view name) {
  std::string path = ResolveFileName(name);
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ReplaceExtension(std::string_view name, std::string_view ext) {
  std::string s(name);
  size_t slash = s.find_last_of("/\\");
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = s.rfind('.');
  bool lower = false;
  // A dot in a directory name or at the start of the file name is no extension: "a.d/b" has its
  // dot at 1 and base at 4, so ext is appended.
  if (dot != std::string::npos && dot > base) {
    std::string old = s.substr(dot + 1);
    lower = !old.empty();
    for (char c : old)
      if (std::isupper(static_cast<unsigned char>(c))) lower = false;
    s.erase(dot);
  }
  std::string e(ext);
  if (lower)
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s + e;
}

}  // namespace rdd
