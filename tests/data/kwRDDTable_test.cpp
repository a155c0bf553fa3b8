// Tables of a data source: reading their definition records and the host's overrides, opening
// files and indexes, stepping a tree of related tables, temporary indexes, the optimised filter
// and sort, field lists and compiled expressions.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "DataTestEnv.h"
#include "core/KwState.h"
#include "core/LanguageLibrary.h"
#include "core/Paths.h"
#include "core/ReportFile.h"
#include "data/DataRoles.h"
#include "data/TableOpen.h"
#include "data/kwRDDTable.h"
#include "platform/rdd/DataServer.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Text.h"

namespace kwtest {
namespace {

// The section's compiler as the print engine has it: full field names of the registered tables
// become their reference texts, then the text is compiled and tried once.
class FakeSection : public kw::ExpressionCompiler, public kw::TableOwner {
 public:
  // Answers an empty value for an empty text, and falls back to one when compiling or the trial
  // run breaks. A caller therefore learns of a bad expression from the value and not from an
  // error. The names come from the tables registered at the time of the call, so a change in that
  // list affects only later compilations.
  rt::Value ExpBlk(const std::string& text) override {
    if (text.empty()) return {};
    std::string rewritten = text;
    kw::FieldList fields;
    for (kw::kwRDDTable* t : tables) t->AddFields2List(fields);
    // Longer names go first, because one name may be the beginning of another. With Cust.Name
    // replaced before Cust.Name2, the longer one would become a reference followed by a stray 2.
    std::sort(fields.begin(), fields.end(),
              [](const auto& a, const auto& b) { return a->cAbsName.size() > b->cAbsName.size(); });
    for (const auto& f : fields) {
      const std::string upperName = rt::Upper(f->cAbsName);
      // The upper-case copy is made again after each replacement, since the reference text differs
      // in length from the name and the old offsets would no longer fit. Searching goes on one
      // character after the last hit, so the loop also ends if a replacement were to contain the
      // name.
      for (size_t at = rt::Upper(rewritten).find(upperName); at != std::string::npos;
           at = rt::Upper(rewritten).find(upperName, at + 1))
        rewritten.replace(at, f->cAbsName.size(), f->MacroExpression());
    }
    return rt::Guarded(
        [&] {
          // Running the block once brings out errors that compiling alone does not show, such as
          // an unknown name, while the guard is still around it.
          rt::BlockRef block = rt::MacroCompile("{ || " + rewritten + " }");
          block->Eval();
          return rt::Value(block);
        },
        rt::Value(), true);
  }
  gui::Window* MessageOwner() override { return nullptr; }
  kw::ExpressionCompiler* Compiler() override { return this; }
  void RemoveTableName(const std::string& name) override { removed.push_back(name); }

  // Plain pointers that do not own the tables. A test must fill this before it calls
  // InitExpressions, otherwise the full names stay in the text and the expression does not
  // compile.
  std::vector<kw::kwRDDTable*> tables;
  // Names in the order they were handed back; the host area test expects the upper-case form here.
  std::vector<std::string> removed;
};

// A locator that answers a fixed list of files, then cancels.
class ScriptedLocator : public kw::TableLocator {
 public:
  // Each file offered is used up whether or not it passes the validation. A refused file is
  // followed at once by the next one within the same call, and an exhausted list answers an empty
  // name, which stands for a cancelled dialog.
  std::string OpenFileName(gui::Window*, const std::string& caption, const std::string&,
                           const std::string&, const std::string&,
                           const std::function<bool(const std::string&)>& validate) override {
    captions.push_back(caption);
    while (next < files.size()) {
      const std::string f = files[next++];
      if (validate(f)) return f;
    }
    return {};
  }
  // Answering false without touching the string stands for a driver dialog that was cancelled.
  bool ChooseDriver(gui::Window*, std::string&) override { return false; }
  std::vector<std::string> files;
  std::vector<std::string> captions;
  // Position in the list, kept between calls. Assigning a fresh locator is what resets it together
  // with the captions.
  size_t next = 0;
};

// Builds one record: the mark 01, the payload length in ten digits, then the fields parted by the
// byte 1. The fields "a" and "bc" give a payload of four bytes and so 01, 0000000004, a, the byte
// 1, bc. Nothing is escaped, so a field must not contain that byte.
std::string Record(const std::vector<std::string>& fields) {
  std::string payload;
  for (size_t i = 0; i < fields.size(); ++i) payload += (i ? "\x01" : "") + fields[i];
  char len[16];
  // The length counts the separators as well as the field texts, but neither the mark nor the
  // length itself.
  std::snprintf(len, sizeof len, "%010zu", payload.size());
  return "01" + std::string(len) + payload;
}

// Five digits with leading zeros, so 2 gives 00002. It writes both the number of children and the
// length of a class name.
std::string Num5(size_t n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%05zu", n);
  return buf;
}

// A table record: driver, file, name, index, tag, start, seek, while, filter, relation, parent
// key, join type; then the children, each with its class name.
struct TableDef;
// A child table: its class name and its own definition.
struct ChildDef {
  // Only declared here, because TableDef is still incomplete and copying it needs its full
  // definition.
  ChildDef(std::string c, const TableDef& d);
  std::string cls;
  // Held through a pointer because the two types contain each other; a TableDef by value would
  // make the type endless.
  std::shared_ptr<TableDef> def;
};

// Kept an aggregate without constructors so that the tests can write whole trees as nested braces.
// The fields are positional, and all twelve must be present in the order given above.
struct TableDef {
  std::vector<std::string> fields;
  std::vector<ChildDef> children;
  std::string Bytes() const;
};

// Copies the definition, so the caller may change or reuse its own afterwards. The nesting test
// relies on this when it wraps a definition in itself repeatedly.
ChildDef::ChildDef(std::string c, const TableDef& d)
    : cls(std::move(c)), def(std::make_shared<TableDef>(d)) {}

// Writes the table's own record, the child count, and then for each child the length of its class
// name, the name and the child's complete bytes. The recursion puts grandchildren before the next
// sibling; a table without children ends in 00000.
std::string TableDef::Bytes() const {
  std::string out = Record(fields) + Num5(children.size());
  for (const ChildDef& child : children)
    out += Num5(child.cls.size()) + child.cls + child.def->Bytes();
  return out;
}

// Fills only the fields that most definitions need. Index, tag, seek, while and filter stay empty,
// and start record and join type are "0".
std::vector<std::string> Fields(const std::string& driver, const std::string& file,
                                const std::string& name, const std::string& rel = {},
                                const std::string& parentKey = {}) {
  return {driver, file, name, "", "", "0", "", "", "", rel, parentKey, "0"};
}

// Fixture that holds the section, the scripted locator and a three-table tree. The tables keep a
// pointer to the section, so they must not outlive the fixture.
class Tables : public DataEnv {
 protected:
  void SetUp() override {
    DataEnv::SetUp();
    // The previous locator is kept because the setting is global to the process and the new one
    // lives only as long as this fixture.
    previousLocator_ = kw::SetTableLocator(&locator_);
  }
  void TearDown() override {
    // Put back before the base class tears down, so nothing can reach the fixture's locator after
    // it is gone.
    kw::SetTableLocator(previousLocator_);
    DataEnv::TearDown();
  }

