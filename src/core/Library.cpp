/*
 * Runs procedures grouped under numbered steps, in step order, and undoes the result at unload.
 * Other subsystems queue theirs with AddStep; Startup then adds the core's own and walks the whole
 * table, logging each name. All of it shares one process-wide state, whose table survives
 * Shutdown, so a later Startup runs the same procedures again.
 */
#include "core/Library.h"

#include <map>
#include <stdexcept>

#include "core/ErrorReporting.h"
#include "core/KwEval.h"
#include "core/KwPointer.h"
#include "core/KwState.h"
#include "core/LanguageLibrary.h"
#include "core/Pixels.h"
#include "core/TempFiles.h"
#include "core/kwIniFileSpec.h"
#include "platform/rdd/FileSpec.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/ExitProcedures.h"
#include "platform/runtime/RuntimeFunctions.h"
#include "platform/runtime/Settings.h"

namespace kw {

namespace {

struct Procedure {
  std::string name;
  std::function<void()> fn;
};

struct LibraryState {
  // The ordered map is what makes steps run by ascending number, whatever order they were added
  // in.
  std::map<int, std::vector<Procedure>> steps;
  std::vector<std::string> log;
  bool started = false;
  bool coreAdded = false;
};

LibraryState& State() {
  // Built on the first call, so AddStep also works from the static initialisers of other sources.
  static LibraryState state;
  return state;
}

void AddCoreSteps() {
  LibraryState& s = State();
  if (s.coreAdded) return;
  s.coreAdded = true;
  // Classes used by name (the evaluator, the runtime's file-name class) and the error dialog's
  // form are registered first; a static library runs no registration of its own.
  Library::AddStep(Library::kRegisterClasses, "RegisterClasses", [] {
    KwEval::StaticClass();
    rdd::FileSpec::StaticClass();
    kwIniFileSpec::StaticClass();
    KwPointer::RegisterClass();
    RegisterErrorDialogResources();
  });
  Library::AddStep(Library::kClearSuppression, "ClearErrorSuppression",
                   [] { SetKwertoErrorSuppression(false); });
  Library::AddStep(Library::kClearState, "ClearStateId", [] { SetKwertoState(0); });
  Library::AddStep(Library::kCreateLists, "CreateGlobalLists", [] { ResetKwState(); });
  // The runtime's own libraries: its function library (the names compiled expressions may call)
  // and whatever start-up procedures its parts registered.
  Library::AddStep(Library::kRuntimeLibraries, "RuntimeLibraries", [] {
    rt::RegisterRuntimeFunctions();
    rt::RunInitProcedures();
  });
  Library::AddStep(Library::kLanguageLibrary, "_LoadKwLanguageDLL", [] { _LoadKwLanguageDLL(); });
  Library::AddStep(Library::kPixels, "InitPixels_", [] { InitPixels(); });
  Library::AddStep(Library::kTempInit, "TempInit", [] { TempInit(); });
  Library::AddStep(Library::kEvaluator, "InitKwEvalObject", [] { InitKwEvalObject(); });
  Library::AddStep(Library::kErrorHandler, "_InitErrorHandler", [] { _InitErrorHandler(); });
  // Must come after the language library step: a failed load there shows no box, and arming here
  // lets a later one be reported.
  Library::AddStep(Library::kLanguageOnceFlags, "ArmLanguageLibraryFlags",
                   [] { ArmLanguageLibraryFlags(); });
  Library::AddStep(Library::kDateTimeAsDate, "DateTimeAsDate", [] { rt::SetDateTimeAsDate(true); });
}

// Runs one procedure; answers false when it failed (a break or a C++ exception).
bool RunProcedure(const Procedure& p) {
  try {
    return rt::Sequence(
        [&] {
          p.fn();
          return true;
        },
        [](const rt::Value&) { return false; });
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

void Library::AddStep(int step, const std::string& name, std::function<void()> fn) {
  // A step outside 1 to 17, such as 0 or 18, or an empty function is dropped silently.
  if (step < kRegisterClasses || step > kDateTimeAsDate || !fn) return;
  std::vector<Procedure>& list = State().steps[step];
  // Names are compared within one step only; the same name may stand in two steps.
  for (const Procedure& p : list)
    if (p.name == name) return;
  list.push_back({name, std::move(fn)});
}

bool Library::Startup() {
  LibraryState& s = State();
  if (s.started) return true;
  // The core joins last, so a procedure queued earlier for the same step runs before the core's.
  AddCoreSteps();
  s.log.clear();
  for (const auto& [step, procedures] : s.steps) {
    for (const Procedure& p : procedures) {
      s.log.push_back(p.name);
      // RunProcedure must stay the left operand, or procedures of later steps would not run at
      // all. After this early return started is still false, so another Startup begins again at
      // step 1.
      if (!RunProcedure(p) && step == kRegisterClasses) return false;
    }
  }
  s.started = true;
  return true;
}

void Library::Shutdown() {
  // Exit procedures run before the error handler and the language library are reset.
  rt::RunExitProcedures();
  ResetErrorHandler();
  ResetLanguageLibrary();
  State().started = false;
}

bool Library::IsStarted() {
  return State().started;
}

const std::vector<std::string>& Library::StartupLog() {
  // This is the live list, cleared by the next Startup that runs; it also names procedures that
  // failed.
  return State().log;
}

}  // namespace kw
