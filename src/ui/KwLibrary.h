// The library as a whole: every subsystem joins its start-up procedures to the numbered steps of
// the library's start-up, which then runs once. Hosts call StartKwLibrary before they create a
// report, and kw::Library::Shutdown when they unload.
#pragma once

namespace kw {

// Adds the procedures of every subsystem (work areas, expression functions and libraries, report
// objects, the output device, ...) and runs the start-up. Answers false when the class
// registration step failed; a second call does nothing and answers true.
bool StartKwLibrary();

}  // namespace kw
