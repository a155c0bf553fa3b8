// What the tests of whole runs share: the kwreport command run as a user runs it, the sample
// reports written by the sample generator, and the reports whose pages are easy to get wrong
// (a field that grows, a cross-tab with its totals over several pages).
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CrossTabRecords.h"
#include "KwCommand.h"
#include "ReportObjects.h"
#include "ReportWriter.h"
#include "platform/rdd/DbfField.h"
#include "platform/runtime/Value.h"

namespace kw::e2e {

// Runs kwreport with `args` in `dir`.
inline CommandOutcome RunCommand(const std::filesystem::path& dir, const std::string& args) {
  return RunKwCommand(dir, args);
}

// Writes the samples and their data into `dir`; false when the generator failed.
inline bool WriteSamples(const std::filesystem::path& dir) {
  const std::string command = std::string("'" KW_SAMPLES "' '") + dir.string() + "' > /dev/null";
  return std::system(command.c_str()) == 0;
}

inline const std::string kPageOfPagesExp =
    "'Page ' + LTrim(Str(PgNo())) + ' of ' + LTrim(Str(PgCount()))";

// items.dbf for GrowingSpec: `n` items; every fifth carries a note of several lines.
inline std::vector<rdd::FieldDef> GrowingFields() {
  return {{"ITEM", 'C', 10, 0}, {"NOTE", 'C', 250, 0}};
}
inline std::vector<std::vector<rt::Value>> GrowingRows(int n) {
  std::vector<std::vector<rt::Value>> rows;
  for (int i = 1; i <= n; ++i) {
    std::string note;
    if (i % 5 == 0)
      for (int w = 1; w <= 6 * (1 + i % 7); ++w) note += "word" + std::to_string(w) + " ";
    rows.push_back({rt::Value("Item" + std::to_string(i)), rt::Value(note)});
  }
  return rows;
}

// "Page N of M" at the top, one item per row with its note in a field that grows, the last
// item of the page in the footer.
inline kwwriter::ReportSpec GrowingSpec() {
  using namespace kwwriter;
  SectionSpec s = TableSection("items.dbf", "Items");
  FieldOptions grow;
  grow.canGrow = true;
  s.bands = {
      MakeBand(kPageHeader, 30, {FieldObject(kPageOfPagesExp, "", {0, 5, 300, 20})}),
      MakeBand(kDetail, 20,
               {FieldObject("Items.ITEM", "", {0, 0, 100, 18}),
                FieldObject("Items.NOTE", "", {110, 0, 150, 18}, {}, grow)}),
      MakeBand(kPageFooter, 20, {FieldObject("'Footer ' + Items.ITEM", "", {0, 0, 200, 18})}),
  };
  return MakeReport({s}, true);
}

// sales.dbf for CrossTabReportSpec: `n` rows over n / 3 items and 3 months, amounts 1.00 to 4.00.
inline std::vector<rdd::FieldDef> SalesFields() {
  return {{"ITEM", 'C', 10, 0}, {"MONTH", 'N', 2, 0}, {"AMOUNT", 'N', 8, 2}};
}
inline std::vector<std::vector<rt::Value>> SalesRows(int n, bool ones = false) {
  std::vector<std::vector<rt::Value>> rows;
  for (int i = 0; i < n; ++i)
    rows.push_back({rt::Value("Item" + std::to_string(100 + i % (n / 3))),
                    rt::Value(int32_t{1 + i % 3}), rt::Value(ones ? 1.0 : 1.0 + i % 4)});
  return rows;
}

// A cross-tab of sales.dbf (items by month) with `aggregate` (1 average ... 5 sum), one row per
// 40 pixels, the column totals and the grand total in the summary band.
inline kwwriter::ReportSpec CrossTabReportSpec(int aggregate) {
  using namespace kwwriter;
  SectionSpec s;
  s.fields = SectionFields();
  s.bands = {
      MakeBand(kPageHeader, 40,
               {FieldObject(kPageOfPagesExp, "", {0, 0, 200, 18}),
                CrossTabFieldObject(kColumnField, "Col.Col", "", {130, 20, 80, 18})}),
      MakeBand(kDetail, 40,
               {CrossTabFieldObject(kRowField, "Row.Row", "", {0, 0, 120, 18}),
                CrossTabFieldObject(kSumField, "Sum.Sum", "", {130, 0, 80, 18})}),
      MakeBand(kSummary, 30,
               {TextObject("Total", {0, 4, 120, 18}),
                CrossTabFieldObject(kTotalField, "Sum.Total", "", {130, 4, 80, 18})}),
  };
  SetCrossTab(s, MakeCrossTab("sales.dbf", "Sales", "Sales.ITEM", "Sales.MONTH", "99",
                              "Sales.AMOUNT", "9999.99", aggregate));
  return MakeReport({s}, true);
}

}  // namespace kw::e2e
