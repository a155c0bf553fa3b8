#include "core/kwIniFileSpec.h"

#include <fstream>

#include "core/Paths.h"
#include "platform/runtime/Environment.h"
#include "platform/runtime/PrivateProfile.h"
#include "platform/runtime/Text.h"

namespace kw {

namespace {
constexpr size_t kValueLimit = 16384 - 1;  // the profile buffer less its terminating zero

std::string TrimRight(std::string s) {
  size_t e = s.find_last_not_of(' ');
  s.resize(e == std::string::npos ? 0 : e + 1);
  return s;
}
}  // namespace

kwIniFileSpec::kwIniFileSpec(const std::string& fileName)
    : rdd::FileSpec(fileName, /*anchorInCurrentFolder=*/true) {}

bool kwIniFileSpec::Create() const {
  if (rt::Upper(FileName()) == "WIN") return false;
  std::ofstream out(File(), std::ios::binary | std::ios::trunc);
  return static_cast<bool>(out);
}

bool kwIniFileSpec::DeleteEntry(const std::string& section, const std::string& entry) const {
  return rt::WriteProfileString(File(), section, entry, std::nullopt);
}

bool kwIniFileSpec::DeleteSection(const std::string& section) const {
  return rt::WriteProfileString(File(), section, std::nullopt, std::nullopt);
}

int kwIniFileSpec::GetInt(const std::string& section, const std::string& entry) const {
  return rt::GetProfileInt(File(), section, entry);
}

std::vector<std::pair<std::string, std::string>> kwIniFileSpec::GetSection(
    const std::string& section) const {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const std::string& key : rt::GetProfileKeys(File(), section))
    pairs.emplace_back(key, GetString(section, key));
  return pairs;
}

std::string kwIniFileSpec::GetString(const std::string& section, const std::string& entry,
                                     const std::string& fallback) const {
  std::string value = rt::GetProfileString(File(), section, entry, fallback);
  if (value.size() > kValueLimit) value.resize(kValueLimit);
  return TrimRight(std::move(value));
}

std::string kwIniFileSpec::GetStringUpper(const std::string& section,
                                          const std::string& entry) const {
  return rt::Upper(GetString(section, entry));
}

bool kwIniFileSpec::WriteInt(const std::string& section, const std::string& entry,
                             long value) const {
  return WriteString(section, entry, std::to_string(value));
}

bool kwIniFileSpec::WriteString(const std::string& section, const std::string& entry,
                                const std::string& value) const {
  return rt::WriteProfileString(File(), section, entry, value);
}

kwIniFileSpec kwIniFileSpec::Engine() {
  return kwIniFileSpec(rt::WorkDir() + "KWWIN.INI");
}

}  // namespace kw
