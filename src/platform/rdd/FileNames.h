// File names as report and settings files write them (Windows names) mapped onto the
// case-sensitive Linux file system. Every file that a report or settings file names is opened
// through ResolveFileName.
#pragma once

#include <string>
#include <string_view>

namespace rdd {

// Turns a Windows name into a POSIX one: '\' becomes '/', a leading drive letter ("C:") is
// dropped (Linux has no drives; "C:\data\x.dbf" is taken as "/data/x.dbf", "C:x.dbf" as
// "x.dbf"). Nothing else changes.
std::string ToPosixName(std::string_view name);

// True when the last component of the name carries an extension ("a.dbf", not ".profile").
bool HasExtension(std::string_view name);

// Answers the path to use for a file named by a report: separators and drive as ToPosixName,
// defaultExt (with its dot, e.g. ".DBF") added when the name has no extension, and every
// component matched case-insensitively against the directory entries (an exact match wins).
// Components that match nothing stay as written, so for a file still to be created the answer is
// where it would go. Never fails; an empty name answers "".
std::string ResolveFileName(std::string_view name, std::string_view defaultExt = {});

// True when the resolved name exists as a regular file.
bool FileExists(std::string_view name);

// The name with its extension replaced (or added): ReplaceExtension("a/B.dbf", ".DBT") is
// "a/B.DBT". The new extension follows the case of the old one when the old one was all lower
// case, so companion files look like their table.
std::string ReplaceExtension(std::string_view name, std::string_view ext);

}  // namespace rdd
