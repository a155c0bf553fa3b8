#include "platform/rdd/DbfTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <span>

#include "TestFiles.h"
#include "platform/rdd/FileNames.h"
#include "platform/runtime/Text.h"

namespace rdd {
namespace {

using rddtest::LE;
using rddtest::RawDbf;
using rddtest::RawField;
using rddtest::ScratchDir;

// Read-only opens are shared, writable ones exclusive unless asked otherwise.
std::unique_ptr<DbfTable> OpenOrDie(const std::string& path, bool readOnly = true,
                                    bool shared = false) {
  std::unique_ptr<DbfTable> t;
  DbfTable::OpenOptions o;
  o.readOnly = readOnly;
  o.shared = readOnly || shared;
  Status s = DbfTable::Open(path, o, t);
  EXPECT_TRUE(s.ok()) << s.Message();
  return t;
}

std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

// Each memo layout keeps binary values byte for byte, large ones spanning blocks included.
TEST(DbfTableTest, MemoRoundTripEveryLayout) {
  const MemoKind kKinds[] = {MemoKind::Dbt3, MemoKind::Dbt4, MemoKind::Fpt};
  const std::string kValues[] = {AllBytes(), std::string(5000, 'x') + AllBytes(), "short", ""};
  for (MemoKind kind : kKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    ScratchDir dir;
    std::string path = dir / "memo.dbf";
    ASSERT_TRUE(DbfTable::Create(path, {{"ID", 'N', 4, 0}, {"NOTE", 'M', 10, 0}}, kind).ok());
    {
      auto t = OpenOrDie(path, false);
      for (size_t i = 0; i < std::size(kValues); ++i) {
        ASSERT_TRUE(t->Append().ok());
        ASSERT_TRUE(t->Put(0, rt::Value(static_cast<int32_t>(i))).ok());
        Status s = t->Put(1, rt::Value(kValues[i]));
        ASSERT_TRUE(s.ok()) << s.Message();
      }
    }
    auto t = OpenOrDie(path);
    EXPECT_EQ(t->memoKind(), kind);
    ASSERT_EQ(t->recCount(), std::size(kValues));
    for (size_t i = 0; i < std::size(kValues); ++i) {
      ASSERT_TRUE(t->Load(static_cast<uint32_t>(i + 1)).ok());
      rt::Value v;
      ASSERT_TRUE(t->Get(1, v).ok());
      EXPECT_EQ(v.AsString(), kValues[i]) << "record " << i + 1;
    }
  }
}

TEST(DbfTableTest, DbaseThreeMemoRefusesItsTerminator) {
  ScratchDir dir;
  std::string path = dir / "m3.dbf";
  ASSERT_TRUE(DbfTable::Create(path, {{"NOTE", 'M', 10, 0}}, MemoKind::Dbt3).ok());
  auto t = OpenOrDie(path, false);
  ASSERT_TRUE(t->Append().ok());
  Status s = t->Put(0, rt::Value(std::string("a\x1A\x1A"
                                             "b")));
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.Message().find("m3.dbt"), std::string::npos) << s.Message();
}

// Every column type we write reads back with its type, width and decimals.
TEST(DbfTableTest, WriteAndReadEachColumnType) {
  ScratchDir dir;
  std::string path = dir / "types.dbf";
  std::vector<FieldDef> defs = {
      {"NAME", 'C', 10, 0}, {"LONGTEXT", 'C', 300, 0}, {"AMOUNT", 'N', 12, 3}, {"COUNT", 'N', 5, 0},
      {"RATIO", 'F', 8, 2}, {"DAY", 'D', 8, 0},        {"OK", 'L', 1, 0}};
  ASSERT_TRUE(DbfTable::Create(path, defs, MemoKind::None).ok());
  struct Case {
    size_t field;
    rt::Value in;
    std::string raw;
  };
  const Case kCases[] = {
      {0, rt::Value("Hello world, too long"), "Hello worl"},
      {0, rt::Value("ab"), "ab        "},
      {1, rt::Value(std::string(310, 'z')), std::string(300, 'z')},
      {2, rt::Value(-12.3456), "     -12.346"},
      {3, rt::Value(int32_t{42}), "   42"},
      {3, rt::Value("17"), "   17"},
      {4, rt::Value(0.5), "    0.50"},
      {5, rt::Value(rt::Date::FromYmd(2005, 3, 3)), "20050303"},
      {5, rt::Value("20240229"), "20240229"},
      {5, rt::Value(rt::Date{}), "        "},
      {6, rt::Value(true), "T"},
  };
  auto t = OpenOrDie(path, false);
  ASSERT_TRUE(t->Append().ok());
  for (const Case& c : kCases) {
    ASSERT_TRUE(t->Put(c.field, c.in).ok()) << c.raw;
    EXPECT_EQ(t->Raw(c.field), c.raw);
  }
  EXPECT_EQ(t->fields()[1].length, 300);
  // A number too wide for its column is refused, not stored as stars.
  EXPECT_FALSE(t->Put(3, rt::Value(123456)).ok());
  EXPECT_FALSE(t->Put(5, rt::Value(true)).ok());
  EXPECT_FALSE(t->Put(5, rt::Value("20230229")).ok());  // no such day
  EXPECT_FALSE(t->Put(5, rt::Value("2024x229")).ok());
  ASSERT_TRUE(t->Flush().ok());
  t.reset();

  auto r = OpenOrDie(path);
  ASSERT_TRUE(r->Load(1).ok());
  rt::Value v;
  ASSERT_TRUE(r->Get(2, v).ok());
  ASSERT_TRUE(v.IsFloat());
  EXPECT_DOUBLE_EQ(v.AsDouble(), -12.346);
  EXPECT_EQ(v.FloatPtr()->width, 12);
  EXPECT_EQ(v.FloatPtr()->decimals, 3);
  ASSERT_TRUE(r->Get(5, v).ok());
  EXPECT_TRUE(v.AsDate().IsEmpty());
  ASSERT_TRUE(r->Get(6, v).ok());
  EXPECT_TRUE(v.AsLogical());
  ASSERT_TRUE(r->Get(1, v).ok());
  EXPECT_EQ(v.AsString(), std::string(300, 'z'));
}

// Visual FoxPro binary columns, null flags and a 4-byte memo pointer into an FPT.
TEST(DbfTableTest, ReadsVisualFoxProTypes) {
  ScratchDir dir;
  std::vector<RawField> fields = {{"ID", 'I', 4},          {"PRICE", 'Y', 8},
                                  {"RATE", 'B', 8, 2},     {"STAMP", 'T', 8},
                                  {"NAME", 'V', 10, 0, 0}, {"OPT", 'C', 3, 0, 0x02},
                                  {"NOTE", 'M', 4},        {"_NullFlags", '0', 1, 0, 0x05}};
  double rate = 2.5;
  uint64_t rateBits;
  std::memcpy(&rateBits, &rate, 8);
  int32_t jdn = rt::Date::FromYmd(2024, 2, 29).julian;
  std::string rec1 = LE(static_cast<uint32_t>(-7), 4) + LE(123450000, 8) + LE(rateBits, 8) +
                     LE(static_cast<uint32_t>(jdn), 4) + LE(0, 4) +
                     std::string("abc\0\0\0\0\0\0\x03", 10) + "xyz" + LE(8, 4) +
                     std::string("\x01", 1);  // NAME shorter than its column
  std::string rec2 = LE(1, 4) + LE(0, 8) + LE(0, 8) + LE(0, 4) + LE(0, 4) + std::string(10, 'q') +
                     "zzz" + LE(0, 4) + std::string("\x02", 1);  // OPT null
  rddtest::WriteFile(dir / "vfp.dbf", RawDbf(0x30, fields, {rec1, rec2}, {}, 0x03, 263));
  // FPT: block size 64, value at block 8 (offset 512).
  std::string fpt(512, '\0');
  rddtest::PutBE(fpt, 0, 9, 4);
  rddtest::PutBE(fpt, 6, 64, 2);
  std::string payload = AllBytes();
  std::string block(8, '\0');
  rddtest::PutBE(block, 0, 0, 4);
  rddtest::PutBE(block, 4, payload.size(), 4);
  fpt += block + payload;
  rddtest::WriteFile(dir / "VFP.FPT", fpt);

  auto t = OpenOrDie(dir / "vfp.dbf");
  ASSERT_EQ(t->fields().size(), 7u);  // _NullFlags stays hidden
  ASSERT_TRUE(t->Load(1).ok());
  rt::Value v;
  ASSERT_TRUE(t->Get(0, v).ok());
  EXPECT_EQ(v.AsLong(), -7);
  ASSERT_TRUE(t->Get(1, v).ok());
  EXPECT_DOUBLE_EQ(v.AsDouble(), 12345.0);
  ASSERT_TRUE(t->Get(2, v).ok());
  EXPECT_DOUBLE_EQ(v.AsDouble(), 2.5);
  ASSERT_TRUE(t->Get(3, v).ok());
  EXPECT_EQ(v.AsDate(), rt::Date::FromYmd(2024, 2, 29));
  ASSERT_TRUE(t->Get(4, v).ok());
  EXPECT_EQ(v.AsString(), "abc");
  ASSERT_TRUE(t->Get(5, v).ok());
  EXPECT_EQ(v.AsString(), "xyz");
  ASSERT_TRUE(t->Get(6, v).ok());
  EXPECT_EQ(v.AsString(), payload);
  ASSERT_TRUE(t->Load(2).ok());
  ASSERT_TRUE(t->Get(5, v).ok());
  EXPECT_EQ(v.AsString(), "   ");  // null reads blank
  ASSERT_TRUE(t->Get(4, v).ok());
  EXPECT_EQ(v.AsString(), std::string(10, 'q'));
}

// dBase IV memo blocks carry their length; dBase III values may end with a single 0x1A.
TEST(DbfTableTest, ReadsForeignMemoFraming) {
  struct Case {
    uint8_t version;
    const char* ext;
    std::string memoBlock;  // the bytes at block 1
    std::string expected;
  };
  std::string db4(8, '\0');
  db4[0] = '\xFF', db4[1] = '\xFF', db4[2] = 0x08;
  rddtest::PutLE(db4, 4, 8 + 6, 4);
  const Case kCases[] = {
      {0x8B, ".dbt",
       db4 +
           "ab\x1A\x1A"
           "cd" +
           "garbage",
       "ab\x1A\x1A"
       "cd"},
      {0x83, ".dbt", "hello\x1Atrailing", "hello"},
      {0x83, ".dbt", "pair\x1A\x1A", "pair"},
  };
  for (const Case& c : kCases) {
    ScratchDir dir;
    std::string dbf = RawDbf(c.version, {{"NOTE", 'M', 10}}, {"         1"});
    rddtest::WriteFile(dir / "t.dbf", dbf);
    std::string memo(512, '\0');
    memo[0] = 2;
    rddtest::WriteFile(dir / (std::string("t") + c.ext), memo + c.memoBlock);
    auto t = OpenOrDie(dir / "t.dbf");
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->Load(1).ok());
    rt::Value v;
    ASSERT_TRUE(t->Get(0, v).ok());
    EXPECT_EQ(v.AsString(), c.expected);
  }
}

