/*
 * Takes a file name apart by the positions of its last separator, colon and dot, and joins the
 * parts again for the combined forms. For "c:/data/cust.dbf" the parts are "C:", "/DATA/", "CUST"
 * and ".DBF". FolderOf alone keeps the case, since its result is used to open files.
 */
#include "core/Paths.h"

#include <cctype>

#include "platform/runtime/Text.h"

namespace kw {

namespace {

size_t LastSeparator(const std::string& s) {  // npos when none
  return s.find_last_of("\\/");
}

// Position just after the later of the last separator and the last colon (0 when neither).
size_t NameStart(const std::string& s) {
  size_t sep = LastSeparator(s);
  size_t colon = s.rfind(':');
  size_t start = 0;
  if (sep != std::string::npos) start = sep + 1;
  if (colon != std::string::npos && colon + 1 > start) start = colon + 1;
  return start;
}

}  // namespace

std::string ParseDrive(const std::string& name) {
  std::string s = rt::AllTrim(name);
  size_t colon = s.find(':');
  // A colon at index 1 also proves that s[0] exists; "ab:x" has no drive.
  if (colon != 1 || !std::isalpha(static_cast<unsigned char>(s[0]))) return {};
  return rt::Upper(s.substr(0, 2));
}

std::string ParsePath(const std::string& name) {
  std::string s = rt::AllTrim(name);
  size_t sep = LastSeparator(s);
  if (sep == std::string::npos) return {};
  size_t colon = s.rfind(':');
  size_t from = colon == std::string::npos ? 0 : colon + 1;
  // With the separator before the colon, as in "a\b:c", the length below would wrap around.
  if (colon != std::string::npos && sep < colon) return {};
  return rt::Upper(s.substr(from, sep + 1 - from));
}

std::string ParseWoExt(const std::string& name) {
  std::string s = rt::AllTrim(name);
  std::string part = s.substr(NameStart(s));
  // A name that is only an extension, such as ".ini", gives an empty part here.
  size_t dot = part.rfind('.');
  if (dot != std::string::npos) part.resize(dot);
  return rt::Upper(part);
}

std::string ParseExt(const std::string& name) {
  std::string s = rt::AllTrim(name);
  size_t dot = s.rfind('.');
  // In "dir.x\file" the dot belongs to the folder, so there is no extension.
  if (dot == std::string::npos || dot < NameStart(s)) return {};
  // "page.html" gives ".HTM".
  return rt::Upper(s.substr(dot, 4));
}

std::string ParseName(const std::string& name) {
  return ParseWoExt(name) + ParseExt(name);
}
std::string ParseFilePath(const std::string& name) {
  return ParseDrive(name) + ParsePath(name);
}
std::string ParseAllWoExt(const std::string& name) {
  return ParseDrive(name) + ParsePath(name) + ParseWoExt(name);
}

std::string FolderOf(const std::string& name) {
  std::string s = rt::AllTrim(name);
  size_t sep = LastSeparator(s);
  return sep == std::string::npos ? std::string() : s.substr(0, sep + 1);
}

}  // namespace kw
