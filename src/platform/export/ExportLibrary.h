// The export library as a module: its version, its entry point and how the device finds it. The
// library is normally linked into the engine; it can also be built as a shared object and
// opened at run time, which then must carry the same two exported C functions
// (kwexport_version and KWEXPORT26).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace xp {

struct LibraryVersion {
  uint16_t major = 0;
  uint16_t minor = 0;
  uint16_t build = 0;
  uint16_t revision = 0;
};

// The version this library carries.
inline constexpr LibraryVersion kLibraryVersion{2, 37, 0, 1};

// The engine accepts 2.37.0 with any fourth part.
bool VersionAccepted(const LibraryVersion& v);

// The entry point: makes the library's classes known to the runtime by name. Calling it again
// changes nothing.
void RegisterExportClasses();

// A library module as found: where, its version (none when it cannot be read) and its entry
// point (none when it lacks one).
struct LibraryModule {
  bool found = false;
  std::string path;
  std::optional<LibraryVersion> version;
  std::function<void()> entry;
};

// The library linked into this program.
LibraryModule LinkedLibrary();
// Opens a shared object by path (dlopen) and reads its version and entry point. The module stays
// open for the life of the process once it was found.
LibraryModule OpenSharedLibrary(const std::string& path);

// Where the device finds the library: the linked one unless replaced (a host that ships it as a
// shared object, tests). Answers the previous finder.
using LibraryFinder = std::function<LibraryModule()>;
LibraryFinder SetLibraryFinder(LibraryFinder finder);
LibraryModule FindLibrary();

}  // namespace xp

extern "C" {
// Fills out[4] with the library's version.
void kwexport_version(uint16_t out[4]);
// The entry point the device calls once after it found the library.
void KWEXPORT26();
}
