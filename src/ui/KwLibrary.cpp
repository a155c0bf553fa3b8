#include "ui/KwLibrary.h"

#include "core/Library.h"
#include "core/Version1Reader.h"
#include "data/DataStartup.h"
#include "engine/PtrDevice.h"
#include "engine/kwSection.h"
#include "objects/DrawObjectClasses.h"
#include "platform/rdd/Db.h"

namespace kw {

bool StartKwLibrary() {
  // The work areas must be in place before anything compiles an expression that names a field.
  Library::AddStep(Library::kRegisterClasses, "RegisterDrawObjectClasses",
                   [] { RegisterDrawObjectClasses(); });
  Library::AddStep(Library::kRuntimeLibraries, "InstallWorkAreaLayer",
                   [] { rdd::InstallWorkAreaLayer(); });
  Library::AddStep(Library::kRegisterClasses, "InstallVersion1Reader",
                   [] { InstallVersion1Reader(); });
  AddDataStartupSteps();
  PtrDevice::AddStartupSteps();
  AddSectionStartupSteps();
  return Library::Startup();
}

}  // namespace kw
