/*
 * Exercises the module that supplies the engine's numbered texts: how its name is turned into a
 * file name, where it is looked for, when it is refused and how the settings file picks it.
 * SetKwRunLangDLL switches the one current module, and kwLangDLLHandle and kwLangString then show
 * the outcome as 0 and an empty text when the load failed. A failed load does not fall back to the
 * module that was there before.
 */
#include "core/LanguageLibrary.h"

#include <gtest/gtest.h>

#include "CoreTestEnv.h"
#include "platform/gui/Resources.h"

namespace kwtest {
namespace {

TEST(PlatformModuleName, MapsDllNamesToTheSystemsModuleNames) {
  struct Case {
    const char* name;
    const char* expected;
  };
  // Only the file part gets the prefix: "lang\KW2FRA32.Dll" becomes "lang/libKW2FRA32.so". Outer
  // blanks go, the extension matches in any case and the stem keeps its own case.
  const Case cases[] = {
      {"KW2ENG32.DLL", "libKW2ENG32.so"},
      {"kw2deu32.dll", "libkw2deu32.so"},
      {"lang\\KW2FRA32.Dll", "lang/libKW2FRA32.so"},
      {"/opt/kw/libKW2ENG32.so", "/opt/kw/libKW2ENG32.so"},
      {"  KW2ENG32.DLL  ", "libKW2ENG32.so"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(kw::PlatformModuleName(c.name), c.expected) << c.name;
}

class LanguageLibraryTest : public CoreEnv {};

TEST_F(LanguageLibraryTest, ServesCopiedTextsByNumber) {
  EXPECT_EQ(kw::kwLangString(4005), "OK");
  EXPECT_EQ(kw::kwLangString(4147), "Page XXX of YYY");
  EXPECT_EQ(kw::kwLangString(4999), "");  // a number the library lacks
  EXPECT_EQ(gui::LoadResString("none", 4005, kw::kwLangDLLHandle()), "OK");
  EXPECT_EQ(gui::LoadResString("none", 4999, kw::kwLangDLLHandle()), "none");
  EXPECT_EQ(kw::RESET_AT_PAGE(), kw::kwLangString(4102));
  EXPECT_EQ(kw::RESET_AT_SECTION(), kw::kwLangString(4104));
  std::string kept = kw::kwLangString(4101);
  kw::SetKwRunLangDLL("MISSING.DLL");
  EXPECT_EQ(kept, "Report Error");  // still valid after the module was freed
  EXPECT_EQ(kw::kwLangString(4101), "");
}

TEST_F(LanguageLibraryTest, RefusesAModuleWithoutTheVersionExportEveryTime) {
  fs::copy_file(KW_NOVER_MODULE, dir_ / "libKWNOVER.so");
  ASSERT_NE(kw::kwLangDLLHandle(), 0u);
  kw::SetKwRunLangDLL("KWNOVER.DLL");
  EXPECT_EQ(kw::kwLangDLLHandle(), 0u);  // the valid one loaded before is gone too
  EXPECT_EQ(kw::kwLangString(4005), "");
  kw::SetKwRunLangDLL("KWNOVER.DLL");
  // Both loads must report, so a failure is not remembered as already told. The message names the
  // module as the caller wrote it, not the mapped file name.
  std::vector<std::string> texts = MessageBoxTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], "File is not an KW 2.6 Language File: KWNOVER.DLL");
}

TEST_F(LanguageLibraryTest, NeverLoadsFromTheCurrentFolder) {
  fs::path elsewhere = dir_ / "cwd";
  fs::create_directories(elsewhere);
  fs::copy_file(KW_LANG_MODULE, elsewhere / "libKW2ELS32.so");
  fs::path previous = fs::current_path();
  // The module is valid and lies in the current folder during the load, so a search there would
  // succeed. The folder belongs to the whole process and is put back before the check.
  fs::current_path(elsewhere);
  kw::SetKwRunLangDLL("KW2ELS32.DLL");
  fs::current_path(previous);
  EXPECT_EQ(kw::kwLangDLLHandle(), 0u);
}

TEST_F(LanguageLibraryTest, FindsTheModuleInTheProgramFolderWithoutRegardToCase) {
  fs::rename(dir_ / "libKW2ENG32.so", dir_ / "libkw2eng32.so");
  kw::SetKwRunLangDLL("KW2ENG32.DLL");
  EXPECT_EQ(kw::kwLangString(4005), "OK");
}

TEST_F(LanguageLibraryTest, ExportHandOverNeedsALanguageLibraryAndTheExportLibrary) {
  EXPECT_FALSE(kw::SetKwExportLangDLL().AsLogical());  // no export check installed
  int checks = 0;
  // The lambda refers to the local counter, so the check has to be taken out again before this
  // test returns.
  kw::SetExportLibraryCheck([&] {
    ++checks;
    return false;
  });
  EXPECT_FALSE(kw::SetKwExportLangDLL().AsLogical());
  EXPECT_EQ(checks, 1);
  kw::SetKwRunLangDLL("MISSING.DLL");
  EXPECT_FALSE(kw::SetKwExportLangDLL().AsLogical());
  EXPECT_EQ(checks, 1);  // not asked without a language library
  kw::SetExportLibraryCheck({});
}

// LanguageDLL32 in KWWIN.INI: empty and missing both give the default module.
struct IniCase {
  const char* ini;
  bool loaded;
};

class LanguageSettingTest : public CoreEnv, public ::testing::WithParamInterface<IniCase> {
 protected:
  // The constructor runs before SetUp, so the settings text is in place before any set-up step can
  // use it.
  LanguageSettingTest() { ini_ = GetParam().ini; }
};

TEST_P(LanguageSettingTest, ChoosesTheModuleFromTheSettingsFile) {
  EXPECT_EQ(kw::kwLangDLLHandle() != 0, GetParam().loaded) << GetParam().ini;
  EXPECT_TRUE(MessageBoxTexts().empty());  // start-up never reports
}

INSTANTIATE_TEST_SUITE_P(
    Settings, LanguageSettingTest,
    ::testing::Values(IniCase{"", true}, IniCase{" ", true},
                      IniCase{"[Environment]\nLanguageDLL32=\n", true},
                      IniCase{"[Environment]\nLanguageDLL32=kw2eng32.dll\n", true},
                      IniCase{"[Environment]\nLanguageDLL32=NONE.DLL\n", false}));

}  // namespace
}  // namespace kwtest
