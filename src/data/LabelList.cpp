/*
 * Appends to two parallel arrays of the caller, layout names and rows of 11 numbers, so entries
 * already there stay in front. LoadLabelList fixes the order of the entries and hands the opened
 * table to ReadLayouts, which turns each record into one name and one row. Each name is followed
 * by its row, so one index serves both arrays.
 */
#include "data/LabelList.h"

#include "core/ErrorReporting.h"
#include "core/LanguageLibrary.h"
#include "data/TableOpen.h"
#include "platform/rdd/WorkAreas.h"
#include "platform/runtime/Environment.h"

namespace kw {

namespace {

constexpr int kStandardWord = 4007;
constexpr int kUserDefinedWord = 4008;
constexpr int kOpenFailCaption = 4058;
constexpr int kOpenFailText = kOpenTableText;
constexpr const char* kLayoutFile = "Labels.Sys";

// The number fields of a layout record, in the order of the layout's numbers.
constexpr const char* kDimFields[11] = {"TOPMARGIN", "LEFTMARGIN", "BOTMARGIN", "RGTMARGIN",
                                        "WIDTH",     "HEIGHT",     "HGAP",      "VGAP",
                                        "COLS",      "PAPERWIDTH", "PAPERLENG"};

// Only the blank character is stripped; a tab stays. For "  A4 ", b is 2 and the last non-blank is
// at 3, so 3 - 2 + 1 = 2 characters are kept.
std::string TrimBlanks(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Reads every record of the open layout table. A field that is missing or not numeric leaves
// the default in place, so a table of another shape still lists usable sizes.
void ReadLayouts(rdd::WorkArea& table, const rt::Array& names, const rt::Array& dims) {
  int namePos = table.FieldPos("NAME");
  int dimPos[11];
  for (int i = 0; i < 11; ++i) dimPos[i] = table.FieldPos(kDimFields[i]);
  if (!table.GoTop().ok()) return;
  while (!table.Eof()) {
    rt::Value name;
    // Leaving here, before anything is added for the record, keeps names and dims the same length.
    if (namePos > 0 && !table.FieldGet(namePos, name).ok()) break;
    names.Add(rt::Value(TrimBlanks(name.AsString())));
    // A new row for each record, so a number that cannot be read falls back to the default and not
    // to the previous record's value.
    rt::Array row = DefaultLabelDims();
    for (int i = 0; i < 11; ++i) {
      rt::Value v;
      if (dimPos[i] > 0 && table.FieldGet(dimPos[i], v).ok() && v.IsNumber())
        row.At(static_cast<size_t>(i) + 1) = v;
    }
    dims.Add(rt::Value(row));
    if (!table.Skip(1).ok()) break;  // a damaged file ends the list instead of looping
  }
}

}  // namespace

std::string STANDARD_REPORT() {
  return kwLangString(kStandardWord);
}

std::string USERDEFINED_REPORT() {
  return kwLangString(kUserDefinedWord);
}

rt::Array DefaultLabelDims() {
  return rt::Array::Of({rt::Value(int32_t{1}), rt::Value(int32_t{1}), rt::Value(int32_t{1}),
                        rt::Value(int32_t{1}), rt::Value(6.5), rt::Value(int32_t{1}),
                        rt::Value(int32_t{0}), rt::Value(int32_t{0}), rt::Value(int32_t{1}),
                        rt::Value(8.5), rt::Value(int32_t{11})});
}

bool LoadLabelList(const rt::Array& names, const rt::Array& dims, bool addStandard, bool skipFile) {
  if (names.IsNull() || dims.IsNull()) return false;
  if (addStandard) {
    names.Add(rt::Value(STANDARD_REPORT()));
    rt::Array row = DefaultLabelDims();
    // The margins of 1 and the 8.5 by 11 page stay; only the label sizes, gaps and column count
    // become 0.
    for (size_t i : {kLabelWidth, kLabelHeight, kLabelHGap, kLabelVGap, kLabelColumns})
      row.At(i) = rt::Value(int32_t{0});
    dims.Add(rt::Value(row));
  }
  rdd::WorkAreas& areas = rdd::WorkAreas::Global();
  bool read = false;
  {
    rdd::SelectGuard keep(areas, areas.Selected());
    if (!skipFile) {
      int area = areas.LowestFree();
      std::string file = rt::WorkDir() + kLayoutFile;
      int opened = 0;
      // The area number makes the alias differ per work area: area 3 gives "_xyz3".
      rdd::Status status =
          areas.Open(area, "DBFCDX", file, "_xyz" + std::to_string(area), true, true, &opened);
      if (status.ok() && areas.Get(opened)) {
        ReadLayouts(*areas.Get(opened), names, dims);
        areas.Close(opened);
        // Set even when ReadLayouts stopped early or found no records.
        read = true;
      } else {
        ErrorMsg(nullptr, kwLangString(kOpenFailCaption), kwLangString(kOpenFailText) + file);
      }
    }
  }
  // Added whether or not the table could be read, so the list has at least this entry.
  names.Add(rt::Value(USERDEFINED_REPORT()));
  dims.Add(rt::Value(DefaultLabelDims()));
  return read;
}

}  // namespace kw
