// Start-up and exit procedures of the library. Start-up procedures run in a fixed, explicit order;
// exit procedures run when the library is unloaded (Shutdown), each once.
#pragma once

#include <functional>
#include <string_view>

namespace rt {

// Registers an exit procedure under a name. Registering a name that is already registered (and
// not yet run) keeps the first registration, so a procedure runs once however often it is
// registered.
void RegisterExit(std::string_view name, std::function<void()> fn);
// True while the named procedure is registered and has not run.
bool IsExitRegistered(std::string_view name);
// Runs every registered exit procedure once, in the order of registration, and clears the list.
// A procedure that fails (throws, or breaks) does not stop the others. Calling it again runs only
// procedures registered since.
void RunExitProcedures();

// Adds a start-up procedure; they run in the order added. A name already added is not added again.
void RegisterInit(std::string_view name, std::function<void()> fn);
// Runs the start-up procedures not yet run, in order. Each runs at most once per process.
void RunInitProcedures();

}  // namespace rt
