// Settings files in the private-profile (INI) format: "[Section]" lines and "key=value" lines.
// Section and key names match without regard to case; values are trimmed of blanks and of one
// pair of enclosing quotes; lines starting with ";" are comments. Nothing is cached: every call
// reads (or rewrites) the file, so several readers always see the latest text.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rt {

// The entry's value, or fallback when the file, the section or the key is missing.
std::string GetProfileString(const std::string& file, const std::string& section,
                             const std::string& key, const std::string& fallback);
// The keys of a section in file order (empty when the file or the section is missing).
std::vector<std::string> GetProfileKeys(const std::string& file, const std::string& section);
// The section names in file order.
std::vector<std::string> GetProfileSections(const std::string& file);
// The entry read as a decimal integer (leading sign and digits); 0 when missing or not numeric.
int32_t GetProfileInt(const std::string& file, const std::string& section, const std::string& key);
// Writes key=value, creating the file, the section or the entry as needed. A missing value
// removes the entry; a missing key removes the whole section. Answers false when the file cannot
// be written (the old file is then left as it was).
bool WriteProfileString(const std::string& file, const std::string& section,
                        const std::optional<std::string>& key,
                        const std::optional<std::string>& value);

}  // namespace rt
