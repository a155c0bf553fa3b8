/*
 * Checks reading and writing of settings files and what the engine derives from them: default
 * folders, temporary files and memory bounds. Each test works in a folder of its own that is set
 * as the work folder, because that is where the engine's KWWIN.INI is looked for. A test therefore
 * writes its settings before it calls the function that depends on them.
 */
#include "core/kwIniFileSpec.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "core/ResourceLimits.h"
#include "core/TempFiles.h"
#include "platform/gdi/Dib.h"
#include "platform/runtime/Environment.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Limits.h"
#include "platform/runtime/Object.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

// A program folder of its own with a KWWIN.INI the test writes.
class EngineSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep parallel runs and different tests out of each other's
    // folders.
    dir_ = fs::temp_directory_path() /
           ("kwini_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    previous_ = rt::SetWorkDir(dir_.string());
  }
  void TearDown() override {
    // The old work folder comes back before the removal, so the setting does not point to a folder
    // that is gone.
    rt::SetWorkDir(previous_);
    fs::remove_all(dir_);
  }
  void WriteIni(const std::string& text) {
    // The unnamed stream is closed at the end of the statement, so the next read finds the whole
    // text. Binary mode keeps the line ends as given.
    std::ofstream(dir_ / "KWWIN.INI", std::ios::binary) << text;
  }
  fs::path dir_;
  std::string previous_;
};

TEST_F(EngineSettingsTest, ReadsSectionsAndEntries) {
  WriteIni(
      "[DataDrivers]\nA=Dbase,DBFNTX,kwRDDTable\nB=FoxPro,DBFCDX,kwRDDTable\n"
      "C=x   \n[Engine]\nYield=abc\n");
  kwIniFileSpec ini = kwIniFileSpec::Engine();
  auto pairs = ini.GetSection("DataDrivers");
  // The pairs are indexed below, so a wrong count has to stop the test here.
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0], (std::pair<std::string, std::string>{"A", "Dbase,DBFNTX,kwRDDTable"}));
  // Blanks at the end of a value are dropped: "x   " reads as "x".
  EXPECT_EQ(pairs[2].second, "x");
  EXPECT_TRUE(ini.GetSection("Missing").empty());
  EXPECT_EQ(ini.GetStringUpper("Engine", "Yield"), "ABC");
  // A value that is not a number reads as 0 rather than failing.
  EXPECT_EQ(ini.GetInt("Engine", "Yield"), 0);
  EXPECT_EQ(ini.GetString("Engine", "Nope", "dflt"), "dflt");
  EXPECT_EQ(ini.FileName(), "KWWIN");
}

TEST_F(EngineSettingsTest, WritesNumbersWithoutBlanksAndNeverCreatesWinIni) {
  kwIniFileSpec ini((dir_ / "other.ini").string());
  // The file does not exist yet; the first write makes it.
  ASSERT_TRUE(ini.WriteInt("S", "N", 42));
  EXPECT_EQ(ini.GetString("S", "N"), "42");
  ASSERT_TRUE(ini.DeleteEntry("S", "N"));
  EXPECT_EQ(ini.GetString("S", "N", "gone"), "gone");

  std::ofstream(dir_ / "win.ini") << "[x]\ny=1\n";
  kwIniFileSpec win((dir_ / "win.ini").string());
  // Create has to refuse this name and leave the content alone, as the next read shows.
  EXPECT_FALSE(win.Create());
  EXPECT_EQ(win.GetString("x", "y"), "1");
}

TEST_F(EngineSettingsTest, FindsTheSettingsFileWithoutRegardToCase) {
  std::ofstream(dir_ / "kwwin.ini", std::ios::binary) << "[Engine]\nYield=7\n";
  EXPECT_EQ(kwIniFileSpec::Engine().GetInt("Engine", "Yield"), 7);
  // Every call of Engine() here makes a new object, so the 8 read back at the end has to come by
  // way of the file.
  EXPECT_TRUE(kwIniFileSpec::Engine().WriteInt("Engine", "Yield", 8));
  EXPECT_FALSE(fs::exists(dir_ / "KWWIN.INI"));  // the existing file was written
  EXPECT_EQ(kwIniFileSpec::Engine().GetInt("Engine", "Yield"), 8);
}

TEST_F(EngineSettingsTest, OperationsAreReachedByName) {
  // Called for its effect, since the result is dropped: the class must be known to the registry
  // before an instance can be created by name.
  kwIniFileSpec::StaticClass();
  std::array<rt::Value, 1> args = {rt::Value((dir_ / "byname.ini").string())};
  rt::Value ini(rt::ClassRegistry::Global().CreateInstance("KWINIFILESPEC", args));
  ASSERT_TRUE(ini.IsObject());
  EXPECT_TRUE(rt::IsInstanceOf(ini, "FileSpec"));
  std::array<rt::Value, 3> write = {rt::Value("S"), rt::Value("N"), rt::Value(42)};
  EXPECT_TRUE(rt::Send(ini, rt::Symbol("WriteInt"), write).AsLogical());
  std::array<rt::Value, 2> read = {rt::Value("S"), rt::Value("N")};
  EXPECT_EQ(rt::Send(ini, rt::Symbol("GetString"), read).AsString(), "42");
  EXPECT_EQ(rt::Send(ini, rt::Symbol("GetInt"), read).AsLong(), 42);
  std::array<rt::Value, 1> section = {rt::Value("S")};
  EXPECT_EQ(rt::Send(ini, rt::Symbol("GetSection"), section).AsArray().Len(), 1u);
}

