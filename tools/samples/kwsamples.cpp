// kwsamples [--customers N] [--orders N] FOLDER: writes the sample reports and their data into
// FOLDER (200 customers and 3,000 orders unless told otherwise). The data is generated from a
// fixed seed, so every run of one size writes the same tables:
//   grouped.rpt       orders grouped by customer, item count and sum per customer, a total
//   labels.rpt        customer address labels, two across
//   masterdetail.rpt  customers with their orders through a relation
//   picture.rpt       a customer list under a bitmap logo
//   richtext.rpt      product notes in rich text, and a chart of the monthly sales
//   crosstab.rpt      order amounts by item and month, with item, month and grand totals
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "CrossTabRecords.h"
#include "EmbeddedRecords.h"
#include "ReportObjects.h"
#include "ReportWriter.h"
#include "core/ReportFile.h"
#include "platform/rdd/Db.h"
#include "platform/rdd/WorkAreas.h"
#include "platform/runtime/RuntimeFunctions.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Value.h"

namespace {

namespace fs = std::filesystem;
using namespace kwwriter;

// The sizes of the generated data.
struct Sizes {
  int64_t customers = 200;
  int64_t orders = 3000;
};

// What the pictures of the sums must hold: the largest customer sum and the sum of all orders.
struct Totals {
  double largestCustomer = 0;
  double all = 0;
};

// The picture with its whole part widened (in its own style, grouped by commas or not) so that
// it holds `largest` once rounded to the picture's decimals; unchanged when it holds it already.
std::string Holding(const std::string& picture, double largest) {
  // Example: "9,999,999.99" with 12345678.9 splits into "9,999,999" and ".99"; eight digits are
  // needed and seven are there, so the whole part is rebuilt as "99,999,999" and ".99" is put
  // back.
  const size_t point = picture.find('.');
  const std::string whole = picture.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : picture.substr(point);
  const double scale = std::pow(10.0, fraction.empty() ? 0 : fraction.size() - 1);
  // Rounds to the picture's decimals before the digits are counted: 999.996 with two decimals
  // becomes 1000, which needs four places, not three.
  const double units = std::floor(std::floor(std::abs(largest) * scale + 0.5) / scale);
  const size_t need = units < 1 ? 1 : std::to_string(static_cast<uint64_t>(units)).size();
  const auto have = static_cast<size_t>(std::count(whole.begin(), whole.end(), '9'));
  if (need <= have) return picture;
  const bool grouped = whole.find(',') != std::string::npos;
  std::string wider;
  for (size_t i = 0; i < need; ++i) {
    // A comma goes in wherever a multiple of three digits is still to come: for eight digits,
    // before the third and the sixth.
    if (grouped && i > 0 && (need - i) % 3 == 0) wider += ',';
    wider += '9';
  }
  return wider + fraction;
}

// A small linear congruential generator: the same numbers on every machine.
struct Numbers {
  uint32_t state = 20261226;
  uint32_t Next() { return state = state * 1103515245u + 12345u; }
  // Gives 0 to n - 1; n must be above 0. The lowest eight bits are dropped because in a generator
  // with a power-of-two modulus they repeat after short cycles.
  int Below(int n) { return static_cast<int>((Next() >> 8) % static_cast<uint32_t>(n)); }
};

// WriteData picks from these lists with their lengths written as plain numbers (16, 14, 5, 5 and
// 12). Change a list and its number together, or the pick runs past the end or misses entries.
const char* const kFirst[] = {"Anna", "Ben",   "Clara", "David", "Eva", "Frank", "Greta", "Hugo",
                              "Ida",  "Jonas", "Karin", "Lukas", "Mia", "Noah",  "Olga",  "Paul"};
const char* const kLast[] = {"Adams", "Baker", "Clark", "Davis", "Evans", "Fisher", "Green",
                             "Hill",  "Irwin", "Jones", "King",  "Lewis", "Moore",  "Nash"};
const char* const kStreets[] = {"Oak Street", "Mill Lane", "High Road", "Park Avenue", "Elm Way"};
const char* const kCities[] = {"Springfield", "Riverton", "Lakeside", "Hillview", "Brookfield"};
const char* const kItems[] = {"Desk lamp",  "Office chair", "Notebook",   "Fountain pen",
                              "Stapler",    "Paper ream",   "Desk",       "Bookshelf",
                              "Whiteboard", "Marker set",   "Filing box", "Monitor stand"};

// A sample table being written: opened empty, one record appended per row.
class Table {
 public:
  // Deletes a table left from an earlier run, then creates and opens the new one. If creating or
  // opening fails, open_ stays false, and Good tells the caller later. The append, put and close
  // calls name no work area, so only one Table may be alive at a time.
  Table(const std::string& file, const std::vector<rdd::FieldDef>& fields) {
    fs::remove(file);
    open_ = rdd::DbCreate(file, fields, "DBFNTX") &&
            rdd::DbUseArea(true, "DBFNTX", file, "SAMPLE", false, false);
  }
  ~Table() {
    if (open_) rdd::DbCloseArea();
  }
  // A copy would close the work area a second time.
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Values go by position and must follow the order of the field definitions. A failed append sets
  // failed_ for good, so callers can add all their rows and ask Good once.
  void Add(const std::vector<rt::Value>& row) {
    if (!open_ || !rdd::DbAppend()) {
      failed_ = true;
      return;
    }
    for (size_t i = 0; i < row.size(); ++i) rdd::FieldPut(static_cast<int>(i) + 1, row[i]);
  }
  // Every row written.
  bool Good() const { return open_ && !failed_; }

