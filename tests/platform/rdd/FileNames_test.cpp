/*
 * Checks how Windows-style names map onto files whose spelling on disk may differ in case.
 * ResolveFileName and FileExists run against real files in a scratch folder, while
 * ReplaceExtension and FileSpec are checked on strings that need no file. FileSpec is built
 * directly and also by class name through the runtime's registry, with its parts then read as
 * instance variables.
 */
#include "platform/rdd/FileNames.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestFiles.h"
#include "platform/rdd/FileSpec.h"
#include "platform/runtime/Object.h"

namespace rdd {
namespace {

TEST(FileNamesTest, WindowsNamesFindFilesInAnyCase) {
  rddtest::ScratchDir dir;
  std::filesystem::create_directories(dir / "Reports/Data");
  // This file and the next differ only in case, so the test needs a case-sensitive file system to
  // keep both.
  rddtest::WriteFile(dir / "Reports/Data/Cust.DBF", "x");
  rddtest::WriteFile(dir / "Reports/Data/cust.dbf", "y");  // an exact match wins
  rddtest::WriteFile(dir / "Reports/Data/ORDERS.DBF", "z");
  const std::string base = dir.path();
  struct Case {
    std::string name;
    const char* ext;
    std::string expected;
  };
  // The extension is added only to a name that has none. In \reports\newfolder\x, reports matches
  // Reports, newfolder matches nothing and stays as written, and x becomes x.NTX. A leading C: is
  // dropped, and an empty name stays empty even with an extension given.
  const Case kCases[] = {
      {base + "\\reports\\data\\orders", ".DBF", base + "/Reports/Data/ORDERS.DBF"},
      {base + "/REPORTS/DATA/Orders.dbf", ".DBF", base + "/Reports/Data/ORDERS.DBF"},
      {base + "/Reports/Data/cust.dbf", ".DBF", base + "/Reports/Data/cust.dbf"},
      {base + "/Reports/Data/Cust.DBF", "", base + "/Reports/Data/Cust.DBF"},
      // Missing files keep the written spelling where nothing matches.
      {base + "\\reports\\New.dbf", ".DBF", base + "/Reports/New.dbf"},
      {base + "\\reports\\newfolder\\x", ".NTX", base + "/Reports/newfolder/x.NTX"},
      {"C:" + base + "\\reports\\data\\orders.dbf", "", base + "/Reports/Data/ORDERS.DBF"},
      {"", ".DBF", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ResolveFileName(c.name, c.ext), c.expected);
  }
  EXPECT_TRUE(FileExists(base + "\\REPORTS\\DATA\\ORDERS.DBF"));
  EXPECT_FALSE(FileExists(base + "\\REPORTS\\DATA"));  // a folder is no file
}

TEST(FileNamesTest, CompanionExtensionsFollowTheTable) {
  struct Case {
    const char* name;
    const char* ext;
    const char* expected;
  };
  // An all-lowercase old extension makes the new one lowercase; an uppercase or mixed one, such as
  // .Dbf, takes it as passed. The dot in folder a.b starts no extension, so .CDX is appended.
  const Case kCases[] = {
      {"a/B.dbf", ".DBT", "a/B.dbt"},
      {"a/B.DBF", ".DBT", "a/B.DBT"},
      {"a/B.Dbf", ".FPT", "a/B.FPT"},
      {"a.b/c", ".CDX", "a.b/c.CDX"},
  };
  for (const Case& c : kCases) EXPECT_EQ(ReplaceExtension(c.name, c.ext), c.expected) << c.name;
}

TEST(FileSpecTest, SplitsWindowsNames) {
  struct Case {
    const char* name;
    const char* path;
    const char* fileName;
    const char* extension;
  };
  // Only the last dot splits off the extension, so report.v2.rpt gives report.v2 and .rpt. The
  // path keeps its closing slash, which lets FullPath be plain concatenation.
  const Case kCases[] = {
      {"C:\\KW\\KWWIN.INI", "/KW/", "KWWIN", ".INI"},
      {"data/report.v2.rpt", "data/", "report.v2", ".rpt"},
      {"NOEXT", "", "NOEXT", ""},
      {"\\dir.x\\file", "/dir.x/", "file", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FileSpec spec(c.name);
    EXPECT_EQ(spec.Drive(), "");
    EXPECT_EQ(spec.Path(), c.path);
    EXPECT_EQ(spec.FileName(), c.fileName);
    EXPECT_EQ(spec.Extension(), c.extension);
    EXPECT_EQ(spec.FullPath(), std::string(c.path) + c.fileName + c.extension);
  }
  // A bare name can be anchored in the current folder.
  FileSpec anchored("KWWIN.INI", true);
  EXPECT_EQ(anchored.FullPath(), std::filesystem::current_path().string() + "/KWWIN.INI");
  // A name that already has a folder is not anchored, even with the flag set.
  FileSpec kept("sub/KWWIN.INI", true);
  EXPECT_EQ(kept.FullPath(), "sub/KWWIN.INI");
}

TEST(FileSpecTest, ReachableByName) {
  FileSpec::StaticClass();
  rt::Value args[] = {rt::Value("c:\\data\\Cust.dbf")};
  rt::ObjectRef o = rt::ClassRegistry::Global().CreateInstance("FileSpec", args);
  ASSERT_TRUE(o);
  EXPECT_EQ(rt::IVarGet(rt::Value(o), rt::Symbol("FileName")).AsString(), "Cust");
  EXPECT_EQ(rt::IVarGet(rt::Value(o), rt::Symbol("FullPath")).AsString(), "/data/Cust.dbf");
}

}  // namespace
}  // namespace rdd
