/*
 * Reads and changes entries of a private-profile settings file by passing each request to the
 * runtime's profile functions. C++ callers use the methods directly; calls by name enter through
 * the lambdas in Describe, which convert their arguments and then run the same methods. Text reads
 * meet in GetString, so section listings and upper-case reads share its cut and trim. The one
 * state shared between objects is the engine file's name, which a host must set before Engine() is
 * called for it to take effect there.
 */
#include "core/kwIniFileSpec.h"

#include <fstream>

#include "core/Paths.h"
#include "platform/runtime/Environment.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/PrivateProfile.h"
#include "platform/runtime/Text.h"

namespace kw {

namespace {
constexpr size_t kValueLimit = 16384 - 1;  // the profile buffer less its terminating zero

// Strips blanks only, so a trailing tab stays. When nothing but blanks is found, npos leads to
// length 0; "ab  " gives e = 1 and keeps 2 characters.
std::string TrimRight(std::string s) {
  size_t e = s.find_last_not_of(' ');
  s.resize(e == std::string::npos ? 0 : e + 1);
  return s;
}
}  // namespace

namespace {

// Late-bound entries: arguments converted to text (and to a number for WriteInt), then the
// operation.
std::string TextArg(rt::Args a, size_t i) {
  // A call by name may pass too few arguments; a missing one counts as empty text.
  if (i >= a.size()) return {};
  return a[i].IsString() ? a[i].AsString() : rt::AsText(a[i]);
}

void Describe(rt::ClassInfo& c) {
  auto self = [](rt::Object& o) -> kwIniFileSpec& { return static_cast<kwIniFileSpec&>(o); };
  c.Method("Create", [self](rt::Object& o, rt::Args) { return rt::Value(self(o).Create()); })
      .Method("DeleteEntry",
              [self](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).DeleteEntry(TextArg(a, 0), TextArg(a, 1)));
              })
      .Method("DeleteSection",
              [self](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).DeleteSection(TextArg(a, 0)));
              })
      .Method(
          "GetInt",
          [self](rt::Object& o, rt::Args a) {
            return rt::Value(static_cast<int32_t>(self(o).GetInt(TextArg(a, 0), TextArg(a, 1))));
          })
      .Method("GetSection",
              [self](rt::Object& o, rt::Args a) {
                // A section without keys answers an empty array, not NIL.
                rt::Array pairs = rt::Array::New();
                for (const auto& [key, value] : self(o).GetSection(TextArg(a, 0)))
                  pairs.Add(rt::Value(rt::Array::Of({rt::Value(key), rt::Value(value)})));
                return rt::Value(pairs);
              })
      .Method("GetString",
              [self](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).GetString(TextArg(a, 0), TextArg(a, 1), TextArg(a, 2)));
              })
      .Method("GetStringUpper",
              [self](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).GetStringUpper(TextArg(a, 0), TextArg(a, 1)));
              })
      .Method(
          "WriteInt",
          [self](rt::Object& o, rt::Args a) {
            // A missing value is written as 0, and a value that is no number goes through Val. The
            // cast then drops the fraction: 3.9 is written as 3, -3.9 as -3.
            double n = a.size() < 3      ? 0
                       : a[2].IsNumber() ? a[2].AsDouble()
                                         : rt::Val(TextArg(a, 2)).AsDouble();
            return rt::Value(self(o).WriteInt(TextArg(a, 0), TextArg(a, 1), static_cast<long>(n)));
          })
      .Method("WriteString", [self](rt::Object& o, rt::Args a) {
        return rt::Value(self(o).WriteString(TextArg(a, 0), TextArg(a, 1), TextArg(a, 2)));
      });
}

}  // namespace

RT_DEFINE_CLASS(kwIniFileSpec, rdd::FileSpec, "kwIniFileSpec", Describe)

kwIniFileSpec::kwIniFileSpec(const std::string& fileName)
    : rdd::FileSpec(fileName, /*anchorInCurrentFolder=*/true) {}

kwIniFileSpec::kwIniFileSpec(rt::Args args)
    : kwIniFileSpec(args.empty() ? std::string() : TextArg(args, 0)) {}

bool kwIniFileSpec::Create() const {
  if (rt::Upper(FileName()) == "WIN") return false;
  // Opening with trunc is what empties an existing file; nothing is written afterwards, so the
  // stream's state tells whether the open worked.
  std::ofstream out(File(), std::ios::binary | std::ios::trunc);
  return static_cast<bool>(out);
}

// An absent value (nullopt) means delete, whereas WriteString with "" passes a present, empty
// value.
bool kwIniFileSpec::DeleteEntry(const std::string& section, const std::string& entry) const {
  return rt::WriteProfileString(File(), section, entry, std::nullopt);
}

bool kwIniFileSpec::DeleteSection(const std::string& section) const {
  // Here the entry is absent too, which widens the deletion to the whole section.
  return rt::WriteProfileString(File(), section, std::nullopt, std::nullopt);
}

int kwIniFileSpec::GetInt(const std::string& section, const std::string& entry) const {
  return rt::GetProfileInt(File(), section, entry);
}

std::vector<std::pair<std::string, std::string>> kwIniFileSpec::GetSection(
    const std::string& section) const {
  std::vector<std::pair<std::string, std::string>> pairs;
  // Each value is looked up again by its key, so a section of n keys costs n + 1 calls to the
  // profile functions.
  for (const std::string& key : rt::GetProfileKeys(File(), section))
    pairs.emplace_back(key, GetString(section, key));
  return pairs;
}

std::string kwIniFileSpec::GetString(const std::string& section, const std::string& entry,
                                     const std::string& fallback) const {
  std::string value = rt::GetProfileString(File(), section, entry, fallback);
  // The cut comes before the trim, so blanks that end up last through the cut go as well. The
  // fallback takes the same path: "abc  " comes back as "abc".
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

namespace {
std::string& EngineFileName() {
  static std::string name;
  return name;
}
}  // namespace

kwIniFileSpec kwIniFileSpec::Engine() {
  const std::string& named = EngineFileName();
  // WorkDir must end with a separator, as none is added here. The object is built anew on each
  // call, so a changed name reaches later calls but not objects already handed out.
  return kwIniFileSpec(named.empty() ? rt::WorkDir() + "KWWIN.INI" : named);
}

std::string kwIniFileSpec::SetEngineFile(const std::string& fileName) {
  // Copied before the assignment, because EngineFileName answers a reference to the very string
  // being replaced.
  std::string previous = EngineFileName();
  EngineFileName() = fileName;
  return previous;
}

}  // namespace kw
