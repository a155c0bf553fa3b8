/*
 * Hands the library five start-up procedures, each with a step constant and a name. Nothing runs
 * here, because the work sits in lambdas.
 */
#include "data/DataStartup.h"

#include "core/Library.h"
#include "data/DataDriverList.h"
#include "data/ExpressionFunctions.h"
#include "data/FunctionTable.h"
#include "data/ReportState.h"
#include "data/kwVariable.h"

namespace kw {

void AddDataStartupSteps() {
  Library::AddStep(Library::kRegisterClasses, "RegisterDataClasses",
                   [] { kwVariable::StaticClass(); });
  Library::AddStep(Library::kCreateLists, "ResetReportState", [] { ResetReportState(); });
  // Calling through a lambda lets the default argument apply, so the functions go into the global
  // registry.
  Library::AddStep(Library::kRuntimeLibraries, "RegisterExpressionFunctions",
                   [] { RegisterExpressionFunctions(); });
  Library::AddStep(Library::kDriverList, "InitKwDataSourceList", [] { InitKwDataSourceList(); });
  Library::AddStep(Library::kFunctionLibraries, "InitKwFunctionLibraries",
                   [] { InitKwFunctionLibraries(); });
}

}  // namespace kw
