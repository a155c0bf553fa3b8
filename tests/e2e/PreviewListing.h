// The report the preview tests open: a page header, one detail line per row of items.dbf and a
// footer with the page number.
#pragma once

#include <string>
#include <vector>

#include "ReportObjects.h"
#include "ReportWriter.h"
#include "platform/rdd/DbfField.h"
#include "platform/runtime/Value.h"

namespace kw::e2e {

// The field of items.dbf.
inline std::vector<rdd::FieldDef> ListingFields() {
  return {{"NAME", 'C', 10, 0}};
}

// Rows "Row1" to "Row<n>".
inline std::vector<std::vector<rt::Value>> ListingRows(int n) {
  std::vector<std::vector<rt::Value>> rows;
  for (int i = 1; i <= n; ++i) rows.push_back({rt::Value("Row" + std::to_string(i))});
  return rows;
}

inline kwwriter::ReportSpec ListingSpec() {
  using namespace kwwriter;
  SectionSpec s = TableSection("items.dbf", "Items");
  s.bands = {
      MakeBand(kPageHeader, 30, {TextObject("Listing", {0, 5, 300, 20})}),
      MakeBand(kDetail, 20, {FieldObject("Items.NAME", "", {20, 0, 150, 18})}),
      MakeBand(kPageFooter, 25,
               {FieldObject("'Footer ' + LTrim(Str(PgNo()))", "", {20, 2, 300, 20})}),
  };
  return MakeReport({s});
}

}  // namespace kw::e2e
