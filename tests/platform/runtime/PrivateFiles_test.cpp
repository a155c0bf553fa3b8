// The private temporary folder, exclusive creation and whole-file replacement: another local
// user who plants a folder, a link or a file at a known name gets neither the engine's files nor
// the power to overwrite a file of the user's.
#include "platform/runtime/PrivateFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as stored. A file that cannot be opened reads as an empty string.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Uses lstat, so a link reports on itself and not on what it points to. The mask drops the file
// type and keeps the permission, set-id and sticky bits.
mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

class PrivateFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side out of each other's folder.
    dir_ = fs::temp_directory_path() / ("kwpriv_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(PrivateFiles, OnlyAPrivateFolderOfTheUserIsTaken) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> plant;  // what stands at the name beforehand
    // When false, a different folder beside the name must be returned instead.
    bool primary;                                // the name itself is used
  };
  // The open folder gets its mode from a separate chmod, because the umask would trim the mode
  // given to mkdir.
  const Case cases[] = {
      {"missing: made with mode 0700", [](const fs::path&) {}, true},
      {"the user's own private folder", [](const fs::path& p) { ::mkdir(p.c_str(), 0700); }, true},
      {"a folder open to everyone",
       [](const fs::path& p) {
         ::mkdir(p.c_str(), 0700);
         ::chmod(p.c_str(), 0777);
       },
       false},
      {"a link to a private folder",
       [](const fs::path& p) {
         // The target is a private folder of the same user, so being a link is the only reason to
         // refuse the name.
         fs::create_directory(p.string() + "-target");
         ::chmod((p.string() + "-target").c_str(), 0700);
         fs::create_directory_symlink(p.string() + "-target", p);
       },
       false},
      {"a plain file", [](const fs::path& p) { std::ofstream(p) << "x"; }, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets a fresh name, so nothing planted earlier affects it.
    const std::string name = "Kw2_" + std::to_string(++n);
    const fs::path primary = dir_ / name;
    c.plant(primary);
    const std::string folder = rt::PrivateFolder(dir_.string(), name);
    ASSERT_FALSE(folder.empty()) << c.what;
    // The returned path ends in a separator, so parent_path only strips that and yields the folder
    // itself.
    const fs::path got = fs::path(folder).parent_path();
    if (c.primary) {
      EXPECT_EQ(got, primary) << c.what;
    } else {
      EXPECT_NE(got, primary) << c.what;
      EXPECT_EQ(got.parent_path(), dir_) << c.what;
    }
    // symlink_status does not follow links, so a link to a folder would fail here.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(got))) << c.what;
    EXPECT_EQ(ModeOf(got), 0700u) << c.what;
    // A file made there is new, private and not reachable through the planted name.
    rt::CreatedFile f = rt::CreatePrivateFile(dir_.string(), name, "KW", ".ntx");
    ASSERT_GE(f.fd, 0) << c.what;
    ::close(f.fd);
    // A second call with the same name must settle on the same folder, including when that is the
    // substitute.
    EXPECT_EQ(fs::path(f.name).parent_path(), got) << c.what;
    EXPECT_EQ(ModeOf(f.name), 0600u) << c.what;
    fs::remove(f.name);
  }
}

TEST_F(PrivateFiles, AFolderOfAnotherUserIsNotTaken) {
  // Changing the owner of a folder to another user takes root rights, so other runs skip the test.
  if (::geteuid() != 0) GTEST_SKIP() << "making a folder of another user needs root";
  const fs::path primary = dir_ / "Kw2";
  ASSERT_EQ(::mkdir(primary.c_str(), 0700), 0);
  ASSERT_EQ(::chown(primary.c_str(), 65534, 65534), 0);
  const std::string folder = rt::PrivateFolder(dir_.string(), "Kw2");
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(fs::path(folder).parent_path(), primary);
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::geteuid());
}

// A missing base folder is not created; failure shows as an empty path, or as fd -1 with a nonzero
// error.
TEST_F(PrivateFiles, NoFolderAtAllIsAFailure) {
  EXPECT_EQ(rt::PrivateFolder((dir_ / "missing" / "deeper").string(), "Kw2"), "");
  rt::CreatedFile f = rt::CreatePrivateFile((dir_ / "missing").string(), "Kw2", "KW", ".ntx");
  EXPECT_EQ(f.fd, -1);
  EXPECT_EQ(f.name, "");
  EXPECT_NE(f.error, 0);
}

TEST_F(PrivateFiles, ReplacingAFileNeverWritesThroughAPlantedLink) {
  const fs::path victim = dir_ / "victim.txt";
  std::ofstream(victim) << "keep";
  struct Case {
    const char* what;
    std::string planted;  // a link to the victim at this name beside the target
  };
  const Case cases[] = {
      {"the old fixed side name of the index writer", "NAME.NTX.kwtmp"},
      {"the old side name with the process id", "NAME.NTX.tmp" + std::to_string(getpid())},
  };
  for (const Case& c : cases) {
    const fs::path target = dir_ / "NAME.NTX";
    // Each round starts without a target, so its contents must come from this call.
    fs::remove(target);
    fs::create_symlink(victim, dir_ / c.planted);
    ASSERT_EQ(rt::ReplaceFileContents(target.string(), "index bytes"), 0) << c.what;
    EXPECT_EQ(Slurp(victim), "keep") << c.what;
    EXPECT_EQ(Slurp(target), "index bytes") << c.what;
    fs::remove(dir_ / c.planted);
  }
  // Nothing but the target, the victim and the planted links is left beside them.
  int files = 0;
  // Each comparison adds 0 or 1. The links were removed in their rounds, so only the target counts
  // and a leftover side file would make it 2.
  for (const auto& e : fs::directory_iterator(dir_)) files += e.path() != victim;
  EXPECT_EQ(files, 1);
}

TEST_F(PrivateFiles, ReplacingKeepsTheModeOfTheFileReplaced) {
  const fs::path target = dir_ / "settings.ini";
  // The temporary stream closes at the end of this statement, so the old text is on file before
  // the mode is set.
  std::ofstream(target) << "old";
  ::chmod(target.c_str(), 0640);
  ASSERT_EQ(rt::ReplaceFileContents(target.string(), "new"), 0);
  EXPECT_EQ(Slurp(target), "new");
  // The new contents must carry over 0640, neither narrowed to a private mode nor reset to the
  // default.
  EXPECT_EQ(ModeOf(target), 0640u);
  EXPECT_NE(rt::ReplaceFileContents((dir_ / "missing" / "x").string(), "data"), 0);
}

}  // namespace
