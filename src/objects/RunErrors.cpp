#include "objects/RunErrors.h"

#include <unordered_set>

#include "core/ErrorReporting.h"
#include "core/LanguageLibrary.h"
#include "objects/kwPicture.h"
#include "platform/runtime/Error.h"

namespace kw {

namespace {

// The expressions (and pictures) that have reported in the run under way.
std::unordered_set<const void*>& Reported() {
  static std::unordered_set<const void*> reported;
  return reported;
}

bool& InRun() {
  static bool inRun = false;
  return inRun;
}

bool FirstInRun(const void* key) {
  return InRun() && Reported().insert(key).second;
}

}  // namespace

void BeginExpressionErrors() {
  Reported().clear();
  InRun() = true;
}

void EndExpressionErrors() {
  Reported().clear();
  InRun() = false;
}

void ReportExpressionError(const void* key, const rt::Value& error) {
  if (!FirstInRun(key)) return;
  ShowErrorDialog(rt::AsError(error), true);
}

void ReportPictureFileError(const void* key, const std::string& file) {
  if (!FirstInRun(key)) return;
  ErrorMsg(nullptr, kwLangString(kPictureFileCaptionText),
           kwLangString(kPictureFileErrorText) + file);
}

}  // namespace kw
