/*
 * Builds cross-tab fields and sections by extending what the general report builders produce. A
 * field starts as an ordinary field object and gains a leading record, while a section first
 * receives a normal data source and then has its class and cross-tab record set.
 */
#include "CrossTabRecords.h"

namespace kwwriter {

ObjectSpec CrossTabFieldObject(int typeCode, const std::string& expression,
                               const std::string& picture, const Box& box, const FontSpec& font,
                               const FieldOptions& options) {
  ObjectSpec o = FieldObject(expression, picture, box, font, options);
  o.typeCode = typeCode;
  // This one-field record sits ahead of the rectangle; LayoutBands skips it because it looks for a
  // record with more than one field.
  o.records.insert(o.records.begin(), {expression});
  return o;
}

CrossTabSpec MakeCrossTab(const std::string& file, const std::string& alias,
                          const std::string& rowExp, const std::string& columnExp,
                          const std::string& columnPicture, const std::string& cellExp,
                          const std::string& cellPicture, int aggregate) {
  CrossTabSpec spec;
  spec.source.root.file = file;
  spec.source.root.alias = alias;
  spec.rowExp = rowExp;
  spec.columnExp = columnExp;
  spec.columnPicture = columnPicture;
  spec.cellExp = cellExp;
  spec.cellPicture = cellPicture;
  spec.aggregate = aggregate;
  return spec;
}

void SetCrossTab(SectionSpec& section, const CrossTabSpec& spec) {
  section.className = "kwCrossTabSection";
  SetDataSource(section, spec.source);
  // Must follow SetDataSource, which sets this to "kwDataSource".
  section.dataSourceClass = "kwDataSourceCT";
  section.crossTab = {spec.rowExp,        spec.rowPicture, spec.columnExp,
                      spec.columnPicture, spec.cellExp,    spec.cellPicture};
  // Aggregate 5 appends "5" as a seventh field; -1 leaves six.
  if (spec.aggregate >= 0) section.crossTab.push_back(std::to_string(spec.aggregate));
}

}  // namespace kwwriter
