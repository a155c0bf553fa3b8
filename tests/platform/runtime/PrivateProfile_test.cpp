/*
 * Checks the profile functions against real files in the temp folder. A test either writes raw
 * text and reads it back through the getters, or calls WriteProfileString and compares the exact
 * bytes left on disk. The fixture gives each test its own path and removes the file before and
 * after, so no test depends on another's content.
 */
#include "platform/runtime/PrivateProfile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace rt {
namespace {

class PrivateProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep the path distinct when several test processes
    // run at once.
    path_ = (std::filesystem::temp_directory_path() /
             ("kwprofile_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini"))
                .string();
    std::remove(path_.c_str());
  }
  void TearDown() override { std::remove(path_.c_str()); }
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before a getter opens it. Binary mode keeps every \r\n as given.
  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string Read() {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string path_;
};

TEST_F(PrivateProfileTest, ReadsEntriesWithoutRegardToCase) {
  Write(
      "; comment\r\n[Environment]\r\nTempPath = /tmp/x  \r\nQuoted=\"a b\"\r\n"
      "[engine]\r\nyield=250\r\nNeg=-5x\r\n");
  struct Case {
    const char *section, *key, *expected;
  };
  const Case kCases[] = {
      {"ENVIRONMENT", "temppath", "/tmp/x"},
      {"Environment", "Quoted", "a b"},
      {"Engine", "Yield", "250"},
      {"Engine", "Missing", "dflt"},
      {"Nowhere", "Yield", "dflt"},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(GetProfileString(path_, c.section, c.key, "dflt"), c.expected) << c.key;
  EXPECT_EQ(GetProfileInt(path_, "Engine", "Yield"), 250);
  // Reading stops at the first character that cannot belong to the number, so "-5x" gives -5 and
  // "/tmp/x" gives 0.
  EXPECT_EQ(GetProfileInt(path_, "Engine", "Neg"), -5);
  EXPECT_EQ(GetProfileInt(path_, "Environment", "TempPath"), 0);
  // Lookup ignores case, but names come back as spelled in the file and in file order.
  EXPECT_EQ(GetProfileKeys(path_, "environment"), (std::vector<std::string>{"TempPath", "Quoted"}));
  EXPECT_EQ(GetProfileSections(path_), (std::vector<std::string>{"Environment", "engine"}));
}

TEST_F(PrivateProfileTest, MissingFileReadsAsEmpty) {
  EXPECT_EQ(GetProfileString(path_, "A", "B", "d"), "d");
  EXPECT_EQ(GetProfileInt(path_, "A", "B"), 0);
  EXPECT_TRUE(GetProfileKeys(path_, "A").empty());
}

TEST_F(PrivateProfileTest, WritesReplacesAndRemoves) {
  ASSERT_TRUE(WriteProfileString(path_, "Engine", std::string("Yield"), std::string("42")));
  ASSERT_TRUE(WriteProfileString(path_, "Environment", std::string("A"), std::string("1")));
  ASSERT_TRUE(WriteProfileString(path_, "engine", std::string("Other"), std::string("x")));
  ASSERT_TRUE(WriteProfileString(path_, "ENGINE", std::string("yield"), std::string("43")));
  // "engine" and "ENGINE" both land in the existing [Engine] section, whose header keeps its first
  // spelling. The replaced entry stays in its place but takes the spelling of the last write,
  // "yield".
  EXPECT_EQ(Read(), "[Engine]\r\nyield=43\r\nOther=x\r\n[Environment]\r\nA=1\r\n");
  ASSERT_TRUE(WriteProfileString(path_, "Engine", std::string("Other"), std::nullopt));
  // A null value removes one entry; a null key removes the whole section together with its header.
  ASSERT_TRUE(WriteProfileString(path_, "Environment", std::nullopt, std::nullopt));
  EXPECT_EQ(Read(), "[Engine]\r\nyield=43\r\n");
}

TEST_F(PrivateProfileTest, UnwritableFolderAnswersFalse) {
  EXPECT_FALSE(
      WriteProfileString("/nonexistent-folder/x.ini", "A", std::string("B"), std::string("C")));
}

}  // namespace
}  // namespace rt