// Numbers as other programs leave them in N columns.
TEST(DbfTableTest, ReadsNumericText) {
  struct Case {
    const char* text;  // 22 characters at most
    double value;
  };
  const Case kCases[] = {
      {"               -0.50", -0.5},
      {"           0001.2300", 1.23},
      {"                    ", 0},
      {"****************", 0},
      {"  12345678901234567890", 12345678901234567890.0},
      {"  1.5e3", 1.5},
      {"+7", 7},
      {"   -.25", -0.25},
      {"0.000000000000000000001", 0},
      {"   -12345.678", -12345.678},
      {"999999999999999999", 999999999999999999.0},
      {" 00.50", 0.5},
  };
  // Columns of up to 18 characters cannot hold more digits than are kept; wider ones can.
  for (uint16_t width : {23, 18}) {
    for (const Case& c : kCases) {
      if (std::strlen(c.text) > width) continue;
      SCOPED_TRACE(std::to_string(width) + " " + c.text);
      ScratchDir dir;
      rddtest::WriteFile(dir / "n.dbf", RawDbf(0x03, {{"N", 'N', width, 4}}, {c.text}));
      auto t = OpenOrDie(dir / "n.dbf");
      ASSERT_TRUE(t->Load(1).ok());
      rt::Value v;
      ASSERT_TRUE(t->Get(0, v).ok());
      EXPECT_NEAR(v.AsDouble(), c.value, std::abs(c.value) * 1e-15 + 1e-21);
    }
  }
}