TEST_F(EngineSettingsTest, DefaultFoldersFollowTheSettings) {
  WriteIni("[Environment]\nDataPath=/data/kw   \nRptPath=\n");
  // The trailing blanks of DataPath are cut off, and the empty RptPath falls back to the current
  // folder.
  EXPECT_EQ(DefaultDataPath(), "/data/kw");
  EXPECT_EQ(DefaultReportPath(), rt::CurDir());
}

TEST_F(EngineSettingsTest, TempFilesLiveInTheEngineFolderAndGoAtErase) {
  WriteIni("[Environment]\nTempPath=" + dir_.string() + "\n");
  // The extension may come with or without its dot; both calls must end in ".ntx" and still give
  // different names.
  std::string a = TempFile("ntx"), b = TempFile(".ntx");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  for (const std::string& name : {a, b}) {
    fs::path p(name);
    EXPECT_EQ(p.extension(), ".ntx");
    EXPECT_EQ(p.parent_path(), dir_ / "Kw2");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(p.filename().string().rfind("KW", 0), 0u);
    EXPECT_TRUE(fs::exists(p));
  }
  EraseTempFiles();
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
}

TEST_F(EngineSettingsTest, UnusableTempFolderGivesNoName) {
  WriteIni("[Environment]\nTempPath=/nonexistent/kw\n");
  EXPECT_EQ(TempFile("dbf"), "");
  EXPECT_EQ(KwGetTempFileName("", ""), "");
  // A step that needs the file does not go on without it: the create error names the folder.
  rt::ErrorRef raised;
  rt::Sequence([] { return RequireTempFile("ntx"); },
               [&](const rt::Value& v) {
                 // The error is kept in the outer variable so that it can be examined after
                 // Sequence returns; the handler's empty string only supplies a result of the
                 // body's type.
                 raised = rt::AsError(v);
                 return std::string();
               });
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->genCode, rt::EG_CREATE);
  EXPECT_EQ(raised->fileName, "/nonexistent/kw/Kw2");
}

TEST_F(EngineSettingsTest, MemoryBoundsComeFromTheEngineSection) {
  struct Case {
    const char* ini;
    size_t stringLength;
    uint64_t evalMemory;
    int64_t imagePixels;
  };
  // The order matters: the first case sets bounds that differ from the defaults, so the later ones
  // prove that empty, negative, non-numeric and missing entries bring the defaults back instead of
  // leaving the old bounds. The last case also leaves the defaults in force for other tests.
  const Case cases[] = {
      {"[Engine]\nMaxStringLength=1000\nMaxEvalMemory=5000000\nMaxImagePixels=4096\n", 1000,
       5000000, 4096},
      {"[Engine]\nMaxStringLength=\nMaxEvalMemory=-5\nMaxImagePixels=lots\n",
       rt::kDefaultMaxStringLength, rt::kDefaultMaxEvalMemory, gdi::Dib::kDefaultMaxPixels},
      {"", rt::kDefaultMaxStringLength, rt::kDefaultMaxEvalMemory, gdi::Dib::kDefaultMaxPixels},
  };
  for (const Case& c : cases) {
    WriteIni(c.ini);
    ApplyResourceLimits();
    EXPECT_EQ(rt::MaxStringLength(), c.stringLength) << c.ini;
    EXPECT_EQ(rt::MaxEvalMemory(), c.evalMemory) << c.ini;
    EXPECT_EQ(gdi::Dib::MaxPixels(), c.imagePixels) << c.ini;
  }
}

TEST_F(EngineSettingsTest, TempFolderOpenToOthersIsReplacedByAPrivateOne) {
  WriteIni("[Environment]\nTempPath=" + dir_.string() + "\n");
  fs::create_directory(dir_ / "Kw2");
  // Everyone may write to this folder, so the engine must not put its files there even though the
  // name is the one it would use.
  fs::permissions(dir_ / "Kw2", fs::perms::all);
  const std::string name = TempFile("ntx");
  ASSERT_FALSE(name.empty());
  const fs::path folder = fs::path(name).parent_path();
  EXPECT_NE(folder, dir_ / "Kw2");
  EXPECT_EQ(folder.parent_path(), dir_);
  // The replacement admits its owner alone, and the file inside can be read and written by the
  // owner but not by others.
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(name).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EraseTempFiles();
  // The folder made for the run goes with its files; the one found is left alone.
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(dir_ / "Kw2"));
}

}  // namespace
}  // namespace kw
