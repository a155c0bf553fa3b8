// Tables we write read back identically with Debian's independent DBF readers, and tables they
// write read identically here.
#include <gtest/gtest.h>

#include <cstdio>

#include "TestFiles.h"
#include "platform/rdd/Db.h"
#include "platform/rdd/WorkAreas.h"

namespace rdd {
namespace {

using rddtest::ScratchDir;

// The script's path hangs off KW_SOURCE_DIR; when that is unset it is relative to the working
// directory, so the tests must then start from the source root.
std::string Script() {
  const char* src = std::getenv("KW_SOURCE_DIR");
  return std::string(src ? src : ".") + "/tests/platform/rdd/dbf_interop.py";
}

// Runs a command and answers its output; exit status in *status.
std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  // Only standard output comes through the pipe, which is why callers add 2>&1 when they want the
  // error text in a failure message.
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  // Output is appended by byte count, so zero bytes survive, and it is read to the end before
  // pclose() waits for the command. The status is pclose()'s wait status, so callers only compare
  // it with 0.
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = ::pclose(p);
  return out;
}

// Needs an interpreter, the script on disk and both modules importable; the cheap checks come
// first, so no process starts when one of those fails.
bool PythonReady() {
  std::string py = rddtest::SystemPython();
  if (py.empty() || !std::filesystem::exists(Script())) return false;
  int status = 0;
  RunCommand(py + " -c 'import dbf, dbfread' 2>/dev/null", &status);
  return status == 0;
}

// Two lower-case digits a byte, the form the script and Perl print, so 0xE9 gives "e9". The loop
// variable is unsigned because a negative char would index before the digits.
std::string Hex(const std::string& bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string s;
  for (unsigned char c : bytes) {
    s += kDigits[c >> 4];
    s += kDigits[c & 15];
  }
  return s;
}

class InteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp() and the test body does not run, so a machine without the
    // modules reports a skip, not a failure.
    if (!PythonReady()) GTEST_SKIP() << "python3 with dbf and dbfread is not installed";
    WorkAreas::Install();
    WorkAreas::Global().CloseAll();
  }
  // Tables are closed here, before dir_ is destroyed and its folder removed.
  void TearDown() override { WorkAreas::Global().CloseAll(); }
  ScratchDir dir_;
};

// The script writes each table with three records and the same five columns, so one set of
// expectations serves every kind, whatever page its text is stored in.
TEST_F(InteropTest, TheirTablesReadHere) {
  struct Case {
    const char* kind;
    const char* driver;
  };
  // The last table is marked with DOS code page 437 and holds its text in that page.
  const Case kCases[] = {{"db3", "DBFNTX"}, {"fp", "DBFCDX"}, {"db3-cp437", "DBFNTX"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    std::string path = dir_ / (std::string("their_") + c.kind + ".dbf");
    int status = 0;
    std::string out = RunCommand(
        rddtest::SystemPython() + " " + Script() + " write " + path + " " + c.kind + " 2>&1",
        &status);
    ASSERT_EQ(status, 0) << out;
    ASSERT_TRUE(DbUseArea(true, c.driver, path, "", true, true));
    ASSERT_EQ(LastRec(), 3u);
    ASSERT_EQ(FCount(), 5);
    DbGoTop();
    // Character columns come back padded to their full width, here ten.
    EXPECT_EQ(FieldGet(1).AsString(), "Alpha     ");
    EXPECT_DOUBLE_EQ(FieldGet(2).AsDouble(), 1.25);
    EXPECT_EQ(FieldGet(3).AsDate(), rt::Date::FromYmd(2005, 3, 3));
    EXPECT_TRUE(FieldGet(4).AsLogical());
    EXPECT_EQ(FieldGet(5).AsString(), "first memo");
    DbSkip(1);
    // In the code page 437 table this letter is stored as 0x84, so the test passes there only if
    // reading converts it.
    EXPECT_EQ(FieldGet(1).AsString(), "B\xE4r       ");  // engine text: cp1252
    EXPECT_DOUBLE_EQ(FieldGet(2).AsDouble(), -42.5);
    EXPECT_EQ(FieldGet(3).AsDate(), rt::Date::FromYmd(1999, 12, 31));
    EXPECT_FALSE(FieldGet(4).AsLogical());
    EXPECT_EQ(FieldGet(5).AsString(), "second\r\nline \xFC");
    DbSkip(1);
    // The third record holds an empty date and an empty memo, which must read as empty values of
    // their types.
    EXPECT_TRUE(FieldGet(3).AsDate().IsEmpty());
    EXPECT_EQ(FieldGet(5).AsString(), "");
    DbSkip(1);
    EXPECT_TRUE(Eof());
    DbCloseArea();
  }
}

TEST_F(InteropTest, OurTablesReadThere) {
  std::string binary;
  // 255 byte values, zero included, go into the memo; 0x1A is left out here and added below for
  // the driver that can hold it.
  for (int i = 0; i < 256; ++i)
    if (i != 0x1A) binary += static_cast<char>(i);
  struct Case {
    const char* driver;
    std::string memo;  // dBase III readers end a memo at the first 0x1A
  };
  // The second memo is 255 + 2 + 255 = 512 bytes, with two 0x1A in the middle: a reader or writer
  // that stopped there would lose the second half.
  const Case kCases[] = {{"DBFNTX", binary}, {"DBFCDX", binary + "\x1A\x1A" + binary}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.driver);
    std::string path = dir_ / (std::string("ours_") + c.driver + ".dbf");
    ASSERT_TRUE(DbCreate(path,
                         std::vector<FieldDef>{{"NAME", 'C', 8, 0},
                                               {"AMOUNT", 'N', 9, 2},
                                               {"DAY", 'D', 8, 0},
                                               {"OK", 'L', 1, 0},
                                               {"NOTE", 'M', 10, 0}},
                         c.driver));
    ASSERT_TRUE(DbUseArea(true, c.driver, path, "OURS", false, false));
    DbAppend();
    FieldPut(1, rt::Value("Caf\xE9"));
    FieldPut(2, rt::Value(-1234.5));
    FieldPut(3, rt::Value(rt::Date::FromYmd(2024, 2, 29)));
    FieldPut(4, rt::Value(true));
    FieldPut(5, rt::Value(c.memo));
    DbAppend();
    // Only the memo is set, so the other columns of this record stay blank.
    FieldPut(5, rt::Value("plain"));
    // The script is another process and reads the file itself, so the table is closed first.
    DbCloseArea();

    int status = 0;
    std::string out =
        RunCommand(rddtest::SystemPython() + " " + Script() + " read " + path + " 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("\"fields\": [\"NAME\", \"AMOUNT\", \"DAY\", \"OK\", \"NOTE\"]"),
              std::string::npos)
        << out;
    // One record's cells in column order. The text is four bytes in a column of eight, so the
    // match also relies on the script leaving out the padding.
    EXPECT_NE(out.find("{\"hex\": \"" + Hex("Caf\xE9") +
                       "\"}, {\"num\": -1234.5}, "
                       "{\"date\": \"20240229\"}, true, {\"hex\": \"" +
                       Hex(c.memo) + "\"}"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("{\"hex\": \"" + Hex("plain") + "\"}]"), std::string::npos) << out;
  }
}

