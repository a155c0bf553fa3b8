// The report object classes in the runtime's class registry, so that hosts and report
// definitions reach their fields and operations by name.
#pragma once

namespace kw {

// Registers kwRectangle, kwEllipse, kwLine, kwText, kwPicture and kwEmbeddedSectionObj with
// their exported fields (access and assign by name), geometry and operations. A start-up step;
// later calls change nothing.
void RegisterDrawObjectClasses();

}  // namespace kw
