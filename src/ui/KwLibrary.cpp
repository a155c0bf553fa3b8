#include "ui/KwLibrary.h"

#include "core/Library.h"
#include "data/DataStartup.h"
#include "data/kwDataSource.h"
#include "engine/PtrDevice.h"
#include "engine/kwSection.h"
#include "objects/DrawObjectClasses.h"
#include "objects/KwCrossTabField.h"
#include "objects/RTF.h"
#include "platform/rdd/Db.h"
#include "report/KwReport.h"
#include "report/Version1Reader.h"
#include "ui/ExpBuilderClass.h"
#include "ui/ScreenStartup.h"
#include "ui/kwDialogTableLocator.h"
#include "ui/kwPrintMsgDlg.h"
#include "ui/kwPrintPreviewDlg.h"

namespace kw {

bool StartKwLibrary() {
  // The work areas must be in place before anything compiles an expression that names a field.
  Library::AddStep(Library::kRegisterClasses, "RegisterDrawObjectClasses",
                   [] { RegisterDrawObjectClasses(); });
  Library::AddStep(Library::kRegisterClasses, "RegisterFieldClasses",
                   [] { RegisterFieldClasses(); });
  Library::AddStep(Library::kRegisterClasses, "RegisterTableClasses",
                   [] { RegisterTableClasses(); });
  Library::AddStep(Library::kRegisterClasses, "RegisterDialogClasses",
                   [] { RegisterDialogClasses(); });
  Library::AddStep(Library::kRichTextTables, "InitRTFTables", [] { InitRTFTables(); });
  // A missing table is looked for through the prompts; without a screen they answer Cancel.
  Library::AddStep(Library::kWindowSupport, "InstallDialogTableLocator",
                   [] { InstallDialogTableLocator(); });
  Library::AddStep(Library::kWindowSupport, "InstallPrintMsgBox", [] { InstallPrintMsgBox(); });
  Library::AddStep(Library::kWindowSupport, "InstallPreviewWindows",
                   [] { InstallPreviewWindows(); });
  // Before the screen's pixels per inch are taken: the display gives them.
  Library::AddStep(Library::kWindowSupport, "OpenScreen", [] { OpenScreen(); });
  Library::AddStep(Library::kRuntimeLibraries, "InstallWorkAreaLayer",
                   [] { rdd::InstallWorkAreaLayer(); });
  Library::AddStep(Library::kRegisterClasses, "InstallVersion1Reader",
                   [] { InstallVersion1Reader(); });
  AddReportStartupSteps();
  AddDataStartupSteps();
  PtrDevice::AddStartupSteps();
  AddSectionStartupSteps();
  return Library::Startup();
}

}  // namespace kw
