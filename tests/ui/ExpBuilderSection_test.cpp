/*
 * Checks how a section's data source appears to the expression builder. A fake source holds table
 * and field objects that answer their texts through registered accessors, and kwSectionExpSource
 * turns these into table names and field descriptions. The test fills the source, attaches it to a
 * section and then queries the view.
 */
#include "ui/ExpBuilderSection.h"

#include "UiTestEnv.h"
#include "engine/kwBaseSection.h"

namespace kwtest {
namespace {

// A table or field object of a data source: answers its texts by name.
class NamedThing : public rt::Object {
  RT_DECLARE_CLASS()
 public:
  std::string absName, name, table;
  rt::Value sql;
};

// The accessors make the C++ members readable by name, which lets code that knows nothing of
// NamedThing query them through the runtime.
void DescribeNamed(rt::ClassInfo& c) {
  c.Access("cAbsName",
           [](rt::Object& o) { return rt::Value(static_cast<NamedThing&>(o).absName); });
  c.Access("cName", [](rt::Object& o) { return rt::Value(static_cast<NamedThing&>(o).name); });
  c.Access("cTable", [](rt::Object& o) { return rt::Value(static_cast<NamedThing&>(o).table); });
}
RT_DEFINE_CLASS(NamedThing, rt::Object, "UiTestNamedThing", DescribeNamed)

// A field of an SQL table: it also answers oSQLTable.
class SqlField : public NamedThing {
  RT_DECLARE_CLASS()
};
// The class is registered with NamedThing as its base, so only the additional accessor is defined
// here. A plain NamedThing has no oSQLTable, which gives the test both kinds of field.
RT_DEFINE_CLASS(SqlField, NamedThing, "UiTestSqlField", [](rt::ClassInfo& c) {
  c.Access("oSQLTable", [](rt::Object& o) { return static_cast<SqlField&>(o).sql; });
})

class FakeSource : public rt::Object, public kw::SectionDataSource {
 public:
  bool ImportCfg(const kw::SectionReadArgs&) override { return true; }
  bool Connect2Source(gui::Window*, const std::string&, const std::string&) override {
    return true;
  }
  bool PrepareData(bool) override { return true; }
  bool InitExpressions(kw::ExpressionCompiler&, bool) override { return true; }
  bool ExecuteExpressions() override { return true; }
  bool SetTableAttributes(const std::string&, rt::Args) override { return false; }
  void Close() override {}
  // Only the two lists carry test data; the other overrides return fixed answers, or do nothing,
  // to satisfy the interface.
  rt::Array Fields() override { return fields; }
  rt::Array Tables() override { return tables; }
  rt::Array fields = rt::Array::New();
  rt::Array tables = rt::Array::New();
};

// The type parameter decides which accessors the object offers. A table needs only absName, so
// name may be left empty.
template <class T>
rt::Value Thing(const std::string& absName, const std::string& name = {}) {
  auto t = std::make_shared<T>();
  t->absName = absName;
  t->name = name;
  return rt::Value(rt::ObjectRef(t));
}

TEST(ExpBuilderSectionTest, SectionViewListsTheDataSourcesTablesAndFields) {
  auto source = std::make_shared<FakeSource>();
  source->tables.Add(Thing<NamedThing>("Cust"));
  source->tables.Add(Thing<NamedThing>("Remote"));
  source->fields.Add(Thing<NamedThing>("Cust.NAME", "NAME"));
  // A decoy for the FieldsOf check below: its name also begins with "Cust", so a prefix test
  // without the dot would return two fields instead of one.
  source->fields.Add(Thing<NamedThing>("Customers.ID", "ID"));
  auto sqlTable = std::make_shared<NamedThing>();
  sqlTable->table = "dbo_orders";
  auto sqlField = std::make_shared<SqlField>();
  sqlField->absName = "Remote.TOTAL";
  sqlField->name = "TOTAL";
  // The SQL table name is reached in two steps, from the field's oSQLTable to that object's
  // cTable, and is expected as "dbo_orders" although the field's own prefix is "Remote".
  sqlField->sql = rt::Value(rt::ObjectRef(sqlTable));
  source->fields.Add(rt::Value(rt::ObjectRef(sqlField)));

  auto section = std::make_shared<kw::kwBaseSection>();
  section->SetDataSource(source);
  kw::kwSectionExpSource view(*section);

  EXPECT_EQ(view.TableNames(), (std::vector<std::string>{"Cust", "Remote"}));
  const auto fields = view.Fields();
  // Asserted rather than expected, because the lines below index up to fields[2] and would read
  // past the end of a shorter list.
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].absName, "Cust.NAME");
  EXPECT_EQ(fields[0].name, "NAME");
  // A field without oSQLTable has to yield an empty table name rather than an error.
  EXPECT_EQ(fields[0].sqlTable, "");
  EXPECT_EQ(fields[2].sqlTable, "dbo_orders");
  // A table's own fields: the prefix is the name and a dot, so Customers is not Cust.
  const auto cust = view.FieldsOf("Cust");
  ASSERT_EQ(cust.size(), 1u);
  EXPECT_EQ(cust[0].absName, "Cust.NAME");
  EXPECT_TRUE(view.VariableNames().empty());
  // Blank text gives no code block, while a real expression does; this pair tells the two outcomes
  // apart.
  EXPECT_TRUE(view.ExpBlk("   ").IsNil());
  EXPECT_FALSE(view.ExpBlk("1 + 1").IsNil());
  section->SetDataSource(nullptr);
}

}  // namespace
}  // namespace kwtest