// Numbers right-aligned as dBase writes them read exactly as their text says, in every width and
// number of decimals; text laid out any other way reads as the general rules say.
TEST(DbfTableTest, ReadsAlignedNumbersExactly) {
  const double kNumbers[] = {0,       5,         -5,          0.25,        -0.25, 123.45,
                             -123.45, 1234567.5, -98765432.1, 99999999.99, 0.01,  42};
  ScratchDir dir;
  for (int width = 1; width <= 20; ++width) {
    for (int decimals : {0, 1, 2, 4, 8, 9}) {
      if (decimals > 0 && decimals + 2 > width) continue;
      std::vector<std::string> records;
      for (double n : kNumbers) {
        char text[64];
        std::snprintf(text, sizeof text, "%*.*f", width, decimals, n);
        if (static_cast<int>(std::strlen(text)) == width) records.push_back(text);
      }
      if (records.empty()) continue;
      const std::string file = dir / "aligned.dbf";
      rddtest::WriteFile(file, RawDbf(0x03, {{"N", 'N', width, decimals}}, records));
      auto t = OpenOrDie(file);
      for (size_t r = 0; r < records.size(); ++r) {
        SCOPED_TRACE(std::to_string(width) + "," + std::to_string(decimals) + " [" + records[r] +
                     "]");
        ASSERT_TRUE(t->Load(static_cast<uint32_t>(r + 1)).ok());
        rt::Value v;
        ASSERT_TRUE(t->Get(0, v).ok());
        EXPECT_EQ(v.AsDouble(), std::strtod(records[r].c_str(), nullptr));
      }
    }
  }

  struct Case {
    std::string text;  // an N(12,2) column
    double value;
  };
  using namespace std::string_literals;
  const Case kOdd[] = {
      {"    -  12.50", -0.0},
      {"  -    12.50", -0.0},
      {"    12 34.56", 12},
      {"   12.345   ", 12.345},
      {"      +12.50", 12.5},
      {"        -.25", -0.25},
      {"         .25", 0.25},
      {"    1.2.3.45", 1.2},
      {"   12.5x    ", 12.5},
      {"************", 0},
      {"  12345.6   ", 12345.6},
      {"   1234567.8", 1234567.8},
      {"12345678.912", 12345678.912},
      {"       12.5\x01", 12.5},
      {"  \0 12345.67"s, 12345.67},
      {"\xB9   12345.67", 0},
      {"    12\xB9"
       "45.67",
       12},
      {"  -12345.6\xB9"
       "7",
       -12345.6},
  };
  // A column narrower than eight places reads the same way, aligned or not.
  const Case kNarrow[] = {
      {" 12.5", 12.5}, {"-12.5", -12.5},  {"  -.5", -0.5},   {"  +.5", 0.5},  {"   -0", -0.0},
      {"12.5 ", 12.5}, {" 1 2 ", 1},      {"*****", 0},      {"1.2.3", 1.2},  {"  5  ", 5},
      {"  5.0", 5},    {" 12.55", 12.55}, {"\0\0 .5"s, 0.5}, {" 9\xB9.5", 9}, {"-    ", -0.0},
  };
  // Each text in a column of its own width: N(12,2) for the odd ones, one decimal for the narrow.
  struct Table {
    const Case* first;
    size_t count;
    uint8_t decimals;
  };
  for (const Table& table :
       {Table{kOdd, std::size(kOdd), 2}, Table{kNarrow, std::size(kNarrow), 1}}) {
    for (const Case& c : std::span(table.first, table.count)) {
      SCOPED_TRACE(c.text);
      const std::string file = dir / "odd.dbf";
      const uint8_t width = static_cast<uint8_t>(c.text.size());
      rddtest::WriteFile(file, RawDbf(0x03, {{"N", 'N', width, table.decimals}}, {c.text}));
      auto t = OpenOrDie(file);
      ASSERT_TRUE(t->Load(1).ok());
      rt::Value v;
      ASSERT_TRUE(t->Get(0, v).ok());
      EXPECT_EQ(v.AsDouble(), c.value);
      EXPECT_EQ(std::signbit(v.AsDouble()), std::signbit(c.value));
    }
  }
}

