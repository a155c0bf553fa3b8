/*
 * Shows a message box naming the unloadable picture file, unless FirstErrorInRun reports that this
 * key already had one.
 */
#include "objects/RunErrors.h"

#include "core/ErrorReporting.h"
#include "core/LanguageLibrary.h"
#include "objects/kwPicture.h"

namespace kw {

void ReportPictureFileError(const void* key, const std::string& file) {
  if (!FirstErrorInRun(key)) return;
  ErrorMsg(nullptr, kwLangString(kPictureFileCaptionText),
           kwLangString(kPictureFileErrorText) + file);
}

}  // namespace kw
