// The settings file of the engine (KWWIN.INI in the program's folder) and any other file in the
// same private-profile format. Nothing is cached: every call reads or writes the file. The file
// is found without regard to the case of its name (an existing "kwwin.ini" is KWWIN.INI).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/rdd/FileSpec.h"

namespace kw {

// Also a runtime class ("kwIniFileSpec", superclass FileSpec) whose operations are reached by
// name with their arguments converted (texts, and a number for WriteInt).
class kwIniFileSpec : public rdd::FileSpec {
  RT_DECLARE_CLASS()

 public:
  // A bare name (no folder) is taken from the current folder.
  explicit kwIniFileSpec(const std::string& fileName);
  // The runtime's constructor: {cFileName}.
  explicit kwIniFileSpec(rt::Args args);

  // Creates the file empty (replacing an existing one). Answers false when that fails, and for
  // the system profile WIN.INI, which is never touched.
  bool Create() const;
  bool DeleteEntry(const std::string& section, const std::string& entry) const;
  bool DeleteSection(const std::string& section) const;
  // The entry as an integer; 0 when missing or not numeric.
  int GetInt(const std::string& section, const std::string& entry) const;
  // {key, value} pairs of a section in file order; empty for a missing section.
  std::vector<std::pair<std::string, std::string>> GetSection(const std::string& section) const;
  // The entry's text without trailing blanks, cut to 16383 characters; fallback when missing.
  std::string GetString(const std::string& section, const std::string& entry,
                        const std::string& fallback = {}) const;
  std::string GetStringUpper(const std::string& section, const std::string& entry) const;
  // Writes the number as decimal text without blanks.
  bool WriteInt(const std::string& section, const std::string& entry, long value) const;
  bool WriteString(const std::string& section, const std::string& entry,
                   const std::string& value) const;

  // The engine's settings file: KWWIN.INI in the program's folder (rt::WorkDir), or the file a
  // host named with SetEngineFile.
  static kwIniFileSpec Engine();
  // Names the engine's settings file (a host's own settings; set it before the library starts);
  // an empty name goes back to KWWIN.INI in the program's folder. Answers the previous name.
  static std::string SetEngineFile(const std::string& fileName);

 private:
  // The existing file of that name in any case, else FullPath.
  std::string File() const { return Resolved(); }
};

}  // namespace kw