// A number read again from a column answers what a first read of the same text answers,
// whether the record's text is the one read before, differs in one place, or was changed in
// place by a write; widths 1 to 20 and the wider column that is read without a memo.
TEST(DbfTableTest, RereadNumbersMatchFirstReads) {
  using namespace std::string_literals;
  struct Column {
    uint8_t width;
    uint8_t decimals;
    std::vector<std::string> texts;  // one record each, in this order
  };
  const Column kColumns[] = {
      {5, 0, {"   12", "   12", "   13", "-  12", "   12", "     ", "  -12", "*****", "\0\0 12"s}},
      {9,
       2,
       {"   123.45", "   123.45", "   123.46", "  -123.45", "  -123.45", "      .25", "         ",
        "12a   .5 ", "   123.45"}},
      {1, 0, {"5", "5", "-", " ", "7"}},
      {3, 0, {" 12", " 12", " 13", "-12", "-12"}},
      {20,
       4,
       {"      123456789.1234", "      123456789.1234", "     -123456789.1234",
        "      123456789.1235", "      123457789.1235", "                    "}},
      {18,
       0,
       {"  1234567890123456", "  1234567890123456", "  1234567899123456", "  1234567899123456",
        " -1234567899123456"}},
      {24, 3, {"                1234.567", "                1234.567", "               -1234.567"}},
  };
  ScratchDir dir;
  for (const Column& c : kColumns) {
    SCOPED_TRACE(std::to_string(c.width) + "," + std::to_string(c.decimals));
    const std::string file = dir / "reread.dbf";
    for (const std::string& text : c.texts) ASSERT_EQ(text.size(), c.width);
    rddtest::WriteFile(file, RawDbf(0x03, {{"N", 'N', c.width, c.decimals}}, c.texts));
    auto t = OpenOrDie(file);
    for (size_t r = 0; r < c.texts.size(); ++r) {
      SCOPED_TRACE("[" + c.texts[r] + "]");
      auto fresh = OpenOrDie(file);
      ASSERT_TRUE(fresh->Load(static_cast<uint32_t>(r + 1)).ok());
      const rt::Value first = fresh->Value(0);
      ASSERT_TRUE(t->Load(static_cast<uint32_t>(r + 1)).ok());
      for (int pass = 0; pass < 2; ++pass) {
        const rt::Value again = t->Value(0);
        ASSERT_TRUE(again.IsFloat());
        EXPECT_EQ(again.AsDouble(), first.AsDouble());
        EXPECT_EQ(std::signbit(again.AsDouble()), std::signbit(first.AsDouble()));
        EXPECT_EQ(again.FloatPtr()->width, first.FloatPtr()->width);
        EXPECT_EQ(again.FloatPtr()->decimals, first.FloatPtr()->decimals);
      }
    }
  }
  // A write changes the current record's text in place: the next read shows the new number.
  const std::string path = dir / "written.dbf";
  ASSERT_TRUE(DbfTable::Create(path, {{"QTY", 'N', 5, 0}}, MemoKind::None).ok());
  auto t = OpenOrDie(path, false);
  ASSERT_TRUE(t->Append().ok());
  for (int32_t n : {12, 12, 13, -13, 0}) {
    ASSERT_TRUE(t->Put(0, rt::Value(n)).ok());
    EXPECT_EQ(t->Value(0).AsDouble(), n);
    EXPECT_EQ(t->Value(0).AsDouble(), n);
  }
}

