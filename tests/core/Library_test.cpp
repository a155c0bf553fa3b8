#include "core/Library.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "CoreTestEnv.h"
#include "core/KwEval.h"
#include "core/LanguageLibrary.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/ExitProcedures.h"
#include "platform/runtime/Settings.h"

namespace kwtest {
namespace {

using kw::Library;

class StartupTest : public CoreEnv {};

TEST_F(StartupTest, RunsTheCoreStepsInTheirFixedOrder) {
  const std::vector<std::string> expected = {
      "RegisterClasses",
      "ClearErrorSuppression",
      "ClearStateId",
      "CreateGlobalLists",
      "RuntimeLibraries",
      "_LoadKwLanguageDLL",
      "InitPixels_",
      "TempInit",
      "InitKwEvalObject",
      "_InitErrorHandler",
      "ArmLanguageLibraryFlags",
      "DateTimeAsDate",
  };
  EXPECT_EQ(Library::StartupLog(), expected);
  EXPECT_TRUE(rt::DateTimeAsDate());
  EXPECT_NE(kw::kwLangDLLHandle(), 0u);
  EXPECT_TRUE(rt::IsExitRegistered("TempFiles"));
}

TEST_F(StartupTest, StepsOfOtherSubsystemsJoinAtTheirPlace) {
  Library::Shutdown();
  Library::AddStep(Library::kDriverList, "InitKwDataSourceList", [] {});
  Library::AddStep(Library::kFunctionLibraries, "InitKwFunctionLibraries", [] {});
  Library::AddStep(Library::kFunctionLibraries, "InitKwFunctionLibraries", [] {});  // once only
  ASSERT_TRUE(Library::Startup());
  const auto& log = Library::StartupLog();
  auto at = [&](const std::string& name) {
    return std::find(log.begin(), log.end(), name) - log.begin();
  };
  EXPECT_LT(at("_LoadKwLanguageDLL"), at("InitKwDataSourceList"));
  EXPECT_LT(at("InitKwDataSourceList"), at("InitPixels_"));
  EXPECT_LT(at("TempInit"), at("InitKwFunctionLibraries"));
  EXPECT_LT(at("InitKwFunctionLibraries"), at("InitKwEvalObject"));
  EXPECT_EQ(std::count(log.begin(), log.end(), "InitKwFunctionLibraries"), 1);
}

TEST_F(StartupTest, StateSettersAnswerThePreviousValue) {
  EXPECT_EQ(kw::SetKwertoState(4126), 0);
  EXPECT_EQ(kw::SetKwertoState(0), 4126);
  EXPECT_FALSE(kw::SetKwertoErrorSuppression(true));
  EXPECT_TRUE(kw::SetKwertoErrorSuppression(false));
}

TEST_F(StartupTest, ShutdownFreesTheLanguageLibraryAndIsSafeTwice) {
  ASSERT_NE(kw::kwLangDLLHandle(), 0u);
  Library::Shutdown();
  EXPECT_EQ(kw::kwLangDLLHandle(), 0u);
  EXPECT_EQ(kw::kwLangString(4005), "");
  Library::Shutdown();
  EXPECT_FALSE(Library::IsStarted());
  ASSERT_TRUE(Library::Startup());
  EXPECT_EQ(kw::kwLangString(4005), "OK");
}

TEST_F(StartupTest, ErrorHandlerSendsErrorsOutsideRegionsToTheHostsBlock) {
  // The host's block was installed before the library: unload, install, start again.
  Library::Shutdown();
  int hostCalls = 0;
  rt::BlockRef previous = rt::SetErrorBlock(rt::MakeBlock([&](rt::Args) {
    ++hostCalls;
    return rt::Value(42);
  }));
  ASSERT_TRUE(Library::Startup());
  kw::_InitErrorHandler();  // a second installation changes nothing
  rt::Value answer = rt::RaiseError(rt::MakeError(rt::EG_ARG, "test"));
  EXPECT_EQ(answer.AsLong(), 42);
  EXPECT_EQ(hostCalls, 1);

  // Inside a guarded region the same error breaks to the region instead.
  rt::Value inside = rt::Guarded([] { return rt::RaiseError(rt::MakeError(rt::EG_ARG, "test")); },
                                 rt::Value("failed"));
  EXPECT_EQ(inside.AsString(), "failed");
  EXPECT_EQ(hostCalls, 1);
  Library::Shutdown();
  rt::SetErrorBlock(previous);
}

// Without a language library at start-up nothing is reported; the first failing load after it
// is reported once.
class StartupWithoutLanguageLibrary : public CoreEnv {
 protected:
  StartupWithoutLanguageLibrary() { copyLanguageLibrary_ = false; }
};

TEST_F(StartupWithoutLanguageLibrary, ReportsOnlyTheFirstLaterFailure) {
  EXPECT_TRUE(MessageBoxTexts().empty());
  EXPECT_EQ(kw::kwLangDLLHandle(), 0u);
  kw::SetKwRunLangDLL("MISSING.DLL");
  kw::SetKwRunLangDLL("MISSING.DLL");
  std::vector<std::string> texts = MessageBoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Cannot load language library: MISSING.DLL");
}

}  // namespace
}  // namespace kwtest

// Fontconfig keeps its configuration for the process and loses track of a few blocks while
// loading it; leak checking of sanitizer builds leaves that aside.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
