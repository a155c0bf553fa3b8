// Temporary files of the engine and the default folders from the settings file.
#pragma once

#include <string>

namespace kw {

// The temporary folder: TempPath of section Environment in KWWIN.INI, trimmed, else the system's
// temporary folder. Answered with a trailing separator.
std::string KwGetTempPath();
// Creates a new empty file with a unique name in path (empty: the engine's own subfolder "Kw2"
// of KwGetTempPath when that is a folder private to the user, else a private one beside it) whose
// name starts with up to three characters of prefix (empty: "cm_"). The file is created
// exclusively, so no other process can have it. Answers its full name, or "" when it cannot be
// created.
std::string KwGetTempFileName(const std::string& path, const std::string& prefix);
// Erases the file; false for an empty name or a failure.
bool kwDeleteFile(const std::string& file);
// A unique name for a temporary table or index with extension ext (a dot is put in front when
// missing), registered for erasure at unload and tracked for a signal's clean-up. The name is
// reserved by creating an empty file in the engine's temporary folder; the caller overwrites it.
// Answers "" when no file can be made.
std::string TempFile(const std::string& ext);
// TempFile for a step that cannot go on without the file: when none can be made, raises the
// runtime's create error (EG_CREATE) naming the temporary folder and the reason, never returning.
std::string RequireTempFile(const std::string& ext);
// Sweeps the engine's private temporary folder, then registers the exit procedure that erases
// every file TempFile handed out.
void TempInit();
// Removes the temporary tables, indexes and spooled copies in the engine's private folder whose
// process no longer exists (one killed before it could clean up). Names carry the process id.
void SweepTempFiles();
// Erases every file TempFile handed out that still exists, and forgets them.
void EraseTempFiles();

// The print file a report file names, as a run uses it: only its bare name, in the report's
// folder, so a report file never chooses where in the file system a run writes. A name with a
// folder part is said on stderr. "" for an empty name (the run's default then applies).
std::string ReportPrintFile(const std::string& printFile, const std::string& reportFile);

// DataPath / RptPath of section Environment: missing -> the current folder, present but empty ->
// the current folder as well (there are no drive letters here); trailing blanks removed.
std::string DefaultDataPath();
std::string DefaultReportPath();

}  // namespace kw