// Clipper keeps the length of long character columns in two bytes.
TEST(DbfTableTest, ReadsClipperLongCharacterColumn) {
  ScratchDir dir;
  rddtest::WriteFile(dir / "c.dbf", RawDbf(0x03, {{"TEXT", 'C', 1000}, {"N", 'N', 3}},
                                           {std::string(1000, 'k') + "  7"}));
  auto t = OpenOrDie(dir / "c.dbf");
  EXPECT_EQ(t->fields()[0].length, 1000);
  ASSERT_TRUE(t->Load(1).ok());
  rt::Value v;
  ASSERT_TRUE(t->Get(1, v).ok());
  EXPECT_EQ(v.AsDouble(), 7);
}

// Unless the code-page byte marks a DOS page that is converted (see the test below), text
// passes through as stored.
TEST(DbfTableTest, TextPassesThroughForWindowsAndUnmarkedTables) {
  const uint8_t kPages[] = {0x03 /* Windows ANSI */, 0x00, 0x64 /* DOS 852 */, 0xC8 /* 1250 */};
  for (uint8_t page : kPages) {
    ScratchDir dir;
    std::string text = "\x81\xE4\xFC\xDF";
    rddtest::WriteFile(dir / "cp.dbf", RawDbf(0x03, {{"T", 'C', 4}}, {text}, {}, page));
    auto t = OpenOrDie(dir / "cp.dbf");
    EXPECT_EQ(t->codePage(), page);
    ASSERT_TRUE(t->Load(1).ok());
    rt::Value v;
    ASSERT_TRUE(t->Get(0, v).ok());
    EXPECT_EQ(v.AsString(), text);
  }
}

TEST(DbfTableTest, ZapNeedsExclusiveWritableUse) {
  ScratchDir dir;
  std::string path = dir / "z.dbf";
  ASSERT_TRUE(DbfTable::Create(path, {{"A", 'C', 2, 0}, {"M", 'M', 10, 0}}, MemoKind::Fpt).ok());
  {
    auto t = OpenOrDie(path, false);
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(t->Append().ok());
      ASSERT_TRUE(t->Put(1, rt::Value("memo")).ok());
    }
  }
  {
    std::unique_ptr<DbfTable> shared;
    DbfTable::OpenOptions o;
    o.shared = true;
    o.readOnly = false;
    ASSERT_TRUE(DbfTable::Open(path, o, shared).ok());
    EXPECT_FALSE(shared->Zap().ok());
    EXPECT_EQ(shared->recCount(), 3u);
  }
  auto t = OpenOrDie(path, false);
  ASSERT_TRUE(t->Zap().ok());
  EXPECT_EQ(t->recCount(), 0u);
  EXPECT_TRUE(t->ghost());
  ASSERT_TRUE(t->Append().ok());
  ASSERT_TRUE(t->Put(1, rt::Value("again")).ok());
  t.reset();
  auto r = OpenOrDie(path);
  EXPECT_EQ(r->recCount(), 1u);
  ASSERT_TRUE(r->Load(1).ok());
  rt::Value v;
  ASSERT_TRUE(r->Get(1, v).ok());
  EXPECT_EQ(v.AsString(), "again");
}

