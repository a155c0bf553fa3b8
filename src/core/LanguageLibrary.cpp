#include "core/LanguageLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "core/kwIniFileSpec.h"
#include "platform/gui/Resources.h"
#include "platform/gui/TextBox.h"
#include "platform/rdd/FileNames.h"
#include "platform/runtime/Environment.h"
#include "platform/runtime/ExitProcedures.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Text.h"

namespace kw {

namespace {

using LookupFn = const char* (*)(int);

struct LanguageState {
  void* module = nullptr;
  LookupFn lookup = nullptr;
  // The texts as a resource module of the window layer, so code that loads strings through a
  // module handle (menus built from templates) reads the language library too.
  std::uintptr_t resources = 0;
  int loads = 0;
  bool exitRegistered = false;
  // False during the start-up load; armed at start-up step 16 and spent by the first report.
  bool reportFailure = false;
  std::function<bool()> exportCheck;
};

LanguageState& State() {
  static LanguageState state;
  return state;
}

constexpr const char* kExitName = "LanguageLibrary";

bool EndsWithDll(const std::string& name) {
  return name.size() >= 4 &&
         rt::EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".DLL");
}

}  // namespace

std::string PlatformModuleName(const std::string& name) {
  std::string posix = rdd::ToPosixName(rt::AllTrim(name));
  if (!EndsWithDll(posix)) return posix;
  size_t slash = posix.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : posix.substr(0, slash + 1);
  std::string base = posix.substr(folder.size(), posix.size() - folder.size() - 4);
  return folder + "lib" + base + ".so";
}

std::string LocateModule(const std::string& name) {
  std::string file = PlatformModuleName(name);
  if (file.empty()) return {};
  if (file.find('/') != std::string::npos) {
    if (file.front() != '/') file = rt::WorkDir() + file;
    return rdd::ResolveFileName(file);
  }
  std::string local = rdd::ResolveFileName(rt::WorkDir() + file);
  if (rdd::FileExists(local)) return local;
  // Installed, the module lies beside the engine's own library (PREFIX/lib), which is neither
  // the host's folder nor necessarily on the system's library path.
  if (const std::string folder = EngineFolder(); !folder.empty()) {
    std::string beside = rdd::ResolveFileName(folder + file);
    if (rdd::FileExists(beside)) return beside;
  }
  // A bare name makes dlopen search the system's library path only.
  return file;
}

std::string EngineFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&EngineFolder), &info) == 0 || !info.dli_fname ||
      !*info.dli_fname)
    return {};
  char* real = realpath(info.dli_fname, nullptr);
  if (!real) return {};
  std::string path(real);
  std::free(real);
  // An engine linked into the program itself has the program's folder, which WorkDir stands for.
  if (char* program = realpath("/proc/self/exe", nullptr)) {
    const bool same = path == program;
    std::free(program);
    if (same) return {};
  }
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void FreeLanguageLibrary() {
  LanguageState& s = State();
  if (s.module) dlclose(s.module);
  s.module = nullptr;
  s.lookup = nullptr;
  s.resources = 0;
}

void ResetLanguageLibrary() {
  FreeLanguageLibrary();
  State().exitRegistered = false;
  State().reportFailure = false;
}

void SetKwRunLangDLL(const std::string& dll) {
  LanguageState& s = State();
  FreeLanguageLibrary();
  std::string path = LocateModule(dll);
  void* module = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module) {
    if (!dlsym(module, "KWVERSION26")) {
      dlclose(module);
      gui::ErrorBox("File is not an KW 2.6 Language File: " + dll);
    } else {
      s.module = module;
      s.lookup = reinterpret_cast<LookupFn>(dlsym(module, "KwLangText"));
      // A module of its own per load: texts of an earlier library never show through.
      gui::ResourceModule& res = gui::ResourceRegistry::Instance().Add(
          "KWLANGUAGE#" + std::to_string(++s.loads) + " " + dll);
      if (s.lookup)
        for (int id = 4000; id <= 4999; ++id)
          if (const char* text = s.lookup(id)) res.AddString(id, text);
      s.resources = res.Handle();
    }
  } else if (s.reportFailure) {
    s.reportFailure = false;
    gui::ErrorBox("Cannot load language library: " + dll);
  }
  if (!s.exitRegistered) {
    rt::RegisterExit(kExitName, [] { FreeLanguageLibrary(); });
    s.exitRegistered = true;
  }
}

void _LoadKwLanguageDLL() {
  FreeLanguageLibrary();
  std::string name =
      kwIniFileSpec::Engine().GetString("Environment", "LanguageDLL32", kDefaultLanguageLibrary);
  if (name.size() > 1023) name.resize(1023);
  if (name.empty()) name = kDefaultLanguageLibrary;
  SetKwRunLangDLL(name);
  // Start-up shows no box for a missing module, but a host whose every caption and message is
  // empty must be able to learn why.
  if (!State().module)
    std::fprintf(stderr,
                 "kwreport library: no language module %s found (looked in %s, %s and the "
                 "system's library path); captions and messages are empty\n",
                 PlatformModuleName(name).c_str(), rt::WorkDir().c_str(),
                 EngineFolder().empty() ? "the engine's folder" : EngineFolder().c_str());
}

void ArmLanguageLibraryFlags() {
  State().exitRegistered = false;
  State().reportFailure = true;
}

std::uintptr_t kwLangDLLHandle() {
  return State().module ? State().resources : 0;
}

std::string kwLangString(int id) {
  const LanguageState& s = State();
  if (!s.module || !s.lookup) return {};
  const char* text = s.lookup(id);
  // Copied, so a later library swap leaves no text pointing into a freed module.
  return text ? std::string(text) : std::string();
}

void SetExportLibraryCheck(std::function<bool()> check) {
  State().exportCheck = std::move(check);
}

rt::Value SetKwExportLangDLL() {
  LanguageState& s = State();
  if (!s.module) return false;
  if (!s.exportCheck || !s.exportCheck()) return false;
  rt::Value handle(static_cast<int64_t>(kwLangDLLHandle()));
  rt::ObjectRef language =
      rt::ClassRegistry::Global().CreateInstance("KWEXPORTLANGUAGE", rt::Args(&handle, 1));
  if (!language) return false;
  return rt::Value(language);
}

std::string RESET_AT_PAGE() {
  return kwLangString(4102);
}

std::string RESET_AT_SECTION() {
  return kwLangString(4104);
}

}  // namespace kw
