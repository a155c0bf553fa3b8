// Run errors of report objects: a picture file that cannot be loaded is said once per picture
// and run, as a failing expression is (core/RunErrors.h).
#pragma once

#include <string>

#include "core/RunErrors.h"

namespace kw {

// During a run, shows the message box of a picture file that cannot be loaded, once per `key` and
// run.
void ReportPictureFileError(const void* key, const std::string& file);

}  // namespace kw
