/*
 * Checks how report files are opened, recognised, descrambled and read in framed pieces, and how
 * the fields of a configuration record are parsed. Encrypt and Decrypt are tried alone first and
 * then through kwFileRead, which applies the key only while SetScrambledFile has switched it on.
 * Failures to open or recognise a file show up as message boxes, while framing failures are raised
 * as errors.
 */
#include "core/ReportFile.h"

#include <gtest/gtest.h>

#include <random>

#include "CoreTestEnv.h"
#include "core/CfgRecord.h"

namespace kwtest {
namespace {

// The loop variable is unsigned so that bytes above 7F give an index from 0 to 15; a negative char
// would index before the digit table.
std::string Hex(const std::string& s) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

TEST(Scrambling, KnownAnswers) {
  const std::string key = "0123456789";
  // Fixed bytes catch what a round trip cannot: if both directions changed together, Decrypt would
  // still undo Encrypt, but files scrambled earlier would no longer read.
  EXPECT_EQ(Hex(kw::Encrypt("AB", key)), "4F 53");
  EXPECT_EQ(Hex(kw::Encrypt("         5", key)), "2E 31 32 33 34 35 36 37 38 4E");
  EXPECT_EQ(kw::Decrypt(kw::Encrypt("AB", key), key), "AB");
  EXPECT_EQ(kw::Encrypt("", key), "");
}

TEST(Scrambling, DecryptUndoesEncryptForEveryByteAndLongUnits) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // A fixed seed gives the same 6000 bytes in every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::string longUnit(6000, '\0');
  for (char& c : longUnit) c = static_cast<char>(rng());
  std::string highBytes(700, '\xFF');
  for (const std::string& key : {std::string("0123456789"), kw::BuiltInScrambleKey(),
                                 std::string(10, '\xFF'), std::string(10, '\0')}) {
    for (const std::string& t : {all, longUnit, highBytes}) {
      std::string e = kw::Encrypt(t, key);
      // The length has to stay the same because scrambled units are read from a file by their byte
      // count.
      ASSERT_EQ(e.size(), t.size());
      EXPECT_EQ(kw::Decrypt(e, key), t);
    }
  }
  EXPECT_EQ(kw::BuiltInScrambleKey().size(), 10u);
}

class ReportFileTest : public CoreEnv {};

TEST_F(ReportFileTest, OpenRetriesSixTimesThenReportsOnce) {
  EXPECT_EQ(kw::OpenReportFile((dir_ / "missing.rpt").string(), 64), nullptr);
  // Six tries have five waits between them; none follows the last try.
  EXPECT_EQ(waits_, std::vector<long long>(5, 2500));
  std::vector<std::string> texts = MessageBoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Cannot open the report file " + (dir_ / "missing.rpt").string() +
                          "\r[No such file or directory]");
  EXPECT_EQ(desktop_->Records()[0].caption, "Report engine");
}

TEST_F(ReportFileTest, EmptyNameFailsAtOnce) {
  EXPECT_EQ(kw::OpenReportFile("", 64), nullptr);
  // Waiting cannot make an empty name valid, so there are no retries, yet the failure is still
  // reported once.
  EXPECT_TRUE(waits_.empty());
  EXPECT_EQ(MessageBoxTexts().size(), 1u);
}

TEST_F(ReportFileTest, FindsAFileNamedInAnotherCase) {
  WriteFile("Report.RPT", "REZ_V02.000_RPT_FILE");
  auto f = kw::OpenReportFile((dir_ / "report.rpt").string(), 64);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ReadRaw(100), "REZ_V02.000_RPT_FILE");
  EXPECT_EQ(f->Remaining(), 0u);
}

TEST_F(ReportFileTest, ValidReportFileAcceptsOnlyPlainKnownSignatures) {
  struct Case {
    std::string header;
    bool valid;
  };
  // Text after the signature is allowed, but an unknown version, a scrambled signature and one cut
  // short after 11 of its 20 characters are refused.
  const Case cases[] = {
      {"REZ_V01.000_RPT_FILE", true},
      {"REZ_V02.001_RPT_FILE and more", true},
      {"REZ_V03.000_RPT_FILE", false},
      {kw::Encrypt("REZ_V02.000_RPT_FILE", kw::odbc_key2()), false},
      {"REZ_V02.000", false},
  };
  int boxes = 0;
  for (const Case& c : cases) {
    std::string path = WriteFile("v.rpt", c.header);
    EXPECT_EQ(kw::ValidReportFile(path), c.valid) << c.header;
    if (!c.valid) ++boxes;
  }
  // Each refused file adds exactly one box, so the three invalid cases give three.
  EXPECT_EQ(static_cast<int>(MessageBoxTexts().size()), boxes);
  EXPECT_EQ(MessageBoxTexts().back(), "The file is not a valid report definition file.");
}

