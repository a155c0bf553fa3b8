/*
 * Turns paper codes into sheet sizes using two separate static tables, one in tenths of a
 * millimetre and one in inches. The lookups by code or by size scan the metric table from the top,
 * while PaperSizeInches reads only the inch table, so an edit to one table never reaches the
 * other. ResolvePageSize draws on a DevMode, the printer's own list and the metric table in turn,
 * and applies orientation last. Nothing here changes after initialisation, so calls can come in
 * any order.
 */
#include "platform/gdi/Paper.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/gdi/DevMode.h"

namespace gdi {

namespace {

// Sizes in tenths of a millimetre, portrait; inch papers converted and rounded.
const PaperInfo kPapers[] = {
    {1, "Letter", 2159, 2794},
    {2, "Letter Small", 2159, 2794},
    {3, "Tabloid", 2794, 4318},
    {4, "Ledger", 4318, 2794},
    {5, "Legal", 2159, 3556},
    {6, "Statement", 1397, 2159},
    {7, "Executive", 1842, 2667},
    {8, "A3", 2970, 4200},
    {9, "A4", 2100, 2970},
    {10, "A4 Small", 2100, 2970},
    {11, "A5", 1480, 2100},
    {12, "B4 (JIS)", 2570, 3640},
    {13, "B5 (JIS)", 1820, 2570},
    {14, "Folio", 2159, 3302},
    {15, "Quarto", 2150, 2750},
    {16, "10x14", 2540, 3556},
    {17, "11x17", 2794, 4318},
    {18, "Note", 2159, 2794},
    {19, "Envelope #9", 984, 2254},
    {20, "Envelope #10", 1048, 2413},
    {21, "Envelope #11", 1143, 2635},
    {22, "Envelope #12", 1207, 2794},
    {23, "Envelope #14", 1270, 2921},
    {24, "C size sheet", 4318, 5588},
    {25, "D size sheet", 5588, 8636},
    {26, "E size sheet", 8636, 11176},
    {27, "Envelope DL", 1100, 2200},
    {28, "Envelope C5", 1620, 2290},
    {29, "Envelope C3", 3240, 4580},
    {30, "Envelope C4", 2290, 3240},
    {31, "Envelope C6", 1140, 1620},
    {32, "Envelope C65", 1140, 2290},
    {33, "Envelope B4", 2500, 3530},
    {34, "Envelope B5", 1760, 2500},
    {35, "Envelope B6", 1760, 1250},
    {36, "Envelope Italy", 1100, 2300},
    {37, "Envelope Monarch", 984, 1905},
    {38, "6 3/4 Envelope", 921, 1651},
    {39, "US Std Fanfold", 3778, 2794},
    {40, "German Std Fanfold", 2159, 3048},
    {41, "German Legal Fanfold", 2159, 3302},
    {42, "B4 (ISO)", 2500, 3530},
    {43, "Japanese Postcard", 1000, 1480},
    {44, "9x11", 2286, 2794},
    {45, "10x11", 2540, 2794},
    {46, "15x11", 3810, 2794},
    {47, "Envelope Invite", 2200, 2200},
    {50, "Letter Extra", 2356, 3048},
    {51, "Legal Extra", 2356, 3810},
    {52, "Tabloid Extra", 2969, 4572},
    {53, "A4 Extra", 2355, 3223},
    {54, "Letter Transverse", 2102, 2794},
    {55, "A4 Transverse", 2100, 2970},
    {56, "Letter Extra Transverse", 2356, 3048},
    {57, "Super A", 2270, 3560},
    {58, "Super B", 3050, 4870},
    {59, "Letter Plus", 2159, 3223},
    {60, "A4 Plus", 2100, 3300},
    {61, "A5 Transverse", 1480, 2100},
    {62, "B5 (JIS) Transverse", 1820, 2570},
    {63, "A3 Extra", 3220, 4450},
    {64, "A5 Extra", 1740, 2350},
    {65, "B5 (ISO) Extra", 2010, 2760},
    {66, "A2", 4200, 5940},
    {67, "A3 Transverse", 2970, 4200},
    {68, "A3 Extra Transverse", 3220, 4450},
    {69, "Japanese Double Postcard", 2000, 1480},
    {70, "A6", 1050, 1480},
    {75, "Letter Rotated", 2794, 2159},
    {76, "A3 Rotated", 4200, 2970},
    {77, "A4 Rotated", 2970, 2100},
    {78, "A5 Rotated", 2100, 1480},
    {79, "B4 (JIS) Rotated", 3640, 2570},
    {80, "B5 (JIS) Rotated", 2570, 1820},
    {81, "Japanese Postcard Rotated", 1480, 1000},
    {82, "Double Japanese Postcard Rotated", 1480, 2000},
    {83, "A6 Rotated", 1480, 1050},
    {88, "B6 (JIS)", 1280, 1820},
    {89, "B6 (JIS) Rotated", 1820, 1280},
    {90, "12x11", 3048, 2794},
};

// The codes skip 12 and 13, so a position in this array is not a bin code; match on the code field
// instead.
const BinInfo kBins[] = {
    {1, "Upper"},
    {2, "Lower"},
    {3, "Middle"},
    {4, "Manual"},
    {5, "Envelope"},
    {6, "Envelope Manual"},
    {7, "Automatically Select"},
    {8, "Tractor"},
    {9, "Small Format"},
    {10, "Large Format"},
    {11, "Large Capacity"},
    {14, "Cassette"},
    {15, "Form Source"},
};

// The inch table that page geometry is computed from: width and length, portrait.
struct InchPaper {
  int code;
  double width;
  double length;
};
// Codes 24 to 26 and everything above 68 have no row here although the metric table lists some of
// them. Code 24 therefore gives 4318 x 5588 from FindStandardPaper but 8.5 x 11 from
// PaperSizeInches.
const InchPaper kInchPapers[] = {
    {1, 8.5, 11},        {2, 8.5, 11},         {3, 11, 17},         {4, 17, 11},
    {5, 8.5, 14},        {6, 5.5, 8.5},        {7, 7.25, 10.5},     {8, 11.693, 16.535},
    {9, 8.268, 11.693},  {10, 8.268, 11.693},  {11, 5.827, 8.268},  {12, 9.843, 13.937},
    {13, 7.165, 10.118}, {14, 8.5, 13},        {15, 8.465, 10.827}, {16, 10, 14},
    {17, 11, 17},        {18, 8.5, 11},        {19, 3.875, 8.875},  {20, 4.125, 9.5},
    {21, 4.5, 10.375},   {22, 4.75, 11},       {23, 5, 11.5},       {27, 4.33, 8.661},
    {28, 6.378, 9.016},  {29, 12.756, 18.031}, {30, 9.016, 12.756}, {31, 4.488, 6.378},
    {32, 4.488, 9.016},  {33, 9.834, 13.898},  {34, 6.929, 9.843},  {35, 6.929, 4.921},
    {36, 4.33, 9.055},   {37, 3.875, 7.5},     {38, 3.625, 6.5},    {39, 14.875, 11},
    {40, 8.5, 12},       {41, 8.5, 13},        {42, 9.84, 13.9},    {43, 3.94, 5.83},
    {44, 9, 11},         {45, 10, 11},         {46, 15, 11},        {47, 8.66, 8.66},
    {50, 9.28, 12},      {51, 9.28, 15},       {52, 11.69, 18},     {53, 9.27, 12.69},
    {54, 8.28, 11},      {55, 8.27, 11.69},    {56, 9.28, 12},      {57, 8.94, 14.02},
    {58, 12.01, 19.17},  {59, 8.5, 12.69},     {60, 8.27, 12.99},   {61, 5.83, 8.27},
    {62, 7.17, 10.12},   {63, 12.68, 17.52},   {64, 6.85, 9.25},    {65, 7.91, 10.87},
    {66, 16.54, 23.39},  {67, 11.69, 16.54},   {68, 12.68, 17.52},
};

// Accepts 1 to 50800 inclusive, so zero and negative sides are refused along with oversized ones.
bool Plausible(int side) {
  return side > 0 && side <= kMaxPaperSide;
}

}  // namespace

// The span views the static table without copying it, so it stays usable after the call.
std::span<const PaperInfo> StandardPapers() {
  return kPapers;
}
std::span<const BinInfo> StandardBins() {
  return kBins;
}

const PaperInfo* FindStandardPaper(int code) {
  // Each code occurs once in the table, so the order of rows does not affect this lookup.
  for (const PaperInfo& p : kPapers)
    if (p.code == code) return &p;
  return nullptr;
}

const PaperInfo* FindStandardPaperBySize(int width, int length, int tolerance) {
  for (const PaperInfo& p : kPapers) {
    // Each side is compared separately and the limit is inclusive. The first row that fits wins,
    // so row order matters: 2159 x 2794 fits codes 1, 2 and 18 and gives 1. A sideways 2794 x 2159
    // gives 75, which has its own row.
    if (std::abs(p.width - width) <= tolerance && std::abs(p.length - length) <= tolerance)
      return &p;
  }
  return nullptr;
}

double PaperSizeInches(int code, bool width, bool metric) {
  // These values stand when no row matches, so an unknown, zero or negative code yields a size and
  // callers get no sign of the miss.
  double w = 8.5, l = 11;
  for (const InchPaper& p : kInchPapers) {
    if (p.code == code) {
      w = p.width;
      l = p.length;
      break;
    }
  }
  const double inches = width ? w : l;
  // Metric answers are whole millimetres, not the tenths used by PaperInfo: Letter's width is 8.5
  // * 25.4 = 215.9, returned as 216, against 2159 in the metric table.
  return metric ? std::round(inches * 25.4) : inches;
}

PageSize ResolvePageSize(const DevMode& dm, std::span<const PaperInfo> printerPapers) {
  // Letter is the starting value, kept whenever no branch below finds a usable size.
  PageSize s{2159, 2794};
  if (dm.paperSize == DMPAPER_USER) {
    // A size given by width and length is the sheet standing upright, as every paper's is.
    if (Plausible(dm.paperWidth) && Plausible(dm.paperLength)) s = {dm.paperWidth, dm.paperLength};
  } else {
    const PaperInfo* p = nullptr;
    for (const PaperInfo& q : printerPapers) {
      // An entry with the right code but an implausible side is passed over and the scan goes on,
      // so a later duplicate or the standard table can still supply the size.
      if (q.code == dm.paperSize && Plausible(q.width) && Plausible(q.length)) {
        p = &q;
        break;
      }
    }
    // The standard row needs no plausibility test, since its largest side is 11176, well under the
    // limit.
    if (!p) p = FindStandardPaper(dm.paperSize);
    if (p) s = {p->width, p->length};
  }
  // Landscape turns every paper, one given by width and length too.
  if (dm.orientation == DMORIENT_LANDSCAPE) std::swap(s.width, s.length);
  // The swap comes after every fallback, so even the default turns: landscape Letter returns 2794
  // x 2159. A paper already wider than long turns upright, as code 77 goes from 2970 x 2100 to
  // 2100 x 2970.
  return s;
}

}  // namespace gdi