// Damaged headers fail naming the file, and the file is left exactly as it was.
TEST(DbfTableTest, DamagedHeadersFailCleanly) {
  std::string good = RawDbf(0x03, {{"A", 'C', 4}, {"D", 'D', 8}}, {"abcd20200101", "efgh20200102"});
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  const Case kCases[] = {
      {"header length too small", [](std::string& s) { rddtest::PutLE(s, 8, 20, 2); }},
      {"header length beyond the file", [](std::string& s) { rddtest::PutLE(s, 8, 60000, 2); }},
      {"record length too small", [](std::string& s) { rddtest::PutLE(s, 10, 5, 2); }},
      {"record length zero", [](std::string& s) { rddtest::PutLE(s, 10, 0, 2); }},
      {"column length zero", [](std::string& s) { s[32 + 16] = 0; }},
      {"date of wrong length", [](std::string& s) { s[64 + 16] = 7; }},
      {"unknown version", [](std::string& s) { s[0] = 0x77; }},
      {"shorter than a header", [](std::string& s) { s.resize(20); }},
      {"no columns", [](std::string& s) { s[32] = 0x0D; }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::string bytes = good;
    c.damage(bytes);
    std::string path = dir / "bad.dbf";
    rddtest::WriteFile(path, bytes);
    for (bool readOnly : {true, false}) {
      std::unique_ptr<DbfTable> t;
      DbfTable::OpenOptions o;
      o.readOnly = readOnly;
      o.shared = readOnly;
      Status s = DbfTable::Open(path, o, t);
      EXPECT_FALSE(s.ok());
      EXPECT_EQ(t, nullptr);
      EXPECT_NE(s.Message().find("bad.dbf"), std::string::npos) << s.Message();
    }
    EXPECT_EQ(rddtest::ReadFile(path), bytes);
  }
}

// A table whose header claims more records than the file holds (a program stopped during an
// append) opens read-only with its whole records and a warning naming what is missing; a
// writable open fails, and the file is left as it was.
TEST(DbfTableTest, TableCutShortOpensReadOnlyWithItsWholeRecords) {
  std::string good = RawDbf(0x03, {{"A", 'C', 4}, {"D", 'D', 8}},
                            {"abcd20200101", "efgh20200102", "ijkl20200103"});
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    uint32_t whole;
    const char* warning;
  };
  const Case kCases[] = {
      {"last record cut", [](std::string& s) { s.resize(s.size() - 5); }, 2,
       "header claims 3 records, the file holds 2"},
      {"last record missing", [](std::string& s) { s.resize(s.size() - 13); }, 2,
       "header claims 3 records, the file holds 2"},
      {"count beyond the file", [](std::string& s) { rddtest::PutLE(s, 4, 0x7FFFFFFF, 4); }, 3,
       "header claims 2147483647 records, the file holds 3"},
      {"no record left", [](std::string& s) { s.resize(s.size() - 36); }, 0,
       "header claims 3 records, the file holds 0"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::string bytes = good;
    c.damage(bytes);
    const std::string path = dir / "cut.dbf";
    rddtest::WriteFile(path, bytes);
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::Open(path, {}, t).ok());
    EXPECT_EQ(t->recCount(), c.whole);
    EXPECT_EQ(t->RefreshRecCount(), c.whole);
    EXPECT_NE(t->warning().find(c.warning), std::string::npos) << t->warning();
    for (uint32_t r = 1; r <= c.whole; ++r) {
      ASSERT_TRUE(t->Load(r).ok());
      rt::Value v;
      ASSERT_TRUE(t->Get(0, v).ok());
      EXPECT_EQ(v.AsString(), std::string("abcdefghijkl").substr(4 * (r - 1), 4));
    }
    EXPECT_TRUE(t->Load(c.whole + 1).ok());
    EXPECT_TRUE(t->ghost());
    t.reset();
    DbfTable::OpenOptions writable;
    writable.readOnly = false;
    writable.shared = false;
    Status s = DbfTable::Open(path, writable, t);
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.Message().find("cut.dbf"), std::string::npos) << s.Message();
    EXPECT_EQ(rddtest::ReadFile(path), bytes);
  }
  // A whole table warns of nothing.
  ScratchDir dir;
  rddtest::WriteFile(dir / "whole.dbf", good);
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Open(dir / "whole.dbf", {}, t).ok());
  EXPECT_EQ(t->warning(), "");
}

// A table marked with a DOS code page holds its text in that page: character and memo columns
// are converted to engine text (Windows-1252) when read and back when written. Characters the
// other side lacks become '?'. Tables marked with a Windows page, an unknown page or nothing
// keep their bytes.
TEST(DbfTableTest, DosCodePageTablesConvertTheirText) {
  const std::string text =
      "\xC7"
      "a va \xE9 \xD5";  // "Ça va é Õ" in Windows-1252
  struct Case {
    const char* what;
    uint8_t mark;
    std::string stored;  // the NAME column's bytes in the file
    std::string read;    // what reading answers
  };
  const Case kCases[] = {
      {"cp437", 0x01,
       "\x80"
       "a va \x82 ?",
       "\xC7"
       "a va \xE9 ?"},
      {"cp850", 0x02,
       "\x80"
       "a va \x82 \xE5",
       text},
      {"cp865 (Nordic)", 0x66,
       "\x80"
       "a va \x82 ?",
       "\xC7"
       "a va \xE9 ?"},
      {"Windows ANSI", 0x03, text, text},
      {"unmarked", 0x00, text, text},
      {"cp852, not converted", 0x64, text, text},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = dir / "cp.dbf";
    ASSERT_TRUE(
        DbfTable::Create(path, {{"NAME", 'C', 9, 0}, {"NOTE", 'M', 10, 0}}, MemoKind::Dbt3).ok());
    std::string bytes = rddtest::ReadFile(path);
    bytes[29] = static_cast<char>(c.mark);
    rddtest::WriteFile(path, bytes);
    {
      auto t = OpenOrDie(path, false);
      ASSERT_TRUE(t->Append().ok());
      ASSERT_TRUE(t->Put(0, rt::Value(text)).ok());
      ASSERT_TRUE(t->Put(1, rt::Value(text)).ok());
      ASSERT_TRUE(t->Flush().ok());
    }
    bytes = rddtest::ReadFile(path);
    EXPECT_NE(bytes.find(" " + c.stored), std::string::npos);  // after the deletion flag
    EXPECT_NE(rddtest::ReadFile(dir / "cp.dbt").find(c.stored), std::string::npos);
    auto t = OpenOrDie(path);
    ASSERT_TRUE(t->Load(1).ok());
    rt::Value name, note;
    ASSERT_TRUE(t->Get(0, name).ok());
    ASSERT_TRUE(t->Get(1, note).ok());
    EXPECT_EQ(name.AsString(), c.read);
    EXPECT_EQ(note.AsString(), c.read);
  }
}

