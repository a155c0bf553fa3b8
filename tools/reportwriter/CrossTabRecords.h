// Builders of cross-tab reports for the report-file writer: the cross-tab fields (row, column,
// sum, total and tag fields, which carry the fixed-field record in front of a field's records)
// and the cross-tab section, a section with the cross-tab data source and the cross-tab record.
#pragma once

#include <string>

#include "ReportObjects.h"
#include "ReportWriter.h"

namespace kwwriter {

// Object type codes of the cross-tab fields.
inline constexpr int kColumnField = 9;
inline constexpr int kSumField = 10;
inline constexpr int kRowField = 11;
inline constexpr int kTotalField = 12;
inline constexpr int kTagField = 13;

// A field of type code `typeCode` (8 to 13) with the expression also as its fixed text.
ObjectSpec CrossTabFieldObject(int typeCode, const std::string& expression,
                               const std::string& picture, const Box& box,
                               const FontSpec& font = {}, const FieldOptions& options = {});

struct CrossTabSpec {
  DataSourceSpec source;
  std::string rowExp, rowPicture;
  std::string columnExp, columnPicture;
  std::string cellExp, cellPicture;
  // 1 average, 2 count, 3 maximum, 4 minimum, 5 sum; a negative number writes no aggregate field.
  int aggregate = 5;
};

// A cross-tab over the DBF `file` (its name in expressions `alias`): rows from `rowExp`, columns
// from `columnExp` through `columnPicture`, cells from `cellExp` through `cellPicture`.
CrossTabSpec MakeCrossTab(const std::string& file, const std::string& alias,
                          const std::string& rowExp, const std::string& columnExp,
                          const std::string& columnPicture, const std::string& cellExp,
                          const std::string& cellPicture, int aggregate);

// Makes `section` a cross-tab section (class, data source of class kwDataSourceCT over the tables
// that `spec` names, cross-tab record); its bands and the rest stay as they are.
void SetCrossTab(SectionSpec& section, const CrossTabSpec& spec);

}  // namespace kwwriter
