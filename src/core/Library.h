// Start-up and unload of the library. Start-up runs numbered steps in a fixed order; the core
// fills its own steps, and other subsystems join theirs at their place (AddStep) before Startup
// runs. Unload runs the runtime's exit procedures.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kw {

class Library {
 public:
  // The step numbers of the start-up order.
  enum Step : int {
    kRegisterClasses = 1,
    kClearSuppression = 2,
    kClearState = 3,
    kCreateLists = 4,
    kRuntimeLibraries = 5,
    kLanguageLibrary = 6,
    kWindowSupport = 7,
    kDriverList = 8,
    kRichTextTables = 9,
    kFormQuery = 10,
    kPixels = 11,
    kTempInit = 12,
    kFunctionLibraries = 13,
    kEvaluator = 14,
    kErrorHandler = 15,
    kLanguageOnceFlags = 16,
    kDateTimeAsDate = 17,
  };

  // Adds a procedure to step `step` (1 to 17) under a name; procedures of one step run in the
  // order added. A name already added is not added again. Only before Startup takes effect.
  static void AddStep(int step, const std::string& name, std::function<void()> fn);

  // Runs every step once, in order. When a procedure of step 1 (class registration) fails, the
  // remaining steps do not run and the answer is false; a failing procedure of a later step is
  // skipped and the others still run. A second call does nothing and answers true.
  static bool Startup();
  // Runs the exit procedures (language library, temporary files, function libraries, ...) and
  // allows a later Startup. Safe to call more than once.
  static void Shutdown();
  static bool IsStarted();

  // Names of the procedures the last Startup ran, in order (for tests and diagnostics).
  static const std::vector<std::string>& StartupLog();
};

}  // namespace kw
