/*
 * Builds objects whose content goes beyond plain records. Each gets its rectangle record at once
 * and an `after` callback that later writes the nested section or chart block to the ReportWriter
 * it is given.
 */
#include "EmbeddedRecords.h"

#include <memory>
#include <utility>

namespace kwwriter {

ObjectSpec EmbeddedSectionObject(const Box& box, SectionSpec section, const FrameSpec& frame) {
  // Only the plain class name is replaced; any other name the caller set is kept.
  if (section.className == "kwSection") section.className = "kwEmbeddedSection";
  LayoutBands(section);
  ObjectSpec object{7, {RectangleRecord(box, frame), {section.className}}, {}};
  // The class name was copied into the records above, before this move empties the section. Copies
  // of the callback share this one constant section.
  auto held = std::make_shared<const SectionSpec>(std::move(section));
  object.after = [held](ReportWriter& w) { w.SectionBlock(*held); };
  return object;
}

ObjectSpec ChartObject(const Box& box, const ChartSpec& chart, const FrameSpec& frame) {
  ObjectSpec object{14, {RectangleRecord(box, frame)}, {}};
  object.after = [chart](ReportWriter& w) {
    w.Number(1, 2);  // version
    w.Number(static_cast<int64_t>(chart.settings.size()), 10);
    w.Number(0, 10).Number(0, 10);  // the definition's two numbers
    for (const std::string& s : chart.settings) {
      w.Number(static_cast<int64_t>(s.size()), 10);
      w.Unit(s);
    }
    w.Number(static_cast<int64_t>(chart.series.size()), 10);
    for (const ChartSeries& c : chart.series) {
      std::vector<std::string> fields = {c.title, c.value};
      // Pads each series to five fields: one extra value "a" gives title, value, "a", "", "".
      // Entries past the third are dropped.
      for (size_t n = 0; n < 3; ++n) fields.push_back(n < c.more.size() ? c.more[n] : "");
      w.Record(1, 10, fields);
    }
    w.Record(1, 10, {chart.label});
    w.Record(1, 10, {chart.valuePicture});
    if (!chart.source) {
      w.Unit("N");
      return;
    }
    // The section flag, then the section's data-source block.
    w.Unit("Y").Unit("Y");
    w.ClassName("kwDataSource");
    WriteDataSource(w, *chart.source);
  };
  return object;
}

}  // namespace kwwriter