// A table we write with a DOS code-page mark holds its text in that page: a reader that decodes
// by the table's own mark reads the text we wrote.
TEST_F(InteropTest, OurDosCodePageTablesReadThere) {
  struct Case {
    uint8_t mark;
    const char* utf8;  // what the reader decodes
  };
  // The reader answers UTF-8, so the seven characters become nine bytes: two each for the accented
  // letters.
  const Case kCases[] = {{0x01, "\u00C7a va \u00E9"}, {0x02, "\u00C7a va \u00E9"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mark);
    const std::string path = dir_ / ("dos" + std::to_string(c.mark) + ".dbf");
    ASSERT_TRUE(
        DbCreate(path, std::vector<FieldDef>{{"NAME", 'C', 7, 0}, {"NOTE", 'M', 10, 0}}, "DBFNTX"));
    // The mark is patched while the table is empty and closed, so the open below already sees it
    // and no text is stored in another page.
    std::string bytes = rddtest::ReadFile(path);
    bytes[29] = static_cast<char>(c.mark);
    rddtest::WriteFile(path, bytes);
    ASSERT_TRUE(DbUseArea(true, "DBFNTX", path, "DOS", false, false));
    DbAppend();
    // The literal is split because "\xC7a" would be read as one longer hex escape. The text fills
    // the seven-wide column exactly, so no padding enters the comparison.
    FieldPut(1, rt::Value("\xC7"
                          "a va \xE9"));
    FieldPut(2, rt::Value("\xC7"
                          "a va \xE9"));
    DbCloseArea();
    int status = 0;
    const std::string out = RunCommand(
        rddtest::SystemPython() + " " + Script() + " readtext " + path + " 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    const std::string cell = "{\"utf8\": \"" + Hex(c.utf8) + "\"}";
    EXPECT_NE(out.find("[[" + cell + ", " + cell + "]]"), std::string::npos) << out;
  }
}

// dBase IV memos (the DBFMDX driver's) read back byte for byte with Perl's XBase module.
TEST_F(InteropTest, DbaseFourMemosReadThere) {
  int status = 0;
  RunCommand("perl -MXBase -e 1 2>/dev/null", &status);
  if (status != 0) GTEST_SKIP() << "perl with XBase is not installed";
  std::string binary;
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  // Lengths 768, 5 and 1030: a short memo between two long ones shows whether each record finds
  // its own start and length.
  const std::string kMemos[] = {binary + binary + binary, "short", std::string(1030, 'q')};
  std::string path = dir_ / "four.dbf";
  ASSERT_TRUE(DbCreate(path, std::vector<FieldDef>{{"NOTE", 'M', 10, 0}}, "DBFMDX"));
  ASSERT_TRUE(DbUseArea(true, "DBFMDX", path, "FOUR", false, false));
  for (const std::string& m : kMemos) {
    DbAppend();
    FieldPut(1, rt::Value(m));
  }
  DbCloseArea();
  // Records count from 0 in XBase, and get_record() puts the deleted flag first, so the memo is
  // element 1.
  std::string out = RunCommand(
      "perl -MXBase -e 'my $t = XBase->new(shift) or die XBase->errstr; "
      "for my $i (0 .. $t->last_record) { my @r = $t->get_record($i); "
      "print unpack(\"H*\", $r[1]), \"\\n\"; }' " +
          path + " 2>&1",
      &status);
  ASSERT_EQ(status, 0) << out;
  std::string expected;
  for (const std::string& m : kMemos) expected += Hex(m) + "\n";
  // The whole output must match, one line a record; as standard error is merged in, a mere warning
  // from Perl fails the test too.
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace rdd
