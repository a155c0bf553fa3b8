// Builders for report objects that hold a section of their own: the embedded-section frame,
// whose records are its rectangle, the class name of its section and the section's block, and
// the chart, whose rows come from the current record or from a data source of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ReportObjects.h"
#include "ReportWriter.h"

namespace kwwriter {

// An embedded-section frame (type 7) at `box` holding `section` (its className names the
// embedded section class); the section's bands are laid out as the designer stacks them.
ObjectSpec EmbeddedSectionObject(const Box& box, SectionSpec section,
                                 const FrameSpec& frame = {.thickness = 1});

struct ChartSeries {
  std::string title;
  std::string value;              // the expression of the series' value for one row
  std::vector<std::string> more;  // values 2 to 4 of the series (at most three)
};

struct ChartSpec {
  // The chart library's settings, each "key=value" (type=bar|stacked|line|area|pie, title=...,
  // legend=0|1|right|left|top|bottom, xtitle=, ytitle=, ...: see the chart library).
  std::vector<std::string> settings = {"type=bar"};
  std::vector<ChartSeries> series;
  std::string label;         // the X axis label of a row
  std::string valuePicture;  // the left Y axis picture
  // When set, the chart walks these records (its own section) for its rows.
  std::optional<DataSourceSpec> source;
};

// A chart (type 14) at `box`.
ObjectSpec ChartObject(const Box& box, const ChartSpec& chart, const FrameSpec& frame = {});

}  // namespace kwwriter