 private:
  bool open_ = false;
  bool failed_ = false;
};

// Writes the four tables in turn and stops at the first that fails. One generator serves them all,
// so an added or removed draw changes everything generated after it. `totals` is only added to and
// raised, so it must come in as zero.
bool WriteData(const fs::path& dir, const Sizes& sizes, Totals& totals) {
  Numbers n;
  {
    // The block closes this table at its end, before the next one opens under the same SAMPLE
    // alias.
    Table customers((dir / "customers.dbf").string(), {{"CUSTNO", 'N', 6, 0},
                                                       {"NAME", 'C', 30, 0},
                                                       {"STREET", 'C', 30, 0},
                                                       {"CITY", 'C', 20, 0},
                                                       {"ZIP", 'C', 5, 0}});
    for (int64_t c = 1; c <= sizes.customers; ++c) {
      const std::string name = std::string(kFirst[n.Below(16)]) + " " + kLast[n.Below(14)];
      const std::string street = std::to_string(1 + n.Below(180)) + " " + kStreets[n.Below(5)];
      // 10000 to 99998, so always five digits, the width of ZIP.
      const std::string zip = std::to_string(10000 + n.Below(89999));
      customers.Add({rt::Value(static_cast<int32_t>(c)), rt::Value(name), rt::Value(street),
                     rt::Value(std::string(kCities[n.Below(5)])), rt::Value(zip)});
    }
    if (!customers.Good()) return false;
  }
  {
    Table orders((dir / "orders.dbf").string(), {{"CUSTNO", 'N', 6, 0},
                                                 {"ORDERNO", 'N', 8, 0},
                                                 {"ITEM", 'C', 20, 0},
                                                 {"ODATE", 'D', 8, 0},
                                                 {"QTY", 'N', 5, 0},
                                                 {"PRICE", 'N', 9, 2}});
    // Orders come in customer order, a few to each customer, numbered as they were taken. The
    // customer is worked out in 64 bits: the product of the two sizes passes 32 bits.
    int64_t sumCustomer = 0;
    double sum = 0;
    for (int64_t o = 1; o <= sizes.orders; ++o) {
      // With 200 customers and 3000 orders, orders 1 to 15 give 1, order 16 gives 1 + 15 * 200 /
      // 3000 = 2 and order 3000 gives 200. With fewer orders than customers some numbers are
      // skipped: 3 orders over 10 customers go to 1, 4 and 7.
      const int64_t customer = 1 + (o - 1) * sizes.customers / sizes.orders;
      // Days stop at 28 so that each month has them.
      const rt::Date day = rt::Date::FromYmd(2026, 1 + n.Below(12), 1 + n.Below(28));
      const std::string item = kItems[n.Below(12)];
      const int32_t qty = 1 + n.Below(20);
      // Whole cents from 1.99 to 499.98; with at most 20 pieces an order comes to 9,999.60 at
      // most, within the pictures of the reports.
      const double price = (199 + n.Below(49800)) / 100.0;
      // Order numbers start at 100001; main's limit of 99899999 orders brings the last to
      // 99999999, which just fills the eight digits of ORDERNO.
      orders.Add({rt::Value(static_cast<int32_t>(customer)),
                  rt::Value(static_cast<int32_t>(100000 + o)), rt::Value(item), rt::Value(day),
                  rt::Value(qty), rt::Value(price)});
      // Orders of one customer are adjacent, so a change of number starts a new sum. All amounts
      // are positive, so the largest running sum is also the largest finished one.
      if (customer != sumCustomer) sum = 0;
      sumCustomer = customer;
      sum += qty * price;
      totals.largestCustomer = std::max(totals.largestCustomer, sum);
      totals.all += qty * price;
    }
    if (!orders.Good()) return false;
  }
  {
    Table sales((dir / "sales.dbf").string(), {{"MONTH", 'C', 3, 0}, {"AMOUNT", 'N', 8, 0}});
    const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 0; m < 12; ++m)
      sales.Add({rt::Value(std::string(months[m])), rt::Value(int32_t{400 + n.Below(900)})});
    if (!sales.Good()) return false;
  }
  Table notes((dir / "notes.dbf").string(), {{"ITEM", 'C', 20, 0}, {"NOTE", 'M', 10, 0}});
  for (int i = 0; i < 12; ++i) {
    const std::string item = kItems[i];
    // The item is bold and "best" italic through nested RTF groups, whose closing braces end the
    // style. The \fs20 counts half points, so the text is 10 pt.
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 {\\b " + item +
                            "}: our {\\i best} " + rt::Lower(item) + " in stock, " +
                            std::to_string(20 + n.Below(300)) + " pieces.\\par}";
    notes.Add({rt::Value(item), rt::Value(rtf)});
  }
  return notes.Good();
}

// The report's logo: a blue band with an orange disc.
bool WriteLogo(const fs::path& file) {
  std::ofstream out(file, std::ios::binary);
  out << Bitmap24(160, 60, [](int x, int y) {
    const int dx = x - 30, dy = y - 30;
    return dx * dx + dy * dy < 22 * 22 ? Rgb{240, 144, 32} : Rgb{32, 80, 176};
  });
  return static_cast<bool>(out);
}

// An expression for the report engine; Str pads numbers with leading blanks, which LTrim takes
// off.
const std::string kPageOfPages = "'Page ' + LTrim(Str(PgNo())) + ' of ' + LTrim(Str(PgCount()))";

BandSpec PageHeader(const std::string& title) {
  return MakeBand(kPageHeader, 50,
                  {TextObject(title, {0, 4, 420, 26}, BoldFont(18)),
                   FieldObject("DToC(Date())", "", {430, 8, 120, 18}, {}, Aligned(kAlignRight)),
                   FieldObject(kPageOfPages, "", {560, 8, 140, 18}, {}, Aligned(kAlignRight)),
                   LineObject({0, 40, 700, 1}, 2)});
}

SectionSpec GroupedList(const Totals& totals) {
  SectionSpec s = TableSection("orders.dbf", "Orders");
  s.groups = {{"Customer", "Orders.CUSTNO"}};
  // nItems and nSum start again with each Customer group, while nTotal runs through the whole
  // report. The update expressions name the variable itself, so each update adds to the old value.
  s.variables = {
      VariableRecord("nItems", "Customer", 1, "0", "nItems + 1"),
      VariableRecord("nSum", "Customer", 2, "0", "nSum + Orders.QTY * Orders.PRICE"),
      VariableRecord("nTotal", "Report", 3, "0", "nTotal + Orders.QTY * Orders.PRICE"),
  };
  const FontSpec bold = BoldFont();
  // The headings in the group header and the fields in the detail band share x and width column by
  // column, so move them together. A single amount has a known ceiling and a fixed picture; the
  // sums grow with the number of orders, so theirs go through Holding.
  s.bands = {
      PageHeader("Orders by customer"),
      MakeBand(GroupHeader(1), 44,
               {FieldObject("'Customer ' + LTrim(Str(Orders.CUSTNO))", "", {0, 6, 300, 20}, bold),
                TextObject("Order", {0, 26, 90, 16}), TextObject("Item", {100, 26, 160, 16}),
                TextObject("Date", {270, 26, 90, 16}),
                TextObject("Qty", {370, 26, 60, 16}, {}, kAlignRight),
                TextObject("Price", {440, 26, 100, 16}, {}, kAlignRight),
                TextObject("Amount", {550, 26, 150, 16}, {}, kAlignRight)}),
      MakeBand(
          kDetail, 18,
          {FieldObject("Orders.ORDERNO", "99999999", {0, 0, 90, 18}),
           FieldObject("Orders.ITEM", "@!", {100, 0, 160, 18}),
           FieldObject("Orders.ODATE", "@D", {270, 0, 90, 18}),
           FieldObject("Orders.QTY", "99,999", {370, 0, 60, 18}, {}, Aligned(kAlignRight)),
           FieldObject("Orders.PRICE", "9,999.99", {440, 0, 100, 18}, {}, Aligned(kAlignRight)),
           FieldObject("Orders.QTY * Orders.PRICE", "999,999.99", {550, 0, 150, 18}, {},
                       Aligned(kAlignRight))}),
      MakeBand(GroupFooter(1), 30,
               {FieldObject("LTrim(Str(nItems)) + ' orders'", "", {100, 4, 200, 18}, bold),
                FieldObject("nSum", Holding("9,999,999.99", totals.largestCustomer),
                            {500, 4, 200, 18}, bold, Aligned(kAlignRight))}),
      MakeBand(kPageFooter, 24,
               {LineObject({0, 2, 700, 1}), TextObject("Sample data, generated", {0, 6, 300, 16})}),
      MakeBand(kSummary, 40,
               {TextObject("Total of all orders", {100, 10, 250, 20}, BoldFont(15)),
                FieldObject("nTotal", Holding("99,999,999.99", totals.all), {450, 10, 250, 20},
                            BoldFont(15), Aligned(kAlignRight))}),
  };
  return s;
}

SectionSpec Labels() {
  SectionSpec s = TableSection("customers.dbf", "Customers");
  // Two labels of 3.8 inches and a 0.2 gap take 7.8 of the sheet's 8.5 inches. The detail band's
  // 96 pixels are one inch, the label height given here, so the two must change together.
  s.fields = LabelSectionFields(2, 3.8, 1.0, 0.2, 0.0, true);
  s.bands = {
      MakeBand(kDetail, 96,
               {FieldObject("Customers.NAME", "", {10, 10, 330, 20}, BoldFont()),
                FieldObject("Customers.STREET", "", {10, 32, 330, 20}),
                FieldObject("Trim(Customers.ZIP) + ' ' + Customers.CITY", "", {10, 54, 330, 20}),
                RectangleObject({0, 0, 360, 90})})};
  return s;
}

SectionSpec MasterDetail() {
  DataSourceSpec source;
  source.root.file = "customers.dbf";
  source.root.alias = "Customers";
  TableSpec orders;
  orders.file = "orders.dbf";
  orders.alias = "Orders";
  // The child's key here and the parent's below join each customer to the orders with its CUSTNO.
  // joinType keeps its default "0", one-to-many, so a customer may have several orders.
  orders.relation = "Orders.CUSTNO";
  orders.parentKey = "Customers.CUSTNO";
  source.root.children = {orders};
  SectionSpec s;
  // Left empty, the fields would fall back to DefaultSectionFields, whose 1-inch margins leave
  // (8.5 - 2) * 96 = 624 pixels for a page header 700 wide.
  s.fields = SectionFields();
  SetDataSource(s, source);
  s.groups = {{"Customer", "Customers.CUSTNO"}};
  s.bands = {
      PageHeader("Customers and their orders"),
      MakeBand(GroupHeader(1), 46,
               {FieldObject("Customers.NAME", "", {0, 4, 300, 20}, BoldFont()),
                FieldObject("Trim(Customers.STREET) + ', ' + Trim(Customers.ZIP) + ' ' + "
                            "Customers.CITY",
                            "", {0, 24, 500, 18})}),
      MakeBand(
          kDetail, 18,
          {FieldObject("Orders.ORDERNO", "99999999", {40, 0, 90, 18}),
           FieldObject("Orders.ITEM", "", {140, 0, 200, 18}),
           FieldObject("Orders.QTY", "99,999", {350, 0, 60, 18}, {}, Aligned(kAlignRight)),
           FieldObject("Orders.PRICE", "9,999.99", {420, 0, 100, 18}, {}, Aligned(kAlignRight))}),
      MakeBand(GroupFooter(1), 10, {}),
  };
  return s;
}

SectionSpec PictureList() {
  SectionSpec s = TableSection("customers.dbf", "Customers");
  // The picture's name must match the file main has WriteLogo write. The box has the bitmap's own
  // 160 x 60 pixels, so stretching does not distort it.
  s.bands = {MakeBand(kPageHeader, 80,
                      {PictureObject("logo.bmp", {0, 0, 160, 60}),
                       TextObject("Customer list", {180, 16, 400, 28}, BoldFont(20)),
                       FieldObject(kPageOfPages, "", {560, 20, 140, 18}, {}, Aligned(kAlignRight)),
                       LineObject({0, 70, 700, 1}, 2)}),
             MakeBand(kDetail, 18,
                      {FieldObject("Customers.CUSTNO", "999999", {0, 0, 60, 18}),
                       FieldObject("Customers.NAME", "", {80, 0, 250, 18}),
                       FieldObject("Customers.CITY", "", {340, 0, 200, 18})})};
  return s;
}

SectionSpec RichTextAndChart() {
  SectionSpec s = TableSection("notes.dbf", "Notes");
  FieldOptions rich;
  rich.richText = true;
  rich.canGrow = true;
  ChartSpec chart;
  chart.settings = {"type=bar", "title=Sales by month", "legend=0"};
  chart.series = {{"Sales", "Sales.AMOUNT", {}}};
  chart.label = "Sales.MONTH";
  chart.valuePicture = "9,999";
  // The chart reads its own table, apart from the section's Notes; the alias must agree with the
  // "Sales." in the series and label expressions. It sits in the summary band, so it is not
  // repeated for each note.
  DataSourceSpec sales;
  sales.root.file = "sales.dbf";
  sales.root.alias = "Sales";
  chart.source = sales;
  s.bands = {PageHeader("Product notes"),
             MakeBand(kDetail, 40,
                      {FieldObject("Notes.ITEM", "", {0, 0, 160, 18}, BoldFont()),
                       FieldObject("Notes.NOTE", "", {170, 0, 530, 36}, {}, rich)}),
             MakeBand(kSummary, 330, {ChartObject({0, 10, 700, 310}, chart)})};
  return s;
}

SectionSpec CrossTab(const Totals& totals) {
  SectionSpec s;
  s.fields = SectionFields();
  s.fields[7] = "Y";  // landscape, so the twelve months and the total fit
  // The sums' picture holds the grand total; past nine digits the cells take a smaller font,
  // so that the thirteen columns still fit the page.
  const std::string picture = Holding("9999999", totals.all);
  // The picture has no commas or point, so its size is its digit count: a total of 1,234,567,890
  // makes ten nines and switches to the smaller fonts.
  const bool wide = picture.size() > 9;
  FontSpec small;
  small.height = wide ? 10 : 11;
  const FontSpec total = wide ? small : BoldFont(11);
  const FieldOptions right = Aligned(kAlignRight);
  // Same x and width as the column heading and the total, which keeps each column in line.
  const Box cell = {130, 0, 64, 18};
  s.bands = {
      MakeBand(
          kPageHeader, 62,
          {TextObject("Order amounts by item and month", {0, 4, 600, 26}, BoldFont(18)),
           TextObject("Item", {0, 40, 120, 18}, BoldFont()),
           CrossTabFieldObject(kColumnField, "Col.Col", "", {130, 40, 64, 18}, BoldFont(11), right),
           LineObject({0, 60, 950, 1})}),
      MakeBand(kDetail, 18,
               {CrossTabFieldObject(kRowField, "Row.Row", "", {0, 0, 120, 18}),
                CrossTabFieldObject(kSumField, "Sum.Sum", "", cell, small, right)}),
      MakeBand(kSummary, 30,
               {LineObject({0, 2, 950, 1}), TextObject("Total", {0, 8, 120, 18}, BoldFont()),
                CrossTabFieldObject(kTotalField, "Sum.Total", "", {130, 8, 64, 18}, total, right)}),
  };
  SetCrossTab(s, MakeCrossTab("orders.dbf", "Orders", "Orders.ITEM", "Month(Orders.ODATE)", "99",
                              "Orders.QTY * Orders.PRICE", picture, 5));
  return s;
}

}  // namespace

