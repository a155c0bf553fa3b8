/*
 * Checks how file names are taken apart into drive, folder, stem and extension. One table holds
 * the basic parts, and the expected results of ParseName and ParseAllWoExt are joined from them.
 * These parts come back in upper case, while FolderOf keeps the case it was given.
 */
#include "core/Paths.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

TEST(Paths, TakesNamesApart) {
  struct Case {
    const char* name;
    const char *drive, *path, *woExt, *ext, *filePath;
  };
  // A share name has no drive and keeps both leading backslashes in its folder. A digit is no
  // drive letter, so "1:" is dropped; ".html" is cut to ".HTM"; and the dot in DIR.V2 starts no
  // extension because a separator follows it.
  const Case kCases[] = {
      {"c:\\data\\cust.dbf", "C:", "\\DATA\\", "CUST", ".DBF", "C:\\DATA\\"},
      {"  c:\\data\\cust.dbf  ", "C:", "\\DATA\\", "CUST", ".DBF", "C:\\DATA\\"},
      {"\\\\server\\share\\x.dbf", "", "\\\\SERVER\\SHARE\\", "X", ".DBF", "\\\\SERVER\\SHARE\\"},
      {"1:\\x.dbf", "", "\\", "X", ".DBF", "\\"},
      {"C:X.DBF", "C:", "", "X", ".DBF", "C:"},
      {"page.html", "", "", "PAGE", ".HTM", ""},
      {"C:\\DIR.V2\\FILE", "C:", "\\DIR.V2\\", "FILE", "", "C:\\DIR.V2\\"},
      {"C:\\DIR\\", "C:", "\\DIR\\", "", "", "C:\\DIR\\"},
      {"/srv/data/Cust.dbf", "", "/SRV/DATA/", "CUST", ".DBF", "/SRV/DATA/"},
      {"", "", "", "", "", ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ParseDrive(c.name), c.drive) << c.name;
    EXPECT_EQ(ParsePath(c.name), c.path) << c.name;
    EXPECT_EQ(ParseWoExt(c.name), c.woExt) << c.name;
    EXPECT_EQ(ParseExt(c.name), c.ext) << c.name;
    EXPECT_EQ(ParseFilePath(c.name), c.filePath) << c.name;
    EXPECT_EQ(ParseName(c.name), std::string(c.woExt) + c.ext) << c.name;
    EXPECT_EQ(ParseAllWoExt(c.name), std::string(c.filePath) + c.woExt) << c.name;
  }
}

TEST(Paths, FolderForOpeningKeepsItsCase) {
  struct Case {
    const char* name;
    const char* folder;
  };
  const Case kCases[] = {
      {"/srv/Reports/Sales.rpt", "/srv/Reports/"},
      {"  C:\\Data\\x.rpt ", "C:\\Data\\"},
      {"mixed/Dir\\file", "mixed/Dir\\"},
      {"bare.rpt", ""},
      {"", ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(FolderOf(c.name), c.folder) << c.name;
}

TEST(Paths, UpperCasesWindows1252Letters) {
  EXPECT_EQ(ParseWoExt("c:\\d\\\xe9t\xe9.dbf"), "\xc9T\xc9");
}

}  // namespace
}  // namespace kw
