// Builders for report objects that hold a section of their own: the embedded-section frame,
// whose records are its rectangle, the class name of its section and the section's block.
#pragma once

#include <string>

#include "ReportObjects.h"
#include "ReportWriter.h"

namespace kwwriter {

// An embedded-section frame (type 7) at `box` holding `section` (its className names the
// embedded section class); the section's bands are laid out as the designer stacks them.
ObjectSpec EmbeddedSectionObject(const Box& box, SectionSpec section,
                                 const FrameSpec& frame = {.thickness = 1});

}  // namespace kwwriter
