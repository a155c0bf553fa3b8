// The table of function signatures the expression builder shows to report authors (the built-in
// ones, then those of the user function libraries), the loading of the function libraries named
// in KWWIN.INI and their release at exit, and the SQL type-name functions.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime/FunctionRegistry.h"

namespace kw {

// The built-in signatures, in their display order.
const std::vector<std::string>& BuiltinFunctionSignatures();

// The signatures on offer: the built-in ones, then every loaded library's, in loading order.
// Nothing checks expressions against it.
const std::vector<std::string>& FunctionList();
// Sets the list to the built-in signatures.
void _InitKwFunctionArray();

// Start-up: builds the list, registers the exit procedure that frees the libraries, and loads
// each module named by a value of section FunctionLibs of KWWIN.INI (in file order). A name
// ending in ".DLL" means the platform's module name; a bare name is looked for in the program's
// folder, then on the system's library path, never in the current folder. A module that does not
// load, lacks kwFunctionList or lists nothing is skipped (and freed) without a message. A kept
// module's functions become callable by name.
void InitKwFunctionLibraries();
// Exit procedure: makes the libraries' functions unknown again and frees every kept module.
void AxitKwFunctionLibraries();
// Number of modules kept (a module named twice counts twice).
size_t FunctionLibraryCount();

// SQLBIT, SQLC, SQLD, SQLLI, SQLR4, SQLR8, SQLSI, SQLTS: accept anything, do nothing, answer NIL.
void RegisterSqlTypeFunctions(rt::FunctionRegistry& registry);

}  // namespace kw
