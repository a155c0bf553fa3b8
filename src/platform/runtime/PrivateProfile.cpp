/*
 * Reads and edits INI settings text. ReadLines turns the file into a list of Line records, each
 * tagged with the section in force at that point, and the getters scan that list from the top.
 * WriteProfileString uses the same records to decide which lines to keep, drop or replace, then
 * hands the whole new text to ReplaceFileContents. Kept lines go back by their raw text rather
 * than the parsed parts, so comments, quotes and spacing inside a line survive an edit.
 */
#include "platform/runtime/PrivateProfile.h"

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/runtime/PrivateFiles.h"

namespace rt {

namespace {

std::string TrimBlanks(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Folds the ASCII letters a to z only; bytes from 128 up must be identical, so the match does not
// depend on the locale.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

struct Line {
  std::string text;
  std::string section;  // the section the line belongs to ("" before the first header)
  bool header = false;
  std::string key, value;  // for entries
  bool entry = false;
};

// exists tells whether the file could be opened, which an empty result alone cannot, since an
// empty file also gives no lines.
std::vector<Line> ReadLines(const std::string& file, bool& exists) {
  std::vector<Line> lines;
  std::ifstream in(file, std::ios::binary);
  exists = static_cast<bool>(in);
  if (!in) return lines;
  std::string raw, section;
  while (std::getline(in, raw)) {
    // The stream is binary, so a CR LF file leaves the CR at the end of each line; dropping it
    // keeps text free of line ends, which WriteProfileString adds again.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    Line line;
    line.text = raw;
    std::string t = TrimBlanks(raw);
    if (!t.empty() && t[0] == '[') {
      size_t close = t.find(']');
      // Without a closing bracket the rest of the line is the name. For "[ Main ] x" close is 7,
      // so the 6 characters after the bracket are taken and trimmed to "Main".
      section = TrimBlanks(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      line.header = true;
    } else if (!t.empty() && t[0] != ';') {
      size_t eq = t.find('=');
      // With no "=" eq is npos and the whole line becomes a key with an empty value.
      line.key = TrimBlanks(t.substr(0, eq));
      if (eq != std::string::npos) {
        std::string v = TrimBlanks(t.substr(eq + 1));
        // Blanks are trimmed before the quotes come off, so blanks inside the quotes stay part of
        // the value. The size test keeps a lone quote from counting as a pair.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
          v = v.substr(1, v.size() - 2);
        line.value = v;
      }
      line.entry = !line.key.empty();
    }
    // Set after the header branch, so a header line carries its own new name and not that of the
    // section before it.
    line.section = section;
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

// The first match in file order wins when a key or its section is repeated.
std::string GetProfileString(const std::string& file, const std::string& section,
                             const std::string& key, const std::string& fallback) {
  bool exists = false;
  for (const Line& line : ReadLines(file, exists))
    if (line.entry && SameName(line.section, section) && SameName(line.key, key)) return line.value;
  return fallback;
}

std::vector<std::string> GetProfileKeys(const std::string& file, const std::string& section) {
  bool exists = false;
  std::vector<std::string> keys;
  for (const Line& line : ReadLines(file, exists))
    if (line.entry && SameName(line.section, section)) keys.push_back(line.key);
  return keys;
}

std::vector<std::string> GetProfileSections(const std::string& file) {
  bool exists = false;
  std::vector<std::string> sections;
  for (const Line& line : ReadLines(file, exists))
    if (line.header) sections.push_back(line.section);
  return sections;
}

// Reading stops at the first character that is not a digit, so "-12abc" gives -12 and "abc" gives
// 0.
int32_t GetProfileInt(const std::string& file, const std::string& section, const std::string& key) {
  std::string v = GetProfileString(file, section, key, "");
  size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
  int64_t n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    n = n * 10 + (v[i] - '0');
    // Capping after each digit also keeps n far from the 64-bit limit however long the text is.
    // The lowest possible answer is -2147483647.
    if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;  // saturate rather than wrap
  }
  return static_cast<int32_t>(negative ? -n : n);
}

bool WriteProfileString(const std::string& file, const std::string& section,
                        const std::optional<std::string>& key,
                        const std::optional<std::string>& value) {
  bool exists = false;
  std::vector<Line> lines = ReadLines(file, exists);
  std::vector<std::string> out;
  bool sectionSeen = false, written = false;
  auto entryText = [&] { return *key + "=" + *value; };
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    // Evaluated before sectionSeen is updated, so a header needs its own case to count as part of
    // its section.
    bool inSection = SameName(line.section, section) && (line.header ? true : sectionSeen);
    if (line.header && SameName(line.section, section)) sectionSeen = true;
    if (inSection && !key) continue;  // the whole section goes
    if (inSection && line.entry && SameName(line.key, *key)) {
      // The first match is replaced where it stands and later ones are dropped: writing A=3 over
      // "A=1" and "a=2" leaves one line, "A=3".
      if (value && !written) out.push_back(entryText());
      written = true;
      continue;
    }
    out.push_back(line.text);
    // A new entry goes at the end of its section: before the next header or the end of file.
    bool sectionEnds = i + 1 == lines.size() || lines[i + 1].header;
    if (inSection && key && value && !written && sectionEnds) {
      out.push_back(entryText());
      written = true;
    }
  }
  // Reached when no line offered a place for the entry, as with a missing or empty file or an
  // unknown section; the header is added only if it was not met.
  if (key && value && !written) {
    if (!sectionSeen) out.push_back("[" + section + "]");
    out.push_back(entryText());
  }
  // Written beside the file and renamed over it, so a failed write never leaves half a file.
  std::string text;
  for (const std::string& l : out) text += l + "\r\n";
  if (ReplaceFileContents(file, text) != 0) return false;
  return true;
}

}  // namespace rt