  // Creates a table with rows of values and answers its path.
  std::string MakeTable(const std::string& name, const std::vector<rdd::FieldDef>& defs,
                        const std::vector<std::vector<rt::Value>>& rows,
                        const std::string& driver = "DBFNTX") {
    const std::string path = (dir_ / name).string();
    EXPECT_TRUE(rdd::DbCreate(path, defs, driver));
    // The selected area is remembered and selected again at the end, so creating a table in the
    // middle of a test does not disturb the area that test works in.
    const int previous = rdd::Select();
    // Area 0 selects the lowest unused area, so the temporary opening does not close a table that
    // is already open.
    rdd::DbSelectArea(0);
    // Opened neither shared nor read-only, because rows are appended next. The alias is free again
    // once the area is closed below.
    EXPECT_TRUE(rdd::DbUseArea(false, driver, path, "MAKE", false, false));
    for (const auto& row : rows) {
      rdd::DbAppend();
      // Field positions start at 1 while the row is indexed from 0. A row shorter than the field
      // list leaves the remaining fields blank.
      for (size_t i = 0; i < row.size(); ++i) rdd::FieldPut(static_cast<int>(i + 1), row[i]);
    }
    rdd::DbCloseArea();
    rdd::DbSelectArea(previous);
    return path;
  }

  // The name is set after construction because the constructor derives one from the file, such as
  // Orders.Dbf from orders.dbf, and the expressions in the tests use the short name.
  std::shared_ptr<kw::kwRDDTable> Open(const std::string& path, const std::string& name,
                                       const std::string& driver = "DBFNTX") {
    auto t = std::make_shared<kw::kwRDDTable>(&section_, driver, path);
    t->cAbsName = name;
    EXPECT_TRUE(t->Use(true, true, false));
    return t;
  }

  // Character fields come back padded to their full width, so the blanks are cut. The question
  // mark shows up in a comparison when a position does not give a string, instead of passing for
  // an empty field.
  std::string Text(kw::kwRDDTable& t, int pos) {
    rt::Value v = t.FieldGet(pos);
    return v.IsString() ? Trim(v.AsString()) : std::string("?");
  }
  static std::string Trim(const std::string& s) {
    size_t e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
  }

  // Customers A and B; orders of A: 1, 2, 3; notes of A: x, y; nothing for B.
  void MakeTree(const std::string& joinOrders = "0", const std::string& joinNotes = "0") {
    cust_ = Open(MakeTable("cust.dbf", {{"ID", 'C', 3, 0}, {"NAME", 'C', 10, 0}},
                           {{"A", "Alpha"}, {"B", "Beta"}}),
                 "Cust");
    // The order for B2 belongs to no customer. It shows that the key of customer B must match over
    // the full width, since a match on the beginning alone would give B this order.
    orders_ = Open(MakeTable("orders.dbf", {{"CUSTID", 'C', 3, 0}, {"NO", 'C', 3, 0}},
                             {{"A", "1"}, {"B2", "9"}, {"A", "2"}, {"A", "3"}}),
                   "Orders");
    notes_ = Open(MakeTable("notes.dbf", {{"CUSTID", 'C', 3, 0}, {"TXT", 'C', 3, 0}},
                            {{"A", "x"}, {"A", "y"}}),
                  "Notes");
    for (auto* child : {orders_.get(), notes_.get()}) {
      // Both sides use full names, which the section rewrites to references when the relation is
      // compiled. With a bare field name the section would have nothing to recognise.
      child->cRelationExp = child->cAbsName + ".Custid";
      child->cParentExp = "Cust.Id";
    }
    // "0" steps through every matching child row and "1" takes only the first one, as the join
    // type test shows row by row.
    orders_->cJoinType = joinOrders;
    notes_->cJoinType = joinNotes;
    cust_->AddChild(orders_);
    cust_->AddChild(notes_);
    // The section must know all three tables before InitExpressions, because each relation names
    // fields of both the parent and the child.
    section_.tables = {cust_.get(), orders_.get(), notes_.get()};
    // Besides preparing the root, this builds the temporary indexes of the children, which the
    // index test finds already present after MakeTree.
    cust_->PrepareData(false);
    cust_->InitExpressions(section_);
  }

  // Reads the tree from the top and writes each row as customer, order and note, for example
  // A:1,x. A child without a matching row reads as blank, giving B:, for a customer with neither.
  // The limit of 50 rows turns a step that never reaches the end into a failed comparison instead
  // of a hang.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    if (!cust_->GoTop()) return rows;
    do {
      rows.push_back(Text(*cust_, 1) + ":" + Text(*orders_, 2) + "," + Text(*notes_, 2));
    } while (cust_->SkipNext(true) && rows.size() < 50);
    return rows;
  }