// A whole number from 1 to 1,000,000,000 (the customer number has six digits, so at most
// 999,999 customers); 0 for anything else.
int64_t Count(const char* text, int64_t limit) {
  char* end = nullptr;
  // strtoll signals overflow through errno but does not clear it, so it is reset first.
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  // No digits ("abc"), leftovers ("12x"), overflow and anything outside 1 to `limit` all give 0,
  // which can never be a valid count.
  if (errno != 0 || end == text || *end != '\0' || v < 1 || v > limit) return 0;
  return v;
}

// The order of steps matters: the work areas are installed before the tables are written, and the
// tables are written before the reports are built, because the totals gathered on the way size the
// sum pictures. The exit code is 0 when all is written, 2 for a bad command line and 1 when
// writing fails.
int main(int argc, char** argv) {
  Sizes sizes;
  std::string folder;
  bool ok = true;
  for (int i = 1; i < argc && ok; ++i) {
    const std::string arg = argv[i];
    // An option given last, without its number, fails this test and, through its dash, the next
    // one too, so it ends in the usage text.
    if ((arg == "--customers" || arg == "--orders") && i + 1 < argc) {
      const int64_t v = Count(argv[++i], arg == "--customers" ? 999999 : 99899999);
      ok = v > 0;
      (arg == "--customers" ? sizes.customers : sizes.orders) = v;
    } else if (folder.empty() && !arg.empty() && arg[0] != '-') {
      folder = arg;
    } else {
      ok = false;
    }
  }
  if (!ok || folder.empty()) {
    std::cerr << "usage: kwsamples [--customers N] [--orders N] FOLDER\n"
                 "  N from 1 on; at most 999999 customers and 99899999 orders\n";
    return 2;
  }
  const fs::path dir = folder;
  std::error_code ec;
  fs::create_directories(dir, ec);
  rt::RegisterRuntimeFunctions();
  rdd::InstallWorkAreaLayer();
  Totals totals;
  if (!WriteData(dir, sizes, totals) || !WriteLogo(dir / "logo.bmp")) {
    std::cerr << "kwsamples: cannot write the sample data into " << dir.string() << "\n";
    return 1;
  }
  // MakeReport's second argument is true for the reports that print kPageOfPages and false for the
  // labels and the cross-tab, which do not.
  const std::pair<const char*, ReportSpec> reports[] = {
      {"grouped.rpt", MakeReport({GroupedList(totals)}, true, "Orders by customer")},
      {"labels.rpt", MakeReport({Labels()}, false, "Customer labels")},
      {"masterdetail.rpt", MakeReport({MasterDetail()}, true, "Customers and orders")},
      {"picture.rpt", MakeReport({PictureList()}, true, "Customer list")},
      {"richtext.rpt", MakeReport({RichTextAndChart()}, true, "Product notes")},
      {"crosstab.rpt", MakeReport({CrossTab(totals)}, false, "Order amounts by item and month")},
  };
  for (const auto& [name, spec] : reports) {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out << ReportWriter::Build(spec, kw::odbc_key2());
    // Stops at the first file that fails; reports written before it stay, their paths already
    // printed.
    if (!out) {
      std::cerr << "kwsamples: cannot write " << (dir / name).string() << "\n";
      return 1;
    }
    std::cout << (dir / name).string() << "\n";
  }
  return 0;
}
