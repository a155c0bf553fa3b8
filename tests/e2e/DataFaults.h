// What the data-fault tests share: a small customer table, a one-section list report over it,
// related child tables, the printed rows of a run, and the kwreport command.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "E2eFixture.h"
#include "KwCommand.h"
#include "platform/rdd/Db.h"

namespace kw::e2e {

class DataFaultsTest : public E2eTest {
 protected:
  using Outcome = CommandOutcome;

  // cust.dbf: ID 1..n, NAME from `names`, CODE "A".."E" by position. With DBFCDX a production
  // index cust.cdx holds the tag BYCODE on CODE.
  void WriteCustomers(const std::vector<std::string>& names, const std::string& driver = "DBFNTX") {
    // A bag left from an earlier table of the same name would be opened with the new one.
    std::filesystem::remove(Path("cust.cdx"));
    std::vector<std::vector<rt::Value>> rows;
    for (size_t i = 0; i < names.size(); ++i)
      rows.push_back({rt::Value(static_cast<int32_t>(i + 1)), rt::Value(names[i]),
                      rt::Value(std::string(1, static_cast<char>('A' + i % 26)))});
    WriteTable("cust.dbf", {{"ID", 'N', 4, 0}, {"NAME", 'C', 10, 0}, {"CODE", 'C', 1, 0}}, rows,
               driver);
    if (driver != "DBFCDX") return;
    const int previous = rdd::Select();
    ASSERT_TRUE(rdd::DbUseArea(true, driver, Path("cust.dbf"), "CDXWRITER", false, false));
    ASSERT_TRUE(rdd::OrdCreate(Path("cust.cdx"), "BYCODE", "CODE"));
    rdd::DbCloseArea();
    rdd::DbSelectArea(previous);
  }

  // A section over cust.dbf (table name Cust) printing `row` per record.
  static kwwriter::SectionSpec CustomerSection(const kwwriter::DataSourceSpec& source,
                                               const std::string& row = "Trim(Cust.NAME)") {
    kwwriter::SectionSpec s;
    s.fields = kwwriter::SectionFields();
    kwwriter::SetDataSource(s, source);
    s.bands = {kwwriter::MakeBand(kwwriter::kDetail, 20,
                                  {kwwriter::FieldObject(row, "", {0, 0, 400, 18})})};
    return s;
  }

  static kwwriter::DataSourceSpec CustomerSource(const std::string& driver = "DBFNTX") {
    kwwriter::DataSourceSpec source;
    source.root.driver = driver;
    source.root.file = "cust.dbf";
    source.root.alias = "Cust";
    return source;
  }

  // The rows of every page of a print run through the PDF printer ("" pages give no rows).
  std::vector<std::string> Printed(KwReport& report, const std::string& pdf = "out.pdf") {
    std::vector<std::string> rows;
    std::filesystem::remove(Path(pdf));
    const std::string file = PrintPdf(report, pdf);
    for (int page = 1; page <= PdfPages(file); ++page)
      for (const std::string& line : PdfPageLines(file, page)) rows.push_back(line);
    return rows;
  }

  // Runs kwreport with `args` in the test's folder.
  Outcome RunCommand(const std::string& args) { return RunKwCommand(dir_, args); }

  // A child of Cust related by ID, one-to-many unless `join` says "1".
  static kwwriter::TableSpec Child(const std::string& file, const std::string& alias,
                                   const std::string& join = "0") {
    kwwriter::TableSpec t;
    t.file = file;
    t.alias = alias;
    t.relation = alias + ".ID";
    t.parentKey = "Cust.ID";
    t.joinType = join;
    return t;
  }
};

}  // namespace kw::e2e