TEST(DbfTableTest, DamagedMemoPointersFailCleanly) {
  struct Case {
    const char* what;
    std::string pointer;   // the record's 10-byte memo column
    std::string memoTail;  // bytes after the 512-byte header
  };
  std::string hugeLength(8, '\0');
  rddtest::PutBE(hugeLength, 4, 0xFFFFFFF0u, 4);
  const Case kCases[] = {
      {"block beyond the file", "     99999", ""},
      {"block in the header", "         0" /* empty, fine */, ""},
      {"length beyond the file", "         8", std::string(0, '\0')},
      {"not a number", "   12x4567", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    rddtest::WriteFile(dir / "m.dbf", RawDbf(0xF5, {{"NOTE", 'M', 10}}, {c.pointer}));
    std::string fpt(512, '\0');
    rddtest::PutBE(fpt, 0, 9, 4);
    rddtest::PutBE(fpt, 6, 64, 2);
    rddtest::WriteFile(dir / "m.fpt", fpt + hugeLength + c.memoTail);
    std::string before = rddtest::ReadFile(dir / "m.fpt");
    auto t = OpenOrDie(dir / "m.dbf");
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->Load(1).ok());
    rt::Value v;
    Status s = t->Get(0, v);
    if (c.pointer == "         0") {
      EXPECT_TRUE(s.ok());
    } else {
      EXPECT_FALSE(s.ok());
      EXPECT_NE(s.Message().find("m."), std::string::npos) << s.Message();
    }
    EXPECT_EQ(v.AsString(), "");
    EXPECT_EQ(rddtest::ReadFile(dir / "m.fpt"), before);
  }
}

TEST(DbfTableTest, MissingMemoFileFailsTheOpen) {
  ScratchDir dir;
  rddtest::WriteFile(dir / "nomemo.dbf", RawDbf(0x83, {{"NOTE", 'M', 10}}, {"          "}));
  std::unique_ptr<DbfTable> t;
  Status s = DbfTable::Open(dir / "nomemo.dbf", {}, t);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.Message().find("memo"), std::string::npos);
}

// A shared reader sees records another program appended once it refreshes the count.
TEST(DbfTableTest, SharedReaderSeesAppendsAfterRefresh) {
  ScratchDir dir;
  std::string path = dir / "s.dbf";
  ASSERT_TRUE(DbfTable::Create(path, {{"A", 'C', 3, 0}}, MemoKind::None).ok());
  auto reader = OpenOrDie(path, true);
  std::unique_ptr<DbfTable> writer;
  DbfTable::OpenOptions o;
  o.shared = true;
  o.readOnly = false;
  ASSERT_TRUE(DbfTable::Open(path, o, writer).ok());
  ASSERT_TRUE(writer->Append().ok());
  ASSERT_TRUE(writer->Put(0, rt::Value("new")).ok());
  ASSERT_TRUE(writer->Flush().ok());
  EXPECT_EQ(reader->recCount(), 0u);
  EXPECT_EQ(reader->RefreshRecCount(), 1u);
  ASSERT_TRUE(reader->Load(1).ok());
  EXPECT_EQ(reader->Raw(0), "new");
}

}  // namespace
}  // namespace rdd

namespace rdd {
namespace {

// Reads go through a window of records; moving backwards to any record, including the one whose
// window would start exactly at the first record, reads that record.
TEST(DbfTableTest, MovingBackwardsReadsEveryRecord) {
  ScratchDir dir;
  std::string path = dir / "w.dbf";
  ASSERT_TRUE(DbfTable::Create(path, {{"N", 'N', 7, 0}}, MemoKind::None).ok());
  const uint32_t per = 256 * 1024 / 8;  // records of one window (deleted flag + 7 bytes)
  const uint32_t total = per * 3;
  {
    auto t = OpenOrDie(path, false);
    for (uint32_t i = 1; i <= total; ++i) {
      ASSERT_TRUE(t->Append().ok());
      ASSERT_TRUE(t->Put(0, rt::Value(static_cast<int32_t>(i))).ok());
    }
  }
  auto t = OpenOrDie(path);
  for (uint32_t target : {per - 1, per, per + 1, 1u, total}) {
    ASSERT_TRUE(t->Load(total - 10).ok());
    ASSERT_TRUE(t->Load(target).ok()) << target;
    rt::Value v;
    ASSERT_TRUE(t->Get(0, v).ok());
    EXPECT_EQ(v.AsLong(), static_cast<int32_t>(target));
  }
}

}  // namespace
}  // namespace rdd

