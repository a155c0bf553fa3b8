// The data of a section: reading its record, sort keys as text, filtering (compiled or handed to
// the driver), the optimised sort, stepping with the cancel check, and the host's overrides.
#include <algorithm>
#include <functional>

#include "DataTestEnv.h"
#include "core/LanguageLibrary.h"
#include "core/ReportFile.h"
#include "data/DataRoles.h"
#include "data/kwDataSource.h"
#include "platform/rdd/TestFiles.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Text.h"

namespace kwtest {
namespace {

// A section whose compiler puts field references in place of the data source's full names.
class Section : public kw::DataSection, public kw::ExpressionCompiler {
 public:
  // Compiles the text in three steps: full field names become field references, the result is
  // compiled as a block, and the block is run once. Text that fails to compile or breaks in that
  // run gives an empty value, as empty text does.
  rt::Value ExpBlk(const std::string& text) override {
    if (text.empty()) return {};
    std::string rewritten = text;
    kw::FieldList fields = source ? source->Fields() : kw::FieldList();
    // Longer names go first because one name can begin another. With Cust.N replaced before
    // Cust.Name, the latter would turn into the reference to N followed by "ame".
    std::sort(fields.begin(), fields.end(),
              [](const auto& a, const auto& b) { return a->cAbsName.size() > b->cAbsName.size(); });
    for (const auto& f : fields) {
      const std::string upperName = rt::Upper(f->cAbsName);
      // The search uses an upper-case copy so that names match in any case. The copy is made again
      // after each replacement, since the text and its positions have changed by then.
      for (size_t at = rt::Upper(rewritten).find(upperName); at != std::string::npos;
           at = rt::Upper(rewritten).find(upperName, at + 1))
        rewritten.replace(at, f->cAbsName.size(), f->MacroExpression());
    }
    return rt::Guarded(
        [&] {
          rt::BlockRef block = rt::MacroCompile("{ || " + rewritten + " }");
          // The trial run rejects an expression that compiles but breaks when evaluated, before
          // any record is scanned with it.
          block->Eval();
          return rt::Value(block);
        },
        rt::Value(), true);
  }
  kw::ExpressionCompiler& Compiler() override { return *this; }
  gui::Window* ReportWindow() override { return nullptr; }
  std::vector<std::string>* TableNames() override { return &names; }
  // Counting the reads lets a test prove that a scan stopped at the first one.
  bool Quit() override {
    ++quitReads;
    return quit;
  }
  // The tests that cancel lower this to 1, because their tables hold four records, far fewer than
  // the default of 100.
  uint32_t YieldAfter() override { return yieldAfter; }

