#include "PictureRecords.h"

namespace kwwriter {

ObjectSpec PictureExpressionObject(const std::string& expression, const Box& box,
                                   bool givesFileName, bool keepAspect, const FrameSpec& frame) {
  // Fields: source, sizing mode (4 keeps the aspect ratio), embedded, expression, file name.
  return {4,
          {RectangleRecord(box, frame),
           {expression, keepAspect ? "4" : "0", "N", "Y", givesFileName ? "Y" : "N"}},
          {}};
}

}  // namespace kwwriter
