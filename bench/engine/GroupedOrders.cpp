/*
 * Generates the input of the grouped list: a DBF of order lines and a report definition that
 * groups, formats and totals them. The two functions share no state and can run in either order,
 * but they are tied by names: the report opens orders.dbf as Orders and its expressions use the
 * column names of the table. A renamed column must therefore change in both. Neither creates the
 * folder, and failure comes back as false or an empty path.
 */
#include "GroupedOrders.h"

#include <cstdint>
#include <fstream>
#include <utility>
#include <vector>

#include "ReportObjects.h"
#include "ReportWriter.h"
#include "core/ReportFile.h"
#include "platform/rdd/Db.h"
#include "platform/runtime/Value.h"

namespace kwbench {

namespace fs = std::filesystem;
using namespace kwwriter;

bool WriteOrders(const fs::path& folder, int records, bool shuffled) {
  const std::string file = (folder / "orders.dbf").string();
  if (!rdd::DbCreate(file,
                     {{"CUST", 'C', 12, 0},
                      {"ITEM", 'C', 10, 0},
                      {"DAY", 'D', 8, 0},
                      {"QTY", 'N', 5, 0},
                      {"PRICE", 'N', 9, 2},
                      {"OK", 'L', 1, 0}},
                     "DBFNTX"))
    return false;
  if (!rdd::DbUseArea(true, "DBFNTX", file, "GEN", false, false)) return false;
  uint32_t seed = 7;
  // A linear congruential generator on wrapping 32-bit arithmetic; the upper 16 bits are the
  // result. The fixed seed makes the shuffle the same on each run, and the first value is 52332.
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  std::vector<int> order(records);
  for (int i = 0; i < records; ++i) order[i] = i;
  // Swaps each position, from the last down, with one at or before it. The array stays a
  // permutation, so the shuffled table holds the same records as the ordered one.
  if (shuffled)
    for (int i = records - 1; i > 0; --i) std::swap(order[i], order[next() % (i + 1)]);
  bool ok = true;
  for (int i : order) {
    if (!rdd::DbAppend()) {
      ok = false;
      break;
    }
    // Records 0 to 51 get C100000, record 52 starts C100001. Starting at 100000 keeps the numbers
    // equally long, so text order matches numeric order.
    const int cust = i / 52;
    rdd::FieldPut(1, rt::Value("C" + std::to_string(100000 + cust)));
    // The number is not padded, so sorting on ITEM gives text order: I10 comes before I2.
    rdd::FieldPut(2, rt::Value("I" + std::to_string(i)));
    // The day never exceeds 28, so every month and day pair is a valid date. Record 30 gives July
    // 3.
    rdd::FieldPut(3, rt::Value(rt::Date::FromYmd(2024, i % 12 + 1, i % 28 + 1)));
    rdd::FieldPut(4, rt::Value(int32_t{i % 17 + 1}));
    // Multiples of 1.25 from 0 to 498.75, exact in two decimals.
    rdd::FieldPut(5, rt::Value(1.25 * (i % 400)));
    rdd::FieldPut(6, rt::Value(i % 3 == 0));
  }
  rdd::DbCloseArea();
  return ok;
}

std::string WriteGroupedReport(const fs::path& folder, bool pageCount, bool sorted) {
  SectionSpec s;
  s.fields = SectionFields();
  DataSourceSpec source;
  source.root.file = "orders.dbf";
  source.root.alias = "Orders";
  if (sorted) {
    source.optimizeSort = true;
    source.sort = {{"Orders.CUST", false}, {"Orders.ITEM", false}};
  }
  SetDataSource(s, source);
  s.groups = {{"Cust", "Orders.CUST"}};
  // CustQty and CustCount are scoped to the Cust group and feed its footer; TotalQty is scoped to
  // the report and feeds the summary.
  s.variables = {VariableRecord("CustQty", "Cust", 1, "0", "CustQty + Orders.QTY"),
                 VariableRecord("CustCount", "Cust", 2, "0", "CustCount + 1"),
                 VariableRecord("TotalQty", "Report", 3, "0", "TotalQty + Orders.QTY")};
  const std::string pageText = pageCount
                                   ? "'Page ' + LTrim(Str(PgNo())) + ' of ' + LTrim(Str(PgCount()))"
                                   : "'Page ' + LTrim(Str(PgNo()))";
  s.bands = {
      MakeBand(kPageHeader, 30,
               {TextObject("Order list", {0, 5, 300, 20}),
                FieldObject("DToC(Date())", "", {320, 5, 120, 20}),
                FieldObject(pageText, "", {500, 5, 200, 20})}),
      MakeBand(GroupHeader(1), 25,
               {FieldObject("'Customer ' + Trim(Orders.CUST)", "", {0, 2, 300, 20}, BoldFont())}),
      MakeBand(
          kDetail, 18,
          {FieldObject("Orders.ITEM", "", {20, 0, 100, 18}),
           FieldObject("Orders.DAY", "", {130, 0, 90, 18}),
           FieldObject("Orders.QTY", "9999", {230, 0, 60, 18}, {}, Aligned(kAlignRight)),
           FieldObject("Orders.PRICE", "999,999.99", {300, 0, 100, 18}, {}, Aligned(kAlignRight)),
           FieldObject("Orders.QTY * Orders.PRICE", "9,999,999.99", {410, 0, 120, 18}, {},
                       Aligned(kAlignRight)),
           FieldObject("If(Orders.OK, 'yes', 'no')", "", {540, 0, 60, 18})}),
      MakeBand(GroupFooter(1), 25,
               {FieldObject("'Items ' + LTrim(Str(CustCount)) + ' sum ' + LTrim(Str(CustQty))", "",
                            {20, 2, 300, 20})}),
      MakeBand(kPageFooter, 25, {LineObject({0, 2, 700, 1})}),
      MakeBand(kSummary, 25,
               {FieldObject("'Total ' + LTrim(Str(TotalQty))", "", {20, 2, 300, 20})}),
  };
  // The page count and sort options select one of four names, such as ofm.rpt or plain_sorted.rpt,
  // so the variants do not overwrite each other.
  const std::string file =
      (folder / (std::string(pageCount ? "ofm" : "plain") + (sorted ? "_sorted" : "") + ".rpt"))
          .string();
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << ReportWriter::Build(MakeReport({s}, pageCount), kw::odbc_key2());
  return out ? file : "";
}

}  // namespace kwbench
