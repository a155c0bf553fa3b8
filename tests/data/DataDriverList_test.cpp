// The data-driver list: built-in DBF drivers, the site's drivers from KWWIN.INI, the SQL row.
#include "data/DataDriverList.h"
#include "DataTestEnv.h"
#include "core/LanguageLibrary.h"

namespace kwtest {
namespace {

using DriverList = DataEnv;

// Copies the current list into plain vectors of text, so that a test can compare whole rows with
// ==. Each row must be an array of texts: description, driver and a third name such as kwRDDTable.
std::vector<std::vector<std::string>> Rows() {
  std::vector<std::vector<std::string>> rows;
  rt::Array list = kw::_GetDS();
  for (const rt::Value& row : list.Items()) {
    std::vector<std::string> texts;
    for (const rt::Value& t : row.AsArray().Items()) texts.push_back(t.AsString());
    rows.push_back(texts);
  }
  return rows;
}

const std::vector<std::string> kCdx = {"Foxpro\t(CDX)", "DBFCDX", "kwRDDTable"};
const std::vector<std::string> kNtx = {"Clipper\t(NTX)", "DBFNTX", "kwRDDTable"};
const std::vector<std::string> kMdx = {"dBase\t(MDX)", "DBFMDX", "kwRDDTable"};

TEST_F(DriverList, WithoutSiteDriversFourRows) {
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], kCdx);
  EXPECT_EQ(rows[1], kNtx);
  EXPECT_EQ(rows[2], kMdx);
  // The description of the last row comes from the language library, so the expected text is
  // looked up there as well.
  EXPECT_EQ(rows[3], (std::vector<std::string>{kw::kwLangString(4200), "", "kwSQLQuery"}));
  // Without this check, a text missing from the library would leave both sides empty and the
  // comparison above would still pass.
  EXPECT_FALSE(rows[3][0].empty());
}

TEST_F(DriverList, SiteDriversStandBetweenTheBuiltinAndTheSqlRows) {
  // Each entry is split at its commas. The empty c adds no row, d gets an empty driver and the
  // default kwRDDTable, e keeps the blank before B, and the fourth part of f is dropped.
  WriteIni(
      "[DataDrivers]\n"
      "a=Archive,DBFXYZ\n"
      "b=My data,DBFCDX,MyTable\n"
      "c=\n"
      "d=Only a description\n"
      "e=A, B,DBFCDX\n"
      "f=W,X,Y,Z\n");
  // The fixture has already started the library, so the list must be built again to take in the
  // new settings. Nine rows are expected: three built-in, five from the site and the SQL row, with
  // none left over from the first build.
  kw::InitKwDataSourceList();
  auto rows = Rows();
  const std::vector<std::vector<std::string>> expected = {
      kCdx,
      kNtx,
      kMdx,
      {"Archive", "DBFXYZ", "kwRDDTable"},
      {"My data", "DBFCDX", "MyTable"},
      {"Only a description", "", "kwRDDTable"},
      {"A", " B", "DBFCDX"},
      {"W", "X", "Y"},
      {kw::kwLangString(4200), "", "kwSQLQuery"},
  };
  EXPECT_EQ(rows, expected);
}

TEST_F(DriverList, TheHostSharesAndReplacesTheList) {
  kw::_GetDS().Add(rt::Value(rt::Array::Of({"Host", "DBFNTX", "kwRDDTable"})));
  EXPECT_EQ(kw::_GetDS().Len(), 5u);  // the same array, not a copy
  // A list with a single row, so it cannot be mistaken for the old one.
  rt::Value mine(rt::Array::Of({rt::Value(rt::Array::Of({"Only", "DBFCDX", "kwRDDTable"}))}));
  EXPECT_TRUE(kw::SetKwDataSourceList(mine).AsArray().SameAs(mine.AsArray()));
  EXPECT_TRUE(kw::_GetDS().SameAs(mine.AsArray()));
}

}  // namespace
}  // namespace kwtest