TEST_F(ReportFileTest, ValidDirNeedsBothPartsAndAFolder) {
  std::string root = dir_.string();
  EXPECT_FALSE(kw::ValidDir("", root));
  EXPECT_FALSE(kw::ValidDir(root, ""));
  EXPECT_TRUE(kw::ValidDir(root, "/"));
  EXPECT_FALSE(kw::ValidDir(root, "/nothing/"));
  EXPECT_EQ(kw::LSlen(std::string("a\0b", 3)), 3);
}

TEST_F(ReportFileTest, KwFileReadDescramblesOnlyWhileTheStateIsOn) {
  const std::string key = kw::odbc_key2();
  // Only the first five bytes are scrambled, so the state must be switched off between the two
  // reads. Encrypt keeps the length, which is why a read of 5 covers the scrambled part exactly.
  std::string path = WriteFile("s.bin", kw::Encrypt("hello", key) + "plain");
  kw::ReportFile f(path);
  ASSERT_TRUE(f.IsOpen());
  kw::SetScrambledFile(true);
  EXPECT_EQ(kw::kwFileRead(f, 5), "hello");
  kw::SetScrambledFile(false);
  EXPECT_EQ(kw::kwFileRead(f, 50), "plain");  // fewer bytes at the end
  EXPECT_EQ(kw::kwFileRead(f, 5), "");
}

TEST_F(ReportFileTest, ScrambleKeySettingOverridesTheBuiltInKey) {
  EXPECT_EQ(kw::odbc_key2(), kw::BuiltInScrambleKey());
  WriteIni("[Engine]\nScrambleKey=abcdefghij\n");
  EXPECT_EQ(kw::odbc_key2(), "abcdefghij");
  // Five characters are not accepted as a key, and the built-in one of ten is used instead of a
  // padded one.
  WriteIni("[Engine]\nScrambleKey=short\n");
  EXPECT_EQ(kw::odbc_key2(), kw::BuiltInScrambleKey());
}

TEST_F(ReportFileTest, FramingRefusesLengthsAndCountsBeyondTheFile) {
  struct Case {
    std::string bytes;
    int kind;  // 0 length(10), 1 count(10, 5 bytes each), 2 unit of 4
    bool ok;
  };
  // Lengths and counts are ten characters wide and right-aligned. A length of 3 with "abc" behind
  // it fits, while 4 runs past the end. A count of 2 needs 2 * 5 = 10 bytes and fits the ten that
  // follow; a count of 3 needs 15 and is refused.
  const Case cases[] = {
      {"         3abc", 0, true},
      {"         4abc", 0, false},
      {"        -1", 0, false},
      {"9999999999", 0, false},
      {"         2" + std::string(10, 'x'), 1, true},
      {"         3" + std::string(10, 'x'), 1, false},
      {"abc", 2, false},
      {"abcd", 2, true},
  };
  for (const Case& c : cases) {
    std::string path = WriteFile("f.bin", c.bytes);
    kw::ReportFile f(path);
    // The readers signal a bad frame by raising, so the handler turns an error into false and
    // reaching the end of the body means success.
    bool ok = rt::Sequence(
        [&] {
          if (c.kind == 0) kw::ReadUnit(f, kw::ReadLength(f, 10));
          if (c.kind == 1) kw::ReadCount(f, 10, 5);
          if (c.kind == 2) kw::ReadUnit(f, 4);
          return true;
        },
        [](const rt::Value&) { return false; });
    EXPECT_EQ(ok, c.ok) << c.bytes;
  }
}

TEST(CfgFields, MissingFieldsReadEmptyAndSizesRoundHalfAway) {
  // Byte 1 separates the fields. The literal is split before "2.5" because "\12" would be read as
  // one octal escape. Whole rounds 2.5 to 3 and -2.5 to -3, and Number skips the leading blank of
  // " 7x" and stops at the letter.
  kw::CfgFields f(std::string("a\1\1Y\1") + "2.5\1-2.5\1 7x");
  EXPECT_EQ(f.Text(), "a");
  EXPECT_EQ(f.Text(), "");
  EXPECT_TRUE(f.Flag());
  EXPECT_EQ(f.Whole(), 3);
  EXPECT_EQ(f.Whole(), -3);
  EXPECT_EQ(f.Number(), 7);
  EXPECT_TRUE(f.AtEnd());
  EXPECT_EQ(f.Text(), "");
  EXPECT_FALSE(f.Flag());
  EXPECT_EQ(f.Number(), 0);
}

}  // namespace
}  // namespace kwtest
