// The language library: a shared module that holds every user-visible text of the engine by
// number (4000 to 4999). It exports KWVERSION26 (presence only) and
// `const char* KwLangText(int)`, which answers the text of a number or null.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/runtime/Value.h"

namespace kw {

// The default module named by the settings file.
inline constexpr const char* kDefaultLanguageLibrary = "KW2ENG32.DLL";

// The file to load for a module name: a name ending in ".DLL" (any case) becomes the platform's
// module name "lib<name>.so" in the same folder; other names are used as given.
std::string PlatformModuleName(const std::string& name);
// Where a module is looked for: a name with a folder is taken as written (relative to WorkDir
// when not absolute); a bare name is sought in WorkDir, then in EngineFolder (both
// case-insensitively), and then left to the system's library path. The current folder is never
// searched. Answers the text for dlopen.
std::string LocateModule(const std::string& name);
// The folder of the shared library that holds the engine (libkwreport.so), with a trailing "/";
// "" when the engine is linked into the program itself or the folder cannot be told.
std::string EngineFolder();

// Start-up: loads the module named by LanguageDLL32 of section Environment in KWWIN.INI
// (default, also for an empty value, KW2ENG32.DLL). A failure here shows no box; one line on
// stderr says which module was not found where.
void _LoadKwLanguageDLL();
// Frees the loaded library (if any), then loads `dll`. A module without KWVERSION26 is freed
// again after an error box naming it (every time); a module that does not load is reported once
// per process after start-up. Registers the exit procedure that frees the library.
void SetKwRunLangDLL(const std::string& dll);
// Start-up step 16: the exit procedure is to be registered again, and the next failing load is
// reported.
void ArmLanguageLibraryFlags();
// The loaded library's handle, 0 when none: the handle of a resource module of the window layer
// holding the library's texts (gui::LoadResString(fallback, id, kwLangDLLHandle()) reads them).
std::uintptr_t kwLangDLLHandle();
// A copy of text `id` of the loaded library; "" with no library or no such text.
std::string kwLangString(int id);
// Frees the loaded library (the exit procedure).
void FreeLanguageLibrary();
// Unload: frees the library and puts both once-flags back to their state before start-up.
void ResetLanguageLibrary();

// Hands the language library to the export library: false with no language library or when
// the export library is unavailable; otherwise an instance of the export library's class
// KWEXPORTLANGUAGE made with the handle as a number (false when that class cannot be created).
rt::Value SetKwExportLangDLL();
// The check that loads the export library on first use (installed by the output device);
// until one is installed the export library counts as unavailable.
void SetExportLibraryCheck(std::function<bool()> check);

// Reset words of report variables.
std::string RESET_AT_PAGE();
std::string RESET_AT_SECTION();

}  // namespace kw