  FakeSection section_;
  ScriptedLocator locator_;
  kw::TableLocator* previousLocator_ = nullptr;
  std::shared_ptr<kw::kwRDDTable> cust_, orders_, notes_;
};

// --- text helpers --------------------------------------------------------------------------

TEST(TableText, NextTokenPosSkipsProtectedStretches) {
  // Positions count from 1. The answer is the place of the next separator, or one past the text
  // when there is none.
  struct Case {
    const char* text;
    uint32_t from;
    uint32_t expected;
  };
  // In the first text the point is at 5 and the equals sign at 10. From 11 on everything is inside
  // quotes, so the answer is 16, one past its 15 characters. Single quotes, double quotes and
  // square brackets all protect, and only the matching closer ends a stretch: in x[a'b]y.z the
  // lone quote inside the brackets opens nothing, and the point at 8 is found.
  const Case cases[] = {
      {"Cust.Name='A.B'", 1, 5},
      {"Cust.Name='A.B'", 6, 10},
      {"Cust.Name='A.B'", 11, 16},
      {"NAME", 1, 5},
      {"\"a'b.c\"+x", 1, 8},
      {"[a.b]/x", 1, 6},
      {"'a]b'.c", 1, 6},
      {"x[a'b]y.z", 1, 8},
      {"ab", 3, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kw::NextTokenPos(c.text, c.from, static_cast<uint32_t>(std::strlen(c.text))),
              c.expected)
        << c.text << " from " << c.from;
}

TEST(TableText, FieldNamesTranslateToTheTablesOwnNames) {
  // The third argument limits how many points a name may hold, so My.Cust.Id with its two points
  // is translated with 3 but left alone with 1.
  kw::FieldList fields = {
      std::make_shared<kw::kwRDDField>(1, 1, "NAME", "Cust.Name"),
      std::make_shared<kw::kwRDDField>(1, 2, "ID", "My.Cust.Id"),
  };
  struct Case {
    const char* text;
    int points;
    const char* expected;
  };
  // Names are matched without regard to case, quoted text stays as it is, and names missing from
  // the list pass through unchanged. A result ending in a name or a literal carries one trailing
  // blank, while one ending in a closing parenthesis does not; callers that compare the text must
  // allow for that.
  const Case cases[] = {
      {"Cust.Name = 'X'", 1, "NAME = 'X' "},
      {"cust.name='Cust.Name'", 1, "NAME='Cust.Name' "},
      {"Cust.Name+Orders.Total", 1, "NAME+Orders.Total "},
      {"My.Cust.Id", 3, "ID "},
      {"My.Cust.Id", 1, "My.Cust.Id "},
      {"upper(Cust.Name)", 3, "upper(NAME)"},
      {"", 1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kw::TranslateFieldNames(c.text, fields, c.points), c.expected) << c.text;
}

TEST(TableText, SortKeyExpressionPerFieldType) {
  struct Case {
    char type;
    int length, decimals;
    const char* expected;
  };
  // Every key is a character expression, so several can be joined into one index key. Texts longer
  // than 80 are cut to 80, as are memos; a numeric width of 1 is raised to 2; and a type without a
  // rule gives an empty text, meaning it cannot be sorted on.
  const Case cases[] = {
      {'C', 80, 0, "upper(F)"},
      {'C', 81, 0, "upper(left(F,80))"},
      {'N', 10, 2, "kwNum2Str(F,10,2)"},
      {'N', 1, 0, "kwNum2Str(F,2,0)"},
      {'D', 8, 0, "dtos(F)"},
      {'L', 1, 0, "iif(F,'1','2')"},
      {'M', 10, 0, "upper(left(F,80))"},
      {'X', 4, 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kw::SortKeyExpression("F", c.type, c.length, c.decimals), c.expected) << c.type;
}

TEST(TableText, ProductionIndexNeedsDriverExtensionAndName) {
  struct Case {
    const char *driver, *table, *index;
    bool expected;
  };
  // Table and index must share their base name without regard to case, and the extension must
  // belong to the driver: cdx for DBFCDX, mdx for DBFMDX. DBFNTX has no such index even when the
  // names agree.
  const Case cases[] = {
      {"DBFCDX", "data/cust.dbf", "DATA/CUST.CDX", true},
      {"DBFCDX", "data/cust.dbf", "data/cust.mdx", false},
      {"DBFMDX", "cust.dbf", "cust.mdx", true},
      {"DBFNTX", "cust.dbf", "cust.ntx", false},
      // Driver names are compared whole, without regard to case.
      {"CDX", "cust.dbf", "cust.cdx", false},
      {"dbfcdx", "cust.dbf", "cust.cdx", true},
      {"DBFCDX", "cust.dbf", "other.cdx", false},
      {"", "cust.dbf", "cust.cdx", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kw::IsProductionIndex(c.driver, c.table, c.index), c.expected)
        << c.driver << " " << c.index;
}

// --- fields --------------------------------------------------------------------------------

TEST_F(Tables, FieldListsGiveFullNamesAndTreeOrder) {
  auto cust =
      Open(MakeTable("cust.dbf", {{"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 10, 2}}, {}), "Cust");
  kw::FieldList fields;
  ASSERT_TRUE(cust->AddFields2List(fields));
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0]->cAbsName, "Cust.Name");
  EXPECT_EQ(fields[1]->cAbsName, "Cust.Amount");
  EXPECT_EQ(fields[1]->cName, "AMOUNT");
  // The reference holds the area number as text, so it can only be formed once the table is open,
  // and it goes stale if the table is opened again in another area.
  EXPECT_EQ(fields[1]->MacroExpression(), "kwFieldGet(" + std::to_string(cust->nArea) + ",2)");
  EXPECT_EQ(kw::kwRDDField(3, 12, "X", "T.X").MacroExpression(), "kwFieldGet(3,12)");

  auto orders = Open(MakeTable("orders.dbf", {{"O", 'C', 1, 0}}, {}), "Orders");
  auto notes = Open(MakeTable("notes.dbf", {{"N", 'C', 1, 0}}, {}), "Notes");
  auto items = Open(MakeTable("items.dbf", {{"I", 'C', 1, 0}}, {}), "Items");
  // Items hangs below Orders and not below the root, so the expected lists can tell a depth-first
  // walk from one that goes level by level.
  orders->AddChild(items);
  cust->AddChild(orders);
  cust->AddChild(notes);
  kw::FieldList all;
  cust->AllAddFields2List(all);
  std::vector<std::string> names;
  for (const auto& f : all) names.push_back(f->cAbsName);
  // A table's fields come first, then each child with everything below it, so Items stands before
  // Notes.
  EXPECT_EQ(names, (std::vector<std::string>{"Cust.Name", "Cust.Amount", "Orders.O", "Items.I",
                                             "Notes.N"}));
  std::vector<std::string> tableNames;
  cust->AllAddName2List(tableNames);
  EXPECT_EQ(tableNames, (std::vector<std::string>{"CUST", "ORDERS", "ITEMS", "NOTES"}));

  // A table that was never opened answers false and leaves the caller's list as it was.
  kw::kwRDDTable unconnected;
  kw::FieldList none;
  EXPECT_FALSE(unconnected.AddFields2List(none));
  EXPECT_TRUE(none.empty());
}

TEST_F(Tables, SetTableAttributesMatchesTheUpperCaseNameAndKeepsNil) {
  // No file is opened here; the calls work on the definition alone, so neither an owner nor
  // existing tables are needed.
  auto root = std::make_shared<kw::kwRDDTable>(nullptr, "DBFNTX", "cust.dbf");
  auto child = std::make_shared<kw::kwRDDTable>(nullptr, "DBFNTX", "orders.dbf");
  root->AddChild(child);
  EXPECT_EQ(child->cAbsName, "Orders.Dbf");
  child->cAbsName = "Orders";
  // The caller must pass the name in upper case. The table's own name is converted for the
  // comparison, but the argument is not.
  EXPECT_FALSE(root->SetTableAttributes("orders", "DBFCDX", "x.dbf", "", ""));
  // The search starts at the root and reaches the child. NIL as the driver keeps the present one,
  // whereas the other values replace what was there.
  EXPECT_TRUE(root->SetTableAttributes("ORDERS", rt::Value(), "o2.dbf", "o2.ntx", "TAG"));
  EXPECT_EQ(child->cDriver, "DBFNTX");
  EXPECT_EQ(child->cTable, "o2.dbf");
  EXPECT_EQ(child->cNtx, "o2.ntx");
  EXPECT_EQ(child->cNtxTag, "TAG");
  EXPECT_EQ(root->cTable, "cust.dbf");
}

// --- definition record and overrides -------------------------------------------------------

TEST_F(Tables, ImportCfgReadsTheTreeDepthFirst) {
  TableDef items{Fields("DBFNTX", "items.dbf", "Items", "Items.Ordno", "Orders.No"), {}};
  TableDef orders{Fields("DBFCDX", "orders.dbf", "Orders", "Orders.Custid", "Cust.Id"),
                  {{"kwRDDTable", items}}};
  TableDef notes{Fields("DBFNTX", "notes.dbf", "Notes"), {}};
  // The root carries a distinct value in nearly every position, so two fields swapped by the
  // reader would show. The second child's class name is in lower case, which the lookup must
  // accept.
  TableDef cust{
      {"DBFCDX", "cust.dbf", "Cust", "cust.cdx", "NAME", "5", "'A'", "ID<>'Z'", "F", "", "", "1"},
      {{"kwRDDTable", orders}, {"kwrddtable", notes}}};
  // The extra text behind the tree proves that the import consumes exactly its own bytes; the
  // print file's next reader starts at that point.
  const std::string path = WriteFile("t.rpt", cust.Bytes() + "tail");
  kw::ReportFile file(path);
  kw::kwRDDTable root(&section_);
  ASSERT_TRUE(rt::Guarded([&] { return root.ImportCfg(file, rt::Value()); }, false, true));
  EXPECT_EQ(file.ReadRaw(4), "tail");
  EXPECT_EQ(root.cDriver, "DBFCDX");
  EXPECT_EQ(root.cNtx, "cust.cdx");
  EXPECT_EQ(root.cNtxTag, "NAME");
  EXPECT_EQ(root.nStartRec, 5);
  EXPECT_EQ(root.cSeekExp, "'A'");
  EXPECT_EQ(root.cWhileExp, "ID<>'Z'");
  EXPECT_EQ(root.cFilterExp, "F");
  EXPECT_EQ(root.cJoinType, "1");
  ASSERT_EQ(root.ChildTables().size(), 2u);
  const auto& o = *root.ChildTables()[0];
  EXPECT_EQ(o.cAbsName, "Orders");
  // The import sets both links on each child: the parent for the relation, and the data source
  // handed down from the root.
  EXPECT_EQ(o.Parent(), &root);
  EXPECT_EQ(o.DataSource(), &section_);
  EXPECT_EQ(o.cRelationExp, "Orders.Custid");
  ASSERT_EQ(o.ChildTables().size(), 1u);
  EXPECT_EQ(o.ChildTables()[0]->cAbsName, "Items");
  EXPECT_EQ(root.ChildTables()[1]->cAbsName, "Notes");
}

TEST_F(Tables, ImportCfgRefusesBadInput) {
  TableDef ok{Fields("DBFNTX", "a.dbf", "A"), {}};
  TableDef unknownChild{Fields("DBFNTX", "a.dbf", "A"), {{"kwNoSuchTable", ok}}};
  // Each round wraps the previous definition as the only child of a new one. Going two beyond the
  // limit makes the tree too deep whatever value the constant has.
  TableDef deep = ok;
  for (int i = 0; i < kw::kMaxTableDepth + 2; ++i)
    deep = TableDef{ok.fields, {{"kwRDDTable", deep}}};
  struct Case {
    const char* what;
    std::string bytes;
    std::string expectedText;  // start of the error's description, "" for any
  };
  // The cut after 20 bytes falls inside the first record, whose header alone takes 12. The count
  // of 99999 has no child bytes behind it, so the reader must stop at the end of the file instead
  // of trusting the number.
  const Case cases[] = {
      {"unknown child class", unknownChild.Bytes(), kw::kwLangString(4035) + "kwNoSuchTable"},
      {"truncated record", ok.Bytes().substr(0, 20), ""},
      {"count beyond the file", Record(ok.fields) + "99999", ""},
      {"nested too deeply", deep.Bytes(), ""},
  };
  for (const Case& c : cases) {
    const std::string path = WriteFile("bad.rpt", c.bytes);
    kw::ReportFile file(path);
    kw::kwRDDTable root;
    rt::Value broken;
    // The value that broke the sequence is kept, because a plain false from ImportCfg would
    // otherwise look the same as a raised error.
    const bool read = rt::Sequence([&] { return root.ImportCfg(file, rt::Value()); },
                                   [&](const rt::Value& v) {
                                     broken = v;
                                     return false;
                                   });
    EXPECT_FALSE(read) << c.what;
    auto error = rt::AsError(broken);
    ASSERT_TRUE(error) << c.what;
    if (!c.expectedText.empty()) {
      EXPECT_EQ(error->description, c.expectedText) << c.what;
    }
  }
}

TEST_F(Tables, OverridesReplaceOnlyWhatTheRowHolds) {
  struct Case {
    const char* what;
    rt::Value overrides;
    const char *table, *index, *tag, *driver;
  };
  // A row holds the name, then table, index, tag and driver. Missing or NIL elements keep the
  // defined value, the name is compared without case or surrounding blanks, and only the first
  // matching row counts. Elements that are not rows are passed over.
  const Case cases[] = {
      {"two elements", rt::Array::Of({rt::Array::Of({"Cust", "new.dbf"})}), "new.dbf", "c.ntx", "T",
       "DBFNTX"},
      {"nil keeps",
       rt::Array::Of({rt::Array::Of({" cust ", rt::Value(), "n.ntx", rt::Value(), "DBFCDX"})}),
       "c.dbf", "n.ntx", "T", "DBFCDX"},
      {"first row wins",
       rt::Array::Of({rt::Array::Of({"CUST", "1.dbf"}), rt::Array::Of({"CUST", "2.dbf"})}), "1.dbf",
       "c.ntx", "T", "DBFNTX"},
      {"other name", rt::Array::Of({rt::Array::Of({"Orders", "o.dbf"})}), "c.dbf", "c.ntx", "T",
       "DBFNTX"},
      {"not rows", rt::Array::Of({"Cust", int32_t{3}}), "c.dbf", "c.ntx", "T", "DBFNTX"},
  };
  for (const Case& c : cases) {
    kw::kwRDDTable t(nullptr, "DBFNTX", "c.dbf");
    t.cAbsName = "Cust";
    t.cNtx = "c.ntx";
    t.cNtxTag = "T";
    t.ApplyOverrides(c.overrides);
    EXPECT_EQ(t.cTable, c.table) << c.what;
    EXPECT_EQ(t.cNtx, c.index) << c.what;
    EXPECT_EQ(t.cNtxTag, c.tag) << c.what;
    EXPECT_EQ(t.cDriver, c.driver) << c.what;
    // Without a server in the row, no area is taken over and the table remains unopened.
    EXPECT_EQ(t.nArea, 0) << c.what;
  }
}

TEST_F(Tables, HostAreaIsUsedNeverClosedAndRestored) {
  const std::string custPath = MakeTable("cust.dbf", {{"ID", 'C', 3, 0}}, {{"A"}, {"B"}, {"C"}});
  const std::string ordPath = MakeTable("ord.dbf", {{"ID", 'C', 3, 0}}, {{"A"}, {"C"}});
  auto server =
      std::make_shared<rdd::DataServer>(std::vector<rt::Value>{custPath, true, true, "DBFNTX"});
  ASSERT_TRUE(server->Used());
  rdd::DbSelectArea(0);
  ASSERT_TRUE(rdd::DbUseArea(false, "DBFNTX", ordPath, "HOSTORD", true, false));
  ASSERT_TRUE(rdd::OrdCreate((dir_ / "ordid.ntx").string(), "", "ID"));
  const int custArea = server->Area();
  rdd::DbSelectArea(custArea);
  ASSERT_TRUE(rdd::OrdCreate((dir_ / "custid.ntx").string(), "", "ID"));
  // The host's relation, its order and its position on record 2 are the state that must survive
  // the table's use of the area.
  ASSERT_TRUE(rdd::DbSetRelation("HOSTORD", rt::MacroCompile("{||ID}"), "ID"));
  rdd::DbGoto(2);
  const int selected = rdd::Select();

  // This file does not exist. The test can only succeed if the table works in the host's area and
  // does not try to open its own file.
  kw::kwRDDTable t(&section_, "DBFNTX", "ignored.dbf");
  t.cAbsName = "Cust";
  // The host's server is the sixth element of the row; the NIL elements before it leave the
  // definition alone.
  t.ApplyOverrides(rt::Array::Of({rt::Array::Of({"CUST", rt::Value(), rt::Value(), rt::Value(),
                                                 rt::Value(), rt::Value(rt::ObjectRef(server))})}));
  EXPECT_EQ(t.nArea, custArea);
  EXPECT_TRUE(t.IsHostArea());
  EXPECT_TRUE(t.Connect2Source(nullptr, "", ""));
  t.PrepareData(true);
  t.PrepareData(false, "", false, "ID='C'");  // never set on the host's area
  EXPECT_TRUE(t.GoTop());
  EXPECT_EQ(t.BuildOptimizedFilter("Cust.Id='A'"), "");
  t.SkipNext(true);
  t.Close(true);

  // GoTop and SkipNext have moved the record pointer by now, so the values below hold only because
  // the table puts the host's state back. The area itself must still be open, as the host owns it.
  EXPECT_EQ(rdd::Select(), selected);
  EXPECT_TRUE(server->Used());
  rdd::DbSelectArea(custArea);
  EXPECT_EQ(rdd::RecNo(), 2u);
  EXPECT_EQ(rdd::IndexOrd(), 1);
  EXPECT_EQ(rdd::DbRelation(1), "ID");
  EXPECT_EQ(rdd::Alias(rdd::DbRSelect(1)), "HOSTORD");
  EXPECT_EQ(rdd::DbFilter(), "");
  EXPECT_EQ(section_.removed, std::vector<std::string>{"CUST"});
}

// --- connection ----------------------------------------------------------------------------

TEST_F(Tables, ConnectLooksInTheDataThenStoredThenReportFolder) {
  // The stored folder and the data folder both lack the file, so only the last place searched can
  // supply it. The file on disk also differs in case from the stored name.
  fs::create_directories(dir_ / "rpt");
  const std::string inRpt = MakeTable("rpt/Cust.DBF", {{"ID", 'C', 3, 0}}, {{"A"}});
  (void)inRpt;
  kw::kwRDDTable t(&section_, "DBFNTX", "c:\\nowhere\\CUST.dbf");
  t.cAbsName = "Cust";
  EXPECT_TRUE(t.Connect2Source(nullptr, (dir_ / "wrong").string(), (dir_ / "rpt").string() + "/"));
  EXPECT_TRUE(t.Connected());
  // A search that succeeds in a later folder is silent; neither a message nor the locator appears.
  EXPECT_TRUE(MessageBoxTexts().empty());
  EXPECT_TRUE(locator_.captions.empty());
  t.Close(true);
  EXPECT_FALSE(t.Connected());
}

TEST_F(Tables, MissingTableShowsTheMessageThenPrompts) {
  const std::string other = MakeTable("elsewhere.dbf", {{"ID", 'C', 3, 0}}, {{"A"}});
  struct Case {
    const char* what;
    std::vector<std::string> chosen;
    bool connected;
  };
  // The first file offered in the second case does not exist, so validation must refuse it before
  // the good one is taken, all within one prompt.
  const Case cases[] = {
      {"cancelled", {}, false},
      {"located", {(dir_ / "nofile.dbf").string(), other}, true},
  };
  for (const Case& c : cases) {
    desktop_->ClearRecords();
    locator_ = ScriptedLocator();
    locator_.files = c.chosen;
    kw::kwRDDTable t(&section_, "DBFNTX", "cust.dbf");
    t.cAbsName = "Cust";
    // The result is false even when the user locates the table, since it reports that the
    // definition as stored could not be opened. Whether the table can be used is told by
    // Connected.
    EXPECT_FALSE(t.Connect2Source(nullptr, "", dir_.string())) << c.what;
    EXPECT_EQ(t.Connected(), c.connected) << c.what;
    const auto texts = MessageBoxTexts();
    ASSERT_FALSE(texts.empty()) << c.what;
    // The message names the file in upper case in the report folder, the last place searched.
    EXPECT_EQ(texts.front(), kw::kwLangString(kw::kOpenTableText) + (dir_ / "CUST.DBF").string())
        << c.what;
    ASSERT_EQ(locator_.captions.size(), 1u) << c.what;
    EXPECT_EQ(locator_.captions[0], kw::kwLangString(4015) + ": CUST.DBF") << c.what;
    t.Close(true);
  }
}

TEST_F(Tables, ProductionIndexIsTakenAndABadTagIsDropped) {
  const std::string path = MakeTable("cust.dbf", {{"ID", 'C', 3, 0}}, {{"B"}, {"A"}}, "DBFCDX");
  rdd::DbSelectArea(0);
  ASSERT_TRUE(rdd::DbUseArea(false, "DBFCDX", path, "MK", false, false));
  // The bag takes the table's base name, which makes it the production index that the driver looks
  // for.
  ASSERT_TRUE(rdd::OrdCreate((dir_ / "cust.cdx").string(), "BYID", "ID"));
  rdd::DbCloseArea();
  const std::string bag = (dir_ / "cust.cdx").string();
  struct Case {
    const char* what;
    std::string index;
    const char* tag;
    bool result;
    const char* tagAfter;
    int order;
  };
  // Leaving the index name empty still ends with cust.cdx in cNtx. Without a tag the natural order
  // stays, shown as 0; a known tag becomes order 1. An unknown tag makes the result false and is
  // cleared, but the table remains open with its index.
  const Case cases[] = {
      {"no index named", "", "", true, "", 0},
      {"tag named", "", "BYID", true, "BYID", 1},
      {"bad tag in the production index", bag, "NOSUCH", false, "", 0},
  };
  for (const Case& c : cases) {
    kw::kwRDDTable t(&section_, "DBFCDX", path);
    t.cAbsName = "Cust";
    t.cNtx = c.index;
    t.cNtxTag = c.tag;
    EXPECT_EQ(t.Connect2Source(nullptr, "", ""), c.result) << c.what;
    EXPECT_TRUE(rt::EqualsNoCase(kw::ParseName(t.cNtx), "CUST.CDX")) << c.what << t.cNtx;
    EXPECT_EQ(t.cNtxTag, c.tagAfter) << c.what;
    // IndexOrd reports on the selected area, so the table's own area has to be selected first.
    rdd::DbSelectArea(t.nArea);
    EXPECT_EQ(rdd::IndexOrd(), c.order) << c.what;
    t.Close(true);
  }
}

// --- navigation ----------------------------------------------------------------------------

TEST_F(Tables, ChildrenGiveRowsByJoinType) {
  struct Case {
    const char* what;
    const char *joinOrders, *joinNotes;
    std::vector<std::string> rows;
  };
  // With two one-to-many children, Notes stands on x while Orders runs through 1, 2 and 3. Orders
  // then reads blank as Notes moves to y, so the children do not form a full product. A one-to-one
  // child stays on its first match and adds no rows, which is why Orders remains 1 in the second
  // case.
  const Case cases[] = {
      {"two one-to-many", "0", "0", {"A:1,x", "A:2,x", "A:3,x", "A:,y", "B:,"}},
      {"one-to-one first", "1", "0", {"A:1,x", "A:1,y", "B:,"}},
      {"both one-to-one", "1", "1", {"A:1,x", "B:,"}},
  };
  for (const Case& c : cases) {
    MakeTree(c.joinOrders, c.joinNotes);
    EXPECT_EQ(Rows(), c.rows) << c.what;
    // The files are erased because the next round creates them again under the same names, and
    // they must be closed before that.
    cust_->Close(true);
    fs::remove(dir_ / "cust.dbf");
    fs::remove(dir_ / "orders.dbf");
    fs::remove(dir_ / "notes.dbf");
  }
}

TEST_F(Tables, StartRecordSeekAndWhileDecideTheFirstRecord) {
  auto t = Open(MakeTable("c.dbf", {{"ID", 'C', 3, 0}}, {{"D"}, {"B"}, {"A"}, {"E"}, {"C"}, {"F"}}),
                "C");
  section_.tables = {t.get()};
  struct Case {
    const char* what;
    int32_t start;
    const char* seek;
    bool index;
    const char* expected;  // "" at the end
  };
  // In record order the table holds D, B, A, E, C, F, so record 5 is C and wins over the seek for
  // A. A seek needs an index and is otherwise ignored, giving the first record D. BB lies between
  // B and C, so the soft seek stops on C. A key after F, or a record number beyond 6, leaves the
  // table at its end.
  const Case cases[] = {
      {"start record wins over seek", 5, "'A'", true, "C"},
      {"seek without an index", 0, "'B'", false, "D"},
      {"soft seek", 0, "'BB'", true, "C"},
      {"seek beyond the last key", 0, "'Z'", true, ""},
      {"start beyond the table", 99, "", false, ""},
  };
  for (const Case& c : cases) {
    // The index calls work on the selected area, so this must come before the list is cleared and
    // the new index is made.
    rdd::DbSelectArea(t->nArea);
    rdd::OrdListClear();
    t->cTempNtx.clear();
    if (c.index) {
      ASSERT_TRUE(t->CreateSortNTX("ID", false));
    }
    t->nStartRec = c.start;
    t->cSeekExp = c.seek;
    // The seek text is compiled here, so changing cSeekExp has no effect on GoTop until this runs
    // again.
    t->InitExpressions(section_);
    const bool found = t->GoTop();
    EXPECT_EQ(found, *c.expected != 0) << c.what;
    if (found) {
      EXPECT_EQ(Text(*t, 1), c.expected) << c.what;
    }
    t->DeleteTempNtx();
  }
  EXPECT_TRUE(errorDialogs_.empty());
}

TEST_F(Tables, WhileExpressionThatIsNoLogicalIsReportedAndDropped) {
  auto t =
      Open(MakeTable("c.dbf", {{"N", 'N', 3, 0}}, {{int32_t{1}}, {int32_t{2}}, {int32_t{3}}}), "C");
  section_.tables = {t.get()};
  // Numeric, so it compiles but cannot answer whether to go on. It is reported once, and the table
  // then reads all three rows as if it had no while expression.
  t->cWhileExp = "C.N * 2";
  t->InitExpressions(section_);
  ASSERT_EQ(errorDialogs_.size(), 1u);
  EXPECT_NE(errorDialogs_[0].find(kw::kwLangString(4030) + "C.N * 2"), std::string::npos);
  int rows = 0;
  if (t->GoTop()) do
      ++rows;
    while (t->SkipNext(true));
  EXPECT_EQ(rows, 3);

  // This setter takes effect without another InitExpressions. The values 1 and 2 pass and 3 ends
  // the reading, giving two rows.
  t->SetWhileExpression("C.N < 3");
  rows = 0;
  if (t->GoTop()) do
      ++rows;
    while (t->SkipNext(true));
  EXPECT_EQ(rows, 2);
}

// A table without a while expression holds its while block for "always" and does not run it at
// every step; it reads the rows a while expression that is always true reads.
TEST_F(Tables, NoWhileExpressionReadsAsAnAlwaysTrueOne) {
  auto t = Open(MakeTable("c.dbf", {{"N", 'N', 3, 0}},
                          {{int32_t{1}}, {int32_t{2}}, {int32_t{3}}, {int32_t{4}}}),
                "C");
  section_.tables = {t.get()};
  struct Case {
    const char* text;
    int rows;
  };
  // One table is used for every case, so the empty text after C.N < 3 also checks that the earlier
  // block is gone. With .F. the first GoTop already fails.
  const Case cases[] = {{"", 4}, {".T.", 4}, {"C.N > 0", 4}, {"C.N < 3", 2}, {"", 4}, {".F.", 0}};
  for (const Case& c : cases) {
    t->SetWhileExpression(c.text);
    int rows = 0;
    if (t->GoTop()) do
        ++rows;
      while (t->SkipNext(true));
    EXPECT_EQ(rows, c.rows) << c.text;
    // The end is also reported when the while expression stopped the reading: with C.N < 3 the
    // table still has records behind the current one.
    EXPECT_TRUE(t->Eof()) << c.text;
  }
  EXPECT_TRUE(errorDialogs_.empty());
}

TEST_F(Tables, BookmarksAndSkipPriorReturnTheWholeTree) {
  MakeTree("0", "1");
  ASSERT_TRUE(cust_->GoTop());
  ASSERT_TRUE(cust_->SkipNext(true));  // A:2,x
  // The bookmark covers the children as well, so it can bring back the order shown beside the
  // customer and not only the customer.
  const rt::Array mark = cust_->GetBookMark();
  EXPECT_EQ(Text(*orders_, 2), "2");
  ASSERT_TRUE(cust_->SkipNext(true));  // A:3,x
  // Returns from A:3 to A:2 by restoring saved positions, and the next SkipNext goes forward to
  // A:3 again.
  cust_->SkipPrior();
  EXPECT_EQ(Text(*orders_, 2), "2");
  ASSERT_TRUE(cust_->SkipNext(true));
  ASSERT_TRUE(cust_->SkipNext(true));  // B
  EXPECT_EQ(Text(*cust_, 1), "B");
  // The tree has moved on to customer B, whose orders are empty, so both the root and the child
  // have to be repositioned.
  cust_->GotoBookMark(mark);
  EXPECT_EQ(Text(*cust_, 1), "A");
  EXPECT_EQ(Text(*orders_, 2), "2");
  // Position 0 is not a field; on customer A, the first record, it gives 1.
  EXPECT_EQ(cust_->FieldGet(0).AsLong(), 1);
  // A value that is not a bookmark is refused with false instead of raising an error.
  EXPECT_FALSE(cust_->GotoBookMark(rt::Value("junk")));
}

TEST_F(Tables, SavingStepKeepsEveryTableWhereItStoodBeforeTheStep) {
  // Orders (one-to-many) before Notes (one-to-one): the step on which Orders is exhausted saves
  // every position before anything moves, so one step back shows the last row again.
  MakeTree("0", "1");
  ASSERT_TRUE(cust_->GoTop());
  ASSERT_TRUE(cust_->SkipNext(true));
  ASSERT_TRUE(cust_->SkipNext(true));  // A:3,x
  // Within this single step Orders runs out first and only then does the root move. If Orders had
  // been saved after it ran out, going back would show customer A with a blank order instead of 3.
  ASSERT_TRUE(cust_->SkipNext(true));  // B
  EXPECT_EQ(Text(*cust_, 1), "B");
  cust_->SkipPrior();
  EXPECT_EQ(Text(*cust_, 1), "A");
  EXPECT_EQ(Text(*orders_, 2), "3");
  EXPECT_EQ(Text(*notes_, 2), "x");
}

TEST_F(Tables, RelationThatDoesNotCompileLeavesTheChildEmpty) {
  MakeTree();
  // The trailing plus makes the parent key impossible to compile, while the relation of Notes
  // stays intact.
  orders_->cParentExp = "Cust.Id +";
  errorDialogs_.clear();
  cust_->InitExpressions(section_);
  ASSERT_EQ(errorDialogs_.size(), 1u);
  EXPECT_NE(
      errorDialogs_[0].find(kw::kwLangString(4031) + "Cust " + kw::kwLangString(4001) + " Orders"),
      std::string::npos);
  const auto rows = Rows();
  ASSERT_FALSE(rows.empty());
  // Only the child with the broken relation reads blank; Notes still follows the customer and
  // shows x.
  EXPECT_EQ(rows[0], "A:,x");
}

// --- temporary indexes and the optimised filter and sort ------------------------------------

TEST_F(Tables, EachRunDropsThePreviousTemporaryIndex) {
  MakeTree();
  // MakeTree has already prepared the data once, so the first temporary index exists at this
  // point.
  const std::string first = orders_->cTempNtx;
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(fs::exists(first));
  // The temporary index is kept apart from the definition, so preparing a run does not alter the
  // index and tag that belong to the table.
  EXPECT_EQ(orders_->cNtx, "");
  EXPECT_EQ(orders_->cNtxTag, "");
  cust_->PrepareData(false);
  const std::string second = orders_->cTempNtx;
  EXPECT_NE(second, first);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(fs::exists(second));
  cust_->Close(true);
  EXPECT_FALSE(fs::exists(second));
}

TEST_F(Tables, NoTemporaryIndexFileIsAnErrorNotADroppedSort) {
  auto t = Open(MakeTable("c.dbf", {{"ID", 'C', 3, 0}}, {{"B"}, {"A"}}), "C");
  // Points temporary files at a folder that does not exist, so the index file cannot be created.
  WriteIni("[Environment]\nTempPath=" + (dir_ / "missing").string() + "\n");
  rdd::DbSelectArea(t->nArea);
  rt::ErrorRef raised;
  // The error and a plain false are kept apart, since false alone would let a run continue
  // unsorted without notice.
  const bool sorted = rt::Sequence([&] { return t->CreateSortNTX("ID", false); },
                                   [&](const rt::Value& v) {
                                     raised = rt::AsError(v);
                                     return false;
                                   });
  EXPECT_FALSE(sorted);
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->genCode, rt::EG_CREATE);
  EXPECT_NE(raised->fileName.find("missing"), std::string::npos);
  // The name stays empty after the failure, so it does not claim an index file that was never
  // made.
  EXPECT_EQ(t->cTempNtx, "");
}

TEST_F(Tables, OptimisedFilterTranslatesAndTestsOrDeclines) {
  const std::string path = MakeTable("cust.dbf", {{"NAME", 'C', 5, 0}}, {{"X"}, {"Y"}}, "DBFCDX");
  struct Case {
    const char* what;
    const char* driver;
    const char* ownFilter;
    const char* filter;
    const char* expected;
  };
  // An empty answer means the table declined and the filter has to be applied elsewhere. It
  // declines when a name belongs to another table, when the text does not compile, when the driver
  // is not a CDX one, and when the table has a filter of its own.
  const Case cases[] = {
      {"translated", "DBFCDX", "", "Cust.Name = 'X'", "NAME = 'X' "},
      {"other table", "DBFCDX", "", "Cust.Name = 'X' .and. Orders.Total > 1", ""},
      {"does not compile", "DBFCDX", "", "Cust.Name = ", ""},
      {"not a CDX driver", "DBFNTX", "", "Cust.Name = 'X'", ""},
      {"own filter", "DBFCDX", "NAME='Y'", "Cust.Name = 'X'", ""},
  };
  for (const Case& c : cases) {
    kw::kwRDDTable t(&section_, c.driver, path);
    ASSERT_TRUE(t.Use(true, true, false));
    t.cAbsName = "Cust";
    t.cFilterExp = c.ownFilter;
    const int selected = rdd::Select();
    EXPECT_EQ(t.BuildOptimizedFilter(c.filter), c.expected) << c.what;
    // Trying out the expression must leave no trace: the same area is selected afterwards, and no
    // filter remains set until PrepareData is given one.
    EXPECT_EQ(rdd::Select(), selected) << c.what;
    rdd::DbSelectArea(t.nArea);
    EXPECT_EQ(rdd::DbFilter(), "") << c.what;
    rdd::DbSelectArea(selected);
    t.Close(true);
  }
}

TEST_F(Tables, OptimisedFilterAndSortApplyOnTheRoot) {
  auto t = Open(MakeTable("cust.dbf", {{"NAME", 'C', 5, 0}, {"AMOUNT", 'N', 10, 2}},
                          {{"b", 1.0}, {"A", 2.0}, {"a", 3.0}, {"C", 4.0}}, "DBFCDX"),
                "Cust", "DBFCDX");
  auto child = Open(MakeTable("o.dbf", {{"X", 'C', 1, 0}}, {}), "Orders");
  t->AddChild(child);
  // The second order is descending, which wraps its key in descend. Both parts are character keys
  // and can therefore be joined with a plus.
  const std::string key =
      t->BuildOptimizedSort({kw::kwSortOrder("CUST.NAME"), kw::kwSortOrder("Cust.Amount", true)});
  EXPECT_EQ(key, "upper(NAME)+descend(kwNum2Str(AMOUNT,10,2))");
  // A sort on a child's field cannot become an index of the root, so the answer is empty, as it is
  // for an empty list.
  EXPECT_EQ(t->BuildOptimizedSort({kw::kwSortOrder("Orders.X")}), "");
  EXPECT_EQ(t->BuildOptimizedSort({}), "");
  const std::string filter = t->BuildOptimizedFilter("Cust.Name <> 'C'");
  ASSERT_FALSE(filter.empty());
  t->PrepareData(false, key, false, filter);
  std::vector<double> amounts;
  if (t->GoTop()) do
      amounts.push_back(t->FieldGet(2).AsDouble());
    while (t->SkipNext(true));
  // C is filtered out. A and a share the same upper-case key, so the amount decides between them
  // in descending order, 3 before 2, and b with 1 follows.
  EXPECT_EQ(amounts, (std::vector<double>{3.0, 2.0, 1.0}));
}

TEST_F(Tables, AutoSelectRelationPrefersACommonFieldName) {
  struct Case {
    const char* what;
    std::vector<rdd::FieldDef> parent, child;
    bool result;
    const char *relation, *parentKey;
  };
  // In the first case ID is chosen although CUSTID stands first in the parent. Without a common
  // name the first field of each table is filled in as a proposal, and the result false tells that
  // it is only a guess.
  const Case cases[] = {
      {"common name",
       {{"CUSTID", 'C', 3, 0}, {"ID", 'C', 3, 0}},
       {{"ID", 'C', 3, 0}, {"NAME", 'C', 3, 0}},
       true,
       "Child.Id",
       "Parent.Id"},
      {"none in common",
       {{"A", 'C', 3, 0}},
       {{"B", 'C', 3, 0}, {"C", 'C', 3, 0}},
       false,
       "Child.B",
       "Parent.A"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A number in the file names keeps the tables of one round from colliding with those of the
    // next.
    const std::string suffix = std::to_string(++n);
    auto parent = Open(MakeTable("p" + suffix + ".dbf", c.parent, {}), "Parent");
    auto child = Open(MakeTable("c" + suffix + ".dbf", c.child, {}), "Child");
    parent->AddChild(child);
    EXPECT_EQ(child->AutoSelectRelation(), c.result) << c.what;
    EXPECT_EQ(child->cRelationExp, c.relation) << c.what;
    EXPECT_EQ(child->cParentExp, c.parentKey) << c.what;
    // A root has no relation to choose, so it answers true.
    EXPECT_TRUE(parent->AutoSelectRelation());
    parent->Close(true);
  }
}

// --- closing -------------------------------------------------------------------------------

TEST_F(Tables, CloseWithoutChildrenDetachesThemOpen) {
  MakeTree();
  // Both numbers are noted before closing, so the areas can be checked afterwards without relying
  // on what the tables still report.
  const int orderArea = orders_->nArea;
  const int custArea = cust_->nArea;
  // With false the children are released and not closed: they lose their parent but keep their
  // areas, and closing them becomes the task of whoever holds them.
  cust_->Close(false);
  EXPECT_TRUE(cust_->ChildTables().empty());
  EXPECT_EQ(orders_->Parent(), nullptr);
  EXPECT_FALSE(rdd::Alias(orderArea).empty());
  EXPECT_TRUE(rdd::Alias(custArea).empty());
  EXPECT_TRUE(orders_->Connected());
}

TEST_F(Tables, DeleteTableErasesTheWorkTable) {
  // Only a work table the engine made is erased; any other table is closed and kept.
  for (const bool engineFiles : {true, false}) {
    // Created anew for each round, because the first round erases the file.
    const std::string path = MakeTable("work.dbf", {{"ID", 'C', 3, 0}}, {{"A"}});
    kw::kwRDDTable t(nullptr, "DBFNTX", path);
    // The mark is what permits erasing. Without it DeleteTable only closes, so a user's table
    // passed in by mistake keeps its file.
    if (engineFiles) t.MarkEngineFiles();
    ASSERT_TRUE(t.Use(false, false, false));
    t.DeleteTable();
    EXPECT_EQ(fs::exists(path), !engineFiles);
    EXPECT_FALSE(t.Connected());
  }
}

}  // namespace
}  // namespace kwtest
