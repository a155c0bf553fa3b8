// Files that only the user can reach: a private folder for temporary files, files created
// exclusively in it, and whole-file replacement through a side file that no one can plant.
#pragma once

#include <string>
#include <string_view>

namespace rt {

// The user's private folder `name` under base (a folder with a trailing "/"): base + name when
// that is a real folder (not a link) owned by the user with mode 0700, made so when missing;
// when the name is taken by anything else, a new folder base + name + "-XXXXXX" from mkdtemp,
// kept for the process. Folders made here are removed at exit when empty. Answers the folder
// with a trailing "/", or "" (errno set) when no private folder can be had.
std::string PrivateFolder(const std::string& base, const std::string& name);

// A file created here: its open descriptor (the caller closes it) and its full name, or fd -1
// with an empty name and the errno of the failure.
struct CreatedFile {
  int fd = -1;
  std::string name;
  int error = 0;
};

// Creates a new empty file folder + prefix + six unique characters + suffix: exclusively (never
// through a link, never an existing file), mode 0600. A passing file (a side file, a temporary
// table) is tracked from the moment it exists until UntrackTempFile.
CreatedFile CreateUniqueFile(const std::string& folder, const std::string& prefix,
                             const std::string& suffix, bool passing = false);
// The same in the private folder `name` under base (PrivateFolder); a folder that disappears
// meanwhile (another process removed it when it went empty) is made again.
CreatedFile CreatePrivateFile(const std::string& base, const std::string& name,
                              const std::string& prefix, const std::string& suffix,
                              bool passing = false);

// The files of this process that must not outlive it (side files, spooled copies, temporary
// tables): a process ended by a signal removes those still tracked. Thread-safe, so a thread
// that waits for the signal can remove them while the engine's thread is busy.
void TrackTempFile(const std::string& name);
void UntrackTempFile(const std::string& name);
// Removes every tracked file and forgets them; never throws. With ending (the process ends next),
// creating a passing file waits from then on, so none is made after the clean-up.
void RemoveTrackedTempFiles(bool ending = false) noexcept;

// Writes data to path through a new private side file beside it (tracked while it lives), renamed
// over path, so a failed write never leaves half a file and a link planted at a side-file name is
// never followed. The file keeps the mode of the file it replaces; a new one gets 0666 less the
// umask. Answers 0, or the errno of the failure (the side file is gone then).
int ReplaceFileContents(const std::string& path, std::string_view data);

// Removes the folders PrivateFolder made that are empty now (at unload; also run at exit).
void RemovePrivateFolders();

}  // namespace rt
