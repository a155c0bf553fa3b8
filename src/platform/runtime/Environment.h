// Where the program runs: its own folder, the current folder and the system's temporary folder.
// Folders are answered with a trailing "/" so a file name can be appended directly.
#pragma once

#include <string>

namespace rt {

// The folder of the host program (the runtime's WorkDir), with a trailing "/".
std::string WorkDir();
// Replaces the answer of WorkDir (tests and hosts that keep their settings elsewhere); an empty
// text goes back to the program's folder. Answers the previous override.
std::string SetWorkDir(const std::string& folder);
// The current folder, with a trailing "/".
std::string CurDir();
// The current drive: always empty here (file names have no drive letters on this system).
std::string CurDrive();
// The system's temporary folder ($TMPDIR, else /tmp), with a trailing "/".
std::string SystemTempDir();

}  // namespace rt
