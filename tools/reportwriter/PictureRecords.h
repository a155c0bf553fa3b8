// Builders of picture objects beyond a linked file: pictures whose image an expression gives for
// every record (a memo or text holding a picture file image, or a file name).
#pragma once

#include <string>

#include "ReportObjects.h"

namespace kwwriter {

// A picture whose image is the value of `expression` (the bytes of a picture file, such as a
// memo), or with `givesFileName` the name of a picture file; `keepAspect` fits the image into
// the box without enlarging it.
ObjectSpec PictureExpressionObject(const std::string& expression, const Box& box,
                                   bool givesFileName = false, bool keepAspect = false,
                                   const FrameSpec& frame = {});

}  // namespace kwwriter