namespace rdd {
namespace {

uint32_t HeaderCount(const std::string& bytes) {
  const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
  return u[4] | (u[5] << 8) | (u[6] << 16) | (static_cast<uint32_t>(u[7]) << 24);
}

// An exclusive open gathers appended records in memory; whichever way they leave it, the file
// then holds every record, its count and the end mark, and readers see the values written.
TEST(DbfTableTest, GatheredAppendsReachTheFile) {
  struct Case {
    const char* name;
    // "flush", "close", "reader": a shared table of this process refreshes, "open": one opens
    const char* how;
  };
  const Case kCases[] = {
      {"flush", "flush"}, {"close", "close"}, {"reader", "reader"}, {"open", "open"}};
  // More than one run of gathered records (4-byte records, 256 KiB per run).
  const uint32_t total = 70000;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string path = dir / "g.dbf";
    ASSERT_TRUE(DbfTable::Create(path, {{"A", 'C', 3, 0}}, MemoKind::None).ok());
    auto reader = OpenOrDie(path, true);
    auto writer = OpenOrDie(path, false);
    for (uint32_t i = 1; i <= total; ++i) {
      ASSERT_TRUE(writer->Append().ok());
      ASSERT_TRUE(writer->Put(0, rt::Value(std::to_string(i % 1000))).ok());
    }
    if (std::string(c.how) == "flush") {
      ASSERT_TRUE(writer->Flush().ok());
    }
    if (std::string(c.how) == "close") writer.reset();
    if (std::string(c.how) == "open") {
      ASSERT_TRUE(writer->StoreRecord().ok());
      EXPECT_EQ(OpenOrDie(path, true)->recCount(), total);
    }
    if (std::string(c.how) == "reader") {
      ASSERT_TRUE(writer->StoreRecord().ok());
      EXPECT_EQ(reader->RefreshRecCount(), total);
      for (uint32_t r : {1u, 65536u, 65537u, total}) {
        ASSERT_TRUE(reader->Load(r).ok()) << r;
        rt::Value v;
        ASSERT_TRUE(reader->Get(0, v).ok());
        EXPECT_EQ(rt::AllTrim(v.AsString()), std::to_string(r % 1000)) << r;
      }
    }
    std::string bytes = rddtest::ReadFile(path);
    const size_t headerLength = 32 + 32 + 1;
    ASSERT_EQ(bytes.size(), headerLength + total * 4 + 1);
    EXPECT_EQ(HeaderCount(bytes), total);
    EXPECT_EQ(bytes.back(), '\x1A');
    EXPECT_EQ(bytes.substr(headerLength + (total - 1) * 4, 4), std::string(" ") + "0  ");
  }
}

// Tables of this process open on one file read what another wrote, whether they hold the record
// in their scan window or in the blocks kept from reads out of the file's order.
TEST(DbfTableTest, WritesReachOtherTablesOnTheSameFile) {
  ScratchDir dir;
  const std::string path = dir / "c.dbf";
  ASSERT_TRUE(DbfTable::Create(path, {{"A", 'C', 200, 0}}, MemoKind::None).ok());
  const uint32_t total = 3000;  // more than a window of 201-byte records
  {
    auto t = OpenOrDie(path, false);
    for (uint32_t i = 1; i <= total; ++i) {
      ASSERT_TRUE(t->Append().ok());
      ASSERT_TRUE(t->Put(0, rt::Value("old")).ok());
    }
  }
  auto writer = OpenOrDie(path, false, true);  // as another program's
  ASSERT_TRUE(writer);
  auto reader = OpenOrDie(path, true);
  const uint32_t kRecords[] = {5, 2500, 1200};  // in the window, in a block, in both
  for (uint32_t r : {1u, 2500u, 1200u}) ASSERT_TRUE(reader->Load(r).ok());
  for (uint32_t r : kRecords) {
    ASSERT_TRUE(writer->Load(r).ok());
    ASSERT_TRUE(writer->Put(0, rt::Value("new " + std::to_string(r))).ok());
    ASSERT_TRUE(writer->Flush().ok());
  }
  for (uint32_t r : kRecords) {
    ASSERT_TRUE(reader->Load(r).ok());
    EXPECT_EQ(rt::AllTrim(std::string(reader->Raw(0))), "new " + std::to_string(r)) << r;
  }
}

// Zapping and refilling a table through an exclusive open: a shared reader of this process that
// held the old records reads the new ones.
TEST(DbfTableTest, ZapReachesOtherTablesOnTheSameFile) {
  ScratchDir dir;
  const std::string path = dir / "z.dbf";
  ASSERT_TRUE(DbfTable::Create(path, {{"A", 'C', 200, 0}}, MemoKind::None).ok());
  auto writer = OpenOrDie(path, false);
  for (int i = 0; i < 3000; ++i) {
    ASSERT_TRUE(writer->Append().ok());
    ASSERT_TRUE(writer->Put(0, rt::Value("old")).ok());
  }
  ASSERT_TRUE(writer->Flush().ok());
  auto reader = OpenOrDie(path, true);
  ASSERT_TRUE(reader->Load(1).ok());
  ASSERT_TRUE(reader->Load(2500).ok());
  ASSERT_TRUE(writer->Zap().ok());
  for (int i = 0; i < 3000; ++i) {
    ASSERT_TRUE(writer->Append().ok());
    ASSERT_TRUE(writer->Put(0, rt::Value("zapped")).ok());
  }
  ASSERT_TRUE(writer->Flush().ok());
  EXPECT_EQ(reader->Refresh(), 3000u);
  for (uint32_t r : {1u, 2500u}) {
    ASSERT_TRUE(reader->Load(r).ok());
    EXPECT_EQ(rt::AllTrim(std::string(reader->Raw(0))), "zapped") << r;
  }
}

}  // namespace
}  // namespace rdd
