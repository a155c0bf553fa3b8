// The subsystem's procedures run at their places in the library's start-up order.
#include <algorithm>

#include "DataTestEnv.h"
#include "data/DataDriverList.h"
#include "data/FunctionTable.h"

namespace kwtest {
namespace {

using DataStartup = DataEnv;

TEST_F(DataStartup, StepsRunInTheirPlaces) {
  const auto& log = kw::Library::StartupLog();
  auto at = [&](const std::string& name) {
    return std::find(log.begin(), log.end(), name) - log.begin();
  };
  const long n = static_cast<long>(log.size());
  for (const char* name : {"RegisterDataClasses", "ResetReportState", "RegisterExpressionFunctions",
                           "InitKwDataSourceList", "InitKwFunctionLibraries"})
    EXPECT_LT(at(name), n) << name;
  // The driver list needs the language library; the function table comes before the evaluator.
  EXPECT_GT(at("InitKwDataSourceList"), at("_LoadKwLanguageDLL"));
  EXPECT_LT(at("InitKwFunctionLibraries"), at("InitKwEvalObject"));
  EXPECT_EQ(kw::_GetDS().Len(), 4u);
  EXPECT_EQ(kw::FunctionList().size(), 87u);
  EXPECT_TRUE(rt::ClassRegistry::Global().Find("kwVariable"));
}

}  // namespace
}  // namespace kwtest
