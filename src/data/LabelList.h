// The label layouts a section can print its records in, as the label-layout dialog lists them:
// the standard entry (an ordinary report), the layouts of the table Labels.Sys in the program's
// folder, and the user-defined entry (sizes the user types in).
#pragma once

#include <string>

#include "platform/runtime/Value.h"

namespace kw {

// Positions in a layout's array of 11 numbers.
enum LabelDim : size_t {
  kLabelTopMargin = 1,
  kLabelLeftMargin,
  kLabelBottomMargin,
  kLabelRightMargin,
  kLabelWidth,
  kLabelHeight,
  kLabelHGap,
  kLabelVGap,
  kLabelColumns,
  kLabelPaperWidth,
  kLabelPaperLength,
};

// The words of the two special entries (language texts, fetched at every call).
std::string STANDARD_REPORT();
std::string USERDEFINED_REPORT();

// The default numbers of a layout: one column of labels 6.5 by 1 on a page 8.5 by 11 with margins
// of 1.
rt::Array DefaultLabelDims();

// Appends layouts to names (texts) and dims (arrays of 11 numbers, parallel to the names): with
// addStandard first the standard entry; unless skipFile, one entry per record of Labels.Sys
// (opened shared and read-only in the lowest free work area, closed again; a failure to open
// shows a message box naming the file); last the user-defined entry with the default numbers.
// The selected work area is unchanged. Answers TRUE when the table was opened and read.
bool LoadLabelList(const rt::Array& names, const rt::Array& dims, bool addStandard, bool skipFile);

}  // namespace kw
