/*
 * Describes the export library as a LibraryModule, either the copy linked into the program or a
 * shared object opened by path. FindLibrary asks a finder that the whole process shares and falls
 * back to the linked copy. The linked module's entry runs KWEXPORT26, which registers the export
 * classes by name.
 */
#include "platform/export/ExportLibrary.h"

#include <dlfcn.h>

#include "platform/export/ExportLanguage.h"
#include "platform/export/ExportObject.h"
#include "platform/export/PngExport.h"

namespace xp {

namespace {

LibraryFinder& Finder() {
  static LibraryFinder finder;
  return finder;
}

}  // namespace

bool VersionAccepted(const LibraryVersion& v) {
  return v.major == 2 && v.minor == 37 && v.build == 0;
}

void RegisterExportClasses() {
  ExportObject::RegisterClass();
  PngExport::RegisterClass();
  ExportLanguage::RegisterClass();
}

LibraryModule LinkedLibrary() {
  LibraryModule m;
  m.found = true;
  m.path = "kwexport (linked)";
  m.version = kLibraryVersion;
  m.entry = [] { KWEXPORT26(); };
  return m;
}

LibraryModule OpenSharedLibrary(const std::string& path) {
  LibraryModule m;
  m.path = path;
  // RTLD_NOW makes unresolved functions fail here rather than at their first call; RTLD_LOCAL
  // keeps the module's symbols from serving libraries loaded later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return m;
  m.found = true;
  using VersionFn = void (*)(uint16_t*);
  using EntryFn = void (*)();
  if (auto version = reinterpret_cast<VersionFn>(dlsym(handle, "kwexport_version"))) {
    uint16_t v[4] = {0, 0, 0, 0};
    version(v);
    m.version = LibraryVersion{v[0], v[1], v[2], v[3]};
  }
  // The entry points into the module's code, so the handle must stay open while a copy of m can
  // still be called.
  if (auto entry = reinterpret_cast<EntryFn>(dlsym(handle, "KWEXPORT26"))) m.entry = entry;
  return m;
}

LibraryFinder SetLibraryFinder(LibraryFinder finder) {
  LibraryFinder previous = std::move(Finder());
  Finder() = std::move(finder);
  return previous;
}

LibraryModule FindLibrary() {
  // An empty finder selects the linked library, so SetLibraryFinder({}) restores the default.
  return Finder() ? Finder()() : LinkedLibrary();
}

}  // namespace xp

extern "C" void kwexport_version(uint16_t out[4]) {
  out[0] = xp::kLibraryVersion.major;
  out[1] = xp::kLibraryVersion.minor;
  out[2] = xp::kLibraryVersion.build;
  out[3] = xp::kLibraryVersion.revision;
}

extern "C" void KWEXPORT26() {
  xp::RegisterExportClasses();
}
