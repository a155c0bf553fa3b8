#include "EmbeddedRecords.h"

#include <memory>
#include <utility>

namespace kwwriter {

ObjectSpec EmbeddedSectionObject(const Box& box, SectionSpec section, const FrameSpec& frame) {
  if (section.className == "kwSection") section.className = "kwEmbeddedSection";
  LayoutBands(section);
  ObjectSpec object{7, {RectangleRecord(box, frame), {section.className}}, {}};
  auto held = std::make_shared<const SectionSpec>(std::move(section));
  object.after = [held](ReportWriter& w) { w.SectionBlock(*held); };
  return object;
}

}  // namespace kwwriter