  // Not owned. Make points it at the source it has just built, and ExpBlk takes the field names
  // from there; while it is null no names are replaced.
  kw::kwDataSource* source = nullptr;
  // The source enters the names of its tables here and takes them out again in Close.
  std::vector<std::string> names;
  bool quit = false;
  int quitReads = 0;
  uint32_t yieldAfter = 100;
};

// Pads with zeros on the left, so Len(16, 10) gives "0000000016". A number longer than the width
// is kept whole, and the comparison keeps the unsigned subtraction from wrapping round.
std::string Len(size_t n, size_t width) {
  std::string digits = std::to_string(n);
  return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

// The data-source record: settings, sort keys, then the root table (or marker 0).
std::string SourceRecord(const std::string& filter, bool optFilter, bool unique, bool optSort,
                         const std::vector<std::pair<std::string, bool>>& keys,
                         const std::string& rootClass, const std::string& tableFile,
                         const std::string& driver) {
  // The four settings are joined by the character 1. With the filter "Cust.N > 1" they take 10
  // characters, 3 separators and 3 letters, so the length written before them is 16.
  const std::string settings = filter + "\x01" + (optFilter ? "Y" : "N") + "\x01" +
                               (unique ? "Y" : "N") + "\x01" + (optSort ? "Y" : "N");
  std::string out = "01" + Len(settings.size(), 10) + settings + Len(keys.size(), 5);
  for (const auto& [name, desc] : keys) {
    // Each key carries its own length: "Cust.Name" ascending gives 9 characters, a separator and
    // one letter, written as "0000000011" and the block.
    const std::string block = name + "\x01" + (desc ? "Y" : "N");
    out += Len(block.size(), 10) + block;
  }
  if (rootClass.empty()) return out + "00000";
  // The marker 1 announces a root table, followed by the length and name of its class: kwRDDTable
  // is written as "00010kwRDDTable".
  out += "00001" + Len(rootClass.size(), 5) + rootClass;
  // The literal is split before each 0 because a hex escape takes in every hex digit after it.
  // Written in one piece, \x010 would no longer be a separator followed by a zero.
  const std::string table = driver + "\x01" + tableFile + "\x01" +
                            "Cust\x01\x01\x01"
                            "0\x01\x01\x01\x01\x01\x01"
                            "0";
  return out + "01" + Len(table.size(), 10) + table + "00000";
}

class DataSource : public DataEnv {
 protected:
  std::string MakeCust(const std::string& driver = "DBFNTX") {
    const std::string path = (dir_ / "cust.dbf").string();
    EXPECT_TRUE(rdd::DbCreate(
        path, std::vector<rdd::FieldDef>{{"NAME", 'C', 5, 0}, {"N", 'N', 3, 0}}, driver));
    // Selecting area 0 picks the first unused one, so the open that follows does not replace a
    // table the test already has open.
    rdd::DbSelectArea(0);
    EXPECT_TRUE(rdd::DbUseArea(false, driver, path, "MK", false, false));
    // The records stand in neither name nor number order, so a sort that did nothing would show.
    // The numbers rank the letters, which makes both keys give a, b, c, d.
    const std::pair<const char*, int> rows[] = {{"c", 3}, {"a", 1}, {"d", 4}, {"b", 2}};
    for (const auto& [name, n] : rows) {
      rdd::DbAppend();
      rdd::FieldPut(1, name);
      rdd::FieldPut(2, int32_t{n});
    }
    rdd::DbCloseArea();
    return path;
  }

  // A connected, compiled and prepared data source over cust.dbf.
  std::unique_ptr<kw::kwDataSource> Make(const std::string& filter, bool optFilter,
                                         const std::vector<std::pair<std::string, bool>>& keys,
                                         bool optSort, const std::string& driver = "DBFNTX",
                                         std::string table = {}) {
    // Without a table of its own the caller gets a new cust.dbf; a given file must already exist
    // and suit the driver.
    if (table.empty()) table = MakeCust(driver);
    const std::string rpt = WriteFile("ds.rpt", SourceRecord(filter, optFilter, false, optSort,
                                                             keys, "kwRDDTable", table, driver));
    kw::ReportFile file(rpt);
    auto ds = std::make_unique<kw::kwDataSource>(&section_);
    // This has to be set before the expressions are compiled, since the section's compiler reads
    // the field list through it.
    section_.source = ds.get();
    // A break during the import becomes false here, so it shows as a failed check instead of
    // ending the test.
    EXPECT_TRUE(rt::Guarded([&] { return ds->ImportCfg(file, rt::Value()); }, false, true));
    ds->Connect2Source(nullptr, "", "");
    ds->PrepareData(true);
    // Expressions come after connecting, because ExpBlk replaces names from the source's fields
    // and runs each block once.
    ds->InitExpressions(section_, false);
    ds->InitExpressions(section_, true);
    return ds;
  }

  // Starts a new run and collects the first letter of each name, since the field is padded to 5.
  // PrepareData leaves the source on the first accepted record, so that record is read before the
  // first step. No accepted record gives an empty list, and the limit of 20 ends a source that
  // never reaches its end.
  std::vector<std::string> Names(kw::kwDataSource& ds) {
    std::vector<std::string> names;
    if (!ds.PrepareData(false)) return names;
    do {
      const rt::Value v = ds.oPrimary->FieldGet(1);
      names.push_back(v.IsString() ? v.AsString().substr(0, 1) : "?");
    } while (ds.SkipNext() && names.size() < 20);
    return names;
  }

  Section section_;
};

// Reading a sort order and writing it out gives a normal form: upper case, one blank, and ASC
// where no direction was given. Reading that form again must change nothing. The unique flag comes
// from the second argument alone, so the copy does not inherit it.
TEST(DataSourceText, SortOrderTextRoundTrips) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Only the whole word desc turns the order round, so "a descending" stays ascending. An empty
  // item ends the list: "a,,b" keeps just A, and ",a" keeps nothing.
  const Case cases[] = {
      {"cust.name, cust.amount desc", "CUST.NAME ASC, CUST.AMOUNT DESC"},
      {"a DeSc", "A DESC"},
      {"a asc,b  desc ", "A ASC, B DESC"},
      {"a,,b", "A ASC"},
      {"a descending", "A ASC"},
      {"", ""},
      {",a", ""},
  };
  for (const Case& c : cases) {
    kw::kwDataSource ds;
    ds.SetSortOrder(c.text, true);
    EXPECT_EQ(ds.SortOrderText(), c.expected) << c.text;
    EXPECT_TRUE(ds.SortOrderUnique());
    kw::kwDataSource again;
    again.SetSortOrder(ds.SortOrderText(), false);
    EXPECT_EQ(again.SortOrderText(), c.expected) << c.text;
    EXPECT_FALSE(again.SortOrderUnique());
  }
}

TEST_F(DataSource, ReadsItsRecordAndTheRootTable) {
  auto ds = Make("Cust.N > 1", false, {{"Cust.Name", false}, {"Cust.N", true}}, true);
  EXPECT_EQ(ds->cFilterExp, "Cust.N > 1");
  EXPECT_FALSE(ds->lOptimizeFilter);
  EXPECT_TRUE(ds->lOptimizeSort);
  ASSERT_EQ(ds->aSortOrder.size(), 2u);
  EXPECT_EQ(ds->aSortOrder[0].cName, "Cust.Name");
  EXPECT_TRUE(ds->aSortOrder[1].lDescending);
  ASSERT_TRUE(ds->oPrimary);
  EXPECT_EQ(ds->oPrimary->DataSource(), ds.get());
  // The table is listed in upper case although the record spells it Cust.
  EXPECT_EQ(section_.names, std::vector<std::string>{"CUST"});
  EXPECT_EQ(ds->Fields().size(), 2u);
  EXPECT_EQ(ds->Tables().size(), 1u);
  ds->Close();
  EXPECT_TRUE(section_.names.empty());
}

TEST_F(DataSource, WithoutARootTableNothingMoves) {
  const std::string rpt =
      WriteFile("none.rpt", SourceRecord("", true, false, true, {}, "", "", ""));
  kw::ReportFile file(rpt);
  kw::kwDataSource ds(&section_);
  ASSERT_TRUE(rt::Guarded([&] { return ds.ImportCfg(file, rt::Value()); }, false, true));
  // Connecting succeeds with nothing to connect, while preparing, moving and setting an index or
  // seek expression all answer false.
  EXPECT_TRUE(ds.Connect2Source(nullptr, "", ""));
  EXPECT_FALSE(ds.PrepareData(false));
  EXPECT_FALSE(ds.GoTop());
  EXPECT_FALSE(ds.SkipNext());
  EXPECT_FALSE(ds.SkipPrior());
  EXPECT_TRUE(ds.lEOF);
  EXPECT_TRUE(ds.GetBookMark().IsNull());
  // The null bookmark must be refused with false, not raise an error.
  EXPECT_FALSE(ds.GotoBookMark(rt::Value(ds.GetBookMark())));
  EXPECT_FALSE(ds.SetIndex("x", "y"));
  EXPECT_FALSE(ds.SetSeekExpression("1"));
  EXPECT_FALSE(ds.SetTableAttributes("CUST", rt::Value(), rt::Value(), rt::Value(), rt::Value()));
}

TEST_F(DataSource, UnknownTableClassIsRaised) {
  const std::string rpt =
      WriteFile("bad.rpt", SourceRecord("", true, false, true, {}, "kwNoTable", "x.dbf", "DBFNTX"));
  kw::ReportFile file(rpt);
  kw::kwDataSource ds(&section_);
  rt::Value broken;
  // The import runs in a bare Sequence, not in Guarded, because the test needs the raised value
  // itself to check its description.
  rt::Sequence([&] { return ds.ImportCfg(file, rt::Value()); },
               [&](const rt::Value& v) {
                 broken = v;
                 return false;
               });
  auto error = rt::AsError(broken);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->description, kw::kwLangString(4035) + "kwNoTable");
}

TEST_F(DataSource, FilterAndSortDecideTheRecords) {
  struct Case {
    const char* what;
    const char* filter;
    bool optFilter;
    std::vector<std::pair<std::string, bool>> keys;
    bool optSort;
    const char* driver;
    std::vector<std::string> names;
    // The records alone cannot show which way was taken, so these are compared with whether
    // cOptimizedFilter and cOptimizedSort hold text after the run.
    bool optimisedFilter, optimisedSort;
    size_t dialogs;
  };
  // The same filter gives the same records either way, but only the DBFCDX cases that allow it
  // hand it to the driver. In the descending case 3 drops out of 3, 1, 4, 2 and the rest come as
  // 4, 2, 1, which is d, b, a. The last case names one key that does not exist: it is passed over
  // and the sort goes by the name that does.
  const Case cases[] = {
      {"natural order", "", true, {}, true, "DBFNTX", {"c", "a", "d", "b"}, false, false, 0},
      {"compiled filter", "Cust.N > 1", true, {}, true, "DBFNTX", {"c", "d", "b"}, false, false, 0},
      {"driver filter", "Cust.N > 1", true, {}, true, "DBFCDX", {"c", "d", "b"}, true, false, 0},
      {"filter kept by the source",
       "Cust.N > 1",
       false,
       {},
       true,
       "DBFCDX",
       {"c", "d", "b"},
       false,
       false,
       0},
      // A filter that can accept nothing lets no record through, never every record.
      {"filter of no logical", "Cust.N", true, {}, true, "DBFNTX", {}, false, false, 1},
      {"optimised sort",
       "",
       true,
       {{"CUST.NAME", false}},
       true,
       "DBFNTX",
       {"a", "b", "c", "d"},
       false,
       true,
       0},
      {"descending sort and filter",
       "Cust.N <> 3",
       true,
       {{"Cust.N", true}},
       true,
       "DBFCDX",
       {"d", "b", "a"},
       true,
       true,
       0},
      {"foreign sort",
       "",
       true,
       {{"Cust.N", true}},
       false,
       "DBFNTX",
       {"d", "c", "b", "a"},
       false,
       false,
       0},
      {"foreign sort of the filtered records",
       "Cust.N <> 3",
       false,
       {{"Cust.Nope", false}, {"CUST.NAME", false}},
       false,
       "DBFNTX",
       {"a", "b", "d"},
       false,
       false,
       0},
  };
  for (const Case& c : cases) {
    // Cleared before Make, because a filter that is not logical can already be reported while the
    // expressions are compiled.
    errorDialogs_.clear();
    auto ds = Make(c.filter, c.optFilter, c.keys, c.optSort, c.driver);
    EXPECT_EQ(Names(*ds), c.names) << c.what;
    EXPECT_EQ(!ds->cOptimizedFilter.empty(), c.optimisedFilter) << c.what;
    EXPECT_EQ(!ds->cOptimizedSort.empty(), c.optimisedSort) << c.what;
    EXPECT_EQ(errorDialogs_.size(), c.dialogs) << c.what;
    // The source must let go of the table before the files are removed, and they must be gone
    // before the next case creates cust.dbf with another driver.
    ds->Close();
    fs::remove(dir_ / "cust.dbf");
    fs::remove(dir_ / "cust.cdx");
  }
}

// Numbers sort as numbers whether an index on the root table or the foreign sort orders them:
// every negative value first, the larger magnitude first among them, decimals counted.
TEST_F(DataSource, NumericKeysSortInNumericOrder) {
  // The magnitudes differ in digit count, and -2 and -2.25 differ only after the point, so neither
  // a plain text order nor a whole-number order passes. All values are distinct, which leaves one
  // correct order, and the 13 of them stay below the limit of 20 in the reading loop.
  const double values[] = {12.5, -3, 250, -40, 7.25, 0, -0.5, -10, -2, 1000.5, -2.25, -999.99, 9};
  struct Case {
    const char* what;
    bool descending, optSort;
    const char* driver;
    bool optimisedSort;
  };
  const Case cases[] = {
      {"index, ascending", false, true, "DBFNTX", true},
      {"index, descending", true, true, "DBFNTX", true},
      {"CDX index, ascending", false, true, "DBFCDX", true},
      {"foreign sort, ascending", false, false, "DBFNTX", false},
      {"foreign sort, descending", true, false, "DBFNTX", false},
  };
  for (const Case& c : cases) {
    const std::string path = (dir_ / "amounts.dbf").string();
    // Seven characters with two decimals just hold the widest values, -999.99 and 1000.50.
    ASSERT_TRUE(rdd::DbCreate(path, std::vector<rdd::FieldDef>{{"AMT", 'N', 7, 2}}, c.driver));
    rdd::DbSelectArea(0);
    ASSERT_TRUE(rdd::DbUseArea(false, c.driver, path, "MK", false, false));
    for (double v : values) {
      rdd::DbAppend();
      rdd::FieldPut(1, v);
    }
    rdd::DbCloseArea();

    auto ds = Make("", true, {{"Cust.Amt", c.descending}}, c.optSort, c.driver, path);
    std::vector<double> printed;
    if (ds->PrepareData(false)) do
        printed.push_back(ds->oPrimary->FieldGet(1).AsDouble());
      while (ds->SkipNext() && printed.size() < 20);
    std::vector<double> expected(std::begin(values), std::end(values));
    std::sort(expected.begin(), expected.end());
    if (c.descending) std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(printed, expected) << c.what;
    EXPECT_EQ(!ds->cOptimizedSort.empty(), c.optimisedSort) << c.what;
    // The sort table exists exactly when no index on the root table was used, so each case proves
    // which way it went.
    EXPECT_EQ(ds->ForeignSortTable() != nullptr, !c.optimisedSort) << c.what;
    EXPECT_TRUE(errorDialogs_.empty()) << c.what;
    ds->Close();
    fs::remove(path);
    fs::remove(dir_ / "amounts.cdx");
  }
}

// The binary numbers, floats, date-times and variable texts of a FoxPro table sort too, by an
// index on the root table and by the foreign sort, in the order of their values.
TEST_F(DataSource, FoxProFieldTypesSortInValueOrder) {
  using rddtest::LE;
  // One record in the form the file needs: 15000 in y stands for 1.5, and f is already the 8
  // characters of the field.
  struct Row {
    int32_t i;
    int64_t y;  // currency in ten-thousandths
    const char* f;
    rt::Date t;
    const char* v;
  };
  const Row rows[] = {
      {12, 15000, "   12.50", rt::Date::FromYmd(2024, 3, 1), "pear"},
      {-3, -2500, "   -3.75", rt::Date::FromYmd(1999, 12, 31), "Apple"},
      {250, 1000000, "    0.00", rt::Date::FromYmd(2024, 2, 29), "fig"},
      {-2147483647, -9000000, "  -10.00", rt::Date::FromYmd(2000, 1, 1), "Kiwi"},
      {0, 0, "    7.00", rt::Date::FromYmd(1900, 1, 1), "date"},
  };
  const std::vector<rddtest::RawField> fields = {
      {"I", 'I', 4}, {"Y", 'Y', 8, 4}, {"F", 'F', 8, 2}, {"T", 'T', 8}, {"V", 'V', 6}};
  std::vector<std::string> records;
  // Integers are written low byte first, and the cast to unsigned keeps the two's complement bits
  // of negative ones. The date-time takes 8 bytes, the Julian day and then a time of 0. The text
  // is filled with blanks and cut to 6.
  for (const Row& r : rows)
    records.push_back(LE(static_cast<uint32_t>(r.i), 4) + LE(static_cast<uint64_t>(r.y), 8) + r.f +
                      LE(static_cast<uint32_t>(r.t.julian), 4) + LE(0, 4) +
                      (r.v + std::string(6, ' ')).substr(0, 6));
  // Each column's values in the order the sort is to give them, as text.
  struct Case {
    const char* column;
    std::function<bool(const Row&, const Row&)> before;
    std::function<rt::Value(const Row&)> value;
    // Expected and printed values go through the same conversion, so they compare as text whatever
    // the type of the field.
    std::function<std::string(const rt::Value&)> text;
  };
  const auto number = [](const rt::Value& v) { return std::to_string(v.AsDouble()); };
  // Texts are compared in upper case, which gives Apple, date, fig, Kiwi, pear; by character code
  // Kiwi would come before date.
  const Case cases[] = {
      {"I", [](const Row& a, const Row& b) { return a.i < b.i; },
       [](const Row& r) { return rt::Value(r.i); }, number},
      {"Y", [](const Row& a, const Row& b) { return a.y < b.y; },
       [](const Row& r) { return rt::Value(static_cast<double>(r.y) / 10000.0); }, number},
      {"F", [](const Row& a, const Row& b) { return std::stod(a.f) < std::stod(b.f); },
       [](const Row& r) { return rt::Value(std::stod(r.f)); }, number},
      {"T", [](const Row& a, const Row& b) { return a.t.julian < b.t.julian; },
       [](const Row& r) { return rt::Value(r.t); },
       [](const rt::Value& v) { return std::to_string(v.AsDate().julian); }},
      {"V", [](const Row& a, const Row& b) { return rt::Upper(a.v) < rt::Upper(b.v); },
       [](const Row& r) { return rt::Value(r.v); },
       [](const rt::Value& v) { return rt::AllTrim(v.AsString()); }},
  };
  const std::string path = (dir_ / "kinds.dbf").string();
  for (const Case& c : cases)
    for (bool optSort : {true, false}) {
      const std::string what = std::string(c.column) + (optSort ? ", index" : ", foreign sort");
      // The file is written again in each pass, because the end of the pass removes it together
      // with its index.
      rddtest::WriteFile(path, rddtest::RawDbf(0x30, fields, records, {}, 0x03, 263));
      std::vector<Row> sorted(std::begin(rows), std::end(rows));
      std::stable_sort(sorted.begin(), sorted.end(), c.before);
      // The position of the letter gives the field number: F stands at index 2 and is field 3.
      const int column = static_cast<int>(std::string("IYFTV").find(c.column[0])) + 1;
      std::vector<std::string> expected;
      for (const Row& r : sorted) expected.push_back(c.text(c.value(r)));

      auto ds = Make("", true, {{std::string("Cust.") + c.column, false}}, optSort, "DBFCDX", path);
      std::vector<std::string> printed;
      if (ds->PrepareData(false)) do
          printed.push_back(c.text(ds->oPrimary->FieldGet(column)));
        while (ds->SkipNext() && printed.size() < 20);
      EXPECT_EQ(printed, expected) << what;
      EXPECT_TRUE(errorDialogs_.empty()) << what;
      // A failed EXPECT does not end the loop, so dialogs left here would make the later passes
      // fail as well.
      errorDialogs_.clear();
      ds->Close();
      fs::remove(path);
      fs::remove(dir_ / "kinds.cdx");
    }
}

TEST_F(DataSource, StepsKeepBofAndEof) {
  auto ds = Make("", true, {}, true);
  ASSERT_TRUE(ds->PrepareData(false));
  EXPECT_TRUE(ds->lBOF);
  EXPECT_FALSE(ds->SkipPrior());
  ASSERT_TRUE(ds->SkipNext());
  EXPECT_FALSE(ds->lBOF);
  // The mark is taken on record 2 and used after the end has been reached, to show that going back
  // also clears lEOF.
  const rt::Array mark = ds->GetBookMark();
  EXPECT_TRUE(ds->SkipPrior());
  // Field 0 answers the record number, not a field of the table.
  EXPECT_EQ(ds->oPrimary->FieldGet(0).AsLong(), 1);
  while (ds->SkipNext()) {
  }
  EXPECT_TRUE(ds->lEOF);
  // A further step at the end must fail and leave lEOF set.
  EXPECT_FALSE(ds->SkipNext());
  EXPECT_TRUE(ds->lEOF);
  EXPECT_TRUE(ds->GotoBookMark(rt::Value(mark)));
  EXPECT_FALSE(ds->lEOF);
  EXPECT_EQ(ds->oPrimary->FieldGet(0).AsLong(), 2);
}

// A cancel noticed while scanning ends the data: the record it stopped on was never tested.
TEST_F(DataSource, CancelEndsTheScanWithoutAnUntestedRecord) {
  auto ds = Make("Cust.N > 9", true, {}, true);
  // The cancel is set only after Make, so that connecting and compiling run undisturbed. No record
  // passes the filter, so the scan can find nothing before it notices the cancel.
  section_.yieldAfter = 1;
  section_.quit = true;
  EXPECT_FALSE(ds->PrepareData(false));
  EXPECT_TRUE(ds->lEOF);
  EXPECT_EQ(section_.quitReads, 1);
  // Record 3 of 4 shows that the scan was cut short and did not simply run out of records.
  EXPECT_EQ(ds->oPrimary->FieldGet(0).AsLong(), 3);
  section_.quit = false;
  // Without the cancel the scan goes through all records, finds none above 9 and ends the same
  // way.
  EXPECT_FALSE(ds->GoTop());
  EXPECT_TRUE(ds->lEOF);
}

TEST_F(DataSource, FilterSetAtRunTimeCompilesOnceConnected) {
  kw::kwDataSource unconnected(&section_);
  // This source has a table but was never connected, so even text that cannot compile is accepted
  // without a dialog.
  unconnected.oPrimary = std::make_shared<kw::kwRDDTable>(&unconnected);
  EXPECT_TRUE(unconnected.SetFilterExpression("no such thing ("));
  EXPECT_TRUE(errorDialogs_.empty());

  auto ds = Make("", true, {}, true);
  // The result is true although the filter gives a number; the fault is reported in the dialog
  // alone.
  EXPECT_TRUE(ds->SetFilterExpression("Cust.N"));
  EXPECT_EQ(errorDialogs_.size(), 1u);
  EXPECT_TRUE(ds->SetFilterExpression("Cust.N < 3"));
  EXPECT_EQ(Names(*ds), (std::vector<std::string>{"a", "b"}));
}

TEST_F(DataSource, AssignedTablesFormATreeWithoutLoops) {
  auto root = std::make_shared<kw::kwRDDTable>(nullptr, "DBFNTX", "root.dbf");
  auto child = std::make_shared<kw::kwRDDTable>(nullptr, "DBFNTX", "child.dbf");
  auto self = std::make_shared<kw::kwRDDTable>(nullptr, "DBFNTX", "self.dbf");
  root->cAbsName = "Root";
  child->cAbsName = "Child";
  // The parent is found in spite of the blanks and the different case.
  child->cParentName = " root ";
  self->cAbsName = "Self";
  self->cParentName = "SELF";
  root->cParentName = "Child";  // would close a loop through the child
  kw::kwDataSource ds(&section_);
  // The second to fifth values become the root's start record and seek expression, the source's
  // filter and the root's while expression, as the checks below show. Root stays the primary table
  // although it names a parent, because accepting that parent would close a loop.
  ds.AssignRDDTables({root, child, self},
                     rt::Array::Of({false, int32_t{4}, "'x'", "Root.A = 1", "Root.B"}));
  EXPECT_EQ(ds.oPrimary, root);
  ASSERT_EQ(root->ChildTables().size(), 1u);
  EXPECT_EQ(root->ChildTables()[0], child);
  EXPECT_TRUE(child->ChildTables().empty());
  EXPECT_TRUE(self->ChildTables().empty());
  EXPECT_EQ(child->cJoinType, "1");
  EXPECT_EQ(root->nStartRec, 4);
  EXPECT_EQ(root->cSeekExp, "'x'");
  EXPECT_EQ(ds.cFilterExp, "Root.A = 1");
  EXPECT_EQ(root->cWhileExp, "Root.B");
  EXPECT_EQ(child->DataSource(), &ds);
}

// Counts the direct entries of the folder, subfolders included, without going into them.
size_t FilesIn(const fs::path& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
  return n;
}

TEST_F(DataSource, ForeignSortFilesLiveInTheTempFolderAndGoOnEveryPathOut) {
  // A temporary folder of this test's own: other test processes running at the same time make
  // and erase files in the shared one, which would upset the counts below.
  fs::create_directories(dir_ / "tmp");
  WriteIni("[Environment]\nTempPath=" + (dir_ / "tmp").string() + "\n");
  // The optimised sort is switched off, which forces the copy into a sorted temporary table.
  auto ds = Make("", true, {{"Cust.N", false}}, false);
  ASSERT_EQ(Names(*ds), (std::vector<std::string>{"a", "b", "c", "d"}));
  ASSERT_NE(ds->ForeignSortTable(), nullptr);
  // The two paths are copied now, because the next PrepareData replaces the table object they are
  // read from.
  const fs::path table = ds->ForeignSortTable()->cTable;
  const fs::path index = ds->ForeignSortTable()->cTempNtx;
  EXPECT_TRUE(fs::exists(table));
  EXPECT_TRUE(fs::exists(index));
  EXPECT_EQ(table.parent_path(), index.parent_path());
  // A new run drops the old table first.
  ASSERT_TRUE(ds->PrepareData(false));
  EXPECT_FALSE(fs::exists(table));
  const fs::path folder = table.parent_path();
  EXPECT_EQ(folder.parent_path(), dir_ / "tmp");
  // This count includes the table and the index of the current run, so a run that cleans up and
  // makes nothing new must leave two fewer.
  const size_t during = FilesIn(folder);

  // A cancel while copying leaves no table behind and breaks to the run's trap.
  section_.quit = true;
  section_.yieldAfter = 1;
  // The cancel breaks with no value, unlike an error. The handler answers true for that alone, so
  // any other break fails the check as well.
  const bool broke = rt::Sequence(
      [&] {
        ds->PrepareData(false);
        return false;
      },
      [](const rt::Value& v) { return v.IsNil(); });
  EXPECT_TRUE(broke);
  EXPECT_EQ(ds->ForeignSortTable(), nullptr);
  EXPECT_EQ(FilesIn(folder), during - 2);
  section_.quit = false;

  // Keys that name no field: language text 4145 with every key's name, and no table.
  ds->SetSortOrder("Cust.Nope, Other.X desc", false);
  std::string description;
  rt::Sequence([&] { ds->PrepareData(false); },
               [&](const rt::Value& v) {
                 // The value is taken as an error only if it holds one; otherwise the description
                 // stays empty and the comparison fails.
                 if (rt::ErrorRef e = rt::BreakException(v).error()) description = e->description;
               });
  // The keys appear as SetSortOrder stored them, in upper case, and the direction given with the
  // second one is left out.
  EXPECT_EQ(description, kw::kwLangString(4145) + "CUST.NOPE, OTHER.X");
  EXPECT_EQ(FilesIn(folder), during - 2);
  ds->Close();
}

}  // namespace
}  // namespace kwtest
