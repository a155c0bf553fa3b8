// The start-up steps of the expressions and data-access subsystem, joined to the library's
// start-up order: its classes, the engine's expression functions, the report-state values, the
// data-driver list and the expression-function table with the user function libraries.
#pragma once

namespace kw {

// Adds the subsystem's procedures to kw::Library's steps (call before Library::Startup; adding
// again changes nothing).
void AddDataStartupSteps();

}  // namespace kw
